// Documents: each holds an ordered list of windows; commands and menu
// commands that its windows pass up go on to the application.
#pragma once

#include "powerpp/tdi.h"
#include "rw/cstring.h"
#include "xvt/xvt_type.h"

#include <vector>

class CApplication;
class CMenuBar;
class CWindow;

namespace pp {
// What documents do to their windows and menu bars. Documents need no
// window system of their own: the window part of the library installs
// these calls with its first window or application, before a document can
// have a window or a menu bar to update.
struct WindowCalls {
    long (*id)(const CWindow* w);
    BOOLEAN (*close)(CWindow* w);
    // Destroys the toolkit window; the object is deleted later.
    void (*destroy)(CWindow* w);
    // Leaves its document (the document goes first) and is destroyed.
    void (*detachAndDestroy)(CWindow* w);
    void (*setTitle)(CWindow* w, const RWCString& title);
    void (*enableMenuItem)(CMenuBar* bar, long tag, bool on);
    // Runs fn(data) on the next pass of the event loop.
    void (*post)(void (*fn)(void*), void* data);
};
void SetWindowCalls(const WindowCalls* calls);
// The installed calls; without a window system, calls that do nothing.
const WindowCalls& Windows();

// Deletes the object on the next pass of the event loop (unless it was
// deleted before; destructors of windows and documents cancel it).
void DeferDelete(CBoss* obj);
void CancelDeferredDelete(CBoss* obj);
bool IsDeletePending(const CBoss* obj);
// Runs the pending deletions now.
void FlushDeferredDeletes();
} // namespace pp

class CDocument : public CNotifier {
    PP_DECLARE_TYPE(CDocument)
public:
    // Registers the document in the application's list.
    CDocument(CApplication* app, long id = 0);
    // Closes (destroys) the windows left and leaves the application's list.
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    long GetId() const { return id_; }
    void SetId(long id) { id_ = id; }
    CApplication* GetApplication() const { return app_; }

    const std::vector<CWindow*>& GetWindows() const { return windows_; }
    int GetNumWindows() const { return static_cast<int>(windows_.size()); }
    void AddWindow(CWindow* w);
    virtual void RemoveWindow(CWindow* w);
    CWindow* FindWindow(long id) const;
    // Closes every window; TRUE when all closed.
    virtual BOOLEAN CloseAll();
    // Takes the window out of the list and destroys it; LastWindowClosed
    // follows when it was the last.
    virtual BOOLEAN CloseWindow(CWindow* w);
    virtual void LastWindowClosed() {}

    BOOLEAN NeedsSaving() const { return needsSaving_; }
    void SetSave(BOOLEAN on) { needsSaving_ = on; }
    FILE_SPEC* GetFileSpec() { return hasSpec_ ? &spec_ : nullptr; }
    void SetFileSpec(const FILE_SPEC* fs);

    virtual void BuildWindow() {}
    virtual BOOLEAN DoNew() { return TRUE; }
    virtual BOOLEAN DoOpen() { return TRUE; }
    virtual BOOLEAN DoSave() { return TRUE; }
    virtual BOOLEAN DoSaveAs() { return TRUE; }
    virtual BOOLEAN DoClose();
    virtual BOOLEAN DoPrint() { return TRUE; }
    // The application's menu states (CApplication::UpdateMenus).
    virtual void UpdateMenus(CMenuBar* bar);

private:
    CApplication* app_;
    long id_;
    std::vector<CWindow*> windows_;
    BOOLEAN needsSaving_ = FALSE;
    bool hasSpec_ = false;
    FILE_SPEC spec_;
    bool destroying_ = false;
};
