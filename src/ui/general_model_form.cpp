/*
 * Builds the window for the general model trial in steps and starts its run. generalModelWindow
 * lays out the scrolling page with the title, the formula and the run settings, and returns the
 * layout that addColumns then fills with the frames of parameters. finishGeneralModelWindow comes
 * last, because it looks up by name the controls that the earlier steps made. Fields and labels
 * come from FormControls under fixed names, which tie the layout, the keyboard stops and the
 * enabling of rows together. GeneralModelVariant decides which controls appear and which indexes
 * the slope's fields carry.
 */
#include "ui/general_model_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "general_model/dropout_rule.h"
#include "general_model/general_model_binding.h"
#include "general_model/run.h"
#include "ui/appearance.h"
#include "ui/design_menu.h"
#include "ui/file_fields.h"
#include "ui/flow_layout.h"
#include "ui/form_controls.h"
#include "ui/keyboard_order.h"
#include "ui/mnemonics.h"
#include "ui/program.h"
#include "ui/reading_marks.h"
#include "ui/seed_field.h"
#include "ui/stored_settings.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

// In pixels, shared by the plain number fields so that they line up in their grids; the per-visit
// dropout boxes take 12 less.
constexpr int kNumberWidth = 56;
// Column headers wrap into blocks this wide, so that the three columns of
// frames stand side by side on a screen 1024 pixels wide.
constexpr int kHeaderWidth = 84;
// The treatments' column, under the wider patients' frame, has room for fewer lines.
constexpr int kTreatmentHeaderWidth = 110;

// Returns the box it was given, as the other small helpers here do, so that making, styling and
// placing a control fit in one expression.
QLineEdit* number(QLineEdit* box) {
  box->setFixedWidth(kNumberWidth);
  return box;
}

// A column header centred over its column; a long one wraps into a block of
// the given width, tall enough for all its lines.
QLabel* header(QLabel* l, int wrapWidth = 0) {
  // With the default width of 0 the label keeps its natural size on one line; bottom alignment
  // sets short headers level with the last line of wrapped ones.
  l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  if (wrapWidth > 0) {
    l->setWordWrap(true);
    l->setFixedWidth(wrapWidth);
    // The height is measured once, for the text and font the label has now, so wrapping and width
    // are set first. A later change of text or font would not update it.
    l->setMinimumHeight(l->heightForWidth(wrapWidth));
  }
  return l;
}

// Sets the base size in bold, so a caller that wants another size must set its font after this
// call, as formulaBand does for "VARIABLE =".
QLabel* titleHeader(QLabel* l) {
  l->setFont(baseFont(kBaseSize, true));
  l->setAlignment(Qt::AlignCenter);
  inTitleColours(l);
  return l;
}

QLabel* tag(QLabel* l) {
  l->setAlignment(Qt::AlignCenter);
  onTooltipColour(l);
  return l;
}

QLabel* large(QLabel* l) {
  l->setFont(baseFont(kLargeSize));
  return l;
}

}  // namespace

// The box has no parent yet: it gets one when the layout it is added to belongs to a widget. The
// object name is what findChild or a style sheet can reach it by.
QGroupBox* frame(const QString& name, const QString& caption, bool bold) {
  auto* f = new QGroupBox(caption);
  f->setObjectName(name);
  f->setFont(baseFont(kBaseSize, bold));
  return f;
}

