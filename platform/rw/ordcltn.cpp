#include "rw/ordcltn.h"

#include "rw/ptrnumbers.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>

RWDEFINE_COLLECTABLE(RWOrdered, RWID_ORDERED)

RWCollectable* RWOrdered::insertAt(std::size_t i, RWCollectable* p) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(i, items_.size())), p);
    return p;
}

std::size_t RWOrdered::index(const RWCollectable* target) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && target && items_[i]->isEqual(target)) return i;
        else if (!items_[i] && !target) return i;
    return RW_NPOS;
}

RWCollectable* RWOrdered::find(const RWCollectable* target) const {
    std::size_t i = index(target);
    return i == RW_NPOS ? nullptr : items_[i];
}

std::size_t RWOrdered::occurrencesOf(const RWCollectable* target) const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [&](RWCollectable* p) {
        return p && target && p->isEqual(target);
    }));
}

RWCollectable* RWOrdered::remove(const RWCollectable* target) {
    std::size_t i = index(target);
    return i == RW_NPOS ? nullptr : removeAt(i);
}

void RWOrdered::removeAndDestroy(const RWCollectable* target) { delete remove(target); }

RWCollectable* RWOrdered::removeAt(std::size_t i) {
    if (i >= items_.size()) return nullptr;
    RWCollectable* p = items_[i];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return p;
}

RWCollectable* RWOrdered::removeFirst() { return removeAt(0); }

RWCollectable* RWOrdered::removeLast() {
    if (items_.empty()) return nullptr;
    RWCollectable* p = items_.back();
    items_.pop_back();
    return p;
}

namespace {
// When the listed objects lie in few 64 kB stretches of memory (as objects
// made together do; at most one for every 128 entries, counted as the
// stretches the list moves between), the objects deleted are marked by
// address, one bit per 8 bytes of each stretch: met mostly in address
// order, the marks are read and written close together. False, deleting
// nothing, for objects spread wider.
bool destroyMarked(const std::vector<RWCollectable*>& items) {
    std::size_t moves = 0;
    std::uintptr_t stretch = 0;
    for (RWCollectable* p : items) {
        const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(p) >> 16;
        moves += p && s != stretch;
        if (p) stretch = s;
    }
    if (moves > items.size() / 128) return false;
    kst::AddressMarks deleted;
    for (RWCollectable* p : items)
        if (p && !deleted.TestAndMark(p)) delete p;
    return true;
}
} // namespace

void RWOrdered::clearAndDestroy() {
    // Each object once (one may be listed twice), in the list's order,
    // without an allocation per entry.
    const std::size_t n = items_.size();
    if (n <= 16) {
        for (std::size_t i = 0; i < n; ++i) {
            RWCollectable* p = items_[i];
            if (p && std::find(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(i), p) ==
                         items_.begin() + static_cast<std::ptrdiff_t>(i))
                delete p;
        }
    } else if (std::adjacent_find(items_.begin(), items_.end(), std::greater_equal<RWCollectable*>()) == items_.end()) {
        // Listed in rising order of address (as objects made one after
        // another often are): no object is listed twice.
        for (RWCollectable* p : items_) delete p;
    } else if (destroyMarked(items_)) {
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
            if (i + ahead < n) __builtin_prefetch(deleted.data() + home(items_[i + ahead]), 1);
            RWCollectable* p = items_[i];
            if (!p) continue;
            std::size_t at = home(p);
            while (deleted[at] && deleted[at] != p) at = (at + 1) & mask;
            if (deleted[at]) continue;
            deleted[at] = p;
            delete p;
        }
    }
    items_.clear();
}

void RWOrdered::apply(ApplyFunction fn, void* data) {
    for (RWCollectable* p : items_) fn(p, data);
}

bool RWOrdered::isEqual(const RWCollectable* other) const { return this == other; }

RWspace RWOrdered::binaryStoreSize() const {
    RWspace n = 4;
    for (RWCollectable* p : items_) n += rwStoreSizeOf(p);
    return n;
}

void RWOrdered::saveGuts(RWFile& f) const {
    f.Write(static_cast<std::int32_t>(items_.size()));
    // The table of stored objects is looked up a few objects ahead.
    constexpr std::size_t ahead = 8;
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n && i < ahead; ++i) rwPrefetchSave(items_[i]);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + ahead < n) rwPrefetchSave(items_[i + ahead]);
        rwSaveObject(f, items_[i]);
    }
}

void RWOrdered::saveGuts(RWvostream& s) const {
    s.put(static_cast<std::int32_t>(items_.size()));
    for (RWCollectable* p : items_) rwSaveObject(s, p);
}

void RWOrdered::restoreGuts(RWFile& f) {
    items_.clear();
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
    for (std::int32_t i = 0; i < n && !f.Error(); ++i) items_.push_back(recursiveRestoreFrom(f));
}

void RWOrdered::restoreGuts(RWvistream& s) {
    items_.clear();
    std::int32_t n = 0;
    if (!s.get(n).good() || n < 0) {
        s.setFail();
        return;
    }
    for (std::int32_t i = 0; i < n && s.good(); ++i) items_.push_back(recursiveRestoreFrom(s));
}
