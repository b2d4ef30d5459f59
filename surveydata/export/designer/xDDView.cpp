/*
 * Lets the user build a row-by-row export pattern by dragging item views from a source panel into
 * a sink panel. The views turn mouse and key events into numbered commands that climb the
 * enclosures to the editor, which changes the sink list and its layout together and then lays the
 * rows out again. Drag group, anchors and button state are shared by every view through one static
 * record, so a gesture can span several views and events. The editor works directly on the lists
 * passed to Init, which must come before any drop or deletion. InstallDragAndDropDesigner
 * registers a callback that runs all this in a modal dialog.
 */
#include "surveydata/export/designer/xDDView.h"

#include "core/xReport.h"
#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/shapes.h"
#include "powerpp/window.h"
#include "rw/ordcltn.h"
#include "surveydata/export/xItem.h"
#include "surveydata/export/xPatternDesigner.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PP_DEFINE_TYPE(xDDView, 1222, "xDDView", CSubview::TypeInfo())

namespace {

// DoCommand turns these two into MouseEnter and MouseLeave, and only for views that have a role.
constexpr long kEnterCmd = 20012;
constexpr long kLeaveCmd = 20013;
constexpr int kKeyEnter = '\r';
constexpr int kKeyEsc = 27;
constexpr int kKeyDelete = 127;

// The class-wide state of dragging and selecting.
struct DragState {
    // Views being dragged, not owned. BeginDrag appends; EndDrag, a plain release and the
    // destructor take views out again.
    std::vector<xDDView*> group;
    // Source view of the first Shift press. The second Shift press clears it, as does a press or
    // release without Shift and Control.
    xDDView* dragAnchor = nullptr;
    // First end of a Shift selection, waiting for the second press; SelectRange reads it.
    xDDView* selectionAnchor = nullptr;
    bool buttonDown = false;
    // Cursor found when a drag began, which MouseLeave puts back; EndDrag resets it to 0.
    int savedCursor = 0;
    // Number of live views, the editor included. When it falls to zero the destructor resets the
    // whole record.
    int views = 0;
};
DragState& State() {
    static DragState s;
    return s;
}

// The colours of an item view: fill, text and frame.
CEnvironment Environment(COLOR fill, COLOR text, COLOR pen) {
    CEnvironment e;
    e.SetBrushColor(fill);
    e.SetForegroundColor(text);
    e.SetPenColor(pen);
    e.SetFont(xDDView::ItemFont());
    return e;
}
// Items with negative codes and ends of line.
CEnvironment GreyEnvironment() { return Environment(COLOR_LTGRAY, COLOR_GRAY, COLOR_GRAY); }
// The editor's: its sink panel and captions use it.
CEnvironment EditorEnvironment() { return Environment(COLOR_LTGRAY, COLOR_BLUE, COLOR_BLACK); }
CEnvironment SourceEnvironment() { return Environment(COLOR_CYAN, COLOR_RED, COLOR_BLUE); }

// True when some e, E, f or F stands directly between two digits: "10F3" passes, "F3" and "10F" do
// not. Only the neighbours are checked, not the rest of the text. The bounds keep both neighbours
// inside the string, and writing i + 1 < n avoids an unsigned wrap for an empty one.
bool IsFormatText(const RWCString& t) {
    const char* s = t.data();
    const std::size_t n = std::strlen(s);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const char c = s[i];
        if ((c == 'e' || c == 'E' || c == 'f' || c == 'F') && std::isdigit(static_cast<unsigned char>(s[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])))
            return true;
    }
    return false;
}

} // namespace

// --- layout ----------------------------------------------------------------------

xDDLayoutView::xDDLayoutView(CSubview* parent, const CRect& frame) : xLayoutView(parent, frame) {
    SetBorder(2);
    SetSpacing(2, 2);
    SetAutoSize(kGrowHeight);
}

bool xDDLayoutView::EndsRow(const CView* v) const { return dynamic_cast<const xDDLineView*>(v) != nullptr; }

float xDDLayoutView::PlaceRowEnd(CView* v, float x, float y, float rowHeight) {
    // An end of line takes the rest of its row, at least 40.
    const CRect& f = v->GetFrame();
    // In a layout 300 wide, an end of line starting at x = 6 reaches to 290. One starting at x =
    // 270 reaches to 310, because the minimum of 40 wins over the margin.
    const float right = std::max(x + 40.0f, GetFrame().Width() - 10.0f);
    v->Size(CRect(x, y, right, y + f.Height()));
    return std::max(rowHeight, f.Height());
}

