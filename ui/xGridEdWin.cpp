// Grid editor windows.
#include "ui/xGridEdWin.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"
#include "numeric/xNumStr.h"
#include "numeric/xVector3.h"
#include "powerpp/font.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "ui/xEdGrid.h"
#include "ui/xEditBox.h"
#include "ui/xMultiEditBox.h"
#include "ui/xSheetWin.h"
#include "ui/xTdiTable.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// One flag shared by all the editor windows: each constructor clears it and the Cancel command
// sets it. A caller has to read it before the next editor window is built, or the answer is lost.
std::int16_t gCancelled = 0;

WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// The centre is cut to whole pixels and the halves are integer divisions, so an odd size loses a
// pixel: a width of 175 gives 87 on each side, 174 in all.
CRect Centred(const CPoint& c, int width, int height) {
    const float x = std::trunc(c.x), y = std::trunc(c.y);
    return CRect(x - width / 2, y - height / 2, x + width / 2, y + height / 2);
}

CRect OuterRect(WINDOW w) {
    RCT r{};
    xvt_vobj_get_outer_rect(w, &r);
    return CRect(r);
}

// Reads a box's three values into the point.
template <class Box> void ReadPoint(CView* item, void* data) {
    // A missing item, an item of another type or a null point leaves the caller's data as it was.
    // The value array runs from 1 to 3, not from 0.
    auto* box = dynamic_cast<Box*>(item);
    auto* point = static_cast<xVector3*>(data);
    if (!box || !point) return;
    FloatArray values(1, 3);
    box->GetValues(values);
    point->x = values[1];
    point->y = values[2];
    point->z = values[3];
}

// Three labels "x", "y", "z" (owned by the caller's holder).
struct XyzLabels {
    // The list holds bare pointers to the strings in own, so it can be used only as long as this
    // holder lives.
    RWOrdered list;
    std::vector<std::unique_ptr<RWCollectableString>> own;
    XyzLabels() {
        for (const char* s : {"x", "y", "z"}) {
            own.push_back(std::make_unique<RWCollectableString>(s));
            list.append(own.back().get());
        }
    }
};
} // namespace

std::int16_t xGridEdWin::GetCancelled() { return gCancelled; }
std::int16_t* xGridEdWin::CancelledFlag() { return &gCancelled; }

// Derived constructors run after this one and find the buttons, contentTop_, buttonTop_ and the
// item style ready. The item itself comes later, from SetUpUserItem in most editors, which also
// records in data_ where OK writes the result.
xGridEdWin::xGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title, int width, int height)
    : CWindow(doc, Centred(centre, width, height), title, 2064, W_MODAL, 9001, TaskWindow()) {
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetFont(CFont("system", XVT_FS_NONE, 9));
    SetEnvironment(env, FALSE);
    gCancelled = 0;

    // Keep the window inside the task window, 10 pixels from any edge it
    // crossed (the right and bottom edges win over the left and top).
    if (WINDOW task = TaskWindow()) {
        // Position is judged on the outer rectangles, which include title and borders, and the
        // resulting shift is then applied to the frame. With a task window from 0 to 800, an outer
        // rectangle from 750 to 920 moves by 800 - 10 - 920 = -130 and ends at 620 to 790.
        const CRect o = OuterRect(GetOwnXVTWindow());
        const CRect t = OuterRect(task);
        if (!t.IsEmpty() && o.Intersect(t) != o) {
            CRect s = o;
            if (s.left < t.left) s.Translate(t.left + 10 - s.left, 0);
            if (s.top < t.top) s.Translate(0, t.top + 10 - s.top);
            if (s.right > t.right) s.Translate(t.right - 10 - s.right, 0);
            if (s.bottom > t.bottom) s.Translate(0, t.bottom - 10 - s.bottom);
            CRect f = GetFrame();
            f.Translate(s.left - o.left, s.top - o.top);
            Size(f);
        }
    }
    CreateButtons();
    contentTop_ = 0;
    SetItemStyle("%10.7e", CFont("helvetica", XVT_FS_NONE, 8), 90, 23, 1);
}

xGridEdWin::~xGridEdWin() = default;

