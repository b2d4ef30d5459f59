/*
 * Carries a selected state between a model and its dependents: update events come in through
 * DoUpdateModel, and state changes go out as toolkit events. SetState announces only real changes,
 * while xCheckModel announces every set.
 */
#include "core/xSelectableItem.h"

PP_DEFINE_TYPE(xSelectableItem, 10, "xSelectableItem", CNotifier::TypeInfo())

xSelectableItem::xSelectableItem(const xSelectableItem& o)
    : CNotifier(o), RWCollectable(o), xSelectFlag(), itemData_(o.itemData_) {
    SetState(o.IsSelected());
}

xSelectableItem& xSelectableItem::operator=(const xSelectableItem& o) {
    if (this != &o) {
        // Data first, so that receivers of the state notices already see the new data.
        itemData_ = o.itemData_;
        SetState(o.IsSelected());
    }
    return *this;
}

xSelectableItem::~xSelectableItem() = default;

void xSelectableItem::SetState(std::int16_t state) {
    if (state == selected_) return;
    // Stored before the notices, so a receiver that asks gets the new state.
    selected_ = state;
    NotifyChanged(kItemStateNotice);
    CTdiBooleanValue v(state ? TRUE : FALSE, this);
    TdiNotify(kItemStateChangedEvent, &v);
}

void xSelectableItem::NotifyChanged(long code) {
    if (!HasDependents()) return;
    CTdiIntegerValue v(code, this);
    TdiNotify(kItemNoticeEvent, &v);
}

BOOLEAN xSelectableItem::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !value) return FALSE;
    if (event != kSetItemStateEvent && event != kSetItemStateByDataEvent) return FALSE;
    // The by-data event concerns only an item whose data equals the value's context; others answer
    // FALSE.
    if (event == kSetItemStateByDataEvent && value->GetContext() != itemData_) return FALSE;
    BOOLEAN b = FALSE;
    if (!value->GetBoolean(b)) return FALSE;
    const std::int16_t state = b ? 1 : 0;
    if (state != selected_) SetSelected(state);
    return TRUE;
}

bool xSelectableItem::isEqual(const RWCollectable* other) const {
    // The state is ignored: a selected and an unselected item with the same data are equal.
    if (auto* item = dynamic_cast<const xSelectableItem*>(other)) return item->itemData_ == itemData_;
    return RWCollectable::isEqual(other);
}

// ---------------------------------------------------------------------------

void xCheckModel::SetSelected(std::int16_t state) {
    selected_ = state;
    CTdiBooleanValue v(state ? TRUE : FALSE, this);
    TdiNotify(kCheckModelChangedEvent, &v);
}

BOOLEAN xCheckModel::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !value || event != kCheckViewChangedEvent) return FALSE;
    // Goes through the virtual setter, so the change event is sent even when the state stays the
    // same.
    SetSelected(value->ToBoolean() ? 1 : 0);
    return TRUE;
}
