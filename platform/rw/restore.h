// Restoring stored objects where the caller decides what may come: into an
// object that already exists, or as a new object of one expected class that
// the caller will own; and storing objects whose data the caller writes
// itself. All use the tag convention of collect.h and share its tables of
// objects.
#pragma once

#include "rw/collect.h"
#include "rw/ptrnumbers.h"

#include <cstdint>
#include <vector>

// The tags of a stored null pointer and of an object seen before.
inline constexpr std::uint16_t kRWNilTag = 0xFFFF;
inline constexpr std::uint16_t kRWRefTag = 0xFFFE;

// Restores a stored object into an existing one: the tag must be a new
// object of the object's own class id, then its restoreGuts runs. False
// (the stream marked failed) for any other tag.
bool rwRestoreInto(RWFile& f, RWCollectable& object);
// Restores a stored object that the caller is to own: only a new object of
// the given class id is taken; a null pointer, an object seen before or
// another class marks the stream failed and gives null, so nothing is cast
// blindly or owned twice.
RWCollectable* rwRestoreOwned(RWFile& f, RWClassID expected);
// Stores an object whose own data the caller writes, as storing it would
// (numbered in the store under way): for an object not met before its
// tag, answering true, the caller then writing what its saveGuts writes;
// for one met before the reference to it, and for null the null tag, both
// answering false.
bool rwSaveTag(RWFile& f, const RWCollectable* p);
// For a caller that stores many small objects and writes their tags itself
// (the tags of collect.h): the table that numbers the objects the store
// under way has met, as rwSaveTag uses it. Its FindOrAdd answers an object
// met before its number (stored as a reference), and numbers a new one
// (stored as its class id and its data). Null outside a store, where every
// object is new.
kst::PointerNumbers* rwSaveNumbers();
// For a caller that restores many small objects itself, from their tags
// and data read in place: the objects the restore under way has made so
// far, by number. Each new object the caller makes is appended, as
// restoring it would, so that a later reference finds it. Null outside a
// restore.
std::vector<RWCollectable*>* rwRestoreNumbers();
