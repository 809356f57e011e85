#pragma once
// The status bar of every window: what the last run wrote ("Escrito
// /home/ana/ensayo/Simulacion.txt: 302 líneas") with "Abrir" and "Abrir
// carpeta" beside it, "Ver gráfico" and "Ver resultados" for the last run's
// data and study, the decimal separator in use with a menu to choose it, and
// the working folder, which a click changes.

#include <QPointer>
#include <QStatusBar>
#include <QUrl>
#include <functional>
#include <optional>

#include "common/window_state.h"
#include "ui/trial_plot.h"

class QPushButton;

class QFontMetrics;

namespace simensayo::ui {

class PlotWindow;

class WindowStatus final : public QStatusBar {
 public:
  explicit WindowStatus(QWidget* parent = nullptr);

  // The bar's message, kept whole: the bar shows it shortened in its middle
  // where it is longer than the room the buttons leave ("Escrito
  // /home/ana/…/Simulacion.txt: 302 líneas"), and whole in its tooltip.
  // They stand for QStatusBar's own, which every caller reaches through here.
  void showMessage(const QString& message);
  void clearMessage() { showMessage(QString()); }
  QString currentMessage() const { return message_; }

  // A data file complete after a run.
  void showWritten(const QString& absolutePath, qint64 lines);
  // A run cancelled by the user: the file keeps the whole lines written.
  void showCancelled(const QString& absolutePath, qint64 lines);
  // A run cancelled before it opened its data file.
  void showCancelledBeforeWriting(const QString& absolutePath, bool fileExists);
  // The data file of the last successful run, with the texts it was bound from
  // and the separators it was written with: "Ver gráfico" plots its first
  // replicate, and an open plot window shows the new run at once.
  void setPlottable(const QString& absolutePath, DataFileKind kind, const WindowState& window,
                    const RegionalSettings& regional);
  // The plot window, opened (or brought up) with the last run's data.
  PlotWindow* showPlot();

  // The script files, written under the folder prefix.
  void showScriptsWritten(const QString& absolutePrefix);
  // Any other message about a file just written (a study's results file):
  // "Abrir" and "Abrir carpeta" open it and its folder.
  void showFileWritten(const QString& message, const QString& absolutePath);
  // The message shown with a note after it ("... . Aviso: ..."); what the
  // message offered (Abrir, Abrir carpeta) stays with it.
  void appendNote(const QString& note);

  // The window that shows the last study's result (the power study's, say):
  // "Ver resultados" brings it up again once it has been closed.
  void setResultWindow(QWidget* result);
  // The result window, shown and raised; null before any.
  QWidget* showResult();

  // What "Abrir" and "Abrir carpeta" do with the file's or folder's address:
  // the desktop's default application unless a test answers. Returns false
  // when nothing could open it.
  using DesktopOpener = std::function<bool(const QUrl& url)>;
  static void setDesktopOpener(DesktopOpener opener);

  // What a click on the folder button does; the folder dialog unless a test
  // answers for the user.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;
  static void setFolderChooser(FolderChooser chooser);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitMessage();
  void showSeparator();
  void showFolder();
  void chooseFolder();
  // The message with "Abrir" (when file is given) and "Abrir carpeta" beside
  // it, until the next message.
  void showOffering(const QString& message, const QString& file, const QString& folder);
  void open(const QString& path);

  QPushButton* separator_;
  QPushButton* folder_;
  QPushButton* plotButton_;
  QPushButton* openButton_;
  QPushButton* openFolderButton_;
  QPushButton* resultButton_;
  QString message_;
  QString offered_;  // the message the open buttons go with
  QString offeredFile_, offeredFolder_;
  QPointer<QWidget> result_;
  struct Plottable {
    QString path;
    DataFileKind kind;
    WindowState window;
    RegionalSettings regional;
  };
  std::optional<Plottable> plottable_;
  QPointer<PlotWindow> plotWindow_;
  void refreshPlot();
};

// The status bar of the window, nullptr when it has none.
WindowStatus* windowStatus(QWidget* window);

// The whole lines of a text file (its line feeds); 0 when it cannot be read.
qint64 countLines(const QString& path);

// The message in `width` pixels: its longest path elided in the middle first
// (what follows it kept), then the end.
QString fittedMessage(const QFontMetrics& fm, const QString& message, int width);

}  // namespace simensayo::ui
