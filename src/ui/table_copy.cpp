/*
 * Turns table cells and blank-aligned text into tab-separated lines and wires both conversions to
 * copy actions. The two makeCopyable overloads give a widget its copy and select-all actions,
 * which also form its context menu. The selection is read when the action fires, so nothing is
 * kept between copies.
 */
#include "ui/table_copy.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <set>

namespace simensayo::ui {
namespace {

// A cell's text on one line of its own: a tab or a line break inside it
// would split it.
QString cellText(const QString& text) {
  QString s = text;
  s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
  return s;
}

}  // namespace

QString selectedCellsAsTsv(const QTableWidget& table) {
  // The sets drop duplicates and sort, so the order of selection does not matter. Selecting (2,3)
  // and then (0,1) gives rows 0, 2 and columns 1, 3.
  std::set<int> rows, columns;
  for (const QTableWidgetItem* item : table.selectedItems()) {
    rows.insert(item->row());
    columns.insert(item->column());
  }
  // selectedItems() lists just the cells that hold an item, so a selection of cells without one
  // also copies the whole table.
  if (rows.empty()) {
    for (int r = 0; r < table.rowCount(); ++r) rows.insert(r);
    for (int k = 0; k < table.columnCount(); ++k) columns.insert(k);
  }
  QString out;
  // Calls `text` with each chosen column's index. Tabs go between cells, never after the last, so
  // header and data rows have the same number of fields.
  auto line = [&](auto text) {
    bool first = true;
    for (int k : columns) {
      if (!first) out += u'\t';
      first = false;
      out += cellText(text(k));
    }
    out += u'\n';
  };
  // A column without a header item is named by its position from 1: column 0 becomes "1".
  line([&](int k) {
    const QTableWidgetItem* h = table.horizontalHeaderItem(k);
    return h ? h->text() : QString::number(k + 1);
  });
  for (int r : rows)
    line([&](int k) {
      const QTableWidgetItem* item = table.item(r, k);
      // The copied block is the full grid of chosen rows and columns. With (0,0) and (1,1)
      // selected, (0,1) and (1,0) come out empty, which keeps the others under their headers.
      return item && (item->isSelected() || table.selectedItems().isEmpty()) ? item->text() : QString();
    });
  return out;
}

void makeCopyable(QTableWidget* table) {
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectItems);
  table->setFocusPolicy(Qt::StrongFocus);
  auto* copy = new QAction(QStringLiteral("&Copiar"), table);
  copy->setObjectName(QStringLiteral("mnuCopiarTabla"));
  copy->setShortcut(QKeySequence::Copy);
  // The shortcut answers while the table itself has the focus, so several tables in one window do
  // not compete for Ctrl+C.
  copy->setShortcutContext(Qt::WidgetShortcut);
  // The table is both the action's parent and the connection's context, so the captured pointer is
  // not used after the table is gone.
  QObject::connect(copy, &QAction::triggered, table,
                   [table] { QGuiApplication::clipboard()->setText(selectedCellsAsTsv(*table)); });
  auto* all = new QAction(QStringLiteral("Seleccionar &todo"), table);
  all->setObjectName(QStringLiteral("mnuSeleccionarTabla"));
  all->setShortcut(QKeySequence::SelectAll);
  all->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(all, &QAction::triggered, table, [table] { table->selectAll(); });
  table->addAction(copy);
  table->addAction(all);
  table->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QString paddedTextAsTsv(const QString& text) {
  // Single blanks stay inside a cell: "Media 1   0,5" becomes "Media 1", a tab and "0,5".
  static const QRegularExpression gap(QStringLiteral(" {2,}"));
  QString out;
  for (QString line : text.split(u'\n')) {
    while (line.endsWith(u' ')) line.chop(1);
    line.replace(u'\t', u' ');
    // A line that starts with blanks starts with an empty cell.
    if (line.startsWith(QStringLiteral("  "))) line = u'\t' + line.trimmed();
    // Runs after the leading blanks have become one tab, so "    n  m" gives an empty cell, "n"
    // and "m".
    out += line.replace(gap, QStringLiteral("\t")) + u'\n';
  }
  return out;
}

void makeCopyable(QPlainTextEdit* box) {
  auto* copy = new QAction(QStringLiteral("&Copiar"), box);
  copy->setObjectName(QStringLiteral("mnuCopiarTexto"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(copy, &QAction::triggered, box, [box] {
    QString text = box->textCursor().selectedText();
    // The selection's line breaks are paragraph separators.
    text.replace(QChar::ParagraphSeparator, u'\n');
    // The test follows the separator replacement, and an empty selection falls back to the whole
    // text.
    if (text.isEmpty()) text = box->toPlainText();
    QGuiApplication::clipboard()->setText(paddedTextAsTsv(text));
  });
  auto* all = new QAction(QStringLiteral("Seleccionar &todo"), box);
  all->setObjectName(QStringLiteral("mnuSeleccionarTexto"));
  QObject::connect(all, &QAction::triggered, box, [box] { box->selectAll(); });
  box->addAction(copy);
  box->addAction(all);
  box->setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace simensayo::ui
