// Restoring stored objects where the caller decides what may come: into an
// object that already exists, or as a new object of one expected class that
// the caller will own; and storing objects whose data the caller writes
// itself. All use the tag convention of collect.h and share its tables of
// objects.
#pragma once

#include "rw/collect.h"

#include <cstddef>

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
// As rwSaveTag, the tag put into out (room for 6 bytes) instead of written,
// for a caller that gathers an object's bytes before writing them: answers
// the bytes put, and through fresh whether the caller then puts the
// object's data.
std::size_t rwSaveTagInto(char* out, const RWCollectable* p, bool& fresh);
// Numbers objects, in order, that the caller made and filled itself from
// stored new objects of their class (tags and data read in place), as
// restoring them would: a later reference to such a number finds its
// object.
void rwRestoredInPlace(RWCollectable* const* objects, std::size_t n);
