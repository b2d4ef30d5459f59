#include "apps/kestrane/xProjectApp.h"

#include "core/xEventPump.h"

#include "anomaly/RegisterAnomaly.h"
#include "cdi/RegisterCdi.h"
#include "cdi/xCondaPrs.h"
#include "deconvolution/RegisterDeconvolution.h"
#include "inversion/RegisterInversion.h"
#include "shell/project/xProcessIds.h"
#include "shell/project/xProcessRegistry.h"
#include "shell/project/xSurveyPrs.h"
#include "platform/win32/win32.h"
#include "powerpp/menu.h"
#include "powerpp/window.h"
#include "apps/kestrane/xPrsChainWin.h"
#include "shell/project/xObject.h"
#include "shell/project/xProjectSelectionWin.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "shell/survey/xSurveyInfo.h"
#include "shell/survey/xSurveyInfoWin.h"
#include "ui/xDocument.h"
#include "core/xIniSettings.h"
#include "shell/xLatestFile.h"
#include "shell/xParDisplayWin.h"
#include "shell/xPrsCont.h"
#include "surveydata/conversion/RegisterConversion.h"
#include "surveydata/export/designer/xDDView.h"
#include "core/PathHelpers.h"
#include "ui/xNoteWin.h"
#include "ui/xWindowCommands.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_help.h"
#include "xvt/xvt_print.h"
#include "ui/xToolkitPump.h"
#include "xvt/xvt_win.h"

#include "graphs/xGraph.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

XVT_HELP_INFO gHelp = nullptr;

// The main document: its last window going ends the program.
class xMainDocument : public xDocument {
public:
    xMainDocument(CApplication* app, long id) : xDocument(app, id) {}
    void LastWindowClosed() override {
        if (CBoss* app = GetSupervisor()) app->DoCommand(18, this);
    }
};

bool isOpen(CApplication* app, long id) { return app->FindDocument(id) != nullptr; }

} // namespace

bool HasHelpFile() { return gHelp != nullptr; }
int xProjectApp::GetGraphColorType() { return xGraph::GetDefaultColorType(); }

xProjectApp::xProjectApp() {
    CApplication::SetInstantiated(FALSE);
    SetLiveProcessCount(0);
    // The processing steps, in the order their parameters are read.
    RegisterConversionSteps();
    RegisterDeconvolutionSteps();
    RegisterAnomalySteps();
    RegisterCdiSteps();
    RegisterInversionSteps();
    // The ASCII exports of the multi-files design their records in the
    // "Drag-And-Drop Dialog".
    InstallDragAndDropDesigner();
}

xProjectApp::~xProjectApp() {
    IApplication(nullptr);
    delete latest_;
}

void xProjectApp::StartUp() {
    // Long loops of the engines keep the windows live through the toolkit.
    kst::SetEventPump(ToolkitEventPump);
    latest_ = new xLatestFile;
    IApplication(latest_);
    xApplication::StartUp();
    xvt_font_set_family(CGlobalClassLib::GetSTDFont(), "System");
    CreateSettings();
    // The print record every window prints with; Page Setup edits it.
    SetPrintRecord(xvt_print_create(nullptr));
    long width = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    long height = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    long title = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT);
    if (CWindow* task = GetTaskWindow())
        task->Size(CRect(0, static_cast<float>(2 * title + 2), static_cast<float>(width - 30),
                         static_cast<float>(height - 40)));
    FILE_SPEC help{};
    xvt_fsys_get_default_dir(&help.dir);
    std::snprintf(help.name, sizeof help.name, "%s", "Kestrane.HLP");
    gHelp = xvt_help_open_helpfile(&help, 0);
    launching_ = 1;
    DoNew();
}

BOOLEAN xProjectApp::DoNew() {
    if (!SelectProject()) return 1;
    auto* doc = new xMainDocument(this, kMainDocumentId);
    new xPrsChainWin(doc, CRect(2, 20, 638, 448), "", 0, W_DOC, 9001);
    // The Parameters Display, made before the main window, stays in front of it.
    if (xParDisplayWin* display = GetParDisplayWin()) xvt_vobj_raise(display->GetXVTWindow());
    SetMainWindowTitle("Main Window - <" + GetProjectName() + ">");
    xApplication::DoNew();
    return 1;
}

void xProjectApp::SetMainWindowTitle(const RWCString& text) {
    if (CDocument* doc = FindDocument(kMainDocumentId))
        if (CWindow* w = doc->FindWindow(kMainWindowId)) w->SetTitle(text);
}

