#include "ui/form_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

#include "ui/appearance.h"
#include "ui/texts.h"
#include "ui/wrapping_button.h"
#include "ui/wrapping_option.h"

namespace simensayo::ui {
namespace {

// Check-box states of the system (0 not ticked, 1 ticked, 2 grey) and Qt's.
int toState(Qt::CheckState s) {
  switch (s) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

Qt::CheckState toCheckState(int state) {
  switch (state) {
    case 1:
      return Qt::Checked;
    case 2:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

}  // namespace

void widenForNumberTexts(QLineEdit* box) {
  // The widest texts a run writes: seven digits with a sign, or the exponent form.
  const QFontMetrics fm(box->font());
  int text = 0;
  for (const char* sample : {"-0,3333333", "-1,234568E+07", "18,123456"})
    text = std::max(text, fm.horizontalAdvance(QString::fromLatin1(sample)));
  const QMargins m = box->textMargins();
  // The frame and the box's own inner margin on both sides.
  const int frame = 2 * (box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) + 2);
  box->setMinimumWidth(text + m.left() + m.right() + frame + 2);
}

QString element(const QString& array, int index) { return array + u'(' + QString::number(index) + u')'; }

FormControls::FormControls(QWidget& form, const WindowTable& table) : form_(&form), table_(&table) {}

const ControlSpec& FormControls::controlInfo(const QString& name, bool textKind) const {
  for (const ControlSpec& c : table_->controls) {
    if (toQString(c.name) != name) continue;
    const bool isText = c.kind == ControlKind::Text || c.kind == ControlKind::Output;
    if (isText != textKind) throw std::logic_error("control of another kind: " + name.toStdString());
    return c;
  }
  throw std::logic_error("no such control in " + toUtf8(table_->name) + ": " + name.toStdString());
}

void FormControls::place(QWidget* w, const ControlSpec& c) {
  const QString name = toQString(c.name);
  if (widgets_.count(name)) throw std::logic_error("control made twice: " + name.toStdString());
  w->setObjectName(name);
  w->setFont(baseFont());
  w->setVisible(c.visible);
  if (!c.visible) w->hide();
  w->setEnabled(c.enabled);
  widgets_[name] = w;
}

QLineEdit* FormControls::text(const QString& name) {
  const ControlSpec& c = controlInfo(name, true);
  auto* w = new QLineEdit(c.defaultText ? toQString(c.defaultText) : QString(), form_);
  if (c.kind == ControlKind::Output) {
    // Disabled so that nobody types into it, yet as legible as any field:
    // the derived values are what the user looks at after a command.
    w->setReadOnly(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    w->setPalette(p);
    // A box too narrow for a long text shows its start, the sign included,
    // and the whole text in its tooltip.
    QObject::connect(w, &QLineEdit::textChanged, w, [w](const QString& text) {
      w->setCursorPosition(0);
      w->setToolTip(text);
    });
  }
  place(w, c);
  return w;
}

QPlainTextEdit* FormControls::multiLineText(const QString& name) {
  const ControlSpec& c = controlInfo(name, true);
  auto* w = new QPlainTextEdit(c.defaultText ? toQString(c.defaultText) : QString(), form_);
  w->setTabChangesFocus(true);
  place(w, c);
  return w;
}

QCheckBox* FormControls::check(const QString& name, const QString& caption, bool wraps) {
  const ControlSpec& c = controlInfo(name, false);
  QCheckBox* w = wraps ? new WrappingCheck(caption, form_) : new QCheckBox(caption, form_);
  w->setCheckState(toCheckState(c.defaultState));
  place(w, c);
  return w;
}

QRadioButton* FormControls::option(const QString& name, const QString& caption, bool wraps) {
  const ControlSpec& c = controlInfo(name, false);
  QRadioButton* w = wraps ? new WrappingOption(caption, form_) : new QRadioButton(caption, form_);
  // The options of one array exclude each other, and only each other.
  const QString group = toQString(optionGroup(c.name));
  QButtonGroup*& g = optionGroups_[group];
  if (!g) {
    g = new QButtonGroup(form_);
    g->setObjectName(group);
  }
  g->addButton(w);
  w->setChecked(c.defaultState == 1);
  place(w, c);
  return w;
}

QLabel* FormControls::label(const QString& name, const QString& caption) {
  auto* w = new QLabel(caption, form_);
  w->setObjectName(name);
  w->setFont(baseFont());
  widgets_[name] = w;
  return w;
}

QPushButton* FormControls::button(const QString& name, const QString& caption) {
  auto* w = new WrappingButton(caption, form_);
  w->setObjectName(name);
  w->setFont(baseFont(kBaseSize, true));
  // Enter presses the button that has the focus; in a field, the window's
  // own run (its default button).
  w->setAutoDefault(true);
  widgets_[name] = w;
  return w;
}

QLineEdit* FormControls::runField(const QString& name) {
  if (widgets_.count(name)) throw std::logic_error("control made twice: " + name.toStdString());
  auto* w = new QLineEdit(form_);
  w->setObjectName(name);
  w->setFont(baseFont());
  widgets_[name] = w;
  runFields_.push_back(w);
  return w;
}

QCheckBox* FormControls::runCheck(const QString& name, const QString& caption) {
  if (widgets_.count(name)) throw std::logic_error("control made twice: " + name.toStdString());
  auto* w = new QCheckBox(caption, form_);
  w->setObjectName(name);
  w->setFont(baseFont());
  widgets_[name] = w;
  return w;
}

void FormControls::restoreDefaults() {
  apply(WindowState(*table_));
  for (QLineEdit* field : runFields_) field->clear();
}

QWidget* FormControls::find(const QString& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

void FormControls::checkComplete() const {
  for (const ControlSpec& c : table_->controls)
    if (!find(toQString(c.name))) throw std::logic_error("window " + toUtf8(table_->name) + " lacks " + toUtf8(c.name));
}

WindowState FormControls::snapshot() const {
  WindowState state(*table_);
  for (const ControlSpec& c : table_->controls) {
    QWidget* w = find(toQString(c.name));
    if (auto* line = qobject_cast<QLineEdit*>(w)) state.setText(c.name, toText(line->text()));
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) state.setText(c.name, toText(lines->toPlainText()));
    else if (auto* box = qobject_cast<QCheckBox*>(w)) state.setState(c.name, toState(box->checkState()));
    else if (auto* opt = qobject_cast<QRadioButton*>(w)) {
      // Set only the selected one: selecting clears the rest of its group.
      if (opt->isChecked()) state.setState(c.name, 1);
    }
  }
  // An option group with nothing selected reads as all cleared.
  for (const ControlSpec& c : table_->controls) {
    auto* opt = qobject_cast<QRadioButton*>(find(toQString(c.name)));
    if (opt && !opt->isChecked() && state.state(c.name) == 1) state.setState(c.name, 0);
  }
  return state;
}

void FormControls::apply(const WindowState& state) {
  for (const ControlSpec& c : table_->controls) {
    QWidget* w = find(toQString(c.name));
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(toQString(state.text(c.name)));
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) lines->setPlainText(toQString(state.text(c.name)));
    else if (auto* box = qobject_cast<QCheckBox*>(w)) box->setCheckState(toCheckState(state.state(c.name)));
  }
  // Options last: a group with none selected shows none.
  for (const auto& [name, group] : optionGroups_) {
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(state.state(toText(b->objectName())) == 1);
    group->setExclusive(true);
  }
}

void WidgetOutputs::setText(TextView control, TextView text) {
  const QString name = toQString(control), value = toQString(text);
  snapshot_.setText(control, text);
  if (auto* line = qobject_cast<QLineEdit*>(controls_.find(name))) line->setText(value);
}

}  // namespace simensayo::ui
