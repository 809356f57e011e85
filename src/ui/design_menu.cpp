/*
 * Ties each window's controls to a design file: it saves and opens designs, lists the recent ones,
 * shows the design's name in the title and asks before unsaved changes are lost. A window's state
 * here is three dynamic properties of its form: the design's path, a text of the controls as last
 * saved, and the window's own title. Saving, opening and resetting set the path and then call
 * markSaved, which retakes that text; hasUnsavedChanges compares it with the controls as they are
 * now. trackDesignChanges has to run after the controls are made, since it finds them by name. The
 * menu's commands that replace the window's contents go through settleUnsavedChanges first.
 */
#include "ui/design_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <vector>

#include "common/run_failure.h"
#include "design/control_captions.h"
#include "design/run_options.h"
#include "ui/file_fields.h"
#include "ui/form_controls.h"
#include "ui/help_menu.h"
#include "ui/program.h"
#include "ui/program_settings.h"
#include "ui/seed_field.h"
#include "ui/stored_settings.h"
#include "ui/texts.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

// Dynamic properties of the form. One that was never set reads as an invalid QVariant: an empty
// design path, a title left alone, and no changes to ask about.
const char kDesignPath[] = "simensayoDesignPath";
const char kSavedState[] = "simensayoSavedState";
const char kBaseTitle[] = "simensayoBaseTitle";

// Handed out by reference so that setChangesQuestion can replace it; while it is empty,
// settleUnsavedChanges shows its message box.
ChangesQuestion& changesQuestion() {
  static ChangesQuestion question;
  return question;
}

// The windows that track their changes, for the question before the end.
std::vector<FormControls*>& trackedWindows() {
  // The pointers are not owned: trackDesignChanges adds one and the form's destroyed signal takes
  // it out.
  static std::vector<FormControls*> windows;
  return windows;
}

// What a design keeps of the window: its controls but the fields the runs
// write, and the seed.
QString editableState(const FormControls& c) {
  // One "name=value" line for each control, used for nothing but comparing two moments of the
  // window. The seed counts as typed, so "7" and "07" are different states.
  const WindowState state = c.snapshot();
  QString out;
  for (const ControlSpec& control : c.table().controls) {
    // A run fills these fields, and counting them would make a saved design look changed after it.
    if (control.kind == ControlKind::Output) continue;
    out += toQString(control.name) + u'=';
    if (control.kind == ControlKind::Text) out += toQString(state.text(control.name));
    else out += QString::number(state.state(control.name));
    out += u'\n';
  }
  if (const auto* seed = qobject_cast<const QLineEdit*>(c.find(QStringLiteral("txtSemilla"))))
    out += QStringLiteral("semilla=") + seed->text();
  return out;
}

// The title names the design and marks its unsaved changes.
void showDesignInTitle(FormControls& c) {
  QWidget* form = c.form();
  // trackDesignChanges stores the base title; until then the window's title is not touched.
  if (!form->property(kBaseTitle).isValid()) return;
  const QString base = form->property(kBaseTitle).toString();
  const QString path = windowDesignPath(c);
  // Without a design the window keeps its own title.
  QString title = base;
  // Qt shows "[*]" as the modified mark or as nothing, following setWindowModified, so the title
  // with the placeholder is set before the flag. For /datos/a.diseno in a window titled "Modelo"
  // the title is "a.diseno[*] — Modelo".
  if (!path.isEmpty())
    title = base.isEmpty() ? QFileInfo(path).fileName() + QStringLiteral("[*]")
                           : QStringLiteral("%1[*] — %2").arg(QFileInfo(path).fileName(), base);
  if (form->windowTitle() != title) form->setWindowTitle(title);
  form->setWindowModified(hasUnsavedChanges(c));
}

// Takes the present contents as the saved ones. The property goes first because the title compares
// against it, and callers set the design's path before calling, because the title is made from it.
void markSaved(FormControls& c) {
  c.form()->setProperty(kSavedState, editableState(c));
  showDesignInTitle(c);
}

