// RWOrdered: an ordered, index-addressable collection of collectable
// pointers. It does not own its elements unless told to destroy them.
#pragma once

#include "rw/collect.h"

#include <cstddef>
#include <vector>

class RWOrdered : public RWCollectable {
    RWDECLARE_COLLECTABLE(RWOrdered)
public:
    explicit RWOrdered(std::size_t capacity = 16) { items_.reserve(capacity); }

    std::size_t entries() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }

    RWCollectable* insert(RWCollectable* p) { items_.push_back(p); return p; }
    RWCollectable* append(RWCollectable* p) { return insert(p); }
    RWCollectable* prepend(RWCollectable* p) { return insertAt(0, p); }
    RWCollectable* insertAt(std::size_t i, RWCollectable* p);

    RWCollectable*& operator[](std::size_t i) { return items_[i]; }
    RWCollectable* operator[](std::size_t i) const { return items_[i]; }
    RWCollectable*& operator()(std::size_t i) { return items_[i]; }
    RWCollectable* at(std::size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    RWCollectable* first() const { return items_.empty() ? nullptr : items_.front(); }
    RWCollectable* last() const { return items_.empty() ? nullptr : items_.back(); }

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
    void clear() { items_.clear(); }
    // Deletes every element (each distinct pointer once) and empties.
    void clearAndDestroy();

    using ApplyFunction = void (*)(RWCollectable*, void*);
    void apply(ApplyFunction fn, void* data);

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool isEqual(const RWCollectable* other) const override;
    RWspace binaryStoreSize() const override;
    // Stored form: int32 count, then every element as a stored pointer.
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    // Clears (without destroying) and appends the stored elements.
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;

private:
    std::vector<RWCollectable*> items_;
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
