/*
 * Builds a document window with an optional panel of prompt text at the bottom and ties mouse
 * movement to it. A move passes through DoMouseMove to MouseMove, where the prompt areas are
 * tracked; a hit travels as kShowPromptCmd through DoCommand to ShowPrompt, which fills the text
 * lines. A null panel_ keeps a window out of all this, and gHelpOn decides whether text appears.
 * The rest places the window, extends its menu and manages the OK and Cancel buttons and the
 * navigable views.
 */
#include "ui/xPWin.h"

#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "xvt/xvt_dm.h"

#include <new>

namespace {
// One switch for all windows of this class in the process; the menu item, SetHelpOn and ShowPrompt
// share it.
short gHelpOn = 1;
const char* kNoHelp = "xPWin::AddPromptItem() >> current window does not support help!";
inline constexpr long kHelpMenuTag = 32450;

// With title and frame heights of 20 each, the frame runs from y 20 to y 460.
CRect DefaultFrame() {
    long t = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT);
    long m = xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT);
    return CRect(2, static_cast<float>(t), 638, static_cast<float>(500 - m - t));
}

WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }
} // namespace

void xPWin::SetHelpOn(short on) { gHelpOn = on; }
short xPWin::IsHelpOn() { return gHelpOn; }

// The menu and the placement come before the help decision, so a window without a panel gets both.
// Without help, panel_ and the text lines stay null, which is the state the prompt methods test
// for.
xPWin::xPWin(CDocument* doc, long, short withHelp)
    : CWindow(doc, DefaultFrame(), " ", 16, W_DOC, 9001, TaskWindow()) {
    SetUpHelpMenu(GetMenuBar());
    PlaceWindow();
    if (!withHelp) {
        SetHelpOn(0);
        return;
    }
    CRect local = GetLocalFrame();
    float R = local.right, B = local.bottom;
    panel_ = new CRectangle(this, CRect(5, B - 70, R - 5, B - 5));
    CEnvironment penv;
    penv.SetBackgroundColor(COLOR_LTGRAY);
    penv.SetForegroundColor(COLOR_BLACK);
    penv.SetBrushColor(COLOR_LTGRAY);
    penv.SetBrushPattern(PAT_SOLID);
    penv.SetPenColor(COLOR_BLACK);
    penv.SetPenPattern(PAT_SOLID);
    penv.SetPenWidth(1);
    panel_->SetEnvironment(penv, FALSE);
    CEnvironment lenv;
    lenv.SetBackgroundColor(penv.GetBackgroundColor());
    lenv.SetForegroundColor(COLOR_BLUE);
    lenv.SetBrushColor(penv.GetForegroundColor());
    lenv.SetBrushPattern(PAT_SOLID);
    lenv.SetPenColor(COLOR_BLUE);
    lenv.SetPenWidth(1);
    float width = panel_->GetFrame().Width() - 4;
    float y = 2;
    // From the third line on, each top lies 4 pixels higher than the line height alone would give.
    // With line heights of 14 and then 12, the tops are 2, 16, 24 and 32.
    for (int i = 0; i < 4; ++i) {
        CEnvironment e = lenv;
        e.SetFont(CFont("helvetica", 0, i == 0 ? 10 : 8));
        float h = static_cast<float>(e.GetFont().GetLineHeight());
        lines_[i] = new CText(panel_, CRect(2, y, 2 + width, y + h), "");
        lines_[i]->SetEnvironment(e, FALSE);
        y = i == 0 ? 2 + h : y + h - 4;
    }
}

xPWin::~xPWin() {
    // Frees the list only; the views in it are not deleted here.
    delete navigable_;
}

// Centres the window, then shifts it 20 pixels right and down for each document window beyond the
// first: with three counted, n is 2 and the shift is 40. Without a document n is 0.
void xPWin::PlaceWindow() {
    CRect r = GetFrame();
    int n = (GetDocument() ? GetDocument()->GetNumWindows() : 1) - 1;
    float W = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
    float H = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) -
                                 xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT));
    r.Translate((W - r.Width()) / 2, (H - r.Height()) / 2);
    r.Translate(20.f * n, 20.f * n);
    Size(r);
    DoDraw(MaxRect());
}

// Adds the toggle to the submenu tagged kHelpMenuTag, or creates that submenu. The item's title
// reflects gHelpOn at this moment; DoMenuCommand renames it on a toggle.
void xPWin::SetUpHelpMenu(CMenuBar* bar) {
    if (!bar) return;
    bar->RemoveSubmenu(32050);
    bar->RemoveSubmenu(32350);
    auto* item = new CMenuItem(gHelpOn ? "Turn Help Off" : "Turn Help On", kHelpToggleTag, 0, 0);
    if (CSubmenu* help = bar->FindSubmenu(kHelpMenuTag)) {
        help->AppendSeparator();
        help->AppendItem(item);
    } else {
        auto* sub = new CSubmenu("Help", kHelpMenuTag, 'H', MENU_ENABLED);
        sub->AppendItem(item);
        bar->AppendSubmenu(sub);
    }
    bar->Update();
}

void xPWin::UpdateMenus(CMenuBar* bar) {
    if (!bar) return;
    if (gHelpOn) bar->EnableItem(kHelpToggleTag, true);
    bar->EnableItem(32003, true);
    CWindow::UpdateMenus(bar);
}

BOOLEAN xPWin::IsClosable() { return CWindow::IsClosable(); }

BOOLEAN xPWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) { return CSubview::DoKey(key, shift, control); }

