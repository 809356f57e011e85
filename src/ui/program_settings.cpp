/*
 * Holds the separator choice and the system's separators for the whole program, and works out the
 * ones in force at each call of regional. Both separator setters emit separatorChanged so that
 * listeners can refresh; groupedCount and decimalText read the settings when called, so text made
 * earlier keeps its old separators. The working folder is the process's own and is not stored
 * here.
 */
#include "ui/program_settings.h"

#include <QDir>

#include "common/regional_settings.h"

namespace simensayo::ui {

ProgramSettings::ProgramSettings() : system_(regionalSettingsFromLocale()) {}

void ProgramSettings::chooseSeparator(SeparatorChoice choice) {
  if (choice == choice_) return;
  choice_ = choice;
  emit separatorChanged();
}

void ProgramSettings::setSystemRegional(RegionalSettings regional) {
  system_ = regional;
  // Emitted even when a comma or a point is chosen and regional() gives the same as before.
  emit separatorChanged();
}

RegionalSettings ProgramSettings::regional() const {
  switch (choice_) {
    case SeparatorChoice::Comma:
      return RegionalSettings::withDecimal(u',');
    case SeparatorChoice::Point:
      return RegionalSettings::withDecimal(u'.');
    case SeparatorChoice::System:
      break;
  }
  return system_;
}

QString ProgramSettings::workingFolder() const { return QDir::current().absolutePath(); }

bool ProgramSettings::setWorkingFolder(const QString& folder) {
  if (!QDir::setCurrent(folder)) return false;
  emit workingFolderChanged();
  return true;
}

ProgramSettings& programSettings() {
  static ProgramSettings settings;
  return settings;
}

QString groupedCount(qint64 n) {
  const QString digits = QString::number(n);
  const QChar group(programSettings().regional().group);
  const qsizetype start = digits.startsWith(u'-') ? 1 : 0;
  QString grouped;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    grouped += digits[i];
    // The digits still to come. In -1234567 a separator follows the 1, with 6 left, and the 4,
    // with 3 left; `start` keeps one from following the minus sign in -123.
    const qsizetype left = digits.size() - 1 - i;
    if (i >= start && left > 0 && left % 3 == 0) grouped += group;
  }
  return grouped;
}

QString decimalText(double value, int decimals) {
  return QString::number(value, 'f', decimals).replace(u'.', QChar(programSettings().regional().decimal));
}

QString quotedSeparator(char16_t separator) { return QStringLiteral("'") + QChar(separator) + QStringLiteral("'"); }

}  // namespace simensayo::ui
