// xLineSelDlg: the modal "Select/Deselect Survey Lines" window. The line
// labels stand in two lists, "Deselected" on the left and "Selected" on the
// right; four buttons between them move highlighted or all labels across.
// "Done" writes the choice into the lines' selection states (nothing is
// changed unless every line's label is found) and reports −1 through the
// result variable; "Cancel" leaves the lines alone and reports 0.
#pragma once

#include "ui/xAppWin.h"

#include <cstdint>
#include <vector>

class NListBox;
class RWOrdered;
class xButton;

inline constexpr long kLineSelWindowId = 876;

class xLineSelDlg : public xDataWin {
public:
    enum : long {
        kDoneCmd = 10000,
        kSelectedListCmd = 10010,
        kDeselectedListCmd = 10020,
        kDeselectAllCmd = 10030,
        kSelectAllCmd = 10040,
        kDeselectCmd = 10050,
        kSelectCmd = 10060,
        kCancelCmd = 77
    };

    explicit xLineSelDlg(const RWCString& title, std::int32_t* result = nullptr);
    ~xLineSelDlg() override;

    // Fills the lists from the lines' states (xSelectableItems whose datum
    // is the line number). Throws xException ("Illegal layout.") without
    // lines or lists.
    void SetLines(RWOrdered* lines);
    // Sets every line's state from the list that holds its label; throws
    // xException, changing nothing, when a line's label is in neither list.
    virtual void Apply();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN Close() override;

    NListBox* GetSelectedList() const { return selectedList_; }
    NListBox* GetDeselectedList() const { return deselectedList_; }
    const std::vector<RWCString>& GetSelectedNames() const { return selected_; }
    const std::vector<RWCString>& GetDeselectedNames() const { return deselected_; }
    xButton* GetButton(long command) const;

private:
    void Move(bool toSelected);
    void RefreshLists();
    void UpdateButtons();
    std::vector<RWCString> selected_;
    std::vector<RWCString> deselected_;
    NListBox* selectedList_ = nullptr;
    NListBox* deselectedList_ = nullptr;
    xButton* done_ = nullptr;
    xButton* cancel_ = nullptr;
    xButton* selectAll_ = nullptr;
    xButton* deselectAll_ = nullptr;
    xButton* select_ = nullptr;
    xButton* deselect_ = nullptr;
    RWOrdered* lines_ = nullptr;
    std::int32_t* result_;
};
