#include "ui/form3.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "scripts/preparar_scripts.h"
#include "scripts/scripts_binding.h"
#include "ui/appearance.h"
#include "ui/general_model_form.h"
#include "ui/program.h"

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

  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  connect(scripts, &QPushButton::clicked, this, [this] { mPrepararScripts(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
}

void Form3::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form3::mSimularModelGeneral() { runGeneralModel(controls_); }

void Form3::mPrepararScripts() {
  runFromWindow(controls_, [](const WindowState& w, RunEnvironment& env) {
    return ::simensayo::mPrepararScripts(bindScripts(w), env);
  });
}

}  // namespace simensayo::ui
