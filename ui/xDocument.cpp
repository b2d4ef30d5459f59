/*
 * Keeps a document's windows and the items of a Windows submenu in step. The constructor settles
 * which submenu is used, and the destructor deletes it if the document built it. Documents and
 * windows talk through numbered commands: DoCommand handles what windows and the application send,
 * SendToWindows passes commands down, and AskOwner turns the pair into a question whose answer
 * comes back through DoCommand into answering_. DoMenuCommand turns menu choices into the same
 * commands or into raising a window.
 */
#include "ui/xDocument.h"

#include "ui/xWindowCommands.h"
#include "powerpp/application.h"
#include "ui/xAppWin.h"
#include "ui/xApplication.h"
#include "xvt/xvt_dm.h"

#include <algorithm>

long xDocument::GetCascadeStep() {
    // The toolkit is asked on the first call; later calls reuse that number.
    static const long step = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT);
    return step;
}

xDocument::xDocument(CApplication* app, long id) : CDocument(app, id) {
    // The application can answer during this call by sending kWindowsMenuCmd, which sets submenu_.
    // If submenu_ is still null afterwards, the document builds its own, and ownsSubmenu_ records
    // that it must delete it.
    if (app) app->DoCommand(kAskWindowsMenuCmd, this);
    if (!submenu_) {
        submenu_ = new CSubmenu("Windows", kWindowsMenuTag, 'W', MENU_ENABLED);
        submenu_->AppendItem(new CMenuItem("Cascade", kCascadeTag, 'C', MENU_ENABLED));
        submenu_->AppendItem(new CMenuItem("Minimize", kMinimizeTag, 'M', MENU_ENABLED));
        submenu_->AppendItem(new CMenuItem("Maximize", kRestoreSizeTag, 'A', MENU_ENABLED));
        submenu_->AppendSeparator();
        ownsSubmenu_ = 1;
    }
}

xDocument::~xDocument() {
    CloseAll();
    if (ownsSubmenu_) {
        // Take it out of the bars of windows that are still about first.
        for (CWindow* w : CDesktop::Get()->GetWindows())
            if (CMenuBar* bar = w->GetMenuBar(); bar && bar->FindSubmenu(kWindowsMenuTag) == submenu_)
                bar->RemoveSubmenu(kWindowsMenuTag);
        delete submenu_;
    }
    submenu_ = nullptr;
}

void xDocument::SendToWindows(long command, void* data) {
    // Works on a copy because a command may close windows and so change the list. Each pointer is
    // looked up in the present list before use, so a window that has left it is skipped.
    std::vector<CWindow*> windows = GetWindows();
    for (CWindow* w : windows) {
        const auto& now = GetWindows();
        if (std::find(now.begin(), now.end(), w) != now.end()) w->DoCommand(command, data);
    }
}

void xDocument::CascadeWindows(CPoint offset) {
    std::vector<CWindow*> windows = GetWindows();
    for (CWindow* w : windows) {
        CRect f = w->GetLocalFrame();
        f.Translate(offset);
        w->Size(f);
        // Windows move relative to where they stand, by a growing offset. With a step of 20,
        // DoMenuCommand starts at (1, 21), and the next windows move by (11, 41) and (21, 61).
        offset.Translate(10, static_cast<float>(GetCascadeStep()));
    }
}

BOOLEAN xDocument::DoCommand(long command, void* data) {
    switch (command) {
    case kRedrawCmd: SendToWindows(kRedrawWindowCmd, nullptr); return TRUE;
    // These commands end here with TRUE and do not reach CDocument.
    case kRedrawWindowCmd:
    case kInstallWindowsMenuCmd:
    case kFindWindowOwnerCmd:
    case NULLcmd:
    case 20012:
    case 20013: return TRUE;
    case kFullSizeCmd:
    case kSmallSizeCmd:
        // The windows receive this document as data; the point is kept for the cascade, which
        // follows the resizing.
        SendToWindows(command, this);
        if (data) CascadeWindows(*static_cast<CPoint*>(data));
        return TRUE;
    case kRemoveWindowItemCmd: RemoveWindowItem(static_cast<short*>(data)); return TRUE;
    case kAddWindowItemCmd: AddWindowItem(static_cast<short*>(data)); return TRUE;
    case kWindowsMenuCmd: submenu_ = static_cast<CSubmenu*>(data); return TRUE;
    case kCascadeCmd:
        if (data) CascadeWindows(*static_cast<CPoint*>(data));
        return TRUE;
    case kRaiseWindowCmd:
        if (data) RaiseWindowByTag(*static_cast<short*>(data));
        return TRUE;
    case kWindowOwnerCmd: answering_ = static_cast<CWindow*>(data); return TRUE;
    default: return CDocument::DoCommand(command, data);
    }
}