// --- item views ------------------------------------------------------------------

const CFont& xDDView::ItemFont() {
    static const CFont font("helvetica", 0, 9);
    return font;
}

std::vector<xDDView*>& xDDView::DragGroup() { return State().group; }

// A null item is allowed and is what the editor passes for itself; such a view is counted but gets
// no title and no edit callback.
xDDView::xDDView(CSubview* parent, const CRect& frame, xItem* item) : CSubview(parent, frame), item_(item) {
    ++State().views;
    // Gives the item class the function that clears a view's item_, so a view need not keep a
    // pointer to an item that is going away. Repeating the assignment for each view changes
    // nothing.
    xItem::forgetView = &xDDView::ForgetItem;
    if (!item) return;
    if (item->GetCode() < 0) SetEnvironment(GreyEnvironment(), FALSE);
    // The default for confirmed edits; MakeView replaces it for group start and end items.
    editCallback_ = [](xDDView* v) { v->ValidateEditedItem(); };
    // Auto-sizing is still off here, so this stores the text without changing the frame. MakeView
    // sets the title again once sizing is on.
    SetTitle(item->GetLabel());
}

// Removes every shared reference to this view, since the anchors and the group hold plain pointers
// that would otherwise dangle.
xDDView::~xDDView() {
    DragState& s = State();
    if (s.dragAnchor == this) s.dragAnchor = nullptr;
    if (s.selectionAnchor == this) s.selectionAnchor = nullptr;
    s.group.erase(std::remove(s.group.begin(), s.group.end(), this), s.group.end());
    if (--s.views == 0) s = DragState();
    // The item may already point to another view, so its pointer is cleared only when it still
    // names this one. This reads item_, so an item must outlive its view or have been forgotten
    // first.
    if (item_ && item_->GetView() == this) item_->SetView(nullptr);
}

// With auto-sizing on, the width is the text width plus 10, held between 40 and 140, and the
// height is 30. A text 75 wide gives 85; one 200 wide gives 140 and clears fits_, which makes Draw
// shorten it. A width of exactly 140 also counts as not fitting. An empty title keeps the old
// frame.
void xDDView::SetTitle(const RWCString& t) {
    CView::SetTitle(t);
    if (!autoSize_ || t.isNull()) return;
    const float w = std::clamp(static_cast<float>(ItemFont().GetTextWidth(t)) + 10.0f, 40.0f, 140.0f);
    fits_ = w < 140.0f;
    const CRect& f = GetFrame();
    Size(CRect(f.left, f.top, f.left + w, f.top + 30));
}

// With redraw false the caller must invalidate; SelectRange does so once for the whole panel.
void xDDView::SetSelected(bool on, bool redraw) {
    selected_ = on;
    if (redraw) Invalidate();
}

void xDDView::SetHighlight(bool on, bool redraw) {
    highlight_ = on;
    if (redraw) Invalidate();
}

void xDDView::SetCursor(int c) {
    if (CWindow* w = GetWindow()) xvt_win_set_cursor(w->GetXVTWindow(), static_cast<CURSOR>(c));
}

void xDDView::Draw(const CRect&) {
    const CEnvironment* env = GetEnvironment();
    COLOR fill = env ? env->GetBrushColor() : COLOR_WHITE;
    COLOR text = env ? env->GetForegroundColor() : COLOR_BLACK;
    const COLOR pen = env ? env->GetPenColor() : COLOR_BLACK;
    // Selection and drag highlight look alike: both swap the fill and text colours. A view with
    // both flags set is still swapped only once.
    if (selected_ || highlight_) std::swap(fill, text);
    CDrawingContext dc(this);
    const CRect r = GetLocalFrame();
    dc.SetPen(pen);
    dc.SetBrush(fill);
    dc.DrawRect(r);
    RWCString title = GetTitle();
    if (!fits_ && !title.isNull()) {
        // Shortened: ".." and as much of the end as fits.
        const std::size_t n = title.length();
        const float w = static_cast<float>(ItemFont().GetTextWidth(title));
        // Estimates how many characters fit from their average width. For 40 characters 200 wide
        // in a view 140 wide, k is 130 * 40 / 200 = 26; two are given up for the dots, so the last
        // 24 are kept.
        const long k = w > 0 ? static_cast<long>(std::floor((r.Width() - 10.0f) * static_cast<float>(n) / w)) : 0;
        const std::size_t keep = k > 2 ? static_cast<std::size_t>(k - 2) : 0;
        title = RWCString((".." + std::string(title.data() + (n - std::min(keep, n)))).c_str());
    }
    dc.SetFont(ItemFont());
    dc.SetForeColor(text);
    dc.DrawTextBaseline(CPoint(5, 5 + static_cast<float>(ItemFont().GetLineHeight())), title);
}

