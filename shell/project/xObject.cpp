/*
 * Implements what all process documents share: their place in a project, their parameters,
 * progress window, data files and closing. A process joins its project on construction.
 * SetParameters then loads the container and gives the project its directory and name, which the
 * file methods build their paths from, so it has to run before them. Commands arrive in DoCommand,
 * which closes windows, passes factory notices on to the progress window or marks a stop request.
 * Destruction leaves the project and saves the parameters. The free functions at the top act on
 * the program's current project, which a process may replace by one of its own.
 */
#include "shell/project/xObject.h"

#include "shell/project/xProject.h"

#include "powerpp/application.h"
#include "powerpp/window.h"
#include "rw/filepath.h"
#include "shell/xLatestFile.h"
#include "shell/xPrsCont.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/xMData.h"
#include "sysdesc/xEMDesc.h"
#include "core/FileHelpers.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_win.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {
// The position is the component id less 101, so the order must not change.
const char* const kComponentNames[] = {"TxRx", "TxRy", "TxRz", "TyRx", "TyRy", "TyRz", "TzRx", "TzRy", "TzRz"};
} // namespace

// --- the program's project ----------------------------------------------------------

const RWCString& GetProjectName() { return xProject::Current().GetName(); }
void SetProjectName(const RWCString& name) { xProject::Current().SetName(name); }
const DIRECTORY& GetProjectDirectory() { return xProject::Current().GetDirectory(); }
void SetProjectDirectory(const DIRECTORY& dir) { xProject::Current().SetDirectory(dir); }
const RWCString& GetFileNameInfix() { return xProject::Current().GetFileNameInfix(); }
const RWCString& GetRunningProcessName() { return xProject::Current().GetRunningProcessName(); }
void SetRunningProcessName(const RWCString& name) { xProject::Current().SetRunningProcessName(name); }
// Counts the processes of the current project; one constructed with another project is not
// included.
std::int32_t GetLiveProcessCount() { return xProject::Current().GetLiveProcessCount(); }
void SetLiveProcessCount(std::int32_t n) { xProject::Current().SetLiveProcessCount(n); }

// Ids 101 to 109 index the table: 103 gives entry 2, "TxRz". Other ids answer "Unknown" instead of
// reading outside it.
RWCString GetComponentName(std::int32_t id) {
    if (id >= 101 && id <= 109) return kComponentNames[id - 101];
    return "Unknown";
}

// Takes a helper document, such as a data file, off the application's list, so that its opener
// alone decides its life. Does nothing for null or without an application.
void DetachFromApplication(CDocument* doc) {
    if (!doc) return;
    if (CApplication* app = CApplication::GetApplication()) app->ForgetDocument(doc);
}

xEMDesc* GetEMDescriptor() { return xProject::Current().GetDescriptor(); }
std::int32_t GetEMDescriptorUsers() { return xProject::Current().GetDescriptorUsers(); }
bool IsEMDescriptorFrequencyDomain() { return xProject::Current().IsFrequencyDomain(); }
bool OpenEMDescriptor() { return xProject::Current().OpenDescriptor(); }
// Answers with the number of users left: 0 when this release closed the descriptor, -1 when none
// was open.
std::int32_t ReleaseEMDescriptor() { return xProject::Current().ReleaseDescriptor(); }
void CloseEMDescriptor() { xProject::Current().CloseDescriptor(); }
bool ReloadEMDescriptor() { return xProject::Current().ReloadDescriptor(); }

// --- project files ----------------------------------------------------------------

bool FileExistsInProject(const RWCString& name) {
    FILE_SPEC fs{};
    fs.dir = GetProjectDirectory();
    std::snprintf(fs.name, sizeof fs.name, "%s", name.data());
    long r = FileSpecStat(&fs, kStatIsFile);
    // Both 0 and -1 count as "no such file".
    return r != 0 && r != -1;
}

// Searches the current directory, not the project's. When nothing matches, name keeps its value.
bool FindLatestFile(RWCString& name, const RWCString& mask) {
    std::vector<std::string> files = xvt_fsys_list_files(nullptr, mask.data(), FALSE);
    if (files.empty()) return false;
    DIRECTORY dir{};
    xvt_fsys_get_dir(&dir);
    // The list holds bare names, so the directory is added before the file's time is read.
    auto modified = [&](const std::string& file) {
        FILE_SPEC fs{};
        fs.dir = dir;
        std::snprintf(fs.name, sizeof fs.name, "%s", file.c_str());
        return static_cast<std::time_t>(FileSpecStat(&fs, kStatModifyTime));
    };
    std::size_t best = 0;
    std::time_t bestTime = modified(files[0]);
    for (std::size_t i = 1; i < files.size(); ++i) {
        std::time_t t = modified(files[i]);
        // Strictly newer: of two files with the same time the one listed first stays.
        if (std::difftime(t, bestTime) > 0) {
            best = i;
            bestTime = t;
        }
    }
    name = files[best].c_str();
    return true;
}

