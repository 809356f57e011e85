#pragma once
// The status bar of every window: what the last run wrote ("Escrito
// /home/ana/ensayo/Simulacion.txt: 302 líneas"), the decimal separator in use
// with a menu to choose it, and the working folder, which a click changes.

#include <functional>
#include <optional>

#include <QPointer>
#include <QStatusBar>

#include "common/window_state.h"
#include "ui/trial_plot.h"

class QPushButton;

namespace simensayo::ui {

class PlotWindow;

class WindowStatus final : public QStatusBar {
 public:
  explicit WindowStatus(QWidget* parent = nullptr);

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

  // What a click on the folder button does; the folder dialog unless a test
  // answers for the user.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;
  static void setFolderChooser(FolderChooser chooser);

 private:
  void showSeparator();
  void showFolder();
  void chooseFolder();

  QPushButton* separator_;
  QPushButton* folder_;
  QPushButton* plotButton_;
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

}  // namespace simensayo::ui