// A source view shows the forbidden cursor while the button is down, since nothing can be dropped
// there. A sink view changes the cursor only when a drag with a non-empty group is under way.
void xDDView::MouseEnter() {
    DragState& s = State();
    if (roles_ & kSource) {
        if (s.buttonDown)
            SetCursor(kCursorForbidden);
        else if (!highlight_)
            SetCursor(kCursorPointingHand);
    } else if ((roles_ & kSink) && s.buttonDown && !s.group.empty()) {
        SetCursor(kCursorOpenHand);
    }
}

void xDDView::MouseLeave() {
    const DragState& s = State();
    SetCursor(s.buttonDown && highlight_ ? kCursorForbidden : s.savedCursor);
}

// The highlight doubles as the mark of group membership, so a view already highlighted is not
// added twice. The old cursor must be read before the closed hand replaces it.
void xDDView::BeginDrag() {
    if (highlight_) return;
    DragState& s = State();
    if (CWindow* w = GetWindow()) s.savedCursor = static_cast<int>(xvt_win_get_cursor(w->GetXVTWindow()));
    SetCursor(kCursorClosedHand);
    SetHighlight(true, true);
    s.group.push_back(this);
}

// After a drop MouseUp has already cleared the highlight and the group, so usually only the cursor
// reset is left to do here.
void xDDView::EndDrag() {
    SetCursor(0);
    State().savedCursor = 0;
    if (!highlight_) return;
    SetHighlight(false, true);
    auto& g = State().group;
    g.erase(std::remove(g.begin(), g.end(), this), g.end());
}

// The pair lives on this stack frame and the command carries its address, so the handler must
// finish with it before returning.
void xDDView::AcceptDrop(std::vector<xDDView*>& group) {
    std::pair<xDDView*, std::vector<xDDView*>*> drop{this, &group};
    if (GetEnclosure()) GetEnclosure()->DoCommand(kDDDropCmd, &drop);
}

// A press on a source view starts or extends the drag group. On a selectable view, Control marks
// it, while Shift marks it and either sets the first end of a range or completes one. A press
// without either key drops both anchors.
void xDDView::MouseDown(const CPoint&, short, BOOLEAN shift, BOOLEAN control) {
    DragState& s = State();
    if (roles_) s.buttonDown = true;
    if (roles_ & kSource) {
        BeginDrag();
        if (shift) {
            if (!s.dragAnchor) {
                s.dragAnchor = this;
            } else {
                s.dragAnchor = nullptr;
                if (GetEnclosure()) GetEnclosure()->DoCommand(kDDShiftDragCmd, this);
            }
        } else if (!control) {
            s.dragAnchor = nullptr;
        }
    }
    if (selectable_) {
        if (!shift && !control) {
            s.selectionAnchor = nullptr;
        } else {
            SetSelected(true, true);
            if (shift) {
                if (!s.selectionAnchor) {
                    s.selectionAnchor = this;
                } else {
                    xDDView* anchor = this;
                    if (GetEnclosure()) GetEnclosure()->DoCommand(kDDRangeCmd, anchor);
                    // Cleared only after the command: SelectRange takes the first end from here
                    // and receives just the second end as its argument.
                    s.selectionAnchor = nullptr;
                }
            }
        }
    }
}

