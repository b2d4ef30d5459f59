/*
 * Manages a data window divided by fixed splitters whose panes can hold tab controls. Creating a
 * splitter makes it the current one, which pane rectangles and view searches refer to; CreateTabs
 * selects a splitter by index and makes its new tab control the target of the tab methods. Margins
 * must be set before a splitter is created, since its area is worked out at that moment. The
 * window also keeps the text last chosen in a selection list and owns two notifiers, which it
 * frees on closing.
 */
#include "graphs/xInteractivePlotWin.h"

#include "powerpp/native.h"
#include "powerpp/splitter.h"
#include "ui/xFloatNotifier.h"
#include "graphs/xTabCtrl.h"

#include <new>

namespace {
constexpr float kSashWidth = 2;
constexpr int kSashCursor = 5151;
constexpr std::size_t kSelectionTextLimit = 510;
} // namespace

xInteractivePlotWin::xInteractivePlotWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                                         WIN_TYPE type, int menubarId, WINDOW parent)
    : xDataWin(doc, frame, title, wattrs, type, menubarId, parent) {
    position_ = new xFloatNotifier(0);
    position_->SetBound(1);
    sampleIndex_ = new xFloatNotifier(0);
    // The light grey brush and background are set for this window only through its own
    // environment.
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(COLOR_BLACK);
    env.SetPenPattern(PAT_SOLID);
    env.SetPenWidth(1);
    env.SetFont(CFont());
    SetEnvironment(env, FALSE);
}

xInteractivePlotWin::~xInteractivePlotWin() {
    // The notifiers go in Close; a window deleted without closing still
    // frees them.
    delete position_;
    // Close sets both pointers to null, so after a normal close these deletes do nothing.
    delete sampleIndex_;
}

// Modes 0 to 5 index the cursor table, so mode 2 gives cursor 5151. A higher mode is remembered
// but leaves the cursor as it is, and so does a window without a native handle.
void xInteractivePlotWin::SetCursorMode(std::uint32_t mode) {
    if (mode == cursorMode_) return;
    cursorMode_ = mode;
    if (mode > 5) return;
    static constexpr CURSOR kCursors[] = {CURSOR_ARROW, 5150, 5151, 5152, 5153, 5154};
    if (WINDOW w = GetOwnXVTWindow()) xvt_win_set_cursor(w, kCursors[mode]);
}

void xInteractivePlotWin::SetMargins(float left, float top, float right, float bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

// The local frame less the margins and 2 more on each side: a width of 800 with side margins of 5
// leaves 7 to 793.
CRect xInteractivePlotWin::SplitterArea() const {
    CRect r = GetLocalFrame();
    r.left += left_;
    r.top += top_;
    r.right -= right_;
    r.bottom -= bottom_;
    r.Inflate(-2);
    return r;
}

// Takes the result of a non-throwing new, so null means no memory and nothing is recorded.
// paneCount_ adds up the panes of all splitters.
CFixedSplitter* xInteractivePlotWin::AddSplitter(CFixedSplitter* s, int n) {
    if (!s) return nullptr;
    s->SetGlue(ALLSTICKY);
    s->IFixedSplitter();
    current_ = s;
    splitters_.push_back(s);
    paneCount_ += n;
    return s;
}

CFixedSplitter* xInteractivePlotWin::CreateHorizontalSplitter(int n) {
    return AddSplitter(new (std::nothrow) CHorizontalFixedSplitter(this, SplitterArea(), n, kSashWidth, kSashCursor),
                       n);
}

CFixedSplitter* xInteractivePlotWin::CreateVerticalSplitter(int n) {
    return AddSplitter(new (std::nothrow) CVerticalFixedSplitter(this, SplitterArea(), n, kSashWidth, kSashCursor),
                       n);
}

CFixedSplitter* xInteractivePlotWin::GetSplitterAt(int i) const {
    return i >= 0 && i < GetNumSplitters() ? splitters_[static_cast<std::size_t>(i)] : nullptr;
}

// current_ and tabs_ point at views that are deleted here, so they are cleared along with the
// list.
void xInteractivePlotWin::ClearSplitters() {
    // The tab controls sit in the splitters' panes and go with them.
    for (CFixedSplitter* s : splitters_) delete s;
    splitters_.clear();
    current_ = nullptr;
    tabs_ = nullptr;
    paneCount_ = 0;
}

CRect xInteractivePlotWin::GetPaneRect(int i) const { return current_ ? current_->GetPaneCreationSize(i) : CRect(); }

// The tab control is a child of the splitter, set 3 in from the pane's edges. An earlier control
// stays in its pane, but AddTab, FindTab and GetTab no longer reach it.
xTabCtrl* xInteractivePlotWin::CreateTabs(int splitter, int pane, const CRect& minimum, const CRect& maximum) {
    CFixedSplitter* s = GetSplitterAt(splitter);
    if (!s) return nullptr;
    current_ = s;
    CRect r = s->GetPaneCreationSize(pane);
    r.Inflate(-3);
    auto* tabs = new xTabCtrl(s, r);
    tabs->SetGlue(ALLSTICKY);
    s->IFixedPane(pane, tabs, minimum, maximum);
    tabs_ = tabs;
    return tabs;
}

// Pass false for arrange while adding several tabs, and true with the last, to lay them out once.
xTabPage* xInteractivePlotWin::AddTab(const RWCString& name, bool arrange) {
    if (!tabs_) return nullptr;
    xTabPage* page = tabs_->AddTab(name);
    if (arrange) tabs_->ArrangeTabs();
    return page;
}

xTabPage* xInteractivePlotWin::FindTab(const RWCString& name) const { return tabs_ ? tabs_->FindTab(name) : nullptr; }

xTabPage* xInteractivePlotWin::GetTab(long i) const { return tabs_ ? tabs_->GetTab(i) : nullptr; }

CView* xInteractivePlotWin::FindPaneView(long id) const { return current_ ? current_->FindSubview(id) : nullptr; }

BOOLEAN xInteractivePlotWin::DoCommand(long command, void* data) {
    // The data must have been passed as a CView pointer, because the casts below go from void to
    // that type first. A view that is neither kind of list empties the selection; null data goes
    // on to the library.
    if (command == kSelectionListCmd && data) {
        RWCString text;
        if (auto* list = dynamic_cast<NListButton*>(static_cast<CView*>(data))) text = list->GetSelectedText();
        else if (auto* box = dynamic_cast<NListBox*>(static_cast<CView*>(data))) {
            // Only the first selected item counts; a negative index means none, and the text stays
            // empty.
            const int i = box->GetFirstSelectedItem();
            if (i >= 0) text = box->GetItem(i);
        }
        selection_ = text.length() > kSelectionTextLimit ? RWCString(text.data(), kSelectionTextLimit) : text;
        return TRUE;
    }
    // Past the data window's own commands, straight to the library's.
    return CWindow::DoCommand(command, data);
}

// The notifiers go first, and no member is touched after the base class has closed the window.
BOOLEAN xInteractivePlotWin::Close() {
    delete position_;
    position_ = nullptr;
    delete sampleIndex_;
    sampleIndex_ = nullptr;
    return xDataWin::Close();
}
