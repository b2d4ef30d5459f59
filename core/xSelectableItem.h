// Selectable items: models that carry a selected state and tell the views
// bound to them when it changes.
//
// xSelectableItem carries a 32-bit item datum (a survey line's number) and
// is the base of the survey lines; items are equal when their data are, so
// collections of them are searched by datum. xCheckModel is the state of
// one check row of a list, without a datum.
//
// Events (all sent to the dependants with this object as originator):
//   702  a check view changed (boolean)        -> xCheckModel takes it
//   703  xCheckModel's state changed (boolean)
//   710  xSelectableItem's state changed (boolean)
//   711  set the item's state (the value's boolean)
//   712  change notice of an item (integer: 713 added to a list, 714
//        removed, 715 its state changed); sent before 710
//   5019 set the state of the item whose datum is the value's context
#pragma once

#include "powerpp/tdi.h"
#include "rw/collect.h"
#include "core/xSelectFlag.h"

#include <cstdint>

inline constexpr long kCheckViewChangedEvent = 702;
inline constexpr long kCheckModelChangedEvent = 703;
inline constexpr long kItemStateChangedEvent = 710;
inline constexpr long kSetItemStateEvent = 711;
inline constexpr long kItemNoticeEvent = 712;
inline constexpr long kItemAddedNotice = 713;
inline constexpr long kItemRemovedNotice = 714;
inline constexpr long kItemStateNotice = 715;
inline constexpr long kSetItemStateByDataEvent = 5019;

class xSelectableItem : public CNotifier, public RWCollectable, public xSelectFlag {
    PP_DECLARE_TYPE(xSelectableItem)
public:
    // State 0.
    explicit xSelectableItem(std::int32_t itemData = 0) : itemData_(itemData) {}
    // The datum is copied and the state set through SetState; the copy has
    // no dependants of its own.
    xSelectableItem(const xSelectableItem& o);
    xSelectableItem& operator=(const xSelectableItem& o);
    ~xSelectableItem() override;

    std::int32_t GetItemData() const { return itemData_; }

    // A new state is stored, then the dependants hear 712 (715) and 710
    // with the state; the state the item already has sends nothing.
    void SetState(std::int16_t state);
    void SetSelected(std::int16_t state) override { SetState(state); }
    // Sends 712 with the code.
    void NotifyChanged(long code);

    // 711 sets the state from the value's boolean; 5019 does the same when
    // the value's context is this item's datum.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    // Another selectable item is equal when the data are; anything else
    // only when it is this object.
    bool isEqual(const RWCollectable* other) const override;

private:
    std::int32_t itemData_;
};

class xCheckModel : public CNotifier, public xSelectFlag {
public:
    xCheckModel() = default;
    xCheckModel(const xCheckModel&) = delete;
    xCheckModel& operator=(const xCheckModel&) = delete;

    // Stores the state and sends 703 with it.
    void SetSelected(std::int16_t state) override;
    // 702 from the check view sets the state.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
};
