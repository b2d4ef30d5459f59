/*
 * Builds a window of cards with rows of tabs and switches between them. Tab clicks and program
 * calls both arrive as kSelectCardCmd, which DoCommand hands to SelectTab. An index in tabs_
 * stands for a fixed place and row: to reorder cards, SwapTabs exchanges titles and cards while
 * the tabs stay put. So current_, which points to a tab and is null until a card is selected, must
 * be set again whenever its card moves to another tab. Menu commands and the back tab key go to
 * the current card first.
 */
#include "ui/xDWin.h"

#include "powerpp/document.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <new>

PP_DEFINE_TYPE(xCardTab, 23105, "xCardTab", CRectangle::TypeInfo())
PP_DEFINE_TYPE(xDWin, 23104, "xDWin", CWindow::TypeInfo())

namespace {

CEnvironment TabEnvironment(const CEnvironment& base) {
    CEnvironment env = base;
    env.SetBrushColor(COLOR_LTGRAY);
    env.SetBrushPattern(PAT_SOLID);
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetPenColor(COLOR_BLACK);
    env.SetPenWidth(1);
    env.SetPenPattern(PAT_SOLID);
    return env;
}

} // namespace

xCardTab::xCardTab(CSubview* window, const CRect& place, xCard* card, const RWCString& title, std::int32_t row)
    : CRectangle(window, place), card_(card), row_(row) {
    SetEnvironment(TabEnvironment(*GetEnvironment()), FALSE);
    title_ = new CText(this, CPoint(4, 2), title);
    title_->SetAutoSize(TRUE);
    title_->Disable();   // clicks on the title reach the tab
}

