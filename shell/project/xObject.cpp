#include "shell/project/xObject.h"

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

// Process-wide state of the project and its processes.
std::int32_t gLiveProcesses = 0;
RWCString gProjectName;
DIRECTORY gProjectDir{};
RWCString gInfix;
RWCString gRunningProcess;

xEMDesc* gDescriptor = nullptr;
std::int32_t gDescriptorUsers = 0;
std::int16_t gFrequencyDomain = 0;

const char* const kComponentNames[] = {"TxRx", "TxRy", "TxRz", "TyRx", "TyRy", "TyRz", "TzRx", "TzRy", "TzRz"};

} // namespace

const RWCString& GetProjectName() { return gProjectName; }
void SetProjectName(const RWCString& name) { gProjectName = name; }
const DIRECTORY& GetProjectDirectory() { return gProjectDir; }
void SetProjectDirectory(const DIRECTORY& dir) { gProjectDir = dir; }
const RWCString& GetFileNameInfix() { return gInfix; }
const RWCString& GetRunningProcessName() { return gRunningProcess; }
void SetRunningProcessName(const RWCString& name) { gRunningProcess = name; }
std::int32_t GetLiveProcessCount() { return gLiveProcesses; }
void SetLiveProcessCount(std::int32_t n) { gLiveProcesses = n; }

RWCString GetComponentName(std::int32_t id) {
    if (id >= 101 && id <= 109) return kComponentNames[id - 101];
    return "Unknown";
}

void DetachFromApplication(CDocument* doc) {
    if (!doc) return;
    if (CApplication* app = CApplication::GetApplication()) app->ForgetDocument(doc);
}

// --- the shared descriptor ------------------------------------------------------

xEMDesc* GetEMDescriptor() { return gDescriptor; }
std::int32_t GetEMDescriptorUsers() { return gDescriptorUsers; }
bool IsEMDescriptorFrequencyDomain() { return gFrequencyDomain != 0; }

bool OpenEMDescriptor() {
    if (gDescriptor) {
        ++gDescriptorUsers;
        return true;
    }
    auto* desc = new xEMDesc;
    DetachFromApplication(desc);
    desc->SetFile(GetDescriptorFileName(), &GetDescriptorDirectory(), "DSC");
    bool ok;
    if (desc->FileExists()) {
        ok = desc->OpenForInput();
    } else {
        ok = desc->OpenDialog("Open Descriptor file");
        if (!ok) xvt_dm_post_error("xObject: Cannot open DSC file.");
    }
    ok = ok && desc->Load();
    if (!ok) {
        delete desc;
        return false;
    }
    gDescriptor = desc;
    gFrequencyDomain = desc->IsFrequencyDomain() ? 1 : 0;
    ++gDescriptorUsers;
    return true;
}

std::int32_t ReleaseEMDescriptor() {
    if (gDescriptorUsers > 0) --gDescriptorUsers;
    if (gDescriptorUsers > 0) return gDescriptorUsers;
    if (!gDescriptor) return -1;
    CloseEMDescriptor();
    return 0;
}

void CloseEMDescriptor() {
    if (gDescriptor) {
        gDescriptor->Close();
        delete gDescriptor;
    }
    gDescriptor = nullptr;
    gDescriptorUsers = 0;
}

bool ReloadEMDescriptor() {
    if (!gDescriptor) return false;
    gDescriptor->Close();
    bool ok = gDescriptor->Load();
    gFrequencyDomain = gDescriptor->IsFrequencyDomain() ? 1 : 0;
    return ok;
}

// --- project files ----------------------------------------------------------------

bool FileExistsInProject(const RWCString& name) {
    FILE_SPEC fs{};
    fs.dir = gProjectDir;
    std::snprintf(fs.name, sizeof fs.name, "%s", name.data());
    long r = FileSpecStat(&fs, kStatIsFile);
    return r != 0 && r != -1;
}

