// xApplication: the program's application base. It adds the shared
// "Windows" submenu that every document puts into its windows' menu bars,
// the cascading of all desktop windows, sending a command to every
// document, and the file names given on the command line.
#pragma once

#include "powerpp/application.h"
#include "powerpp/geometry.h"
#include "powerpp/menu.h"

#include <cstdint>

// Tags of the Windows submenu.
inline constexpr long kWindowsMenuTag = 31899;
inline constexpr long kCascadeTag = 31898;
inline constexpr long kMinimizeTag = 31897;
inline constexpr long kRestoreSizeTag = 31896;

class xApplication : public CApplication {
public:
    xApplication();
    ~xApplication() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void StartUp() override;
    BOOLEAN DoNew() override;

    // Calls DoCommand(command, data) of every document in list order.
    virtual void SendToDocuments(long command, void* data);
    // Gives every desktop window but the task window the frame of its own
    // size at origin, each next one (10, title-bar height) further.
    virtual void CascadeWindows(CPoint origin);

    // The file names (without folders) given on the command line, separated
    // by one blank; marks them processed. A second call answers "".
    RWCString GetCommandLineFiles();
    CSubmenu* GetWindowsSubmenu() const { return windowsMenu_; }
    // Deletes the shared Windows submenu (on every way out of the program).
    void DeleteWindowsSubmenu();
    std::int32_t GetCommandLineFileCount() const { return fileCount_; }

    // The height of a window's title bar (toolkit attribute 506).
    static long GetTitleBarHeight();

private:
    CSubmenu* windowsMenu_ = nullptr;
    std::int32_t fileCount_ = 0;
};
