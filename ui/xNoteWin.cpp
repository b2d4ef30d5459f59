/*
 * Builds the note windows, runs them and hands back the button that was pressed. The functions at
 * the end create a window and then call BuildViews before SetText, because SetText finds the text
 * view by its id, and start a timer or a modal run last. An open note is found again through the
 * task document by the shared window id. A button stores its number in gChoice, which all notes
 * share, and closes the window; the waiting function then returns gChoice.
 */
#include "ui/xNoteWin.h"

#include "powerpp/application.h"
#include "powerpp/document.h"
#include "ui/xButton.h"

#include <sstream>

namespace {

// Not reset when a note opens: one that closes without a button press answers the earlier choice.
// Call SetChoice first to have a known default.
long gChoice = 0;

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

WINDOW Attr(long a) { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, a)); }

// W and H are the screen's centre. On a 1920 by 1080 screen the note spans 710 to 1210 across and
// 490 to 590 down; extraHeight moves just the bottom edge.
CRect NoteFrame(float extraHeight = 0) {
    long W = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2;
    long H = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2;
    return CRect(static_cast<float>(W - 250), static_cast<float>(H - 50), static_cast<float>(W + 250),
                 static_cast<float>(H + 50) + extraHeight);
}

void NoteLook(CWindow* w) {
    // FindNote looks for this id, so a note without it would not be reused or waited for.
    w->SetId(kNoteWindowId);
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLUE);
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(COLOR_LTGRAY);
    env.SetPenWidth(1);
    env.SetFont(CFont());
    w->SetEnvironment(env, FALSE);
}

xNoteWin* FindNote() {
    CDocument* doc = TaskDocument();
    return doc ? dynamic_cast<xNoteWin*>(doc->FindWindow(kNoteWindowId)) : nullptr;
}

} // namespace

long xNoteWin::GetChoice() { return gChoice; }
void xNoteWin::SetChoice(long c) { gChoice = c; }

xNoteWin::xNoteWin()
    : xAppWin(TaskDocument(), NoteFrame(), "Note", 2050, W_DOC, 9001, Attr(ATTR_SCREEN_WINDOW)) {
    NoteLook(this);
}

xNoteWin::xNoteWin(const RWCString& text, long timeout) : xNoteWin() {
    // Virtual calls made in a constructor run xNoteWin's own versions, so a derived window built
    // this way gets the plain text view and no buttons.
    BuildViews(nullptr, nullptr, nullptr);
    SetText(text);
    if (timeout != 0) StartTimer(timeout);
    Redraw();
    // Gives the note a chance to paint before the caller goes on with work that may handle no
    // events.
    xvt_app_process_pending_events();
}

xNoteWin::xNoteWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                   int menubarId, WINDOW parent)
    : xAppWin(doc, frame, title, wattrs, type, menubarId, parent) {
    NoteLook(this);
    Redraw();
}

xNoteWin::~xNoteWin() { StopTimer(); }

void xNoteWin::DoTimer(long id) {
    if (timer_ && id == timer_) Close();
}

void xNoteWin::Draw(const CRect& clip) { xAppWin::Draw(clip); }

BOOLEAN xNoteWin::Close() {
    // The timer was created on this window, so it is destroyed while the window still exists.
    StopTimer();
    return xAppWin::Close();
}

void xNoteWin::SetText(const RWCString& text) {
    // Plain notes hold a CText under this id and the dialogs an NTextEdit, hence both casts.
    // Before BuildViews neither is found and the text is dropped.
    if (auto* t = dynamic_cast<CText*>(FindSubview(kNoteTextId))) t->SetText(text);
    else if (auto* te = dynamic_cast<NTextEdit*>(FindSubview(kNoteTextId))) te->SetText(text);
    Redraw();
}

void xNoteWin::CreatePanel() {
    CRect r = GetLocalFrame();
    r.Inflate(-20);
    panel_ = new CRectangle(this, r);
    panel_->SetGlue(ALLSTICKY);
}

CRect xNoteWin::BuildViews(const char*, const char*, const char*) {
    CreatePanel();
    float w = panel_->GetFrame().Width(), h = panel_->GetFrame().Height();
    auto* t = new CText(panel_, CRect(1, h / 2 - 20, w - 10, h / 2 + 20), "");
    t->SetPlacement(PLACE_CENTER);
    t->SetId(kNoteTextId);
    return CRect();
}

void xNoteWin::StartTimer(long ms) {
    // At most one timer runs per note; starting again replaces the old one and so restarts the
    // wait.
    if (timer_) xvt_timer_destroy(timer_);
    timer_ = xvt_timer_create(GetOwnXVTWindow(), ms);
    SetSelectedView(this);
}

void xNoteWin::StopTimer() {
    // timer_ is 0 when none runs, which lets both Close and the destructor call this.
    if (!timer_) return;
    xvt_timer_destroy(timer_);
    timer_ = 0;
    SetSelectedView(nullptr);
}

// ---------------------------------------------------------------------------
BOOLEAN xNoteDlgWin::DoCommand(long command, void*) {
    if (command >= kNoteButton1Cmd && command <= kNoteButton3Cmd) {
        // The choice is the button's position: 23015 - 23014 = 1. It is stored before Close, since
        // closing ends the caller's wait.
        gChoice = command - kNoteButton1Cmd;
        Close();
    }
    return TRUE;
}

void xNoteDlgWin::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    xNoteWin::MouseUp(p, button, shift, control);
    // A click dismisses the note, but by way of a 1 ms timer, so that DoTimer closes the window
    // after this handler has returned.
    StartTimer(1);
}

void xNoteDlgWin::SetText(const RWCString& text) {
    xNoteWin::SetText(text);
    FitText(text);
}