// A release with Shift or Control leaves the drag group intact, so further source views can join
// it. A release without them ends the drag, dropping the whole group if a sink item lies under the
// pointer, and clears the group in either case.
void xDDView::MouseUp(const CPoint& p, short, BOOLEAN shift, BOOLEAN control) {
    DragState& s = State();
    if (roles_) {
        s.buttonDown = false;
        hover_ = false;
        if (!shift && !control) {
            s.dragAnchor = nullptr;
            // The release: a drop when it is over a sink item.
            CWindow* w = GetWindow();
            if (w && !s.group.empty()) {
                // The point is relative to this view, while the search for the view under the
                // pointer covers the whole window.
                const CPoint global = GetGlobalOrigin() + p;
                CView* under = w->FindDeepSubview(global);
                auto* target = dynamic_cast<xDDView*>(under);
                // A copy, so that changes to the shared group during the drop cannot disturb the
                // loop below.
                std::vector<xDDView*> group = s.group;
                if (target && (target->roles_ & kSink)) target->AcceptDrop(group);
                for (xDDView* v : group) {
                    v->SetHighlight(false, false);
                    v->hover_ = false;
                    if (v->GetEnclosure()) v->GetEnclosure()->DoCommand(kDDRedrawCmd, v);
                }
                s.group.clear();
            }
            EndDrag();
        } else if (shift && GetEnclosure()) {
            GetEnclosure()->DoCommand(kDDShiftUpCmd, this);
        }
    }
    if (selectable_) {
        if (CWindow* w = GetWindow()) w->SetKeyFocus(this);
        // A plain click ends with the view unmarked, so only Shift or Control clicks leave a
        // selection behind.
        if (!shift && !control) {
            s.selectionAnchor = nullptr;
            SetSelected(false, true);
        } else if (shift && GetEnclosure()) {
            GetEnclosure()->DoCommand(kDDShiftReleaseCmd, this);
        }
    }
}

void xDDView::MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) {
    if (editable_) StartEdit();
}

// Items with codes of zero or more edit their format, others their title. ValidateEditedItem makes
// the same distinction, which puts the text back where it came from. A field that is already open
// is reused.
void xDDView::StartEdit() {
    if (!edit_) {
        edit_ = new NEditControl(this, GetLocalFrame(), RWCString());
        edit_->SetFocusCommands(NULLcmd, kDDEditDoneCmd);
    }
    edit_->SetTitle(item_ && item_->GetCode() >= 0 ? item_->GetFormat() : GetTitle());
    edit_->SelectAll();
    if (CWindow* w = GetWindow()) w->SetKeyFocus(edit_);
}

void xDDView::CloseEdit() {
    if (!edit_) return;
    NEditControl* e = edit_;
    // Cleared before the focus moves, so a kDDEditDoneCmd arriving meanwhile finds no field and
    // does not run the callback again.
    edit_ = nullptr;
    if (CWindow* w = GetWindow(); w && w->GetKeyFocus() == e) w->SetKeyFocus(this);
    RemoveSubview(e);
    // Deletion is put off because this can run while a key or command of the field is still being
    // handled.
    pp::DeferDelete(e);
}

// A wrong format is reported and the item keeps its old one; the field closes either way. For
// negative codes the text becomes both title and label without a check, and the title may resize
// the view.
void xDDView::ValidateEditedItem() {
    if (!edit_) return;
    if (!item_) {
        CloseEdit();
        return;
    }
    const RWCString text = edit_->GetTitle();
    if (item_->GetCode() < 0) {
        SetTitle(text);
        item_->SetLabel(text);
    } else if (IsFormatText(text)) {
        item_->SetFormat(text);
    } else {
        kst::ReportError("Format <%s> is wrong.\nDefine it as: total length, type (e,E- scientific, f,F- fixed), "
                         "length for precision. \nExample: <10F3> for a value 123.98765 gives xxx123.988",
                         text.data());
    }
    CloseEdit();
}

BOOLEAN xDDView::Key(int key, BOOLEAN shift, BOOLEAN control) {
    // Goes through DoCommand rather than straight to ValidateEditedItem, so that a replaced
    // callback is honoured and the editor hears of the change. Escape below discards the text and
    // sends nothing.
    if (key == kKeyEnter && edit_) return DoCommand(kDDEditDoneCmd);
    if (key == kKeyEsc && edit_) {
        CloseEdit();
        return TRUE;
    }
    return CSubview::Key(key, shift, control);
}

