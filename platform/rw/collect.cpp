#include "rw/collect.h"
#include "rw/restore.h"

#include "rw/collstr.h"
#include "rw/hashdict.h"
#include "rw/ordcltn.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kNilTag = 0xFFFF;
constexpr std::uint16_t kRefTag = 0xFFFE;

struct FactoryEntry {
    RWuserCreator fn;
    std::string name;
};

std::map<RWClassID, FactoryEntry>& registry() {
    static std::map<RWClassID, FactoryEntry> r = [] {
        // The library's own classes are always known, whether or not the
        // object files that name them were linked.
        std::map<RWClassID, FactoryEntry> m;
        m[RWID_ORDERED] = {&RWOrdered::rwCreate, "RWOrdered"};
        m[RWID_COLLECTABLE_STRING] = {&RWCollectableString::rwCreate, "RWCollectableString"};
        m[RWID_HASH_DICTIONARY] = {&RWHashDictionary::rwCreate, "RWHashDictionary"};
        m[RWID_COLLECTABLE_INT] = {[]() -> RWCollectable* { return new RWCollectableInt; },
                                   "RWCollectableInt"};
        m[RWID_COLLECTABLE_FLOAT] = {[]() -> RWCollectable* { return new RWCollectableFloat; },
                                     "RWCollectableFloat"};
        m[RWID_COLLECTABLE_DOUBLE] = {[]() -> RWCollectable* { return new RWCollectableDouble; },
                                      "RWCollectableDouble"};
        return m;
    }();
    return r;
}