// Both buttons hang from the bottom edge of the present frame, so they have to be rebuilt whenever
// the size changes. buttonTop_ records their upper edge as the lower limit for the item: a frame
// 130 high with buttons 25 high gives 130 - 25 - 10 = 95.
void xGridEdWin::CreateButtons() {
    const CRect f = GetLocalFrame();
    const float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT));
    auto* ok = new NButton(this, CRect(f.right - 80, f.bottom - h - 10, f.right - 10, f.bottom - 10), "OK", 24);
    ok->SetCommand(1);
    ok->SetId(1);
    auto* cancel = new NButton(this, CRect(10, f.bottom - h - 10, 70, f.bottom - 10), "Cancel", 16);
    cancel->SetCommand(2);
    cancel->SetId(2);
    buttonTop_ = static_cast<int>(f.bottom - h - 10);
}

// Answers FALSE and changes nothing when there is no task window or the requested size would stick
// out of it. Otherwise the window is centred in the task window and gets new buttons. An item
// already built is not laid out again, so call this before creating it.
BOOLEAN xGridEdWin::ResizeCentred(int width, int height) {
    WINDOW task = TaskWindow();
    if (!task) return FALSE;
    const CRect t = OuterRect(task);
    CRect r;
    r.left = t.left + (t.Width() - width) / 2;
    r.top = t.top + (t.Height() - height) / 2;
    r.right = r.left + width;
    r.bottom = r.top + height;
    if (r.Intersect(t) != r) return FALSE;
    // The old buttons go before the resize, because CreateButtons makes new ones with the same ids
    // 1 and 2.
    for (long id : {1L, 2L})
        if (CView* b = FindSubview(id)) delete b;
    const CRect o = OuterRect(GetOwnXVTWindow());
    CRect f = GetFrame();
    f.Translate(r.left - o.left, r.top - o.top);
    f.right = f.left + width;
    f.bottom = f.top + height;
    Size(f);
    CreateButtons();
    return TRUE;
}

void xGridEdWin::CentreOnScreen() {
    const float sw = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
    const float sh = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT));
    const float deco = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT) +
                                          xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT));
    CRect f = GetFrame();
    f.Translate(std::trunc((sw - f.Width()) / 2), std::trunc((sh - deco - f.Height()) / 2));
    Size(f);
}

// Only stores the style. An item reads it while it is being built, so a change has to come before
// SetUpUserItem to have an effect.
void xGridEdWin::SetItemStyle(const RWCString& format, const CFont& font, float labelWidth, float rowHeight,
                              float spacing) {
    numberFormat_ = format;
    itemFont_ = font;
    labelWidth_ = labelWidth;
    rowHeight_ = rowHeight;
    itemSpacing_ = spacing;
}

// The room between contentTop_ and the buttons, less 10 pixels on every side. In a window 170 wide
// with contentTop_ 0 and buttonTop_ 95 the item gets 10, 10 to 160, 85. Later changes to either
// limit do not move an item already placed.
CRect xGridEdWin::UserItemFrame() const {
    const float W = GetLocalFrame().Width();
    return CRect(10, static_cast<float>(contentTop_ + 10), W - 10, static_cast<float>(buttonTop_ - 10));
}

// The SetUpUserItem methods call this last, when the item exists, so that it is shown along with
// the buttons.
void xGridEdWin::ShowItem() {
    for (CView* v : GetSubviews()) v->Show();
    Invalidate();
}

BOOLEAN xGridEdWin::DoCommand(long command, void* data) {
    // OK writes the item's contents to the caller's data first and closes only on a non-zero
    // answer, so an override can keep the window open by returning 0.
    if (command == 1) {
        if (ApplyUserItem()) Close();
        return TRUE;
    }
    // Cancel skips ApplyUserItem, so whatever SetUpUserItem left in the caller's data stays there.
    if (command == 2) {
        gCancelled = 1;
        Close();
        return TRUE;
    }
    // The empty command is swallowed here; other commands go straight to the document and not
    // through the base window.
    if (command == NULLcmd) return TRUE;
    return GetDocument() ? GetDocument()->DoCommand(command, data) : FALSE;
}

BOOLEAN xGridEdWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    // Enter takes the same path as the OK button, including the chance that ApplyUserItem refuses.
    if (key == K_ENTER) return DoCommand(1, nullptr);
    return CWindow::DoKey(key, shift, control);
}

// ---------------------------------------------------------------------------
xPosGridEdWin::xPosGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title)
    : xGridEdWin(doc, centre, title, 170, 130) {}

void xPosGridEdWin::SetUpUserItem(xVector3* point) {
    // The address is kept and not the values, so the caller's point has to live until the window
    // has closed. The same holds for the data pointers of the other editors.
    data_ = point;
    FloatArray values(1, 3);
    if (point) {
        values[1] = point->x;
        values[2] = point->y;
        values[3] = point->z;
    }
    XyzLabels labels;
    auto* box = new xMultipleBEditBox(this, UserItemFrame(), values, labels.list, labelWidth_, itemSpacing_,
                                      numberFormat_);
    box->SetId(kUserItemId);
    box->SetRowFont(itemFont_);
    ShowItem();
}