// Hover commands stop here, even for views without a role; the rest climb to the enclosure, which
// is how they reach the editor.
BOOLEAN xDDView::DoCommand(long command, void* data) {
    switch (command) {
    case kEnterCmd:
        if (roles_ && IsEnabled()) {
            hover_ = true;
            MouseEnter();
        }
        return TRUE;
    case kLeaveCmd:
        if (roles_) {
            hover_ = false;
            MouseLeave();
        }
        return TRUE;
    case kDDEditDoneCmd:
        // The callback runs before the command is passed up, so the editor lays out the sink with
        // the new title and width.
        if (edit_ && editCallback_) editCallback_(this);
        return GetEnclosure() ? GetEnclosure()->DoCommand(command, data) : TRUE;
    default: return GetEnclosure() ? GetEnclosure()->DoCommand(command, data) : FALSE;
    }
}

// --- end-of-line views ----------------------------------------------------------

xDDLineView::xDDLineView(CSubview* parent, const CRect& frame, xItem* item) : xDDView(parent, frame, item) {
    // DeleteSelected recognises ends of line by this role, in order to keep the last one.
    roles_ |= kEndOfLine;
    SetEnvironment(GreyEnvironment(), FALSE);
}

// The position depends on the views before it, so the whole layout is arranged; in any other
// enclosure nothing happens.
void xDDLineView::Place() { if (auto* l = dynamic_cast<xDDLayoutView*>(GetEnclosure())) l->Arrange(); }

// --- the editor --------------------------------------------------------------------

xPatternCreater::xPatternCreater(CSubview* parent, const CRect& frame, const RWCString& sourceCaption,
                                 const RWCString& sinkCaption)
    : xDDView(parent, frame, nullptr), sourceCaptionText_(sourceCaption), sinkCaptionText_(sinkCaption) {
    SetEnvironment(EditorEnvironment(), FALSE);
    BuildCaptions();
}

xPatternCreater::~xPatternCreater() = default;

// Stacks caption, source panel, caption and sink panel, each placed from the bottom of the one
// before. With a line height of 12, a one-line caption spans 2 to 14 and the source panel 16 to
// 68. A four-line caption then spans 70 to 118, and the sink panel starts at 120.
void xPatternCreater::BuildCaptions() {
    const float W = GetFrame().Width(), h = GetFrame().Height(), w = W;
    const float L = static_cast<float>(ItemFont().GetLineHeight());
    auto lines = [](const RWCString& t) {
        return 1.0f + static_cast<float>(std::count(t.data(), t.data() + t.length(), '\n'));
    };
    constexpr float kBar = 16;   // a scroll bar's width
    sourceCaption_ = new CText(this, CRect(10, 2, W - 10, lines(sourceCaptionText_) * L + 2), sourceCaptionText_);
    const float b = sourceCaption_->GetFrame().bottom;
    // Room for one row of views 30 high, 6 to spare, and the horizontal scroll bar.
    sourceFrame_ = CRect(1, b + 2, w - kBar, b + 2 + 6 + 30 + kBar);
    const float p = sourceFrame_.bottom;
    sinkCaption_ = new CText(this, CRect(10, p + 2, W - 10, p + 2 + lines(sinkCaptionText_) * L), sinkCaptionText_);
    const float c = sinkCaption_->GetFrame().bottom;
    // Fills what is left of the editor, but stays at least 38 high when the frame is too short.
    sinkFrame_ = CRect(1, c + 2, w - 1, std::max(c + 40, h - 2));
}

// Returns false and changes nothing if either list is null. The lists are kept by pointer and the
// sink is edited in place, so both must outlive the editor's use of them. Both pointers are set
// before building, because the sink panel also reads the source list.
bool xPatternCreater::Init(RWOrdered* source, RWOrdered* sink) {
    if (!source || !sink) return false;
    source_ = source;
    sink_ = sink;
    BuildSourcePanel();
    BuildSinkPanel();
    Invalidate();
    return sourceLayout_ && sinkLayout_;
}

xDDView* xPatternCreater::MakeView(xItem* item, xDDLayoutView* layout, bool sink) {
    xDDView* v = nullptr;
    const CRect f(0, 0, 40, 30);
    // Only in the sink does an end of line get the view that closes a row; in the source it is an
    // ordinary view to drag.
    if (item->GetCode() == xItem::kEOL && sink)
        v = new xDDLineView(layout, f, item);
    else
        v = new xDDView(layout, f, item);
    if (item->GetCode() == xItem::kGroupStart || item->GetCode() == xItem::kGroupEnd)
        v->SetEditCallback([](xDDView*) { kst::ReportMessage("%s", "There is no operation defined for this item..."); });
    item->SetView(v);
    v->SetAutoSize(true);
    v->SetSelectable(true);
    v->SetEditable(true);
    // Setting the same title again looks redundant, but this is the call that computes the width,
    // now that auto-sizing is on.
    v->SetTitle(v->GetTitle());
    v->AddRole(sink ? kSink : kSource);
    return v;
}

