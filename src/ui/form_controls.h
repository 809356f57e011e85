#pragma once
// The bridge between a window's widgets and its WindowState. The window's
// table names every input and output control with its kind and default; the
// form makes those widgets through here (object name = control name, such as
// "txtVisita(1)"), so they start from the table. Before a run the form takes a
// snapshot of the widgets; the run's output fields go into the widgets at once
// and into the snapshot.

#include <QString>
#include <map>
#include <vector>

#include "common/output_fields.h"
#include "common/window_state.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace simensayo::ui {

// Wide enough for any number text a run writes into an output field
// ("-1,234568E+07") in the box's font.
void widenForNumberTexts(QLineEdit* box);

// "txtVisita", 1 -> "txtVisita(1)": the name of a control array's element.
QString element(const QString& array, int index);

class FormControls {
 public:
  FormControls(QWidget& form, const WindowTable& table);

  // Controls of the table, made on first use with the table's default,
  // visibility and enabled state. REQUIRES: the name is in the table with the
  // matching kind (text boxes: Text or Output).
  QLineEdit* text(const QString& name);
  QPlainTextEdit* multiLineText(const QString& name);
  // wraps: a caption that takes as many lines as the width needs
  // (ui/wrapping_option.h).
  QCheckBox* check(const QString& name, const QString& caption, bool wraps = false);
  QRadioButton* option(const QString& name, const QString& caption, bool wraps = false);

  // Labels and buttons carry no state for the runs; they are named too, so
  // that every control can be found by the name the window gives it.
  QLabel* label(const QString& name, const QString& caption);
  QPushButton* button(const QString& name, const QString& caption);

  // A field of the window's run that is no control of its table (the seed):
  // named and found like the others, in no snapshot and no design's
  // controls.
  QLineEdit* runField(const QString& name);
  QCheckBox* runCheck(const QString& name, const QString& caption);

  // Any control made here, by name; nullptr when there is none.
  QWidget* find(const QString& name) const;

  // REQUIRES: every control of the table has been made (checked, so that a
  // window cannot silently lose a field the runs read).
  void checkComplete() const;

  // The texts and states the widgets show now.
  WindowState snapshot() const;
  // The widgets show the texts and states of `state` (a design read from a
  // file, say), outputs included.
  void apply(const WindowState& state);
  // Every control back at the table's default, the run fields empty.
  void restoreDefaults();

  const WindowTable& table() const { return *table_; }
  QWidget* form() const { return form_; }

 private:
  const ControlSpec& controlInfo(const QString& name, bool textKind) const;
  void place(QWidget* w, const ControlSpec& c);

  QWidget* form_;
  const WindowTable* table_;
  std::map<QString, QWidget*> widgets_;
  std::map<QString, QButtonGroup*> optionGroups_;
  std::vector<QLineEdit*> runFields_;
};

// A run's output fields: each text goes into the widget of that name and into
// the snapshot the run was bound from.
class WidgetOutputs final : public OutputFields {
 public:
  WidgetOutputs(FormControls& controls, WindowState& snapshot) : controls_(controls), snapshot_(snapshot) {}
  void setText(TextView control, TextView text) override;

 private:
  FormControls& controls_;
  WindowState& snapshot_;
};

}  // namespace simensayo::ui
