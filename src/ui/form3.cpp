#include "ui/form3.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "scripts/scripts_command.h"
#include "scripts/scripts_binding.h"
#include "ui/appearance.h"
#include "ui/general_model_form.h"
#include "ui/program.h"
#include "ui/window_status.h"

namespace simensayo::ui {

Form3::Form3(QWidget* parent) : QDialog(parent), controls_(*this, form3Table()) {
  setObjectName(QStringLiteral("Form3"));
  FormControls& c = controls_;
  const GeneralModelVariant variant{true, 1, 3};
  QCheckBox* mixed = nullptr;
  QVBoxLayout* top = generalModelWindow(
      *this, c, variant,
      "SIMULACION DE ENSAYOS CLINICOS DE FARMACOS (MODELO GENERAL: DISEÑOS PARALELOS).", mixed);

  QVBoxLayout* left = leftColumn(c);
  left->addWidget(c.text("txtBaseDatos"));
  left->addLayout(fileFormatRow(c));
  QPushButton* run = c.button("Command2", "Simular matriz SAS modelo mixto (Fichero)");
  run->setMinimumHeight(36);
  left->addWidget(run);
  auto* scriptsRow = new QHBoxLayout;
  QPushButton* scripts = c.button("cmdScripts", "Scripts");
  scripts->setMinimumHeight(36);
  scriptsRow->addWidget(scripts, 0, Qt::AlignTop);
  QPlainTextEdit* path = c.multiLineText("txtPath");
  path->setFixedHeight(56);
  path->setToolTip(QStringLiteral("Carpeta de los ficheros de script (prefijo de sus nombres)"));
  scriptsRow->addWidget(path);
  left->addLayout(scriptsRow);
  QPushButton* fin = c.button("Command1", "FIN");
  fin->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  left->addWidget(fin);
  addColumns(top, c, variant, left);

  QStringList order = {"chkModelMixte", "txtNumCasos", "chkNumPac", "txtNumReplicas",
                       "txtAbanonosGenerales", "Mu", "txtMediaError", "txtSdvError", "txtBaseDatos",
                       "Command2", "cmdScripts", "txtPath", "Command1", "txtNumGrupos"};
  for (int i = 0; i < 5; ++i) order << element("txtEffectSize", i) << element("txtNumPacGrupo", i);
  order << "txtMedia(0)" << "txtSdv(0)" << "txtCov(1)" << "txtCov(2)" << "txtMedia(1)" << "txtSdv(1)"
        << "txtCov(3)" << "optTipusMatriu(1)" << "optTipusMatriu(2)" << "chkVariacionPaciente"
        << "txtSdvModel" << "txtCV" << "chkCV" << "txtNumVisitas" << "optTime(1)" << "optTime(2)"
        << "optTime(3)";
  for (int k = 0; k < 10; ++k)
    order << element("txtVisita", k) << element("txtEfectoMedioVisita", k) << element("txtCorrelacion", k);
  finishGeneralModelWindow(*this, c, order);

  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  connect(scripts, &QPushButton::clicked, this, [this] { mPrepararScripts(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
}

void Form3::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form3::mSimularModelGeneral() { runGeneralModel(controls_); }

void Form3::mPrepararScripts() {
  const QString prefix = qobject_cast<QPlainTextEdit*>(controls_.find(QStringLiteral("txtPath")))->toPlainText();
  WindowStatus* status = windowStatus(this);
  status->clearMessage();
  const bool ok = runFromWindow(controls_, [](const WindowState& w, RunEnvironment& env) {
    return ::simensayo::mPrepararScripts(bindScripts(w), env);
  });
  // The files' names are glued to the prefix as typed.
  if (ok) {
    const QString base = QDir::currentPath() + u'/';
    status->showScriptsWritten(QDir::isAbsolutePath(prefix) ? prefix : base + prefix);
  }
}

}  // namespace simensayo::ui
