/*
 * Keeps a window's last message and the actions that go with it: opening the written file or its
 * folder, plotting a data file, bringing back a result. Messages pass through showMessage, which
 * shows the open buttons while the text equals the one last offered, and fitMessage draws as much
 * of it as the width allows. The folder and separator buttons mirror the shared program settings
 * and are refreshed by their signals, so the bars of several windows agree. The plot and result
 * windows are reached through the bar but live as windows of their own.
 */
#include "ui/window_status.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "scripts/script_files.h"
#include "ui/appearance.h"
#include "ui/plot_window.h"
#include "ui/program_settings.h"
#include "ui/stored_settings.h"
#include "ui/texts.h"
#include "ui/window_frame.h"

namespace simensayo::ui {
namespace {

// One chooser shared by all status bars. It starts empty, which makes chooseFolder use Qt's
// dialog.
WindowStatus::FolderChooser& folderChooser() {
  static WindowStatus::FolderChooser chooser;
  return chooser;
}

// Shared in the same way; while empty, open() goes to QDesktopServices.
WindowStatus::DesktopOpener& desktopOpener() {
  static WindowStatus::DesktopOpener opener;
  return opener;
}

// The button starts hidden and is shown by the method that gives it something to act on. The bar
// is its parent and owns it.
QPushButton* statusButton(QStatusBar* bar, const char* name, const QString& text) {
  auto* b = new QPushButton(text, bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setFont(baseFont());
  b->setAutoDefault(true);
  b->hide();
  return b;
}

// Zero takes the plural form; 1 alone takes the singular.
QString linesText(qint64 lines) {
  return lines == 1 ? QStringLiteral("1 línea") : QStringLiteral("%1 líneas").arg(groupedCount(lines));
}

}  // namespace

// The widgets, menu included, must exist before the closing calls to showSeparator and showFolder,
// which fill in their texts.
WindowStatus::WindowStatus(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("statusBar"));
  setFont(baseFont());
  setSizeGripEnabled(false);

  openButton_ = statusButton(this, "cmdAbrir", QStringLiteral("Abrir"));
  openButton_->setToolTip(QStringLiteral("Abrir el fichero escrito con la aplicación del escritorio"));
  addPermanentWidget(openButton_);
  // The path is read at the click, so the button opens the file offered last.
  connect(openButton_, &QPushButton::clicked, this, [this] { open(offeredFile_); });
  openFolderButton_ = statusButton(this, "cmdAbrirCarpeta", QStringLiteral("Abrir carpeta"));
  openFolderButton_->setToolTip(QStringLiteral("Abrir la carpeta del fichero escrito"));
  addPermanentWidget(openFolderButton_);
  connect(openFolderButton_, &QPushButton::clicked, this, [this] { open(offeredFolder_); });

  plotButton_ = statusButton(this, "cmdGrafico", QStringLiteral("Ver gráfico"));
  plotButton_->setEnabled(false);
  plotButton_->setToolTip(QStringLiteral("Trayectorias y medias de la réplica 1 del último fichero escrito"));
  addPermanentWidget(plotButton_);
  connect(plotButton_, &QPushButton::clicked, this, [this] { showPlot(); });

  resultButton_ = statusButton(this, "cmdResultados", QStringLiteral("Ver resultados"));
  resultButton_->setToolTip(QStringLiteral("Volver a mostrar el resultado del último estudio"));
  addPermanentWidget(resultButton_);
  connect(resultButton_, &QPushButton::clicked, this, [this] { showResult(); });

  folder_ = new QPushButton(this);
  folder_->setObjectName(QStringLiteral("cmdCarpeta"));
  folder_->setFlat(true);
  folder_->setFont(baseFont());
  folder_->setAutoDefault(true);
  addPermanentWidget(folder_);

