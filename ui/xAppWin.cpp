/*
 * Keeps each window's entry in the Windows menu in step by sending commands to its document: an
 * add at construction, retitling and activation, and a remove before retitling and closing. These
 * commands carry the address of menuTag_, which this class never assigns after its initial 0, so
 * the tag is the receiver's to fill in. In the other direction, DoCommand receives the shared
 * Windows submenu and places it in this window's own bar. The data window builds on this with a
 * menu item whose state is read through one installed SurveyInfoState pointer.
 */
#include "ui/xAppWin.h"

#include "ui/xWindowCommands.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "ui/xApplication.h"
#include "core/xIniSettings.h"
#include "ui/xTdiObjListValue.h"

#include <string>

CFont GetSettingsFont() {
    if (xIniSettings* s = GetSettings()) return s->GetFont();
    return CFont();
}

namespace {

// Only the pointer is kept, so the structure must stay alive while it is installed. While it is
// null both helpers below answer false.
const SurveyInfoState* gSurveyInfo = nullptr;
bool SurveyInfoExists() { return gSurveyInfo && gSurveyInfo->exists(); }
bool SurveyInfoOpen() { return gSurveyInfo && gSurveyInfo->isOpen(); }


// The window's enter/leave handler: the library's tracking, kept by the
// window.
class xEnterLeaveHandler : public CEnterLeaveHandler {
public:
    using CEnterLeaveHandler::CEnterLeaveHandler;
    BOOLEAN UsesGlobalCoords() const override { return FALSE; }
};

} // namespace

void SetSurveyInfoState(const SurveyInfoState* state) { gSurveyInfo = state; }

xAppWin::xAppWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                 int menubarId, WINDOW parent)
    : CWindow(doc, frame, title, wattrs, type, menubarId, parent) {
    // A virtual call made from a constructor runs xAppWin's own version, so an override in a
    // derived class has no effect here.
    InstallEnterLeaveHandler();
    CEnvironment env;
    env.SetBrushColor(COLOR_WHITE);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(COLOR_BLACK);
    env.SetPenWidth(1);
    env.SetDrawingMode(M_COPY);
    env.SetTextOpaque(FALSE);
    env.SetFont(GetSettingsFont());
    SetEnvironment(env, FALSE);
    // The client area at creation is kept as the size that kFullSizeCmd goes back to.
    RCT client;
    xvt_vobj_get_client_rect(GetOwnXVTWindow(), &client);
    fullFrame_ = CRect(client);
    // For an untitled window SetTitle already sends a remove and an add, and the next line sends
    // the add once more. Activation sends it too, so the document has to accept an add for a
    // window that is already listed.
    if (title.isNull()) SetTitle("Window " + RWCString(std::to_string(GetId())));
    if (GetDocument()) GetDocument()->DoCommand(kAddWindowItemCmd, &menuTag_);
}

void xAppWin::SendToSubviews(long command, void* data) {
    std::vector<CView*> views = GetSubviews();
    for (CView* v : views) v->DoCommand(command, data);
}

void xAppWin::InstallEnterLeaveHandler() { SetEnterLeaveHandler(new xEnterLeaveHandler(this)); }

void xAppWin::MoveTo(const CRect& size) {
    CRect f = GetFrame();
    // With the default small frame of 150 by 100 and both scroll bars 16 wide, the window becomes
    // 134 by 84.
    float w = size.right, h = size.bottom;
    if (GetAttributes() & WSF_VSCROLL) w -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    if (GetAttributes() & WSF_HSCROLL) h -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    f.SetWidth(w);
    f.SetHeight(h);
    Size(f);
}

