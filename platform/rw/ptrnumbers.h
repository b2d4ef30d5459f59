// Numbers of the objects a store meets, in the order it meets them: the
// table behind the references of stored object graphs (RWCollectable's
// recursive store, the class framework's archive).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kst {

// Marks of the addresses of the objects met, one bit per 8 bytes of
// address space, in blocks of 64 kB of it: objects made one after another
// lie close together, so the marks of a store's objects take a few blocks
// that stay in the cache. A clear bit says for sure that no object at that
// address was met. The blocks keep their room between stores.
class AddressMarks {
public:
    // Whether the address was marked before; it is marked now.
    bool TestAndMark(const void* p) {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t region = a >> kRegionBits;
        std::uint64_t* bits = region == lastRegion_ && last_ ? last_ : block(region);
        const std::size_t bit = (a & ((std::uintptr_t{1} << kRegionBits) - 1)) >> 3;
        std::uint64_t& word = bits[bit >> 6];
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        const bool was = (word & mask) != 0;
        word |= mask;
        return was;
    }
    // Whether the address bears a mark.
    bool Marked(const void* p) const {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t region = a >> kRegionBits;
        const std::uint64_t* bits = region == lastRegion_ && last_ ? last_ : find(region);
        if (!bits) return false;
        const std::size_t bit = (a & ((std::uintptr_t{1} << kRegionBits) - 1)) >> 3;
        return (bits[bit >> 6] & (std::uint64_t{1} << (bit & 63))) != 0;
    }
    void clear() {
        if (used_ == 0) return;
        std::fill(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(used_ * kWords), 0);
        std::fill(regions_.begin(), regions_.end(), Region{});
        used_ = 0;
        last_ = nullptr;
        // A very large set of marks is let go.
        if (blocks_.size() > (std::size_t{1} << 20)) {
            std::vector<std::uint64_t>().swap(blocks_);
            std::vector<Region>().swap(regions_);
        }
    }

private:
    static constexpr int kRegionBits = 16;
    static constexpr std::size_t kWords = (std::size_t{1} << kRegionBits) / 8 / 64;
    struct Region {
        std::uintptr_t region = 0;
        std::size_t block = 0;   // 1 + the block's number; 0 for a free slot
    };
    // The marks of the region, made clear the first time.
    // The slot a region's probe starts at in a table of mask + 1 slots.
    static std::size_t home(std::uintptr_t region, std::size_t mask) {
        return static_cast<std::size_t>(region * 0x9E3779B97F4A7C15ull >> 32) & mask;
    }
    std::uint64_t* block(std::uintptr_t region) {
        if ((used_ + 1) * 2 > regions_.size()) growRegions();
        const std::size_t mask = regions_.size() - 1;
        std::size_t i = home(region, mask);
        while (regions_[i].block && regions_[i].region != region) i = (i + 1) & mask;
        if (!regions_[i].block) {
            if ((used_ + 1) * kWords > blocks_.size()) blocks_.resize((used_ + 1) * kWords * 2, 0);
            regions_[i] = {region, ++used_};
        }
        lastRegion_ = region;
        last_ = blocks_.data() + (regions_[i].block - 1) * kWords;
        return last_;
    }
    const std::uint64_t* find(std::uintptr_t region) const {
        if (regions_.empty()) return nullptr;
        const std::size_t mask = regions_.size() - 1;
        std::size_t i = home(region, mask);
        for (; regions_[i].block; i = (i + 1) & mask)
            if (regions_[i].region == region) return blocks_.data() + (regions_[i].block - 1) * kWords;
        return nullptr;
    }
    void growRegions() {
        std::vector<Region> old;
        old.swap(regions_);
        regions_.assign(old.empty() ? 16 : old.size() * 2, Region{});
        const std::size_t mask = regions_.size() - 1;
        for (const Region& r : old) {
            if (!r.block) continue;
            std::size_t i = home(r.region, mask);
            while (regions_[i].block) i = (i + 1) & mask;
            regions_[i] = r;
        }
    }
    std::vector<std::uint64_t> blocks_;
    std::vector<Region> regions_;
    std::size_t used_ = 0;
    std::uintptr_t lastRegion_ = 0;
    std::uint64_t* last_ = nullptr;
};

