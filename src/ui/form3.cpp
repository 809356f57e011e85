#include "ui/form3.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "general_model/general_model_binding.h"
#include "general_model/simular_model_general.h"
#include "scripts/preparar_scripts.h"
#include "ui/appearance.h"
#include "ui/general_model_form.h"
#include "ui/program.h"

namespace simensayo::ui {

Form3::Form3(QWidget* parent) : QDialog(parent), controls_(*this, form3Table()) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("SIMULADOR ALEATORIO DE ENSAYOS CLINICOS (MODELO NORMAL MIXTO LINEAL)"));
  setWindowIcon(programIcon());
  setFont(baseFont());
  FormControls& c = controls_;
  const GeneralModelVariant variant{true, 1, 3};

  auto* top = new QVBoxLayout(this);
  QLabel* heading = c.label(
      "Label5", "SIMULACION DE ENSAYOS CLINICOS DE FARMACOS (MODELO GENERAL: DISEÑOS PARALELOS).");
  heading->setFont(baseFont(kMediumSize, true));
  inHighlightColour(heading);
  top->addWidget(heading);

  auto* band = new QHBoxLayout;
  band->addWidget(formulaBand(c, variant));
  QCheckBox* mixed = c.check("chkModelMixte", "Modelo Lineal Mixto");
  band->addWidget(mixed, 0, Qt::AlignVCenter);
  band->addStretch();
  top->addLayout(band);
  top->addLayout(runSettingsRow(c));

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(interceptFrame(c));
  left->addWidget(errorFrame(c));
  left->addWidget(c.text("txtBaseDatos"));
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
  left->addStretch();
  columns->addLayout(left);

  auto* middle = new QVBoxLayout;
  middle->addWidget(treatmentFrame(c, variant));
  middle->addWidget(patientFrame(c, variant));
  middle->addStretch();
  columns->addLayout(middle);
  columns->addWidget(visitFrame(c, variant), 0, Qt::AlignTop);
  top->addLayout(columns);
  c.checkComplete();

  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  connect(scripts, &QPushButton::clicked, this, [this] { mPrepararScripts(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
}

void Form3::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form3::mSimularModelGeneral() {
  runFromWindow(controls_, [](const WindowState& w, RunEnvironment& env) {
    return ::simensayo::mSimularModelGeneral(bindGeneralModel(w), env);
  });
}

void Form3::mPrepararScripts() {
  runFromWindow(controls_, [](const WindowState& w, RunEnvironment& env) {
    return ::simensayo::mPrepararScripts(bindScripts(w), env);
  });
}

}  // namespace simensayo::ui