// --- xObject ------------------------------------------------------------------------

xObject::xObject(CApplication* app, long commandId) : xObject(app, commandId, xProject::Current()) {}

xObject::xObject(CApplication* app, long commandId, xProject& project) : xDocument(app, 20000), project_(&project) {
    if (app) {
        // The older process of this id goes first. Its destructor saves its parameters, so the
        // file is up to date before the new process loads from it.
        if (CDocument* old = app->FindDocument(commandId); old && old != this) delete old;
    }
    // Set after the search, so that the new document cannot be the one found under this id.
    SetId(commandId);
    project_->ProcessStarted();
}

xObject::xObject(const xObject& other) : xDocument(other.GetApplication(), 20000), project_(other.project_) {
    // The destructor counts down for a copy too, so a copy has to be counted in. The container is
    // not carried over.
    project_->ProcessStarted();
    xvt_dm_post_error("xObject copy constructor is  not implemented");
}

xObject::~xObject() {
    // Dependents are told first, while the process still has its project and its parameters.
    if (HasDependents()) {
        CTdiBooleanValue gone(FALSE, this);
        TdiNotify(1215, &gone);
    }
    project_->ProcessEnded();
    if (container_) {
        // Saved whether or not the process owns the container; ownership decides only who deletes
        // it.
        container_->SaveParameters();
        if (ownsContainer_) delete container_;
        container_ = nullptr;
    }
}

// Reports an error and leaves this object unchanged; self-assignment passes silently.
xObject& xObject::operator=(const xObject& other) {
    if (this != &other) xvt_dm_post_error("xObject = operator is  not implemented");
    return *this;
}

// Takes the given container, or creates one of its own for null, then loads it from the current
// parameter file. File name and directory must therefore be set before the call.
void xObject::SetParameters(xPrsCont* container) {
    if (container_ && container_ != container) delete container_;
    container_ = nullptr;
    if (!container) {
        container = new xPrsCont;
        ownsContainer_ = 1;
    }
    container_ = container;
    container_->LoadParameters(GetParFileName(), &GetParDirectory());
    project_->SetDirectory(GetParDirectory());
    RWCString par = GetParFileName();
    // The first dot counts, not the last: LINE.1.PAR gives the project name LINE. Without a dot
    // the whole name is used.
    std::size_t dot = par.first('.');
    project_->SetName(dot == RW_NPOS ? par : par(0, dot));
    // The project name and infix have just changed, so the latest-file helper, when there is one,
    // gets the new values.
    if (xLatestFile* latest = GetLatestFile()) {
        latest->SetProjectName(project_->GetName());
        latest->SetSuffix(project_->GetFileNameInfix());
    }
}

// The progress window, when it is still one of this process's windows (the
// user may have closed it).
static xPrsProgressDlg* liveProgress(const xObject* p, xPrsProgressDlg* dlg) {
    if (!dlg) return nullptr;
    const auto& ws = p->GetWindows();
    // Compares addresses and does not read through dlg, which may point to a window that is
    // already gone.
    return std::find(ws.begin(), ws.end(), dlg) != ws.end() ? dlg : nullptr;
}

xPrsProgressDlg* xObject::GetProgressDlg() const { return liveProgress(this, progress_); }

void xObject::ShowProgress(const RWCString& title) {
    // A window the user has closed becomes null here, so the next line makes a new one; a live one
    // is used again.
    progress_ = liveProgress(this, progress_);
    if (!progress_) progress_ = new xPrsProgressDlg(this);
    CRect f = progress_->GetFrame();
    float cx = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2);
    float cy = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2);
    float w = f.Width(), h = f.Height();
    // Centres the window at its present size: on a screen 1000 wide a window of 300 runs from 350
    // to 650.
    progress_->Size(CRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h));
    progress_->SetProcessName(title);
    CDesktop::Get()->SetFrontWindow(progress_);
    progress_->Invalidate();
}

void xObject::SetProgressItem(const RWCString& text) {
    progress_ = liveProgress(this, progress_);
    if (progress_) progress_->SetItem(text);
}

void xObject::CloseProgress() {
    progress_ = liveProgress(this, progress_);
    if (progress_) {
        // Closing may remove the last window and so call LastWindowClosed. The flag tells it that
        // the process itself closed the progress window, so no close or stop request follows.
        closingProgress_ = true;
        progress_->Close();
        closingProgress_ = false;
    }
    progress_ = nullptr;
}

