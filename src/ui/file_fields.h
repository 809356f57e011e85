#pragma once
// The windows' file fields (the data file, the results file, the scripts'
// folder) with a "…" button beside each that opens the desktop's file dialog
// on the name the field holds now.

#include <QString>
#include <functional>
#include <vector>

#include "ui/keyboard_order.h"

class QHBoxLayout;
class QWidget;

namespace simensayo::ui {

class FormControls;

enum class FileFieldKind {
  DataFile,       // txtBaseDatos: a file of the data format optFormato chooses
  ResultsFile,    // txtResultados: a CSV file
  CurveFile,      // txtCurva: a CSV file
  ScriptsFolder,  // txtPath: a folder, taken as the prefix of the script files' names
};

// The field, made through controls, and its "…" button (named
// "cmdExaminar" + the field's name without "txt": cmdExaminarBaseDatos).
QHBoxLayout* fileField(FormControls& controls, const QString& field, FileFieldKind kind);

// The data file's format: an option per data format (kDataFormats), with
// its caption; and their Tab stops, the first asking for `letter`.
QHBoxLayout* dataFormatRow(FormControls& controls);
std::vector<TabStop> dataFormatStops(char letter);

// Once the user picks a format, a data file named with another format's
// ending (*.txt, *.csv) takes the chosen one's; a name with any other ending
// stays as typed. Only the user's clicks do this, so a design put into the
// window keeps its names.
void followFormatInFileName(FormControls& controls);

// What the "…" buttons ask of the user.
struct FileRequest {
  QString caption;   // the dialog's title
  QString proposed;  // the current name, with its full path
  QString filter;    // "CSV (*.csv)"; empty for a folder
  bool folder = false;
  bool open = false;  // a file to read (a design), not one to write
};
// The desktop's dialog unless a test answers for the user; an empty answer
// changes nothing.
using FileChooser = std::function<QString(const FileRequest& request)>;
void setFileChooser(FileChooser chooser);
// The answer to a request: the test's chooser, or the desktop's dialog.
QString askForFile(QWidget* parent, const FileRequest& request);

}  // namespace simensayo::ui