void xPatternCreater::BuildSourcePanel() {
    delete sourceScroller_;
    sourceScroller_ = new CScroller(this, sourceFrame_, 0, 0);
    sourceScroller_->SetHScrollBar(TRUE);
    sourceLayout_ = new xDDLayoutView(sourceScroller_, CRect(0, 0, 1e6f, sourceFrame_.Height() - 16));
    sourceLayout_->SetEnvironment(SourceEnvironment(), FALSE);
    // Adds up the width of a single row: views 40 and 60 wide give 6 + 42 + 62 = 110. The layout
    // is then sized to it, so the source scrolls sideways. Entries that are not items are skipped.
    float width = 6;
    for (RWCollectable* c : *source_)
        if (auto* item = dynamic_cast<xItem*>(c)) width += MakeView(item, sourceLayout_, false)->GetFrame().Width() + 2;
    sourceLayout_->Size(CRect(0, 0, width, sourceFrame_.Height() - 16));
    sourceLayout_->Arrange();
    sourceScroller_->SetVirtualFrame(sourceLayout_->GetFrame().Width(), sourceLayout_->GetFrame().Height());
}

void xPatternCreater::BuildSinkPanel() {
    delete sinkScroller_;
    sinkScroller_ = new CScroller(this, sinkFrame_, 0, 0);
    sinkScroller_->SetHScrollBar(TRUE);
    sinkLayout_ = new xDDLayoutView(sinkScroller_, sinkFrame_.Localized());
    // Stored items take the codes of the file's items of the same label;
    // items whose label the file no longer has are dropped.
    for (std::size_t i = 0; i < sink_->entries();) {
        auto* item = dynamic_cast<xItem*>((*sink_)[i]);
        const xItem* match = nullptr;
        if (item)
            for (RWCollectable* c : *source_)
                if (auto* s = dynamic_cast<xItem*>(c); s && s->Label() == item->Label()) {
                    match = s;
                    break;
                }
        if (!match) {
            delete sink_->removeAt(i);
            continue;
        }
        // The label identifies an item and the code follows the current file: a stored code 7
        // becomes 9 if the file now gives that label 9. With duplicate labels the first match
        // counts.
        item->SetCode(match->GetCode());
        ++i;
    }
    // The plain cast is valid because the loop above removed every entry that is not an xItem.
    for (RWCollectable* c : *sink_) MakeView(static_cast<xItem*>(c), sinkLayout_, true);
    auto* last = static_cast<xItem*>(sink_->last());
    // Drops insert before an existing sink view, so a closing end of line gives even an empty
    // pattern a place to drop on.
    if (!last || last->GetCode() != xItem::kEOL) {
        auto* eol = new xEOLItem;
        sink_->append(eol);
        MakeView(eol, sinkLayout_, true);
    }
    RelayoutSink();
}

// Numbers the ends of line in layout order, so the titles stay consecutive after insertions and
// deletions.
void xPatternCreater::NumberLines() {
    lines_ = 0;
    float heights = 0;
    for (CView* v : sinkLayout_->GetSubviews())
        if (auto* line = dynamic_cast<xDDLineView*>(v)) {
            ++lines_;
            line->SetTitle(RWCString(("Line " + std::to_string(lines_)).c_str()));
            heights += line->GetFrame().Height();
        }
    const CRect& f = sinkLayout_->GetFrame();
    // Leaves 16 for the scroll bar. Three lines of 30 need 90; a layout 100 high offers 84 and is
    // resized to 96.
    if (f.Height() - 16 < heights) {
        CRect grown(f.left, f.top, f.right, f.top + heights + 6);
        // Sent as a command so that the layout and the scroller's virtual frame change together.
        DoCommand(kDDLayoutFrameCmd, &grown);
    }
}