// Spells the model out as a row of labels with live fields between them: VARIABLE = (alfa + a0i) +
// [(slope + Btrat) + b1i] * Tiempo + eij. Rows 0 and 1 name the part and the kind of effect above
// each term, so a term moved to another column needs its header and tag moved too. INTERCEPT spans
// columns 1 and 2, since both alfa and a0i belong to it.
QWidget* formulaBand(FormControls& c, const GeneralModelVariant& v) {
  auto* band = new QFrame;
  band->setObjectName(QStringLiteral("Frame6"));
  band->setFrameShape(QFrame::StyledPanel);
  auto* g = new QGridLayout(band);
  g->setHorizontalSpacing(4);
  g->setVerticalSpacing(2);

  // Row 0 headers, row 1 tags, row 2 the formula itself.
  g->addWidget(titleHeader(c.label("Label52", "INTERCEPT")), 0, 1, 1, 2);
  g->addWidget(titleHeader(c.label("Label47", "VISITA")), 0, 4);
  g->addWidget(titleHeader(c.label("Label48", "TRATAMIENTO")), 0, 5);
  g->addWidget(titleHeader(c.label("Label46", "ERROR")), 0, 7, Qt::AlignRight);
  if (v.simulatorInterface) g->addWidget(tag(c.label("Label42", "Fijo")), 1, 1);
  g->addWidget(tag(c.label("Label58", "Aleatorio")), 1, 2);
  g->addWidget(tag(c.label("Label59", "Fijo")), 1, 4);
  g->addWidget(tag(c.label("Label60", v.simulatorInterface ? "Fijo (por tratamiento)" : "Fijo")), 1, 5);
  g->addWidget(tag(c.label("Label61", "Aleatorio")), 1, 6);

  // The larger font has to follow titleHeader, which sets the base size itself.
  QLabel* variable = titleHeader(c.label("Label53", "VARIABLE ="));
  variable->setFont(baseFont(kLargeSize, true));
  g->addWidget(variable, 2, 0);
  QLabel* alfaLabel = large(c.label("Label45", "(alfa"));
  g->addWidget(alfaLabel, 2, 1);
  if (v.simulatorInterface) {
    // The alfa written by "Scripts" covers the word; the bracket stays in view.
    QLineEdit* alfa = c.text("txtAlfa");
    alfa->setFont(baseFont(kLargeSize));
    widenForNumberTexts(alfa);
    // A maximum equal to the minimum fixes the width, so the field cannot stretch and push the
    // terms of the formula apart. The same is done for the slope below and for the Btrat boxes.
    alfa->setMaximumWidth(alfa->minimumWidth());
    auto* over = new QHBoxLayout;
    over->setContentsMargins(0, 0, 0, 0);
    // Leaves exactly the width of "(" free, measured in the label's own font; large() has already
    // set that font, so the measure fits what is drawn.
    over->addSpacing(alfaLabel->fontMetrics().horizontalAdvance(u'('));
    over->addWidget(alfa);
    over->addStretch();
    // Goes into the same cell as the "(alfa" label on purpose: a grid cell can hold more than one
    // item, and they overlap.
    g->addLayout(over, 2, 1);
  }
  g->addWidget(large(c.label("Label51", "+  a0i")), 2, 2);
  g->addWidget(large(c.label("Label50", ") + [(")), 2, 3);
  QLineEdit* slope = c.text("txtFijaVisita");
  slope->setFont(baseFont(kLargeSize));
  widenForNumberTexts(slope);
  slope->setMaximumWidth(slope->minimumWidth());
  g->addWidget(slope, 2, 4);
  g->addWidget(large(c.label("Label49", "+   Btrat")), 2, 5);
  g->addWidget(large(c.label("Label44", ")+   b1i")), 2, 6);
  g->addWidget(large(c.label("Label54", "] * Tiempo  + eij")), 2, 7);
  if (v.simulatorInterface) {
    // Placed below the band's visible area: part of the window, never seen.
    QLabel* hidden = c.label("Label32",
                             "MODELO DE SIMULACION GENERAL DE UN ENSAYO CLINICO LONGITUDINAL DE "
                             "VARIOS TRATAMIENTOS (VAR RESPUESTA CONTINUA Y NORMAL)");
    // The label is in no layout, so it gets its parent here, and the band deletes it along with
    // itself. The explicit hide() keeps it from appearing when the band is shown.
    hidden->setParent(band);
    hidden->hide();
  }
  return band;
}

// Each label and its field go in as one item through together(), so that when the row wraps on a
// narrow window a field is never parted from its label.
QLayout* runSettingsRow(FormControls& c) {
  auto* row = new FlowLayout(nullptr, 12, 4);
  auto desktop = [](QLabel* l) {
    onDesktopColour(l);
    l->setMargin(2);
    return l;
  };
  QLabel* patients =
      desktop(c.label("Label13", "Nº de pacientes que se simularán por grupo (n = igual en todos los grupos)"));
  patients->setFont(baseFont(7.5));
  QHBoxLayout* cases = together(patients, number(c.text("txtNumCasos")));
  QCheckBox* balanced = c.check("chkNumPac", "Tamaño de pacientes por grupo balanceado");
  balanced->setFont(baseFont(kBaseSize, true));
  // Added to the same item as the number of patients, not to the row, so that the two stay on one
  // line when the row wraps.
  cases->addWidget(balanced);
  row->addLayout(cases);
  row->addLayout(together(desktop(c.label("Label14", "Nº de réplicas")), number(c.text("txtNumReplicas"))));
  row->addLayout(together(desktop(c.label("Label18", "%Abandonos")), number(c.text("txtAbanonosGenerales"))));
  row->addLayout(seedRow(c));
  return row;
}