  separator_ = new QPushButton(this);
  separator_->setObjectName(QStringLiteral("cmdSeparador"));
  separator_->setFlat(true);
  separator_->setAutoDefault(true);
  separator_->setFont(baseFont());
  auto* menu = new QMenu(separator_);
  // An action group is exclusive by default, so checking one separator unchecks the others.
  auto* group = new QActionGroup(menu);
  struct Entry {
    SeparatorChoice choice;
    const char* name;
  };
  for (const Entry& e : {Entry{SeparatorChoice::System, "sepSistema"}, Entry{SeparatorChoice::Comma, "sepComa"},
                         Entry{SeparatorChoice::Point, "sepPunto"}}) {
    // The text is left empty here because the system entry names the current system separator;
    // showSeparator writes it.
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(e.name));
    a->setCheckable(true);
    a->setData(static_cast<int>(e.choice));
    group->addAction(a);
    // The choice is captured by value, since `e` belongs to a temporary list. The label is not
    // touched here: it follows when separatorChanged arrives.
    connect(a, &QAction::triggered, this, [choice = e.choice] { programSettings().chooseSeparator(choice); });
  }
  separator_->setMenu(menu);
  addPermanentWidget(separator_);

  // With `this` as context, the connections to the long-lived settings end when the bar is
  // destroyed.
  connect(&programSettings(), &ProgramSettings::separatorChanged, this, [this] { showSeparator(); });
  connect(&programSettings(), &ProgramSettings::workingFolderChanged, this, [this] { showFolder(); });
  connect(folder_, &QPushButton::clicked, this, [this] { chooseFolder(); });
  showSeparator();
  showFolder();
}

void WindowStatus::showSeparator() {
  const ProgramSettings& s = programSettings();
  separator_->setText(QStringLiteral("Separador decimal (ficheros): %1").arg(quotedSeparator(s.regional().decimal)));
  separator_->setToolTip(
      QStringLiteral("El separador decimal con el que se escriben los números de los ficheros (datos, resultados, "
                     "curva y diseños). Los campos de la ventana no cambian de lectura: una marca ámbar señala el "
                     "campo que se lee de otro modo del que parece."));
  // Each action carries its choice as an int in data(), put there by the constructor, and is cast
  // back here.
  for (QAction* a : separator_->menu()->actions()) {
    const auto choice = static_cast<SeparatorChoice>(a->data().toInt());
    switch (choice) {
      case SeparatorChoice::System:
        a->setText(QStringLiteral("El del sistema (%1)").arg(quotedSeparator(s.systemRegional().decimal)));
        break;
      case SeparatorChoice::Comma:
        a->setText(QStringLiteral("Coma (',')"));
        break;
      case SeparatorChoice::Point:
        a->setText(QStringLiteral("Punto ('.')"));
        break;
    }
    // setChecked does not emit triggered, so refreshing the marks cannot call chooseSeparator
    // again.
    a->setChecked(choice == s.separatorChoice());
  }
}

void WindowStatus::showFolder() {
  const QString folder = programSettings().workingFolder();
  const QString text = QStringLiteral("Carpeta de trabajo: ") + folder;
  // At most 260 pixels, losing the middle so that the start and the last folders stay readable;
  // the tooltip has the whole path.
  folder_->setText(fontMetrics().elidedText(text, Qt::ElideMiddle, 260));
  folder_->setToolTip(text + QStringLiteral("\nLas rutas relativas se toman desde aquí; pulse para cambiarla."));
}

void WindowStatus::chooseFolder() {
  const QString current = programSettings().workingFolder();
  const QString chosen =
      folderChooser() ? folderChooser()(window(), current)
                      : QFileDialog::getExistingDirectory(window(), QStringLiteral("Carpeta de trabajo"), current);
  // An empty answer means the choice was cancelled, and the folder stays.
  if (chosen.isEmpty()) return;
  // On success nothing is shown here, as workingFolderChanged updates the button.
  if (!programSettings().setWorkingFolder(chosen))
    showMessage(QStringLiteral("No se puede usar la carpeta %1").arg(chosen));
}

// Applies to all status bars at once; an empty function brings Qt's dialog back.
void WindowStatus::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }

void WindowStatus::setDesktopOpener(DesktopOpener opener) { desktopOpener() = std::move(opener); }

// message_ and the tooltip keep the whole text, because the visible one may be shortened and is
// computed again at each resize.
void WindowStatus::showMessage(const QString& message) {
  message_ = message;
  setToolTip(message);
  // The buttons go with their message only.
  const bool offered = !message.isEmpty() && message == offered_;
  // Scripts are offered with a folder but no file, so then this button stays hidden and the
  // folder's appears.
  openButton_->setVisible(offered && !offeredFile_.isEmpty());
  openFolderButton_->setVisible(offered);
  fitMessage();
  // Once the buttons have taken their places.
  QTimer::singleShot(0, this, [this] { fitMessage(); });
}

