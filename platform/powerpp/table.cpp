// Tables on a Qt table widget.
#include "powerpp/table.h"

#include "xvt/xvt_qt.h"

#include <QHeaderView>
#include <QTableWidget>

PP_DEFINE_TYPE(CTable, 5000075, "CTable", CNativeView::TypeInfo())
PP_DEFINE_TYPE(CTableTdiSource, 5000076, "CTableTdiSource", CNotifier::TypeInfo())

struct CTable::TableImpl {
    QTableWidget* widget = nullptr;
    // True while the table itself writes to the widget. Qt reports such writes through cellChanged
    // as well, and the handler must not take them for edits.
    bool quiet = false;
};

CTableTextInterpreter::CTableTextInterpreter(CTable* view, long, float, long, long, BOOLEAN, BOOLEAN) : view_(view) {}

void CTableTextInterpreter::FocusIn(const CTableCell& cell) {
    cell_ = cell;
    focused_ = TRUE;
}

void CTableTextInterpreter::FocusOut() { focused_ = FALSE; }

BOOLEAN CTableTextInterpreter::Key(int) { return FALSE; }

// ---------------------------------------------------------------------------
CTable::CTable(CSubview* enclosure, const CRect& frame, const CFont& font, long, long, long, long)
    : CNativeView(enclosure, frame, CTL_TABLE, 0), table_(std::make_unique<TableImpl>()) {
    table_->widget = static_cast<QTableWidget*>(GetNativeHandle());
    SetFont(font);
    // The widget counts from 0, the table from its first row and column: with firstRow_ 5, widget
    // row 2 is table row 7. A position without an item counts as empty text.
    QObject::connect(table_->widget, &QTableWidget::cellChanged, table_->widget, [this](int r, int c) {
        if (table_->quiet) return;
        const CTableCell cell{firstRow_ + r, firstCol_ + c};
        EditCell(cell, table_->widget->item(r, c) ? table_->widget->item(r, c)->text().toLatin1().toStdString() : "");
    });
    Place();
}

CTable::~CTable() = default;

void CTable::ITable(int policy, BOOLEAN, BOOLEAN, BOOLEAN, BOOLEAN, BOOLEAN, BOOLEAN, unsigned long) {
    // Only the policy is kept. Because the source is cleared here, SetSource has to come after
    // this call.
    policy_ = policy;
    source_ = nullptr;
}

void CTable::SetSource(CTableSource* source) {
    source_ = source;
    // Priming does not fill the grid; the cells are read by SetCellBounds or Refresh.
    if (source_) source_->Prime();
}

void CTable::SetInterpreter(CTableTextInterpreter* interpreter) { interpreter_.reset(interpreter); }

void CTable::SetCellBounds(int firstRow, int lastRow, int firstCol, int lastCol) {
    firstRow_ = firstRow;
    lastRow_ = lastRow;
    firstCol_ = firstCol;
    lastCol_ = lastCol;
    table_->quiet = true;
    // Both bounds are inclusive: rows 1 to 5 make 5 rows, and the initial 0 to -1 makes none. The
    // clamp keeps reversed bounds from giving a negative count.
    table_->widget->setRowCount(std::max(lastRow - firstRow + 1, 0));
    table_->widget->setColumnCount(std::max(lastCol - firstCol + 1, 0));
    table_->quiet = false;
    // Labels are stored under table numbers, so they must be put on the headers again when the
    // first row or column moves. Each call assigns to a key that already exists, so the map being
    // walked gains no entries.
    for (auto& [r, t] : rowLabels_) SetRowLabel(r, t);
    for (auto& [c, t] : colLabels_) SetColumnLabel(c, t);
    Refresh();
}

void CTable::SetRowLabel(int row, const RWCString& text) {
    rowLabels_[row] = text;
    // A label outside the current bounds stays in the map and appears once SetCellBounds takes its
    // row in.
    const int r = row - firstRow_;
    if (r >= 0 && r < table_->widget->rowCount())
        table_->widget->setVerticalHeaderItem(r, new QTableWidgetItem(QString::fromLatin1(text.data())));
}

void CTable::SetColumnLabel(int col, const RWCString& text) {
    colLabels_[col] = text;
    const int c = col - firstCol_;
    if (c >= 0 && c < table_->widget->columnCount())
        table_->widget->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(text.data())));
}