// Under the run settings, as the replicates' and the dropout's own choices.
QLayout* studyRow(FormControls& c) {
  auto* row = new FlowLayout(nullptr, 12, 4);
  row->addWidget(
      c.check("chkEfectosIndependientes", "Pacientes independientes (efectos nuevos en cada grupo y réplica)"));
  row->addWidget(c.check("chkAbandonoDefinitivo", "Abandono definitivo"));
  // What a patient's leaving depends on (by the value only when monotone),
  // and by how much.
  for (const DropoutMechanismName& m : kDropoutMechanisms) {
    // The options follow the order of the kDropoutMechanisms table, which runSettingsStops also
    // walks, so a mechanism added to the table gets both its button and its keyboard stop.
    QRadioButton* option = c.option(toQString(m.option), toQString(m.caption));
    option->setToolTip(toQString(m.tip));
    // True for the first entry alone, whose address is the start of the array; that button is
    // joined to the "Abandono:" label. The loop must go by reference, since the address of a copy
    // would never match.
    if (&m == kDropoutMechanisms) row->addLayout(together(c.label("lblMecanismo", "Abandono:"), option));
    else row->addWidget(option);
  }
  QLabel* effect = c.label("lblEfectoAbandono", "Efecto del valor (log-odds por DE)");
  QLineEdit* effectField = number(c.text("txtEfectoAbandono"));
  // The label and the field share the tooltip, so it shows over either. The casts give the list a
  // single element type, which the loop needs.
  for (QWidget* w : {static_cast<QWidget*>(effect), static_cast<QWidget*>(effectField)})
    w->setToolTip(
        QStringLiteral("Cambio del log-odds de abandonar por cada desviación estándar del valor (MAR, MNAR); "
                       "0: el valor no cuenta. Positivo: abandonan más los valores altos"));
  row->addLayout(together(effect, effectField));
  return row;
}

// The hazard of leaving at each visit after the first (row V0, where nobody
// has left yet), beside the dropout's other choices.
QLayout* dropoutVisitRow(FormControls& c) {
  auto* row = new FlowLayout(nullptr, 8, 4);
  row->addWidget(c.label("lblAbandonoVisita", "%Abandonos en la visita (vacío: el del grupo)"));
  // Runs from V1 to V9, so the index in the control's name is the visit's own number, and there is
  // no txtAbandonoVisita(0).
  for (int k = 1; k < 10; ++k) {
    QLineEdit* rate = number(c.text(element("txtAbandonoVisita", k)));
    // Overrides the width number() has just set: 56 - 12 = 44 pixels, to fit more of the nine
    // boxes on a line.
    rate->setFixedWidth(kNumberWidth - 12);
    row->addLayout(together(c.label(QStringLiteral("lblAbandonoV%1").arg(k), QStringLiteral("V%1").arg(k)), rate));
  }
  return row;
}

QGroupBox* interceptFrame(FormControls& c) {
  QGroupBox* f = frame("Frame1", "PARTE DEL INTERCEPT");
  auto* l = new QHBoxLayout(f);
  l->addWidget(c.label("Label1", "Media general (alfa)"));
  l->addWidget(number(c.text("Mu")));
  l->addStretch();
  return f;
}

QGroupBox* errorFrame(FormControls& c) {
  QGroupBox* f = frame("Frame5", "PARTE DEL ERROR");
  auto* g = new QGridLayout(f);
  g->addWidget(c.label("Label8", "Media general"), 0, 0);
  g->addWidget(number(c.text("txtMediaError")), 0, 1);
  g->addWidget(c.label("Label17", "Sdv"), 1, 0);
  g->addWidget(number(c.text("txtSdvError")), 1, 1);
  // The empty third column takes the spare width, which keeps the fields next to their labels.
  g->setColumnStretch(2, 1);
  return f;
}