void xProjectApp::endProgram() {
    ending_ = true;
    // As CloseAll, except that a busy process is asked to stop and stays in
    // the list instead of being deleted on the next pass, under a run that
    // is still on the stack: its launcher deletes it once the run has
    // returned, or the application when it ends.
    for (CDocument* d : std::vector<CDocument*>(GetDocuments())) {
        if (d == GetTaskDocument()) continue;
        auto* process = dynamic_cast<xObject*>(d);
        const bool busy = process && isBusy(process);
        if (busy) process->DoCommand(kStopRequestCmd, nullptr);
        if (d->CloseAll() && !busy) DeleteDocument(d);
    }
    DeleteWindowsSubmenu();
    Quit();
}

bool xProjectApp::SelectProject() {
    if (GetEMDescriptor()) ReleaseEMDescriptor();
    for (;;) {
        RWCString parName, descName;
        DIRECTORY parDir = GetParDirectory(), descDir = GetDescriptorDirectory();
        auto* win = new xProjectSelectionWin(GetTaskDocument(), CRect(10, 10, 460, 270));
        win->SetProjectNameOut(&parName);
        win->SetDescriptorNameOut(&descName);
        win->SetParSpecOut(&parDir);
        win->SetDescriptorSpecOut(&descDir);
        // A file named on the command line is looked for in its own folder:
        // the names handed to the window carry no folder.
        if (GetCommandLineFileCount() > 0) {
            FILE_SPEC first{};
            if (xvt_app_get_file(0, &first)) xvt_fsys_set_dir(&first.dir);
        }
        win->SetStartFile(GetCommandLineFiles());
        std::int16_t cancel = 0;
        win->Run(&cancel);
        if (cancel == 1 || !CheckDiskSpace(5)) {
            endProgram();
            return false;
        }
        SetParFileName(parName);
        SetParDirectory(parDir);
        SetDescriptorFileName(descName);
        SetDescriptorDirectory(descDir);
        ReadParameterFiles();
        SetProjectName(GetFileBaseName(parName));
        SetProjectDirectory(parDir);
        {
            // The temporary files of a run that was killed go, unless a
            // run of another program holds the project now.
            xProjectLock lock;
            lock.TryTake();
        }

        xDlgCDI::ClearItemNames();
        DeleteSurveyDispatcher();
        CloseSurveyDatabase();
        GetSurveyDispatcher();
        RWCString sdb = GetProjectName() + ".SDB";
        if (SurveyDatabaseExists(sdb)) OpenSurveyDatabase(sdb);
        else SetSurveyDatabaseName(sdb);

        if (OpenEMDescriptor()) break;
        xvt_dm_post_error("Cannot open descriptor file. Please select another survey.");
    }
    xDlgCDI::LoadItemNames();
    return true;
}

bool xProjectApp::CheckDiskSpace(double millions) {
    std::optional<double> free = kst::win32::FreeDiskSpace();
    if (!free) return true;
    if (millions * 1000000.0 > *free)
        return xvt_dm_post_ask("Continue", "Break", nullptr, "Your current drive is nearly full, mate!") != 1;
    return true;
}

void xProjectApp::ReadParameterFiles() {
    auto* note = new xNoteWin("Reading the parameter file. Please wait..", 0);
    const RWCString name = GetParFileName();
    const DIRECTORY dir = GetParDirectory();
    std::vector<std::unique_ptr<xPrsCont>> containers;
    for (const xProcessEntry& e : xProcessRegistry::Entries()) {
        containers.push_back(e.makeParameters());
        containers.back()->LoadParameters(name, &dir);
    }
    for (auto& c : containers) c.reset();
    note->Close();
}

bool xProjectApp::isBusy(const xObject* process) const {
    return process->IsBusy() || std::find(launched_.begin(), launched_.end(), process) != launched_.end();
}

void xProjectApp::resumeNewProject(void* data) {
    auto* app = dynamic_cast<xProjectApp*>(CApplication::GetApplication());
    if (!app || app != data || !app->newProjectPending_) return;
    app->newProjectPending_ = false;
    app->StartNewProject();
}

