// xAppWin: the base of the program's top-level windows. It is the window
// half of the Windows-menu protocol of xDocument: the window registers under
// a menu tag, keeps its item's text equal to its title (an untitled window
// is "Window <id>"), has its item checked when it becomes active and removes
// it when it closes. It draws with the settings font, shrinks to a small
// size and grows back, forwards a command to its views and reports the mouse
// entering and leaving its views as commands.
//
// xDataWin adds the "View" menu with "SurveyInfo" (5013, enabled while the
// survey information database exists) and, on closing, tells the objects
// bound to it to go away (event 20213).
#pragma once

#include "powerpp/window.h"

// The survey information database as the View menu sees it: whether its
// file exists, and whether it is open. The survey library installs it;
// without it there is no database.
struct SurveyInfoState {
    bool (*exists)();
    bool (*isOpen)();
};
void SetSurveyInfoState(const SurveyInfoState* state);

// The font of the settings file ([SYSTEM]), or the standard font when there
// are no settings.
CFont GetSettingsFont();

class xAppWin : public CWindow {
public:
    xAppWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type, int menubarId,
            WINDOW parent);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void SetTitle(const RWCString& title) override;
    WINDOW GetXVTWindow() const override;
    BOOLEAN Close() override;
    void DoActivateWindow() override;

    // DoCommand of every view enclosed directly, in order.
    virtual void SendToSubviews(long command, void* data);
    virtual void InstallEnterLeaveHandler();
    // The frame keeps its top-left corner and takes size's right and bottom
    // as width and height (less the window's scroll bars).
    virtual void MoveTo(const CRect& size);

    short GetMenuTag() const { return menuTag_; }
    const CRect& GetSmallFrame() const { return smallFrame_; }
    const CRect& GetFullFrame() const { return fullFrame_; }

protected:
    short menuTag_ = 0;
    CRect smallFrame_{0, 0, 150, 100};
    CRect fullFrame_;
};

class xDataWin : public xAppWin {
public:
    using xAppWin::xAppWin;

    void UpdateMenus(CMenuBar* bar) override;
    BOOLEAN Close() override;
    // Adds "SurveyInfo" (5013) to the submenu with viewMenuTag, or a "View"
    // submenu with it before the Windows submenu.
    virtual void AddViewMenuItems(long viewMenuTag);
    // Event 20213 to the dependants; the windows they gather are closed and
    // the other objects deleted.
    virtual void NotifyClosing();
};
