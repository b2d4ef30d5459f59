/*
 * Turns mouse moves, card commands and close requests into prompts, menu changes and questions to
 * the user, and moves number tables between the clipboard and a matrix. A tracker registered with
 * the window's mouse manager feeds moves to DoMouseMove, which updates the prompt and then hands
 * the move to the control that was hit. The current and not-current commands drive the menu hooks;
 * these do nothing in the base, so a derived card overrides those it needs. Pasting, copying and
 * viewing all go through the two clipboard text functions, which open and close the clipboard
 * themselves.
 */
#include "ui/xCard.h"
#include "ui/xPromptAreas.h"

#include "numeric/FloatMatrix.h"
#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/native.h"
#include "rw/ordcltn.h"
#include "core/NumberFormat.h"
#include "core/NumberTable.h"
#include "ui/xDWin.h"
#include "ui/xPWin.h"
#include "xvt/xvt_cb.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

PP_DEFINE_TYPE(xCard, 23103, "xCard", CSubview::TypeInfo())

namespace {
const char* const kNoHelp = "xCard::AddPromptItem() >> current window does not support help!";
} // namespace

// Sees every mouse move of the card's window first, so that the card's
// prompts follow the mouse over all the card's controls, however deep.
class xCard::PromptTracker : public CMouseHandler {
public:
    explicit PromptTracker(xCard* card) : card_(card) {}
    // Cards of one window can share the same area, so the tests for shown and enabled keep a
    // hidden card from reacting to moves over the visible one. The point arrives in window
    // co-ordinates and is made local to the card.
    BOOLEAN MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override {
        if (card_->IsShown() && card_->IsEnabled()) {
            const CPoint local = p - card_->GetGlobalOrigin();
            if (card_->GetLocalFrame().ContainsClosed(local)) card_->DoMouseMove(local, button, shift, control);
        }
        return FALSE;
    }

private:
    xCard* card_;
};

xCard::xCard(CWindow* window, const CRect& frame) : CSubview(window, frame) {
    CEnvironment env = *GetEnvironment();
    env.SetFont(CFont("helvetica", XVT_FS_NONE, 10));
    env.SetBackgroundColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);
    auto* pwin = dynamic_cast<xPWin*>(window);
    // Prompt areas exist only when the window is an xPWin that supports help. With prompts_ null
    // the card still works, but adding or removing a prompt item just posts a warning.
    if (pwin && pwin->SupportsHelp()) {
        prompts_ = std::make_unique<xPromptAreas>();
    }
    if (window) {
        tracker_ = std::make_unique<PromptTracker>(this);
        window->GetMouseManager()->AddHandler(tracker_.get());
    }
}

// The mouse manager was given a raw pointer to the tracker, so it must be removed before tracker_
// frees it when the members are destroyed.
xCard::~xCard() {
    if (tracker_)
        if (CWindow* w = GetWindow()) w->GetMouseManager()->RemoveHandler(tracker_.get());
}

BOOLEAN xCard::DoCommand(long command, void* data) {
    if (command == kCardCurrentCmd) {
        // PrepareMenus runs before the menus are added, and again each time the card becomes
        // current until it returns a nonzero value. An override that builds its menus once must
        // therefore return nonzero.
        if (menusPrepared_ == 0) menusPrepared_ = PrepareMenus();
        ActivateMenus();
        // The data passed on is the card itself, in place of what the window sent.
        return CSubview::DoCommand(command, this);
    }
    if (command == kCardNotCurrentCmd) {
        DeactivateMenus();
        return CSubview::DoCommand(command, this);
    }
    return CSubview::DoCommand(command, data);
}

BOOLEAN xCard::DoMenuCommand(long, BOOLEAN, BOOLEAN) { return FALSE; }

void xCard::Activate() {
    if (auto* w = dynamic_cast<xDWin*>(GetWindow()); w && !w->IsCurrentCard(this)) w->SelectCardOf(this);
    CSubview::Activate();
}

void xCard::Deactivate() { CSubview::Deactivate(); }

void xCard::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    RWCollectable* text = nullptr;
    // Track works in window co-ordinates, so the card's origin is added back to the local point.
    if (prompts_ && prompts_->Track(p + GetGlobalOrigin(), text)) DoCommand(kShowPromptCmd, text);
}