std::int16_t xPosGridEdWin::ApplyUserItem() {
    // The type named here has to match the box built in SetUpUserItem; with another one the cast
    // in ReadPoint gives null and the edit is silently dropped.
    ReadPoint<xMultipleBEditBox>(GetUserItem(), data_);
    return 1;
}

// ---------------------------------------------------------------------------
xPosFloatGridEdWin::xPosFloatGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title)
    : xGridEdWin(doc, centre, title, 170, 260) {}

void xPosFloatGridEdWin::SetUpUserItem(xVector3* point) {
    data_ = point;
    FloatArray values(1, 3);
    LongArray whole(1, 3);
    if (point) {
        values[1] = point->x;
        values[2] = point->y;
        values[3] = point->z;
        // The whole numbers are cut towards zero and not rounded: 2.7 gives 2 and -2.7 gives -2.
        for (int i = 1; i <= 3; ++i) whole[i] = static_cast<std::int32_t>(std::trunc(values[i]));
    }
    XyzLabels labels;
    auto* box = new xMultiFloatEditBox(this, UserItemFrame(), values, whole, labels.list, labelWidth_,
                                       itemSpacing_, numberFormat_);
    box->SetId(kUserItemId);
    box->SetRowFont(itemFont_);
    box->SetTickedValue(1.0f);
    box->SetUntickedValue(0.0f);
    box->SetSingleChoice(1);
    ShowItem();
}

std::int16_t xPosFloatGridEdWin::ApplyUserItem() {
    ReadPoint<xMultiFloatEditBox>(GetUserItem(), data_);
    return 1;
}

// ---------------------------------------------------------------------------
xWaveGridEdWin::xWaveGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title,
                               const RWCString& header, float width)
    : xGridEdWin(doc, centre, title, static_cast<int>(width), 130) {
    // Without a header the window keeps its given width, and SetUpUserItem reserves no height for
    // one.
    if (header.isNull()) return;
    const CFont font("helvetica", XVT_FS_ITALIC, 9);
    std::vector<RWCString> lines;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the final line is taken too: "ab\ncd"
    // gives ab at the newline and cd at the end. A trailing newline adds an empty line, which
    // counts in the height. The end test comes first, so header[i] is not read at the end.
    for (std::size_t i = 0; i <= header.length(); ++i)
        if (i == header.length() || header[i] == '\n') {
            lines.push_back(header(start, i - start));
            start = i + 1;
        }
    int w = 0;
    for (const RWCString& l : lines) w = std::max(w, font.GetTextWidth(l));
    if (GetLocalFrame().Width() - 10 < w) {
        for (long id : {1L, 2L})
            if (CView* b = FindSubview(id)) delete b;
        CRect f = GetFrame();
        f.right = f.left + static_cast<float>(w + 10);
        Size(f);
        CreateButtons();
    }
    const float W = GetLocalFrame().Width();
    const float m = std::trunc((W - w) / 2);
    const float lineHeight = static_cast<float>(GetEnvironment()->GetFont().GetLineHeight());
    header_ = new NTextEdit(this, CRect(m, 10, W - m, 10 + lines.size() * lineHeight), 1, 1000, 1000);
    header_->Deactivate();
    header_->Disable();
    CEnvironment env = *GetEnvironment();
    env.SetForegroundColor(COLOR_BLUE);
    env.SetFont(font);
    header_->SetEnvironment(env, FALSE);
    header_->SetText(header);
}

