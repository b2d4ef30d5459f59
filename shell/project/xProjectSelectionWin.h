// The "Project Selection" window: the user takes an existing project (a
// .PAR file from the "Old Project..." dialog or the recent-project list),
// creates a new one (a new .PAR, optionally with the content of another,
// and a descriptor), starts the external descriptor editor on a fresh
// descriptor name, opens the help, runs the configured user command or
// quits. Every accepted parameter file passes the same checks: its name,
// its existence, the descriptor path stored in it and the geometry of that
// descriptor.
#pragma once

#include "powerpp/window.h"
#include "rw/cstring.h"
#include "xvt/xvt_type.h"

#include <cstdint>

class xStartupView;
class xNewProjectView;

inline constexpr long kNewProjectCmd = 104;
inline constexpr long kOldProjectCmd = 105;
inline constexpr long kCreateDescriptorCmd = 106;
inline constexpr long kHelpCmd = 107;
inline constexpr long kQuitSelectionCmd = 108;
inline constexpr long kRecentProjectCmd = 109;
inline constexpr long kNewProjectOkCmd = 101;
inline constexpr long kNewProjectCancelCmd = 103;
inline constexpr long kUserCommandCmd = 99000;

class xProjectSelectionWin : public CWindow {
public:
    // A modal window of the document, centred on the screen; the frame the
    // caller gives is replaced by the window's own.
    xProjectSelectionWin(CDocument* doc, const CRect& callerFrame);
    ~xProjectSelectionWin() override;

    // Where the results go: the parameter file's name (with extension), the
    // descriptor's name, the parameter file's and the descriptor's folder.
    void SetProjectNameOut(RWCString* name) { projectName_ = name; }
    void SetDescriptorNameOut(RWCString* name) { descriptorName_ = name; }
    void SetParSpecOut(DIRECTORY* dir) { parDir_ = dir; }
    void SetDescriptorSpecOut(DIRECTORY* dir) { descriptorDir_ = dir; }
    // A file given to the program at start, tried before the user is asked.
    void SetStartFile(const RWCString& name) { startFile_ = name; }

    // Shows the window until a project is chosen or the user quits (*cancel
    // becomes 1). A start file that is accepted chooses at once; a refused
    // one leaves the window up for the user.
    void Run(std::int16_t* cancel);
    // The caller's cancel flag, for a window driven without Run.
    void SetCancelFlag(std::int16_t* cancel) { cancel_ = cancel; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    void DoTimer(long id) override;
    BOOLEAN Close() override;

    // Checks and choices (public for the tests and the application).
    bool AcceptParPath(const RWCString& path);
    bool SelectParFile(const FILE_SPEC& spec);
    bool CheckParFile(const FILE_SPEC& spec);
    bool CheckDescriptorPath(const FILE_SPEC& parSpec, const RWCString& parPath, const RWCString& descriptorPath);
    bool CheckGeometry();
    // Writes the descriptor path into the parameter file's header; false
    // (after a message when the file exists) when that fails.
    static bool WriteDescriptorPath(const RWCString& parPath, const DIRECTORY& dir, const RWCString& name);
    static bool CopyParFile(const RWCString& from, const RWCString& to);
    // The first of base.dsc, base1.dsc .. base48.dsc that does not exist
    // (base49.dsc when all do), next to the new parameter file.
    RWCString FreshDescriptorName() const;
    void CreateNewProject();
    void StartEditorOnFreshDescriptor();

    int GetMode() const { return mode_; }
    xStartupView* GetStartupView() const { return startup_; }
    xNewProjectView* GetNewProjectView() const { return newProject_; }

private:
    void startupCommand(long command, void* data);
    void newProjectCommand(long command);
    void showNewProject();
    void showStartup();
    void setDescriptor(const RWCString& name, const DIRECTORY& dir);
    void setCancel(std::int16_t v) {
        decided_ = true;
        if (decidedOut_) *decidedOut_ = true;
        if (cancel_) *cancel_ = v;
    }

    RWCString* projectName_ = nullptr;
    RWCString* descriptorName_ = nullptr;
    DIRECTORY* parDir_ = nullptr;
    DIRECTORY* descriptorDir_ = nullptr;
    CRect frame_{10, 10, 550, 340};
    xStartupView* startup_ = nullptr;
    xNewProjectView* newProject_ = nullptr;
    std::int16_t* cancel_ = nullptr;
    int mode_ = 0;
    // A project was chosen or the user quit; a window closed otherwise (its
    // close box) counts as quitting.
    bool decided_ = false;
    // Run's own record of the choice and of the window's end: the window may
    // be deleted before its modal loop returns.
    bool* decidedOut_ = nullptr;
    bool* goneOut_ = nullptr;
    RWCString startFile_;
    // Results kept here when the caller gives no place for them.
    RWCString ownProjectName_, ownDescriptorName_;
    DIRECTORY ownParDir_{}, ownDescriptorDir_{};
};

// The descriptor path as the question shows it: a path longer than 25
// characters as its first 4, "..." and its last 16.
RWCString ShortenedPath(const RWCString& path);
