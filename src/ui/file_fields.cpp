/*
 * Builds the rows in which a window's files and folders are typed or browsed for, and the row of
 * data format options. A browse button makes the box's text absolute, asks through askForFile and
 * writes the answer back in short form; a cancelled question leaves the box as it was. A handler
 * set with setFileChooser answers in place of the Qt dialogs. The chosen format decides the ending
 * offered for the data file, and followFormatInFileName, called once the box and the options
 * exist, changes the ending in the box when the user picks another format.
 */
#include "ui/file_fields.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string_view>

#include "common/data_format.h"
#include "ui/form_controls.h"
#include "ui/program_settings.h"
#include "ui/texts.h"

namespace simensayo::ui {
namespace {

FileChooser& fileChooser() {
  static FileChooser chooser;
  return chooser;
}

// A relative name is taken from the working folder, as the runs take it.
QString absolute(const QString& path) {
  return QDir::cleanPath(QDir(programSettings().workingFolder()).absoluteFilePath(path));
}

// A file inside the working folder keeps the short name a user would type.
QString asTyped(const QString& chosen) {
  // With the working folder /datos, /datos/sub/a.csv becomes "sub/a.csv", while /otros/a.csv would
  // be "../otros/a.csv" and keeps its full path. On Windows a file on another drive has no
  // relative name and comes back absolute.
  const QString relative = QDir(programSettings().workingFolder()).relativeFilePath(chosen);
  if (relative.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relative)) return chosen;
  return relative;
}

// The data format whose option is chosen; the default where none is.
const DataFormatName& chosenFormat(const FormControls& c) {
  // A window without these options falls through to the first format, so callers have an extension
  // in any case.
  for (const DataFormatName& f : kDataFormats)
    if (const auto* o = qobject_cast<QRadioButton*>(c.find(toQString(f.option))); o && o->isChecked()) return f;
  return kDataFormats[0];
}

QString ask(QWidget* parent, const FileRequest& r) { return askForFile(parent, r); }

void browseFile(FormControls& c, QLineEdit* box, FileFieldKind kind) {
  // The results and the curve are CSV files of their own.
  const bool table = kind == FileFieldKind::ResultsFile || kind == FileFieldKind::CurveFile;
  const DataFormatName& data = chosenFormat(c);
  const QString extension = table ? QStringLiteral(".csv") : QString::fromLatin1(data.extension);
  FileRequest r;
  r.caption = kind == FileFieldKind::ResultsFile ? QStringLiteral("Fichero de resultados")
              : kind == FileFieldKind::CurveFile ? QStringLiteral("Fichero de la curva de potencia")
                                                 : QStringLiteral("Fichero de datos");
  r.proposed = absolute(box->text());
  r.filter = (table ? QStringLiteral("CSV") : QString::fromUtf8(data.kind)) + QStringLiteral(" (*") + extension +
             QStringLiteral(");;Todos los ficheros (*)");
  QString chosen = ask(c.form(), r);
  if (chosen.isEmpty()) return;
  // "curva" becomes "curva.csv" for the curve; an ending the user typed is kept, whichever it is.
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += extension;
  box->setText(asTyped(chosen));
}

void browseFolder(FormControls& c, QPlainTextEdit* box) {
  // The text is a prefix: a folder ("ensayo/") or a folder and the start of
  // the files' names ("ensayo/s_"), which the new folder keeps.
  const QString text = box->toPlainText();
  const QString full = absolute(text);
  // Tested on the typed text because absolute() drops the final slash: "ensayo/" and "ensayo" give
  // the same full path but mean a folder and a file prefix.
  const bool bareFolder = text.isEmpty() || text.endsWith(u'/');
  FileRequest r;
  r.caption = QStringLiteral("Carpeta de los ficheros de script");
  r.proposed = bareFolder ? full : QFileInfo(full).path();
  r.folder = true;
  const QString chosen = ask(c.form(), r);
  if (chosen.isEmpty()) return;
  // For "ensayo/s_" the dialog starts in ensayo and the start is "s_"; choosing the folder nuevo
  // then gives "nuevo/s_".
  const QString start = bareFolder ? QString() : QFileInfo(full).fileName();
  QString folder = asTyped(QDir::cleanPath(chosen));
  // The working folder itself comes back as ".", which becomes an empty prefix: "s_" and not
  // "./s_".
  folder = folder == QStringLiteral(".") ? QString() : folder + u'/';
  box->setPlainText(folder + start);
}

// Letter case is ignored in the match, so "a.CSV" loses its ending to the new one; a name that
// ends otherwise is left alone.
void swapEnding(QLineEdit* box, const QString& from, const QString& to) {
  const QString name = box->text();
  if (name.endsWith(from, Qt::CaseInsensitive)) box->setText(name.left(name.size() - from.size()) + to);
}

}  // namespace