void xWaveGridEdWin::SetUpUserItem(FloatArray* values, const RWOrdered& labels) {
    data_ = values;
    // The extra 5 pixels separate header and item. The header starts at 10, so at height h it ends
    // at h + 10, while the item starts at contentTop_ + 10 = h + 15.
    const int headerHeight = header_ ? static_cast<int>(header_->GetFrame().Height()) + 5 : 0;
    // The labels get the room their texts need in the window's font (a
    // row's label starts 4 pixels in and keeps a gap to its field), and the
    // window widens where the fields would then keep less than their
    // values' texts need in the rows' font.
    constexpr float kLabelInset = 4, kLabelGap = 6, kFieldMargins = 12;
    const CFont& labelFont = GetEnvironment()->GetFont();
    float widestLabel = 0, widestValue = 0;
    for (std::size_t i = 0; i < labels.entries(); ++i)
        if (auto* l = dynamic_cast<const RWCollectableString*>(labels.at(i)))
            widestLabel = std::max(widestLabel, static_cast<float>(labelFont.GetTextWidth(*l)));
    // The array's own bounds are used, so it need not start at 1. Each value is measured as text
    // in the number format, because that decides its width.
    if (values)
        for (int i = values->GetFirst(); i <= values->GetLast(); ++i)
            widestValue = std::max(widestValue,
                                   static_cast<float>(itemFont_.GetTextWidth(xNumStr((*values)(i), numberFormat_))));
    // The label width only grows. A widest label of 120 gives 130; with values 60 wide the window
    // then needs 10 + 130 + 60 + 12 + 10 = 222.
    labelWidth_ = std::max(labelWidth_, std::ceil(widestLabel + kLabelInset + kLabelGap));
    const float needed = 10 + labelWidth_ + widestValue + kFieldMargins + 10;
    // This has to precede UserItemFrame, which reads the new width and button position. Four
    // labels with rows 23 high and no header give a height of 4 * 23 + 80 = 172. When the size
    // does not fit the task window, the old one stays and the item is laid out in that.
    ResizeCentred(static_cast<int>(std::max(GetLocalFrame().Width(), std::ceil(needed))),
                  static_cast<int>(labels.entries() * rowHeight_) + headerHeight + 80);
    if (header_) {   // centred again in a widened window
        const CRect h = header_->GetFrame();
        const float m = std::trunc((GetLocalFrame().Width() - h.Width()) / 2);
        if (m != h.left) header_->Size(CRect(m, h.top, m + h.Width(), h.bottom));
    }
    // Moves the item's upper limit below the header before UserItemFrame is called. The height is
    // added and not assigned, so a second call on the same window would push the item down again.
    contentTop_ += headerHeight;
    // Stands in for a null array. It has one element even without labels, since bounds of 1 to 0
    // would describe an empty array.
    FloatArray none(1, static_cast<int>(std::max<std::size_t>(labels.entries(), 1)));
    auto* box = new xMultipleBEditBox(this, UserItemFrame(), values ? *values : none, labels, labelWidth_,
                                      itemSpacing_, numberFormat_);
    box->SetId(kUserItemId);
    box->SetRowFont(itemFont_);
    ShowItem();
}

std::int16_t xWaveGridEdWin::ApplyUserItem() {
    auto* box = dynamic_cast<xMultipleBEditBox*>(GetUserItem());
    auto* values = static_cast<FloatArray*>(data_);
    // The box writes straight into the caller's array; without a box or an array OK simply closes
    // the window.
    if (box && values) box->GetValues(*values);
    return 1;
}

// ---------------------------------------------------------------------------
xBipoleGridEdWin::xBipoleGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& title)
    : xGridEdWin(doc, centre, title, 250, 180) {}

xSheetWin* xBipoleGridEdWin::GetSheet() const { return dynamic_cast<xSheetWin*>(GetUserItem()); }

void xBipoleGridEdWin::SetUpUserItem(FloatMatrix* m) {
    data_ = m;
    // The sheet has at least the minimum size even for a small matrix, and a null matrix counts as
    // 0 by 0.
    const int rows = std::max(m ? m->GetNRows() : 0, minRows_);
    const int cols = std::max(m ? m->GetNCols() : 0, minCols_);
    CRect r = UserItemFrame();
    // The frame gives up 16 pixels for each visible row short of five: three visible rows take 32
    // off the bottom, five take nothing.
    r.bottom -= 16.0f * (5 - visibleRows_);
    auto* sheet = new xSheetWin(this, r, visibleRows_, visibleCols_, rows, cols);
    sheet->SetId(kUserItemId);
    sheet->SetFont(CFont("helvetica", XVT_FS_NONE, 8));
    sheet->SetData(m, FALSE);
    sheet->SelectCell(0, 0);
    ShowItem();
}

std::int16_t xBipoleGridEdWin::ApplyUserItem() {
    xSheetWin* sheet = GetSheet();
    auto* m = static_cast<FloatMatrix*>(data_);
    if (!sheet || !m) return 1;
    // A value typed but not yet committed counts.
    if (sheet->GetGrid()->GetCurrent()) sheet->GetGrid()->Deselect();
    FloatMatrix edited(1, 1);
    sheet->GetData(edited);
    // Bounds are compared first, so the element comparison runs only on matrices of the same
    // shape. An unchanged matrix is not assigned; a changed shape is carried over with the values.
    if (!(edited.HasSameBounds(*m) && edited == *m)) *m = edited;
    return 1;
}