BOOLEAN xDocument::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    CPoint offset(1, static_cast<float>(GetCascadeStep() + 1));
    CApplication* app = GetApplication();
    if (tag == NULLcmd) return TRUE;
    if (tag >= kRestoreSizeTag && tag <= kCascadeTag) {
        // With a shared submenu the application carries out these choices, not this document.
        if (!ownsSubmenu_) return app ? app->DoMenuCommand(tag, shift, control) : FALSE;
        if (tag == kCascadeTag) return DoCommand(kCascadeCmd, &offset);
        if (tag == kMinimizeTag) return DoCommand(kSmallSizeCmd, &offset);
        return DoCommand(kFullSizeCmd, &offset);
    }
    if (ownsSubmenu_) RaiseWindowByTag(static_cast<short>(tag));
    return app ? app->DoMenuCommand(tag, shift, control) : FALSE;
}

void xDocument::BuildWindow() {
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    new xDataWin(this, CRect(50, 50, 250, 250), "Window1", 0, W_DOC, 9001, task);
    new xDataWin(this, CRect(150, 150, 350, 350), "Window2", 15, W_DOC, 9001, task);
    new xDataWin(this, CRect(100, 100, 400, 400), "Window3", 0, W_DOC, 9001, task);
}

short xDocument::FindFreeMenuTag() const {
    if (!submenu_) return firstTag_;
    // Takes the lowest tag without an item: with 31900 and 31901 in use the result is 31902.
    for (short t = kFirstWindowTag; t < 31999; ++t)
        if (!submenu_->FindItem(t)) return t;
    xvt_dm_post_error("xDocument Error: Free menu tag search failed.Too many windows!");
    return kFirstWindowTag;
}

void xDocument::UncheckWindowItems() {
    if (submenu_) submenu_->UncheckAll();
}

CWindow* xDocument::AskOwner(short tag) {
    // Windows answer while SendToWindows is still running, so the address of the local tag is
    // valid long enough. Clearing answering_ before and after keeps an old answer from being taken
    // for a new one.
    answering_ = nullptr;
    SendToWindows(kFindWindowOwnerCmd, &tag);
    CWindow* w = answering_;
    answering_ = nullptr;
    return w;
}

void xDocument::AddWindowItem(short* tag) {
    if (GetWindows().empty() || !tag) return;
    // A zero tag is replaced through the caller's pointer before the owner is looked up by that
    // number.
    if (*tag == 0) *tag = FindFreeMenuTag();
    if (!submenu_) return;
    // Clearing the old marks first leaves just the item of this window checked.
    UncheckWindowItems();
    CWindow* owner = AskOwner(*tag);
    if (!owner) return;
    if (CMenuItem* item = submenu_->FindItem(*tag)) {
        item->Check();
    } else {
        auto* item2 = new CMenuItem(owner->GetTitle(), *tag, 0, MENU_ENABLED | MENU_CHECKABLE);
        item2->Check();
        submenu_->AppendItem(item2);
    }
    SendToWindows(kInstallWindowsMenuCmd, submenu_);
    RemoveWindow(owner);
    AddWindow(owner);
    owner->DoCommand(kInstallWindowsMenuCmd, submenu_);
}

void xDocument::RemoveWindowItem(const short* tag) {
    if (GetWindows().empty() || !tag || !submenu_) return;
    if (submenu_->FindItem(*tag)) submenu_->RemoveItem(*tag);
}

void xDocument::RaiseWindowByTag(short tag) {
    // This test lets DoMenuCommand hand over tags that may not belong to a window; those have no
    // effect here.
    if (tag < kFirstWindowTag || tag > kLastWindowTag || !submenu_ || !submenu_->FindItem(tag)) return;
    if (CWindow* w = AskOwner(tag)) CDesktop::Get()->SetFrontWindow(w);
}
