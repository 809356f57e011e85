#include "ui/form2.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "general_model/general_model_binding.h"
#include "ui/appearance.h"
#include "ui/general_model_form.h"
#include "ui/program.h"

namespace simensayo::ui {

Form2::Form2(QWidget* parent) : QDialog(parent), controls_(*this, form2Table()) {
  setObjectName(QStringLiteral("Form2"));
  FormControls& c = controls_;
  const GeneralModelVariant variant{false, 2, 4};
  QCheckBox* mixed = nullptr;
  QVBoxLayout* top = generalModelWindow(
      *this, c, variant,
      "Ejemplo de Generacion de Normale Multivariante por el método numérico de Jacobi.", mixed);

  QVBoxLayout* left = leftColumn(c);
  QPushButton* run = c.button("Command2", "Simular normales multivariantes y escribir fichero");
  run->setFont(baseFont(kMediumSize, true));
  run->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  run->setMinimumHeight(48);
  left->addWidget(run);
  left->addWidget(c.text("txtBaseDatos"));
  left->addLayout(fileFormatRow(c));
  QPushButton* fin = c.button("Command1", "FIN");
  fin->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  left->addWidget(fin);
  addColumns(top, c, variant, left);

  QStringList order = {"chkModelMixte", "txtNumCasos", "chkNumPac", "txtNumReplicas",
                       "txtAbanonosGenerales", "Mu", "txtMediaError", "txtSdvError", "Command2",
                       "txtBaseDatos", "Command1", "txtNumGrupos"};
  for (int i = 0; i < 5; ++i) order << element("txtEffectSize", i) << element("txtNumPacGrupo", i);
  order << "txtMedia(0)" << "txtSdv(0)" << "txtCov(1)" << "txtCov(2)" << "txtMedia(2)" << "txtSdv(2)"
        << "txtCov(4)" << "optTipusMatriu(1)" << "optTipusMatriu(2)" << "chkVariacionPaciente"
        << "txtSdvModel" << "txtCV" << "chkCV" << "txtNumVisitas";
  for (int k = 0; k < 10; ++k)
    order << element("txtVisita", k) << element("txtEfectoMedioVisita", k) << element("txtCorrelacion", k);
  finishGeneralModelWindow(*this, c, order);

  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
}

void Form2::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form2::mSimularModelGeneral() { runGeneralModel(controls_); }

}  // namespace simensayo::ui
