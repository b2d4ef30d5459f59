// Windows: a CWindow is a toolkit window and the top of its view tree. It
// turns the window's events into view calls (drawing, mouse with hit
// testing, enter and leave notices, keys to the key-focus view, menu
// commands, timers) and passes commands it does not handle to its document.
#pragma once

#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/view.h"

#include <memory>
#include <vector>

class CDocument;
class CMenuBar;

// Mouse handlers see every mouse event of their window before the views
// (in the window's co-ordinates unless UsesGlobalCoords); a handler that
// answers TRUE has consumed the event.
class CMouseHandler {
public:
    virtual ~CMouseHandler() = default;
    virtual BOOLEAN MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) { return FALSE; }
    virtual BOOLEAN MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) { return FALSE; }
    virtual BOOLEAN MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) { return FALSE; }
    virtual BOOLEAN MouseMove(const CPoint&, short, BOOLEAN, BOOLEAN) { return FALSE; }
    virtual BOOLEAN UsesGlobalCoords() const { return FALSE; }
};

class CMouseManager {
public:
    void AddHandler(CMouseHandler* h);
    void RemoveHandler(CMouseHandler* h);   // not deleted
    const std::vector<CMouseHandler*>& GetHandlers() const { return handlers_; }

private:
    std::vector<CMouseHandler*> handlers_;
};

// The library's enter/leave tracking: on every mouse event, the deepest view
// under the pointer is compared with the window's current one; the one left
// gets LEAVEcmd and the one entered ENTERcmd (both to the trapping view
// instead, when a view traps the pointer). Down, double-click and move then
// go to the trapping view, if any (the handler answers TRUE).
class CEnterLeaveHandler : public CMouseHandler {
public:
    explicit CEnterLeaveHandler(CWindow* w) : window_(w) {}
    BOOLEAN MouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
    BOOLEAN MouseUp(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
    BOOLEAN MouseDouble(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
    BOOLEAN MouseMove(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
    CWindow* GetWindow() const { return window_; }

protected:
    void Track(const CPoint& p);
    CWindow* window_;
};

class CWindow : public CSubview {
    PP_DECLARE_TYPE(CWindow)
public:
    // A window of the document: frame (client rectangle in the parent's
    // co-ordinates), title, attribute bits, type, menu-bar resource and
    // parent (NULL_WIN: the task window).
    CWindow(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE,
            WIN_TYPE type = W_DOC, int menubarId = 9001, WINDOW parent = NULL_WIN);
    // Wraps an existing toolkit window (the task window).
    CWindow(CDocument* doc, WINDOW existing, int menubarId);
    ~CWindow() override;

    CDocument* GetDocument() const { return document_; }
    CWindow* GetWindow() const override { return const_cast<CWindow*>(this); }
    WINDOW GetXVTWindow() const override { return win_; }
    WINDOW GetOwnXVTWindow() const { return win_; }
    static CWindow* FromXVT(WINDOW w);
    WIN_TYPE GetWindowType() const { return type_; }
    long GetAttributes() const { return attrs_; }
    bool IsClosed() const { return closed_; }

    void SetTitle(const RWCString& t) override;
    RWCString GetTitle() const override;
    CPoint GetGlobalOrigin() const override { return {0, 0}; }
    // The frame is the client rectangle in the parent's co-ordinates.
    void Size(const CRect& frame) override;
    // Gives the window that size. The window system calls it too when the
    // user has resized the window (its frame then already has the size),
    // so that a window that lays out its views follows the new size.
    virtual void SizeWindow(int width, int height);
    void DoShow() override;
    void DoHide() override;
    void Draw(const CRect& clip) override;

    // Closes the window when IsClosable: its document's CloseWindow, or the
    // window alone. Answers whether it closed.
    virtual BOOLEAN Close();
    virtual BOOLEAN IsClosable() { return TRUE; }
    // Shows the window modally and returns when it has been closed.
    virtual void DoModal();

    virtual void DoActivateWindow();
    virtual void DoDeactivateWindow();
    BOOLEAN IsActiveWindow() const { return activeWindow_; }

    CMenuBar* GetMenuBar() const { return menubar_.get(); }
    virtual void UpdateMenus(CMenuBar* bar);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // Timers reach the selected view.
    void DoTimer(long id) override;
    void SetSelectedView(CView* v) { selected_ = v; }
    CView* GetSelectedView() const { return selected_; }
    void SetKeyFocus(CView* v) { keyFocus_ = v; }
    CView* GetKeyFocus() const { return keyFocus_; }
    // Mouse capture by a view: it gets every mouse event until released.
    void TrapPointer(CView* v);
    void ReleasePointer();
    CView* GetTrappingView() const { return trapping_; }
    CView* GetViewUnderMouse() const { return underMouse_; }
    void SetViewUnderMouse(CView* v) { underMouse_ = v; }

    CMouseManager* GetMouseManager() { return &mouse_; }
    // The window's enter/leave handler (owned), registered with the mouse
    // manager; Set deletes the old one.
    CMouseHandler* GetEnterLeaveHandler() const { return enterLeave_; }
    void SetEnterLeaveHandler(CMouseHandler* h);

    // Forgets a view that is going away.
    void ViewDestroyed(CView* v);

protected:
    friend class CDocument;
    friend struct CWindowCalls;
    // Destroys the toolkit window and deletes this object later.
    void Destroy();
    virtual void HandleEvent(const EVENT& ev);

private:
    class Handler;
    void Init(int menubarId);
    void DispatchMouse(const EVENT& ev);

    std::unique_ptr<Handler> handler_;
    CDocument* document_ = nullptr;
    WINDOW win_ = nullptr;
    WIN_TYPE type_ = W_DOC;
    long attrs_ = 0;
    bool wrapped_ = false;
    bool closed_ = false;
    bool sizing_ = false;   // inside Size, which handles the resize its own move causes
    BOOLEAN activeWindow_ = FALSE;
    std::unique_ptr<CMenuBar> menubar_;
    CView* selected_ = nullptr;
    CView* keyFocus_ = nullptr;
    CView* trapping_ = nullptr;
    CView* underMouse_ = nullptr;
    CMouseManager mouse_;
    CMouseHandler* enterLeave_ = nullptr;
};

// The windows of the program (the task window excluded), the front one last.
class CDesktop {
public:
    static CDesktop* Get();
    const std::vector<CWindow*>& GetWindows() const { return windows_; }
    void SetFrontWindow(CWindow* w);
    CWindow* GetFrontWindow() const { return windows_.empty() ? nullptr : windows_.back(); }
    CWindow* FindWindow(long id) const;

private:
    friend class CWindow;
    void Add(CWindow* w);
    void Remove(CWindow* w);
    void MoveToFront(CWindow* w);
    std::vector<CWindow*> windows_;
};

namespace pp {
// Gives documents the calls they make to windows (see document.h).
void InstallWindowCalls();
} // namespace pp

// Class-wide services of the library.
class CGlobalClassLib {
public:
    // The toolkit's standard font (CFont() is a copy of it).
    static XVT_FNTID GetSTDFont() { return xvt_font_get_std(); }
    static CDesktop* GetDesktop();
    static CApplication* GetApplication() { return CApplication::GetApplication(); }
};
