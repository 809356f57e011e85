#include "ui/mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <set>
#include <stdexcept>

#include "ui/form_controls.h"

namespace simensayo::ui {
namespace {

// Letters a Spanish or an English keyboard types without a dead key.
bool typable(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Widgets not made through FormControls are searched for among the form's children. A name found
// in neither place throws, so the callers need no null check.
QWidget* findIn(const FormControls& c, const char* name) {
  const QString n = QString::fromLatin1(name);
  QWidget* w = c.find(n);
  if (!w && c.form()) w = c.form()->findChild<QWidget*>(n);
  if (!w) throw std::logic_error("no control for a mnemonic: " + n.toStdString());
  return w;
}

// The position before which the mark goes, -1 when no letter is free.
qsizetype choose(const QString& caption, char wanted, std::set<QChar>& taken) {
  auto freeAt = [&](qsizetype i) {
    const QChar c = caption[i].toLower();
    return typable(c) && !taken.count(c);
  };
  if (wanted) {
    const QChar w = QChar(wanted).toLower();
    // The wanted letter at a word's start first, else anywhere.
    qsizetype anywhere = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
      if (caption[i].toLower() != w || !freeAt(i)) continue;
      if (i == 0 || !caption[i - 1].isLetterOrNumber()) return i;
      if (anywhere < 0) anywhere = i;
    }
    if (anywhere >= 0) return anywhere;
  }
  // Also reached when the wanted letter is taken or not in the caption.
  for (qsizetype i = 0; i < caption.size(); ++i)
    if ((i == 0 || !caption[i - 1].isLetterOrNumber()) && freeAt(i)) return i;
  for (qsizetype i = 0; i < caption.size(); ++i)
    if (freeAt(i)) return i;
  return -1;
}

}  // namespace

// Drops single marks and turns "&&" into "&": "A&&B &C" becomes "A&B C". A '&' at the very end is
// kept.
QString withoutMnemonic(const QString& caption) {
  QString plain;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

// Steps over "&&" as a pair; returns a null QChar when there is no mark.
QChar mnemonicOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].toLower();
    ++i;
  }
  return {};
}

void giveMnemonics(FormControls& c, const std::vector<Mnemonic>& list) {
  std::set<QChar> taken;
  // The menu bar's letters (Alt+A for "Archivo") stay the menus'.
  for (const QMenuBar* bar : c.form()->findChildren<QMenuBar*>())
    for (const QAction* menu : bar->actions())
      if (const QChar letter = mnemonicOf(menu->text()); !letter.isNull()) taken.insert(letter);
  struct Target {
    QLabel* label;
    QAbstractButton* button;
    QString caption;  // without marks
  };
  std::vector<Target> targets;
  for (const Mnemonic& m : list) {
    QWidget* w = findIn(c, m.control);
    auto* label = qobject_cast<QLabel*>(w);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!label && !button) throw std::logic_error(std::string("no caption for a mnemonic: ") + m.control);
    if (label && !m.field) throw std::logic_error(std::string("a caption's mnemonic needs its field: ") + m.control);
    if (label) label->setBuddy(findIn(c, m.field));
    targets.push_back({label, button, withoutMnemonic(label ? label->text() : button->text())});
  }
  auto mark = [&](const Target& t, qsizetype at) {
    taken.insert(t.caption[at].toLower());
    QString marked = t.caption;
    marked.replace(QStringLiteral("&"), QStringLiteral("&&"));
    // Every '&' before the mark's place is now two characters.
    const qsizetype shift = t.caption.left(at).count(u'&');
    marked.insert(at + shift, u'&');
    if (t.label) t.label->setText(marked);
    else t.button->setText(marked);
  };
  // The letters asked for first, each where it is free, so that a control
  // that takes any letter never takes one that a later control asks for;
  // then the rest, each the first free letter of its caption.
  std::vector<bool> marked(list.size(), false);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].letter) continue;
    std::set<QChar> others = taken;
    const QChar wanted = QChar(list[i].letter).toLower();
    if (taken.count(wanted)) continue;
    // Only the wanted letter: every other one counts as taken here.
    for (char l = 'a'; l <= 'z'; ++l)
      if (l != wanted) others.insert(QChar(l));
    for (char l = '0'; l <= '9'; ++l)
      if (l != wanted) others.insert(QChar(l));
    const qsizetype at = choose(targets[i].caption, list[i].letter, others);
    if (at < 0) continue;
    mark(targets[i], at);
    marked[i] = true;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (marked[i]) continue;
    const qsizetype at = choose(targets[i].caption, list[i].letter, taken);
    if (at >= 0) mark(targets[i], at);
  }
}

}  // namespace simensayo::ui