// Returns the message unchanged when it fits; otherwise shortens its longest path first and cuts
// the end as a last resort.
QString fittedMessage(const QFontMetrics& fm, const QString& message, int width) {
  if (fm.horizontalAdvance(message) <= width) return message;
  // The longest path gives up its middle first, so that what is said of it
  // (the lines written, the replicates kept) stays in view.
  static const QRegularExpression path(QStringLiteral("[^\\s]*/[^\\s]*"));
  // A path here is a run without blanks that contains a slash, so one with blanks in it is seen in
  // pieces. On equal lengths the first is kept.
  QRegularExpressionMatch longest;
  for (QRegularExpressionMatchIterator it = path.globalMatch(message); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (!longest.hasMatch() || m.capturedLength() > longest.capturedLength()) longest = m;
  }
  QString fitted = message;
  if (longest.hasMatch()) {
    const int excess = fm.horizontalAdvance(message) - width;
    // For a 600-pixel message in 450, the excess is 150, and a 400-pixel path gets 250. A
    // 100-pixel path would get -50, so the width of eight ellipses is the least it is given.
    const int room = std::max(fm.horizontalAdvance(longest.captured()) - excess, fm.horizontalAdvance(u'…') * 8);
    fitted.replace(longest.capturedStart(), longest.capturedLength(),
                   fm.elidedText(longest.captured(), Qt::ElideMiddle, room));
  }
  return fm.elidedText(fitted, Qt::ElideRight, width);
}

// The calls name QStatusBar because this class's showMessage would overwrite message_ with the
// shortened text and call fitMessage again without end.
void WindowStatus::fitMessage() {
  if (message_.isEmpty()) {
    QStatusBar::clearMessage();
    return;
  }
  // The text ends 12 pixels before the leftmost visible child. In a bar 800 wide with that child
  // at x 500, room is min(788, 488) = 488.
  int room = width() - 12;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible() && w->x() > 0) room = std::min(room, w->x() - 12);
  // The floor of 40 pixels keeps the width positive when the buttons fill the bar.
  QStatusBar::showMessage(fittedMessage(fontMetrics(), message_, std::max(room, 40)));
}

void WindowStatus::resizeEvent(QResizeEvent* event) {
  // The base class places the buttons first; fitMessage measures from their positions.
  QStatusBar::resizeEvent(event);
  fitMessage();
}

// The offer is stored before showMessage, which compares the message with offered_ to decide on
// the buttons.
void WindowStatus::showOffering(const QString& message, const QString& file, const QString& folder) {
  offered_ = message;
  offeredFile_ = file;
  offeredFolder_ = folder;
  showMessage(message);
}

// "Escrito a" with the note "b" becomes "Escrito a. b". If the message was the offered one,
// offered_ must change with it before showMessage, or the open buttons would vanish.
void WindowStatus::appendNote(const QString& note) {
  const bool offered = !message_.isEmpty() && message_ == offered_;
  const QString shown = message_.isEmpty() ? note : QStringLiteral("%1. %2").arg(message_, note);
  if (offered) offered_ = shown;
  showMessage(shown);
}

void WindowStatus::open(const QString& path) {
  const QUrl url = QUrl::fromLocalFile(path);
  const bool opened = desktopOpener() ? desktopOpener()(url) : QDesktopServices::openUrl(url);
  // The failure text differs from the offered one, so it also takes the open buttons away.
  if (!opened) showMessage(QStringLiteral("No se ha podido abrir %1").arg(path));
}

void WindowStatus::showWritten(const QString& absolutePath, qint64 lines) {
  showOffering(QStringLiteral("Escrito %1: %2").arg(absolutePath, linesText(lines)), absolutePath,
               QFileInfo(absolutePath).absolutePath());
}

void WindowStatus::showFileWritten(const QString& message, const QString& absolutePath) {
  showOffering(message, absolutePath, QFileInfo(absolutePath).absolutePath());
}