void xNoteDlgWin::CreatePanel() {
    xNoteWin::CreatePanel();
    CRect r = panel_->GetFrame();
    // Leaves a strip at the right for the buttons that BuildViews places there.
    r.right -= 70;
    panel_->Size(r);
}

CRect xNoteDlgWin::BuildViews(const char* t1, const char* t2, const char* t3) {
    CreatePanel();
    CRect inner = panel_->GetLocalFrame();
    inner.Inflate(-2);
    auto* text = new NTextEdit(panel_, inner, 2051, 1000, 1000);
    text->SetId(kNoteTextId);
    CEnvironment env = *text->GetEnvironment();
    env.SetFont(CFont("helvetica", 0, 8));
    text->SetEnvironment(env, FALSE);
    text->SetGlue(ALLSTICKY);
    CRect r(panel_->GetFrame().right + 2, 10, GetLocalFrame().Width() - 2, 35);
    const char* titles[3] = {t1, t2, t3};
    for (int i = 0; i < 3; ++i) {
        // A null title leaves no hole in the column, yet the command still follows the position:
        // "Yes", null, "No" stand directly below each other and answer 0 and 2.
        if (!titles[i]) continue;
        auto* b = new xButton(this, r);
        b->SetCommand(kNoteButton1Cmd + i);
        b->SetTitle(titles[i]);
        b->BuildTitleView(titles[i]);
        r.Translate(0, r.Height() + 2);
    }
    // The slot below the last button; ShowNoteSkipAll puts its check box there. Slots are 27
    // apart, so after three buttons its top is 91.
    return r;
}

void xNoteDlgWin::FitText(const RWCString& text) {
    auto* view = dynamic_cast<NTextEdit*>(FindSubview(kNoteTextId));
    if (!view) return;
    int vw = static_cast<int>(view->GetFrame().Width());
    int vh = static_cast<int>(view->GetFrame().Height());
    const CFont& font = view->GetEnvironment()->GetFont();
    int lh = font.GetLineHeight();
    std::string result, line;
    int height = 0;
    std::string word;
    std::istringstream in(text.data());
    // Reading word by word drops the text's own line breaks and turns runs of blanks into one.
    while (in >> word) {
        // In a view 100 wide, a line of 60 and a word of 50 make 110, so the word starts a new
        // line. Words are not split, even when wider than the view.
        if (font.GetTextWidth(line.c_str()) + font.GetTextWidth(word.c_str()) > vw) {
            result += line + "\n";
            height += lh;
            line.clear();
        }
        line += word + " ";
    }
    result += line;
    height += lh;
    view->SetText(result.c_str());
    if (height > vh) {
        CRect f = GetFrame();
        // Five lines of 12 need 60; in a view 50 high the window grows by 60 - 50 + 5 = 15. The
        // panel and text view are glued to all sides.
        f.bottom += static_cast<float>(height - vh + 5);
        RCT r = f.ToRCT();
        xvt_vobj_move(GetOwnXVTWindow(), &r);
        Redraw();
    } else {
        Redraw();
    }
}

BOOLEAN xNoteSkipAllWin::DoCommand(long command, void* data) {
    // The check box must be read before the base class closes the window. Closing in another way
    // leaves *skip unchanged.
    if (command >= kNoteButton1Cmd && command <= kNoteButton3Cmd && check_ && skip_)
        *skip_ = check_->IsSelected() ? 1 : 0;
    return xNoteDlgWin::DoCommand(command, data);
}

// ---------------------------------------------------------------------------
void ShowNote(const RWCString& text, long timeout) {
    xNoteWin* note = FindNote();
    if (!note) {
        note = new xNoteWin;
        note->BuildViews(nullptr, nullptr, nullptr);
    }
    note->SetText(text);
    note->StopTimer();
    note->StartTimer(timeout);
}

long ShowNoteDialog(const RWCString& text, long timeout, const char* t1, const char* t2, const char* t3) {
    if (xNoteWin* open = FindNote()) {
        open->SetText(text);
        return gChoice;
    }
    if (timeout > 0) {
        // The note stays on top of the program's windows while it waits.
        xvt_vobj_set_attr(NULL_WIN, ATTR_KEEP_ON_TOP, 1);
        auto* note = new xNoteDlgWin;
        note->BuildViews(t1, t2, t3);
        note->SetText(text);
        note->StartTimer(timeout);
        // Waits until the document no longer finds this note under the id. The pointer is merely
        // compared, so it does not matter that the window may be gone.
        CDocument* doc = TaskDocument();
        while (doc && doc->FindWindow(kNoteWindowId) == note) xvt_app_process_pending_events();
        return gChoice;
    }
    auto* note = new xNoteDlgWin(TaskDocument(), NoteFrame(), "Note", 2048, W_MODAL, 9001, Attr(ATTR_TASK_WINDOW));
    note->BuildViews(t1, t2, t3);
    note->SetText(text);
    note->DoModal();
    return gChoice;
}

long ShowNoteSkipAll(const RWCString& text, short* skip, const char* t1, const char* t2, const char* t3) {
    auto* note =
        new xNoteSkipAllWin(TaskDocument(), NoteFrame(30), "Note", 2048, W_MODAL, 9001, Attr(ATTR_TASK_WINDOW));
    CRect r = note->BuildViews(t1, t2, t3);
    note->SetText(text);
    note->SetSkipFlag(skip);
    auto* box = new NCheckBox(note, r, "Skip all");
    // The box starts from the caller's flag; without a flag it starts unticked.
    box->Select(skip && *skip != 0);
    note->SetCheckBox(box);
    note->DoModal();
    return gChoice;
}
