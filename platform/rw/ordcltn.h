// RWOrdered: an ordered, index-addressable collection of collectable
// pointers. It does not own its elements unless told to destroy them.
#pragma once

#include "rw/collect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The first few elements live inside the collection itself; its storage
// comes from the heap only when it is asked for more room, at construction
// or as it grows.
class RWOrdered : public RWCollectable {
    RWDECLARE_COLLECTABLE(RWOrdered)
public:
    // Elements held without storage of its own on the heap.
    static constexpr std::size_t kInlineEntries = 2;

    explicit RWOrdered(std::size_t capacity = 16) { reserve(capacity); }
    RWOrdered(const RWOrdered& other);
    RWOrdered(RWOrdered&& other) noexcept : RWCollectable(other) { take(other); }
    RWOrdered& operator=(const RWOrdered& other);
    RWOrdered& operator=(RWOrdered&& other) noexcept {
        if (this != &other) {
            RWCollectable::operator=(other);
            release();
            take(other);
        }
        return *this;
    }
    ~RWOrdered() override { release(); }

    std::size_t entries() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // Room for n elements in all without storage being made again.
    void reserve(std::size_t n) {
        if (n > cap_) grow(n);
    }

    RWCollectable* insert(RWCollectable* p) {
        if (size_ == cap_) grow(size_ + 1);
        data_[size_++] = p;
        return p;
    }
    RWCollectable* append(RWCollectable* p) { return insert(p); }
    RWCollectable* prepend(RWCollectable* p) { return insertAt(0, p); }
    RWCollectable* insertAt(std::size_t i, RWCollectable* p);

    RWCollectable*& operator[](std::size_t i) { return data_[i]; }
    RWCollectable* operator[](std::size_t i) const { return data_[i]; }
    RWCollectable*& operator()(std::size_t i) { return data_[i]; }
    RWCollectable* at(std::size_t i) const { return i < size_ ? data_[i] : nullptr; }
    RWCollectable* first() const { return size_ ? data_[0] : nullptr; }
    RWCollectable* last() const { return size_ ? data_[size_ - 1] : nullptr; }

    // Element isEqual to target (first one), or null.
    RWCollectable* find(const RWCollectable* target) const;
    bool contains(const RWCollectable* target) const { return find(target) != nullptr; }
    // Position of the first element isEqual to target, RW_NPOS when none.
    std::size_t index(const RWCollectable* target) const;
    std::size_t occurrencesOf(const RWCollectable* target) const;

    // Removes the first element isEqual to target and returns it.
    RWCollectable* remove(const RWCollectable* target);
    void removeAndDestroy(const RWCollectable* target);
    RWCollectable* removeAt(std::size_t i);
    RWCollectable* removeFirst();
    RWCollectable* removeLast();
    void clear() { size_ = 0; }
    // Deletes every element (each distinct pointer once) and empties.
    void clearAndDestroy();

    using ApplyFunction = void (*)(RWCollectable*, void*);
    void apply(ApplyFunction fn, void* data);

    RWCollectable** begin() { return data_; }
    RWCollectable** end() { return data_ + size_; }
    RWCollectable* const* begin() const { return data_; }
    RWCollectable* const* end() const { return data_ + size_; }

    bool isEqual(const RWCollectable* other) const override;
    RWspace binaryStoreSize() const override;
    // Stored form: int32 count, then every element as a stored pointer.
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    // Clears (without destroying) and appends the stored elements.
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;

private:
    bool onHeap() const { return data_ != inline_; }
    // Room for at least n elements (and at least twice the room there was).
    void grow(std::size_t n);
    // Back to the inline room, empty, giving the heap storage back.
    void release() {
        if (onHeap()) delete[] data_;
        data_ = inline_;
        cap_ = kInlineEntries;
        size_ = 0;
    }
    // The elements of other, which has released its own; other is left
    // empty in its inline room.
    void take(RWOrdered& other) {
        if (other.onHeap()) {
            data_ = other.data_;
            cap_ = other.cap_;
            other.data_ = other.inline_;
            other.cap_ = kInlineEntries;
        } else {
            for (std::size_t i = 0; i < kInlineEntries; ++i) inline_[i] = other.inline_[i];
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    RWCollectable** data_ = inline_;
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = kInlineEntries;
    RWCollectable* inline_[kInlineEntries]{};
};

// Walks an ordered collection: each call answers the next element, null at
// the end.
class RWOrderedIterator {
public:
    explicit RWOrderedIterator(const RWOrdered& c) : c_(c) {}
    RWCollectable* operator()() { return pos_ < c_.entries() ? c_[pos_++] : nullptr; }
    RWCollectable* key() const { return pos_ ? c_[pos_ - 1] : nullptr; }
    void reset() { pos_ = 0; }

private:
    const RWOrdered& c_;
    std::size_t pos_ = 0;
};
