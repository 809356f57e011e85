#pragma once
// Tables a person can select and copy: Ctrl+A selects every cell, Ctrl+C
// (and the context menu's "Copiar") puts the selected cells on the clipboard
// as tab-separated text, a line per row with the columns' headers first,
// which a spreadsheet splits into its cells.

#include <QString>

class QPlainTextEdit;
class QTableWidget;

namespace simensayo::ui {

// The table takes the focus, lets cells be selected and copies them.
void makeCopyable(QTableWidget* table);

// The selected cells (every cell when none is selected) as tab-separated
// lines, the headers of their columns first; each line ends with '\n'.
QString selectedCellsAsTsv(const QTableWidget& table);

// Text laid out in columns with blanks (the power summary) as tab-separated
// lines: two blanks or more between words part cells, and a line's leading
// blanks leave its first cell empty (a column header over the data).
QString paddedTextAsTsv(const QString& text);

// Ctrl+C (and "Copiar") in the read-only box copies its selection, or the
// whole text when nothing is selected, as paddedTextAsTsv.
void makeCopyable(QPlainTextEdit* box);

}  // namespace simensayo::ui
