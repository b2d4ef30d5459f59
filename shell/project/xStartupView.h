// The two panels of the Project Selection window. They lay out their
// controls and send commands; the window handles every command.
//
// xStartupView: the logo (or "No Logo"), the version and credit lines, the
// buttons "New Project..." (104), "Old Project..." (105), "Help" (107), the
// configured user command (99000) and "Quit" (108), and the drop-down list
// of recent projects (109).
//
// xNewProjectView: file-name fields for the new parameter file, a parameter
// file whose content is copied and the descriptor, "Create New Descriptor
// File..." (106), "OK" (101) and "Cancel" (103).
#pragma once

#include "powerpp/native.h"
#include "powerpp/shapes.h"

class CLine;
class xFileField;

// The logo picture of the start-up panel, looked for in the start-up folder.
inline constexpr const char* kLogoFile = "zozedizaze.bmp";

class xStartupView : public CSubview {
public:
    xStartupView(CSubview* window, const CRect& frame);
    ~xStartupView() override;

    NButton* GetNewButton() const { return new_; }
    NButton* GetOldButton() const { return old_; }
    NButton* GetHelpButton() const { return help_; }
    NButton* GetUserButton() const { return user_; }
    NButton* GetQuitButton() const { return quit_; }
    NListButton* GetRecentList() const { return recent_; }
    CText* GetVersionText() const { return version_; }
    // The logo's animation, or null without the logo file.
    CView* GetLogoView() const { return logo_; }

private:
    NButton* new_ = nullptr;
    NButton* old_ = nullptr;
    NButton* help_ = nullptr;
    NButton* user_ = nullptr;
    NButton* quit_ = nullptr;
    NListButton* recent_ = nullptr;
    CText* version_ = nullptr;
    CLine* rule_ = nullptr;
    CView* logo_ = nullptr;
};

class xNewProjectView : public CSubview {
public:
    xNewProjectView(CSubview* window, const CRect& frame);

    xFileField* GetNewParField() const { return newPar_; }
    xFileField* GetDescriptorField() const { return descriptor_; }
    xFileField* GetCopyParField() const { return copyPar_; }

    // A Browse of one field (command 100) gives every field the chosen
    // directory as the start of its next Browse.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    xFileField* newPar_ = nullptr;
    xFileField* descriptor_ = nullptr;
    xFileField* copyPar_ = nullptr;
};

// The version line of the start-up panel: "Kestrane, Version  3.30".
RWCString StartupVersionText();
// The three credit lines of the start-up panel.
const char* const* StartupCredits();