bool FindLatestFile(RWCString& name, const RWCString& mask) {
    std::vector<std::string> files = xvt_fsys_list_files(nullptr, mask.data(), FALSE);
    if (files.empty()) return false;
    DIRECTORY dir{};
    xvt_fsys_get_dir(&dir);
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
        if (std::difftime(t, bestTime) > 0) {
            best = i;
            bestTime = t;
        }
    }
    name = files[best].c_str();
    return true;
}

// --- xObject ------------------------------------------------------------------------

xObject::xObject(CApplication* app, long commandId) : xDocument(app, 20000) {
    if (app) {
        if (CDocument* old = app->FindDocument(commandId); old && old != this) delete old;
    }
    SetId(commandId);
    ++gLiveProcesses;
}

xObject::xObject(const xObject& other) : xDocument(other.GetApplication(), 20000) {
    ++gLiveProcesses;
    xvt_dm_post_error("xObject copy constructor is  not implemented");
}

xObject::~xObject() {
    if (HasDependents()) {
        CTdiBooleanValue gone(FALSE, this);
        TdiNotify(1215, &gone);
    }
    --gLiveProcesses;
    if (container_) {
        container_->SaveParameters();
        if (ownsContainer_) delete container_;
        container_ = nullptr;
    }
}

xObject& xObject::operator=(const xObject& other) {
    if (this != &other) xvt_dm_post_error("xObject = operator is  not implemented");
    return *this;
}

void xObject::SetParameters(xPrsCont* container) {
    if (container_ && container_ != container) delete container_;
    container_ = nullptr;
    if (!container) {
        container = new xPrsCont;
        ownsContainer_ = 1;
    }
    container_ = container;
    container_->LoadParameters(GetParFileName(), &GetParDirectory());
    gProjectDir = GetParDirectory();
    RWCString par = GetParFileName();
    std::size_t dot = par.first('.');
    gProjectName = dot == RW_NPOS ? par : par(0, dot);
    if (xLatestFile* latest = GetLatestFile()) {
        latest->SetProjectName(gProjectName);
        latest->SetSuffix(gInfix);
    }
}

// The progress window, when it is still one of this process's windows (the
// user may have closed it).
static xPrsProgressDlg* liveProgress(const xObject* p, xPrsProgressDlg* dlg) {
    if (!dlg) return nullptr;
    const auto& ws = p->GetWindows();
    return std::find(ws.begin(), ws.end(), dlg) != ws.end() ? dlg : nullptr;
}

void xObject::ShowProgress(const RWCString& title) {
    progress_ = liveProgress(this, progress_);
    if (!progress_) progress_ = new xPrsProgressDlg(this);
    CRect f = progress_->GetFrame();
    float cx = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2);
    float cy = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT) / 2);
    float w = f.Width(), h = f.Height();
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
    if (progress_) progress_->Close();
    progress_ = nullptr;
}

xPrsParams* xObject::GetFileParams() const { return container_ ? container_->GetRecord() : nullptr; }

bool xObject::CheckDataFile(xMFile* file) {
    if (!file) return false;
    if (file->GetVersion() == 0 && !file->ReadHeader()) {
        xvt_dm_post_error("Error in reading file %s", file->GetFileName().data());
        return false;
    }
    return true;
}

