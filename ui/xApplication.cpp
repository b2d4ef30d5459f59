/*
 * Owns the single Windows submenu shared by the menu bars and carries out its items. An object
 * asks for the submenu with kAskWindowsMenuCmd, passing itself, and gets it back through
 * kWindowsMenuCmd. Minimize and Restore Size go to every document as commands, while Cascade
 * resizes the desktop windows directly. A tag not known here goes to the library first and then to
 * the documents, since it may belong to a window's item.
 */
#include "ui/xApplication.h"

#include "ui/xWindowCommands.h"
#include "powerpp/window.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <new>

long xApplication::GetTitleBarHeight() {
    // The toolkit is asked at the first call only; the height is then kept for the rest of the
    // run.
    static const long height = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT);
    return height;
}

xApplication::xApplication() {
    // If the allocation fails the pointer stays null: deletion then does nothing, and xAppWin
    // ignores a null submenu.
    windowsMenu_ = new (std::nothrow) CSubmenu("Windows", kWindowsMenuTag, 'W', MENU_ENABLED);
    if (!windowsMenu_) return;
    windowsMenu_->AppendItem(new CMenuItem("Cascade", kCascadeTag, 'C', MENU_ENABLED));
    windowsMenu_->AppendItem(new CMenuItem("Minimize", kMinimizeTag, 'M', MENU_ENABLED));
    windowsMenu_->AppendItem(new CMenuItem("Restore Size", kRestoreSizeTag, 'R', MENU_ENABLED));
    windowsMenu_->AppendSeparator();
}

xApplication::~xApplication() { DeleteWindowsSubmenu(); }

void xApplication::DeleteWindowsSubmenu() {
    // Menu bars refer to the shared submenu without owning it: take it out
    // of every window's bar first.
    if (!windowsMenu_) return;
    for (CWindow* w : CDesktop::Get()->GetWindows())
        if (CMenuBar* bar = w->GetMenuBar(); bar && bar->FindSubmenu(kWindowsMenuTag) == windowsMenu_)
            bar->RemoveSubmenu(kWindowsMenuTag);
    delete windowsMenu_;
    // Cleared so that the destructor does nothing after an earlier explicit call.
    windowsMenu_ = nullptr;
}

void xApplication::StartUp() {
    CApplication::StartUp();
    fileCount_ = xvt_app_get_files_count();
}

BOOLEAN xApplication::DoNew() { return TRUE; }

BOOLEAN xApplication::DoCommand(long command, void* data) {
    switch (command) {
    // This class itself sends the full-size, small-size and raise commands down to the documents,
    // so one that arrives here ends here.
    case kFullSizeCmd:
    case kSmallSizeCmd:
    case kCascadeCmd:
    case kRaiseWindowCmd:
    case NULLcmd: return TRUE;
    case kAskWindowsMenuCmd:
        if (auto* asker = static_cast<CBoss*>(data)) asker->DoCommand(kWindowsMenuCmd, windowsMenu_);
        return TRUE;
    default: return CApplication::DoCommand(command, data);
    }
}

BOOLEAN xApplication::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    CPoint point(1, static_cast<float>(GetTitleBarHeight() + 1));
    switch (tag) {
    case kRestoreSizeTag: SendToDocuments(kFullSizeCmd, &point); return TRUE;
    case kMinimizeTag: SendToDocuments(kSmallSizeCmd, &point); return TRUE;
    case kCascadeTag: CascadeWindows(point); return TRUE;
    default: {
        BOOLEAN r = CApplication::DoMenuCommand(tag, shift, control);
        // Windows keep their menu tags as short, so the documents are given the address of a short
        // and not of the long.
        short t = static_cast<short>(tag);
        SendToDocuments(kRaiseWindowCmd, &t);
        return r;
    }
    }
}

void xApplication::SendToDocuments(long command, void* data) {
    // A command may close documents, so the loop runs over a copy and looks each pointer up in the
    // current list before using it.
    std::vector<CDocument*> docs = GetDocuments();
    for (CDocument* d : docs) {
        const auto& now = GetDocuments();
        if (std::find(now.begin(), now.end(), d) != now.end()) d->DoCommand(command, data);
    }
}

void xApplication::CascadeWindows(CPoint origin) {
    std::vector<CWindow*> windows = CDesktop::Get()->GetWindows();
    for (CWindow* w : windows) {
        // Skipped windows do not advance the origin, so the cascade has no gaps. With a title bar
        // 20 high the windows start at (1, 21), (11, 41) and (21, 61).
        if (w == GetTaskWindow() || w->IsClosed()) continue;
        CRect f = w->GetLocalFrame();
        if (f.Width() == 0 || f.Height() == 0) continue;
        f.Translate(origin);
        w->Size(f);
        origin.Translate(10, static_cast<float>(GetTitleBarHeight()));
    }
}

RWCString xApplication::GetCommandLineFiles() {
    RWCString names;
    for (std::int32_t i = 1; i <= fileCount_; ++i) {
        FILE_SPEC fs;
        // An entry that cannot be fetched adds neither a name nor a blank, and it is not marked as
        // processed.
        if (!xvt_app_get_file(i - 1, &fs)) continue;
        if (!names.isNull()) names += " ";
        names += fs.name;
        xvt_app_set_file_processed(i - 1);
    }
    fileCount_ = 0;
    return names;
}
