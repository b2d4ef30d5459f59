// xObject: the process document base. Every step of the processing chain
// (ASCII-to-binary conversion 701, wave basis 702, Deconvolution 703, CDI
// 704, Anomaly Picker 705, Inverter 706) is a document whose id is its
// command id. It owns or borrows a parameter container, opens its files in
// the project folder, shows the "Process in Progress" window while it
// works, passes its factory's notices on to its windows and honours stop
// requests.
//
// The same unit keeps what every process shares: the project's name and
// folder, the name of the running process, the number of live processes,
// the project's EM system descriptor (opened once, counted by its users),
// component names, the newest-input-file search and the opening of the
// project's raw data file (the project name and ".BIN").
#pragma once

#include "rw/cstring.h"
#include "core/xCommands.h"
#include "graphs/xGraphDocumentLink.h"
#include "shell/project/xProcessIds.h"
#include "ui/xDocument.h"
#include "xvt/xvt_type.h"

#include <cstdint>

class CApplication;
class xDoc;
class xEMDesc;
class xMData;
class xMFile;
class xPrsCont;
class xPrsParams;
class xPrsProgressDlg;
class xProject;

// Commands of the process protocol.
inline constexpr long kCloseCmd = 18;
inline constexpr long kQuitCmd = 665;
inline constexpr long kEditParametersCmd = 61;
inline constexpr long kEditParametersCmd2 = 666;
inline constexpr long kFactoryStepCmd = kFactoryStepNotice;
inline constexpr long kFactoryItemCmd = kFactoryItemNotice;
inline constexpr long kFactoryRangeCmd = kFactoryRangeNotice;
inline constexpr long kFactoryMessageCmd = kFactoryMessageNotice;
inline constexpr long kStopRequestCmd = 1218;
inline constexpr long kLaunchingOffCmd = 1219;
inline constexpr long kLaunchingOnCmd = 1220;

// --- the program's project (see xProject.h) --------------------------------------

// The .PAR file name up to its first "." (no folder).
const RWCString& GetProjectName();
void SetProjectName(const RWCString& name);
// The folder of the project's .PAR file; every process file lives there.
const DIRECTORY& GetProjectDirectory();
void SetProjectDirectory(const DIRECTORY& dir);
// Placed between the project name and the extension in file names.
const RWCString& GetFileNameInfix();
// The folder name of the process that is busy; empty when none.
const RWCString& GetRunningProcessName();
void SetRunningProcessName(const RWCString& name);
// The number of live process documents.
std::int32_t GetLiveProcessCount();
void SetLiveProcessCount(std::int32_t n);

// "TxRx" .. "TzRz" for 101..109, "Unknown" for any other id.
RWCString GetComponentName(std::int32_t id);

// --- the shared EM system descriptor ------------------------------------------

// The project's descriptor, null when none is open.
xEMDesc* GetEMDescriptor();
// Opens the descriptor named by the PAR header (or takes one more user of
// the open one). Every true answer must be balanced by ReleaseEMDescriptor.
bool OpenEMDescriptor();
// Drops one user: the users left when there are any; -1 (and nothing
// changes) when no descriptor is open; otherwise the descriptor is closed
// and deleted, and the answer is 0.
std::int32_t ReleaseEMDescriptor();
// Closes and deletes the descriptor whatever its user count.
void CloseEMDescriptor();
// Reads the open descriptor's file again into the same object, so every
// user keeps a valid descriptor; false (the object unchanged apart from
// what the reader reports) when it cannot be read.
bool ReloadEMDescriptor();
std::int32_t GetEMDescriptorUsers();
bool IsEMDescriptorFrequencyDomain();

// --- project files ---------------------------------------------------------------

// Whether a regular file of that name lies in the project folder.
bool FileExistsInProject(const RWCString& name);
// The newest file of the current directory matching the mask; false (name
// unchanged) when none matches. Ties keep the file listed first.
bool FindLatestFile(RWCString& name, const RWCString& mask);

// Takes a document out of the running application's document list (files
// that a process opens are not application documents).
void DetachFromApplication(CDocument* doc);

