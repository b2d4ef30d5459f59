/*
 * Lays out a two-column table that grows downwards, with labels on the left and values on the
 * right. labelColumn_ and valueColumn_ are the frames for the next row: SetHeader and AddRow place
 * their views there and then move both down by rowStep_, so a header must be set before the rows
 * it heads. AddRow returns row numbers from 1, and row n sends the table's command plus n, but the
 * other methods index labels_ and values_ from 0. InsertCell can replace a value text with another
 * kind of view.
 */
#include "ui/xNumTable.h"

#include "core/NumberFormat.h"

#include <algorithm>

PP_DEFINE_TYPE(xNumTable, 23108, "xNumTable", CSubview::TypeInfo())

namespace {

// A table text sends its command on a click and its double command on a
// double click, with itself as the data.
class TableText : public CText {
public:
    using CText::CText;
    void MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) override {
        if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
    }
    void MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) override {
        if (GetDoubleCommand() != NULLcmd) DoCommand(GetDoubleCommand(), this);
    }
};

} // namespace

xNumTable::xNumTable(CSubview* parent, const CPoint& origin)
    : CSubview(parent, CRect(origin.x, origin.y, origin.x + 1, origin.y + 1)),
      valueColumn_(0.5f, 0, 1, 8), labelColumn_(0, 0, 0.5f, 8), rowStep_(0, 8),
      font_("helvetica", XVT_FS_NONE, 8) {
    ComputeValueArea();
}

xNumTable::~xNumTable() {
    // The vectors hold plain pointers, so clearing them deletes no view.
    values_.clear();
    labels_.clear();
}

CText* xNumTable::MakeText(const CRect& frame, const RWCString& text) {
    auto* t = new TableText(this, frame, text);
    CEnvironment env = *GetEnvironment();
    env.SetFont(font_);
    t->SetEnvironment(env, FALSE);
    return t;
}

void xNumTable::GrowFrame(float width, float height) {
    CRect f = GetFrame();
    // Width is raised to the widest need and never reduced here, while height is added on each
    // call.
    if (f.Width() < width) f.SetWidth(width);
    f.SetHeight(f.Height() + height);
    DoSize(f);
}

void xNumTable::ComputeValueArea() {
    CRect local = GetLocalFrame();
    valueArea_ = CRect(local.Width() / 2, 0, local.Width(), local.Height());
}

void xNumTable::SetHeader(const RWCString& title) {
    // The text starts in an empty frame at the next row's corner; FitToText then gives it its real
    // size, from which the step is taken.
    CText* header = MakeText(CRect(labelColumn_.GetTopLeft(), labelColumn_.GetTopLeft()), title);
    header->FitToText();
    CEnvironment env = *header->GetEnvironment();
    env.SetForegroundColor(COLOR_BLUE);
    header->SetEnvironment(env, FALSE);
    valueColumn_.top = labelColumn_.top;
    // Rows stand 3 pixels closer than the text is high: a header 15 high gives a step of 12.
    rowStep_ = CPoint(0, header->GetFrame().Height() - 3);
    GrowFrame(header->GetFrame().Width(), rowStep_.y);
    labelColumn_.SetHeight(rowStep_.y);
    labelColumn_.Translate(rowStep_);
    valueColumn_.SetHeight(rowStep_.y);
    valueColumn_.Translate(rowStep_);
    ComputeValueArea();
}

int xNumTable::AddRow(const RWCString& text) {
    const int n = GetNumRows() + 1;
    CText* label = MakeText(CRect(labelColumn_.GetTopLeft(), labelColumn_.GetTopLeft()), text);
    label->FitToText();
    // Has to come before labelColumn_ moves down below, or the value would land one row under its
    // label.
    valueColumn_.top = labelColumn_.top;
    rowStep_ = CPoint(0, label->GetFrame().Height() - 3);
    const long command = GetCommand();
    if (command != NULLcmd) {
        // Label and value share a number, so a click on either names the row: with table command
        // 500, the third row sends 503.
        label->SetCommand(command + n);
        label->SetDoubleCommand(command + n);
    }
    const float labelWidth = label->GetFrame().Width();
    // Asks for twice the label's width because the value column is made as wide as the label
    // column.
    GrowFrame(2 * labelWidth, rowStep_.y);
    labels_.push_back(label);
    if (labelWidth > labelColumn_.Width()) {
        labelColumn_.SetWidth(labelWidth);
        valueColumn_.left = labelWidth;
        valueColumn_.SetWidth(labelWidth);
    }
    labelColumn_.SetHeight(rowStep_.y);
    labelColumn_.Translate(rowStep_);

    CText* value = MakeText(valueColumn_, "");
    value->SetAutoSize(TRUE);
    value->FitToText();
    if (command != NULLcmd) {
        value->SetCommand(command + n);
        value->SetDoubleCommand(command + n);
    }
    values_.push_back(value);
    valueColumn_.SetHeight(rowStep_.y);
    valueColumn_.Translate(rowStep_);
    ComputeValueArea();
    return n;
}

CView* xNumTable::GetRow(int i) const { return i >= 0 && i < GetNumRows() ? values_[i] : nullptr; }

