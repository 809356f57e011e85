#include "ui/window_status.h"

#include <QActionGroup>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>

#include "ui/appearance.h"
#include "ui/plot_window.h"
#include "ui/program_settings.h"

namespace simensayo::ui {
namespace {

WindowStatus::FolderChooser& folderChooser() {
  static WindowStatus::FolderChooser chooser;
  return chooser;
}

QString linesText(qint64 lines) {
  return lines == 1 ? QStringLiteral("1 línea") : QStringLiteral("%1 líneas").arg(lines);
}

}  // namespace

WindowStatus::WindowStatus(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("statusBar"));
  setFont(baseFont());
  setSizeGripEnabled(false);

  plotButton_ = new QPushButton(QStringLiteral("Ver gráfico"), this);
  plotButton_->setObjectName(QStringLiteral("cmdGrafico"));
  plotButton_->setFont(baseFont());
  plotButton_->setAutoDefault(false);
  plotButton_->setEnabled(false);
  plotButton_->setToolTip(QStringLiteral("Trayectorias y medias de la réplica 1 del último fichero escrito"));
  plotButton_->hide();  // shown in the windows whose runs write a data file
  addPermanentWidget(plotButton_);
  connect(plotButton_, &QPushButton::clicked, this, [this] { showPlot(); });

  folder_ = new QPushButton(this);
  folder_->setObjectName(QStringLiteral("cmdCarpeta"));
  folder_->setFlat(true);
  folder_->setFont(baseFont());
  folder_->setAutoDefault(false);
  addPermanentWidget(folder_);

  separator_ = new QPushButton(this);
  separator_->setObjectName(QStringLiteral("cmdSeparador"));
  separator_->setFlat(true);
  separator_->setAutoDefault(false);
  separator_->setFont(baseFont());
  auto* menu = new QMenu(separator_);
  auto* group = new QActionGroup(menu);
  struct Entry {
    SeparatorChoice choice;
    const char* name;
  };
  for (const Entry& e : {Entry{SeparatorChoice::System, "sepSistema"},
                         Entry{SeparatorChoice::Comma, "sepComa"},
                         Entry{SeparatorChoice::Point, "sepPunto"}}) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(e.name));
    a->setCheckable(true);
    a->setData(static_cast<int>(e.choice));
    group->addAction(a);
    connect(a, &QAction::triggered, this,
            [choice = e.choice] { programSettings().chooseSeparator(choice); });
  }
  separator_->setMenu(menu);
  addPermanentWidget(separator_);

  connect(&programSettings(), &ProgramSettings::separatorChanged, this, [this] { showSeparator(); });
  connect(&programSettings(), &ProgramSettings::workingFolderChanged, this, [this] { showFolder(); });
  connect(folder_, &QPushButton::clicked, this, [this] { chooseFolder(); });
  showSeparator();
  showFolder();
}

void WindowStatus::showSeparator() {
  const ProgramSettings& s = programSettings();
  separator_->setText(QStringLiteral("Separador decimal: %1").arg(quotedSeparator(s.regional().decimal)));
  separator_->setToolTip(
      QStringLiteral("Separador decimal con el que se leen los campos y se escriben los ficheros"));
  for (QAction* a : separator_->menu()->actions()) {
    const auto choice = static_cast<SeparatorChoice>(a->data().toInt());
    switch (choice) {
      case SeparatorChoice::System:
        a->setText(QStringLiteral("El del sistema (%1)").arg(quotedSeparator(s.systemRegional().decimal)));
        break;
      case SeparatorChoice::Comma: a->setText(QStringLiteral("Coma (',')")); break;
      case SeparatorChoice::Point: a->setText(QStringLiteral("Punto ('.')")); break;
    }
    a->setChecked(choice == s.separatorChoice());
  }
}

void WindowStatus::showFolder() {
  const QString folder = programSettings().workingFolder();
  const QString text = QStringLiteral("Carpeta de trabajo: ") + folder;
  folder_->setText(fontMetrics().elidedText(text, Qt::ElideMiddle, 360));
  folder_->setToolTip(text + QStringLiteral("\nLas rutas relativas se toman desde aquí; pulse para cambiarla."));
}

void WindowStatus::chooseFolder() {
  const QString current = programSettings().workingFolder();
  const QString chosen =
      folderChooser() ? folderChooser()(window(), current)
                      : QFileDialog::getExistingDirectory(window(), QStringLiteral("Carpeta de trabajo"),
                                                          current);
  if (chosen.isEmpty()) return;
  if (!programSettings().setWorkingFolder(chosen))
    showMessage(QStringLiteral("No se puede usar la carpeta %1").arg(chosen));
}

void WindowStatus::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

void WindowStatus::showWritten(const QString& absolutePath, qint64 lines) {
  showMessage(QStringLiteral("Escrito %1: %2").arg(absolutePath, linesText(lines)));
}

void WindowStatus::showCancelled(const QString& absolutePath, qint64 lines) {
  showMessage(QStringLiteral("Cancelado: %1 conserva %2 enteras").arg(absolutePath, linesText(lines)));
}

void WindowStatus::showCancelledBeforeWriting(const QString& absolutePath, bool fileExists) {
  showMessage(fileExists ? QStringLiteral("Cancelado: %1 sigue como estaba").arg(absolutePath)
                         : QStringLiteral("Cancelado: no se ha escrito %1").arg(absolutePath));
}

void WindowStatus::setPlottable(const QString& absolutePath, DataFileKind kind,
                                const WindowState& window, const RegionalSettings& regional) {
  plottable_.emplace(Plottable{absolutePath, kind, window, regional});
  plotButton_->show();
  plotButton_->setEnabled(true);
  if (plotWindow_) refreshPlot();
}

PlotWindow* WindowStatus::showPlot() {
  if (!plottable_) return nullptr;
  if (!plotWindow_) {
    // A child of the window, so that a modal window's plot answers too.
    plotWindow_ = new PlotWindow(window());
    plotWindow_->setAttribute(Qt::WA_DeleteOnClose);
  }
  refreshPlot();
  plotWindow_->show();
  plotWindow_->raise();
  plotWindow_->activateWindow();
  return plotWindow_;
}

void WindowStatus::refreshPlot() {
  const Plottable& p = *plottable_;
  plotWindow_->showPlot(readTrialPlot(p.path, p.kind, p.window, p.regional), p.path);
}

void WindowStatus::showScriptsWritten(const QString& absolutePrefix) {
  showMessage(QStringLiteral("Escritos los ficheros de script %1Funcio*.vbs").arg(absolutePrefix));
}

WindowStatus* windowStatus(QWidget* window) {
  return window ? window->findChild<WindowStatus*>(QStringLiteral("statusBar")) : nullptr;
}

qint64 countLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  qint64 lines = 0;
  QByteArray chunk;
  while (!(chunk = f.read(1 << 20)).isEmpty()) lines += chunk.count('\n');
  return lines;
}

}  // namespace simensayo::ui
