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

  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
}

void Form2::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form2::mSimularModelGeneral() { runGeneralModel(controls_); }

}  // namespace simensayo::ui
