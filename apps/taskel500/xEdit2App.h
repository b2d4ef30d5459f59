// The application of taskel500, the stand-alone editor of EM system
// descriptors (.DSC): it opens the descriptor named on its command line, or
// offers to create a new one or open one, and edits each descriptor in its
// own System Description window. Its commands go to the toolkit's
// application, not to the shared base: the program has no Windows menu.
#pragma once

#include "ui/xApplication.h"

class xSysDescDoc;

// The task window's title: the System Description windows, one per
// descriptor, open inside it.
inline constexpr const char* kEditorTaskTitle = "System Description";

// The import of older descriptor formats (not supported) and its neighbour.
inline constexpr long kImportTag = 10245;
inline constexpr long kImportNeighbourTag = 10246;

class xEdit2App : public xApplication {
public:
    xEdit2App();
    ~xEdit2App() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // The task window below the bars, then the command line's descriptor,
    // or the choice between a new and an existing one.
    void StartUp() override;
    BOOLEAN DoAboutBox() override;
    // A System Description document read from a chosen file, with its
    // window; asks again, or ends the program, when none was read.
    BOOLEAN DoOpen() override;
    // A new System Description document with its window.
    BOOLEAN DoNew() override;
    void SetUpMenus(CMenuBar* bar) override;
    void UpdateMenus(CMenuBar* bar) override;

    // The files named on the command line as given, joined by blanks; marks
    // them processed, so a second call answers "".
    RWCString GetCommandLinePaths();
    // Opens the descriptor the text names: a name not ending in a character
    // and "dsc" is refused with an error, one that names no file opens
    // nothing, one that does not read gets no window.
    void OpenNamed(const RWCString& text);

private:
    xSysDescDoc* MakeDocument();
};