class xObject : public xDocument, public xGraphDocumentLink {
public:
    // A process of the program's project.
    xObject(CApplication* app, long commandId);
    // A process of the given project, which outlives it.
    xObject(CApplication* app, long commandId, xProject& project);
    // Builds an empty process document with id 20000 and reports that
    // copying is not implemented.
    xObject(const xObject& other);
    ~xObject() override;

    xProject& GetProject() const { return *project_; }
    void SetProcessDir(const RWCString& dir) { processDir_ = dir; }
    RWCString GetProcessDir() const { return processDir_; }
    void SetStatus(std::int32_t status) { status_ = status; }
    std::int32_t GetStatus() const { return status_; }
    bool IsStopRequested() const { return (status_ & 1) != 0; }

    xPrsCont* GetParameters() const { return container_; }
    bool OwnsParameters() const { return ownsContainer_ != 0; }
    // The progress window while it is open (the user may close it).
    xPrsProgressDlg* GetProgressDlg() const;
    const CRect& GetDefaultFrame() const { return defaultFrame_; }
    // True while the process handles a command: it cannot be deleted then.
    bool IsBusy() const { return busy_ > 0; }

    // Creates the progress window when needed, centres it on the screen,
    // shows the title in it and brings it to the front.
    void ShowProgress(const RWCString& title);
    void SetProgressItem(const RWCString& text);
    // The container's file-selection record (a container must be set).
    xPrsParams* GetFileParams() const;
    // What the graph windows of the process read: the display options of
    // the file-selection record (the defaults without one), the raw data
    // and the project's domain.
    xGraphDisplayParams GetDisplayParams() const override;
    void SetDisplayParams(const xGraphDisplayParams& params) override;
    xMFile* OpenRawDataFile() override;
    bool IsFrequencyDomain() const override;
    // Reads the header of a multi-file that has none yet; false after
    // "Error in reading file %s" when that fails.
    bool CheckDataFile(xMFile* file);
    bool CheckInputFiles(const RWCString& mask, const RWCString& title);
    // Open a process file in the project folder; see the unit's comments in
    // the implementation. Both answer false when the user cancels the file
    // dialog (the process has then been told to close).
    bool OpenInputFile(xDoc* doc, const RWCString& name, const RWCString& prompt, bool ask);
    bool OpenOutputFile(xDoc* doc, const RWCString& name, const RWCString& prompt, bool ask);
    // The project's raw data (project name + ".BIN") opened, its header
    // read and positioned at its first line; null after a warning. The
    // caller owns the result.
    xMData* OpenRawData();
    // 1219 (true: stop launching the rest of the chain) or 1220 (false).
    void SetLaunching(bool off);

    // The process protocol: DoCommand hands each command's data on as its
    // type (kCloseCmd, kQuitCmd: the sender, a window of the process or the
    // process itself; kFactoryItemCmd: RWCString*; the factory's step,
    // range and message notices go on to the windows).
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // A window of the process, or the process itself (its front window),
    // asks to close; the last window hands the command to the application.
    // A sender that is neither is refused with a message.
    virtual void CloseRequested(long command, const void* sender);
    // The item the factory works on, shown in the progress window.
    virtual void ProgressItem(const RWCString& text);
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void BuildWindow() override;
    // The last window went: the application deletes the process; during a
    // computation (the progress window was the last) it is asked to stop.
    void LastWindowClosed() override;

    virtual xObject& operator=(const xObject& other);
    virtual void SetParameters(xPrsCont* container);
    virtual void Execute(int flag) = 0;
    virtual bool PrepareRun() { return false; }
    virtual void SelectInput(const RWCString&) {}
    virtual void Finish(const RWCString&) {}
    virtual void CloseProgress();
    virtual void SpareHook() {}
    virtual long EditParameters(int flag, int plane) = 0;
    virtual bool Initialize() { return true; }

protected:
    // Sets a container the process made itself; it goes with the process.
    void TakeParameters(xPrsCont* container) {
        SetParameters(container);
        ownsContainer_ = 1;
    }

private:

    xProject* project_;
    xPrsCont* container_ = nullptr;
    xPrsProgressDlg* progress_ = nullptr;
    RWCString name1_, name2_;
    std::int16_t ownsContainer_ = 0;
    RWCString processDir_;
    CRect defaultFrame_;
    std::int32_t status_ = 0;
    int busy_ = 0;
    bool closingProgress_ = false;   // the progress window going is not the process ending
};