void xPatternCreater::RelayoutSink() {
    // There is no sink layout until Init has run.
    if (!sinkLayout_) return;
    // Comes first because it may resize the layout. The virtual frame is set after arranging,
    // since the layout can grow in height while doing so.
    NumberLines();
    sinkLayout_->Arrange();
    sinkLayout_->Arrange();
    sinkScroller_->SetVirtualFrame(sinkLayout_->GetFrame().Width(), sinkLayout_->GetFrame().Height());
    sinkScroller_->Invalidate();
}

// Inserts new items made from the group before the target; the source items stay where they are. A
// target outside the sink layout is ignored. Each copy goes in at the same index, so dropping A
// then B on position 3 gives B at 3 and A at 4.
void xPatternCreater::DropItems(xDDView* target, const std::vector<xDDView*>& group) {
    const std::size_t index = sinkLayout_->IndexOf(target);
    if (index == static_cast<std::size_t>(-1)) return;
    for (xDDView* from : group) {
        const xItem* src = from->GetItem();
        if (!src) continue;
        auto* item = new xItem(src->GetLabel(), src->GetCode());
        // The copy starts with the format belonging to its code, not with the one held by the
        // source item.
        item->SetFormat(xItem::DroppedFormat(src->GetCode()));
        if (index <= sink_->entries()) sink_->insertAt(index, item);
        xDDView* v = MakeView(item, sinkLayout_, true);
        // Keeps the views in the same order as the list. Later drops depend on this, because they
        // take an index from the layout and use it in the list.
        sinkLayout_->MoveTo(v, index);
    }
    RelayoutSink();
    sourceScroller_->Invalidate();
}

void xPatternCreater::DeleteSelected() {
    // A snapshot, because the list itself shrinks during the loop.
    std::vector<RWCollectable*> items(sink_->begin(), sink_->end());
    int eols = 0;
    for (RWCollectable* c : items)
        if (static_cast<xItem*>(c)->GetCode() == xItem::kEOL) ++eols;
    for (RWCollectable* c : items) {
        auto* item = static_cast<xItem*>(c);
        xDDView* v = item->GetView();
        if (!v || !v->IsSelected()) continue;
        if (v->GetRoles() & kEndOfLine) {
            // The count falls with each deletion, so one end of line survives even if all are
            // marked: of two marked ones, the first goes and the second is refused and unmarked.
            if (eols <= 1) {
                kst::ReportError("%s", "WARNING: You cannot delete the last line..");
                v->SetSelected(false, true);
                continue;
            }
            --eols;
        }
        // List and layout let go of their pointers before anything is deleted. The view goes
        // before the item because its destructor still reads the item.
        sink_->removeAt(sink_->index(item));
        sinkLayout_->RemoveSubview(v);
        delete v;
        delete item;
    }
    RelayoutSink();
}

// Marks everything between the anchor and this view in the panel the view belongs to, and unmarks
// the rest. Without an anchor, or when both are the same view, only this view is marked and other
// marks stay.
void xPatternCreater::SelectRange(xDDView* view) {
    DragState& s = State();
    xDDView* anchor = s.selectionAnchor;
    RWOrdered* list = (view->GetRoles() & kSource) ? source_ : sink_;
    if (!anchor || anchor == view) {
        view->SetSelected(true, true);
        return;
    }
    // Whichever end comes first in the list opens the range, so the order of the clicks does not
    // matter. For A to E with anchor D and view B: A is unmarked, B opens, C is marked, D is
    // marked and closes, E is unmarked.
    int inside = 0;   // 0 before the range, 1 in it, 2 after it
    for (RWCollectable* c : *list) {
        xDDView* v = static_cast<xItem*>(c)->GetView();
        if (!v) continue;
        const bool edge = v == anchor || v == view;
        if (edge && inside == 0) {
            inside = 1;
            v->SetSelected(true, false);
            continue;
        }
        v->SetSelected(inside == 1, false);
        // Must follow the marking above, or the closing end would be left out of the range.
        if (edge && inside == 1) inside = 2;
    }
    ((view->GetRoles() & kSource) ? sourceScroller_ : sinkScroller_)->Invalidate();
}

