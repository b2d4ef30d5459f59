/*
 * Stores and restores graphs of objects so that shared and cyclic pointers come back as the same
 * objects. A save looks the pointer up in a table: a known object becomes a reference to its
 * number, a new one is numbered and then writes its class id and its contents. A restore reads the
 * tag, has the factory make the object and numbers it before reading its contents, so both sides
 * count in the same order. Nested calls share the table until the outermost scope ends. Creators
 * come from a registry keyed by class id, with a small direct table asked first.
 */
#include "rw/collect.h"
#include "rw/restore.h"

#include "rw/collstr.h"
#include "rw/hashdict.h"
#include "rw/ordcltn.h"
#include "rw/ptrnumbers.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kNilTag = kRWNilTag;
constexpr std::uint16_t kRefTag = kRWRefTag;

struct FactoryEntry {
    RWuserCreator fn;
    std::string name;
};

// Built on first use, so static initializers in other object files can register classes whatever
// order they run in.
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

// The table of objects of the outermost store or restore under way.
struct SaveContext {
    // Counts the open scopes; the table is emptied when it falls back to 0. The contexts are plain
    // globals, so two threads must not store at the same time, nor restore at the same time.
    int depth = 0;
    kst::PointerNumbers seen;
};
struct RestoreContext {
    int depth = 0;
    // Position n holds the object numbered n, or null when its restore failed. The table does not
    // own the objects.
    std::vector<RWCollectable*> seen;
};
// Initialized before anything runs, so a store or restore looks its
// context up without a test, from the first object to the last.
constinit SaveContext theSaveContext;
constinit RestoreContext theRestoreContext;
SaveContext& saveContext() { return theSaveContext; }
RestoreContext& restoreContext() { return theRestoreContext; }

struct SaveScope {
    SaveContext& context = saveContext();
    SaveScope() { ++context.depth; }
    // Numbers mean something only within one outermost store, so they are dropped here, on early
    // returns as well.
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

// The overloads below hide the differing calls of files and virtual streams, so that one template
// serves both.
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
    // The object gets its number before its contents are written, so a pointer back to it ends the
    // recursion. If A holds B and B points to A, the output is A's id, B's id, then a reference to
    // 0. Null pointers take no number.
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
        // Only numbers already given out are valid: with three objects restored so far, 0 to 2
        // pass and 3 marks the stream failed.
        if (!readIndex(in, n) || n >= seen.size()) {
            rw_detail::markFailed(in);
            return nullptr;
        }
        return seen[n];
    }
    // The tag is neither null nor a reference here, so it is a class id. Without a creator the
    // length of the contents is unknown and reading cannot go on.
    RWCollectable* p = getRWFactory()->create(tag);
    if (!p) {
        rw_detail::markFailed(in);
        return nullptr;
    }
    // The index is kept rather than a reference to the element, because nested restores append to
    // the vector and may move its storage.
    std::size_t slot = seen.size();
    // Must come before restoreGuts: the contents may refer back to this object, and the objects
    // inside it take the numbers after it, as they did in the store.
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
    // A null or a reference is refused too, even if the caller passes one of those values as the
    // expected class.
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
    // An object supplied by the caller is numbered as well, so later references in the same
    // restore lead to it.
    seen.push_back(p);
    p->restoreGuts(f);
    if (f.Error()) {
        seen[slot] = nullptr;
        // Only an object made here is deleted; one passed in stays with its caller, possibly
        // partly restored.
        if (!into) delete p;
        return nullptr;
    }
    return p;
}

} // namespace

// False when the stored class is not exactly the object's own or reading fails. On a class
// mismatch the object is left untouched.
bool rwRestoreInto(RWFile& f, RWCollectable& object) {
    return restoreExpected(f, object.isA(), &object) != nullptr;
}