// The handler comes first, then `folder`, then `open`; with neither set the dialog asks for a name
// to save under. An empty answer means cancelled.
QString askForFile(QWidget* parent, const FileRequest& r) {
  if (fileChooser()) return fileChooser()(r);
  if (r.folder) return QFileDialog::getExistingDirectory(parent, r.caption, r.proposed);
  if (r.open) return QFileDialog::getOpenFileName(parent, r.caption, r.proposed, r.filter);
  return QFileDialog::getSaveFileName(parent, r.caption, r.proposed, r.filter);
}

void setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

QHBoxLayout* fileField(FormControls& c, const QString& field, FileFieldKind kind) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  QPushButton* browse = nullptr;
  // The field's name must begin with a three-letter prefix, which is cut off: "txtBaseDatos" gives
  // the button "cmdExaminarBaseDatos" and the caption "lblBaseDatos".
  const QString buttonName = QStringLiteral("cmdExaminar") + field.mid(3);
  // The data file's and the scripts' folder's captions; the study's files
  // have theirs over the row.
  if (kind == FileFieldKind::DataFile || kind == FileFieldKind::ScriptsFolder) {
    QLabel* caption =
        c.label(QStringLiteral("lbl") + field.mid(3),
                kind == FileFieldKind::DataFile ? QStringLiteral("Fichero de datos") : QStringLiteral("Carpeta"));
    row->addWidget(caption, 0, kind == FileFieldKind::ScriptsFolder ? Qt::AlignTop : Qt::Alignment());
  }
  if (kind == FileFieldKind::ScriptsFolder) {
    QPlainTextEdit* box = c.multiLineText(field);
    row->addWidget(box, 1);
    browse = c.button(buttonName, QStringLiteral("…"));
    // The multi-line box may be taller than the button, which stays level with its first line.
    row->addWidget(browse, 0, Qt::AlignTop);
    QObject::connect(browse, &QPushButton::clicked, box, [&c, box] { browseFolder(c, box); });
    browse->setToolTip(QStringLiteral("Elegir la carpeta de los ficheros de script"));
  } else {
    QLineEdit* box = c.text(field);
    row->addWidget(box, 1);
    browse = c.button(buttonName, QStringLiteral("…"));
    row->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, box, [&c, box, kind] { browseFile(c, box, kind); });
    browse->setToolTip(kind == FileFieldKind::ResultsFile ? QStringLiteral("Elegir el fichero de resultados")
                       : kind == FileFieldKind::CurveFile ? QStringLiteral("Elegir el fichero de la curva de potencia")
                                                          : QStringLiteral("Elegir el fichero de datos"));
  }
  // The font is set before the width is measured, since the width follows the ellipsis in that
  // font plus 20 pixels for the button's edges.
  browse->setFont(c.form()->font());
  browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("…")) + 20);
  return row;
}

QHBoxLayout* dataFormatRow(FormControls& c) {
  auto* row = new QHBoxLayout;
  for (const DataFormatName& f : kDataFormats) row->addWidget(c.option(toQString(f.option), toQString(f.caption)));
  row->addStretch();
  return row;
}

// The letter goes to the first option alone and the others get a zero: with 'f', the stops carry
// 'f', 0, 0 and so on.
std::vector<TabStop> dataFormatStops(char letter) {
  std::vector<TabStop> stops;
  for (const DataFormatName& f : kDataFormats)
    stops.push_back({toQString(f.option), {}, stops.empty() ? letter : char(0)});
  return stops;
}

// Without the data file's box nothing is connected, and a missing option ends the connecting
// there.
void followFormatInFileName(FormControls& c) {
  auto* box = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtBaseDatos")));
  if (!box) return;
  for (const DataFormatName& f : kDataFormats) {
    auto* option = qobject_cast<QRadioButton*>(c.find(toQString(f.option)));
    if (!option) return;
    // clicked comes from the user's choice and not from setChecked, so an option ticked by code
    // leaves the file name alone.
    QObject::connect(option, &QRadioButton::clicked, box, [box, to = f.extension] {
      // Tries the ending of each other format, so the name changes if it ends in one of them; an
      // ending of the user's own stays.
      for (const DataFormatName& other : kDataFormats)
        if (std::string_view(other.extension) != to)
          swapEnding(box, QString::fromLatin1(other.extension), QString::fromLatin1(to));
    });
  }
}

}  // namespace simensayo::ui
