// RWCollectable: the base of every persistent object, with its class id,
// the factory that makes an object from its id, and recursive store and
// restore of object pointers.
//
// Byte convention of a stored object pointer (recursiveSaveOn), the one
// used across the whole project on RWFile and on virtual streams, all
// numbers little-endian:
//   null pointer ............ uint16 0xFFFF
//   object seen before ...... uint16 0xFFFE, uint32 n: the n-th object
//                              (from 0) written by the same outermost store
//   new object .............. uint16 class id, then the object's saveGuts
// An outermost store starts a new table of objects; stores nested inside
// an object's saveGuts share it, so shared pointers are restored shared.
#pragma once

#include "rw/defs.h"

#include <functional>
#include <string>

class RWFile;
class RWvostream;
class RWvistream;

class RWCollectable {
public:
    RWCollectable() = default;
    RWCollectable(const RWCollectable&) = default;
    RWCollectable& operator=(const RWCollectable&) = default;
    virtual ~RWCollectable();

    virtual RWCollectable* newSpecies() const;
    virtual RWCollectable* copy() const;
    virtual RWClassID isA() const;
    // Size of what saveGuts writes (the base writes nothing).
    virtual RWspace binaryStoreSize() const;
    virtual int compareTo(const RWCollectable* other) const;
    virtual unsigned hash() const;
    // Identity unless a class says otherwise.
    virtual bool isEqual(const RWCollectable* other) const;
    virtual void restoreGuts(RWvistream& s);
    virtual void restoreGuts(RWFile& f);
    virtual void saveGuts(RWvostream& s) const;
    virtual void saveGuts(RWFile& f) const;

    // Size of the stored pointer form of this object (tag and guts).
    RWspace recursiveStoreSize() const;
    void recursiveSaveOn(RWFile& f) const;
    void recursiveSaveOn(RWvostream& s) const;
    // Restores a stored pointer; null for a stored null pointer and on
    // failure (an unknown class id or a damaged stream, which is then marked
    // failed).
    static RWCollectable* recursiveRestoreFrom(RWFile& f);
    static RWCollectable* recursiveRestoreFrom(RWvistream& s);
};

// Stores a possibly null pointer in the form above.
void rwSaveObject(RWFile& f, const RWCollectable* p);
void rwSaveObject(RWvostream& s, const RWCollectable* p);
// Tells the store under way that p is to be stored soon: the table of the
// objects stored so far starts fetching the place p is looked up at, so
// that storing p then does not wait on memory. Nothing outside a store.
void rwPrefetchSave(const RWCollectable* p);
RWspace rwStoreSizeOf(const RWCollectable* p);

RWFile& operator<<(RWFile& f, const RWCollectable* p);
RWvostream& operator<<(RWvostream& s, const RWCollectable* p);
RWFile& operator<<(RWFile& f, const RWCollectable& p);
RWvostream& operator<<(RWvostream& s, const RWCollectable& p);

// Restores a pointer of type T; an object of another type is deleted and
// the stream marked failed.
template <class T> RWFile& operator>>(RWFile& f, T*& p);
template <class T> RWvistream& operator>>(RWvistream& s, T*& p);

using RWuserCreator = RWCollectable* (*)();

// The class factory: creates objects by class id.
class RWFactory {
public:
    void addFunction(RWuserCreator fn, RWClassID id, const char* name);
    void removeFunction(RWClassID id);
    RWCollectable* create(RWClassID id) const;
    RWuserCreator getFunction(RWClassID id) const;
    RWClassID classID(const char* name) const;
    const char* className(RWClassID id) const;
};
RWFactory* getRWFactory();

// Registers a class with the factory while the program runs.
struct RWInitializer {
    RWInitializer(RWClassID id, const char* name, RWuserCreator fn);
    ~RWInitializer();
    RWClassID id;
};

#define RWDECLARE_COLLECTABLE(Class)                                                               \
public:                                                                                            \
    RWCollectable* newSpecies() const override;                                                    \
    RWCollectable* copy() const override;                                                          \
    RWClassID isA() const override;                                                                \
    static RWCollectable* rwCreate();

#define RWDEFINE_COLLECTABLE(Class, id)                                                            \
    RWCollectable* Class::newSpecies() const { return new Class; }                                 \
    RWCollectable* Class::copy() const { return new Class(*this); }                                \
    RWClassID Class::isA() const { return id; }                                                    \
    RWCollectable* Class::rwCreate() { return new Class; }                                         \
    static RWInitializer rwInit_##Class(id, #Class, &Class::rwCreate);

namespace rw_detail {
void markFailed(RWFile& f);
void markFailed(RWvistream& s);
} // namespace rw_detail

template <class T> RWFile& operator>>(RWFile& f, T*& p) {
    RWCollectable* c = RWCollectable::recursiveRestoreFrom(f);
    p = dynamic_cast<T*>(c);
    if (c && !p) {
        delete c;
        rw_detail::markFailed(f);
    }
    return f;
}

template <class T> RWvistream& operator>>(RWvistream& s, T*& p) {
    RWCollectable* c = RWCollectable::recursiveRestoreFrom(s);
    p = dynamic_cast<T*>(c);
    if (c && !p) {
        delete c;
        rw_detail::markFailed(s);
    }
    return s;
}