// A relative name counts from the program's working folder: with /datos as that folder,
// "x/../b.diseno" gives /datos/b.diseno. An absolute path is merely tidied.
QString absolute(const QString& path) {
  return QDir::cleanPath(QDir(programSettings().workingFolder()).absoluteFilePath(path));
}

// The name a new design is offered under: the batch order of the window's run.
QString proposedName(const FormControls& c) {
  const TextView window = c.table().name;
  if (window == u"Form1") return QStringLiteral("carga-viral.diseno");
  if (window == u"Form3") return QStringLiteral("simulacion.diseno");
  if (window == u"FormVisitas") return QStringLiteral("modelo-marginal.diseno");
  return QStringLiteral("modelo-general.diseno");
}

// Fills in the seed and the separator and leaves the other options at their defaults; an empty
// seed stays unset.
RunOptions optionsOf(std::optional<uint64_t> seed, RegionalSettings regional) {
  RunOptions o;
  o.seed = seed;
  o.decimal = regional.decimal;
  return o;
}

// A window without a status bar drops the message.
void say(FormControls& c, const QString& message) {
  if (WindowStatus* status = windowStatus(c.form())) status->showMessage(message);
}

// Returns an empty string when the user cancels. When saving, a name without a suffix gets one:
// "ensayo" becomes "ensayo.diseno", while "ensayo.v2" stays as it is.
QString askDesign(FormControls& c, bool open) {
  FileRequest r;
  r.caption = open ? QStringLiteral("Abrir diseño") : QStringLiteral("Guardar diseño");
  const QString current = windowDesignPath(c);
  r.proposed = current.isEmpty() ? absolute(proposedName(c)) : current;
  // Opening, a name that is no file would be refused: the folder instead.
  if (open && !QFileInfo::exists(r.proposed)) r.proposed = QFileInfo(r.proposed).absolutePath();
  r.filter = QStringLiteral("Diseños (*.diseno);;Todos los ficheros (*)");
  r.open = open;
  QString chosen = askForFile(c.form(), r);
  if (!open && !chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".diseno");
  return chosen;
}

// A successful save makes the new path the window's design, so the next plain "Guardar diseño"
// writes there.
void saveAs(FormControls& c) {
  const QString path = askDesign(c, false);
  if (!path.isEmpty()) saveWindowDesign(c, path);
}

// Whether the file at path is a design of this window, by its first line.
bool ofThisWindow(const FormControls& c, const QString& path) {
  // A file that is gone or cannot be read counts as no design of this window, which keeps it out
  // of the menu. The limit on the first line avoids reading a large file that has no line breaks.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return designWindow(f.readLine(4096).toStdString()) == toUtf8(c.table().name);
}

// Rebuilds the run of entries that follows the separator `after`. They are known by their "recent"
// property, so the removal stops at the first action without it.
void fillRecent(QMenu* menu, FormControls& c, QAction* after) {
  // The entries of the last showing go first.
  const QList<QAction*> actions = menu->actions();
  // The loop walks a list taken before the removals, so its indexes hold while the menu shrinks.
  // deleteLater leaves the destruction to the event loop.
  for (qsizetype i = actions.indexOf(after) + 1; i < actions.size(); ++i) {
    if (!actions[i]->property("recent").toBool()) break;
    menu->removeAction(actions[i]);
    actions[i]->deleteLater();
  }
  QList<QAction*> recent;
  int n = 0;
  for (const QString& path : recentDesigns()) {
    if (!ofThisWindow(c, path)) continue;
    // A name's own &s are no Alt letters.
    const QString name = QFileInfo(path).fileName().replace(u'&', QStringLiteral("&&"));
    // The number counts the designs shown, not the ones skipped, and serves as the Alt key. A
    // second entry "a&b.diseno" gets the text "&2 a&&b.diseno" and reads "2 a&b.diseno".
    auto* a = new QAction(QStringLiteral("&%1 %2").arg(++n).arg(name), menu);
    a->setProperty("recent", true);
    a->setToolTip(path);
    a->setStatusTip(path);
    a->setObjectName(QStringLiteral("mnuDisenoReciente%1").arg(n));
    // The path is copied because the loop's reference ends here; the form as context ends the
    // connection with the window.
    QObject::connect(a, &QAction::triggered, c.form(), [&c, path] {
      if (settleUnsavedChanges(c)) openWindowDesign(c, path);
    });
    recent << a;
  }
  if (recent.isEmpty()) {
    // Marked as recent too, so that the next rebuild removes it.
    auto* none = new QAction(QStringLiteral("(ningún diseño reciente)"), menu);
    none->setProperty("recent", true);
    none->setEnabled(false);
    recent << none;
  }
  // insertActions puts the entries before a given action, and a null one means the end of the
  // menu, as when the separator comes last.
  const int at = int(menu->actions().indexOf(after)) + 1;
  QAction* before = at < menu->actions().size() ? menu->actions()[at] : nullptr;
  menu->insertActions(before, recent);
}

}  // namespace

