// A top-level window that shows one card (xCard) at a time in a fixed card
// area under rows of tabs, one tab per card titled with the card's title.
// Clicking a tab makes its card current. The tabs wrap into a second row
// that lies above the first, shifted right; selecting a tab of the second
// row exchanges the contents of the two rows, so the selected tab always
// sits in the row next to the card area. The window owns its cards, passes
// menu commands, menu updates and Shift+Tab to the current card, shows the
// current card's prompts in its help line and asks every card before it
// closes.
#pragma once

#include "ui/xCard.h"
#include "ui/xPWin.h"

#include <cstdint>
#include <vector>

// The command of a tab: select the tab given as data.
inline constexpr long kSelectCardCmd = 7000;

class xCardTab : public CRectangle {
    PP_DECLARE_TYPE(xCardTab)
public:
    xCardTab(CSubview* window, const CRect& place, xCard* card, const RWCString& title, std::int32_t row);

    CText* GetTitleView() const { return title_; }
    RWCString GetTitleText() const { return title_->GetText(); }
    xCard* GetCard() const { return card_; }
    void SetCard(xCard* c) { card_ = c; }
    std::int32_t GetRow() const { return row_; }

    // A click anywhere on the tab, its title included, selects it.
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

private:
    CText* title_;
    xCard* card_;
    std::int32_t row_;
};

class xDWin : public xPWin {
    PP_DECLARE_TYPE(xDWin)
public:
    // A card window of the document with a help line when help is not 0.
    xDWin(CDocument* doc, long unused, short help, std::int32_t tabsPerRow, std::int32_t maxCards, float tabHeight);
    ~xDWin() override;

    const CRect& GetCardArea() const { return cardArea_; }
    const CRect& GetFirstTabRect() const { return firstTab_; }
    // Takes the card (hidden) with a tab of the title; false, with a
    // warning, when the window holds its most cards already.
    bool AppendCard(xCard* card, const RWCString& title);
    // A plain card with the title written on it; null when it cannot be appended.
    xCard* CreateNewCard(const RWCString& title);
    void SelectCard(int i);
    void GoToCard(int i) { SelectCard(i); }
    void SelectCardOf(xCard* card);
    bool IsCurrentCard(const xCard* card) const;
    xCard* GetCurrentCard() const { return current_ ? current_->GetCard() : nullptr; }
    xCardTab* GetCurrentTab() const { return current_; }
    bool HasCard(const RWCString& title) const;
    xCard* FindCard(const RWCString& title) const;
    bool RemoveCard(const RWCString& title);
    bool RemoveCardAt(int i);
    bool CanCloseCards(RWCString& message);
    int GetNumCards() const { return static_cast<int>(tabs_.size()); }
    xCardTab* GetTab(int i) const;
    // Exchanges the titles and cards of two tabs; the tabs keep their places.
    void SwapTabs(xCardTab* a, xCardTab* b);
    CLine* GetConnector() const { return connector_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar* bar) override;
    BOOLEAN Close() override;

private:
    BOOLEAN SelectTab(xCardTab* tab);
    int IndexOf(const xCardTab* tab) const;
    void SetTabLook(xCardTab* tab, bool current);

    std::int32_t tabsPerRow_;
    std::int32_t maxCards_;
    float tabHeight_;
    xCardTab* current_ = nullptr;
    CLine* connector_ = nullptr;
    CRectangle* cardFrame_ = nullptr;
    std::vector<xCardTab*> tabs_;
    CRect firstTab_;
    CRect cardArea_;
};