// The creators registered while the program runs, by the low byte of their
// class id, one each (a later one of the same low byte takes the place):
// restoring looks a class up for every object, and most are found here
// without searching the registry. Written only where the registry is.
struct QuickCreator {
    RWClassID id = RW_NILID;
    RWuserCreator fn = nullptr;
};
std::array<QuickCreator, 256>& quickCreators() {
    static std::array<QuickCreator, 256> q;
    return q;
}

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
    std::uint64_t* block(std::uintptr_t region) {
        if ((used_ + 1) * 2 > regions_.size()) growRegions();
        const std::size_t mask = regions_.size() - 1;
        std::size_t i = static_cast<std::size_t>(region * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (regions_[i].block && regions_[i].region != region) i = (i + 1) & mask;
        if (!regions_[i].block) {
            if ((used_ + 1) * kWords > blocks_.size()) blocks_.resize((used_ + 1) * kWords * 2, 0);
            regions_[i] = {region, ++used_};
        }
        lastRegion_ = region;
        last_ = blocks_.data() + (regions_[i].block - 1) * kWords;
        return last_;
    }
    void growRegions() {
        std::vector<Region> old;
        old.swap(regions_);
        regions_.assign(old.empty() ? 16 : old.size() * 2, Region{});
        const std::size_t mask = regions_.size() - 1;
        for (const Region& r : old) {
            if (!r.block) continue;
            std::size_t i = static_cast<std::size_t>(r.region * 0x9E3779B97F4A7C15ull >> 32) & mask;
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

// The numbers of the objects stored so far: a store meets every object
// once in it, so it allocates nothing per object. The n-th object met is
// keys_[n]. An object whose address bears no mark is new without a look
// at the table: it is only listed. The others are looked up in a table
// hashed with open addressing, which first takes in the objects only
// listed so far, each one's slot fetched a few ahead; so storing a long
// run of new objects waits on no memory for their numbers. Table, list
// and marks keep their room between stores; clearing the table starts a
// new generation instead of wiping it (a very large one is let go).
class SeenObjects {
public:
    // The number of p, or -1 after giving p the next number.
    long long FindOrAdd(const RWCollectable* p) {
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
    // The slot the lookup of p begins at; null while the table holds none
    // of this store's objects.
    const void* FirstSlotOf(const RWCollectable* p) const {
        return settled_ == 0 ? nullptr : slots_.data() + (hash(p) & mask_);
    }
    void clear() {
        if (keys_.empty()) return;
        marks_.clear();
        keys_.clear();
        settled_ = 0;
        if (slots_.size() > (std::size_t{1} << 20) || ++generation_ == 0) {
            std::vector<Slot>().swap(slots_);
            std::vector<const RWCollectable*>().swap(keys_);
            mask_ = 0;
            generation_ = 1;
        }
    }

private:
    struct Slot {
        const RWCollectable* key = nullptr;
        std::uint32_t number = 0;
        std::uint32_t generation = 0;   // the slot is in use in this one
    };
    static std::size_t hash(const void* p) {
        auto v = reinterpret_cast<std::uintptr_t>(p);
        v ^= v >> 29;
        v *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(v ^ (v >> 32));
    }
    // Takes the objects only listed so far into the table, with room in it
    // for `count` objects.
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
    std::vector<const RWCollectable*> keys_;
    std::size_t mask_ = 0;
    std::size_t settled_ = 0;   // keys_ before it are in the table
    std::uint32_t generation_ = 1;
};

// The table of objects of the outermost store or restore under way.
struct SaveContext {
    int depth = 0;
    SeenObjects seen;
};
struct RestoreContext {
    int depth = 0;
    std::vector<RWCollectable*> seen;
};
SaveContext& saveContext() {
    static SaveContext c;
    return c;
}
RestoreContext& restoreContext() {
    static RestoreContext c;
    return c;
}

struct SaveScope {
    SaveContext& context = saveContext();
    SaveScope() { ++context.depth; }
    ~SaveScope() {
        if (--context.depth == 0) context.seen.clear();
    }
};
struct RestoreScope {
    RestoreContext& context = restoreContext();
    RestoreScope() { ++context.depth; }
    ~RestoreScope() {
        if (--context.depth == 0) context.seen.clear();
    }
};

template <class Out> void writeTag(Out& out, std::uint16_t tag);
template <> void writeTag(RWFile& f, std::uint16_t tag) { f.Write(tag); }
template <> void writeTag(RWvostream& s, std::uint16_t tag) { s.put(tag); }
void writeIndex(RWFile& f, std::uint32_t n) { f.Write(n); }
void writeIndex(RWvostream& s, std::uint32_t n) { s.put(n); }

template <class Out> void saveObject(Out& out, const RWCollectable* p) {
    SaveScope scope;
    if (!p) {
        writeTag(out, kNilTag);
        return;
    }
    const long long known = scope.context.seen.FindOrAdd(p);
    if (known >= 0) {
        writeTag(out, kRefTag);
        writeIndex(out, static_cast<std::uint32_t>(known));
        return;
    }
    writeTag(out, p->isA());
    p->saveGuts(out);
}

bool readTag(RWFile& f, std::uint16_t& t) { return f.Read(t); }
bool readTag(RWvistream& s, std::uint16_t& t) { return s.get(t).good(); }
bool readIndex(RWFile& f, std::uint32_t& n) { return f.Read(n); }
bool readIndex(RWvistream& s, std::uint32_t& n) { return s.get(n).good(); }
bool streamOk(RWFile& f) { return !f.Error(); }
bool streamOk(RWvistream& s) { return s.good(); }

template <class In> RWCollectable* restoreObject(In& in) {
    RestoreScope scope;
    std::uint16_t tag = 0;
    if (!readTag(in, tag)) return nullptr;
    if (tag == kNilTag) return nullptr;
    auto& seen = scope.context.seen;
    if (tag == kRefTag) {
        std::uint32_t n = 0;
        if (!readIndex(in, n) || n >= seen.size()) {
            rw_detail::markFailed(in);
            return nullptr;
        }
        return seen[n];
    }
    RWCollectable* p = getRWFactory()->create(tag);
    if (!p) {
        rw_detail::markFailed(in);
        return nullptr;
    }
    std::size_t slot = seen.size();
    seen.push_back(p);
    p->restoreGuts(in);
    if (!streamOk(in)) {
        // A later reference to the failed object restores as null.
        seen[slot] = nullptr;
        delete p;
        return nullptr;
    }
    return p;
}

// A new object of the expected class into p (made by the factory when p is
// null); anything else fails the stream.
RWCollectable* restoreExpected(RWFile& f, RWClassID expected, RWCollectable* into) {
    RestoreScope scope;
    std::uint16_t tag = 0;
    if (!f.Read(tag)) return nullptr;
    if (tag != expected || tag == kNilTag || tag == kRefTag) {
        f.SetError();
        return nullptr;
    }
    RWCollectable* p = into ? into : getRWFactory()->create(tag);
    if (!p) {
        f.SetError();
        return nullptr;
    }
    auto& seen = scope.context.seen;
    std::size_t slot = seen.size();
    seen.push_back(p);
    p->restoreGuts(f);
    if (f.Error()) {
        seen[slot] = nullptr;
        if (!into) delete p;
        return nullptr;
    }
    return p;
}

} // namespace

bool rwRestoreInto(RWFile& f, RWCollectable& object) {
    return restoreExpected(f, object.isA(), &object) != nullptr;
}

RWCollectable* rwRestoreOwned(RWFile& f, RWClassID expected) { return restoreExpected(f, expected, nullptr); }

namespace rw_detail {
void markFailed(RWFile& f) { f.SetError(); }
void markFailed(RWvistream& s) { s.setFail(); }
} // namespace rw_detail

RWCollectable::~RWCollectable() = default;
RWCollectable* RWCollectable::newSpecies() const { return new RWCollectable; }
RWCollectable* RWCollectable::copy() const { return new RWCollectable(*this); }
RWClassID RWCollectable::isA() const { return RWID_COLLECTABLE; }
RWspace RWCollectable::binaryStoreSize() const { return 0; }
int RWCollectable::compareTo(const RWCollectable* other) const {
    return this == other ? 0 : (this < other ? -1 : 1);
}
unsigned RWCollectable::hash() const {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) >> 3);
}
bool RWCollectable::isEqual(const RWCollectable* other) const { return this == other; }
void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::restoreGuts(RWFile&) {}
void RWCollectable::saveGuts(RWvostream&) const {}
void RWCollectable::saveGuts(RWFile&) const {}

RWspace RWCollectable::recursiveStoreSize() const { return 2 + binaryStoreSize(); }
void RWCollectable::recursiveSaveOn(RWFile& f) const { saveObject(f, this); }
void RWCollectable::recursiveSaveOn(RWvostream& s) const { saveObject(s, this); }
RWCollectable* RWCollectable::recursiveRestoreFrom(RWFile& f) { return restoreObject(f); }
RWCollectable* RWCollectable::recursiveRestoreFrom(RWvistream& s) { return restoreObject(s); }

void rwSaveObject(RWFile& f, const RWCollectable* p) { saveObject(f, p); }
void rwSaveObject(RWvostream& s, const RWCollectable* p) { saveObject(s, p); }
void rwPrefetchSave(const RWCollectable* p) {
    if (!p || saveContext().depth == 0) return;
    if (const void* slot = saveContext().seen.FirstSlotOf(p)) __builtin_prefetch(slot);
}
RWspace rwStoreSizeOf(const RWCollectable* p) { return p ? p->recursiveStoreSize() : 2; }

RWFile& operator<<(RWFile& f, const RWCollectable* p) {
    saveObject(f, p);
    return f;
}
RWvostream& operator<<(RWvostream& s, const RWCollectable* p) {
    saveObject(s, p);
    return s;
}
RWFile& operator<<(RWFile& f, const RWCollectable& p) { return f << &p; }
RWvostream& operator<<(RWvostream& s, const RWCollectable& p) { return s << &p; }

void RWFactory::addFunction(RWuserCreator fn, RWClassID id, const char* name) {
    registry()[id] = {fn, name ? name : ""};
    quickCreators()[id & 0xFF] = {id, fn};
}
void RWFactory::removeFunction(RWClassID id) {
    registry().erase(id);
    if (QuickCreator& q = quickCreators()[id & 0xFF]; q.id == id) q = {};
}
RWuserCreator RWFactory::getFunction(RWClassID id) const {
    if (const QuickCreator& q = quickCreators()[id & 0xFF]; q.id == id && q.fn) return q.fn;
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.fn;
}
RWCollectable* RWFactory::create(RWClassID id) const {
    RWuserCreator fn = getFunction(id);
    return fn ? fn() : nullptr;
}
RWClassID RWFactory::classID(const char* name) const {
    for (auto& [id, e] : registry())
        if (name && e.name == name) return id;
    return RW_NILID;
}
const char* RWFactory::className(RWClassID id) const {
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.name.c_str();
}

RWFactory* getRWFactory() {
    static RWFactory f;
    return &f;
}

RWInitializer::RWInitializer(RWClassID i, const char* name, RWuserCreator fn) : id(i) {
    getRWFactory()->addFunction(fn, i, name);
}
RWInitializer::~RWInitializer() { getRWFactory()->removeFunction(id); }
