/*
 * Builds the window for a trial described visit by visit and starts its data run, power study and
 * power curve. Each region function makes its widgets through FormControls and appends to one
 * Stops list, so the order of the calls in the constructor is also the Tab order. A last region
 * takes up the table's controls that no other placed, after which the follow functions connect
 * fields to the plot, the greying and the tooltips. The runs read the widgets through snapshots,
 * and a successful data run or power estimate adds the simulated means to the plot.
 */
#include "ui/form_visitas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <set>

#include "analysis/analyses.h"
#include "common/design_limits.h"
#include "common/run_failure.h"
#include "general_model/study_inputs.h"
#include "marginal_model/run.h"
#include "marginal_model/window_controls.h"
#include "power/power_study.h"
#include "power/study_analysis.h"
#include "ui/appearance.h"
#include "ui/curve_window.h"
#include "ui/design_menu.h"
#include "ui/field_captions.h"
#include "ui/file_fields.h"
#include "ui/flow_layout.h"
#include "ui/general_model_form.h"
#include "ui/keyboard_order.h"
#include "ui/means_plot.h"
#include "ui/power_window.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/qt_screen.h"
#include "ui/reading_marks.h"
#include "ui/seed_field.h"
#include "ui/stored_settings.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

constexpr int kNumberWidth = 56;
// The lists of a group's means and of its cumulative dropout hold a number
// per visit: wide enough for six visits of two or three digits.
constexpr int kListWidth = 210;

// Returns the box it was given, so that the call can stand inside the layout call that places the
// field.
QLineEdit* number(QLineEdit* box) {
  box->setFixedWidth(kNumberWidth);
  return box;
}

// Sets a minimum and not a fixed width, so a list can grow with its column when the window is
// wider.
QLineEdit* list(QLineEdit* box) {
  box->setMinimumWidth(kListWidth);
  return box;
}

QLabel* header(QLabel* l) {
  l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  l->setWordWrap(true);
  return l;
}

// Empty when the library has no caption for the control; otherControls relies on that to fall back
// on the name.
QString caption(const QString& control) { return toQString(marginalModelCaption(toText(control))); }

// Asked before making a control that some tables lack, because FormControls throws a logic_error
// for a name outside its table.
bool inTable(const FormControls& c, const QString& name) {
  for (const ControlSpec& s : c.table().controls)
    if (toQString(s.name) == name) return true;
  return false;
}

// The elements of an option group that the table has, from 1 on.
int optionsOf(const FormControls& c, const QString& group) {
  // Counting stops at the first gap: a table with elements 1, 2 and 4 gives 2, and element 4 is
  // left for otherControls.
  int n = 0;
  while (inTable(c, element(group, n + 1))) ++n;
  return n;
}

// The window's controls in the order Tab meets them, with their captions and
// Alt letters, as the regions are made.
struct Stops {
  std::vector<TabStop> list;
  // The order of the calls matters, as arrangeKeyboard receives the list as it was filled. A label
  // belongs to the field it introduces; in a group the first control carries it and the others
  // pass an empty one.
  void add(const QString& control, const QString& label = {}, char letter = 0) {
    list.push_back({control, label, letter});
  }
};

