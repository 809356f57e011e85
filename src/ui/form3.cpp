/*
 * Builds the window around one FormControls object and links its buttons to the runs. The
 * constructor makes the left column, adds the shared columns, gathers the Tab stops and connects
 * the signals last, when the widgets they name exist. Each command hands controls_ to a shared
 * helper, so the widgets are the one store of what the user typed. The scripts command first has
 * the readings confirmed, then runs on a WindowState and reports the files it wrote.
 */
#include "ui/form3.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "scripts/script_files.h"
#include "scripts/scripts_binding.h"
#include "scripts/scripts_command.h"
#include "ui/appearance.h"
#include "ui/design_menu.h"
#include "ui/file_fields.h"
#include "ui/flow_layout.h"
#include "ui/general_model_form.h"
#include "ui/program.h"
#include "ui/qt_screen.h"
#include "ui/reading_marks.h"
#include "ui/texts.h"
#include "ui/window_status.h"

namespace simensayo::ui {

Form3::Form3(QWidget* parent) : QDialog(parent), controls_(*this, form3Table()) {
  setObjectName(QStringLiteral("Form3"));
  FormControls& c = controls_;
  // The same variant goes to the frame, the columns and the Tab stops, so that all three describe
  // the same rows.
  const GeneralModelVariant variant{true, 1, 3};
  QCheckBox* mixed = nullptr;
  QVBoxLayout* top = generalModelWindow(
      *this, c, variant, "SIMULACION DE ENSAYOS CLINICOS DE FARMACOS (MODELO GENERAL: DISEÑOS PARALELOS).", mixed);

  QVBoxLayout* left = leftColumn(c);
  left->addLayout(fileField(c, "txtBaseDatos", FileFieldKind::DataFile));
  left->addLayout(fileFormatRow(c));
  left->addWidget(designBesideBox(c));
  QPushButton* run = c.button("Command2", "Simular matriz SAS modelo mixto (Fichero)");
  run->setMinimumHeight(36);
  left->addWidget(run);
  auto* scriptsRow = new QHBoxLayout;
  QPushButton* scripts = c.button("cmdScripts", "Scripts");
  scripts->setMinimumHeight(36);
  scriptsRow->addWidget(scripts, 0, Qt::AlignTop);
  scriptsRow->addLayout(fileField(c, "txtPath", FileFieldKind::ScriptsFolder), 1);
  // The cast is used unchecked: fileField must have made txtPath as a multi-line box, which
  // mPrepararScripts relies on too.
  auto* path = qobject_cast<QPlainTextEdit*>(c.find(QStringLiteral("txtPath")));
  path->setFixedHeight(56);
  path->setToolTip(QStringLiteral("Carpeta de los ficheros de script (prefijo de sus nombres)"));
  left->addLayout(scriptsRow);
  QPushButton* fin = c.button("Command1", "FIN");
  fin->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  // "Restablecer valores" and "FIN" side by side, the last row.
  left->addLayout(together(c.button("cmdRestablecer", "Restablecer valores"), fin));
  addColumns(top, c, variant, left);

  std::vector<TabStop> stops = runSettingsStops();
  for (const TabStop& s : dataFileStops()) stops.push_back(s);
  stops.insert(stops.end(), {{"Command2", {}, 'f'},
                             {"cmdScripts", {}, 's'},
                             {"txtPath", "lblPath"},
                             {"cmdExaminarPath"},
                             {"cmdRestablecer", {}, 'b'},
                             {"Command1", {}, 'n'}});
  for (const TabStop& s : treatmentAndPatientStops(variant)) stops.push_back(s);
  for (const TabStop& s : visitStops(variant)) stops.push_back(s);
  setWindowTitle(QStringLiteral("INTERFAZ CON EL SIMULADOR: SCRIPTS DEL MODELO NORMAL MIXTO LINEAL"));
  finishGeneralModelWindow(*this, c, stops);
  // The window's own command: the scripts for the simulator.
  scripts->setDefault(true);

  // clicked comes from the user's action alone, so a state set by code, as when the defaults are
  // restored, does not start the mirroring.
  connect(mixed, &QCheckBox::clicked, this, [this] { mReflejarModelMixte(); });
  connect(run, &QPushButton::clicked, this, [this] { mSimularModelGeneral(); });
  connect(scripts, &QPushButton::clicked, this, [this] { mPrepararScripts(); });
  connect(fin, &QPushButton::clicked, this, [] { endProgram(); });
  connect(qobject_cast<QPushButton*>(c.find("cmdRestablecer")), &QPushButton::clicked, this,
          [this] { resetWindow(controls_); });
}

void Form3::mReflejarModelMixte() { mirrorModelMixte(controls_); }

void Form3::mSimularModelGeneral() { runGeneralModel(controls_); }

void Form3::mPrepararScripts() {
  if (!confirmReadings(controls_, RunKind::Scripts)) return;
  // With "out/a_" typed in the working folder /w, the prefix becomes /w/out/a_ and each file name
  // follows it without a separator. An empty prefix becomes /w/, so the files go straight into the
  // working folder.
  const QString prefix = qobject_cast<QPlainTextEdit*>(controls_.find(QStringLiteral("txtPath")))->toPlainText();
  // The files' names are glued to the prefix as typed.
  const QString absolutePrefix = QDir::isAbsolutePath(prefix) ? prefix : QDir::currentPath() + u'/' + prefix;
  WindowStatus* status = windowStatus(this);
  status->clearMessage();
  QStringList files;
  for (TextView name : {kCondicioFile, kInicialitzacioFile, kIteracioFile, kTempsSaltFile})
    files << QDir::cleanPath(absolutePrefix + toQString(name));
  QtScreen& screen = machine().screen();
  screen.setSuccessNote(QStringLiteral("Ficheros escritos:\n") + files.join(u'\n'));
  // The leading :: is needed, since the member of the same name would otherwise hide the function
  // that writes the scripts.
  const bool ok = runFromWindow(controls_, [](const WindowState& w, RunEnvironment& env) {
    return ::simensayo::mPrepararScripts(bindScripts(w), env);
  });
  // Cleared whether or not the run succeeded: the screen is shared through machine(), and a later
  // run would otherwise announce these files.
  screen.setSuccessNote({});
  if (ok) status->showScriptsWritten(absolutePrefix);
}

}  // namespace simensayo::ui
