/*
 * Gathers the objects that must go along with a sender and disposes of them, listing each one once
 * so that none is closed or deleted twice.
 */
#include "ui/xTdiObjListValue.h"

#include "powerpp/window.h"

#include <algorithm>

PP_DEFINE_TYPE(xTdiObjListValue, 23101, "xTdiObjListValue", CTdiBooleanValue::TypeInfo())

void xTdiObjListValue::AddObject(CBoss* object) {
    if (object && !Contains(object)) objects_.push_back(object);
}

void xTdiObjListValue::RemoveObject(CBoss* object) {
    if (!object) return;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

bool xTdiObjListValue::Contains(const CBoss* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void xTdiObjListValue::DestroyObjects() {
    // The list is emptied before anything is closed or deleted, so a destructor that reaches this
    // value again finds nothing left to dispose of.
    std::vector<CBoss*> objects;
    objects.swap(objects_);
    for (CBoss* object : objects) {
        if (PPCanCast<CWindow>(object))
            static_cast<CWindow*>(object)->Close();
        else
            delete object;
    }
}

void xTdiObjListValue::CloseDependents(CNotifier* sender, CBoss* survivor) {
    xTdiObjListValue list(TRUE, sender, kCloseDependentsEvent);
    sender->TdiNotify(kCloseDependentsEvent, &list);
    list.RemoveObject(survivor);
    list.DestroyObjects();
}