BOOLEAN xAppWin::DoCommand(long command, void* data) {
    switch (command) {
    case kRedrawWindowCmd:
        // The whole window is drawn again.
        xvt_dwin_invalidate_rect(GetOwnXVTWindow(), nullptr);
        // Invalidating only marks the area; the update makes the repaint happen before the command
        // returns.
        xvt_dwin_update(GetOwnXVTWindow());
        return TRUE;
    case kFullSizeCmd: MoveTo(fullFrame_); return TRUE;
    case kSmallSizeCmd: MoveTo(smallFrame_); return TRUE;
    case kInstallWindowsMenuCmd: {
        auto* sub = static_cast<CSubmenu*>(data);
        CMenuBar* bar = GetMenuBar();
        if (!sub || !bar) return TRUE;
        // Replacing is tried first, so a repeated install does not give the bar two Windows
        // submenus. The false in each branch leaves ownership with the application, which shares
        // this one submenu among all bars.
        if (bar->FindSubmenu(kWindowsMenuTag)) bar->ReplaceSubmenu(kWindowsMenuTag, sub, false);
        else if (bar->FindSubmenu(kHelpMenuTag)) bar->InsertSubmenuBefore(sub, kHelpMenuTag, false);
        else bar->AppendSubmenu(sub, false);
        bar->Update();
        return TRUE;
    }
    // A window answers only when the short behind data equals its own tag; it then hands itself to
    // the document with kWindowOwnerCmd. The result is TRUE either way, so it does not tell
    // whether the tag matched.
    case kFindWindowOwnerCmd:
        if (data && *static_cast<short*>(data) == menuTag_ && GetDocument()) GetDocument()->DoCommand(kWindowOwnerCmd, this);
        return TRUE;
    case NULLcmd: return TRUE;
    default: return CWindow::DoCommand(command, data);
    }
}

BOOLEAN xAppWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == NULLcmd) return TRUE;
    return CWindow::DoMenuCommand(tag, shift, control);
}

void xAppWin::SetTitle(const RWCString& title) {
    if (title == GetTitle()) return;
    CDocument* doc = GetDocument();
    // The item is removed under the old title and added again under the new one, so the order
    // around CWindow::SetTitle matters. An empty title is replaced before the add: a window with
    // id 7 is listed as "Window 7".
    if (doc) doc->DoCommand(kRemoveWindowItemCmd, &menuTag_);
    CWindow::SetTitle(title);
    if (title.isNull()) CWindow::SetTitle("Window " + RWCString(std::to_string(GetId())));
    if (doc) doc->DoCommand(kAddWindowItemCmd, &menuTag_);
}

WINDOW xAppWin::GetXVTWindow() const {
    // Drawing goes to the window itself (printing redirects it in the print
    // layer).
    return CWindow::GetXVTWindow();
}

BOOLEAN xAppWin::Close() {
    // A second call on a closed window stops here and sends no further remove command.
    if (IsClosed()) return TRUE;
    if (GetDocument()) GetDocument()->DoCommand(kRemoveWindowItemCmd, &menuTag_);
    return CWindow::Close();
}

void xAppWin::DoActivateWindow() {
    CWindow::DoActivateWindow();
    if (GetDocument()) GetDocument()->DoCommand(kAddWindowItemCmd, &menuTag_);
}

// ---------------------------------------------------------------------------
void xDataWin::UpdateMenus(CMenuBar* bar) {
    if (!bar || !bar->HasItem(kSurveyInfoTag)) return;
    bar->EnableItem(kSurveyInfoTag, SurveyInfoExists());
    CWindow::UpdateMenus(bar);
}

// Repeats the steps of xAppWin::Close instead of calling it, so that NotifyClosing runs after the
// menu item is gone but before the window itself closes.
BOOLEAN xDataWin::Close() {
    if (IsClosed()) return TRUE;
    if (GetDocument()) GetDocument()->DoCommand(kRemoveWindowItemCmd, &menuTag_);
    NotifyClosing();
    return CWindow::Close();
}

void xDataWin::AddViewMenuItems(long viewMenuTag) {
    CMenuBar* bar = GetMenuBar();
    if (!bar) return;
    // The starting state depends on whether the database is open; UpdateMenus later sets it by
    // whether the database exists.
    int flags = SurveyInfoOpen() ? (MENU_ENABLED | MENU_CHECKABLE) : MENU_CHECKABLE;
    auto* item = new CMenuItem("SurveyInfo", kSurveyInfoTag, 'I', flags);
    if (CSubmenu* view = bar->FindSubmenu(viewMenuTag)) {
        view->AppendSeparator();
        view->AppendItem(item);
    } else {
        // The new submenu takes viewMenuTag, so a later call with the same tag finds it and
        // appends to it.
        auto* sub = new CSubmenu("View", viewMenuTag, 'v', MENU_ENABLED);
        sub->AppendItem(item);
        bar->InsertSubmenuBefore(sub, kWindowsMenuTag);
    }
    bar->Update();
}

void xDataWin::NotifyClosing() { xTdiObjListValue::CloseDependents(this); }
