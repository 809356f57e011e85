#pragma once
// What the user may set for the whole program from any window's status bar:
// the decimal separator of the runs (the system's, a comma or a point) and
// the working folder, from which a relative path is taken. Nothing is stored:
// every start takes the system's separator and the folder it was started in.

#include <QObject>
#include <QString>

#include "common/regional_settings.h"

namespace simensayo::ui {

enum class SeparatorChoice { System, Comma, Point };

class ProgramSettings final : public QObject {
  Q_OBJECT

 public:
  ProgramSettings();

  SeparatorChoice separatorChoice() const { return choice_; }
  void chooseSeparator(SeparatorChoice choice);
  // The system's separators (the locale's; a comma under C or POSIX).
  RegionalSettings systemRegional() const { return system_; }
  void setSystemRegional(RegionalSettings regional);
  // The separators the runs use now.
  RegionalSettings regional() const;

  // The process's current folder, made absolute.
  QString workingFolder() const;
  // Returns false, changing nothing, when the folder cannot be entered.
  bool setWorkingFolder(const QString& folder);

 signals:
  void separatorChanged();
  void workingFolderChanged();

 private:
  SeparatorChoice choice_ = SeparatorChoice::System;
  RegionalSettings system_;
};

ProgramSettings& programSettings();

// A count with its digits grouped by the runs' group separator: 285798401 ->
// "285.798.401" under a decimal comma, "285,798,401" under a point.
QString groupedCount(qint64 n);
// A number with `decimals` digits after the runs' decimal separator: "12,3".
QString decimalText(double value, int decimals);

// "','", as the windows show a separator.
QString quotedSeparator(char16_t separator);

}  // namespace simensayo::ui