void xProjectApp::StartNewProject() {
    if (ending_) return;
    // A busy process still has its computation, or the command that asked
    // for the new project, on the stack below this call: deleting it now
    // would pull it from under them, and the process still holds the
    // project's descriptor, which the next project must not inherit. It is
    // asked to stop; the project changes on a later event pass once every
    // busy process has returned, and nothing is launched meanwhile.
    bool waiting = !leftRun_.empty();
    for (CDocument* d : std::vector<CDocument*>(GetDocuments()))
        if (auto* process = dynamic_cast<xObject*>(d); process && isBusy(process)) {
            process->DoCommand(kStopRequestCmd, nullptr);
            waiting = true;
        }
    if (waiting) {
        launching_ = 0;
        if (!newProjectPending_) {
            newProjectPending_ = true;
            xvt::Post(&xProjectApp::resumeNewProject, this);
        }
        return;
    }
    for (CDocument* d : std::vector<CDocument*>(GetDocuments())) {
        if (d == GetTaskDocument() || d->GetId() == kMainDocumentId) continue;
        d->CloseAll();
        // Deleted now, so the processes release the project's descriptor
        // before the next project opens its own.
        delete d;
    }
    if (xParDisplayWin* display = GetParDisplayWin()) display->Close();
    xvt_fsys_set_dir_startup();
    if (!SelectProject()) return;
    SetMainWindowTitle("Main Window - <" + GetProjectName() + ">");
    launching_ = 1;
}

void xProjectApp::QuitPrompt() {
    if (!GetRunningProcessName().isNull()) {
        xvt_dm_post_error("The process /%s are running. Terminate it first.", GetRunningProcessName().data());
        return;
    }
    RWCString q;
    if (GetLiveProcessCount() > 0) q += "You are still running processes..";
    q += "What would you like to do:\n";
    q += "quit Kestrane, start a new project or continue the current one?";
    switch (xvt_dm_post_ask("Quit", "Start New", "Continue", "%s", q.data())) {
    case 0: endProgram(); break;
    case 1: StartNewProject(); break;
    default: break;
    }
}

void xProjectApp::NewProjectPrompt() {
    if (!GetRunningProcessName().isNull()) {
        xvt_dm_post_error("The process /%s are running. Terminate it first.", GetRunningProcessName().data());
        return;
    }
    RWCString q;
    if (GetLiveProcessCount() > 0) q += "You are still running processes..";
    q += "Please confirm what you'd like to do:\n";
    q += "start a new project or continue the current one?";
    if (xvt_dm_post_ask("Start New", "Continue", nullptr, "%s", q.data()) == 0) {
        StartNewProject();
        if (!newProjectPending_) launching_ = 1;
    }
}

void xProjectApp::ShutDown() {
    if (gHelp) {
        xvt_help_close_helpfile(gHelp);
        gHelp = nullptr;
    }
    DeleteSettings();
    xDlgCDI::ClearItemNames();
    DeleteSurveyDispatcher();
    CloseSurveyDatabase();
    ReleaseEMDescriptor();
    CApplication::ShutDown();
}

BOOLEAN xProjectApp::DoCommand(long command, void* data) {
    switch (command) {
    case 18:
        if (!data) return TRUE;
        if (auto* doc = dynamic_cast<CDocument*>(static_cast<CBoss*>(data))) {
            // A process whose launcher is running it leaves the list at once
            // but is deleted by the launcher when the run has returned, not
            // on the next pass of events, which its own run passes on.
            auto* process = dynamic_cast<xObject*>(doc);
            if (process && std::find(launched_.begin(), launched_.end(), process) != launched_.end()) {
                ForgetDocument(doc);
                if (std::find(leftRun_.begin(), leftRun_.end(), process) == leftRun_.end()) leftRun_.push_back(process);
                process->DoCommand(kStopRequestCmd, nullptr);
            } else {
                DeleteDocument(doc);
            }
        }
        if (GetDocuments().size() == 1 && !ending_) {
            ending_ = true;
            DeleteWindowsSubmenu();
            Quit();
        }
        return TRUE;
    case 37:
        if (gHelp) xvt_help_display_topic(gHelp, 32006);
        else
            xvt_dm_post_warning("Cannot find \"Kestrane.hlp\" file in current directory. Please copy this file to "
                                "Kestrane directory from your installation disk and try again");
        return TRUE;
    case kQuitCmd: QuitPrompt(); return TRUE;
    case kRedrawCmd:
    case kRedrawWindowCmd:
    case kEditorProcessId:
    case NULLcmd: return TRUE;
    case kConversionProcessId:
    case kWaveBasisProcessId:
    case kDeconvolutionProcessId:
    case kCdiProcessId:
    case kAnomalyPickerProcessId:
    case kInverterProcessId:
    case kBodiesProcessId: LaunchProcess(command, data); return TRUE;
    case kLaunchingOffCmd: launching_ = 0; return TRUE;
    case kLaunchingOnCmd: launching_ = 1; return TRUE;
    default: return xApplication::DoCommand(command, data);
    }
}