CText* xNumTable::GetLabel(int i) const {
    return i >= 0 && i < static_cast<int>(labels_.size()) ? labels_[i] : nullptr;
}

void xNumTable::SetCellText(int i, const RWCString& text) {
    CView* cell = GetRow(i);
    if (!cell) return;
    // Cells put in by InsertCell may not be texts; those show the string as their title.
    if (auto* t = dynamic_cast<CText*>(cell))
        t->SetText(text);
    else
        cell->SetTitle(text);
}

void xNumTable::SetValue(int i, float value) { SetCellText(i, FormatNumber("%10.1e", static_cast<double>(value))); }
void xNumTable::SetValue(int i, long value) { SetCellText(i, FormatNumber("%10ld", value)); }
void xNumTable::SetValue(int i, int value) { SetCellText(i, FormatNumber("%10d", static_cast<long>(value))); }
void xNumTable::SetTitleText(int i, const RWCString& text) { SetCellText(i, text); }

void xNumTable::SetRowText(int i, const RWCString& text) {
    if (CText* label = GetLabel(i)) {
        label->SetText(text);
        label->Invalidate();
    }
}

void xNumTable::RedrawValue(int i) {
    if (CView* cell = GetRow(i)) cell->Invalidate();
}

void xNumTable::RedrawValues() { InvalidateLocal(valueArea_); }

// Takes over view: it becomes the row's cell, or is deleted when there is no row i. Callers must
// not use the pointer after passing a wrong index.
void xNumTable::InsertCell(int i, CView* view) {
    CView* old = GetRow(i);
    if (!old) {
        delete view;
        return;
    }
    const CRect of = old->GetFrame();
    const CRect vf = view->GetFrame();
    CRect r = of;
    r.left = std::max(valueColumn_.left, of.right);
    // A view without a width of its own becomes as wide as the old cell is high.
    r.SetWidth(vf.Width() != 0 ? vf.Width() : r.Height());
    if (of.Height() != 0) r.SetHeight(vf.Height());
    // Sets the view 5 pixels to the right and centres it on the old cell: heights of 15 and 9 move
    // it down by 3.
    r.Translate(5, (of.Height() - vf.Height()) / 2);
    if (view->GetEnclosure() != this) AddSubview(view);
    view->DoSize(r);
    // The new view inherits the row's commands, which must be read before the old cell is deleted
    // below.
    view->SetCommand(old->GetCommand());
    view->SetDoubleCommand(old->GetDoubleCommand());
    values_[i] = view;
    RemoveSubview(old);
    delete old;
}

void xNumTable::ArrangeColumns(int placement) {
    float widest = 0;
    // Inserted views that are not texts neither count towards the width nor get resized.
    for (CView* v : values_)
        if (dynamic_cast<CText*>(v)) widest = std::max(widest, v->GetFrame().Width());
    for (CView* v : values_) {
        auto* t = dynamic_cast<CText*>(v);
        if (!t) continue;
        if (t->GetFrame().Width() != 0) {
            // Auto-sizing has to be off first, or the text could shrink the frame back to its own
            // width. Widths of 30, 42 and 0 become 42, 42 and 0: an empty cell keeps auto-sizing
            // and gets just the placement.
            t->SetAutoSize(FALSE);
            CRect f = t->GetFrame();
            f.SetWidth(widest);
            t->DoSize(f);
        }
        t->SetPlacement(placement);
    }
}

void xNumTable::SetLabelPlacement(int placement) {
    for (CText* t : labels_) t->SetPlacement(placement);
}

void xNumTable::SetCommand(long command) {
    // NULLcmd is ignored, so a table that has a command cannot lose it through this method.
    if (command == NULLcmd) return;
    CSubview::SetCommand(command);
    long k = 0;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        ++k;
        // Renumbers the rows already there; rows added later take their number from the table's
        // command in AddRow.
        labels_[i]->SetCommand(command + k);
        labels_[i]->SetDoubleCommand(command + k);
        if (i < values_.size()) {
            values_[i]->SetCommand(command + k);
            values_[i]->SetDoubleCommand(command + k);
        }
    }
}

bool xNumTable::IsRowCommand(long command) const {
    // With command 500 and four rows, 501 to 504 are row commands; 500 itself is not.
    return command >= GetCommand() + 1 && command <= GetCommand() + GetNumRows();
}

void xNumTable::Draw(const CRect&) {
    // Frames are drawn just for tables that send commands. The label's first character picks the
    // style: '*' raised, a blank sunken, anything else none.
    if (GetCommand() == NULLcmd) return;
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    for (std::size_t i = 0; i < values_.size() && i < labels_.size(); ++i) {
        const RWCString& label = labels_[i]->GetText();
        // An empty label has no first character to test.
        if (label.isNull()) continue;
        CRect r = values_[i]->GetFrame();
        r.Inflate(2);
        if (label.data()[0] == '*')
            dc.DrawInsetFrame(r, 1, COLOR_WHITE, COLOR_GRAY);   // raised: light top and left
        else if (label.data()[0] == ' ')
            dc.DrawInsetFrame(r, 1, COLOR_GRAY, COLOR_WHITE);   // sunken
    }
}