// Null without a container, and also when the container has no record, so callers have to check.
xPrsParams* xObject::GetFileParams() const { return container_ ? container_->GetRecord() : nullptr; }

// Without a record the default values are returned. The height mode is kept in the record as
// scaleChoice.
xGraphDisplayParams xObject::GetDisplayParams() const {
    xGraphDisplayParams p;
    if (const xPrsParams* r = GetFileParams()) {
        p.scaleDenominator = r->horizontalScale;
        p.horizontalInterval = r->horizontalAnnotation;
        p.verticalInterval = r->verticalAnnotation;
        p.heightMode = r->scaleChoice;
        p.plotsPerScreen = r->plotsPerScreen;
        p.verticalScale = r->verticalScale;
    }
    return p;
}

// The reverse of GetDisplayParams: a field added to one has to be added to the other. Without a
// record the values are dropped.
void xObject::SetDisplayParams(const xGraphDisplayParams& p) {
    xPrsParams* r = GetFileParams();
    if (!r) return;
    r->horizontalScale = p.scaleDenominator;
    r->horizontalAnnotation = p.horizontalInterval;
    r->verticalAnnotation = p.verticalInterval;
    r->scaleChoice = p.heightMode;
    r->plotsPerScreen = p.plotsPerScreen;
    r->verticalScale = p.verticalScale;
}

xMFile* xObject::OpenRawDataFile() { return OpenRawData(); }

bool xObject::IsFrequencyDomain() const { return project_->IsFrequencyDomain(); }

bool xObject::CheckDataFile(xMFile* file) {
    if (!file) return false;
    // Version 0 is taken as "header not read yet", so a file whose header has been read is not
    // read again.
    if (file->GetVersion() == 0 && !file->ReadHeader()) {
        xvt_dm_post_error("Error in reading file %s", file->GetFileName().data());
        return false;
    }
    return true;
}

bool xObject::CheckInputFiles(const RWCString& mask, const RWCString& title) {
    if (!container_ || !container_->GetRecord()) return false;
    xLatestFile* latest = GetLatestFile();
    // Without the latest-file helper there is nothing to search with, and the entry is accepted as
    // it is.
    if (!latest) return true;
    xPrsParams* record = container_->GetRecord();
    // A code other than 0 overrides the stored entry and forces the search below.
    if (latest->GetCode() != 0) record->inputEntry = latest->GetNamedString();
    if (record->inputEntry == latest->GetNamedString()) {
        // Works on a copy, so a failed search leaves the request in the record and the next call
        // searches again.
        RWCString found = record->inputEntry;
        if (!FindLatestFile(found, mask)) {
            xvt_dm_post_message("%s",
                                ("There are no input file(s) for " + title +
                                 ".  Please run the previous process to create one.")
                                    .data());
            return false;
        }
        record->inputEntry = RWCollectableString(found);
    }
    return true;
}

bool xObject::OpenInputFile(xDoc* doc, const RWCString& name, const RWCString& prompt, bool ask) {
    if (!doc) return false;
    DetachFromApplication(doc);
    // The name is taken inside the project's directory. The caller sets the document's type
    // beforehand; it is passed through unchanged.
    doc->SetFile(name, &project_->GetDirectory(), doc->GetFileType());
    if (doc->FileExists()) return doc->OpenForInput();
    if (!ask) return false;
    if (!doc->OpenDialog(prompt)) {
        xvt_dm_post_error("xObject: Cannot open %s file. The application will quit!", doc->GetFileName().data());
        // With one window this reaches the application, with more it closes the front window, and
        // without windows it does nothing.
        DoCommand(kQuitCmd, this);
        return false;
    }
    // Recorded only after the dialog, since the user may have chosen another name than the one
    // asked for.
    if (xPrsParams* record = GetFileParams()) record->inputEntry = RWCollectableString(doc->GetFileName());
    return true;
}

bool xObject::OpenOutputFile(xDoc* doc, const RWCString& name, const RWCString& prompt, bool ask) {
    if (!doc) return false;
    DetachFromApplication(doc);
    doc->SetFile(name, &project_->GetDirectory(), doc->GetFileType());
    if (!ask) return doc->Create(name, &project_->GetDirectory(), doc->GetFileType());
    // An existing file goes straight to Create. The dialog comes up for a name that does not exist
    // yet, or when Create fails.
    if (doc->FileExists() && doc->Create(name, &project_->GetDirectory(), doc->GetFileType())) return true;
    if (!doc->SaveAsDialog(prompt)) {
        xvt_dm_post_error("Cannot open %s file. The application will quit!", name.data());
        DoCommand(kQuitCmd, this);
        return false;
    }
    // Stored only for a name from the dialog; the returns above leave the record as it is.
    if (xPrsParams* record = GetFileParams()) record->outputName = doc->GetFileName();
    return true;
}