// ---------------------------------------------------------------------------
xMtGridEdWin::xMtGridEdWin(CDocument* doc, const CPoint& centre, int rows, int cols, const RWCString& title)
    : xGridEdWin(doc, centre, title, (cols + 3) * 90, (rows + 4) * 23), rows_(rows), cols_(cols) {}

void xMtGridEdWin::SetUpUserItem(FloatMatrix* m, const RWOrdered& rowLabels, const RWOrdered& colLabels) {
    data_ = m;
    // The constructor sized the window from the announced rows and columns, for example (4 + 3) *
    // 90 = 630 by (3 + 4) * 23 = 161 for 3 rows and 4 columns, so the matrix has to match them.
    // After a mismatch the window still opens, but without a grid, and OK then writes nothing.
    if (!m || m->GetNRows() != rows_ || m->GetNCols() != cols_) {
        xvt_dm_post_error("xMtGridEdWin::SetUpUserItem() Illegal use of class, number of rows and cols has to be "
                          "specified in advance.");
    } else {
        const float W = GetLocalFrame().Width();
        grid_ = new xEdGrid(this, CRect(130, static_cast<float>(contentTop_ + 20), W - 10,
                                        static_cast<float>(buttonTop_ - 10)),
                            rows_, cols_, 3);
        grid_->SetId(kUserItemId);
        CEnvironment env = *grid_->GetEnvironment();
        env.SetFont(CFont("helvetica", XVT_FS_NONE, 8));
        grid_->SetEnvironment(env, FALSE);
        grid_->FillWithLabels(*m, rowLabels, colLabels);
    }
    ShowItem();
}

std::int16_t xMtGridEdWin::ApplyUserItem() {
    auto* m = static_cast<FloatMatrix*>(data_);
    if (!grid_ || !m) return 1;
    // The grid is read into a copy that starts with the caller's bounds and values. The caller's
    // matrix is assigned only when something differs.
    FloatMatrix copy(*m);
    grid_->ReadMatrix(copy);
    if (copy != *m) *m = copy;
    return 1;
}

// ---------------------------------------------------------------------------
xTolGridEdWin::xTolGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& prompt)
    : xGridEdWin(doc, centre, "", 340, 130), prompt_(prompt) {}

void xTolGridEdWin::SetUpUserItem(float* value) {
    data_ = value;
    const CRect r = UserItemFrame();
    // The box takes one row at the top of the item area, and its field gets what the label leaves,
    // never less than 0: in an area 320 wide with a label width of 90 that is 230.
    auto* box = new xEditBox(this, CRect(r.left, r.top, r.right, r.top + xEditBox::kEditHeight),
                             std::max(r.Width() - labelWidth_, 0.0f), value ? *value : 0.0f, prompt_, numberFormat_);
    box->SetValue(value ? *value : 0.0f, numberFormat_);
    box->SetId(kUserItemId);
    box->SetEditFont(itemFont_);
    ShowItem();
}

std::int16_t xTolGridEdWin::ApplyUserItem() {
    auto* box = dynamic_cast<xEditBox*>(GetUserItem());
    // A text the box reports as misuse leaves the target alone, yet the window still closes,
    // because the answer is 1 in either case.
    if (box && data_) box->GetFloat(static_cast<float*>(data_));
    return 1;
}

xIterGridEdWin::xIterGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& prompt)
    : xGridEdWin(doc, centre, "", 340, 130), prompt_(prompt) {}

void xIterGridEdWin::SetUpUserItem(std::int32_t* value) {
    data_ = value;
    const CRect r = UserItemFrame();
    // The long type selects the constructor for an integer box, which GetInt in ApplyUserItem
    // relies on. A null pointer shows 0.
    const long v = value ? *value : 0;
    auto* box = new xEditBox(this, CRect(r.left, r.top, r.right, r.top + xEditBox::kEditHeight),
                             std::max(r.Width() - labelWidth_, 0.0f), v, prompt_, RWCString());
    box->SetId(kUserItemId);
    box->SetEditFont(itemFont_);
    ShowItem();
}

std::int16_t xIterGridEdWin::ApplyUserItem() {
    auto* box = dynamic_cast<xEditBox*>(GetUserItem());
    if (box && data_) box->GetInt(static_cast<std::int32_t*>(data_));
    return 1;
}

