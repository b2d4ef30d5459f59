// Data-bound tables.
#include "ui/xTdiTable.h"

#include "powerpp/window.h"

xTdiTableSource::xTdiTableSource() : cellValue_(std::make_unique<xTdiCellValue>(CTableCell{}, this)) {}

xTdiTableSource::~xTdiTableSource() = default;

void xTdiTableSource::NotifyCell(const CTableCell& cell, long event) {
    if (!cellValue_) return;
    cellValue_->SetCell(cell);
    if (HasDependents()) TdiNotify(event, cellValue_.get());
}

// Dependants fill the shared cell value while they are notified, so their answer must be there
// when TdiNotify returns. The result stays the source's property and the next request or edit
// reuses it; a caller that needs the text longer must copy it.
CTdiValue* xTdiTableSource::GetTableData(const CTableCell& cell) {
    NotifyCell(cell, kCellRequestEvent);
    return cellValue_.get();
}

BOOLEAN xTdiTableSource::PutTableData(const CTableCell& cell, CTdiValue* value) {
    if (!cellValue_ || !value) return FALSE;
    // The new text goes in before the notification, so dependants find both text and position in
    // one value. Text that FromString refuses reaches nobody.
    if (!cellValue_->FromString(value->ToString())) return FALSE;
    NotifyCell(cell, kCellEditedEvent);
    return TRUE;
}

BOOLEAN xTdiTableSource::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    auto* list = dynamic_cast<CTdiListValue*>(value);
    if (controllerId != 0 || !value || !GetTable() || (event != kRowLabelsEvent && event != kColumnLabelsEvent))
        return CTableTdiSource::DoUpdateModel(controllerId, event, value);
    // A label event whose value is not a list counts as handled and changes no label.
    if (!list) return TRUE;
    if (event == kRowLabelsEvent) {
        // Rows are labelled from the entry after the current one.
        int r = GetTable()->GetFirstRow();
        for (CTdiValue* v = list->Next(); v; v = list->Next()) GetTable()->SetRowLabel(r++, v->ToString());
    } else {
        // Columns, unlike rows, start with the current entry: with A current in A, B, C and a
        // first column of 1, columns 1 to 3 read A, B, C, while rows would begin with B.
        int c = GetTable()->GetFirstCol();
        for (CTdiValue* v = list->Current(); v; v = list->Next()) GetTable()->SetColumnLabel(c++, v->ToString());
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
xTdiTable::xTdiTable(CSubview* enclosure, const CRect& frame, const CFont& font, long a, long b, long c, long d)
    : CTable(enclosure, frame, font, a, b, c, d), source_(std::make_unique<xTdiTableSource>()) {
    source_->SetTable(this);
    SetSource(source_.get());
}

// Members are destroyed before CTable's own destructor runs, so the table must let go of source_
// first.
xTdiTable::~xTdiTable() { SetSource(nullptr); }

void xTdiTable::InitTable(int policy, BOOLEAN f1, BOOLEAN f2, BOOLEAN f3, BOOLEAN f4, BOOLEAN f5, BOOLEAN f6,
                          unsigned long value) {
    ITable(policy, f1, f2, f3, f4, f5, f6, value);
    SetSource(source_.get());
}

BOOLEAN xTdiTable::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (source_) return source_->DoUpdateModel(controllerId, event, value);
    return CTable::DoUpdateModel(controllerId, event, value);
}

// ---------------------------------------------------------------------------
xTdiTableConnection::xTdiTableConnection(CNotifier* model, xTdiTable* table)
    : CTdiTableConnection(model, table, -1, -1, NULLcmd, TRUE, nullptr) {
    // The base connection is made in any case; the pair below needs both ends. Over the first the
    // model hears cell requests and edits, over the second the source receives label lists.
    if (!model || !table || !table->GetTdiSource()) return;
    toModel_ = std::make_unique<CTdiConnection>(table->GetTdiSource(), model);
    toTable_ = std::make_unique<CTdiConnection>(model, table->GetTdiSource());
}

// ---------------------------------------------------------------------------
xTableEditInterpreter::xTableEditInterpreter(CTable* view)
    : CTableTextInterpreter(view, 16, 32.0f, 32, NULLcmd, TRUE, TRUE) {}

xTableEditInterpreter::~xTableEditInterpreter() = default;

void xTableEditInterpreter::FocusIn(const CTableCell& cell) {
    // FocusOut gets no cell, so the cell and its look are kept here, before the red goes on.
    cell_ = cell;
    saved_ = view_->GetCellAttributes(cell);
    CTableAttributes red = saved_;
    red.color = COLOR_RED;
    red.empty = false;
    view_->SetCellAttributes(cell, red);
    CTableTextInterpreter::FocusIn(cell);
}

void xTableEditInterpreter::FocusOut() {
    view_->SetCellAttributes(cell_, saved_);
    CTableTextInterpreter::FocusOut();
}

BOOLEAN xTableEditInterpreter::Key(int key) {
    view_->DoKey(key, FALSE, FALSE);
    return TRUE;
}
