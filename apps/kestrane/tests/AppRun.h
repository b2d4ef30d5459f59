// The program's application object run headless: initialized with a command
// line, its settings in a folder of the test, and cleaned up like the class
// library's own test fixture.
#pragma once

#include "shell/project/tests/ProjectFiles.h"

#include "powerpp/testkit.h"
#include "apps/kestrane/xProjectApp.h"
#include "apps/kestrane/xPrsChainWin.h"
#include "shell/project/xObject.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/xPrsCont.h"
#include "core/xIniSettings.h"
#include "platform/win32/win32.h"
#include "xvt/xvt_fsys.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kst::test {

// The disk has room to spare while it lives (no free-space question).
struct AmpleFreeSpace {
    AmpleFreeSpace() { kst::win32::SetFreeDiskSpaceSource([] { return std::optional<double>(1e12); }); }
    ~AmpleFreeSpace() { kst::win32::SetFreeDiskSpaceSource(nullptr); }
    AmpleFreeSpace(const AmpleFreeSpace&) = delete;
    AmpleFreeSpace& operator=(const AmpleFreeSpace&) = delete;
};

// The bundled demo project copied into the folder, so a test may change it.
inline void CopyDemoProject(const TempDir& dir) { CopyDemoProjectFiles(KST_DEMO_DIR, dir.path()); }

// The demo in the folder made the program's project (folder, parameter file,
// descriptor and name), its survey database open.
inline void UseDemoProjectIn(const TempDir& dir) {
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
    xvt_fsys_set_dir(&d);
    SetParDirectory(d);
    SetParFileName("DEMO.PAR");
    SetDescriptorDirectory(d);
    SetDescriptorFileName("DEMO.DSC");
    SetProjectName("DEMO");
    SetProjectDirectory(d);
    CreateSurveyDispatcher();
}

class AppRun {
public:
    explicit AppRun(const std::vector<std::string>& args = {}) {
        xvt::ResetAppDestroyed();
        xvt::fsys::SetStartupDir(startup_.path().string());
        argv_.push_back(const_cast<char*>("kestrane"));
        for (const std::string& a : args) {
            store_.push_back(a);
        }
        for (std::string& a : store_) argv_.push_back(a.data());
        app_ = new xProjectApp;
        app_->Initialize(static_cast<int>(argv_.size()), argv_.data(), 9001, "Kestrane");
    }
    ~AppRun() {
        app_->CloseAll();
        for (CWindow* w : std::vector<CWindow*>(CDesktop::Get()->GetWindows())) w->Close();
        pp::FlushDeferredDeletes();
        if (!shutDown_) app_->ShutDown();
        delete app_;
        xvt::test::DestroyAllWindows();
        xvt_app_process_pending_events();
        pp::FlushDeferredDeletes();
        xvt::ResetAppDestroyed();
        CloseEMDescriptor();
        SetRunningProcessName("");
        xvt::fsys::SetStartupDir(saved_);
    }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    xProjectApp* app() const { return app_; }
    // What Go does around the event loop.
    void StartUp() { app_->StartUp(); }
    void ShutDown() {
        app_->ShutDown();
        shutDown_ = true;
    }
    const TempDir& startup() const { return startup_; }
    xPrsChainWin* MainWindow() const {
        CDocument* doc = app_->FindDocument(kMainDocumentId);
        return doc ? dynamic_cast<xPrsChainWin*>(doc->FindWindow(kMainWindowId)) : nullptr;
    }

private:
    std::string saved_ = xvt::fsys::StartupDir();
    TempDir startup_;
    std::vector<std::string> store_;
    std::vector<char*> argv_;
    xProjectApp* app_ = nullptr;
    bool shutDown_ = false;
};

// A window of the task document whose timer runs an action once, after ms
// on the virtual clock: a stand-in for the user acting while the program
// waits in a loop of pending events.
class Later : public CWindow {
public:
    Later(CDocument* doc, long ms, std::function<void()> action)
        : CWindow(doc, CRect(0, 0, 10, 10), "Later", 0, W_DOC, 9001, NULL_WIN), action_(std::move(action)) {
        timer_ = xvt_timer_create(GetOwnXVTWindow(), ms);
    }
    void DoTimer(long id) override {
        if (id != timer_ || !action_) return;
        xvt_timer_destroy(timer_);
        auto action = std::move(action_);
        action_ = nullptr;
        action();
    }

private:
    long timer_ = 0;
    std::function<void()> action_;
};

} // namespace kst::test
