// The application: the task window, start-up and shut-down around the event
// loop, and the end of the command chain. Its list of documents is in
// document.cpp.
#include "powerpp/application.h"
#include "powerpp/menu.h"
#include "powerpp/window.h"
#include "xvt/xvt_print.h"

#include <algorithm>

// Runs the program around the toolkit's event loop and holds the documents, the task window and
// the print record. Go calls Initialize, StartUp, the loop and ShutDown in that order. Menu tag
// 32009 closes the documents one by one and ends the loop only when they all agree. A closed
// document leaves the list at once but is deleted later, so the closing loops walk a copy of the
// list.
PP_DEFINE_TYPE(CApplication, 5000021, "CApplication", CBoss::TypeInfo())

CApplication::CApplication() {
    pp::InstallWindowCalls();
    current_ = this;
    SetInstantiated(TRUE);
}

CApplication::~CApplication() {
    // Documents waiting for deletion have already left documents_, so the loop below would not
    // reach them. current_ is cleared last because a document's destructor takes itself off the
    // list only while its application is current.
    pp::FlushDeferredDeletes();
    for (CDocument* d : std::vector<CDocument*>(documents_))
        if (d != taskDoc_) {
            pp::CancelDeferredDelete(d);
            delete d;
        }
    delete taskWin_;   // the toolkit's task window stays for a later application
    delete taskDoc_;
    if (printRecord_) xvt_print_destroy(printRecord_);
    if (current_ == this) current_ = nullptr;
}

BOOLEAN CApplication::DoPageSetup() {
    if (!printRecord_) printRecord_ = xvt_print_create(nullptr);
    return xvt_dm_post_page_setup(printRecord_);
}

void CApplication::SetPrintRecord(XvtPrintRecord* rcd) {
    // Setting the same record again must not destroy it while it stays in use.
    if (printRecord_ == rcd) return;
    if (printRecord_) xvt_print_destroy(printRecord_);
    printRecord_ = rcd;
}


void CApplication::Initialize(int argc, char** argv, int menubarId, const RWCString& taskTitle) {
    xvt::AppInit(argc, argv);
    xvt::InstallWindowedDialogs();
    menubarId_ = menubarId;
    WINDOW task = xvt::CreateTaskWindow(taskTitle.data(), 0, nullptr);
    // A second call makes no second task document or window.
    if (!taskDoc_) {
        taskDoc_ = new CDocument(this, 0);
        taskWin_ = new CWindow(taskDoc_, task, menubarId);
        SetUpMenus(taskWin_->GetMenuBar());
        if (taskWin_->GetMenuBar()) taskWin_->GetMenuBar()->Update();
    }
}

void CApplication::Go(int argc, char** argv, int menubarId, int, const RWCString&, const RWCString&,
                      const RWCString& taskTitle) {
    Initialize(argc, argv, menubarId, taskTitle);
    StartUp();
    xvt::AppRun();
    ShutDown();
}

BOOLEAN CApplication::DoCommand(long command, void*) { return command == NULLcmd ? TRUE : FALSE; }

BOOLEAN CApplication::DoMenuCommand(long tag, BOOLEAN, BOOLEAN) {
    switch (tag) {
    case 32001: return DoNew();
    case 32002: return DoOpen();
    case 32007: return DoPageSetup();
    case 32009:
        // The result is TRUE even when a document refuses, because the command itself was handled.
        if (DoClose()) Quit();
        return TRUE;
    case 32010: return DoAboutBox();
    default: return FALSE;
    }
}

BOOLEAN CApplication::DoClose() {
    for (CDocument* d : std::vector<CDocument*>(documents_)) {
        // Closing one document may take others off the list; those are skipped.
        if (d == taskDoc_ || std::find(documents_.begin(), documents_.end(), d) == documents_.end()) continue;
        if (!d->DoClose()) return FALSE;
        DeleteDocument(d);
    }
    return TRUE;
}

BOOLEAN CApplication::CloseAll() {
    BOOLEAN all = TRUE;
    for (CDocument* d : std::vector<CDocument*>(documents_)) {
        if (d == taskDoc_) continue;
        if (!d->CloseAll()) {
            // Unlike in DoClose, a refusal does not stop the remaining documents from closing.
            all = FALSE;
            continue;
        }
        DeleteDocument(d);
    }
    return all;
}

void CApplication::Quit() { xvt_app_destroy(); }
