// xPWin: the top-level window base for windows that show short help
// prompts: a prompt panel of four text lines along the bottom, prompt areas
// each with a text the panel shows while the mouse is over it, a "Turn Help
// On"/"Turn Help Off" item that switches all prompts of the program, and a
// list of navigable views.
#pragma once

#include "powerpp/collect.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "powerpp/window.h"
#include "rw/ordcltn.h"
#include "ui/xPromptAreas.h"

#include <vector>

inline constexpr long kShowPromptCmd = 67676;
inline constexpr long kHelpToggleTag = 10241;

class xPWin : public CWindow {
public:
    xPWin(CDocument* doc, long unused, short withHelp);
    ~xPWin() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar* bar) override;
    BOOLEAN IsClosable() override;
    virtual void SetUpHelpMenu(CMenuBar* bar);
    virtual void CreateOkCancelButtons();

    // Prompt areas (window co-ordinates) with their texts; the texts stay
    // the caller's.
    void AddPromptItem(CRectRWC* area, CStringRWC* text);
    void RemovePromptItem(const CPoint& p);
    void AddNavigableView(CView* v);
    void RemoveNavigableView(CView* v);
    CView* GetNextNavigableView(CView* v) const;
    void SetFocusView(CView* v);
    void ShowPrompt(const CStringRWC* text);
    void PlaceWindow();
    int GetContentTop() const { return 0; }
    int GetContentBottom() const;
    bool SupportsHelp() const { return panel_ != nullptr; }
    CRectangle* GetPanel() const { return panel_; }
    CText* GetPromptLine(int i) const { return (i >= 0 && i < 4) ? lines_[i] : nullptr; }
    const std::vector<CView*>* GetNavigableViews() const { return navigable_; }

    static void SetHelpOn(short on);
    static short IsHelpOn();

private:
    CText* lines_[4] = {nullptr, nullptr, nullptr, nullptr};
    CRectangle* panel_ = nullptr;
    xPromptAreas prompts_;
    std::vector<CView*>* navigable_ = nullptr;
};
