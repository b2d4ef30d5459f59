// xProjectApp: the application object of kestrane. StartUp prepares the
// program and opens the first project; DoNew selects a project and builds
// the main document (700) and the processing-flow main window; commands
// from windows and documents start processes (701-706, 711), switch the
// launching of processes off and on (1219, 1220), ask whether to quit or
// start a new project (665) and delete documents whose last window closed
// (18). ShutDown releases everything before the event loop ends.
#pragma once

#include "ui/xApplication.h"
#include "xvt/xvt_type.h"

#include <cstdint>
#include <vector>

class xLatestFile;
class xObject;

inline constexpr long kMainDocumentId = 700;

class xProjectApp : public xApplication {
public:
    xProjectApp();
    ~xProjectApp() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void StartUp() override;
    void ShutDown() override;
    BOOLEAN DoOpen() override { return TRUE; }
    BOOLEAN DoNew() override;
    void SetUpMenus(CMenuBar*) override {}

    // Loops until a project whose descriptor opens is chosen; false when
    // the user quit or the disk is too full (the program is then ending).
    bool SelectProject();
    void ReadParameterFiles();
    // True when n million bytes are free on the current drive, or when the
    // user answers "Continue" to the question.
    bool CheckDiskSpace(double millions);
    // Closes every process and selects a project. A process that is busy
    // (handling a command, or being run by its launcher) is asked to stop
    // instead: the change waits for the next event passes until every busy
    // process has returned, with launching switched off meanwhile.
    void StartNewProject();
    // Whether a new project waits for busy processes to return.
    bool IsNewProjectPending() const { return newProjectPending_; }
    void QuitPrompt();
    void NewProjectPrompt();
    void SetMainWindowTitle(const RWCString& text);

    // Process launching.
    void LaunchProcess(long id, void* caller);
    xObject* CreateProcess(long id);

    bool IsLaunchingEnabled() const { return launching_ != 0; }
    // Whether the program is ending (the toolkit application was ended).
    bool IsEnding() const { return ending_; }
    // The graphs' default colour type (2 or 3), switched by menu 107.
    static int GetGraphColorType();

private:
    // Closes the documents, deletes the Windows submenu and ends the
    // toolkit application.
    void endProgram();
    // Whether the process handles a command or its launcher is running it:
    // it cannot be deleted then.
    bool isBusy(const xObject* process) const;
    // The posted continuation of a new project that waited for busy processes.
    static void resumeNewProject(void* app);

    std::int16_t launching_ = 1;
    xLatestFile* latest_ = nullptr;
    bool ending_ = false;
    bool newProjectPending_ = false;
    // The processes whose launch is on the stack, from Initialize to Finish.
    std::vector<const xObject*> launched_;
    // Those of them that asked to go (command 18) during their run: their
    // launchers delete them when the run has returned.
    std::vector<const xObject*> leftRun_;
};

// The help file opened at start-up; none when opening failed.
bool HasHelpFile();
