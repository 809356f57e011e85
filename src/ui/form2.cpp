/*
 * Builds the general-model dialog, which writes a simulated data file and studies the design's
 * power, and starts its three runs. The shared general-model functions supply the frame, the
 * common fields and their stops; the functions here add the study's frame. Its options for model,
 * degrees of freedom and covariance come from the analysis library's tables, and the same name
 * functions serve the widgets and the keyboard order. The two study commands first check the
 * study's own fields, then have the other readings confirmed, and only then start. Each hands over
 * a window member of its own.
 */
#include "ui/form2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "analysis/analyses.h"
#include "common/run_failure.h"
#include "general_model/general_model_binding.h"
#include "general_model/study_inputs.h"
#include "power/power_study.h"
#include "power/study_analysis.h"
#include "ui/appearance.h"
#include "ui/design_menu.h"
#include "ui/field_captions.h"
#include "ui/file_fields.h"
#include "ui/flow_layout.h"
#include "ui/general_model_form.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/reading_marks.h"
#include "ui/texts.h"

namespace simensayo::ui {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a rule is added. Until it has a case, such a rule gets an empty tooltip.
QString dfRuleTip(DfRule rule) {
  switch (rule) {
    case DfRule::Classical:
      return QStringLiteral(
          "Los grados de libertad del modelo: entre y dentro de pacientes en las pendientes "
          "aleatorias, los residuales (N - p) en el MMRM");
    case DfRule::Satterthwaite:
      return QStringLiteral("Grados de libertad de Satterthwaite: aproximados por la varianza de cada contraste");
    case DfRule::KenwardRoger:
      return QStringLiteral(
          "Kenward-Roger: los grados de libertad de Satterthwaite con el error estándar "
          "corregido por la incertidumbre de las varianzas estimadas (pocos pacientes)");
  }
  return {};
}

// The analysis every replicate is fitted with, one option per model and
// per degrees-of-freedom rule of the analysis library, in its order.
QLayout* analysisOptions(FormControls& c) {
  // No margins, since the column sits inside the study frame's grid, which has its own.
  auto* l = new QVBoxLayout;
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addWidget(c.label("lblAnalisis", "Análisis"));
  // A model added to the library's table gets its option here, and its stop in the constructor,
  // without a change to this window's code.
  for (const AnalysisModelEntry& m : analysisModels())
    l->addWidget(c.option(toQString(analysisOption(m.model)), QString::fromUtf8(m.caption), true));
  l->addWidget(c.label("lblGradosLibertad", "Grados de libertad"));
  // The first (the classical rules, a long caption) on a line of its own,
  // the short ones side by side under it.
  auto* rules = new FlowLayout(nullptr, 8, 2);
  for (const DfRuleEntry& r : dfRules()) {
    QRadioButton* option = c.option(toQString(dfRuleOption(r.rule)), QString::fromUtf8(r.caption), true);
    option->setToolTip(dfRuleTip(r.rule));
    // Compares addresses: r refers to the table's own element, so only the first entry matches.
    // With a copy in the loop variable no entry would match, and the long caption would land among
    // the short ones.
    if (&r == &dfRules().front()) l->addWidget(option);
    else rules->addWidget(option);
  }
  l->addLayout(rules);
  // The MMRM's covariance of the visits, side by side.
  l->addWidget(c.label("lblCovarianza", "Covarianza de las visitas (MMRM)"));
  auto* structures = new FlowLayout(nullptr, 8, 2);
  for (const CovarianceStructureEntry& e : covarianceStructures())
    structures->addWidget(c.option(toQString(structureOption(e.structure)), QString::fromUtf8(e.caption), true));
  l->addLayout(structures);
  QCheckBox* robust = c.check("chkRobusto", "Errores estándar robustos (sandwich)", true);
  robust->setToolTip(QStringLiteral(
      "Las pruebas del MMRM con el error estándar empírico (sandwich por paciente, con la corrección de sesgo "
      "CR2) en lugar del del modelo; con Satterthwaite, los grados de libertad de Bell y McCaffrey del sandwich. "
      "No se combina con Kenward-Roger ni con las pendientes aleatorias"));
  l->addWidget(robust);
  return l;
}

// The power study of the design, under the data file it also writes.
QGroupBox* powerFrame(FormControls& c) {
  // A grid of two columns: short fields stand beside their captions, while long ones, such as the
  // file names and the list of sizes, take a row of their own across both.
  QGroupBox* f = frame("fraPotencia", "POTENCIA DEL DISEÑO");
  auto* g = new QGridLayout(f);
  g->addLayout(analysisOptions(c), 0, 0, 1, 2);
  g->addWidget(c.label("lblNivel", "Nivel de significación"), 1, 0);
  QLineEdit* level = c.text("txtNivel");
  level->setFixedWidth(64);
  // Aligned left because the field has a fixed width and the column may be much wider.
  g->addWidget(level, 1, 1, Qt::AlignLeft);
  g->addWidget(c.label("lblResultados", "Fichero de resultados"), 2, 0, 1, 2);
  g->addLayout(fileField(c, "txtResultados", FileFieldKind::ResultsFile), 3, 0, 1, 2);
  // The power curve's sizes (a long list: a row of its own), its target and
  // its file.
  g->addWidget(c.label("lblTamanos", "Tamaños por grupo (curva)"), 4, 0, 1, 2);
  QLineEdit* sizes = c.text("txtTamanos");
  sizes->setToolTip(
      QStringLiteral("Pacientes por grupo (del primer grupo si son desiguales), enteros separados por «;»: "
                     "10; 20; 40"));
  g->addWidget(sizes, 5, 0, 1, 2);
  g->addWidget(c.label("lblPotenciaObjetivo", "Potencia objetivo"), 6, 0);
  QLineEdit* target = c.text("txtPotenciaObjetivo");
  target->setFixedWidth(64);
  target->setToolTip(QStringLiteral("La potencia que el tamaño buscado debe alcanzar, entre 0 y 1 (0,8: el 80 %)"));
  g->addWidget(target, 6, 1, Qt::AlignLeft);
  g->addWidget(c.label("lblCurva", "Fichero de la curva"), 7, 0, 1, 2);
  g->addLayout(fileField(c, "txtCurva", FileFieldKind::CurveFile), 8, 0, 1, 2);
  QPushButton* power = c.button("cmdPotencia", "Estimar potencia");
  power->setFont(baseFont(kBaseSize, true));
  QPushButton* curve = c.button("cmdCurvaPotencia", "Curva de potencia");
  curve->setFont(baseFont(kBaseSize, true));
  // The study's commands side by side.
  auto* studies = new QHBoxLayout;
  studies->setObjectName(QStringLiteral("filaEstudios"));
  studies->addWidget(power);
  studies->addWidget(curve);
  g->addLayout(studies, 9, 0, 1, 2);
  QLabel* note = c.label("lblPotenciaIndependientes",
                         "El estudio de potencia usa siempre pacientes independientes "
                         "(efectos nuevos en cada grupo y réplica).");
  note->setWordWrap(true);
  note->setFont(baseFont(7.5));
  g->addWidget(note, 10, 0, 1, 2);
  // Spare width goes to the second column, so the captions in the first take only what they need.
  g->setColumnStretch(1, 1);
  return f;
}

// The study's own fields the run would refuse (the level; for a curve, its
// target and sizes), refused before any question of how the others read:
// the failure is shown with the field's caption and the field has the focus.
bool studyFieldsReadable(FormControls& c, bool curve) {
  // The check works on a snapshot, the form in which readStudyInputs takes the fields. It returns
  // true when all the fields it reads are accepted.
  const WindowState state = c.snapshot();
  QtScreen& screen = machine().screen();
  const QString window = c.form()->objectName();
  // Forgets the control of an earlier failure, so that the focus below can't go to a field that
  // has nothing to do with this check.
  screen.clearFailedControl();
  // Failures name a control; this turns the name into the caption the user sees. The window's name
  // is captured by value, so the function doesn't depend on this call's locals.
  screen.setFieldCaptions([window](const QString& control) { return fieldCaption(window, control); });
  const bool ok = runTrapped(screen, [&] {
    const StudyInputs study = readStudyInputs(state, programSettings().regional());
    // The values are dropped: get() is called for the failure it raises on an unreadable field.
    // The first failure ends the check, so with both target and sizes wrong, the target is
    // reported and the sizes wait for the next try.
    study.level.get();
    if (curve) {
      study.target.get();
      study.sizes.get();
    }
  });
  // Taken away again whether the check passed or failed, so that later messages on the same screen
  // don't use this window's captions.
  screen.setFieldCaptions({});
  // When the failure names no control of this window, the lookup gives null and the focus stays
  // where it is.
  if (!ok)
    if (QWidget* field = c.find(screen.failedControl())) field->setFocus(Qt::OtherFocusReason);
  return ok;
}

}  // namespace

