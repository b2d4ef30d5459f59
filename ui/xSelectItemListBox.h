// xSelectItemListBox: a scrolling list of labelled rows, each with a check
// view. The checks are bound to check models of the list box's own, or
// after SetMask to the caller's selectable items (both ways: a check the
// user changes sets its item's state, an item whose state changes updates
// its check). Row i sends the base command (10) + 1 + i.
#pragma once

#include "powerpp/scroller.h"
#include "ui/xNumTable.h"

#include <memory>
#include <vector>

class RWOrdered;
class xAnmSign;
class xCheckModel;
class xSelectableItem;

class xSelectItemListBox : public xNumTable {
    PP_DECLARE_TYPE(xSelectItemListBox)
public:
    static constexpr long kBaseCommand = 10;

    // A scroller over the frame in the enclosure, the table inside it.
    xSelectItemListBox(CSubview* enclosure, const CRect& frame);
    ~xSelectItemListBox() override;

    // One row per string (collectable strings), each checked off.
    void SetItems(const RWOrdered& strings);
    // Binds the rows to the caller's items (not owned), in order; a list of
    // another length is refused with an error.
    void SetMask(RWOrdered& items);
    // Copies the items' states into the rows' models without telling them.
    void SetStates(const RWOrdered& items);

    CScroller* GetScroller() const { return scroller_; }
    xAnmSign* GetCheck(int row) const;
    std::int16_t GetState(int row) const;
    short IsMasked() const { return masked_; }

    // A row's command toggles its check (unless the check itself sent it)
    // and passes the check's state to what it is bound to.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    void Bind(xAnmSign* view, CNotifier* model);
    CScroller* scroller_;
    std::vector<CNotifier*> items_;
    std::vector<std::unique_ptr<xCheckModel>> own_;
    std::vector<std::unique_ptr<CTdiConnection>> links_;
    std::vector<xAnmSign*> checks_;
    short masked_ = 0;
};