bool xObject::CheckInputFiles(const RWCString& mask, const RWCString& title) {
    if (!container_ || !container_->GetRecord()) return false;
    xLatestFile* latest = GetLatestFile();
    if (!latest) return true;
    xPrsParams* record = container_->GetRecord();
    if (latest->GetCode() != 0) record->inputEntry = latest->GetNamedString();
    if (record->inputEntry == latest->GetNamedString()) {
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
    doc->SetFile(name, &gProjectDir, doc->GetFileType());
    if (doc->FileExists()) return doc->OpenForInput();
    if (!ask) return false;
    if (!doc->OpenDialog(prompt)) {
        xvt_dm_post_error("xObject: Cannot open %s file. The application will quit!", doc->GetFileName().data());
        DoCommand(kQuitCmd, this);
        return false;
    }
    if (xPrsParams* record = GetFileParams()) record->inputEntry = RWCollectableString(doc->GetFileName());
    return true;
}

bool xObject::OpenOutputFile(xDoc* doc, const RWCString& name, const RWCString& prompt, bool ask) {
    if (!doc) return false;
    DetachFromApplication(doc);
    doc->SetFile(name, &gProjectDir, doc->GetFileType());
    if (!ask) return doc->Create(name, &gProjectDir, doc->GetFileType());
    if (doc->FileExists() && doc->Create(name, &gProjectDir, doc->GetFileType())) return true;
    if (!doc->SaveAsDialog(prompt)) {
        xvt_dm_post_error("Cannot open %s file. The application will quit!", name.data());
        DoCommand(kQuitCmd, this);
        return false;
    }
    if (xPrsParams* record = GetFileParams()) record->outputName = doc->GetFileName();
    return true;
}

xMData* xObject::OpenRawData() {
    auto* data = new xMData;
    DetachFromApplication(data);
    RWCString path = MakePath(&gProjectDir, gProjectName + ".BIN");
    data->SetPath(path);
    if (!data->OpenForInput() || !data->ReadHeader()) {
        delete data;
        xvt_dm_post_error("WARNING: File <%s.BIN> containing raw data could not be opened.", gProjectName.data());
        return nullptr;
    }
    data->Rewind();
    return data;
}

void xObject::SetLaunching(bool off) { DoCommand(off ? kLaunchingOffCmd : kLaunchingOnCmd, this); }

void xObject::closeWindow(long command, void* data) {
    if (GetNumWindows() == 0) return;
    CWindow* window = nullptr;
    if (data && data != this) {
        window = dynamic_cast<CWindow*>(static_cast<CBoss*>(data));
        if (!window) {
            xvt_dm_post_error("Debug: Wrong CWindow pointer casting");
            return;
        }
    }
    if (GetNumWindows() < 2) {
        if (CBoss* app = GetSupervisor()) app->DoCommand(command, this);
        return;
    }
    // The process itself as data (its Close or Exit menu): the front window
    // of the process goes.
    if (!window) window = GetWindows().back();
    window->Close();
}

BOOLEAN xObject::DoCommand(long command, void* data) {
    struct Busy {
        int& depth;
        explicit Busy(int& d) : depth(d) { ++depth; }
        ~Busy() { --depth; }
    } busy(busy_);
    switch (command) {
    case kCloseCmd:
    case kQuitCmd: closeWindow(command, data); return TRUE;
    case kEditParametersCmd:
    case kEditParametersCmd2: EditParameters(1, 0); return TRUE;
    case kProgressStepCmd:
    case kProgressRangeCmd:
    case kProgressMessageCmd:
    case NULLcmd: return TRUE;
    case kFactoryStepCmd: SendToWindows(kProgressStepCmd, data); return TRUE;
    case kFactoryRangeCmd: SendToWindows(kProgressRangeCmd, data); return TRUE;
    case kFactoryMessageCmd: SendToWindows(kProgressMessageCmd, data); return TRUE;
    case kFactoryItemCmd:
        if (data) SetProgressItem(*static_cast<RWCString*>(data));
        return TRUE;
    case kStopRequestCmd: SetStatus(1); return TRUE;
    default: return xDocument::DoCommand(command, data);
    }
}

BOOLEAN xObject::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == 32003 || tag == 32009) return DoCommand(kQuitCmd, this);
    return xDocument::DoMenuCommand(tag, shift, control);
}

void xObject::BuildWindow() {
    float w = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH));
    defaultFrame_ = CRect(51, 20, w / 2 + 5, 270);
}

void xObject::LastWindowClosed() {
    if (CBoss* app = GetSupervisor()) app->DoCommand(kCloseCmd, this);
}
