// The spreadsheet sub-view.
#include "ui/xSheetWin.h"

#include "numeric/FloatMatrix.h"
#include "numeric/xNumStr.h"
#include "powerpp/font.h"

#include <algorithm>
#include <cstdlib>

PP_DEFINE_TYPE(xSheetWin, 23128, "xSheetWin", CSubview::TypeInfo())

namespace {
constexpr float kMissing = -32767.0f;

} // namespace

// The grid is built first because the bars and the entry's position are taken from it; the entry
// comes next, and the label last, since its width depends on the final cellWidth_.
xSheetWin::xSheetWin(CSubview* enclosure, const CRect& frame, int visibleRows, int visibleCols, int rows, int cols,
                     FloatMatrix* matrix)
    : CSubview(enclosure, frame) {
    const float W = frame.Width(), H = frame.Height();
    const float editH = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_EDIT_TEXT_HEIGHT));
    const float vbar = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    const float hbar = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    // The strip above the grid, the edit height plus 12, holds the entry and label; the right and
    // bottom margins leave room for the scroll bars.
    grid_ = new xSheetGrid(this, CRect(0, editH + 12, W - vbar, H - hbar), visibleRows, visibleCols, rows, cols);
    if (matrix) grid_->SetData(matrix, FALSE);
    EnableBars(false);
    grid_->SetEnvironment(xTxtGrd::CellEnvironment(), FALSE);

    cellWidth_ = grid_->GetWidth(0);
    if (visibleCols < 3) cellWidth_ /= 2;
    // The entry starts there, or further left where the rest of the line
    // would not hold a value in the entry's font (a signed "%10.7e": it was
    // shown without its first digit), as long as the cell's name keeps its
    // room ("row,column" at their largest).
    const CFont entryFont("system", XVT_FS_NONE, 12);
    constexpr float kEntryMargins = 12;
    // The sample has a sign, eight digits and a signed exponent, so its width stands for a long
    // value in this format.
    const float valueRoom =
        static_cast<float>(entryFont.GetTextWidth(xNumStr(-1.2345678e-12f, "%10.7e"))) + kEntryMargins;
    const float nameRoom = 4 + 5 +
        static_cast<float>(GetEnvironment()->GetFont().GetTextWidth(xNumStr(static_cast<long>(rows)) + "," +
                                                                    xNumStr(static_cast<long>(cols))));
    // With 300 units left of the bar, cellWidth_ 200, valueRoom 130 and nameRoom 60, only 100
    // remain for the value, so the entry moves left to 170. With valueRoom 260 the result would be
    // 40, and nameRoom raises it to 60.
    if (W - vbar - cellWidth_ < valueRoom) cellWidth_ = std::max(nameRoom, std::min(cellWidth_, W - vbar - valueRoom));
    entry_ = new xFloatLineText(this, CPoint(0, 0), 100, 16, 1000, 15, 4);
    entry_->Size(CRect(cellWidth_, 0, W - vbar, 23));
    entry_->SetFocusCommands(kEntryFocusCmd, kEntryLeaveCmd);
    // Arrow keys typed in the entry come back to this view, whose DoKey passes them to the grid to
    // move the selection.
    entry_->SetArrowKeysToEnclosure(TRUE);
    CEnvironment env = xTxtGrd::CellEnvironment();
    env.SetFont(CFont("system", XVT_FS_NONE, 12));
    entry_->SetEnvironment(env, FALSE);
    entry_->SetTextFont(entryFont);
    label_ = new CText(this, CRect(4, 4, cellWidth_ - 5, 27), "");
}

xSheetWin::~xSheetWin() = default;

void xSheetWin::EnableBars(bool on) {
    // Either bar may be missing, hence the null test.
    for (NScrollBar* b : {grid_->GetVerticalBar(), grid_->GetHorizontalBar()})
        if (b) on ? b->Enable() : b->Disable();
}

void xSheetWin::SetData(FloatMatrix* matrix, BOOLEAN redraw) {
    if (!grid_) return;
    grid_->SetData(matrix, redraw);
    // The bars follow the entry's focus, so they are set again after new data: usable while the
    // entry has it, disabled otherwise.
    EnableBars(entryFocused_);
}

void xSheetWin::GetData(FloatMatrix& out) {
    if (grid_) grid_->GetData(out);
}

void xSheetWin::SelectCell(int row, int col) {
    if (grid_) grid_->SelectCell(row, col, 1);
}

void xSheetWin::SetFont(const CFont& font) {
    if (!grid_) return;
    // Works on a copy of the grid's environment so that its colours and other settings survive the
    // font change.
    CEnvironment env = *grid_->GetEnvironment();
    env.SetFont(font);
    grid_->SetEnvironment(env, FALSE);
}

// Selecting a cell loads its value into the entry; committing a cell parses the entry back into
// it. The two entry commands switch the grid and its bars on and off with the focus.
BOOLEAN xSheetWin::DoCommand(long command, void* data) {
    switch (command) {
    case kSheetGridCmd: return TRUE;
    case kCellSelectedCmd: {
        int r = 0, c = 0;
        if (!grid_->GetPosition(static_cast<CView*>(data), r, c)) return TRUE;
        const float v = grid_->GetValue(r, c);
        // A missing value shows as an empty entry, and the commit below turns an empty entry back
        // into the missing value.
        entry_->SetText(v == kMissing ? RWCString() : RWCString(xNumStr(v, "%10.7e")));
        entry_->Activate();
        entry_->SelectAll();
        // GetPosition answers the place in the visible part, so the scroll origin is added:
        // visible row 2 with origin y 10 is named 2 + 10 + 1 = 13.
        const CPoint& o = grid_->GetOrigin();
        label_->SetText(xNumStr(static_cast<long>(r + o.y + 1)) + "," + xNumStr(static_cast<long>(c + o.x + 1)));
        label_->Invalidate();
        return TRUE;
    }
    case kCellCommitCmd: {
        int r = 0, c = 0;
        if (grid_->GetPosition(static_cast<CView*>(data), r, c)) {
            const RWCString text = entry_->GetText();
            // Equal text is not stored, so an untouched cell is not replaced by a value parsed
            // from its own rounded text.
            if (text != grid_->GetCellText(r, c)) {
                // atof reads the leading number: "12abc" stores 12, and text without a number
                // stores 0.
                const float v = text.isNull() ? kMissing : static_cast<float>(std::atof(text.data()));
                grid_->SetValue(v, r, c);
                grid_->SetCellValue(v, r, c);
            }
        }
        label_->SetText("");
        CRect g = label_->GetGlobalFrame();
        g.right = g.left + cellWidth_ - 3;
        if (WINDOW w = GetXVTWindow()) {
            RCT rc = g.ToRCT();
            xvt_dwin_invalidate_rect(w, &rc);
        }
        return TRUE;
    }
    case kEntryFocusCmd:
        entryFocused_ = true;
        grid_->Activate();
        grid_->ReselectCurrent();
        EnableBars(true);
        return TRUE;
    case kEntryLeaveCmd:
        entryFocused_ = false;
        grid_->Deactivate();
        EnableBars(false);
        if (grid_->GetCurrent()) grid_->Deselect();
        return TRUE;
    default: return CSubview::DoCommand(command, data);
    }
}

void xSheetWin::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CSubview::MouseDown(p, button, shift, control);
}

BOOLEAN xSheetWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    // Arrows belong to the grid and other keys to the entry, so typing edits the selected cell's
    // value.
    if (key == K_UP || key == K_DOWN || key == K_LEFT || key == K_RIGHT) return grid_->Key(key, shift, control);
    return entry_->DoKey(key, shift, control);
}