// One row for each of five treatments, whose fields do not count alike: txtEffectSize and
// txtNumPacGrupo start at 0, txtParTrat and txtAbandonoGrupo at 1. Treatment 2 (i = 1, grid row 2)
// thus has txtEffectSize(1), txtNumPacGrupo(1), txtParTrat(2) and txtAbandonoGrupo(2). All five
// rows are always made; followCounts later disables those beyond the number of groups.
QGroupBox* treatmentFrame(FormControls& c, const GeneralModelVariant& v) {
  QGroupBox* f = frame("Frame2", "PARTE DEL TRATAMIENTO");
  auto* outer = new QVBoxLayout(f);
  auto* count = new QHBoxLayout;
  count->addWidget(c.label("Label2", "Nº de Tratamientos (Grupos)"));
  count->addWidget(number(c.text("txtNumGrupos")));
  count->addStretch();
  outer->addLayout(count);

  auto* g = new QGridLayout;
  g->setVerticalSpacing(3);
  g->addWidget(header(c.label("Label10", "Effect Size (Efecto del nuevo tratamiento)*"), kTreatmentHeaderWidth), 0, 1);
  g->addWidget(header(c.label("Label43", "Tamaño por grupo (n)"), kTreatmentHeaderWidth), 0, 2);
  if (v.simulatorInterface) g->addWidget(header(c.label("Label37", "Btrat")), 0, 3);
  // The Btrat column exists only with the simulator interface and takes column 3 there, which
  // moves the dropout to column 4. The stretch after the last column follows the same number.
  const int dropoutColumn = v.simulatorInterface ? 4 : 3;
  g->addWidget(header(c.label("lblAbandonoGrupo", "%Abandonos")), 0, dropoutColumn);
  static const char* const rowLabels[][2] = {{"Label3", "Tratamiento 1"},
                                             {"Label9", "Tratamiento 2"},
                                             {"Label12", "Tratamiento 3"},
                                             {"Label15", "Tratamiento 4"},
                                             {"Label16", "Tratamiento 5"}};
  for (int i = 0; i < 5; ++i) {
    g->addWidget(c.label(rowLabels[i][0], rowLabels[i][1]), i + 1, 0);
    g->addWidget(number(c.text(element("txtEffectSize", i))), i + 1, 1, Qt::AlignHCenter);
    g->addWidget(number(c.text(element("txtNumPacGrupo", i))), i + 1, 2, Qt::AlignHCenter);
    if (v.simulatorInterface) {
      QLineEdit* slope = c.text(element("txtParTrat", i + 1));
      widenForNumberTexts(slope);
      slope->setMaximumWidth(slope->minimumWidth());
      g->addWidget(slope, i + 1, 3, Qt::AlignHCenter);
    }
    QLineEdit* dropout = number(c.text(element("txtAbandonoGrupo", i + 1)));
    // A placeholder shows only while the box is empty and is not part of its text, so an empty box
    // still reads as empty.
    dropout->setPlaceholderText(QStringLiteral("general"));
    g->addWidget(dropout, i + 1, dropoutColumn, Qt::AlignHCenter);
  }
  g->setColumnStretch(dropoutColumn + 1, 1);
  outer->addLayout(g);
  QLabel* units = tag(c.label("Label56", "(*) Unidades de la variable principal"));
  outer->addWidget(units, 0, Qt::AlignLeft);
  return f;
}

// Ten rows, V0 to V9, with the time, the effect and the correlation of each visit. Unlike the
// treatments' fields, these all count from 0, so the index is the visit's number and the grid row
// is one more.
QGroupBox* visitFrame(FormControls& c, const GeneralModelVariant& v) {
  QGroupBox* f = frame("Frame3(0)", v.simulatorInterface ? "VISITAS" : "Effect Size (Efecto de la Visita)*",
                       !v.simulatorInterface);
  auto* outer = new QVBoxLayout(f);
  auto* count = new FlowLayout(nullptr, 12, 4);
  count->addLayout(together(c.label("Label6", "Nº de visitas"), number(c.text("txtNumVisitas"))));
  if (v.simulatorInterface) {
    auto* units = new QHBoxLayout;
    units->setContentsMargins(0, 0, 0, 0);
    units->addWidget(c.option("optTime(1)", "Meses"));
    units->addWidget(c.option("optTime(2)", "Días"));
    units->addWidget(c.option("optTime(3)", "Horas"));
    count->addLayout(units);
  }
  outer->addLayout(count);

  auto* g = new QGridLayout;
  g->setVerticalSpacing(3);
  g->addWidget(header(c.label("Label7", "Valor del tiempo respecto a Visita basal"), kHeaderWidth), 0, 1);
  auto* effectHeader = new QVBoxLayout;
  effectHeader->addWidget(header(c.label("Label34", "Efecto size de la visita *"), kHeaderWidth));
  // Sits above the effects' column as the mirror of the mixed model box; mirrorModelMixte sets it.
  QCheckBox* mirror = c.check("chkEfectoMedio", "Effect size");
  onTooltipColour(mirror);
  effectHeader->addWidget(mirror, 0, Qt::AlignHCenter);
  g->addLayout(effectHeader, 0, 2);
  QLabel* corrHeader = header(c.label("Label62", "Correlaciones (ro) respecto Visita basal"), kHeaderWidth);
  g->addWidget(corrHeader, 0, 3);
  // This hides the header alone. The correlation fields are still made and placed in both
  // variants, so code that looks them up by name finds them in either.
  if (v.simulatorInterface) corrHeader->hide();

  // The names follow no regular series (Label22 is the patients' frame's), so they are listed by
  // hand. followCounts holds the same list in the same order, and the two must change together, or
  // the wrong label is greyed.
  static const char* const rowLabels[] = {"lblNomVisita", "Label19", "Label20", "Label21", "Label23",
                                          "Label24",      "Label25", "Label26", "Label27", "Label28"};
  for (int k = 0; k < 10; ++k) {
    g->addWidget(c.label(rowLabels[k], QStringLiteral("V%1").arg(k)), k + 1, 0);
    g->addWidget(number(c.text(element("txtVisita", k))), k + 1, 1, Qt::AlignHCenter);
    g->addWidget(number(c.text(element("txtEfectoMedioVisita", k))), k + 1, 2, Qt::AlignHCenter);
    g->addWidget(number(c.text(element("txtCorrelacion", k))), k + 1, 3, Qt::AlignHCenter);
  }
  g->setColumnStretch(4, 1);
  outer->addLayout(g);
  outer->addWidget(tag(c.label("Label55", "(*) Unidades de la variable principal")), 0, Qt::AlignLeft);
  outer->addStretch();
  return f;
}