QMenuBar* designMenuBar(FormControls& c) {
  auto* bar = new QMenuBar(c.form());
  bar->setObjectName(QStringLiteral("mnuBarra"));
  QMenu* file = bar->addMenu(QStringLiteral("&Archivo"));
  file->setObjectName(QStringLiteral("mnuArchivo"));
  file->setToolTipsVisible(true);
  QAction* open = file->addAction(QStringLiteral("A&brir diseño…"));
  open->setObjectName(QStringLiteral("mnuAbrirDiseno"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  QAction* save = file->addAction(QStringLiteral("&Guardar diseño"));
  save->setObjectName(QStringLiteral("mnuGuardarDiseno"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  QAction* saveAsAction = file->addAction(QStringLiteral("Guardar diseño &como…"));
  saveAsAction->setObjectName(QStringLiteral("mnuGuardarDisenoComo"));
  saveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  // Stays in the menu as the fixed point after which fillRecent puts its entries.
  QAction* recentStart = file->addSeparator();
  // The shortcut answers in the active window, so with several windows open Ctrl+S saves the
  // design of the one in use.
  for (QAction* a : {open, save, saveAsAction}) a->setShortcutContext(Qt::WindowShortcut);
  // The lambdas below copy this pointer, so the controls must live as long as the form, whose end
  // cuts the connections.
  FormControls* controls = &c;
  QObject::connect(open, &QAction::triggered, c.form(), [controls] {
    if (!settleUnsavedChanges(*controls)) return;
    const QString path = askDesign(*controls, true);
    if (!path.isEmpty()) openWindowDesign(*controls, path);
  });
  QObject::connect(save, &QAction::triggered, c.form(), [controls] {
    const QString path = windowDesignPath(*controls);
    if (path.isEmpty()) saveAs(*controls);
    else saveWindowDesign(*controls, path);
  });
  QObject::connect(saveAsAction, &QAction::triggered, c.form(), [controls] { saveAs(*controls); });
  // Refilled at each showing, since designs may have been saved, opened or deleted meanwhile.
  QObject::connect(file, &QMenu::aboutToShow, c.form(),
                   [file, controls, recentStart] { fillRecent(file, *controls, recentStart); });
  fillRecent(file, c, recentStart);
  addHelpMenu(bar, c.form());
  return bar;
}

// A problem with the typed seed is not reported here; saveWindowDesign checks it before calling
// this.
Design windowDesign(FormControls& c) {
  return Design{c.snapshot(), optionsOf(typedSeed(c), programSettings().regional())};
}

QString windowDesignPath(const FormControls& c) { return c.form()->property(kDesignPath).toString(); }

// The path, the recent list and the saved state change after the file is written, so a refused
// seed or a failed write leaves the window's changes still counted as unsaved.
bool saveWindowDesign(FormControls& c, const QString& path) {
  QString problem;
  typedSeed(c, &problem);
  if (!problem.isEmpty()) {
    machine().screen().showFailure(toText(problem), TextView());
    if (QWidget* field = c.find(QStringLiteral("txtSemilla"))) field->setFocus(Qt::OtherFocusReason);
    return false;
  }
  const QString full = absolute(path);
  const Design design = windowDesign(c);
  const bool ok = runTrapped(machine().screen(), [&] {
    saveDesign(localFileSystem(), toText(full), design.window, design.options, kWindowDesignOrigin);
  });
  if (!ok) return false;
  c.form()->setProperty(kDesignPath, full);
  addRecentDesign(full);
  markSaved(c);
  say(c, QStringLiteral("Diseño guardado en %1").arg(full));
  return true;
}

// The file is read and checked in full before a control is touched, which is why a DesignError can
// return with the window unchanged. It does not ask about unsaved changes: callers settle those
// first.
bool openWindowDesign(FormControls& c, const QString& path) {
  const QString full = absolute(path);
  std::optional<Design> design;
  try {
    design.emplace(loadDesign(QFile::encodeName(full).toStdString(), c.table()));
  } catch (const DesignError& e) {
    // Errors that belong to no single line give a line of zero or less, and the message then names
    // the file alone.
    const QString where = e.line() > 0 ? QStringLiteral("%1, línea %2").arg(full).arg(e.line()) : full;
    machine().screen().showFailure(
        toText(QStringLiteral("No se puede abrir el diseño %1: %2").arg(where, QString::fromUtf8(e.what()))),
        TextView());
    return false;
  }
  WindowState window = design->window;
  // A format among the design's options overrides the option buttons in its window state: the
  // matching one gets 1 and the others 0, where the window has them.
  if (const std::optional<DataFormat> format = design->options.format) {
    for (const DataFormatName& f : kDataFormats)
      if (window.has(f.option)) window.setState(f.option, f.format == *format ? 1 : 0);
  }
  c.apply(window);
  showSeedInField(c, design->options.seed);
  QString note;
  // The separator belongs to the program's settings, not to this window, so the change outlasts
  // this design and is told in the status bar. A design that names no separator leaves the setting
  // alone.
  if (const std::optional<char16_t> decimal = design->options.decimal;
      decimal && *decimal != programSettings().regional().decimal) {
    programSettings().chooseSeparator(*decimal == u',' ? SeparatorChoice::Comma : SeparatorChoice::Point);
    note = QStringLiteral("; separador decimal %1, el del diseño").arg(quotedSeparator(*decimal));
  }
  // These options have no place in the window, and windowDesign does not carry them into a later
  // save.
  if (design->options.replicas || design->options.withoutData)
    note += QStringLiteral("; la ventana no toma --replicas ni --sin-datos");
  c.form()->setProperty(kDesignPath, full);
  addRecentDesign(full);
  markSaved(c);
  say(c, QStringLiteral("Diseño abierto: %1%2").arg(full, note));
  return true;
}

// To be called once: a second call could take a title that already names a design as the base, and
// would connect each control twice.
void trackDesignChanges(FormControls& c) {
  QWidget* form = c.form();
  form->setProperty(kBaseTitle, form->windowTitle());
  FormControls* controls = &c;
  // Each edit compares the whole state again, so typing the old value back clears the mark.
  auto changed = [controls] { showDesignInTitle(*controls); };
  QList<QWidget*> watched;
  for (const ControlSpec& control : c.table().controls)
    if (control.kind != ControlKind::Output) watched << c.find(toQString(control.name));
  watched << c.find(QStringLiteral("txtSemilla"));
  // A control that was not found is null, fails each cast and is passed over. QCheckBox is tried
  // before QAbstractButton, its base class, because stateChanged also reports a partly ticked box.
  for (QWidget* w : watched) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) QObject::connect(line, &QLineEdit::textChanged, form, changed);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(w))
      QObject::connect(lines, &QPlainTextEdit::textChanged, form, changed);
    else if (auto* box = qobject_cast<QCheckBox*>(w)) QObject::connect(box, &QCheckBox::stateChanged, form, changed);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      QObject::connect(button, &QAbstractButton::toggled, form, changed);
  }
  trackedWindows().push_back(controls);
  // The pointer is compared and not followed, so this is sound while the form is being destroyed.
  QObject::connect(form, &QObject::destroyed, [controls] { std::erase(trackedWindows(), controls); });
  markSaved(c);
}

bool hasUnsavedChanges(const FormControls& c) {
  const QVariant saved = c.form()->property(kSavedState);
  return saved.isValid() && saved.toString() != editableState(c);
}

void setChangesQuestion(ChangesQuestion question) { changesQuestion() = std::move(question); }

// "Descartar" lets the caller go on but does not mark the contents as saved; they count as changed
// until the caller replaces them.
bool settleUnsavedChanges(FormControls& c) {
  if (!hasUnsavedChanges(c)) return true;
  const QString path = windowDesignPath(c);
  QString window = toQString(windowDescription(c.table().name));
  if (!window.isEmpty()) window[0] = window[0].toUpper();
  const QString what = path.isEmpty() ? QStringLiteral("%1 tiene cambios que no están en ningún diseño.").arg(window)
                                      : QStringLiteral("El diseño %1 tiene cambios sin guardar.").arg(path);
  const QString text = what + QStringLiteral("\n\n¿Guardarlos en un diseño antes de seguir?");
  ChangesAnswer answer = ChangesAnswer::Cancel;
  if (changesQuestion()) {
    answer = changesQuestion()(text);
  } else {
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::NoButton, c.form());
    box.setObjectName(QStringLiteral("dlgCambios"));
    QPushButton* save = box.addButton(QStringLiteral("&Guardar"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Descartar"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape or closing the box counts as "Cancelar", so the caller's action is not carried out.
    box.setEscapeButton(stay);
    box.exec();
    answer = box.clickedButton() == save      ? ChangesAnswer::Save
             : box.clickedButton() == discard ? ChangesAnswer::Discard
                                              : ChangesAnswer::Cancel;
  }
  switch (answer) {
    case ChangesAnswer::Discard:
      return true;
    case ChangesAnswer::Cancel:
      return false;
    case ChangesAnswer::Save: {
      // A cancelled file dialog or a failed save returns false, which stops the caller before the
      // changes are lost.
      const QString target = path.isEmpty() ? askDesign(c, false) : path;
      return !target.isEmpty() && saveWindowDesign(c, target);
    }
  }
  return false;
}

bool settleAllUnsavedChanges() {
  const std::vector<FormControls*> windows = trackedWindows();
  // Stops at the first window that stays; designs already saved for earlier windows remain saved.
  for (FormControls* c : windows)
    if (!settleUnsavedChanges(*c)) return false;
  return true;
}

// The path is cleared before markSaved, so the title goes back to the window's own and the
// defaults become the state compared against.
void resetWindow(FormControls& c) {
  if (!settleUnsavedChanges(c)) return;
  c.restoreDefaults();
  c.form()->setProperty(kDesignPath, QString());
  markSaved(c);
  if (WindowStatus* status = windowStatus(c.form()))
    status->showMessage(QStringLiteral("Valores restablecidos: los de partida, sin diseño"));
}

QCheckBox* designBesideBox(FormControls& c) {
  QCheckBox* box = c.runCheck(QStringLiteral("chkGuardarDiseno"), QStringLiteral("Guardar el diseño junto al fichero"));
  box->setToolTip(
      QStringLiteral("Tras cada simulación, escribe FICHERO.diseno junto al fichero de datos, "
                     "con la semilla que tomó: simensayo-lote --diseno FICHERO.diseno la repite"));
  return box;
}

// The design is made from the arguments, not from the controls as they stand now, so an edit made
// since the run was bound does not enter it. The window's own design path and its unsaved mark are
// left alone.
QString writeDesignBesideDataFile(FormControls& c, const WindowState& bound, uint64_t seed, RegionalSettings regional) {
  auto* box = qobject_cast<QCheckBox*>(c.find(QStringLiteral("chkGuardarDiseno")));
  const auto* data = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtBaseDatos")));
  if (!box || !box->isChecked() || !data) return QString();
  const QString file = QDir::cleanPath(QDir::current().absoluteFilePath(data->text()));
  const RunOptions options = optionsOf(seed, regional);
  const bool ok = runTrapped(machine().screen(), [&] {
    saveDesign(localFileSystem(), designPathBeside(toText(file)), bound, options, kWindowDesignOrigin);
  });
  return ok ? toQString(designPathBeside(toText(file))) : QString();
}

}  // namespace simensayo::ui
