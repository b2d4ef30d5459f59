// The value of the close protocol: a data-binding boolean that carries a
// list of objects. An object that goes away sends event 20213 with an empty
// list to its dependants; each dependant that must go with it adds itself
// (or its window); the sender then closes every window of the list and
// deletes every other object in it.
#pragma once

#include "powerpp/tdi.h"

#include <vector>

// The event of the close protocol.
inline constexpr long kCloseDependentsEvent = 20213;

class xTdiObjListValue : public CTdiBooleanValue {
    PP_DECLARE_TYPE(xTdiObjListValue)
public:
    xTdiObjListValue() = default;
    xTdiObjListValue(BOOLEAN value, CNotifier* originator, long context)
        : CTdiBooleanValue(value, originator, context) {}
    // Copies share the objects (the list of pointers is copied).
    xTdiObjListValue(const xTdiObjListValue&) = default;
    xTdiObjListValue& operator=(const xTdiObjListValue&) = default;
    CTdiValue* Clone() const override { return new xTdiObjListValue(*this); }

    // Appends the object unless it is null or already listed.
    void AddObject(CBoss* object);
    // Takes the object out of the list (it is not disposed of).
    void RemoveObject(CBoss* object);
    bool Contains(const CBoss* object) const;
    const std::vector<CBoss*>& GetObjects() const { return objects_; }
    // In list order: closes every window, deletes every other object; then
    // empties the list.
    void DestroyObjects();

    // The whole protocol as a sender runs it: notifies sender's dependants
    // with event 20213 and an empty list, takes survivor out of what they
    // gathered, and disposes of the rest.
    static void CloseDependents(CNotifier* sender, CBoss* survivor = nullptr);

private:
    std::vector<CBoss*> objects_;
};