// An option group of the table under a caption that names the chosen one:
// its options side by side where they fit, or one under the other. Nothing
// when the table has none.
QLayout* optionRow(FormControls& c, Stops& stops, const QString& group, const QString& label, const QString& text,
                   char letter, bool stacked) {
  const int n = optionsOf(c, group);
  if (n == 0) return nullptr;
  // The cast gives both branches of the conditional one type, QLayout*, which two unrelated layout
  // classes would not have by themselves.
  QLayout* options = stacked ? static_cast<QLayout*>(new QVBoxLayout) : new FlowLayout(nullptr, 10, 2);
  options->setContentsMargins(0, 0, 0, 0);
  options->setSpacing(2);
  for (int i = 1; i <= n; ++i) {
    const QString name = element(group, i);
    options->addWidget(c.option(name, caption(name)));
    // Only element 1 gets the caption's label and the Alt letter. With three options the list
    // gains three stops, the last two with an empty label and letter 0.
    stops.add(name, i == 1 ? label : QString(), i == 1 ? letter : 0);
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(c.label(label, text), 0, Qt::AlignTop);
  row->addLayout(options, 1);
  return row;
}

// The design: the counts of groups and visits, the visits' times.
QGroupBox* visitsFrame(FormControls& c, Stops& stops) {
  QGroupBox* f = frame("fraVisitas", "GRUPOS Y VISITAS", true);
  auto* outer = new QVBoxLayout(f);
  auto* counts = new FlowLayout(nullptr, 16, 4);
  counts->addLayout(together(c.label("lblNumGrupos", caption("txtNumGrupos")), number(c.text("txtNumGrupos"))));
  counts->addLayout(together(c.label("lblNumVisitas", caption("txtNumVisitas")), number(c.text("txtNumVisitas"))));
  outer->addLayout(counts);
  stops.add("txtNumGrupos", "lblNumGrupos", 'g');
  stops.add("txtNumVisitas", "lblNumVisitas", 'v');
  outer->addWidget(c.label("lblVisitas", "Tiempo de cada visita (V0: el basal)"));
  auto* times = new FlowLayout(nullptr, 8, 4);
  // Counts from 0 because the baseline is V0, whereas the group rows of the other frames count
  // from 1. The caption above the row belongs to the first box.
  for (int k = 0; k < kVisitRows; ++k) {
    const QString name = element("txtVisita", k);
    QLineEdit* time = number(c.text(name));
    // Replaces the width number() has just set: 56 - 12 = 44 pixels, so that more visits fit on a
    // line.
    time->setFixedWidth(kNumberWidth - 12);
    times->addLayout(together(c.label(QStringLiteral("lblVisita%1").arg(k), QStringLiteral("V%1").arg(k)), time));
    stops.add(name, k == 0 ? QStringLiteral("lblVisitas") : QString(), k == 0 ? 't' : 0);
  }
  outer->addLayout(times);
  return f;
}

// Each group's means at the visits, and its size.
QGroupBox* groupsFrame(FormControls& c, Stops& stops) {
  QGroupBox* f = frame("fraMedias", "MEDIAS POR VISITA", true);
  auto* outer = new QVBoxLayout(f);
  auto* g = new QGridLayout;
  g->setVerticalSpacing(3);
  g->addWidget(header(c.label("lblMedias", "Medias en cada visita, separadas por «;»")), 0, 1);
  g->addWidget(header(c.label("lblNumPacGrupo", "Pacientes")), 0, 2);
  // Row i of the grid is group i, with row 0 kept for the headers; the same i names the label, the
  // means and the size, which followChoices uses to grey them together.
  for (int i = 1; i <= kTreatmentRows; ++i) {
    const QString means = element("txtMedias", i);
    const QString size = element("txtNumPacGrupo", i);
    g->addWidget(c.label(QStringLiteral("lblGrupo%1").arg(i), QStringLiteral("Grupo %1").arg(i)), i, 0);
    QLineEdit* m = list(c.text(means));
    m->setToolTip(QStringLiteral("La media del grupo en cada visita, del basal a la última: 50; 48; 46; 44"));
    g->addWidget(m, i, 1);
    g->addWidget(number(c.text(size)), i, 2, Qt::AlignHCenter);
    // The Alt letter is the group's own digit, so group 3 answers to '3'. This holds for one-digit
    // rows, that is while kTreatmentRows is at most 9.
    stops.add(means, QStringLiteral("lblGrupo%1").arg(i), static_cast<char>('0' + i));
    stops.add(size, i == 1 ? QStringLiteral("lblNumPacGrupo") : QString());
  }
  g->setColumnStretch(1, 1);
  outer->addLayout(g);
  return f;
}

// The SDs and the correlation between visits.
QGroupBox* variabilityFrame(FormControls& c, Stops& stops) {
  QGroupBox* f = frame("fraVariabilidad", "DESVIACIONES Y CORRELACIÓN ENTRE VISITAS", true);
  auto* outer = new QVBoxLayout(f);
  QLineEdit* sds = list(c.text("txtDesviaciones"));
  sds->setToolTip(QStringLiteral("Un número (la misma en todas las visitas) o uno por visita, separados por «;»"));
  outer->addLayout(together(c.label("lblDesviaciones", caption("txtDesviaciones")), sds));
  stops.add("txtDesviaciones", "lblDesviaciones", 'd');
  // A table without this group yields null, and then neither a layout nor a stop is added. The
  // other optionRow calls are guarded in the same way.
  if (QLayout* row = optionRow(c, stops, "optCorrelacion", "lblCorrelacion", "Correlación:", 'c', false))
    outer->addLayout(row);
  QLineEdit* typed = list(c.text("txtCorrelaciones"));
  outer->addLayout(together(c.label("lblCorrelaciones", caption("txtCorrelaciones")), typed));
  stops.add("txtCorrelaciones", "lblCorrelaciones", 'o');
  return f;
}

// The dropout by the last visit: its pattern, each group's share, and what
// leaving depends on.
QGroupBox* dropoutFrame(FormControls& c, Stops& stops) {
  QGroupBox* f = frame("fraAbandono", "ABANDONOS (MONÓTONOS; EL BASAL SIEMPRE SE OBSERVA)", true);
  auto* outer = new QVBoxLayout(f);
  if (QLayout* row = optionRow(c, stops, "optPatronAbandono", "lblPatronAbandono", "Patrón:", 'a', true))
    outer->addLayout(row);
  auto* g = new QGridLayout;
  g->setVerticalSpacing(3);
  g->addWidget(header(c.label("lblAbandonoFinal", "% sin la última visita")), 0, 1);
  g->addWidget(header(c.label("lblAbandonoAcumulado", "% acumulado en cada visita tras el basal, con «;»")), 0, 2);
  // Both dropout fields exist for each group whatever the pattern; followChoices opens one of the
  // two, so changing the pattern loses nothing already typed.
  for (int i = 1; i <= kTreatmentRows; ++i) {
    const QString last = element("txtAbandonoFinal", i);
    const QString cumulative = element("txtAbandonoAcumulado", i);
    g->addWidget(c.label(QStringLiteral("lblAbandonoGrupo%1").arg(i), QStringLiteral("Grupo %1").arg(i)), i, 0);
    QLineEdit* share = number(c.text(last));
    share->setToolTip(QStringLiteral("Porcentaje del grupo que no llega a la última visita (admite decimales)"));
    g->addWidget(share, i, 1, Qt::AlignHCenter);
    QLineEdit* shares = list(c.text(cumulative));
    shares->setToolTip(
        QStringLiteral("Con «Acumulado por visita»: el % del grupo que se ha ido en cada visita "
                       "tras el basal, sin bajar de una a la siguiente: 5; 10; 15"));
    g->addWidget(shares, i, 2);
    stops.add(last, i == 1 ? QStringLiteral("lblAbandonoFinal") : QString(), i == 1 ? 'l' : 0);
    stops.add(cumulative, i == 1 ? QStringLiteral("lblAbandonoAcumulado") : QString());
  }
  g->setColumnStretch(2, 1);
  outer->addLayout(g);
  if (QLayout* row = optionRow(c, stops, "optMecanismo", "lblMecanismo", "Abandono:", 'z', true)) outer->addLayout(row);
  // Making the field without this test would throw for a table that lacks it, and its stop would
  // name a widget that does not exist.
  if (inTable(c, "txtEfectoAbandono")) {
    QLineEdit* effect = number(c.text("txtEfectoAbandono"));
    effect->setToolTip(
        QStringLiteral("Cambio del log-odds de abandonar por cada desviación estándar del valor (MAR, MNAR); "
                       "0: el valor no cuenta. Positivo: abandonan más los valores altos"));
    outer->addLayout(together(c.label("lblEfectoAbandono", "Efecto del valor (log-odds por DE)"), effect));
    stops.add("txtEfectoAbandono", "lblEfectoAbandono");
  }
  if (QLayout* row =
          optionRow(c, stops, "optReferenciaAbandono", "lblReferenciaAbandono", "El valor se tipifica por:", 0, true))
    outer->addLayout(row);
  return f;
}

// The means typed, a line per group, drawn again whenever a field or choice
// changes (the means depend on the counts and the visits' times) or the
// runs' separator does.
QGroupBox* meansPlotFrame() {
  QGroupBox* f = frame("fraGrafico", "MEDIAS POR GRUPO Y VISITA", true);
  auto* l = new QVBoxLayout(f);
  l->setContentsMargins(4, 4, 4, 4);
  auto* view = new MeansPlotView;
  l->addWidget(view);
  return f;
}

// Runs after the columns are in the form, since the view is looked up among the form's descendants
// and used unchecked. The view is also the context of the connections, so they end with it.
void followMeans(FormControls& c) {
  auto* view = c.form()->findChild<MeansPlotView*>(QStringLiteral("graMedias"));
  FormControls* controls = &c;
  // Takes a whole new snapshot on each change instead of passing the changed text on, so the plot
  // cannot mix old and new fields. The separator is read at the same moment.
  auto draw = [controls, view] { view->setPlot(meansPlotOf(controls->snapshot(), programSettings().regional())); };
  for (const ControlSpec& s : c.table().controls) {
    QWidget* w = c.find(toQString(s.name));
    // QAbstractButton covers check boxes and options alike. Choosing another option in a group
    // toggles two buttons, the old one off and the new one on, so the plot is drawn twice for one
    // click.
    if (auto* field = qobject_cast<QLineEdit*>(w)) QObject::connect(field, &QLineEdit::textChanged, view, draw);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      QObject::connect(button, &QAbstractButton::toggled, view, draw);
  }
  QObject::connect(&programSettings(), &ProgramSettings::separatorChanged, view, draw);
  // Draws the starting values, which were set before the connections existed and so sent no signal
  // here.
  draw();
}

// The run's sizes: patients, replicates, the seed.
QLayout* runRow(FormControls& c, Stops& stops) {
  auto* row = new FlowLayout(nullptr, 12, 4);
  row->addLayout(together(c.label("lblNumCasos", caption("txtNumCasos")), number(c.text("txtNumCasos"))));
  row->addWidget(c.check("chkNumPac", caption("chkNumPac")));
  row->addLayout(together(c.label("lblNumReplicas", caption("txtNumReplicas")), number(c.text("txtNumReplicas"))));
  // The seed is no control of the table: seedRow makes its widgets, and the two stops for them
  // below must match the names it gives.
  row->addLayout(seedRow(c));
  stops.add("txtNumCasos", "lblNumCasos", 'p');
  stops.add("chkNumPac");
  stops.add("txtNumReplicas", "lblNumReplicas", 'r');
  stops.add("txtSemilla", "lblSemilla", 'i');
  stops.add("cmdUsarSemilla", {}, 'u');
  return row;
}

// The run that writes the data file, its name and format, the design beside it.
QVBoxLayout* dataFileColumn(FormControls& c, Stops& stops, QPushButton*& run) {
  // The button comes back through run, since the constructor has to connect it and make it the
  // default once the window is complete.
  auto* l = new QVBoxLayout;
  run = c.button("Command2", "Simular y escribir fichero");
  run->setFont(baseFont(kMediumSize, true));
  run->setIcon(c.form()->style()->standardIcon(QStyle::SP_DialogSaveButton));
  run->setMinimumHeight(40);
  l->addWidget(run);
  l->addLayout(fileField(c, "txtBaseDatos", FileFieldKind::DataFile));
  auto* format = new QHBoxLayout;
  for (int i = 1; i <= optionsOf(c, "optFormato"); ++i)
    format->addWidget(c.option(element("optFormato", i), caption(element("optFormato", i))));
  format->addStretch();
  l->addLayout(format);
  l->addWidget(designBesideBox(c));
  stops.add("Command2", {}, 's');
  stops.add("txtBaseDatos", "lblBaseDatos");
  stops.add("cmdExaminarBaseDatos");
  stops.add("optFormato(1)", {}, 'x');
  for (int i = 2; i <= optionsOf(c, "optFormato"); ++i) stops.add(element("optFormato", i));
  stops.add("chkGuardarDiseno");
  return l;
}

// The power study of the design and its sample size, under the analysis its
// replicates are fitted with: the window's study fields (marginalPowerTable).
QGroupBox* powerFrame(FormControls& c, Stops& stops) {
  QGroupBox* f = frame("fraPotencia", "POTENCIA Y TAMAÑO MUESTRAL", true);
  auto* g = new QGridLayout(f);
  g->setVerticalSpacing(3);
  // The next free grid row. Each block advances it once per row it uses, so a block can be
  // inserted without renumbering those below.
  int row = 0;
  auto* analysis = new QVBoxLayout;
  analysis->setSpacing(2);
  analysis->addWidget(c.label("lblAnalisis", "Análisis"));
  for (const AnalysisModelEntry& m : analysisModels()) {
    const QString name = toQString(analysisOption(m.model));
    analysis->addWidget(c.option(name, QString::fromUtf8(m.caption), true));
    // The first entry is recognised by its address, which needs analysisModels() to give the same
    // list here and in the loop. That entry carries the label of the whole group.
    stops.add(name, &m == &analysisModels().front() ? QStringLiteral("lblAnalisis") : QString());
  }
  analysis->addWidget(c.label("lblGradosLibertad", "Grados de libertad"));
  auto* rules = new FlowLayout(nullptr, 8, 2);
  for (const DfRuleEntry& r : dfRules()) {
    const QString name = toQString(dfRuleOption(r.rule));
    QRadioButton* option = c.option(name, QString::fromUtf8(r.caption), true);
    // The first rule gets a line to itself and the others share a flowing row beneath it; all are
    // still one option group if their names belong to one array.
    if (&r == &dfRules().front()) analysis->addWidget(option);
    else rules->addWidget(option);
    // The letter depends on the rule and not on its position, so reordering dfRules() keeps 'k'
    // and 'w' where they belong; other rules get none.
    stops.add(name, {}, r.rule == DfRule::KenwardRoger ? 'k' : r.rule == DfRule::Satterthwaite ? 'w' : '\0');
  }
  analysis->addLayout(rules);
  // The MMRMs' covariance structure, side by side where they fit.
  if (const int structures = optionsOf(c, "optCovarianza"); structures > 0) {
    analysis->addWidget(c.label("lblCovarianza", "Covarianza de las visitas (MMRM)"));
    auto* options = new FlowLayout(nullptr, 8, 2);
    for (int i = 1; i <= structures; ++i) {
      const QString name = element("optCovarianza", i);
      options->addWidget(c.option(name, fieldCaption(c.form()->objectName(), name)));
      stops.add(name, i == 1 ? QStringLiteral("lblCovarianza") : QString());
    }
    analysis->addLayout(options);
  }
  // The analysis's other choices, as the analysis library lists them.
  for (const ControlSpec& s : analysisControls()) {
    const QString name = toQString(s.name);
    // Skips what the loops above have already made, as a second making of the same name throws,
    // and what this window's table lacks.
    if (c.find(name) || !inTable(c, name)) continue;
    const QString text = fieldCaption(c.form()->objectName(), name);
    if (s.kind == ControlKind::CheckBox) analysis->addWidget(c.check(name, text, true));
    else if (s.kind == ControlKind::Option) analysis->addWidget(c.option(name, text, true));
    else continue;
    // Reached only for a check box or an option. Other kinds leave the loop early, as no widget is
    // made for them here and a stop would have nothing to reach; the text fields follow below.
    stops.add(name);
  }
  g->addLayout(analysis, row++, 0, 1, 2);
  // The label and its box share one row, so row advances in the second addWidget and not in the
  // first. A width of 0 lets the box fill its column. The box is returned so that a tooltip can be
  // added to the call.
  auto field = [&](const QString& name, const QString& label, const QString& caption, char letter, int width) {
    g->addWidget(c.label(label, caption), row, 0);
    QLineEdit* box = c.text(name);
    if (width > 0) box->setFixedWidth(width);
    g->addWidget(box, row++, 1, width > 0 ? Qt::AlignLeft : Qt::Alignment());
    stops.add(name, label, letter);
    return box;
  };
  field("txtVisitaPrincipal", "lblVisitaPrincipal", "Visita principal (k de Vk; vacía: la última)", 0, 64)
      ->setToolTip(QStringLiteral("La visita cuya diferencia comparan los MMRM: 1 es V1, la primera tras el basal"));
  field("txtNivel", "lblNivel", "Nivel de significación", 'n', 64);
  g->addWidget(c.label("lblResultados", "Fichero de resultados"), row++, 0, 1, 2);
  // fileField takes the whole width under its caption, so caption and field use two rows. The
  // browse button's stop follows the field's, to keep them neighbours for Tab.
  g->addLayout(fileField(c, "txtResultados", FileFieldKind::ResultsFile), row++, 0, 1, 2);
  stops.add("txtResultados", "lblResultados", 'h');
  stops.add("cmdExaminarResultados");
  g->addWidget(c.label("lblTamanos", "Tamaños por grupo (curva)"), row++, 0, 1, 2);
  QLineEdit* sizes = c.text("txtTamanos");
  sizes->setToolTip(
      QStringLiteral("Pacientes por grupo (del primer grupo si son desiguales), enteros separados por «;»: "
                     "10; 20; 40"));
  g->addWidget(sizes, row++, 0, 1, 2);
  stops.add("txtTamanos", "lblTamanos", 'm');
  field("txtPotenciaObjetivo", "lblPotenciaObjetivo", "Potencia objetivo", 'j', 64)
      ->setToolTip(QStringLiteral("La potencia que el tamaño buscado debe alcanzar, entre 0 y 1 (0,8: el 80 %)"));
  g->addWidget(c.label("lblCurva", "Fichero de la curva"), row++, 0, 1, 2);
  g->addLayout(fileField(c, "txtCurva", FileFieldKind::CurveFile), row++, 0, 1, 2);
  stops.add("txtCurva", "lblCurva");
  stops.add("cmdExaminarCurva");
  QPushButton* power = c.button("cmdPotencia", "Estimar potencia");
  power->setFont(baseFont(kBaseSize, true));
  QPushButton* curve = c.button("cmdCurvaPotencia", "Curva de potencia");
  curve->setFont(baseFont(kBaseSize, true));
  auto* studies = new QHBoxLayout;
  studies->setObjectName(QStringLiteral("filaEstudios"));
  studies->addWidget(power);
  studies->addWidget(curve);
  g->addLayout(studies, row++, 0, 1, 2);
  stops.add("cmdPotencia", {}, 'e');
  stops.add("cmdCurvaPotencia");
  g->setColumnStretch(1, 1);
  return f;
}

// The controls of the table the regions above do not place: each with its
// caption, so that a field the runs read is always in the window.
QGroupBox* otherControls(FormControls& c, Stops& stops) {
  // Must be called after the other regions, because a control counts as placed once FormControls
  // can find it. Called earlier it would take their fields, and their own calls would then throw
  // for a control made twice.
  QGroupBox* f = frame("fraOtros", "OTROS DATOS");
  auto* l = new FlowLayout(f, 12, 4);
  int placed = 0;
  for (const ControlSpec& s : c.table().controls) {
    const QString name = toQString(s.name);
    if (c.find(name)) continue;
    // A control without a caption shows its own name, so a field newly added to the table is still
    // recognisable.
    const QString text = caption(name).isEmpty() ? name : caption(name);
    switch (s.kind) {
      case ControlKind::Text:
      case ControlKind::Output: {
        // The number counts all the controls placed here, not just the texts: a text, a check box
        // and a text give lblOtro0 and lblOtro2. The names stay unique, though not consecutive.
        const QString label = QStringLiteral("lblOtro%1").arg(placed);
        l->addLayout(together(c.label(label, text), c.text(name)));
        stops.add(name, label);
        break;
      }
      case ControlKind::CheckBox:
        l->addWidget(c.check(name, text));
        stops.add(name);
        break;
      case ControlKind::Option:
        // Options of one array still exclude each other here, since FormControls groups them by
        // the array's name and not by their place in the window.
        l->addWidget(c.option(name, text, true));
        stops.add(name);
        break;
    }
    ++placed;
  }
  // An empty frame is hidden and not left out, so the constructor can add the result without a
  // test.
  if (placed == 0) f->hide();
  return f;
}

// The rows of groups and visits beyond the counts are greyed out, as are the
// fields the choices leave unread: the groups' own sizes while they are all
// the same, each group's share at the last visit or its cumulative shares by
// the dropout's pattern.
void followChoices(FormControls& c) {
  // The first three fields are used unchecked and must be in the table. The third pattern option
  // may be absent; byVisit is then false and the final shares stay open.
  auto* groups = qobject_cast<QLineEdit*>(c.find("txtNumGrupos"));
  auto* visits = qobject_cast<QLineEdit*>(c.find("txtNumVisitas"));
  auto* balanced = qobject_cast<QCheckBox*>(c.find("chkNumPac"));
  auto* cumulative = qobject_cast<QRadioButton*>(c.find("optPatronAbandono(3)"));
  // A count that is empty, half typed or out of range opens all the rows. With most at 6, "3"
  // gives 3, while "", "0", "9" and "2,5" give 6, so rows do not go grey while the user retypes
  // the number.
  auto rows = [](const QLineEdit* count, int most) {
    bool whole = false;
    const int n = count->text().trimmed().toInt(&whole);
    return whole && n >= 1 && n <= most ? n : most;
  };
  FormControls* controls = &c;
  // Captures by value: the pointers and the rows helper are locals of this function, gone by the
  // time a signal calls this.
  auto follow = [=] {
    auto open = [controls](const QString& name, bool on) {
      // Unknown names are passed over, so labels and fields that a table lacks need no test at
      // each call. Only the enabled state changes: the text stays, and a snapshot still includes
      // it.
      if (QWidget* w = controls->find(name)) w->setEnabled(on);
    };
    const int g = rows(groups, kTreatmentRows), v = rows(visits, kVisitRows);
    const bool same = balanced->isChecked();
    const bool byVisit = cumulative && cumulative->isChecked();
    for (int i = 1; i <= kTreatmentRows; ++i) {
      // With two groups and equal sizes, rows 1 and 2 have their means open and their sizes
      // closed, and rows from 3 on are closed entirely.
      const bool on = i <= g;
      open(element("txtMedias", i), on);
      open(QStringLiteral("lblGrupo%1").arg(i), on);
      open(QStringLiteral("lblAbandonoGrupo%1").arg(i), on);
      open(element("txtNumPacGrupo", i), on && !same);
      open(element("txtAbandonoFinal", i), on && !byVisit);
      open(element("txtAbandonoAcumulado", i), on && byVisit);
    }
    open("lblNumPacGrupo", !same);
    // The common size and the groups' own sizes are opposites: exactly one of the two is open at a
    // time, by the check box.
    open("txtNumCasos", same);
    open("lblNumCasos", same);
    open("lblAbandonoFinal", !byVisit);
    open("lblAbandonoAcumulado", byVisit);
    for (int k = 0; k < kVisitRows; ++k) {
      open(element("txtVisita", k), k < v);
      open(QStringLiteral("lblVisita%1").arg(k), k < v);
    }
  };
  QObject::connect(groups, &QLineEdit::textChanged, c.form(), follow);
  QObject::connect(visits, &QLineEdit::textChanged, c.form(), follow);
  QObject::connect(balanced, &QCheckBox::toggled, c.form(), follow);
  for (int i = 1; i <= optionsOf(c, "optPatronAbandono"); ++i)
    QObject::connect(qobject_cast<QRadioButton*>(c.find(element("optPatronAbandono", i))), &QRadioButton::toggled,
                     c.form(), follow);
  // Brings the greying into line with the starting values, before any signal has come.
  follow();
}

// What txtCorrelaciones holds for the structure chosen.
void followStructure(FormControls& c) {
  auto* typed = qobject_cast<QLineEdit*>(c.find("txtCorrelaciones"));
  // The reference to c stays valid after this function returns, because it refers to the window's
  // own controls_ member.
  auto tip = [&c, typed] {
    // With no option selected the first structure's tip is shown, which also keeps the index below
    // from falling under 0.
    int chosen = 1;
    for (int i = 1; i <= optionsOf(c, "optCorrelacion"); ++i)
      if (auto* o = qobject_cast<QRadioButton*>(c.find(element("optCorrelacion", i))); o && o->isChecked()) chosen = i;
    // In the order of the options, so option 3 reads entry 2. With four visits, the baseline
    // included, the third form takes 4 - 1 = 3 numbers and the fourth 4 · 3 / 2 = 6. An option
    // past the fourth would show the fourth tip.
    static const char* const kTips[] = {
        "Una correlación (ρ): la misma entre dos visitas cualesquiera",
        "Una correlación (ρ) entre visitas seguidas; ρ² a dos visitas, ρ³ a tres…",
        "Las V − 1 correlaciones por distancia entre visitas, separadas por «;»: a una visita, a dos…",
        "Las V(V − 1)/2 correlaciones bajo la diagonal, fila a fila, separadas por «;»: V1-V0; V2-V0; V2-V1; V3-V0…"};
    typed->setToolTip(QString::fromUtf8(kTips[std::min(chosen, 4) - 1]));
  };
  for (int i = 1; i <= optionsOf(c, "optCorrelacion"); ++i)
    QObject::connect(qobject_cast<QRadioButton*>(c.find(element("optCorrelacion", i))), &QRadioButton::toggled, typed,
                     tip);
  tip();
}

}  // namespace

