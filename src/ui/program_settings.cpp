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
  emit separatorChanged();
}

RegionalSettings ProgramSettings::regional() const {
  switch (choice_) {
    case SeparatorChoice::Comma: return RegionalSettings::withDecimal(u',');
    case SeparatorChoice::Point: return RegionalSettings::withDecimal(u'.');
    case SeparatorChoice::System: break;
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

QString quotedSeparator(char16_t separator) {
  return QStringLiteral("'") + QChar(separator) + QStringLiteral("'");
}

}  // namespace simensayo::ui