// The caller owns the returned object; null means failure, never a stored null pointer, which sets
// the error.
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
// Orders by address, so the order holds within one run only and says nothing about contents.
int RWCollectable::compareTo(const RWCollectable* other) const {
    return this == other ? 0 : (this < other ? -1 : 1);
}
// Fits the identity test of isEqual. The low three address bits are dropped, as alignment tends to
// make them alike.
unsigned RWCollectable::hash() const {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) >> 3);
}
bool RWCollectable::isEqual(const RWCollectable* other) const { return this == other; }
void RWCollectable::restoreGuts(RWvistream&) {}
void RWCollectable::restoreGuts(RWFile&) {}
void RWCollectable::saveGuts(RWvostream&) const {}
void RWCollectable::saveGuts(RWFile&) const {}

// Two bytes for the class id plus the contents, as for a first occurrence. A string of 3 bytes
// gives 2 + 4 + 3 = 9.
RWspace RWCollectable::recursiveStoreSize() const { return 2 + binaryStoreSize(); }
void RWCollectable::recursiveSaveOn(RWFile& f) const { saveObject(f, this); }
void RWCollectable::recursiveSaveOn(RWvostream& s) const { saveObject(s, this); }
RWCollectable* RWCollectable::recursiveRestoreFrom(RWFile& f) { return restoreObject(f); }
RWCollectable* RWCollectable::recursiveRestoreFrom(RWvistream& s) { return restoreObject(s); }

void rwSaveObject(RWFile& f, const RWCollectable* p) { saveObject(f, p); }
void rwSaveObject(RWvostream& s, const RWCollectable* p) { saveObject(s, p); }
// Does the first half of saveObject. True means that the object is new and the caller must write
// its contents next; after false nothing more belongs to it. Call it inside a store under way,
// since otherwise the table is emptied on return and the contents would start a fresh numbering.
bool rwSaveTag(RWFile& f, const RWCollectable* p) {
    SaveScope scope;
    if (!p) {
        writeTag(f, kNilTag);
        return false;
    }
    const long long known = scope.context.seen.FindOrAdd(p);
    if (known >= 0) {
        writeTag(f, kRefTag);
        writeIndex(f, static_cast<std::uint32_t>(known));
        return false;
    }
    writeTag(f, p->isA());
    return true;
}
// Gives direct access to the numbers of the store under way, or null outside one. Whoever adds to
// them must keep to the order in which objects are written. The restore counterpart below works
// alike.
kst::PointerNumbers* rwSaveNumbers() {
    SaveContext& c = saveContext();
    return c.depth > 0 ? &c.seen : nullptr;
}
std::vector<RWCollectable*>* rwRestoreNumbers() {
    RestoreContext& c = restoreContext();
    return c.depth > 0 ? &c.seen : nullptr;
}
void rwPrefetchSave(const RWCollectable* p) {
    if (!p || saveContext().depth == 0) return;
    // Only a hint to the processor: p gets no number here, so the stored bytes do not change.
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
    // Ids 0x0102 and 0x0202 share place 2: the later one takes it, and the earlier is still found
    // through the registry.
    quickCreators()[id & 0xFF] = {id, fn};
}
void RWFactory::removeFunction(RWClassID id) {
    registry().erase(id);
    // The place may by now belong to another class with the same low byte, which must stay.
    if (QuickCreator& q = quickCreators()[id & 0xFF]; q.id == id) q = {};
}
RWuserCreator RWFactory::getFunction(RWClassID id) const {
    // The id is compared because the low byte alone is ambiguous; an empty place has no creator
    // and falls through to the registry.
    if (const QuickCreator& q = quickCreators()[id & 0xFF]; q.id == id && q.fn) return q.fn;
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.fn;
}
RWCollectable* RWFactory::create(RWClassID id) const {
    RWuserCreator fn = getFunction(id);
    return fn ? fn() : nullptr;
}
RWClassID RWFactory::classID(const char* name) const {
    // Searches by name in order of class id; the first match wins, and a null name matches
    // nothing.
    for (auto& [id, e] : registry())
        if (name && e.name == name) return id;
    return RW_NILID;
}
const char* RWFactory::className(RWClassID id) const {
    auto it = registry().find(id);
    // The text belongs to the registry entry, so the pointer must not be used after the class is
    // removed or registered again.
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
