/*
 * Gives strings and numbers the comparison, hashing and storing that RWCollectable asks for.
 * Strings hand the work to RWCString, and numbers write their bare value.
 */
#include "rw/collstr.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"

RWDEFINE_COLLECTABLE(RWCollectableString, RWID_COLLECTABLE_STRING)

int RWCollectableString::compareTo(const RWCollectable* o) const {
    // Against an object that is not a string there is no text to compare, so the order falls back
    // to addresses.
    auto* s = dynamic_cast<const RWCollectableString*>(o);
    return s ? RWCString::compareTo(*s) : RWCollectable::compareTo(o);
}

unsigned RWCollectableString::hash() const { return RWCString::hash(); }

bool RWCollectableString::isEqual(const RWCollectable* o) const {
    // Null and objects of other classes give a null cast and so compare unequal.
    auto* s = dynamic_cast<const RWCollectableString*>(o);
    return s && static_cast<const RWCString&>(*s) == static_cast<const RWCString&>(*this);
}

template <class T, RWClassID Id> void RWCollectableNumber<T, Id>::saveGuts(RWFile& f) const {
    f.Write(value_);
}
template <class T, RWClassID Id> void RWCollectableNumber<T, Id>::saveGuts(RWvostream& s) const {
    s.put(value_);
}
template <class T, RWClassID Id> void RWCollectableNumber<T, Id>::restoreGuts(RWFile& f) {
    f.Read(value_);
}
template <class T, RWClassID Id> void RWCollectableNumber<T, Id>::restoreGuts(RWvistream& s) {
    s.get(value_);
}

// The bodies above are visible only in this file, so a further number type needs its own line
// here.
template class RWCollectableNumber<std::int32_t, RWID_COLLECTABLE_INT>;
template class RWCollectableNumber<float, RWID_COLLECTABLE_FLOAT>;
template class RWCollectableNumber<double, RWID_COLLECTABLE_DOUBLE>;