// The numbers of the pointers met: a store meets every object once in it,
// so nothing is allocated per pointer. The n-th pointer met is keys_[n].
// A pointer whose address bears no mark is new without a look at the
// table: it is only listed. The others are looked up in a table hashed
// with open addressing, which first takes in the pointers only listed so
// far, each one's slot fetched a few ahead; so storing a long run of new
// objects waits on no memory for their numbers. Table, list and marks
// keep their room from one store to the next (clear); emptying the table
// starts a new generation instead of wiping it (a very large one is let
// go).
class PointerNumbers {
public:
    // The number of p, or -1 after giving p the next number.
    long long FindOrAdd(const void* p) {
        if (!marks_.TestAndMark(p)) {
            keys_.push_back(p);
            return -1;
        }
        settle(keys_.size() + 1);
        std::size_t i = hash(p) & mask_;
        for (; slots_[i].generation == generation_; i = (i + 1) & mask_)
            if (slots_[i].key == p) return slots_[i].number;
        slots_[i] = {p, static_cast<std::uint32_t>(keys_.size()), generation_};
        keys_.push_back(p);
        settled_ = keys_.size();
        return -1;
    }
    // The number of p, or -1.
    long long Find(const void* p) {
        if (!marks_.Marked(p)) return -1;
        settle(keys_.size());
        for (std::size_t i = hash(p) & mask_; slots_[i].generation == generation_; i = (i + 1) & mask_)
            if (slots_[i].key == p) return slots_[i].number;
        return -1;
    }
    std::size_t Size() const { return keys_.size(); }
    // The pointers this one has room for without growing.
    std::size_t Room() const { return keys_.capacity(); }
    // The slot the lookup of p begins at; null while the table holds none
    // of this store's pointers.
    const void* FirstSlotOf(const void* p) const {
        return settled_ == 0 ? nullptr : slots_.data() + (hash(p) & mask_);
    }
    // Forgets every pointer.
    void clear() {
        if (keys_.empty()) return;
        marks_.clear();
        keys_.clear();
        settled_ = 0;
        if (slots_.size() > (std::size_t{1} << 20) || ++generation_ == 0) {
            std::vector<Slot>().swap(slots_);
            std::vector<const void*>().swap(keys_);
            mask_ = 0;
            generation_ = 1;
        }
    }

private:
    struct Slot {
        const void* key = nullptr;
        std::uint32_t number = 0;
        std::uint32_t generation = 0;   // the slot is in use in this one
    };
    static std::size_t hash(const void* p) {
        auto v = reinterpret_cast<std::uintptr_t>(p);
        v ^= v >> 29;
        v *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(v ^ (v >> 32));
    }
    // Takes the pointers only listed so far into the table, with room in
    // it for `count` pointers.
    void settle(std::size_t count) {
        if (count * 2 > slots_.size()) {
            std::size_t size = slots_.empty() ? 64 : slots_.size() * 2;
            while (count * 2 > size) size *= 2;
            slots_.assign(size, Slot{});
            mask_ = size - 1;
            settled_ = 0;
            generation_ = 1;
        }
        const std::size_t n = keys_.size();
        constexpr std::size_t ahead = 16;
        for (std::size_t k = settled_; k < n; ++k) {
            if (k + ahead < n) __builtin_prefetch(slots_.data() + (hash(keys_[k + ahead]) & mask_));
            std::size_t i = hash(keys_[k]) & mask_;
            while (slots_[i].generation == generation_) i = (i + 1) & mask_;
            slots_[i] = {keys_[k], static_cast<std::uint32_t>(k), generation_};
        }
        settled_ = n;
    }
    AddressMarks marks_;
    std::vector<Slot> slots_;
    std::vector<const void*> keys_;
    std::size_t mask_ = 0;
    std::size_t settled_ = 0;   // keys_ before it are in the table
    std::uint32_t generation_ = 1;
};

} // namespace kst