BOOLEAN xPWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == kHelpToggleTag) {
        gHelpOn = gHelpOn ? 0 : 1;
        if (CMenuBar* bar = GetMenuBar()) {
            if (CSubmenu* help = bar->FindSubmenu(kHelpMenuTag))
                if (CMenuItem* item = help->FindItem(kHelpToggleTag))
                    item->SetTitle(gHelpOn ? "Turn Help Off" : "Turn Help On");
            bar->Update();
        }
        return TRUE;
    }
    if (tag == NULLcmd) return TRUE;
    return CWindow::DoMenuCommand(tag, shift, control);
}

BOOLEAN xPWin::DoCommand(long command, void* data) {
    switch (command) {
    // The OK and Cancel buttons both merely close here, so a derived window that must tell them
    // apart has to handle 1 and 2 itself.
    case 1:
    case 2: Close(); return TRUE;
    case kShowPromptCmd:
        if (panel_) ShowPrompt(static_cast<const CStringRWC*>(data));
        return TRUE;
    // Anything else goes to the document rather than to the base class; without a document it
    // counts as not handled.
    default: return GetDocument() ? GetDocument()->DoCommand(command, data) : FALSE;
    }
}

void xPWin::DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // Runs the window's own prompt tracking while the pointer is over a nested view. A hit on the
    // window itself is left to the base dispatch below.
    CView* hit = FindDeepSubview(p);
    if (hit != this) MouseMove(p, button, shift, control);
    CSubview::DoMouseMove(p, button, shift, control);
}

void xPWin::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    RWCollectable* text = nullptr;
    if (panel_ && prompts_.Track(p, text)) DoCommand(kShowPromptCmd, text);
    CView::MouseMove(p, button, shift, control);
}

// Splits the text at newlines over the four lines and drops what follows the fourth: "a\nb" fills
// two lines and leaves two blank. The lines are cleared first, so a null text or switched-off help
// empties the panel.
void xPWin::ShowPrompt(const CStringRWC* text) {
    if (!panel_) return;
    for (CText* l : lines_) l->SetText("");
    if (gHelpOn && text) {
        int i = 0;
        std::string cur;
        for (const char* c = text->data();; ++c) {
            if (*c == '\n' || *c == '\0') {
                if (i < 4) lines_[i++]->SetText(cur.c_str());
                cur.clear();
                if (!*c) break;
            } else {
                cur += *c;
            }
        }
    }
    // The redraw area is in window coordinates and 2 pixels inside the panel, which spares its
    // border.
    CRect g = panel_->GetGlobalFrame();
    g.Inflate(-2);
    RCT r = g.ToRCT();
    xvt_dwin_invalidate_rect(GetOwnXVTWindow(), &r);
}

int xPWin::GetContentBottom() const {
    return static_cast<int>(panel_ ? panel_->GetFrame().top : GetLocalFrame().bottom);
}

void xPWin::AddPromptItem(CRectRWC* area, CStringRWC* text) {
    if (!panel_) {
        // The window owns the areas it keeps; a refused one is freed here.
        xvt_dm_post_warning("%s", kNoHelp);
        delete area;
        return;
    }
    prompts_.Add(area, text);
}

void xPWin::RemovePromptItem(const CPoint& p) {
    if (!panel_) {
        xvt_dm_post_warning("%s", kNoHelp);
        return;
    }
    prompts_.Remove(p);
}

// The list is created on first use. Duplicates are not filtered, and RemoveNavigableView takes out
// only the first match.
void xPWin::AddNavigableView(CView* v) {
    if (!navigable_) {
        navigable_ = new (std::nothrow) std::vector<CView*>;
        if (!navigable_) xvt_dm_post_fatal_exit("xPWin::AddNavigableView() Out of memory.");
    }
    navigable_->push_back(v);
}

void xPWin::RemoveNavigableView(CView* v) {
    if (!navigable_) return;
    auto it = std::find(navigable_->begin(), navigable_->end(), v);
    if (it != navigable_->end()) navigable_->erase(it);
}

// Wraps from the last view to the first, so a lone view is its own successor. A view that is not
// listed gives null.
CView* xPWin::GetNextNavigableView(CView* v) const {
    if (!v || !navigable_) return nullptr;
    auto it = std::find(navigable_->begin(), navigable_->end(), v);
    if (it == navigable_->end()) return nullptr;
    ++it;
    return it == navigable_->end() ? navigable_->front() : *it;
}

// The old focus view is deactivated before the new one is activated; a view that already has the
// focus is only activated again.
void xPWin::SetFocusView(CView* v) {
    if (!v) return;
    if (CView* f = GetKeyFocus(); f && f != v) f->DoDeactivate();
    v->DoActivate();
    SetKeyFocus(v);
}

// Narrows the panel to make room at its right. With a right edge of 600 and a margin of 5, the
// buttons span 530 to 590 and the panel ends at 520. Call it once: a second call would narrow the
// panel again and add another pair.
void xPWin::CreateOkCancelButtons() {
    float m = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_MARGIN));
    float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT));
    CRect local = GetLocalFrame();
    float R = local.right, B = local.bottom;
    CRect r(R - 65 - m, B - 70 + m, R - 5 - m, B - 70 + m + h);
    if (panel_) {
        CRect p = panel_->GetFrame();
        p.right = p.right - 65 - 2 * m;
        panel_->Size(p);
    }
    auto* ok = new NButton(this, r, "OK", CTL_FLAG_DEFAULT);
    ok->SetCommand(1);
    r.Translate(0, 1.5f * h);
    auto* cancel = new NButton(this, r, "Cancel", 0);
    cancel->SetCommand(2);
}
