/*
 * Judges the text fields of a window by the readings its runs would make, shows the verdict as a
 * tint and a tooltip, and asks again from a fresh snapshot before a run. Changes in the fields,
 * the buttons or the separator all lead to one pass, which gathers the notes anew and updates each
 * field. What a field shows is remembered in the field's own dynamic properties, so no list of
 * marked fields has to be kept in step. After a run, warnings drawn from the run's snapshot are
 * appended to the window's status message.
 */
#include "ui/reading_marks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <optional>

#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "notes/reading_notes.h"
#include "notes/shared_patients.h"
#include "ui/appearance.h"
#include "ui/field_captions.h"
#include "ui/form_controls.h"
#include "ui/program_settings.h"
#include "ui/texts.h"
#include "ui/window_status.h"

namespace simensayo::ui {
namespace {

// Dynamic properties of the field: whether it is marked, and the tooltip the mark gave it. Unset,
// they read as false and as an empty text, so a field not yet judged counts as unmarked.
const char kMarked[] = "simensayoMisread";
const char kMarkTip[] = "simensayoMisreadTip";

ReadingQuestion& readingQuestion() {
  static ReadingQuestion answer;
  return answer;
}

// The note as a tooltip: "8.34 se lee como 834\n(la coma es el separador decimal)".
QString tooltipOf(const ReadingNote& note) {
  QString text = note.text.empty() ? toQString(note.readAs) : toQString(note.text) + u' ' + toQString(note.readAs);
  // The last " (" is taken, so an earlier parenthesis stays on its line. The break overwrites the
  // space, and confirmReadings turns it back into one for its list.
  const qsizetype reasons = text.lastIndexOf(QStringLiteral(" ("));
  if (note.misread && reasons > 0) text[reasons] = u'\n';
  return text;
}

// Puts the mark on, or takes it off when note is null. When neither the mark nor its text changes
// it returns at once, which spares most fields a new palette at every keystroke.
void mark(QLineEdit* field, const ReadingNote* note) {
  const bool marked = note != nullptr;
  const QString tip = marked ? tooltipOf(*note) : QString();
  if (marked == field->property(kMarked).toBool() && field->property(kMarkTip).toString() == tip) return;
  // Only a tooltip of the mark's own is replaced or cleared.
  if (marked || field->toolTip() == field->property(kMarkTip).toString()) field->setToolTip(tip);
  // Stored only after the tooltip is settled: the test above needs the tip of the former mark to
  // know whether the tooltip is the mark's own.
  field->setProperty(kMarked, marked);
  field->setProperty(kMarkTip, tip);
  field->setPalette(misreadFieldPalette(field->palette(), marked));
}

void markAll(FormControls& controls) {
  const WindowState state = controls.snapshot();
  const std::vector<RunKind> runs = windowRuns(controls.table());
  std::map<Text, ReadingNote> notes;
  // When two notes name the same control, the first one stands and the later one is dropped. The
  // pair builds its key before its value, so the name is copied before the note is moved.
  for (ReadingNote& n : readingNotes(state, runs, programSettings().regional())) notes.emplace(n.control, std::move(n));
  for (const ControlSpec& c : controls.table().controls) {
    if (c.kind != ControlKind::Text) continue;
    auto* field = qobject_cast<QLineEdit*>(controls.find(toQString(c.name)));
    if (!field) continue;
    const auto it = notes.find(Text(c.name));
    // A field without a note goes through mark() too, since that is what clears a mark whose cause
    // has gone.
    mark(field, it == notes.end() ? nullptr : &it->second);
  }
}

}  // namespace

namespace {

bool hasControl(const WindowTable& table, TextView name) {
  return std::any_of(table.controls.begin(), table.controls.end(),
                     [name](const ControlSpec& c) { return TextView(c.name) == name; });
}

}  // namespace

std::vector<RunKind> windowRuns(const WindowTable& table) {
  const TextView name = table.name;
  if (name == u"Form1") return {RunKind::ViralLoad};
  if (name == u"Form3") return {RunKind::GeneralModel, RunKind::Scripts};
  // The trial by visits: its design's fields, as its run reads them (its
  // study reads the empty primary visit as the last one, which a reading of
  // the field as a number would mark).
  if (name == u"FormVisitas") return {RunKind::MarginalModel};
  // Other windows are told apart by their controls, not their names: one with txtNivel is judged
  // as a power study, one without it as a general model.
  return {hasControl(table, u"txtNivel") ? RunKind::Power : RunKind::GeneralModel};
}

// The connections end with the form, their context object, but they keep a pointer to controls,
// which must therefore live as long as the form. Marking changes neither a text nor a tick, so it
// does not set off these signals again.
void markMisreadFields(FormControls& controls) {
  FormControls* c = &controls;
  QWidget* form = controls.form();
  // A note may depend on any control (the formula, the counts), so every
  // change judges the whole window again; it is a few dozen short texts.
  for (const ControlSpec& entry : controls.table().controls) {
    QWidget* w = controls.find(toQString(entry.name));
    if (auto* field = qobject_cast<QLineEdit*>(w))
      QObject::connect(field, &QLineEdit::textChanged, form, [c] { markAll(*c); });
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      QObject::connect(button, &QAbstractButton::toggled, form, [c] { markAll(*c); });
  }
  QObject::connect(&programSettings(), &ProgramSettings::separatorChanged, form, [c] { markAll(*c); });
  // The values the window opens with have sent no signal, so they are judged here once.
  markAll(controls);
}

bool isMarkedMisread(const QWidget* field) { return field && field->property(kMarked).toBool(); }

void setReadingQuestion(ReadingQuestion answer) { readingQuestion() = std::move(answer); }

// Judges only the run about to start, whereas the marks cover all of windowRuns: a field marked
// for the scripts need not raise a question before a general model run.
bool confirmReadings(FormControls& controls, RunKind run) {
  const WindowState state = controls.snapshot();
  const QString window = controls.form()->objectName();
  QStringList lines;
  for (const ReadingNote& n : readingNotes(state, run, programSettings().regional())) {
    // A text the run cannot read stops it with its own message.
    if (!n.misread) continue;
    // Both arguments go in with one call, so a "%2" inside a caption is not taken for a
    // placeholder.
    lines << QStringLiteral("• %1: %2")
                 .arg(fieldCaption(window, toQString(n.control)), tooltipOf(n).replace(u'\n', u' '));
  }
  if (lines.isEmpty()) return true;
  const QString text =
      QStringLiteral("Estos campos se leen así:\n\n%1\n\n¿Simular de todos modos?").arg(lines.join(u'\n'));
  if (readingQuestion()) return readingQuestion()(text);
  QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::NoButton, controls.form());
  box.setObjectName(QStringLiteral("dlgLecturas"));
  QPushButton* go = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
  QPushButton* back = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  // "No" answers both Enter and Escape, so a box dismissed without reading it starts no run.
  box.setDefaultButton(back);
  box.setEscapeButton(back);
  box.exec();
  return box.clickedButton() == go;
}

// The warnings come from the snapshot the run was bound from, so later edits in the fields do not
// alter them. The dropout's come first, for Form2 and Form3 only; the shared patients' note is
// sought for any window with a status bar.
void noteSharedPatients(QWidget* form, const WindowState& window) {
  WindowStatus* status = windowStatus(form);
  if (!status) return;
  if (const TextView name = window.table().name; name == u"Form2" || name == u"Form3") {
    const ParametrosModelGeneral p = bindGeneralModel(window);
    for (const Text& warning : dropoutWarnings(p, readGeneralModelInputs(p, programSettings().regional())))
      status->appendNote(QStringLiteral("Aviso: %1").arg(toQString(warning)));
  }
  const std::optional<Text> note = sharedPatientsNote(window);
  if (!note) return;
  status->appendNote(QStringLiteral("Aviso: %1").arg(toQString(*note)));
}

}  // namespace simensayo::ui