// ---------------------------------------------------------------------------
xUserItemGridEdWin::xUserItemGridEdWin(CDocument* doc, const CPoint& centre, const RWCString& prompt)
    : xGridEdWin(doc, centre, "", 340, 130), prompt_(prompt) {}

void xUserItemGridEdWin::SetUpUserItem(RWCString* text) {
    data_ = text;
    auto* label = new CText(this, CPoint(10, static_cast<float>(contentTop_ + 10)), prompt_);
    const float W = GetLocalFrame().Width();
    // The edit fills the space from 10 pixels below the prompt to 10 above the buttons, so the
    // label has to be created first to give its height.
    auto* edit = new NEditControl(this, CRect(10, label->GetFrame().bottom + 10, W - 10,
                                              static_cast<float>(buttonTop_ - 10)),
                                  text ? *text : RWCString());
    edit->SetId(kUserItemId);
    ShowItem();
}

std::int16_t xUserItemGridEdWin::ApplyUserItem() {
    CView* edit = GetUserItem();
    // The text is copied as typed, without a check, and an empty one replaces the old string too.
    if (edit && data_) *static_cast<RWCString*>(data_) = edit->GetTitle();
    return 1;
}

// ---------------------------------------------------------------------------
xSelGridEdWin::xSelGridEdWin(CDocument* doc, const CPoint& centre, const RWOrdered& strings, const RWCString& prompt)
    : xGridEdWin(doc, centre, "", 340, 130), prompt_(prompt) {
    auto* label = new CText(this, CPoint(12, 20), prompt_);
    const CRect& lf = label->GetFrame();
    const float W = GetLocalFrame().Width();
    const float F = GetFrame().bottom;
    auto* list = new NListButton(this, CRect(lf.right + 12, lf.top - 4, W - 4, F - 4));
    // Entries that are not RWCString are passed over, so the index exchanged with the caller
    // counts the list's items and not the collection's entries.
    for (std::size_t i = 0; i < strings.entries(); ++i)
        if (auto* s = dynamic_cast<const RWCString*>(strings.at(i))) list->AddItem(*s);
    list->SelectItem(-1);
    list->SetId(kSelListId);
}

void xSelGridEdWin::SetUpUserItem(std::int32_t* index) {
    data_ = index;
    // The order matters: the old index is used for the selection before it is overwritten with -1.
    // After Cancel the caller therefore finds -1, not the index passed in: 2 selects the third
    // item, and only OK puts a position back.
    if (auto* list = dynamic_cast<NListButton*>(FindSubview(kSelListId)); list && index) list->SelectItem(*index);
    if (index) *index = -1;
    ShowItem();
}

std::int16_t xSelGridEdWin::ApplyUserItem() {
    // The list was made in the constructor under its own id, so it is looked up by that id and not
    // through GetUserItem.
    auto* list = dynamic_cast<NListButton*>(FindSubview(kSelListId));
    if (list && data_) *static_cast<std::int32_t*>(data_) = list->GetSelectPosition();
    return 1;
}

// ---------------------------------------------------------------------------
xTableGridEdWin::xTableGridEdWin(CDocument* doc, const CPoint& centre, long) : xGridEdWin(doc, centre, "", 170, 260) {
    const float W = GetLocalFrame().Width();
    // The table keeps 30 pixels clear of the buttons, 20 here and 10 from the inset below. With W
    // 170, contentTop_ 0 and buttonTop_ 225 the rectangle ends as 10, 10 to 160, 195.
    CRect r(0, static_cast<float>(contentTop_), W, static_cast<float>(buttonTop_ - 20));
    r.Inflate(-10);
    table_ = new CTable(this, r, CFont(), 0, 0, 128, 32);
    table_->ITable(9, 0, 1, 0, 1, 1, 1, 0xFFFF0000);
    table_->SetInterpreter(new xTableEditInterpreter(table_));
    CEnvironment env = *table_->GetEnvironment();
    env.SetFont(CFont("helvetica", XVT_FS_NONE, 8));
    table_->SetEnvironment(env, FALSE);
    table_->SetSelectionPolicy(7);
    table_->SetId(kUserItemId);
}

void xTableGridEdWin::SetUpUserItem(FloatMatrix* m) {
    data_ = m;
    // Cell bounds are inclusive and start at 0, so five rows give 0 to 4. The columns are fixed at
    // 0 and 1 whatever the matrix has. A null matrix leaves the bounds from the constructor.
    if (m) table_->SetCellBounds(0, m->GetNRows() - 1, 0, 1);
    ShowItem();
}