// Lays out the means and SDs of a0i and b1i beside the upper half of their 2 x 2 matrix. Row 1
// holds the intercept's own cell and the one it shares with the slope; row 2 holds only the
// slope's diagonal cell, under heading 2, because the matrix is symmetric and the lower cell would
// repeat the upper one.
QGroupBox* patientFrame(FormControls& c, const GeneralModelVariant& v) {
  QGroupBox* f = frame("Frame4", "PARTE DEBIDA A VARIABILIDAD INDIVIDUOS", !v.simulatorInterface);
  auto* outer = new QVBoxLayout(f);
  auto* g = new QGridLayout;
  g->setVerticalSpacing(3);
  g->addWidget(header(c.label("Label38", "Media")), 0, 2);
  g->addWidget(header(c.label("Label39", "Sdv")), 0, 3);
  g->addWidget(header(c.label("Label35", "1")), 0, 5);
  g->addWidget(header(c.label("Label36", "2")), 0, 6);

  g->addWidget(c.label("Label30", "aoi= Normal()"), 1, 0);
  g->addWidget(c.label("Label40", "1"), 1, 1);
  g->addWidget(number(c.text("txtMedia(0)")), 1, 2);
  g->addWidget(number(c.text("txtSdv(0)")), 1, 3);
  g->addWidget(c.label("Label31", "1"), 1, 4);
  g->addWidget(number(c.text("txtCov(1)")), 1, 5);
  g->addWidget(number(c.text("txtCov(2)")), 1, 6);

  g->addWidget(c.label("Label29", "b1i = Normal()"), 2, 0);
  g->addWidget(c.label("Label41", "2"), 2, 1);
  // The indexes of the slope's mean, SD and diagonal cell come from the variant.
  // treatmentAndPatientStops reads the same members, so the keyboard order reaches the fields
  // placed here.
  g->addWidget(number(c.text(element("txtMedia", v.slopeRow))), 2, 2);
  g->addWidget(number(c.text(element("txtSdv", v.slopeRow))), 2, 3);
  g->addWidget(c.label("Label33", "2"), 2, 4);
  g->addWidget(number(c.text(element("txtCov", v.slopeDiagonal))), 2, 6);
  g->setColumnMinimumWidth(4, 16);
  g->setColumnStretch(7, 1);
  outer->addLayout(g);

  auto* kind = new QHBoxLayout;
  kind->addWidget(c.option("optTipusMatriu(1)", "Covarianzas"));
  kind->addWidget(c.option("optTipusMatriu(2)", "Correlaciones"));
  kind->addStretch();
  outer->addLayout(kind);

  QCheckBox* patients =
      c.check("chkVariacionPaciente", "Incluir efecto aleatorio de pacientes (o variabilidad genérica)");
  if (!v.simulatorInterface) patients->setFont(baseFont(kBaseSize, true));
  outer->addWidget(patients);

  outer->addWidget(tag(c.label("Label22", "Variabilidad genérica del modelo")), 0, Qt::AlignLeft);
  auto* generic = new QHBoxLayout;
  generic->addWidget(c.label("Label4", "Sdv"));
  generic->addWidget(number(c.text("txtSdvModel")));
  generic->addSpacing(12);
  generic->addWidget(c.label("Label11", "%CV (0-100)"));
  generic->addWidget(number(c.text("txtCV")));
  generic->addStretch();
  outer->addLayout(generic);
  outer->addWidget(c.check("chkCV", "Variabilidad general en forma %CV"));
  return f;
}

