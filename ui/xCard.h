// One page of a card window (xDWin): a view that fills the window's card
// area and holds the controls of one topic. Every card gives prompt help
// (areas with a one-line prompt that the window's help line shows while the
// mouse is over them), a list of navigable views, a menu protocol (a card
// adds, updates and removes its own menus while it is the current card)
// and a close protocol (a card may refuse to close and have the user
// confirm that unsaved work is given up). It also pastes tables of numbers
// from the clipboard into a float matrix, copies a matrix to the clipboard
// as text and shows the clipboard's text in a window.
#pragma once

#include "powerpp/collect.h"
#include "powerpp/window.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMenuBar;
class FloatMatrix;
class RWOrdered;
class xPromptAreas;

// Commands a card receives from its window.
inline constexpr long kCardCurrentCmd = 9000;     // it becomes the current card
inline constexpr long kCardNotCurrentCmd = 9001;  // it stops being the current card

class xCard : public CSubview {
    PP_DECLARE_TYPE(xCard)
public:
    // Most numbers PasteSamples takes from the clipboard.
    static constexpr int kMaxClipboardItems = 4500;

    xCard(CWindow* window, const CRect& frame);
    ~xCard() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // Cards of their own handle their menu items here; the base handles none.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void Activate() override;
    void Deactivate() override;
    // Shows the prompt of the area under the point (local co-ordinates).
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    // The card's prompts follow the mouse over its controls too.
    void DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

    // False, with the reason in message, while the card's content is
    // incomplete or unsaved.
    virtual BOOLEAN CanClose(RWCString& message);
    virtual void DeactivateMenus();
    virtual BOOLEAN ActivateMenus();
    virtual void AddMenus(CMenuBar* bar);
    virtual BOOLEAN UpdateMenus(CMenuBar* bar);
    virtual void RemoveMenus(CMenuBar* bar);
    virtual std::int16_t PrepareMenus();
    // Asked before the window closes: true when the card may close; a user
    // who gives up unsaved changes sets *discard to 1.
    virtual BOOLEAN Close(std::int16_t* discard);

    // Prompt areas (window co-ordinates; the card owns them) with their
    // texts (the caller's).
    void AddPromptItem(CRectRWC* area, CStringRWC* text);
    void RemovePromptItem(const CPoint& p);
    void AddNavigableView(CView* v);
    void RemoveNavigableView(CView* v);
    // The view after v in the list (the first after the last); null for a
    // null or unlisted view.
    CView* NextNavigableView(CView* v) const;
    void FocusView(CView* v);
    const std::vector<CView*>* GetNavigableViews() const { return navigable_.get(); }
    bool HasPromptLists() const { return prompts_ != nullptr; }

    // Clipboard: a window titled "clipboard" showing the clipboard's text.
    CWindow* ReadClipboard();
    // Numbers from the clipboard into the matrix, row by row, as many rows
    // as they fill (the matrix's column count per row); false, with a
    // note, when the clipboard holds no numbers or a count that does not
    // fill whole rows, the matrix then unchanged.
    bool PasteSamples(FloatMatrix& m);
    // The matrix as text, one line per row, each number " %10.7e".
    bool CopySamples(const FloatMatrix& m);
    static bool GetClipboardText(RWCString& text);
    static bool PutClipboardText(const RWCString& text);

    std::int16_t GetFlag() const { return flag_; }
    void SetFlag(std::int16_t f) { flag_ = f; }

private:
    class PromptTracker;

    std::int16_t flag_ = 0;
    std::unique_ptr<xPromptAreas> prompts_;
    std::unique_ptr<std::vector<CView*>> navigable_;
    std::int16_t menusPrepared_ = 0;
    std::unique_ptr<PromptTracker> tracker_;
};
