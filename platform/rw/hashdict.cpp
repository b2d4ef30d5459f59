/*
 * Holds pointers to keys and values as a sequence of pairs and searches it from the front.
 * Inserting, finding and removing neither copy nor delete the objects; removeAndDestroy and
 * clearAndDestroy do delete them. Saving writes the number of pairs, then each key followed by its
 * value, and the restore methods depend on that order.
 */
#include "rw/hashdict.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <unordered_set>

RWDEFINE_COLLECTABLE(RWHashDictionary, RWID_HASH_DICTIONARY)

namespace {
// Two null pointers match, but a null never matches an object, and isEqual is not called on or
// with a null.
bool sameKey(const RWCollectable* a, const RWCollectable* b) {
    return a == b || (a && b && a->isEqual(b));
}
} // namespace

// Does not look for an equal key: a second one is appended behind the first, and lookups keep
// giving the first until it is removed.
RWCollectable* RWHashDictionary::insertKeyAndValue(RWCollectable* key, RWCollectable* value) {
    items_.emplace_back(key, value);
    return key;
}

RWCollectable* RWHashDictionary::findKeyAndValue(const RWCollectable* key,
                                                 RWCollectable*& value) const {
    for (auto& [k, v] : items_)
        if (sameKey(k, key)) {
            value = v;
            return k;
        }
    value = nullptr;
    return nullptr;
}

// Null means either that the key is missing or that its stored value is null; contains tells the
// two apart for a key that is not null.
RWCollectable* RWHashDictionary::findValue(const RWCollectable* key) const {
    RWCollectable* v = nullptr;
    findKeyAndValue(key, v);
    return v;
}

bool RWHashDictionary::contains(const RWCollectable* key) const {
    RWCollectable* v = nullptr;
    return findKeyAndValue(key, v) != nullptr;
}

RWCollectable* RWHashDictionary::removeKeyAndValue(const RWCollectable* key, RWCollectable*& value) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (sameKey(it->first, key)) {
            RWCollectable* k = it->first;
            value = it->second;
            items_.erase(it);
            return k;
        }
    value = nullptr;
    return nullptr;
}

RWCollectable* RWHashDictionary::remove(const RWCollectable* key) {
    RWCollectable* v = nullptr;
    return removeKeyAndValue(key, v);
}

void RWHashDictionary::removeAndDestroy(const RWCollectable* key) {
    RWCollectable* v = nullptr;
    RWCollectable* k = removeKeyAndValue(key, v);
    // One object may serve as both key and value and must then be deleted only once.
    if (v != k) delete v;
    delete k;
}

void RWHashDictionary::clearAndDestroy() {
    // Remembers what has been deleted, since several pairs may share an object.
    std::unordered_set<RWCollectable*> done;
    for (auto& [k, v] : items_) {
        if (k && done.insert(k).second) delete k;
        if (v && done.insert(v).second) delete v;
    }
    items_.clear();
}

RWspace RWHashDictionary::binaryStoreSize() const {
    RWspace n = 4;
    for (auto& [k, v] : items_) n += rwStoreSizeOf(k) + rwStoreSizeOf(v);
    return n;
}

void RWHashDictionary::saveGuts(RWFile& f) const {
    f.Write(static_cast<std::int32_t>(items_.size()));
    for (auto& [k, v] : items_) {
        rwSaveObject(f, k);
        rwSaveObject(f, v);
    }
}

void RWHashDictionary::saveGuts(RWvostream& s) const {
    s.put(static_cast<std::int32_t>(items_.size()));
    for (auto& [k, v] : items_) {
        rwSaveObject(s, k);
        rwSaveObject(s, v);
    }
}

void RWHashDictionary::restoreGuts(RWFile& f) {
    items_.clear();
    std::int32_t n = 0;
    // Tests the count against the bytes left, 4 for each pair: a count of 100 with 300 bytes left
    // is refused before any object is restored.
    if (!f.Read(n) || n < 0 || static_cast<long>(n) * 4 > f.Size() - f.CurOffset()) {
        f.SetError();
        return;
    }
    for (std::int32_t i = 0; i < n && !f.Error(); ++i) {
        RWCollectable* k = RWCollectable::recursiveRestoreFrom(f);
        RWCollectable* v = RWCollectable::recursiveRestoreFrom(f);
        items_.emplace_back(k, v);
    }
}

void RWHashDictionary::restoreGuts(RWvistream& s) {
    items_.clear();
    std::int32_t n = 0;
    if (!s.get(n).good() || n < 0) {
        s.setFail();
        return;
    }
    for (std::int32_t i = 0; i < n && s.good(); ++i) {
        RWCollectable* k = RWCollectable::recursiveRestoreFrom(s);
        RWCollectable* v = RWCollectable::recursiveRestoreFrom(s);
        items_.emplace_back(k, v);
    }
}
