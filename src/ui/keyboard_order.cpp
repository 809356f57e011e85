#include "ui/keyboard_order.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <deque>
#include <stdexcept>

#include "ui/form_controls.h"
#include "ui/mnemonics.h"
#include "ui/texts.h"
#include "ui/window_frame.h"

namespace simensayo::ui {
namespace {

const char kGroupCaption[] = "simensayoGroupCaption";

void followChoice(QButtonGroup* group) {
  const QList<QAbstractButton*> buttons = group->buttons();
  if (buttons.isEmpty()) return;
  QAbstractButton* chosen = group->checkedButton();
  if (!chosen) chosen = buttons.front();
  for (QAbstractButton* b : buttons) b->setFocusPolicy(b == chosen ? Qt::StrongFocus : Qt::ClickFocus);
  // A caption of the group names the option chosen.
  QWidget* form = chosen->window();
  for (QLabel* label : form->findChildren<QLabel*>())
    if (label->property(kGroupCaption).toString() == group->objectName()) label->setBuddy(chosen);
}

}  // namespace

void makeOptionGroupsOneStop(FormControls& c) {
  for (QButtonGroup* group : c.form()->findChildren<QButtonGroup*>(Qt::FindDirectChildrenOnly)) {
    if (group->property("simensayoOneStop").toBool()) continue;
    group->setProperty("simensayoOneStop", true);
    QObject::connect(group, &QButtonGroup::buttonToggled, group,
                     [group](QAbstractButton*, bool) { followChoice(group); });
    followChoice(group);
  }
}

void arrangeKeyboard(FormControls& c, const std::vector<TabStop>& stops) {
  QStringList order;
  // The names the letters' list points into, alive until they are given.
  std::deque<QByteArray> names;
  auto keep = [&names](const QString& name) { return names.emplace_back(name.toLatin1()).constData(); };
  std::vector<Mnemonic> letters;
  for (const TabStop& s : stops) {
    order << s.control;
    QWidget* w = c.find(s.control);
    if (!w) throw std::logic_error("no control for the keyboard: " + s.control.toStdString());
    if (!s.caption.isEmpty()) {
      letters.push_back({keep(s.caption), s.letter, keep(s.control)});
      // The caption of an option names its group.
      if (auto* option = qobject_cast<QRadioButton*>(w); option && option->group())
        if (QWidget* label = c.find(s.caption)) label->setProperty(kGroupCaption, option->group()->objectName());
    } else if (qobject_cast<QAbstractButton*>(w)) {
      letters.push_back({keep(s.control), s.letter});
    }
  }
  // Every control of the table a user changes has its stop, so that no
  // window can leave one out of its keyboard.
  for (const ControlSpec& control : c.table().controls)
    if (control.kind != ControlKind::Output && control.visible && control.enabled &&
        !order.contains(toQString(control.name)))
      throw std::logic_error("no Tab stop for " + toUtf8(control.name) + " in " + toUtf8(c.table().name));
  setReadingOrder(c, order);
  // The status bar's buttons take what letters are left.
  for (const Mnemonic& button :
       {Mnemonic{"cmdGrafico", 'g'}, Mnemonic{"cmdResultados"}, Mnemonic{"cmdAbrir"}, Mnemonic{"cmdAbrirCarpeta"}})
    if (c.form()->findChild<QAbstractButton*>(QString::fromLatin1(button.control))) letters.push_back(button);
  giveMnemonics(c, letters);
  makeOptionGroupsOneStop(c);
}

}  // namespace simensayo::ui
