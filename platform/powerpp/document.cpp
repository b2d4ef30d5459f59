// Documents and the application.
#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/window.h"

#include <algorithm>

PP_DEFINE_TYPE(CDocument, 5000020, "CDocument", CNotifier::TypeInfo())
PP_DEFINE_TYPE(CApplication, 5000021, "CApplication", CBoss::TypeInfo())

CDocument::CDocument(CApplication* app, long id) : CNotifier(app), app_(app), id_(id) {
    if (app_) app_->AddDocument(this);
}

CDocument::~CDocument() {
    pp::CancelDeferredDelete(this);
    destroying_ = true;
    for (CWindow* w : std::vector<CWindow*>(windows_)) {
        w->document_ = nullptr;
        w->SetSupervisor(nullptr);
        w->Destroy();
    }
    windows_.clear();
    if (app_ && CApplication::GetApplication() == app_) app_->RemoveDocument(this);
}

void CDocument::AddWindow(CWindow* w) {
    if (w && std::find(windows_.begin(), windows_.end(), w) == windows_.end()) windows_.push_back(w);
}

void CDocument::RemoveWindow(CWindow* w) { windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end()); }

CWindow* CDocument::FindWindow(long id) const {
    for (CWindow* w : windows_)
        if (w->GetId() == id) return w;
    return nullptr;
}

BOOLEAN CDocument::CloseAll() {
    BOOLEAN all = TRUE;
    for (CWindow* w : std::vector<CWindow*>(windows_))
        if (std::find(windows_.begin(), windows_.end(), w) != windows_.end() && !w->Close()) all = FALSE;
    return all;
}

BOOLEAN CDocument::CloseWindow(CWindow* w) {
    if (!w) return FALSE;
    bool had = std::find(windows_.begin(), windows_.end(), w) != windows_.end();
    RemoveWindow(w);
    w->Destroy();
    if (had && windows_.empty() && !destroying_) LastWindowClosed();
    return TRUE;
}

BOOLEAN CDocument::DoClose() {
    if (!CloseAll()) return FALSE;
    if (app_) app_->DeleteDocument(this);
    return TRUE;
}

void CDocument::SetFileSpec(const FILE_SPEC* fs) {
    hasSpec_ = fs != nullptr;
    if (fs) spec_ = *fs;
}

// ---------------------------------------------------------------------------
namespace {
CApplication* gApp = nullptr;
BOOLEAN gInstantiated = FALSE;
} // namespace

CApplication::CApplication() {
    gApp = this;
    gInstantiated = TRUE;
}

CApplication::~CApplication() {
    pp::FlushDeferredDeletes();
    for (CDocument* d : std::vector<CDocument*>(documents_))
        if (d != taskDoc_) {
            pp::CancelDeferredDelete(d);
            delete d;
        }
    delete taskWin_;   // the toolkit's task window stays for a later application
    delete taskDoc_;
    if (gApp == this) gApp = nullptr;
}

CApplication* CApplication::GetApplication() { return gApp; }
void CApplication::SetInstantiated(BOOLEAN on) { gInstantiated = on; }
BOOLEAN CApplication::IsInstantiated() { return gInstantiated; }

void CApplication::Initialize(int argc, char** argv, int menubarId, const RWCString& taskTitle) {
    xvt::AppInit(argc, argv);
    xvt::InstallWindowedDialogs();
    menubarId_ = menubarId;
    WINDOW task = xvt::CreateTaskWindow(taskTitle.data(), 0, nullptr);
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
    case 32009:
        CloseAll();
        Quit();
        return TRUE;
    default: return FALSE;
    }
}

CDocument* CApplication::FindDocument(long id) const {
    for (CDocument* d : documents_)
        if (d->GetId() == id) return d;
    return nullptr;
}

BOOLEAN CApplication::CloseAll() {
    BOOLEAN all = TRUE;
    for (CDocument* d : std::vector<CDocument*>(documents_)) {
        if (d == taskDoc_) continue;
        if (!d->CloseAll()) {
            all = FALSE;
            continue;
        }
        DeleteDocument(d);
    }
    return all;
}

void CApplication::DeleteDocument(CDocument* d) {
    if (!d || d == taskDoc_) return;
    RemoveDocument(d);
    pp::DeferDelete(d);
}

void CApplication::Quit() { xvt_app_destroy(); }

void CApplication::AddDocument(CDocument* d) {
    if (std::find(documents_.begin(), documents_.end(), d) == documents_.end()) documents_.push_back(d);
}

void CApplication::RemoveDocument(CDocument* d) {
    documents_.erase(std::remove(documents_.begin(), documents_.end(), d), documents_.end());
}