// Makes the widgets first, checks that none is missing, and only then attaches behaviour, since
// the steps after the check look controls up by name. A new region belongs before otherControls
// and must add its own stops.
FormVisitas::FormVisitas(QWidget* parent) : QDialog(parent), controls_(*this, marginalPowerTable()) {
  setObjectName(QStringLiteral("FormVisitas"));
  setWindowTitle(QStringLiteral("Ensayo por visitas (modelo marginal)"));
  setWindowIcon(programIcon());
  setFont(baseFont());
  FormControls& c = controls_;
  Stops stops;

  // The regions scroll where the screen is too small for them; the status
  // bar stays in view under them.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The menu bar belongs to the outer layout, so it stays above the scrolled regions as the status
  // bar stays below them.
  outer->setMenuBar(designMenuBar(c));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("content"));
  outer->addWidget(scrolled(content), 1);
  outer->addWidget(new WindowStatus(this));
  auto* top = new QVBoxLayout(content);
  top->setSpacing(4);
  QLabel* title = c.label("lblTitulo", "Ensayo por visitas: el diseño como lo escribe el protocolo");
  title->setFont(baseFont(kMediumSize, true));
  title->setWordWrap(true);
  inHighlightColour(title);
  top->addWidget(title);
  top->addLayout(runRow(c, stops));

  // Two columns side by side where the window is wide enough, the second
  // under the first where it is not.
  auto* columns = new FlowLayout(nullptr, 6, 6);
  columns->setRowAlignment(Qt::AlignTop);
  columns->setShrinkBeforeWrapping(true);
  auto* left = new QVBoxLayout;
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(visitsFrame(c, stops));
  left->addWidget(groupsFrame(c, stops));
  left->addWidget(variabilityFrame(c, stops));
  left->addWidget(dropoutFrame(c, stops));
  QPushButton* run = nullptr;
  left->addLayout(dataFileColumn(c, stops, run));
  left->addStretch();
  auto* leftBox = new QWidget;
  leftBox->setObjectName(QStringLiteral("colIzquierda"));
  leftBox->setLayout(left);
  columns->addWidget(leftBox);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(meansPlotFrame());
  // The study's fields, where the window's table has them.
  if (inTable(c, "txtNivel")) right->addWidget(powerFrame(c, stops));
  // Comes after every region that makes table controls, so that it picks up just the ones left
  // over.
  right->addWidget(otherControls(c, stops));
  QPushButton* fin = c.button("Command1", "FIN");
  fin->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  // "Restablecer valores" and "FIN" side by side, the last row.
  right->addLayout(together(c.button("cmdRestablecer", "Restablecer valores"), fin));
  stops.add("cmdRestablecer", {}, 'b');
  stops.add("Command1", {}, 'f');
  right->addStretch();
  auto* rightBox = new QWidget;
  rightBox->setObjectName(QStringLiteral("colDerecha"));
  rightBox->setLayout(right);
  columns->addWidget(rightBox);
  top->addLayout(columns);
  top->addStretch();
  // Throws a logic_error if a control of the table has no widget, so a gap shows when the window
  // opens and not in the middle of a run.
  c.checkComplete();

  markMisreadFields(c);
  arrangeKeyboard(c, stops.list);
  followFormatInFileName(c);
  followChoices(c);
  followStructure(c);
  followMeans(c);
  trackDesignChanges(c);
  fitToScreen(*this, *content);
  rememberWindowSize(*this);
  // Enter in a field presses this button; with the focus on another button, Enter presses that
  // one.
  run->setDefault(true);

  connect(run, &QPushButton::clicked, this, [this] { mSimularModeloMarginal(); });
  // The study buttons exist only if powerFrame was built, so each is looked up and connected only
  // when found.
  if (auto* power = qobject_cast<QPushButton*>(c.find("cmdPotencia")))
    connect(power, &QPushButton::clicked, this, [this] { mEstimarPotencia(); });
  if (auto* curve = qobject_cast<QPushButton*>(c.find("cmdCurvaPotencia")))
    connect(curve, &QPushButton::clicked, this, [this] { mCurvaPotencia(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
  connect(qobject_cast<QPushButton*>(c.find("cmdRestablecer")), &QPushButton::clicked, this,
          [this] { resetWindow(controls_); });
}

// The plot is touched only after a run that succeeded; if the user does not confirm or the run
// fails, it stays as it was. The leading :: calls the library's function, which this member's name
// would hide.
void FormVisitas::mSimularModeloMarginal() {
  if (!confirmReadings(controls_, RunKind::MarginalModel)) return;
  if (runWritingDataFile(
          controls_,
          [](const WindowState& w, RunEnvironment& env) { return ::simensayo::mSimularModeloMarginal(w, env); },
          DataFileKind::MarginalModel))
    showSimulatedMeans();
}

// Takes the simulated means from the file named in txtBaseDatos and not from the run itself. They
// stay until the next change of a field, when followMeans draws the typed means alone.
void FormVisitas::showSimulatedMeans() {
  const auto* box = qobject_cast<QLineEdit*>(controls_.find(QStringLiteral("txtBaseDatos")));
  auto* view = findChild<MeansPlotView*>(QStringLiteral("graMedias"));
  // With no file name there is nothing to read, and the plot keeps what it shows.
  if (!box || box->text().isEmpty() || !view) return;
  // The plot of the design as it stands, which is the one the run was bound from.
  MeansPlot plot = meansPlotOf(controls_.snapshot(), programSettings().regional());
  // A relative name is resolved against the working folder: "datos.txt" in /w is read as
  // /w/datos.txt. If no means can be added, the local plot is dropped and the view stays
  // unchanged.
  if (addSimulatedMeans(plot, QDir::cleanPath(QDir::current().absoluteFilePath(box->text())), controls_.snapshot(),
                        programSettings().regional()))
    view->setPlot(std::move(plot));
}

namespace {

// The study's own fields the run would refuse (the level, the primary
// visit; for a curve, its target and sizes), refused before the study
// starts: the failure is shown with the field's caption and the field has
// the focus.
bool studyFieldsReadable(FormControls& c, bool curve) {
  const WindowState state = c.snapshot();
  QtScreen& screen = machine().screen();
  const QString window = c.form()->objectName();
  // Forgets the control of an earlier failure, which would otherwise take the focus if this one
  // names none.
  screen.clearFailedControl();
  screen.setFieldCaptions([window](const QString& control) { return fieldCaption(window, control); });
  // The values are not kept: get() is called for the failure it raises on an unreadable field. The
  // first failure ends the check, so one field is reported at a time.
  const bool ok = runTrapped(screen, [&] {
    const StudyInputs study = readStudyInputs(state, programSettings().regional());
    study.level.get();
    // The target and the sizes matter to the curve alone, so a mistake in them does not hold up a
    // plain power estimate.
    if (curve) {
      study.target.get();
      study.sizes.get();
    }
  });
  // The captions are lent to the shared screen for this check only and are taken back on success
  // and on failure alike.
  screen.setFieldCaptions({});
  if (!ok)
    if (QWidget* field = c.find(screen.failedControl())) field->setFocus(Qt::OtherFocusReason);
  return ok;
}

}  // namespace

// Each step runs only if the one before it succeeded: the study's own fields, then the
// confirmation of the readings, then the study. An unreadable level therefore stops the command
// before the user is asked anything.
void FormVisitas::mEstimarPotencia() {
  if (studyFieldsReadable(controls_, false) && confirmReadings(controls_, RunKind::Power) &&
      estimatePower(controls_, powerWindow_))
    showSimulatedMeans();
}

// Works like mEstimarPotencia, but also checks the target and the sizes, and leaves the means plot
// alone.
void FormVisitas::mCurvaPotencia() {
  if (studyFieldsReadable(controls_, true) && confirmReadings(controls_, RunKind::SampleSize))
    drawCurve(controls_, curveWindow_);
}

}  // namespace simensayo::ui