// The end of the climb for commands from the views: unknown ones also return TRUE and are not
// passed on to the window. The type behind data depends on the command, and the pointers are used
// only during the call.
BOOLEAN xPatternCreater::DoCommand(long command, void* data) {
    switch (command) {
    case kDDDropCmd: {
        auto* drop = static_cast<std::pair<xDDView*, std::vector<xDDView*>*>*>(data);
        DropItems(drop->first, *drop->second);
        return TRUE;
    }
    case kDDDeleteCmd: DeleteSelected(); return TRUE;
    case kDDEditDoneCmd: RelayoutSink(); return TRUE;
    case kDDRangeCmd: SelectRange(static_cast<xDDView*>(data)); return TRUE;
    case kDDLayoutFrameCmd: {
        const CRect& f = *static_cast<CRect*>(data);
        sinkLayout_->Size(f);
        sinkScroller_->SetVirtualFrame(f.Width(), f.Height());
        return TRUE;
    }
    // Repaints the whole source panel, because MouseUp clears the highlights without redrawing
    // each view.
    case kDDRedrawCmd:
        if (sourceScroller_) sourceScroller_->Invalidate();
        return TRUE;
    default: return TRUE;
    }
}

BOOLEAN xPatternCreater::Key(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == kKeyDelete) return DoCommand(kDDDeleteCmd);
    return CSubview::Key(key, shift, control);
}

// Paints only the background; the inherited drawing would add a frame and a title.
void xPatternCreater::Draw(const CRect&) {
    CDrawingContext dc(this);
    dc.SetPen(COLOR_LTGRAY);
    dc.SetBrush(COLOR_LTGRAY);
    dc.DrawRect(GetLocalFrame());
}

// --- the dialog --------------------------------------------------------------------

const char* xDDDialog::HelpText() {
    return "      <ASCII file format dialog>\n    The upper box contains items presenting CDI section for a \n"
           " single sample point Items included in the second box build \n the content of ASCII file. You can add "
           "any item from the \n top box to the bottom one by clicking on the item, dragging\n (keep mouse button "
           "pressed while dragging) and dropping it \n at the destination. You can also add commentary text or \n "
           "split items into several lines. Double click on an item \n invokes a dialog defining it's ASCII format. "
           "To remove \n items from the ASCII file content use Ctrl+Click to select\n and hit DELETE key do delete "
           "them. \n  AVERAGING. You can average values of several items by \n using bracket operators '{' and '}' "
           "which define beginning\n and end of a group. The use of only '{' operator with \n missing '}' means to "
           "average to the end of the item list. \n Operator '}' used in front of '{' will be ignored. Undefined\n "
           "conductivities will be ignored in averaged unless any item \n in the group is undefined. \n Selection "
           "you created in this dialog is stored and will be \n presented next time you call the dialog up.";
}

xDDDialog::xDDDialog(CDocument* doc, const CRect& frame) : xDoneHelpWin(doc, frame, "Drag-And-Drop Dialog") {
    editor_ = new xPatternCreater(
        this, GetWorkArea(), "SOURCE: items included in binary file",
        "\nSINK: items included into ASCII file.\nDrag items from the source and drop them into the sink.\nUse "
        "Shift|Control key for group operation an Del to remove selected items.");
    SetText(HelpText());
}

bool xDDDialog::Init(RWOrdered* source, RWOrdered* sink) { return editor_ && editor_->Init(source, sink); }

// Once the editor exists it receives every key, whichever view has the focus, which is how Delete
// reaches the selection. The window's own key handling is then not used.
BOOLEAN xDDDialog::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (editor_) return editor_->Key(key, shift, control);
    return xDoneHelpWin::DoKey(key, shift, control);
}

// Registers a callback that reports kNotCreated without a task document, kNotInitialised if the
// editor cannot be set up, and kClosed after the modal dialog. The caller finds the edited pattern
// in its own sink list, as the result says only how the dialog ended.
void InstallDragAndDropDesigner() {
    SetPatternDesigner([](RWOrdered& source, RWOrdered& sink) {
        CApplication* app = CApplication::GetApplication();
        CDocument* doc = app ? app->GetTaskDocument() : nullptr;
        if (!doc) return xDesignerOutcome::kNotCreated;
        auto* dialog = new xDDDialog(doc, CRect(20, 20, 520, 320));
        if (!dialog->Init(&source, &sink)) {
            dialog->Close();
            return xDesignerOutcome::kNotInitialised;
        }
        dialog->DoModal();
        return xDesignerOutcome::kClosed;
    });
}
