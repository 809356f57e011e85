/*
 * Keeps settings in one QSettings object, held by store(), which is null until a file is chosen.
 * open() applies the stored folder and separator to programSettings() and then listens to its
 * signals, so later changes reach the file through put(). Window sizes and recent designs use the
 * same store, and without one they are neither read nor written.
 */
#include "ui/stored_settings.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <memory>

#include "ui/program_settings.h"

namespace simensayo::ui {
namespace {

const QString kFolder = QStringLiteral("carpetaTrabajo");
const QString kSeparator = QStringLiteral("separadorDecimal");
const QString kRecent = QStringLiteral("disenosRecientes");

std::unique_ptr<QSettings>& store() {
  static std::unique_ptr<QSettings> settings;
  return settings;
}

QString separatorName(SeparatorChoice choice) {
  switch (choice) {
    case SeparatorChoice::Comma:
      return QStringLiteral("coma");
    case SeparatorChoice::Point:
      return QStringLiteral("punto");
    case SeparatorChoice::System:
      break;
  }
  return QStringLiteral("sistema");
}

void put(const QString& key, const QVariant& value) {
  if (!store()) return;
  store()->setValue(key, value);
  // Written out at once, so a later crash does not lose the change.
  store()->sync();
}

QString sizeKey(const QWidget& window) {
  return QStringLiteral("ventanas/") + window.objectName() + QStringLiteral("/tamano");
}

// Stores the window's size each time it is hidden (closed, or the program's end).
class SizeKeeper final : public QObject {
 public:
  // The window owns its keeper, so the reference cannot outlive it.
  explicit SizeKeeper(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // A maximised or full-screen size is not stored, so the last ordinary size stays in the file.
    if (target == &window_ && event->type() == QEvent::Hide && !window_.isMaximized() && !window_.isFullScreen())
      put(sizeKey(window_), window_.size());
    return false;
  }

 private:
  QWidget& window_;
};

void open(std::unique_ptr<QSettings> settings) {
  store() = std::move(settings);
  if (!store()) return;
  const QString folder = store()->value(kFolder).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) programSettings().setWorkingFolder(folder);
  const QString separator = store()->value(kSeparator).toString();
  // An absent or unknown name matches no choice and leaves the separator as it was.
  for (SeparatorChoice c : {SeparatorChoice::System, SeparatorChoice::Comma, SeparatorChoice::Point})
    if (separator == separatorName(c)) programSettings().chooseSeparator(c);
  // The connections are made once and outlast a change of store: put() looks up the current one at
  // each call. A second set would write every change twice.
  static bool connected = false;
  if (connected) return;
  connected = true;
  QObject::connect(&programSettings(), &ProgramSettings::workingFolderChanged,
                   [] { put(kFolder, programSettings().workingFolder()); });
  QObject::connect(&programSettings(), &ProgramSettings::separatorChanged,
                   [] { put(kSeparator, separatorName(programSettings().separatorChoice())); });
}

}  // namespace

void useUserSettings() {
  open(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("SimEnsayo"),
                                   QStringLiteral("SimEnsayo")));
}

void useSettingsFile(const QString& path) {
  open(path.isEmpty() ? nullptr : std::make_unique<QSettings>(path, QSettings::IniFormat));
}

void rememberWindowSize(QWidget& window) {
  if (store()) {
    QSize size = store()->value(sizeKey(window)).toSize();
    if (size.isValid()) {
      // The minimum size is applied last and wins over the screen. A stored 3000x900 on a screen
      // with 1920x1040 free becomes 1920x900.
      if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
      window.resize(size.expandedTo(window.minimumSize()));
    }
  }
  new SizeKeeper(window);
}

QStringList recentDesigns() {
  QStringList kept;
  if (!store()) return kept;
  for (const QString& path : store()->value(kRecent).toStringList())
    if (QFileInfo::exists(path) && kept.size() < kRecentDesigns) kept.append(path);
  return kept;
}

void addRecentDesign(const QString& path) {
  if (!store()) return;
  const QString full = QFileInfo(path).absoluteFilePath();
  QStringList list = store()->value(kRecent).toStringList();
  // Removing the path before putting it first keeps it from appearing twice: adding c to a, b, c
  // gives c, a, b. The absolute path makes different relative spellings match.
  list.removeAll(full);
  list.prepend(full);
  while (list.size() > kRecentDesigns) list.removeLast();
  put(kRecent, list);
}

}  // namespace simensayo::ui
