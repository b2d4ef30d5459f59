// xPrsChainWin: the processing-flow main window. It draws the processing
// chain as a flow diagram of process nodes (Editor, ASCII->Bin, Basis Func,
// Deconv., CDI, Inverter) joined by bars and arrow heads, with the buttons
// Auto Files, User Files, Execute, Show Log and Quit, the Executing List of
// the steps ready to run, a description pane, a prompt line and a status
// box. A double click on a node opens its parameter dialog (the Editor node
// starts the external descriptor editor), a click switches it between
// "Ready to Execute" and "NOT Ready", and Execute runs the ready steps in
// chain order through the application's launcher.
#pragma once

#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "ui/xAppWin.h"
#include "ui/xItemState.h"

#include <array>
#include <cstdint>

class xButton;
class xPrsNodeButton;

inline constexpr long kMainWindowId = 200;
inline constexpr long kExecuteCmd = 9;
inline constexpr long kShowLogCmd = 51;
inline constexpr long kAutoFilesCmd = 83;
inline constexpr long kUserFilesCmd = 92;
inline constexpr long kEditorNodeId = 708;
// The highlighted file-mode title.
inline constexpr COLOR kFileModeColor = XVT_MAKE_COLOR(255, 166, 36);

class xPrsChainWin : public xDataWin {
public:
    // The node slots, in this order: Editor (708), 701, 702, 703, 705, 709,
    // 704, 706, 711; the slots of 705, 709 and 711 stay empty.
    static constexpr std::array<long, 9> kSlotIds{708, 701, 702, 703, 705, 709, 704, 706, 711};

    xPrsChainWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                 int menubarId);
    ~xPrsChainWin() override;

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Forgets the current item; the window itself stays shown.
    void Hide() override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar* bar) override;

    // The node of a process id, null for an empty slot.
    xPrsNodeButton* GetNode(long id) const;
    xButton* GetAutoFilesButton() const { return autoFiles_; }
    xButton* GetUserFilesButton() const { return userFiles_; }
    xButton* GetExecuteButton() const { return execute_; }
    xButton* GetShowLogButton() const { return showLog_; }
    xButton* GetQuitButton() const { return quit_; }
    NTextEdit* GetExecutingList() const { return list_; }
    NTextEdit* GetDescriptionPane() const { return description_; }
    CText* GetPromptLine() const { return prompt_; }
    CText* GetStatusBox() const { return status_; }
    xItemState* GetCurrentItem() const { return current_; }

    void Execute();
    void EnableExecute(bool on);
    void SetFileMode(std::int32_t mode);
    void SetAllNodes(bool on);
    void SetNode(xPrsNodeButton* node, bool on);
    void AddToExecutingList(xPrsNodeButton* node);
    void RemoveFromExecutingList(xPrsNodeButton* node);
    void ShowItem(xItemState* item);
    void ShowParameterHint();
    void EditNode(xPrsNodeButton* node);
    void LaunchDescriptorEditor();

private:
    void buildViews();
    void setDescription(const RWCString& text, const CFont& font);
    void showStatus();

    xItemState* current_ = nullptr;
    CRectangle* processPanel_ = nullptr;
    CRectangle* sidePanel_ = nullptr;
    std::array<xPrsNodeButton*, 9> nodes_{};
    xButton* autoFiles_ = nullptr;
    xButton* userFiles_ = nullptr;
    xButton* execute_ = nullptr;
    xButton* showLog_ = nullptr;
    xButton* quit_ = nullptr;
    NTextEdit* list_ = nullptr;
    NTextEdit* description_ = nullptr;
    CText* prompt_ = nullptr;
    CText* status_ = nullptr;
    COLOR userFilesNormal_ = COLOR_LTGRAY;
    CEnvironment savedEnv_;
    std::int16_t showDescriptions_ = 1;
    // True while Execute runs the chain: Execute and User Files stay
    // disabled until it returns, whatever the Executing List does meanwhile.
    bool executing_ = false;
    xItemState ownState_;
};