RWCString CTable::GetRowLabel(int row) const {
    auto it = rowLabels_.find(row);
    return it == rowLabels_.end() ? RWCString() : it->second;
}

RWCString CTable::GetColumnLabel(int col) const {
    auto it = colLabels_.find(col);
    return it == colLabels_.end() ? RWCString() : it->second;
}

void CTable::ShowCell(const CTableCell& cell, const RWCString& text) {
    const int r = cell.row - firstRow_, c = cell.column - firstCol_;
    if (r < 0 || c < 0 || r >= table_->widget->rowCount() || c >= table_->widget->columnCount()) return;
    table_->quiet = true;
    QTableWidgetItem* item = table_->widget->item(r, c);
    if (!item) {
        item = new QTableWidgetItem;
        // The widget owns the item from here on.
        table_->widget->setItem(r, c, item);
    }
    item->setText(QString::fromLatin1(text.data()));
    table_->quiet = false;
    // The flag is not a counter, and ApplyAttributes clears it on its way out, so this call comes
    // after the text has been written. It also gives a newly made item its stored colour.
    ApplyAttributes(cell);
}

void CTable::Refresh() {
    if (!source_) return;
    for (int r = firstRow_; r <= lastRow_; ++r)
        for (int c = firstCol_; c <= lastCol_; ++c) {
            const CTableCell cell{r, c};
            CTdiValue* v = source_->GetTableData(cell);
            ShowCell(cell, v ? v->ToString() : RWCString());
        }
}

RWCString CTable::GetCellText(const CTableCell& cell) const {
    const int r = cell.row - firstRow_, c = cell.column - firstCol_;
    QTableWidgetItem* item = r >= 0 && c >= 0 ? table_->widget->item(r, c) : nullptr;
    return item ? RWCString(item->text().toLatin1().toStdString()) : RWCString();
}

CTableAttributes CTable::GetCellAttributes(const CTableCell& cell) const {
    auto it = attrs_.find({cell.row, cell.column});
    return it == attrs_.end() ? CTableAttributes() : it->second;
}

void CTable::SetCellAttributes(const CTableCell& cell, const CTableAttributes& a) {
    // Empty attributes are erased, so the map holds only cells that have something set.
    if (a.empty) attrs_.erase({cell.row, cell.column});
    else attrs_[{cell.row, cell.column}] = a;
    ApplyAttributes(cell);
}

void CTable::ApplyAttributes(const CTableCell& cell) {
    const int r = cell.row - firstRow_, c = cell.column - firstCol_;
    QTableWidgetItem* item = r >= 0 && c >= 0 ? table_->widget->item(r, c) : nullptr;
    if (!item) return;
    table_->quiet = true;
    const CTableAttributes a = GetCellAttributes(cell);
    // An invalid QVariant removes the item's own colour, and the widget's default shows again.
    if (a.empty || a.color == COLOR_UNSET) item->setData(Qt::ForegroundRole, QVariant());
    else item->setForeground(xvt::qt::ToQColor(a.color));
    table_->quiet = false;
}

BOOLEAN CTable::CommitCell(const CTableCell& cell, const RWCString& text) {
    if (!source_) return FALSE;
    CTdiStringValue v(text);
    const BOOLEAN ok = source_->PutTableData(cell, &v);
    // The value is read back whether or not the source took the edit. If it holds 1.5 and refuses
    // "abc", the cell returns to 1.5.
    CTdiValue* kept = source_->GetTableData(cell);
    ShowCell(cell, kept ? kept->ToString() : RWCString());
    return ok;
}

void CTable::EditCell(const CTableCell& cell, const RWCString& text) {
    // The text is shown while the interpreter has focus, and focus has left before the source gets
    // the text. Without a source the typed text stays in the cell, since CommitCell returns before
    // showing anything.
    if (interpreter_) interpreter_->FocusIn(cell);
    ShowCell(cell, text);
    if (interpreter_) interpreter_->FocusOut();
    CommitCell(cell, text);
}

// ---------------------------------------------------------------------------
CTdiTableConnection::CTdiTableConnection(CNotifier* model, CTable* table, long, long, long, BOOLEAN, void*)
    : model_(model), table_(table) {
    // The source learns its table only if it was set before this connection is made; a source of
    // another kind is left as it is.
    if (table_)
        if (auto* s = dynamic_cast<CTableTdiSource*>(table_->GetSource())) s->SetTable(table_);
}
