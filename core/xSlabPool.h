// Small objects made and destroyed by the hundred thousand (anomalies and
// their points) allocated on slabs instead of one by one from the heap.
//
// Objects are served by size, in steps of 16 bytes up to kLargestPooled
// (larger ones come from the heap as usual), each size from its own slabs of
// kSlabBytes, aligned on their size so that an object finds its slab from
// its address. A slab hands out its objects in address order, then the ones
// given back to it. A slab whose objects have all come back starts again
// from its first object, so a long list destroyed and read again is laid
// out in address order once more, in memory already touched. Empty slabs
// are kept for the next objects up to a limit (the program's heap policy
// keeps the same amount of freed heap); beyond it they return to the heap.
//
// Any thread may allocate and free, and an object may be freed on another
// thread than the one that made it: each thread keeps a few objects of each
// size at hand, and takes or gives back a batch at a time under the size's
// lock. A thread's objects at hand go back to their slabs when it ends.
//
// Under AddressSanitizer every object comes from the heap, so that misuse
// of a freed object is still reported.
//
// A class opts in with class-specific operator new and delete calling
// Allocate and Free with the size they are given; with a virtual destructor
// the size is that of the object's own class.
#pragma once

#include <cstddef>

namespace kst::slab {

inline constexpr std::size_t kSlabBytes = 64 * 1024;
inline constexpr std::size_t kLargestPooled = 512;

// Memory for an object of the size (std::bad_alloc when there is none).
void* Allocate(std::size_t bytes);
// Gives back an object of the size from Allocate.
void Free(void* p, std::size_t bytes) noexcept;

// The state of the slabs serving one size. live counts the objects handed
// out, those at hand in some thread included.
struct Counts {
    std::size_t slabs = 0;      // slabs held, empty ones included
    std::size_t emptySlabs = 0; // kept for reuse
    std::size_t live = 0;
};
Counts CountsFor(std::size_t bytes);
// Gives this thread's objects at hand back to their slabs (as when the
// thread ends), so that counts show the slabs as the objects left them.
void ReturnThreadObjects();
// The bytes of empty slabs kept for reuse, over every size; answers the
// previous limit. Slabs beyond a lowered limit go when they next empty.
std::size_t SetKeptEmptyBytes(std::size_t bytes);
// Whether objects really come from slabs (not under AddressSanitizer).
bool Pooling();

} // namespace kst::slab
