// xDocument: the document base of everything that owns windows rather than
// a file. It keeps a Windows submenu listing its windows (the application's
// shared one, or its own), the check mark on the active window, raises a
// window when its item is chosen, and cascades, minimises and restores its
// windows.
//
// Window protocol (data in brackets): 352 redraw (its windows get 353);
// 501 [CPoint*] full size and cascade; 502 [CPoint*] small size and cascade;
// 503 [short* tag] remove the window's item; 505 [short* tag] add or check
// it; 508 [CSubmenu*] the submenu to use; 510 [CPoint*] cascade; 511
// [short* tag] raise the window of the tag; 512 [CWindow*] answer to 513
// [short* tag]; 506 [CSubmenu*] to windows: install the submenu.
#pragma once

#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/window.h"

inline constexpr short kFirstWindowTag = 31900;
inline constexpr short kLastWindowTag = 31998;

class xDocument : public CDocument {
public:
    xDocument(CApplication* app, long id);
    ~xDocument() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Opens three standard data windows.
    void BuildWindow() override;
    virtual void SendToWindows(long command, void* data);
    virtual void CascadeWindows(CPoint offset);

    CSubmenu* GetWindowsSubmenu() const { return submenu_; }
    bool OwnsSubmenu() const { return ownsSubmenu_ != 0; }
    short FindFreeMenuTag() const;
    // The cascade step: toolkit attribute 506.
    static long GetCascadeStep();

protected:
    void AddWindowItem(short* tag);
    void RemoveWindowItem(const short* tag);
    void RaiseWindowByTag(short tag);
    void UncheckWindowItems();
    // The window whose tag it is (asked with 513), or none.
    CWindow* AskOwner(short tag);

private:
    short firstTag_ = kFirstWindowTag;
    CSubmenu* submenu_ = nullptr;
    CWindow* answering_ = nullptr;
    short ownsSubmenu_ = 0;
};