// Gives back the page's layout for the caller to go on filling, and the mixed model box through
// the reference parameter, whose earlier value is overwritten. The window must have no layout of
// its own yet, since a QWidget accepts only one.
QVBoxLayout* generalModelWindow(QWidget& window, FormControls& c, const GeneralModelVariant& v, const QString& heading,
                                QCheckBox*& mixed) {
  window.setWindowTitle(QStringLiteral("SIMULADOR ALEATORIO DE ENSAYOS CLINICOS (MODELO NORMAL MIXTO LINEAL)"));
  window.setWindowIcon(programIcon());
  window.setFont(baseFont());
  // The regions scroll where the screen is too small for them; the status bar
  // stays in view under them.
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->setMenuBar(designMenuBar(c));
  auto* content = new QWidget;
  // finishGeneralModelWindow finds the page by this name; renaming it here alone would break that
  // lookup.
  content->setObjectName(QStringLiteral("content"));
  outer->addWidget(scrolled(content), 1);
  outer->addWidget(new WindowStatus(&window));
  auto* top = new QVBoxLayout(content);
  top->setSpacing(4);
  QLabel* title = c.label("Label5", heading);
  title->setFont(baseFont(kMediumSize, true));
  title->setWordWrap(true);
  inHighlightColour(title);
  top->addWidget(title);

  auto* band = new FlowLayout(nullptr, 12, 4);
  band->addWidget(formulaBand(c, v));
  mixed = c.check("chkModelMixte", "Modelo Lineal Mixto");
  if (!v.simulatorInterface) onTooltipColour(mixed);
  band->addWidget(mixed);
  top->addLayout(band);
  top->addLayout(runSettingsRow(c));
  top->addLayout(studyRow(c));
  top->addLayout(dropoutVisitRow(c));
  return top;
}

QHBoxLayout* fileFormatRow(FormControls& c) { return dataFormatRow(c); }

// Returned without a parent and without a closing stretch, so more can be added under the two
// frames before addColumns takes it over.
QVBoxLayout* leftColumn(FormControls& c) {
  auto* left = new QVBoxLayout;
  left->addWidget(interceptFrame(c));
  left->addWidget(errorFrame(c));
  return left;
}

// Takes over the left column: the layout passed in must not be installed on a widget yet, as it is
// given to a new one here. Nothing should be added to it afterwards, for it would land below the
// stretch that pushes the frames up.
void addColumns(QVBoxLayout* top, FormControls& c, const GeneralModelVariant& v, QVBoxLayout* left) {
  // The three columns stand side by side where the window is wide enough and
  // wrap, the visits under the others, where it is not.
  auto* columns = new FlowLayout(nullptr, 6, 6);
  columns->setRowAlignment(Qt::AlignTop);
  columns->setShrinkBeforeWrapping(true);
  // A layout set on a widget gets the style's margins unless told otherwise; with none, the frames
  // of the left and middle columns start level with the visits' frame, which is added without a
  // box around it.
  left->setContentsMargins(0, 0, 0, 0);
  left->addStretch();
  auto* leftBox = new QWidget;
  leftBox->setObjectName(QStringLiteral("colIzquierda"));
  leftBox->setLayout(left);
  columns->addWidget(leftBox);
  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->addWidget(treatmentFrame(c, v));
  middle->addWidget(patientFrame(c, v));
  middle->addStretch();
  auto* middleBox = new QWidget;
  middleBox->setObjectName(QStringLiteral("colCentro"));
  middleBox->setLayout(middle);
  columns->addWidget(middleBox);
  columns->addWidget(visitFrame(c, v));
  top->addLayout(columns);
  top->addStretch();
  // Has to follow the frames above, because each of them asks for its controls only while it is
  // being built.
  c.checkComplete();
}

// Stops before anything is run or written if confirmReadings returns false. The lambda captures
// nothing: it binds the model from the WindowState it is handed, not from the controls.
void runGeneralModel(FormControls& c) {
  if (!confirmReadings(c, RunKind::GeneralModel)) return;
  runWritingDataFile(
      c, [](const WindowState& w, RunEnvironment& env) { return mSimularModelGeneral(bindGeneralModel(w), env); },
      DataFileKind::GeneralModel);
}