void xCard::DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CView* hit = FindDeepSubview(p);
    MouseMove(p, button, shift, control);
    // The card's own MouseMove has already run, so a hit on the card itself needs no second call.
    if (hit == this || !hit->IsEnabled()) return;
    // Converts from card to window to control co-ordinates: with the card at (5, 65) and a control
    // at window (25, 95), the card point (30, 40) becomes window (35, 105) and then (10, 10) in
    // the control.
    hit->MouseMove(p + GetGlobalOrigin() - hit->GetGlobalOrigin(), button, shift, control);
}

BOOLEAN xCard::CanClose(RWCString&) { return TRUE; }

void xCard::DeactivateMenus() { RemoveMenus(GetWindow() ? GetWindow()->GetMenuBar() : nullptr); }

BOOLEAN xCard::ActivateMenus() {
    // The bar is null when the card has no window, so overrides of the menu hooks must accept
    // null.
    CMenuBar* bar = GetWindow() ? GetWindow()->GetMenuBar() : nullptr;
    AddMenus(bar);
    return UpdateMenus(bar);
}

void xCard::AddMenus(CMenuBar*) {}
BOOLEAN xCard::UpdateMenus(CMenuBar*) { return FALSE; }
void xCard::RemoveMenus(CMenuBar*) {}
std::int16_t xCard::PrepareMenus() { return 0; }

BOOLEAN xCard::Close(std::int16_t* discard) {
    RWCString message;
    if (CanClose(message)) return TRUE;
    // CanClose has filled in the reason; the question is added to it to form the whole prompt. It
    // goes through "%s" so that a percent sign in the reason is not read as a format.
    message += " Do you want to proceed without saving?";
    switch (xvt_dm_post_ask("No", "Yes", "Cancel", "%s", message.data())) {
    // The answers count from 0 in button order: No and Cancel both keep the card open, and only
    // Yes (1) gives up the changes.
    case 0:
    case 2: return FALSE;
    case 1:
        if (discard) *discard = 1;
        return TRUE;
    default: xvt_dm_post_error("xCard::Close() Invalid return from ask."); return FALSE;
    }
}

void xCard::AddPromptItem(CRectRWC* area, CStringRWC* text) {
    if (!prompts_) {
        xvt_dm_post_warning("%s", kNoHelp);
        // The card takes over the area even when it can't use it, so it is freed here; the text
        // stays the caller's.
        delete area;
        return;
    }
    prompts_->Add(area, text);
}

void xCard::RemovePromptItem(const CPoint& p) {
    if (!prompts_) {
        xvt_dm_post_warning("%s", kNoHelp);
        return;
    }
    prompts_->Remove(p);
}

void xCard::AddNavigableView(CView* v) {
    if (!navigable_) {
        navigable_.reset(new (std::nothrow) std::vector<CView*>);
        if (!navigable_) xvt_dm_post_fatal_exit("xCard::AddNavigableView() Out of memory.");
    }
    navigable_->push_back(v);
}

void xCard::RemoveNavigableView(CView* v) {
    if (!navigable_) return;
    // Adding does not check for duplicates; this drops every entry for the view.
    navigable_->erase(std::remove(navigable_->begin(), navigable_->end(), v), navigable_->end());
}

CView* xCard::NextNavigableView(CView* v) const {
    if (!v || !navigable_) return nullptr;
    auto it = std::find(navigable_->begin(), navigable_->end(), v);
    if (it == navigable_->end()) return nullptr;
    ++it;
    return it == navigable_->end() ? navigable_->front() : *it;
}

// The old focus is deactivated before the new view is activated. For a card, Activate also brings
// its tab to the front if it isn't current.
void xCard::FocusView(CView* v) {
    if (!v) return;
    CWindow* w = GetWindow();
    if (w)
        if (CView* f = w->GetKeyFocus(); f && f != v) f->Deactivate();
    v->Activate();
    if (w) w->SetKeyFocus(v);
    if (auto* n = dynamic_cast<CNativeView*>(v)) n->SetFocus();
}

// ---------------------------------------------------------------------------
// Clipboard

