#include "rw/ordcltn.h"

#include "rw/ptrnumbers.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

RWDEFINE_COLLECTABLE(RWOrdered, RWID_ORDERED)

RWOrdered::RWOrdered(const RWOrdered& other) : RWCollectable(other) {
    reserve(other.size_);
    if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(RWCollectable*));
    size_ = other.size_;
}

RWOrdered& RWOrdered::operator=(const RWOrdered& other) {
    if (this == &other) return *this;
    RWCollectable::operator=(other);
    size_ = 0;
    reserve(other.size_);
    if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(RWCollectable*));
    size_ = other.size_;
    return *this;
}

void RWOrdered::grow(std::size_t n) {
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    if (n > most) throw std::length_error("RWOrdered: too many entries");
    const std::size_t room = std::max(n, std::min(most, std::size_t{cap_} * 2));
    auto* fresh = new RWCollectable*[room];
    if (size_) std::memcpy(fresh, data_, size_ * sizeof(RWCollectable*));
    if (onHeap()) delete[] data_;
    data_ = fresh;
    cap_ = static_cast<std::uint32_t>(room);
}

RWCollectable* RWOrdered::insertAt(std::size_t i, RWCollectable* p) {
    if (size_ == cap_) grow(size_ + 1);
    i = std::min<std::size_t>(i, size_);
    std::memmove(data_ + i + 1, data_ + i, (size_ - i) * sizeof(RWCollectable*));
    data_[i] = p;
    ++size_;
    return p;
}

std::size_t RWOrdered::index(const RWCollectable* target) const {
    for (std::size_t i = 0; i < size_; ++i)
        if (data_[i] && target && data_[i]->isEqual(target)) return i;
        else if (!data_[i] && !target) return i;
    return RW_NPOS;
}

RWCollectable* RWOrdered::find(const RWCollectable* target) const {
    std::size_t i = index(target);
    return i == RW_NPOS ? nullptr : data_[i];
}

std::size_t RWOrdered::occurrencesOf(const RWCollectable* target) const {
    return static_cast<std::size_t>(std::count_if(begin(), end(), [&](RWCollectable* p) {
        return p && target && p->isEqual(target);
    }));
}

RWCollectable* RWOrdered::remove(const RWCollectable* target) {
    std::size_t i = index(target);
    return i == RW_NPOS ? nullptr : removeAt(i);
}

void RWOrdered::removeAndDestroy(const RWCollectable* target) { delete remove(target); }

RWCollectable* RWOrdered::removeAt(std::size_t i) {
    if (i >= size_) return nullptr;
    RWCollectable* p = data_[i];
    std::memmove(data_ + i, data_ + i + 1, (size_ - i - 1) * sizeof(RWCollectable*));
    --size_;
    return p;
}

RWCollectable* RWOrdered::removeFirst() { return removeAt(0); }

RWCollectable* RWOrdered::removeLast() {
    if (!size_) return nullptr;
    return data_[--size_];
}

namespace {
// When the listed objects lie in few 64 kB stretches of memory (as objects
// made together do; at most one for every 128 entries, counted as the
// stretches the list moves between), the objects deleted are marked by
// address, one bit per 8 bytes of each stretch: met mostly in address
// order, the marks are read and written close together. False, deleting
// nothing, for objects spread wider.
bool destroyMarked(RWCollectable* const* items, std::size_t n) {
    std::size_t moves = 0;
    std::uintptr_t stretch = 0;
    for (std::size_t i = 0; i < n; ++i) {
        RWCollectable* p = items[i];
        const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(p) >> 16;
        moves += p && s != stretch;
        if (p) stretch = s;
    }
    if (moves > n / 128) return false;
    kst::AddressMarks deleted;
    for (std::size_t i = 0; i < n; ++i)
        if (items[i] && !deleted.TestAndMark(items[i])) delete items[i];
    return true;
}
} // namespace

void RWOrdered::clearAndDestroy() {
    // Each object once (one may be listed twice), in the list's order,
    // without an allocation per entry.
    RWCollectable** const items = data_;
    const std::size_t n = size_;
    if (n <= 16) {
        for (std::size_t i = 0; i < n; ++i) {
            RWCollectable* p = items[i];
            if (p && std::find(items, items + i, p) == items + i) delete p;
        }
    } else if (std::adjacent_find(items, items + n, std::greater_equal<RWCollectable*>()) == items + n) {
        // Listed in rising order of address (as objects made one after
        // another often are): no object is listed twice.
        for (std::size_t i = 0; i < n; ++i) delete items[i];
    } else if (destroyMarked(items, n)) {
    } else {
        // The objects deleted so far, hashed with open addressing; the slot
        // of the object a few entries ahead is fetched while one goes.
        std::size_t slots = 64;
        while (slots < 2 * n) slots *= 2;
        const std::size_t mask = slots - 1;
        std::vector<RWCollectable*> deleted(slots, nullptr);
        auto home = [mask](const RWCollectable* p) {
            auto v = reinterpret_cast<std::uintptr_t>(p);
            v ^= v >> 29;
            v *= 0xBF58476D1CE4E5B9ull;
            return static_cast<std::size_t>(v ^ (v >> 32)) & mask;
        };
        constexpr std::size_t ahead = 8;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + ahead < n) __builtin_prefetch(deleted.data() + home(items[i + ahead]), 1);
            RWCollectable* p = items[i];
            if (!p) continue;
            std::size_t at = home(p);
            while (deleted[at] && deleted[at] != p) at = (at + 1) & mask;
            if (deleted[at]) continue;
            deleted[at] = p;
            delete p;
        }
    }
    size_ = 0;
}

void RWOrdered::apply(ApplyFunction fn, void* data) {
    for (std::size_t i = 0; i < size_; ++i) fn(data_[i], data);
}

bool RWOrdered::isEqual(const RWCollectable* other) const { return this == other; }

RWspace RWOrdered::binaryStoreSize() const {
    RWspace n = 4;
    for (RWCollectable* p : *this) n += rwStoreSizeOf(p);
    return n;
}

void RWOrdered::saveGuts(RWFile& f) const {
    f.Write(static_cast<std::int32_t>(size_));
    // The table of stored objects is looked up a few objects ahead.
    constexpr std::size_t ahead = 8;
    const std::size_t n = size_;
    for (std::size_t i = 0; i < n && i < ahead; ++i) rwPrefetchSave(data_[i]);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + ahead < n) rwPrefetchSave(data_[i + ahead]);
        rwSaveObject(f, data_[i]);
    }
}

void RWOrdered::saveGuts(RWvostream& s) const {
    s.put(static_cast<std::int32_t>(size_));
    for (RWCollectable* p : *this) rwSaveObject(s, p);
}

void RWOrdered::restoreGuts(RWFile& f) {
    clear();
    std::int32_t n = 0;
    if (!f.Read(n) || n < 0) {
        f.SetError();
        return;
    }
    // Each stored element takes at least two bytes.
    long left = f.Size() - f.CurOffset();
    if (static_cast<long>(n) * 2 > left) {
        f.SetError();
        return;
    }
    for (std::int32_t i = 0; i < n && !f.Error(); ++i) insert(recursiveRestoreFrom(f));
}

void RWOrdered::restoreGuts(RWvistream& s) {
    clear();
    std::int32_t n = 0;
    if (!s.get(n).good() || n < 0) {
        s.setFail();
        return;
    }
    for (std::int32_t i = 0; i < n && s.good(); ++i) insert(recursiveRestoreFrom(s));
}