BOOLEAN xProjectApp::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    switch (tag) {
    case 107:
        xGraph::SetDefaultColorType(xGraph::GetDefaultColorType() == 2 ? 3 : 2);
        SendToDocuments(kRedrawCmd, nullptr);
        return TRUE;
    case 1030:
        if (xParDisplayWin* display = GetParDisplayWin()) {
            if (display->GetFrame().Height() < 50.0f)
                xvt_dm_post_error("The parameter display window has been iconized and has to be expanded manually. "
                                  "It is located in the bottom/left corner of the screen.");
            CDesktop::Get()->SetFrontWindow(display);
        }
        return TRUE;
    case kSurveyInfoTag: GetSurveyInfoWindow(); return TRUE;
    case kCloseSurveyInfoTag: CloseSurveyInfoWindow(); return TRUE;
    case kFileNewTag: NewProjectPrompt(); return TRUE;
    case kFileExitTag: return DoCommand(kQuitCmd, nullptr);
    default: return xApplication::DoMenuCommand(tag, shift, control);
    }
}

// --- launching ---------------------------------------------------------------------

xObject* xProjectApp::CreateProcess(long id) {
    switch (id) {
    case kCdiProcessId:
        if (isOpen(this, kDeconvolutionProcessId)) {
            xvt_dm_post_error("System detected running <Deconvolution>. Before invoking CDI close Deconvolution, please..");
            return nullptr;
        }
        break;
    case kAnomalyPickerProcessId:
        if (isOpen(this, kDeconvolutionProcessId)) {
            xvt_dm_post_error("System detected running <Deconvolution>. Before invoking <Anomaly Picker> close "
                              "Deconvolution, please..");
            return nullptr;
        }
        break;
    case kInverterProcessId:
        if (isOpen(this, kDeconvolutionProcessId)) {
            xvt_dm_post_error(
                "System detected running <Deconvolution>. Before invoking <Inverter> close Deconvolution, please..");
            return nullptr;
        }
        if (isOpen(this, kAnomalyPickerProcessId)) {
            xvt_dm_post_error("System detected running <Anomaly Picker>. Before invoking Inverter close the Picker, please..");
            return nullptr;
        }
        break;
    case kBodiesProcessId: xvt_dm_post_error("Not implemented. (will display bodies on top of CDIs."); return nullptr;
    default: break;
    }
    const xProcessEntry* entry = xProcessRegistry::Find(id);
    if (!entry) return nullptr;
    xObject* p = entry->create(this, id);
    if (auto* survey = dynamic_cast<xSurveyPrs*>(p))
        if (xGSurveyDispatcher* d = GetSurveyDispatcher()) survey->SetDispatcher(d);
    return p;
}

void xProjectApp::LaunchProcess(long id, void* caller) {
    if (!launching_) return;
    if (CDocument* open = FindDocument(id)) {
        auto* process = dynamic_cast<xObject*>(open);
        xvt_dm_post_error("/%s process is already running.", process ? process->GetProcessDir().data() : "");
        return;
    }
    xObject* process = CreateProcess(id);
    if (!process) return;
    // A process that has left the document list (it asked to go; it is
    // deleted when its run has returned) is not touched again.
    auto alive = [&] {
        const auto& docs = GetDocuments();
        return std::find(docs.begin(), docs.end(), process) != docs.end();
    };
    {
        // While it runs the process is busy: a new project asked for
        // meanwhile waits for the run to return.
        launched_.push_back(process);
        struct Launched {
            xProjectApp& app;
            xObject* process;
            ~Launched() {
                auto& list = app.launched_;
                list.erase(std::find(list.begin(), list.end(), process));
                // It asked to go during its run: it goes now.
                auto& left = app.leftRun_;
                if (auto it = std::find(left.begin(), left.end(), process); it != left.end()) {
                    left.erase(it);
                    delete process;
                }
            }
        } launched{*this, process};
        if (!process->Initialize()) {
            if (alive()) delete process;
            return;
        }
        if (caller && alive()) {
            process->PrepareRun();
            if (alive()) process->SelectInput(" ");
            if (alive()) process->Execute(1);
            if (alive()) process->Finish("  ");
            // The node that started the process hears of its end (1215).
            if (auto* node = dynamic_cast<CNotifier*>(static_cast<CBoss*>(caller)); node && alive())
                CTdiConnection bind(process, node, nullptr, TRUE);
        }
    }
    // A process that ended without leaving a window is done.
    bool stillOpen = alive();
    if (stillOpen && process->GetNumWindows() == 0) {
        delete process;
        stillOpen = false;
    }
    if (stillOpen && (id == kDeconvolutionProcessId || id == kAnomalyPickerProcessId)) {
        while (isOpen(this, kDeconvolutionProcessId) && !ending_) xvt_app_process_pending_events();
    }
    while (isOpen(this, kAnomalyPickerProcessId) && !ending_) xvt_app_process_pending_events();
}
