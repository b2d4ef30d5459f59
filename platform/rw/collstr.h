// Collectable forms of a string, an integer and floating-point numbers.
#pragma once

#include "rw/collect.h"
#include "rw/cstring.h"

// Joins the two bases: RWCollectable gives identity as a storable object, RWCString the text. The
// overrides replace comparison by address with comparison by content, so two separate objects
// holding the same bytes are equal and hash alike.
class RWCollectableString : public RWCollectable, public RWCString {
    RWDECLARE_COLLECTABLE(RWCollectableString)
public:
    RWCollectableString() = default;
    // A null pointer gives an empty string.
    RWCollectableString(const char* s) : RWCString(s) {}
    RWCollectableString(const RWCString& s) : RWCString(s) {}

    int compareTo(const RWCollectable* o) const override;
    unsigned hash() const override;
    bool isEqual(const RWCollectable* o) const override;
    RWspace binaryStoreSize() const override { return RWCString::binaryStoreSize(); }
    void saveGuts(RWFile& f) const override { saveOn(f); }
    void saveGuts(RWvostream& s) const override { saveOn(s); }
    void restoreGuts(RWFile& f) override { restoreFrom(f); }
    void restoreGuts(RWvistream& s) override { restoreFrom(s); }
};

// One stored number of type T. The class id is a template parameter, so each instantiation must
// have its own id for the factory to tell them apart.
template <class T, RWClassID Id> class RWCollectableNumber : public RWCollectable {
public:
    RWCollectableNumber(T v = T()) : value_(v) {}
    T value() const { return value_; }
    void value(T v) { value_ = v; }
    operator T() const { return value_; }

    RWCollectable* newSpecies() const override { return new RWCollectableNumber; }
    RWCollectable* copy() const override { return new RWCollectableNumber(*this); }
    RWClassID isA() const override { return Id; }
    int compareTo(const RWCollectable* o) const override {
        // The cast is unchecked: the other object must be non-null and of this same class.
        T v = static_cast<const RWCollectableNumber*>(o)->value_;
        return value_ < v ? -1 : (value_ > v ? 1 : 0);
    }
    unsigned hash() const override { return static_cast<unsigned>(value_); }
    bool isEqual(const RWCollectable* o) const override {
        // The class id is tested before the cast, so null and other classes are simply unequal. An
        // integer 1 and a double 1.0 differ.
        return o && o->isA() == Id && static_cast<const RWCollectableNumber*>(o)->value_ == value_;
    }
    // Must match what saveGuts writes, which is the value alone without a length.
    RWspace binaryStoreSize() const override { return sizeof(T); }
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;

private:
    T value_;
};

using RWCollectableInt = RWCollectableNumber<std::int32_t, RWID_COLLECTABLE_INT>;
using RWCollectableFloat = RWCollectableNumber<float, RWID_COLLECTABLE_FLOAT>;
using RWCollectableDouble = RWCollectableNumber<double, RWID_COLLECTABLE_DOUBLE>;

// Keeps users of this header from instantiating the classes themselves; the store and restore
// bodies are instantiated once in the source file.
extern template class RWCollectableNumber<std::int32_t, RWID_COLLECTABLE_INT>;
extern template class RWCollectableNumber<float, RWID_COLLECTABLE_FLOAT>;
extern template class RWCollectableNumber<double, RWID_COLLECTABLE_DOUBLE>;