void xCardTab::MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) {
    // Sends the tab itself as data, which xDWin::DoCommand needs to know which card to select.
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

// ---------------------------------------------------------------------------

xDWin::xDWin(CDocument* doc, long unused, short help, std::int32_t tabsPerRow, std::int32_t maxCards,
             float tabHeight)
    : xPWin(doc, unused, help), tabsPerRow_(std::max<std::int32_t>(tabsPerRow, 1)), maxCards_(maxCards),
      tabHeight_(tabHeight) {
    // The raised minimum of 1 for tabsPerRow_ keeps these divisions from dividing by zero. With 8
    // cards at 4 per row, rows is 2, so the card area ends 10 short of the frame's width, and its
    // top leaves room for 3 tab heights.
    const std::int32_t rows = std::max<std::int32_t>(maxCards_ / tabsPerRow_, 1);
    const float bottom = static_cast<float>(GetContentBottom()) - 5;
    cardArea_ = CRect(5, 5 + static_cast<float>(maxCards_ / tabsPerRow_ + 1) * tabHeight_,
                      GetFrame().Width() - 5.0f * static_cast<float>(rows), bottom);
    // The first tab reaches 2 pixels into the card area, so that tab and card overlap without a
    // gap.
    firstTab_ = CRect(cardArea_.left, cardArea_.top - tabHeight_ + 2,
                      cardArea_.left + cardArea_.Width() / static_cast<float>(tabsPerRow_), cardArea_.top + 2);

    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(XVT_MAKE_COLOR(150, 150, 150));
    env.SetForegroundColor(COLOR_BLACK);
    env.SetPenColor(COLOR_BLACK);
    env.SetPenWidth(1);
    SetEnvironment(env, FALSE);

    cardFrame_ = new CRectangle(this, cardArea_);
    cardFrame_->SetEnvironment(TabEnvironment(env), FALSE);
    connector_ = new CLine(this, CPoint(0, 0), CPoint(0, 0));
    CEnvironment cenv = env;
    cenv.SetPenColor(COLOR_LTGRAY);
    cenv.SetPenWidth(5);
    connector_->SetEnvironment(cenv, FALSE);
}

xDWin::~xDWin() = default;

xCardTab* xDWin::GetTab(int i) const {
    return i >= 0 && i < GetNumCards() ? tabs_[static_cast<std::size_t>(i)] : nullptr;
}

int xDWin::IndexOf(const xCardTab* tab) const {
    auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

bool xDWin::AppendCard(xCard* card, const RWCString& title) {
    const int n = GetNumCards();
    // A refused card has not been touched and still belongs to the caller.
    if (n + 1 > maxCards_) {
        xvt_dm_post_warning("xDWin::AppendCard() - exceeded max no of Cards allowed in window (<%s>).",
                            std::to_string(2 * tabsPerRow_).c_str());
        return false;
    }
    card->SetTitle(title);
    card->Hide();
    // With 4 tabs per row, n = 3 gives row 1 and n = 4 gives row 2.
    const std::int32_t row = n / tabsPerRow_ + 1;
    CRect place = firstTab_;
    if (n > 0) {
        if ((n + 1) % tabsPerRow_ == 1) {   // the first tab of a new row
            // Each further row sits 10 to the right and a tab height less 2 higher, so rows
            // overlap by 2: with tabs 20 high, row 2 is moved by (10, -18) from the first tab.
            place.Translate(10.0f * static_cast<float>(row - 1), -static_cast<float>(row - 1) * (place.Height() - 2));
        } else {
            place = tabs_.back()->GetFrame();
            place.Translate(place.Width(), 0);
        }
    }
    auto* tab = new xCardTab(this, place, card, title, row);
    tab->SetRounded(TRUE);
    tab->SetCommand(kSelectCardCmd);
    // The tab that completes the second row also gets two lines, one down from its right edge and
    // one across to the card area's right side, which outline the row as a sheet behind the front
    // one.
    if (n + 1 == 2 * tabsPerRow_) {
        const CRect t = tab->GetFrame();
        const CPoint down(t.right - 2, cardArea_.bottom - tabHeight_);
        auto* edge = new CLine(this, CPoint(t.right - 2, t.bottom), down);
        auto* foot = new CLine(this, down, CPoint(cardArea_.right, down.y));
        PlaceBottomSubview(foot);
        PlaceBottomSubview(edge);
    }
    // Each new tab goes beneath the earlier ones, so front rows cover the rows behind them where
    // they overlap.
    PlaceBottomSubview(tab);
    tab->Invalidate();
    tabs_.push_back(tab);
    AddNavigableView(card);
    return true;
}

xCard* xDWin::CreateNewCard(const RWCString& title) {
    auto* card = new (std::nothrow) xCard(this, cardArea_);
    if (!card) xvt_dm_post_fatal_exit("xDWin::CreateNewCard() out of memory.");
    new CText(card, CPoint(20, 20), title);
    if (!AppendCard(card, title)) {
        delete card;
        return nullptr;
    }
    return card;
}

void xDWin::SelectCard(int i) {
    // Goes through DoCommand rather than straight to SelectTab, so a derived window that overrides
    // DoCommand sees the change too. An index out of range does nothing.
    if (xCardTab* tab = GetTab(i)) DoCommand(kSelectCardCmd, tab);
}

void xDWin::SelectCardOf(xCard* card) {
    for (xCardTab* tab : tabs_)
        if (tab->GetCard() == card) {
            DoCommand(kSelectCardCmd, tab);
            return;
        }
}

bool xDWin::IsCurrentCard(const xCard* card) const { return current_ && current_->GetCard() == card; }

bool xDWin::HasCard(const RWCString& title) const { return FindCard(title) != nullptr; }

xCard* xDWin::FindCard(const RWCString& title) const {
    // If two cards have the same title, the first in tab order is found.
    for (xCardTab* tab : tabs_)
        if (tab->GetTitleText() == title) return tab->GetCard();
    return nullptr;
}

bool xDWin::RemoveCard(const RWCString& title) {
    for (int i = 0; i < GetNumCards(); ++i)
        if (tabs_[static_cast<std::size_t>(i)]->GetTitleText() == title) return RemoveCardAt(i);
    return false;
}

bool xDWin::CanCloseCards(RWCString& message) {
    // Stops at the first card that refuses, so message holds that card's reason.
    for (xCardTab* tab : tabs_)
        if (!tab->GetCard()->CanClose(message)) return false;
    return true;
}

void xDWin::SwapTabs(xCardTab* a, xCardTab* b) {
    if (!a || !b || a == b) return;
    const RWCString ta = a->GetTitleText();
    a->GetTitleView()->SetText(b->GetTitleText());
    b->GetTitleView()->SetText(ta);
    xCard* ca = a->GetCard();
    a->SetCard(b->GetCard());
    b->SetCard(ca);
    a->Invalidate();
    b->Invalidate();
}

void xDWin::SetTabLook(xCardTab* tab, bool) {
    // The current tab and the others look alike (light grey); the
    // connector joins the current one to its card.
    CRect r = tab->GetGlobalFrame();
    r.Inflate(2);
    InvalidateLocal(r);
}

BOOLEAN xDWin::SelectTab(xCardTab* tab) {
    // Selecting the current tab again sends no commands to its card.
    if (!tab || tab == current_) return TRUE;
    if (current_) {
        // This must come before the swaps below: they may give current_ another card, and the
        // wrong one would then be told and hidden. The card removes its menus before it is hidden.
        current_->GetCard()->DoCommand(kCardNotCurrentCmd, this);
        SetTabLook(current_, false);
        current_->GetCard()->Hide();
    }
    if (tab->GetRow() >= 2) {
        // A tab from a back row trades its whole row with the front row. With 4 per row, selecting
        // index 5 gives base 4, swaps 0 with 4, 1 with 5 and so on, and the card is then at index
        // 1. If the back row is only partly filled, only its existing tabs are swapped.
        const int base = (tab->GetRow() - 1) * tabsPerRow_;
        const int selected = IndexOf(tab);
        for (int p = 0; p < tabsPerRow_ && base + p < GetNumCards(); ++p) SwapTabs(GetTab(p), GetTab(base + p));
        tab = GetTab(selected - base);
    }
    // The connector covers the border between the tab and its card: a
    // 5-pixel light grey line in the band from 3 above to 1 below the card
    // area's top, inside the tab's sides, widened by 1.
    const CRect t = tab->GetFrame();
    CRect band(t.left + 1, cardArea_.top - 3, t.right - 2, cardArea_.top + 1);
    band.Inflate(1);
    // With the card area's top at 65, y is 64, so the 5-pixel line covers the border at 65.
    const float y = (band.top + band.bottom) / 2;
    connector_->SetPoints(CPoint(band.left, y), CPoint(band.right, y));
    connector_->DoSize(band);
    PlaceTopSubview(connector_);
    connector_->Invalidate();
    current_ = tab;
    SetTabLook(tab, true);
    xCard* card = tab->GetCard();
    card->Show();
    CRect cf = card->GetGlobalFrame();
    cf.Inflate(2);
    InvalidateLocal(cf);
    // Lets waiting events, such as repaints, run before the card sets up its menus. The card is
    // already shown and current_ already set, so handlers that run here see the new state.
    xvt_app_process_pending_events();
    return card->DoCommand(kCardCurrentCmd, this);
}

bool xDWin::RemoveCardAt(int i) {
    const int n = GetNumCards();
    if (n == 0) return false;
    i = std::clamp(i, 0, n - 1);
    if (tabs_[static_cast<std::size_t>(i)] == current_) {
        if (i >= 2)
            SelectCard(i - 1);
        else if (i >= n - 2)
            return false;
        else
            SelectCard(i + 1);
    }
    xCard* currentCard = GetCurrentCard();
    // Moves the card to be removed to the last tab by swapping it along, which closes the gap:
    // removing index 1 of 4 shifts cards 2 and 3 down by one, and the last tab is then dropped.
    for (int j = i; j < n - 1; ++j) SwapTabs(GetTab(j), GetTab(j + 1));
    // The swaps may have moved the current card to another tab, so current_ is aimed at the tab
    // that holds it now.
    for (xCardTab* tab : tabs_)
        if (tab->GetCard() == currentCard) current_ = tab;
    xCardTab* last = tabs_.back();
    CRect r = last->GetGlobalFrame();
    r.Inflate(2);
    InvalidateLocal(r);
    xCard* removed = last->GetCard();
    // The card leaves the navigable list before it is deleted, so the list keeps no dangling
    // pointer.
    RemoveNavigableView(removed);
    delete removed;
    tabs_.pop_back();
    if (current_ == last) current_ = nullptr;
    delete last;
    return true;
}

BOOLEAN xDWin::DoCommand(long command, void* data) {
    // The data is cast unchecked, so whoever sends kSelectCardCmd must pass an xCardTab or null;
    // null is ignored.
    if (command == kSelectCardCmd) return SelectTab(static_cast<xCardTab*>(data));
    return xPWin::DoCommand(command, data);
}

BOOLEAN xDWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    // The base window handles the item only if the current card returns FALSE.
    if (current_ && current_->GetCard()->DoMenuCommand(tag, shift, control)) return TRUE;
    return xPWin::DoMenuCommand(tag, shift, control);
}

BOOLEAN xDWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    const bool backTab = (key == K_TAB && shift) || key == K_BTAB;
    if (backTab && current_) return current_->GetCard()->DoKey(key, shift, control);
    return xPWin::DoKey(key, shift, control);
}

void xDWin::UpdateMenus(CMenuBar* bar) {
    if (current_) current_->GetCard()->UpdateMenus(bar);
    xPWin::UpdateMenus(bar);
}

BOOLEAN xDWin::Close() {
    CDocument* doc = GetDocument();
    if (doc && doc->NeedsSaving()) {
        // Cards are asked only while the document needs saving. The loop runs over a copy of the
        // list, so a change to tabs_ during a card's Close does not upset the iteration.
        for (xCardTab* tab : std::vector<xCardTab*>(tabs_)) {
            std::int16_t discard = 0;
            if (!tab->GetCard()->Close(&discard)) return FALSE;
            // One Yes to giving up changes holds for the whole window: the remaining cards are not
            // asked.
            if (discard) break;
        }
    }
    return xPWin::Close();
}