// Each stop names a control, then the label that goes with it and a letter, where it has them. The
// order of the list is the order of the stops. The letters written out in these lists are all
// different; a new one should keep that so, since the lists serve the same window.
std::vector<TabStop> runSettingsStops() {
  std::vector<TabStop> stops = {{"chkModelMixte", {}, 'm'},
                                {"txtNumCasos", "Label13", 'p'},
                                {"chkNumPac"},
                                {"txtNumReplicas", "Label14", 'r'},
                                {"txtAbanonosGenerales", "Label18", 'o'},
                                {"txtSemilla", "lblSemilla", 'i'},
                                {"cmdUsarSemilla", {}, 'u'},
                                {"chkEfectosIndependientes"},
                                {"chkAbandonoDefinitivo", {}, 'd'}};
  // As in studyRow, the address test picks the first mechanism, which alone gets a letter; char(0)
  // stands for none.
  for (const DropoutMechanismName& m : kDropoutMechanisms)
    stops.push_back({toQString(m.option), {}, &m == kDropoutMechanisms ? 'z' : char(0)});
  stops.insert(stops.end(),
               {{"txtEfectoAbandono", "lblEfectoAbandono"}, {"txtAbandonoVisita(1)", "lblAbandonoVisita"}});
  // The row has a single label, already given to the box of V1, so V2 to V9 go in without one.
  for (int k = 2; k < 10; ++k) stops.push_back({element("txtAbandonoVisita", k)});
  stops.insert(stops.end(), {{"Mu", "Label1", 'l'}, {"txtMediaError", "Label8"}, {"txtSdvError", "Label17"}});
  return stops;
}

std::vector<TabStop> dataFileStops() {
  std::vector<TabStop> stops = {{"txtBaseDatos", "lblBaseDatos"}, {"cmdExaminarBaseDatos"}};
  for (const TabStop& s : dataFormatStops('x')) stops.push_back(s);
  stops.push_back({"chkGuardarDiseno"});
  return stops;
}

// Goes across each treatment's row before the next one, so Tab follows a group's data and not a
// column. The column headers serve as labels for the first row only: i = 0 pairs txtEffectSize(0)
// with Label10, while i = 1 gives txtEffectSize(1) no label. The patients' fields follow in the
// order patientFrame places them.
std::vector<TabStop> treatmentAndPatientStops(const GeneralModelVariant& v) {
  std::vector<TabStop> stops = {{"txtNumGrupos", "Label2", 't'}};
  for (int i = 0; i < 5; ++i) {
    stops.push_back({element("txtEffectSize", i), i == 0 ? QStringLiteral("Label10") : QString()});
    stops.push_back({element("txtNumPacGrupo", i), i == 0 ? QStringLiteral("Label43") : QString()});
    stops.push_back({element("txtAbandonoGrupo", i + 1), i == 0 ? QStringLiteral("lblAbandonoGrupo") : QString()});
  }
  stops.insert(stops.end(), {{"txtMedia(0)", "Label38"},
                             {"txtSdv(0)", "Label39"},
                             {"txtCov(1)", "Label35", '1'},
                             {"txtCov(2)", "Label36", '2'},
                             {element("txtMedia", v.slopeRow)},
                             {element("txtSdv", v.slopeRow)},
                             {element("txtCov", v.slopeDiagonal)},
                             {"optTipusMatriu(1)"},
                             {"optTipusMatriu(2)"},
                             {"chkVariacionPaciente"},
                             {"txtSdvModel", "Label4"},
                             {"txtCV", "Label11"},
                             {"chkCV"}});
  return stops;
}

std::vector<TabStop> visitStops(const GeneralModelVariant& v) {
  std::vector<TabStop> stops = {{"txtNumVisitas", "Label6", 'v'}};
  // These options are made by visitFrame under the same condition, so the other variant has no
  // such controls to stop at.
  if (v.simulatorInterface) stops.insert(stops.end(), {{"optTime(1)"}, {"optTime(2)"}, {"optTime(3)"}});
  for (int k = 0; k < 10; ++k) {
    stops.push_back({element("txtVisita", k), k == 0 ? QStringLiteral("Label7") : QString()});
    stops.push_back({element("txtEfectoMedioVisita", k), k == 0 ? QStringLiteral("Label34") : QString()});
    // The correlations are hidden in the simulator-interface window.
    stops.push_back(
        {element("txtCorrelacion", k), k == 0 && !v.simulatorInterface ? QStringLiteral("Label62") : QString()});
  }
  return stops;
}

