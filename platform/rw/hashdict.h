// RWHashDictionary: associations of collectable keys with collectable
// values, found by the keys' isEqual. Several entries may have equal keys.
// Iteration runs in insertion order. The dictionary owns nothing unless
// told to destroy its contents.
#pragma once

#include "rw/collect.h"

#include <utility>
#include <vector>

class RWHashDictionary : public RWCollectable {
    RWDECLARE_COLLECTABLE(RWHashDictionary)
public:
    std::size_t entries() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }

    // Adds the association; answers the key.
    RWCollectable* insertKeyAndValue(RWCollectable* key, RWCollectable* value);
    // The value of the first key equal to key, or null.
    RWCollectable* findValue(const RWCollectable* key) const;
    RWCollectable* findKeyAndValue(const RWCollectable* key, RWCollectable*& value) const;
    bool contains(const RWCollectable* key) const;
    // Removes the first association with an equal key; answers its key.
    RWCollectable* remove(const RWCollectable* key);
    RWCollectable* removeKeyAndValue(const RWCollectable* key, RWCollectable*& value);
    void removeAndDestroy(const RWCollectable* key);
    void clear() { items_.clear(); }
    void clearAndDestroy();

    const std::pair<RWCollectable*, RWCollectable*>& entryAt(std::size_t i) const { return items_[i]; }

    // Stored form: int32 count, then each key and value as stored pointers.
    RWspace binaryStoreSize() const override;
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;

private:
    std::vector<std::pair<RWCollectable*, RWCollectable*>> items_;
};

class RWHashDictionaryIterator {
public:
    explicit RWHashDictionaryIterator(const RWHashDictionary& d) : d_(d) {}
    // The next key, null at the end.
    RWCollectable* operator()() {
        if (pos_ >= d_.entries()) return nullptr;
        return d_.entryAt(pos_++).first;
    }
    RWCollectable* key() const { return pos_ ? d_.entryAt(pos_ - 1).first : nullptr; }
    RWCollectable* value() const { return pos_ ? d_.entryAt(pos_ - 1).second : nullptr; }
    void reset() { pos_ = 0; }

private:
    const RWHashDictionary& d_;
    std::size_t pos_ = 0;
};