// Opens the project's name with .BIN, such as A12.BIN, in the project's directory. The caller owns
// the result, which is null after a failure.
xMData* xObject::OpenRawData() {
    auto* data = new xMData;
    DetachFromApplication(data);
    RWCString path = MakePath(&project_->GetDirectory(), project_->GetName() + ".BIN");
    data->SetPath(path);
    if (!data->OpenForInput() || !data->ReadHeader()) {
        delete data;
        xvt_dm_post_error("WARNING: File <%s.BIN> containing raw data could not be opened.", project_->GetName().data());
        return nullptr;
    }
    // Reading the header has moved the file position, so it is set back for the caller.
    data->Rewind();
    return data;
}

// True switches launching off: the argument has the opposite sense to the method's name.
void xObject::SetLaunching(bool off) { DoCommand(off ? kLaunchingOffCmd : kLaunchingOnCmd, this); }

void xObject::CloseRequested(long command, const void* sender) {
    if (GetNumWindows() == 0) return;
    // The sender is one of the process's windows, or the process itself (its
    // Close or Exit menu), or nobody: found by identity, never by a cast.
    CWindow* window = nullptr;
    if (sender && sender != this) {
        // Compares addresses as CBoss pointers, so a sender that is no window at all is simply not
        // found and is not read.
        for (CWindow* w : GetWindows())
            if (static_cast<const void*>(static_cast<CBoss*>(w)) == sender) window = w;
        if (!window) {
            xvt_dm_post_error("Debug: Wrong CWindow pointer casting");
            return;
        }
    }
    // The last window is not closed here: the supervisor gets the command with the process as data
    // and decides what ends.
    if (GetNumWindows() < 2) {
        if (CBoss* app = GetSupervisor()) app->DoCommand(command, this);
        return;
    }
    // The process itself as sender: the front window of the process goes.
    if (!window) window = GetWindows().back();
    window->Close();
}

void xObject::ProgressItem(const RWCString& text) { SetProgressItem(text); }

BOOLEAN xObject::DoCommand(long command, void* data) {
    // Keeps busy_ above zero while a command is being handled, nested ones included. The
    // destructor writes to the process on return, so the process has to outlive the call.
    struct Busy {
        int& depth;
        explicit Busy(int& d) : depth(d) { ++depth; }
        ~Busy() { --depth; }
    } busy(busy_);
    switch (command) {
    case kCloseCmd:
    case kQuitCmd: CloseRequested(command, data); return TRUE;
    case kEditParametersCmd:
    case kEditParametersCmd2: EditParameters(1, 0); return TRUE;
    // The window versions of the notices end here without action, so they do not go on to
    // xDocument.
    case kProgressStepCmd:
    case kProgressRangeCmd:
    case kProgressMessageCmd:
    case NULLcmd: return TRUE;
    // Factory notices become the matching window commands, with their data passed on unchanged.
    case kFactoryStepCmd: SendToWindows(kProgressStepCmd, data); return TRUE;
    case kFactoryRangeCmd: SendToWindows(kProgressRangeCmd, data); return TRUE;
    case kFactoryMessageCmd: SendToWindows(kProgressMessageCmd, data); return TRUE;
    case kFactoryItemCmd:
        if (data) ProgressItem(*static_cast<const RWCString*>(data));
        return TRUE;
    // Sets the status and stops nothing by itself; a running computation has to look at it.
    case kStopRequestCmd: SetStatus(1); return TRUE;
    default: return xDocument::DoCommand(command, data);
    }
}

BOOLEAN xObject::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // The process is the sender, so with several windows just the front one closes.
    if (tag == 32003 || tag == 32009) return DoCommand(kQuitCmd, this);
    return xDocument::DoMenuCommand(tag, shift, control);
}

// Sets only the default frame and creates no window: a screen 1000 wide gives a right edge of 505.
void xObject::BuildWindow() {
    float w = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
    defaultFrame_ = CRect(51, 20, w / 2 + 5, 270);
}

// The order of the checks matters. During CloseProgress progress_ is still set, so without the
// first check the second would take the process's own closing for the user's and request a stop.
void xObject::LastWindowClosed() {
    // The progress window closes when a computation ends; what follows is
    // the process's (or its launcher's) to decide.
    if (closingProgress_) return;
    // The user closed the progress window while the computation runs: the
    // computation is still on the stack and keeps passing events on, so
    // the process must not be deleted now. It is asked to stop; once the
    // run has returned without a window, the launcher deletes it.
    if (progress_) {
        progress_ = nullptr;
        DoCommand(kStopRequestCmd, nullptr);
        return;
    }
    if (CBoss* app = GetSupervisor()) app->DoCommand(kCloseCmd, this);
}