void WindowStatus::setResultWindow(QWidget* result) {
  result_ = result;
  // Null hides the button again.
  resultButton_->setVisible(result != nullptr);
}

QWidget* WindowStatus::showResult() {
  // Null tells the caller there is no result to show. A result that was closed but merely hidden
  // comes back with its contents.
  if (!result_) return nullptr;
  result_->show();
  result_->raise();
  result_->activateWindow();
  return result_;
}

void WindowStatus::showCancelled(const QString& absolutePath, qint64 lines) {
  // Goes through showMessage and not showOffering, so a cancelled run does not offer its file.
  showMessage(QStringLiteral("Cancelado: %1 conserva %2 enteras").arg(absolutePath, linesText(lines)));
}

void WindowStatus::showCancelledBeforeWriting(const QString& absolutePath, bool fileExists) {
  showMessage(fileExists ? QStringLiteral("Cancelado: %1 sigue como estaba").arg(absolutePath)
                         : QStringLiteral("Cancelado: no se ha escrito %1").arg(absolutePath));
}

void WindowStatus::setPlottable(const QString& absolutePath, DataFileKind kind, const WindowState& window,
                                const RegionalSettings& regional) {
  plottable_.emplace(Plottable{absolutePath, kind, window, regional});
  plotButton_->show();
  plotButton_->setEnabled(true);
  // A plot already open is redrawn for the new run; a closed one is not opened.
  if (plotWindow_) refreshPlot();
}

// Returns null before the first setPlottable. Each call reads the data file again, also when the
// window is already open.
PlotWindow* WindowStatus::showPlot() {
  if (!plottable_) return nullptr;
  bool opening = false;
  if (!plotWindow_) {
    // A child of the window, so that a modal window's plot answers too.
    plotWindow_ = new PlotWindow(window());
    plotWindow_->setAttribute(Qt::WA_DeleteOnClose);
    closeWithKeys(*plotWindow_);
    // The stored size is applied before centring, which depends on the window's size.
    rememberWindowSize(*plotWindow_);
    opening = true;
  }
  refreshPlot();
  if (opening) centreOnParent(*plotWindow_);
  plotWindow_->show();
  plotWindow_->raise();
  plotWindow_->activateWindow();
  return plotWindow_;
}

// Needs both plottable_ and plotWindow_, which showPlot and setPlottable make sure of before
// calling.
void WindowStatus::refreshPlot() {
  const Plottable& p = *plottable_;
  plotWindow_->showPlot(readTrialPlot(p.path, p.kind, p.window, p.regional), p.path);
  plotWindow_->setSaveName(p.path);
}

void WindowStatus::showScriptsWritten(const QString& absolutePrefix) {
  // The prefix's folder: all of it when it ends in '/', else up to the last '/'.
  const QString folder =
      absolutePrefix.endsWith(u'/') ? QDir::cleanPath(absolutePrefix) : QFileInfo(absolutePrefix).absolutePath();
  // Each file by its whole path, in the order they are written.
  QStringList files;
  // The names are joined straight to the prefix: "/tmp/a_" gives files in /tmp starting with "a_",
  // and "/tmp/a/" gives files inside /tmp/a.
  for (const char16_t* script : {kCondicioFile, kInicialitzacioFile, kIteracioFile, kTempsSaltFile})
    files << absolutePrefix + toQString(script);
  showOffering(QStringLiteral("Escritos los ficheros de script %1").arg(files.join(QStringLiteral(", "))), QString(),
               folder);
}

// Finds the bar by the object name its constructor sets, so the two must match. Null for a null
// window or one without a bar.
WindowStatus* windowStatus(QWidget* window) {
  return window ? window->findChild<WindowStatus*>(QStringLiteral("statusBar")) : nullptr;
}

// Counts line breaks in blocks of 1 MiB, so large files are not held whole in memory. Text after
// the last break is not counted: "a\nb" gives 1. A file that cannot be opened gives 0.
qint64 countLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  qint64 lines = 0;
  QByteArray chunk;
  while (!(chunk = f.read(1 << 20)).isEmpty()) lines += chunk.count('\n');
  return lines;
}

}  // namespace simensayo::ui
