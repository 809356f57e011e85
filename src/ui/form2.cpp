#include "ui/form2.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "general_model/general_model_binding.h"
#include "general_model/simular_model_general.h"
#include "ui/appearance.h"
#include "ui/general_model_form.h"
#include "ui/program.h"

namespace simensayo::ui {

Form2::Form2(QWidget* parent) : QDialog(parent), controls_(*this, form2Table()) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("SIMULADOR ALEATORIO DE ENSAYOS CLINICOS (MODELO NORMAL MIXTO LINEAL)"));
  setWindowIcon(programIcon());
  setFont(baseFont());
  FormControls& c = controls_;
  const GeneralModelVariant variant{false, 2, 4};

  auto* top = new QVBoxLayout(this);
  QLabel* heading = c.label(
      "Label5", "Ejemplo de Generacion de Normale Multivariante por el método numérico de Jacobi.");
  heading->setFont(baseFont(kMediumSize, true));
  inHighlightColour(heading);
  top->addWidget(heading);

  auto* band = new QHBoxLayout;
  band->addWidget(formulaBand(c, variant));
  QCheckBox* mixed = c.check("chkModelMixte", "Modelo Lineal Mixto");
  onTooltipColour(mixed);
  band->addWidget(mixed, 0, Qt::AlignVCenter);
  band->addStretch();
  top->addLayout(band);
  top->addLayout(runSettingsRow(c));

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(interceptFrame(c));
  left->addWidget(errorFrame(c));
  QPushButton* run = c.button("Command2", "Simular normales multivariantes y escribir fichero");
  run->setFont(baseFont(kMediumSize, true));
  run->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  run->setMinimumHeight(48);
  left->addWidget(run);
  left->addWidget(c.text("txtBaseDatos"));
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
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
}

void Form2::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form2::mSimularModelGeneral() {
  runFromWindow(controls_, [](const WindowState& w, RunEnvironment& env) {
    return ::simensayo::mSimularModelGeneral(bindGeneralModel(w), env);
  });
}

}  // namespace simensayo::ui
