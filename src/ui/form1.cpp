/*
 * Builds the main window for the viral-load example and answers its commands. The constructor
 * makes the widgets top to bottom, all through controls_, then sets the keyboard order and
 * connects the buttons to the m... methods. A run takes a snapshot of the fields, binds it to a
 * design and hands it to the simulation, which writes the data file. The other windows are made on
 * first use, owned by this one and shown modally. Closing this window ends the program, so unsaved
 * changes are settled in closeEvent before the close is accepted.
 */
#include "ui/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/appearance.h"
#include "ui/design_menu.h"
#include "ui/file_fields.h"
#include "ui/flow_layout.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/form_visitas.h"
#include "ui/general_model_form.h"
#include "ui/keyboard_order.h"
#include "ui/program.h"
#include "ui/reading_marks.h"
#include "ui/seed_field.h"
#include "ui/window_frame.h"
#include "ui/window_status.h"
#include "viral_load/run.h"
#include "viral_load/viral_load_binding.h"

namespace simensayo::ui {
namespace {

// Fixes the width so that a layout can't stretch the box, and hands the same box back so that the
// call nests inside addWidget. The three helpers below return their label for the same reason.
QLineEdit* number(QLineEdit* box, int width = 70) {
  box->setFixedWidth(width);
  return box;
}

QLabel* titled(QLabel* l) {
  l->setAlignment(Qt::AlignCenter);
  inTitleColours(l);
  return l;
}

QLabel* large(QLabel* l) {
  l->setFont(baseFont(kLargeSize));
  return l;
}

QLabel* centred(QLabel* l) {
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace

// The order matters in several places: a control must be made before find() looks it up,
// checkComplete() follows the last control made, and the stops and connections at the end refer to
// controls that exist by then.
Form1::Form1(QWidget* parent) : QMainWindow(parent), controls_(*this, form1Table()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString());
  setWindowIcon(programIcon());
  FormControls& c = controls_;

  auto* body = new QWidget;
  onTooltipColour(body);
  // Qt passes a widget's font down to its children, so a label or field without a font of its own
  // takes this one.
  body->setFont(baseFont());
  // The window scrolls where the screen is smaller than its regions.
  QScrollArea* area = scrolled(body);
  onTooltipColour(area);
  setCentralWidget(area);
  setStatusBar(new WindowStatus(this));
  setMenuBar(designMenuBar(c));
  auto* top = new QVBoxLayout(body);
  top->setContentsMargins(16, 12, 16, 12);

  QLabel* title = c.label("Label1", "Ejemplo de Generacion de Normale Multivariante por el método numérico de Jacobi.");
  title->setFont(baseFont(kLargeSize, true));
  title->setWordWrap(true);
  inHighlightColour(title);
  top->addWidget(title);

  // The frame's caption is large and in the highlight colour; its contents
  // go back to the window's own lettering.
  QGroupBox* params = frame("Frame1", "PARAMETROS DE SIMULACION DEL ENSAYO CLINICO");
  params->setFont(baseFont(kLargeSize, true));
  inHighlightColour(params);
  auto* inside = new QWidget;
  onTooltipColour(inside);
  // Without a background fill of its own, the widget lets the frame behind it show through.
  inside->setAutoFillBackground(false);
  inside->setFont(baseFont());
  auto* paramsLayout = new QVBoxLayout(params);
  paramsLayout->addWidget(inside);
  auto* content = new QVBoxLayout(inside);
  content->setSpacing(14);
  // Nested layouts take their parent's spacing; the grids keep the usual one.
  const int cellSpacing = 6;

  // Title and counts, in a row that wraps where the window is narrow.
  auto* counts = new FlowLayout(nullptr, 16, 6);
  QLabel* model = titled(c.label("Label32", "MODELO DE SIMULACION"));
  model->setFont(baseFont(kLargeSize, true));
  model->setMargin(4);
  counts->addWidget(model);
  // Extra to the row's 16 pixels, so the first caption stands 24 from the title when they share a
  // row; if the caption starts a new row, the extra is dropped.
  counts->addSpacing(8);
  // Returns the label, so that it can be styled inside the call that pairs it with its field.
  auto desktop = [](QLabel* l) {
    onDesktopColour(l);
    l->setMargin(3);
    return l;
  };
  // Each caption goes in as one group with its field, so a narrow window breaks the row between
  // pairs and not between a caption and its box.
  counts->addLayout(
      together(desktop(c.label("Label13", "Nº de pacientes que se simularán:")), number(c.text("txtNumCasos"))));
  counts->addLayout(together(desktop(c.label("Label14", "Nº de réplicas")), number(c.text("txtNumReplicas"))));
  counts->addLayout(together(desktop(c.label("Label15", "Nº de Variables a Simular (Terminos aleatorios)")),
                             number(c.text("txtNumVariables"))));
  counts->addLayout(seedRow(c));
  content->addLayout(counts);
  auto* study = new QHBoxLayout;
  study->addWidget(
      c.check("chkEfectosIndependientes", "Pacientes independientes (efectos nuevos en cada grupo y réplica)"));
  study->addStretch();
  content->addLayout(study);

  // The model's formula with its column headers.
  auto* formula = new QGridLayout;
  formula->setHorizontalSpacing(cellSpacing);
  formula->setVerticalSpacing(2);
  // Row 0 holds the headers and row 1 the formula, so each header's span must match the cells
  // under it. INTERCEPT covers columns 2 to 4: the field, the plus sign and b0i. TRATAMIENTO
  // covers 6 and 7. A term inserted in row 1 shifts the columns of the headers after it.
  formula->addWidget(titled(c.label("Label17", "INTERCEPT")), 0, 2, 1, 3);
  formula->addWidget(titled(c.label("Label23", "TRATAMIENTO")), 0, 6, 1, 2);
  formula->addWidget(titled(c.label("Label24", "VISITA")), 0, 9);
  // Right-aligned because eij is the end of the long label below it in the same column.
  formula->addWidget(titled(c.label("Label25", "ERROR")), 0, 10, Qt::AlignRight);
  QLabel* variable = titled(c.label("Label16", "LOG10 CARGA VIRAL ="));
  variable->setMargin(4);
  formula->addWidget(variable, 1, 0);
  formula->addWidget(large(c.label("Label19", "(")), 1, 1);
  QLineEdit* intercept = number(c.text("txtFijaIntercept"), 80);
  formula->addWidget(intercept, 1, 2);
  formula->addWidget(large(c.label("Label20", "+")), 1, 3);
  formula->addWidget(large(c.label("Label21", "b0i")), 1, 4);
  // As the formula reads, the treatment term is multiplied by k-1: it drops out for k = 1, counts
  // once for k = 2 and twice for k = 3.
  formula->addWidget(large(c.label("Label22", ") + ((k-1)*")), 1, 5);
  formula->addWidget(number(c.text("txtFijaTratamiento"), 80), 1, 6);
  formula->addWidget(large(c.label("Label30", "+ b1i)   + (")), 1, 7);
  formula->addWidget(number(c.text("txtFijaVisita"), 80), 1, 9);
  formula->addWidget(large(c.label("Label31", "+ b2i)* Visita     +  eij")), 1, 10);
  // Column 11 is empty and takes the spare width, so the formula stays together at the left.
  formula->setColumnStretch(11, 1);
  content->addLayout(formula);

  // The random effects and their dispersion grid, in the double-bordered box.
  auto* shape = new QFrame;
  shape->setObjectName(QStringLiteral("Shape1"));
  shape->setFrameShape(QFrame::Box);
  shape->setLineWidth(2);
  auto* shapeLayout = new QHBoxLayout(shape);
  shapeLayout->setContentsMargins(12, 8, 12, 8);
  shapeLayout->setSpacing(6);

  // One grid, so that each random effect's row lines up with its row of the
  // dispersion grid: caption, number, mean, sd | row number, columns 1 to 3.
  auto* table = new QGridLayout;
  table->setSpacing(cellSpacing);
  table->addWidget(centred(c.label("Label2", "Media")), 0, 2);
  table->addWidget(centred(c.label("Label3", "Sdv")), 0, 3);
  table->addWidget(centred(c.label("Label10", "1")), 0, 6);
  table->addWidget(centred(c.label("Label11", "2")), 0, 7);
  table->addWidget(centred(c.label("Label12", "3")), 0, 8);
  // One random term per row: the names and text of its labels and its index in the txtMedia and
  // txtSdv arrays. A null number leaves the row without a number label.
  struct Row {
    const char* caption;
    const char* captionText;
    const char* number;
    int element;
  };
  // The error term is shown last but has index 0 in the arrays, so the order on screen is 1, 2, 3,
  // 0. Changing an index here ties the row's fields to another term's values.
  static const Row rows[] = {{"Label26", "b0i = Normal()", "Label4", 1},
                             {"Label27", "b1i = Normal()", "Label5", 2},
                             {"Label28", "b2i = Normal()", "Label6", 3},
                             {"Label29", "eij= Normal()", nullptr, 0}};
  // Grid row 0 holds the column headers, so entry r goes to row r + 1. For r = 0, txtMedia(1) and
  // txtSdv(1) land in row 1; for r = 3, txtMedia(0) and txtSdv(0) land in row 4. The bound must
  // follow the length of rows.
  for (int r = 0; r < 4; ++r) {
    QLabel* caption = c.label(rows[r].caption, rows[r].captionText);
    caption->setFont(baseFont(kMediumSize));
    table->addWidget(caption, r + 1, 0);
    if (rows[r].number) table->addWidget(c.label(rows[r].number, QString::number(r + 1)), r + 1, 1);
    table->addWidget(number(c.text(element("txtMedia", rows[r].element))), r + 1, 2);
    table->addWidget(number(c.text(element("txtSdv", rows[r].element))), r + 1, 3);
  }
  table->setColumnMinimumWidth(1, 16);
  // Column 4 holds no widget; its minimum width is the gap between the deviations and the
  // dispersion grid.
  table->setColumnMinimumWidth(4, 30);
  table->addWidget(c.label("Label7", "1"), 1, 5);
  table->addWidget(c.label("Label8", "2"), 2, 5);
  table->addWidget(c.label("Label9", "3"), 3, 5);
  // The dispersion matrix is symmetric, so only its diagonal and upper triangle have fields,
  // numbered row by row: 1, 2, 3 for the first row, 4, 5 for the second, 6 for the third. Matrix
  // column j sits in grid column 5 + j, so element (2,3) is txtCov(5) in row 2, column 8.
  table->addWidget(number(c.text("txtCov(1)")), 1, 6);
  table->addWidget(number(c.text("txtCov(2)")), 1, 7);
  table->addWidget(number(c.text("txtCov(3)")), 1, 8);
  table->addWidget(number(c.text("txtCov(4)")), 2, 7);
  table->addWidget(number(c.text("txtCov(5)")), 2, 8);
  table->addWidget(number(c.text("txtCov(6)")), 3, 8);
  auto* kind = new QHBoxLayout;
  kind->addWidget(c.option("optTipusMatriu(1)", "Covarianzas"));
  kind->addWidget(c.option("optTipusMatriu(2)", "Correlaciones"));
  kind->addStretch();
  // Row 4 is the error term's, which has no row in the dispersion grid, so the options fit there
  // across columns 5 to 8.
  table->addLayout(kind, 4, 5, 1, 4);
  shapeLayout->addLayout(table);
  auto* shapeRow = new QHBoxLayout;
  shapeRow->addWidget(shape);
  // The stretch takes the rest of the row, so the box keeps to the width of its contents.
  shapeRow->addStretch();
  content->addLayout(shapeRow);
  top->addWidget(params);

  // The commands, in a row that wraps where the window is narrow.
  auto* commands = new FlowLayout(nullptr, 12, 8);
  QPushButton* run = c.button("Command2", "Simular normales multivariantes y escribir fichero");
  run->setFont(baseFont(kMediumSize, true));
  run->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  run->setIconSize(QSize(24, 24));
  run->setMinimumHeight(48);
  commands->addWidget(run);
  // The file's name over its format.
  auto* file = new QVBoxLayout;
  file->setContentsMargins(0, 0, 0, 0);
  QHBoxLayout* pathRow = fileField(c, "txtBaseDatos", FileFieldKind::DataFile);
  // The lookup works only once fileField has made the field.
  c.find(QStringLiteral("txtBaseDatos"))->setMinimumWidth(200);
  file->addLayout(pathRow);
  file->addLayout(dataFormatRow(c));
  file->addWidget(designBesideBox(c));
  commands->addLayout(file);
  QPushButton* finish = c.button("Command3", "FINALIZAR");
  finish->setMinimumHeight(32);
  commands->addWidget(finish);
  QPushButton* general = c.button("cmdMoeloGeneral", "Modelo General CT");
  general->setMinimumHeight(32);
  commands->addWidget(general);
  QPushButton* simulator = c.button("cmdSimulador", "Interfaz con el simulador (scripts)");
  simulator->setMinimumHeight(32);
  commands->addWidget(simulator);
  QPushButton* visits = c.button("cmdVisitas", "Ensayo por visitas…");
  visits->setMinimumHeight(32);
  visits->setToolTip(
      QStringLiteral("El diseño como lo escribe el protocolo: medias por visita, desviaciones, correlación "
                     "entre visitas y abandonos hasta la última visita"));
  commands->addWidget(visits);
  QPushButton* reset = c.button("cmdRestablecer", "Restablecer valores");
  reset->setMinimumHeight(32);
  commands->addWidget(reset);
  top->addLayout(commands);
  top->addStretch();
  c.checkComplete();
  markMisreadFields(c);

  // Where no window manager maximizes it, the window takes the screen's free
  // area by itself.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  else fitToScreen(*this, *body);
  setWindowState(Qt::WindowMaximized);

  // In a main window Qt gives a default button its look but not the Enter key, which only dialogs
  // handle; keyPressEvent supplies that part.
  run->setDefault(true);
  // Follows dataFormatRow, whose options it depends on.
  followFormatInFileName(c);
  // The order follows the rows on screen, not the indexes: term 1's mean and deviation, then its
  // dispersion cells 1 to 3, then term 2's with cells 4 and 5, term 3's with cell 6, and the error
  // term last. The letters are all different, so a new stop needs one that is still free.
  std::vector<TabStop> stops = {{"txtNumCasos", "Label13", 'p'},
                                {"txtNumReplicas", "Label14", 'r'},
                                {"txtNumVariables", "Label15", 'v'},
                                {"txtSemilla", "lblSemilla", 'l'},
                                {"cmdUsarSemilla", {}, 'u'},
                                {"chkEfectosIndependientes", {}, 'n'},
                                {"txtFijaIntercept", "Label17", 'c'},
                                {"txtFijaTratamiento", "Label23", 't'},
                                {"txtFijaVisita", "Label24"},
                                {"txtMedia(1)", "Label2", 'e'},
                                {"txtSdv(1)", "Label3", 'd'},
                                {"txtCov(1)", "Label10", '1'},
                                {"txtCov(2)", "Label11", '2'},
                                {"txtCov(3)", "Label12", '3'},
                                {"txtMedia(2)"},
                                {"txtSdv(2)"},
                                {"txtCov(4)"},
                                {"txtCov(5)"},
                                {"txtMedia(3)"},
                                {"txtSdv(3)"},
                                {"txtCov(6)"},
                                {"txtMedia(0)"},
                                {"txtSdv(0)"},
                                {"optTipusMatriu(1)", {}, 'o'},
                                {"optTipusMatriu(2)"},
                                {"Command2", {}, 's'},
                                {"txtBaseDatos", "lblBaseDatos"},
                                {"cmdExaminarBaseDatos"}};
  // The format options come between the file's browse button and the box below them, as on screen;
  // the first of them asks for x.
  for (const TabStop& s : dataFormatStops('x')) stops.push_back(s);
  stops.insert(stops.end(), {{"chkGuardarDiseno"},
                             {"Command3", {}, 'f'},
                             {"cmdMoeloGeneral", {}, 'm'},
                             {"cmdSimulador", {}, 'i'},
                             {"cmdVisitas", {}, 'y'},
                             {"cmdRestablecer", {}, 'b'}});
  arrangeKeyboard(c, stops);

  connect(run, &QPushButton::clicked, this, [this] { mEjecutarCargaViral(); });
  connect(finish, &QPushButton::clicked, this, [this] { mFinalizar(); });
  connect(general, &QPushButton::clicked, this, [this] { mMostrarModelGeneral(); });
  connect(simulator, &QPushButton::clicked, this, [this] { mMostrarSimulador(); });
  connect(visits, &QPushButton::clicked, this, [this] { mMostrarEnsayoPorVisitas(); });
  connect(reset, &QPushButton::clicked, this, [this] { resetWindow(controls_); });
  trackDesignChanges(c);
}

// When the program is already ending, the question is skipped. Otherwise a refusal to settle the
// changes ignores the event, and the window stays open with its contents.
void Form1::closeEvent(QCloseEvent* event) {
  // The program ends with this window: typed work is saved or given up first.
  if (!endingProgram() && !settleAllUnsavedChanges()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// Reached when the focused widget hasn't used the key itself, as a line edit does not with Enter.
// While the run button is disabled, and with Ctrl, Alt or Shift held, the key goes on to the base
// class.
void Form1::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter arrives with KeypadModifier set; masked out, it counts as a plain Enter.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  auto* run = qobject_cast<QPushButton*>(controls_.find(QStringLiteral("Command2")));
  if (enter && mods == Qt::NoModifier && run && run->isEnabled()) {
    // Clicks the button rather than calling the method, so the key and the mouse take the same
    // path.
    run->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// Nothing runs unless the user accepts how the fields were read. The lambda then works from the
// window state and environment it is given and touches no widget.
void Form1::mEjecutarCargaViral() {
  if (!confirmReadings(controls_, RunKind::ViralLoad)) return;
  runWritingDataFile(
      controls_, [](const WindowState& w, RunEnvironment& env) { return simulateViralLoad(bindViralLoad(w), env); },
      DataFileKind::ViralLoad);
}

// The pointer is null until the first call and keeps the dialog afterwards, so exec() shows the
// same object with its earlier entries and returns when it is closed. As a child of this window,
// the dialog is deleted with it.
void Form1::mMostrarModelGeneral() {
  if (!form2_) {
    form2_ = new Form2(this);
    // Centred on this window by its frame as it is, with or without a window
    // manager; later openings keep where the user put it.
    centreOnParent(*form2_);
  }
  form2_->exec();
}

void Form1::mMostrarSimulador() {
  if (!form3_) {
    form3_ = new Form3(this);
    centreOnParent(*form3_);
  }
  form3_->exec();
}

void Form1::mMostrarEnsayoPorVisitas() {
  if (!formVisitas_) {
    formVisitas_ = new FormVisitas(this);
    centreOnParent(*formVisitas_);
  }
  formVisitas_->exec();
}

// Goes through close(), and so through closeEvent, where the user can still keep the window open.
void Form1::mFinalizar() { close(); }

Form2* Form1::form2() const { return form2_; }
Form3* Form1::form3() const { return form3_; }
FormVisitas* Form1::formVisitas() const { return formVisitas_; }

}  // namespace simensayo::ui
