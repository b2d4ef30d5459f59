// The application: the task window and its document, the list of documents,
// start-up and shut-down around the event loop, and the end of the command
// chain.
#pragma once

#include "powerpp/document.h"
#include "rw/cstring.h"

#include <vector>

class CMenuBar;
class CWindow;
class CDesktop;
struct XvtPrintRecord;   // the toolkit's print record (xvt/xvt_print.h)

class CApplication : public CBoss {
    PP_DECLARE_TYPE(CApplication)
public:
    CApplication();
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    static CApplication* GetApplication();

    // Runs the program: prepares the window system and the task window
    // (title, menu bar), calls StartUp, runs the event loop until the
    // application is ended, then ShutDown.
    void Go(int argc, char** argv, int menubarId, int aboutId, const RWCString& baseName,
            const RWCString& appName, const RWCString& taskTitle);
    // The part of Go before StartUp (tests call it instead of Go).
    void Initialize(int argc, char** argv, int menubarId, const RWCString& taskTitle);

    virtual void StartUp() {}
    virtual void ShutDown() {}
    virtual BOOLEAN DoNew() { return TRUE; }
    virtual BOOLEAN DoOpen() { return TRUE; }
    virtual void SetUpMenus(CMenuBar*) {}
    // The end of the command chain: unhandled commands stop here.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // 32001 New, 32002 Open, 32007 Page Setup, 32009 Exit (DoClose, and
    // the end when it agrees), 32010 About.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Closes every document but the task window's through its own DoClose
    // (which may ask the user); FALSE at the first one that refuses.
    virtual BOOLEAN DoClose();
    virtual BOOLEAN DoAboutBox() { return FALSE; }
    // The application's part of every menu bar its documents bring up to
    // date (CDocument::UpdateMenus calls it).
    virtual void UpdateMenus(CMenuBar*) {}

    const std::vector<CDocument*>& GetDocuments() const { return documents_; }
    CDocument* FindDocument(long id) const;
    CDocument* GetTaskDocument() const { return taskDoc_; }
    CWindow* GetTaskWindow() const { return taskWin_; }
    // Closes every document but the task window's (they leave the list at
    // once and are deleted later); TRUE when all closed.
    virtual BOOLEAN CloseAll();
    // Takes the document out of the list and deletes it later.
    void DeleteDocument(CDocument* d);
    // Takes the document out of the list without deleting it (documents
    // that are not the application's, such as files a process opens).
    void ForgetDocument(CDocument* d) { RemoveDocument(d); }
    // Ends the event loop (ShutDown follows in Go).
    void Quit();

    void IApplication(CGlobalUser* user) { user_ = user; }
    CGlobalUser* GetGlobalUser() const { return user_; }
    static void SetInstantiated(BOOLEAN on);
    static BOOLEAN IsInstantiated();
    int GetMenuBarId() const { return menubarId_; }
    // The print record the windows print with (owned; null: none yet).
    XvtPrintRecord* GetPrintRecord() const { return printRecord_; }
    void SetPrintRecord(XvtPrintRecord* rcd);
    // The page-setup dialog on the print record (made when missing): TRUE
    // when confirmed.
    virtual BOOLEAN DoPageSetup();

private:
    friend class CDocument;
    static CApplication* current_;
    void AddDocument(CDocument* d);
    void RemoveDocument(CDocument* d);

    std::vector<CDocument*> documents_;
    CDocument* taskDoc_ = nullptr;
    CWindow* taskWin_ = nullptr;
    CGlobalUser* user_ = nullptr;
    int menubarId_ = 0;
    XvtPrintRecord* printRecord_ = nullptr;
};