// The left column is filled from top to bottom before addColumns places it, and the stops are
// gathered only when all the controls they name have been made.
Form2::Form2(QWidget* parent) : QDialog(parent), controls_(*this, powerTable()) {
  setObjectName(QStringLiteral("Form2"));
  FormControls& c = controls_;
  // The same variant goes to the window, its columns and their stops. If they got different ones,
  // the keyboard order could name fields that were not made.
  const GeneralModelVariant variant{false, 2, 4};
  // generalModelWindow takes this by reference and sets it to its check box, which is connected
  // further down.
  QCheckBox* mixed = nullptr;
  QVBoxLayout* top = generalModelWindow(
      *this, c, variant, "Ejemplo de Generacion de Normale Multivariante por el método numérico de Jacobi.", mixed);

  QVBoxLayout* left = leftColumn(c);
  QPushButton* run = c.button("Command2", "Simular normales multivariantes y escribir fichero");
  run->setFont(baseFont(kMediumSize, true));
  run->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  run->setMinimumHeight(48);
  left->addWidget(run);
  left->addLayout(fileField(c, "txtBaseDatos", FileFieldKind::DataFile));
  left->addLayout(fileFormatRow(c));
  left->addWidget(designBesideBox(c));
  left->addWidget(powerFrame(c));
  QPushButton* fin = c.button("Command1", "FIN");
  fin->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  // "Restablecer valores" and "FIN" side by side, the last row.
  left->addLayout(together(c.button("cmdRestablecer", "Restablecer valores"), fin));
  addColumns(top, c, variant, left);

  // The list is put together in the order of the Tab key: run settings, run button, data file,
  // study, then treatments, patients and visits. The appended groups bring letters of their own,
  // so a letter added here must be free in those too; Qt doesn't activate a control whose access
  // key is shared, it only moves between the candidates.
  std::vector<TabStop> stops = runSettingsStops();
  stops.push_back({"Command2", {}, 's'});
  for (const TabStop& s : dataFileStops()) stops.push_back(s);
  // The study: the analysis, the level, the results, the curve's sizes,
  // target and file, the commands.
  for (const AnalysisModelEntry& m : analysisModels()) stops.push_back({toQString(analysisOption(m.model))});
  // Kenward-Roger asks for k and Satterthwaite for w; any other rule gets the null character,
  // which asks for no letter.
  for (const DfRuleEntry& r : dfRules())
    stops.push_back({toQString(dfRuleOption(r.rule)),
                     {},
                     r.rule == DfRule::KenwardRoger    ? 'k'
                     : r.rule == DfRule::Satterthwaite ? 'w'
                                                       : '\0'});
  for (const CovarianceStructureEntry& e : covarianceStructures())
    stops.push_back({toQString(structureOption(e.structure))});
  stops.push_back({"chkRobusto"});
  stops.insert(stops.end(), {{"txtNivel", "lblNivel", 'n'},
                             {"txtResultados", "lblResultados", 'h'},
                             {"cmdExaminarResultados"},
                             {"txtTamanos", "lblTamanos", 'g'},
                             {"txtPotenciaObjetivo", "lblPotenciaObjetivo", 'j'},
                             {"txtCurva", "lblCurva"},
                             {"cmdExaminarCurva"},
                             {"cmdPotencia", {}, 'e'},
                             {"cmdCurvaPotencia", {}, 'c'},
                             {"cmdRestablecer", {}, 'b'},
                             {"Command1", {}, 'f'}});
  for (const TabStop& s : treatmentAndPatientStops(variant)) stops.push_back(s);
  for (const TabStop& s : visitStops(variant)) stops.push_back(s);
  finishGeneralModelWindow(*this, c, stops);
  // In a dialog Qt itself presses the default button on Enter, so this window needs no key handler
  // as the main window does.
  run->setDefault(true);

  // clicked comes from the user's own action and not from setChecked(), so putting a design into
  // the window doesn't start the mirroring through this connection.
  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  // powerFrame returns only the frame, so its buttons are fetched by name; a renamed button must
  // be renamed here and in the stops as well.
  connect(qobject_cast<QPushButton*>(c.find("cmdPotencia")), &QPushButton::clicked, this,
          [this] { mEstimarPotencia(); });
  connect(qobject_cast<QPushButton*>(c.find("cmdCurvaPotencia")), &QPushButton::clicked, this,
          [this] { mCurvaPotencia(); });
  // Ends the whole program and not only this dialog.
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
  connect(qobject_cast<QPushButton*>(c.find("cmdRestablecer")), &QPushButton::clicked, this,
          [this] { resetWindow(controls_); });
}

void Form2::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form2::mSimularModelGeneral() { runGeneralModel(controls_); }

// The checks run from left to right and the first refusal stops the rest, so the user isn't asked
// about readings while the level is unreadable. With false, target and sizes are not looked at: a
// bad list of sizes doesn't hold up a power estimate.
void Form2::mEstimarPotencia() {
  if (studyFieldsReadable(controls_, false) && confirmReadings(controls_, RunKind::Power))
    estimatePower(controls_, powerWindow_);
}

// As above, but the target and the sizes must be readable too, and the readings are confirmed for
// a sample-size run.
void Form2::mCurvaPotencia() {
  if (studyFieldsReadable(controls_, true) && confirmReadings(controls_, RunKind::SampleSize))
    drawCurve(controls_, curveWindow_);
}

}  // namespace simensayo::ui