bool xCard::GetClipboardText(RWCString& text) {
    if (!xvt_cb_has_format(CB_TEXT, nullptr)) return false;
    if (!xvt_cb_open(FALSE)) return false;
    long size = 0;
    const char* data = xvt_cb_get_data(CB_TEXT, nullptr, &size);
    // The text is copied while the clipboard is still open, and a negative size counts as 0.
    if (data) text = RWCString(data, static_cast<std::size_t>(std::max(0L, size)));
    const bool closed = xvt_cb_close();
    return closed && data != nullptr;
}

bool xCard::PutClipboardText(const RWCString& text) {
    if (!xvt_cb_open(TRUE)) return false;
    const long n = static_cast<long>(text.length());
    bool put = false;
    // The buffer has room for the closing zero but the length put leaves it out: "ab" takes 3
    // bytes and is put with length 2.
    if (char* buf = xvt_cb_alloc_data(n + 1)) {
        std::memcpy(buf, text.data(), static_cast<std::size_t>(n) + 1);
        put = xvt_cb_put_data(CB_TEXT, nullptr, n, buf);
        xvt_cb_free_data();
    }
    const bool closed = xvt_cb_close();
    return put && closed;
}

CWindow* xCard::ReadClipboard() {
    RWCString text;
    if (!GetClipboardText(text)) return nullptr;
    CDocument* doc = GetWindow() ? GetWindow()->GetDocument() : nullptr;
    const float top = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
    auto* win = new CWindow(doc, CRect(5, top, 635, 380), "clipboard", 143, W_DOC, 9001,
                            reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)));
    auto* view = new NScrollText(win, win->GetLocalFrame(), TX_ENABLED, 1000, 1000);
    view->SetGlue(ALLSTICKY);
    std::size_t start = 0;
    const std::string& s = text.str();
    // The <= keeps the last, possibly empty, line: "a\nb\n" gives the paragraphs "a", "b" and "",
    // and an empty text gives one empty paragraph.
    while (start <= s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        view->AppendParagraph(RWCString(s.substr(start, end - start)));
        start = end + 1;
    }
    return win;
}

bool xCard::PasteSamples(FloatMatrix& m) {
    RWCString text;
    if (!GetClipboardText(text)) {
        xvt_dm_post_note("Illegal clipboard contents.");
        return false;
    }
    std::vector<float> numbers;
    switch (kst::ParseNumberTable(text.view(), numbers, kMaxClipboardItems)) {
    case kst::NumberTableResult::kIllegal:
        xvt_dm_post_note("Clipboard contains illegal character. Numbers only please (scientific notation OK).");
        return false;
    case kst::NumberTableResult::kTruncated: xvt_dm_post_note("Exceeded maximum number of clipboard items."); break;
    case kst::NumberTableResult::kComplete: break;
    }
    if (numbers.empty()) return false;
    const int cols = m.GetColLast() - m.GetColFirst() + 1;
    const int count = static_cast<int>(numbers.size());
    // The test uses the matrix's real column count and comes before the resize, so a refused paste
    // leaves the matrix as it was. With 3 columns, 12 numbers pass and 11 are refused.
    if (cols <= 0 || count % cols != 0) {
        xvt_dm_post_note("Illegal number of items on clipboard. the total number of items has to be divisible "
                         "by 3 for wform samples or by 2 for window samples.");
        return false;
    }
    const int first = m.GetRowFirst();
    // The first row and the column bounds stay: 12 numbers in 3 columns starting at row 1 give
    // rows 1 to 4. Rows times columns equals count, so k below stays within numbers.
    m.ResizeBounds(first, first + count / cols - 1, m.GetColFirst(), m.GetColLast());
    m.Fill(0.0f);
    int k = 0;
    for (int r = first; r <= m.GetRowLast(); ++r)
        for (int c = m.GetColFirst(); c <= m.GetColLast(); ++c) m(r, c) = numbers[static_cast<std::size_t>(k++)];
    return true;
}

bool xCard::CopySamples(const FloatMatrix& m) {
    std::string text;
    for (int r = m.GetRowFirst(); r <= m.GetRowLast(); ++r) {
        for (int c = m.GetColFirst(); c <= m.GetColLast(); ++c) {
            text += ' ';
            text += FormatNumber("%10.7e", static_cast<double>(m(r, c))).str();
        }
        text += '\n';
    }
    return PutClipboardText(RWCString(text));
}