// Enables the rows that the numbers of groups and visits call for and disables the rest, now and
// at each change of either count. Disabling leaves the typed values in place, so they are there
// again when the count goes back up. Does nothing if either count field is missing.
void followCounts(FormControls& c) {
  auto* groups = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtNumGrupos")));
  auto* visits = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtNumVisitas")));
  if (!groups || !visits) return;
  // A count that is no whole number in range leaves every row open: the
  // run says what is wrong with it.
  auto rows = [](const QLineEdit* count, int most) {
    // For the groups, where most is 5, " 3 " gives 3, while "", "abc", "0" and "7" all give 5.
    // toInt reports failure through the flag, which is why n is not trusted alone.
    bool whole = false;
    const int n = count->text().trimmed().toInt(&whole);
    return whole && n >= 1 && n <= most ? n : most;
  };
  FormControls* controls = &c;
  // Captures by value because it outlives this call: the connections keep copies of it. What it
  // points to, the FormControls included, must therefore live as long as the form can still send
  // changes.
  auto follow = [controls, groups, visits, rows] {
    const int g = rows(groups, 5), v = rows(visits, 10);
    auto open = [controls](const QString& name, bool on) {
      // A name with no control behind it is skipped, so the lists may name fields that a window
      // lacks.
      if (QWidget* w = controls->find(name)) w->setEnabled(on);
    };
    static const char* const treatmentLabels[] = {"Label3", "Label9", "Label12", "Label15", "Label16"};
    for (int i = 0; i < 5; ++i) {
      // With 3 groups, i = 0 to 2 stay open, and i = 3 and 4 close txtEffectSize(3) and (4),
      // txtAbandonoGrupo(4) and (5), and the labels of treatments 4 and 5.
      const bool on = i < g;
      for (const QString& name : {element("txtEffectSize", i), element("txtNumPacGrupo", i),
                                  element("txtAbandonoGrupo", i + 1), QString::fromLatin1(treatmentLabels[i])})
        open(name, on);
    }
    static const char* const visitLabels[] = {"lblNomVisita", "Label19", "Label20", "Label21", "Label23",
                                              "Label24",      "Label25", "Label26", "Label27", "Label28"};
    for (int k = 0; k < 10; ++k) {
      const bool on = k < v;
      for (const QString& name : {element("txtVisita", k), element("txtEfectoMedioVisita", k),
                                  element("txtCorrelacion", k), QString::fromLatin1(visitLabels[k])})
        open(name, on);
      // V0 has no dropout box. With 4 visits, the rows V0 to V3 are open and so are the dropout
      // boxes V1 to V3.
      if (k > 0) {
        open(element("txtAbandonoVisita", k), on);
        open(QStringLiteral("lblAbandonoV%1").arg(k), on);
      }
    }
  };
  // textChanged also fires when the program sets the text, so a count filled in by code is
  // followed like a typed one. With the form as context, the connection ends when the form is
  // destroyed.
  QObject::connect(groups, &QLineEdit::textChanged, c.form(), follow);
  QObject::connect(visits, &QLineEdit::textChanged, c.form(), follow);
  // The signals tell only of later changes, so the first state has to be set by hand.
  follow();
}

// Call it once the whole window is built: the page named "content" must exist, as the result of
// findChild is used directly, and followCounts acts on controls already made. The stops are the
// caller's, joined from the lists above in the order its window needs.
void finishGeneralModelWindow(QWidget& window, FormControls& c, const std::vector<TabStop>& stops) {
  markMisreadFields(c);
  arrangeKeyboard(c, stops);
  followFormatInFileName(c);
  followCounts(c);
  trackDesignChanges(c);
  fitToScreen(window, *window.findChild<QWidget*>(QStringLiteral("content")));
  rememberWindowSize(window);
}

// Copies the state one way and once, so it has to be called again after each change of the mixed
// model box. Only a full check counts: a partly checked box clears the mirror just as an unchecked
// one does. Both boxes must already have been made.
void mirrorModelMixte(FormControls& c) {
  auto* mixed = qobject_cast<QCheckBox*>(c.find("chkModelMixte"));
  auto* mirror = qobject_cast<QCheckBox*>(c.find("chkEfectoMedio"));
  mirror->setChecked(mixed->checkState() == Qt::Checked);
}

}  // namespace simensayo::ui
