/*
 * Keeps a B-tree of fixed-width keys in blocks of the file manager; pages are read afresh for each
 * call, not cached. Lookups and walks go down from root_ through the child locations. An insertion
 * descends recursively, changes the leaf, and lets splits climb back as Split records until a page
 * has room or a new root is made. Pages made and pages replaced are collected on the way, and
 * which of them are freed depends on whether the new links were written.
 */
#include "rw/disktree.h"

#include <cstring>

namespace {
constexpr char kMagic[4] = {'K', 'B', 'T', '1'};
constexpr RWspace kHeaderSize = 24;
// Deeper than any tree of a 32-bit file can grow: a deeper walk means a
// damaged (cyclic) page chain.
constexpr int kMaxDepth = 40;
} // namespace

// A key length of 0 becomes 16 and a half order of 0 becomes 1, so a page has at least two slots.
// Each early return leaves valid_ false, and insertions, lookups and walks then answer false.
RWBTreeOnDisk::RWBTreeOnDisk(RWFileManager& f, unsigned, createMode omode, unsigned keylen, bool,
                             RWoffset start, styleMode, unsigned halfOrder, unsigned)
    : f_(f), keylen_(keylen ? keylen : 16), half_(halfOrder ? halfOrder : 1) {
    if (!f_.isValid()) return;
    if (omode == create || start == RW_NIL) {
        base_ = f_.allocate(kHeaderSize);
        valid_ = base_ != RW_NIL && writeHeader();
        return;
    }
    // Open the tree stored at start: its header must agree with the shape
    // the caller asks for.
    if (f_.sizeOf(start) < kHeaderSize) return;
    char magic[4];
    std::int32_t klen = 0, half = 0, root = 0, n = 0, reserved = 0;
    f_.ClearErr();
    if (!f_.SeekTo(start) || !f_.Read(magic, 4) || !f_.Read(klen) || !f_.Read(half) || !f_.Read(root) ||
        !f_.Read(n) || !f_.Read(reserved)) {
        f_.ClearErr();
        return;
    }
    // The page layout follows from both numbers. Opened with h = 8 instead of 10, 16-byte keys
    // would put the child locations at byte 324 instead of 404.
    if (std::memcmp(magic, kMagic, 4) != 0 || klen != static_cast<std::int32_t>(keylen_) ||
        half != static_cast<std::int32_t>(half_) || n < 0)
        return;
    if (root != RW_NIL && f_.sizeOf(root) != pageSize()) return;
    base_ = start;
    root_ = root;
    entries_ = n;
    valid_ = true;
}

// Count, 2h slots of key and value, then 2h + 1 children: with 16-byte keys and h = 10, 4 + 20 *
// 20 + 21 * 4 = 488 bytes.
RWspace RWBTreeOnDisk::pageSize() const {
    RWspace slots = 2 * half_;
    return 4 + slots * (keylen_ + 4) + (slots + 1) * 4;
}

RWBTreeOnDisk::Page RWBTreeOnDisk::newPage() const {
    Page p;
    // One slot and one child more than the stored form, so that an insertion can overfill the page
    // in memory before it is split.
    std::size_t slots = 2 * half_ + 1;
    p.keys.assign(slots * keylen_, 0);
    p.values.assign(slots, 0);
    p.children.assign(slots + 1, RW_NIL);
    return p;
}

bool RWBTreeOnDisk::writeHeader() {
    f_.ClearErr();
    return f_.SeekTo(base_) && f_.Write(kMagic, 4) && f_.Write(static_cast<std::int32_t>(keylen_)) &&
           f_.Write(static_cast<std::int32_t>(half_)) && f_.Write(root_) && f_.Write(entries_) &&
           f_.Write(std::int32_t{0}) && f_.Flush();
}

bool RWBTreeOnDisk::readPage(RWoffset loc, Page& p) {
    if (f_.sizeOf(loc) != pageSize()) return false;
    p = newPage();
    std::size_t slots = 2 * half_;
    f_.ClearErr();
    if (!f_.SeekTo(loc) || !f_.Read(p.count)) return false;
    // The count bounds the search and the child index taken from it, so a value outside 0 to 2h
    // must stop here.
    if (p.count < 0 || p.count > static_cast<std::int32_t>(slots)) return false;
    for (std::size_t i = 0; i < slots; ++i) {
        if (!f_.Read(&p.keys[i * keylen_], keylen_) || !f_.Read(p.values[i])) return false;
    }
    if (!f_.Read(p.children.data(), slots + 1)) return false;
    return true;
}

bool RWBTreeOnDisk::writePage(RWoffset loc, const Page& p) {
    std::size_t slots = 2 * half_;
    f_.ClearErr();
    if (!f_.SeekTo(loc) || !f_.Write(p.count)) return false;
    for (std::size_t i = 0; i < slots; ++i) {
        if (!f_.Write(&p.keys[i * keylen_], keylen_) || !f_.Write(p.values[i])) return false;
    }
    return f_.Write(p.children.data(), slots + 1);
}

// A null key counts as the empty one. With a key length of 4, "101" is padded with one NUL, while
// "1000" fills the space and has no closing NUL.
bool RWBTreeOnDisk::padKey(const char* key, std::vector<char>& out) const {
    std::size_t n = key ? std::strlen(key) : 0;
    if (n > keylen_) return false;
    out.assign(keylen_, 0);
    if (n) std::memcpy(out.data(), key, n);
    return true;
}

// Halves the range until lo is the first key not less than key. The same index names the child to
// descend into: with keys "101" and "205", "150" gives 1, and child 1 holds what lies between the
// two.
int RWBTreeOnDisk::search(const Page& p, const char* key, bool& equal) const {
    int lo = 0, hi = p.count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (std::memcmp(&p.keys[static_cast<std::size_t>(mid) * keylen_], key, keylen_) < 0) lo = mid + 1;
        else hi = mid;
    }
    equal = lo < p.count && std::memcmp(&p.keys[static_cast<std::size_t>(lo) * keylen_], key, keylen_) == 0;
    return lo;
}

bool RWBTreeOnDisk::findValue(const char* key, RWstoredValue& value) {
    std::vector<char> k;
    if (!valid_ || !padKey(key, k)) return false;
    RWoffset loc = root_;
    Page p;
    for (int depth = 0; loc != RW_NIL && depth < kMaxDepth; ++depth) {
        if (!readPage(loc, p)) return false;
        bool equal = false;
        int i = search(p, k.data(), equal);
        if (equal) {
            value = p.values[static_cast<std::size_t>(i)];
            return true;
        }
        loc = p.children[static_cast<std::size_t>(i)];
    }
    return false;
}

// A page that splits is not rewritten: both halves go to new pages, and
// only the page above (or, for the root, the tree header) is written in
// place to link them, last. Until that one write the old tree is whole on
// disk, so a write that fails on the way loses nothing.
RWBTreeOnDisk::Result RWBTreeOnDisk::insertInto(RWoffset loc, const std::vector<char>& key, std::int32_t value,
                                                int depth, Split& up, Pages& fresh, Pages& stale) {
    Page p;
    if (depth >= kMaxDepth || !readPage(loc, p)) return Result::Failed;
    bool equal = false;
    int i = search(p, key.data(), equal);
    if (equal) return Result::Duplicate;

    std::vector<char> k = key;
    std::int32_t v = value;
    RWoffset right = RW_NIL;
    if (!p.leaf()) {
        Split below;
        Result r = insertInto(p.children[static_cast<std::size_t>(i)], key, value, depth + 1, below, fresh, stale);
        // A child that took the key without splitting keeps its location, so this page needs no
        // write. Duplicates and failures pass straight up.
        if (r != Result::Inserted || !below.happened) return r;
        k = below.key;
        v = below.value;
        right = below.right;
        p.children[static_cast<std::size_t>(i)] = below.left;
    }

    // Make room at i for the key and its right child.
    std::size_t n = static_cast<std::size_t>(p.count), at = static_cast<std::size_t>(i);
    std::memmove(&p.keys[(at + 1) * keylen_], &p.keys[at * keylen_], (n - at) * keylen_);
    std::memcpy(&p.keys[at * keylen_], k.data(), keylen_);
    for (std::size_t j = n; j > at; --j) p.values[j] = p.values[j - 1];
    p.values[at] = v;
    for (std::size_t j = n + 1; j > at + 1; --j) p.children[j] = p.children[j - 1];
    p.children[at + 1] = right;
    ++p.count;

    if (p.count <= static_cast<std::int32_t>(2 * half_)) return writePage(loc, p) ? Result::Inserted : Result::Failed;

    // Full: the lower h keys and the upper h go to two new pages, key h up.
    Page r = newPage();
    // With h = 10 the page now has 21 keys: 0 to 9 stay with children 0 to 10, key 10 goes up, and
    // 11 to 20 move right with children 11 to 21.
    std::size_t h = half_;
    r.count = static_cast<std::int32_t>(h);
    std::memcpy(r.keys.data(), &p.keys[(h + 1) * keylen_], h * keylen_);
    for (std::size_t j = 0; j < h; ++j) r.values[j] = p.values[h + 1 + j];
    for (std::size_t j = 0; j <= h; ++j) r.children[j] = p.children[h + 1 + j];
    up.happened = true;
    up.key.assign(&p.keys[h * keylen_], &p.keys[(h + 1) * keylen_]);
    up.value = p.values[h];
    p.count = static_cast<std::int32_t>(h);
    std::memset(&p.keys[h * keylen_], 0, (h + 1) * keylen_);
    for (std::size_t j = h; j < 2 * h + 1; ++j) p.values[j] = 0;
    for (std::size_t j = h + 1; j < 2 * h + 2; ++j) p.children[j] = RW_NIL;
    // Each location is recorded in fresh as soon as it is allocated, so that a failure in a later
    // step still lets insertKeyAndValue give it back.
    up.left = f_.allocate(pageSize());
    if (up.left == RW_NIL) return Result::Failed;
    fresh.push_back(up.left);
    up.right = f_.allocate(pageSize());
    if (up.right == RW_NIL) return Result::Failed;
    fresh.push_back(up.right);
    if (!writePage(up.left, p) || !writePage(up.right, r) || !f_.Flush()) return Result::Failed;
    // The old page is still linked from above at this point, so it must not be freed before the
    // new link is written.
    stale.push_back(loc);
    return Result::Inserted;
}

bool RWBTreeOnDisk::insertKeyAndValue(const char* key, RWstoredValue value) {
    std::vector<char> k;
    if (!valid_ || !padKey(key, k)) return false;
    // The first insertion makes an empty leaf and links it in the header, then runs like any
    // other. If it fails after that, the empty root page stays and lookups simply find nothing in
    // it.
    if (root_ == RW_NIL) {
        RWoffset loc = f_.allocate(pageSize());
        if (loc == RW_NIL) return false;
        Page p = newPage();
        if (!writePage(loc, p)) return false;
        root_ = loc;
        if (!writeHeader()) {
            root_ = RW_NIL;
            f_.deallocate(loc);
            return false;
        }
    }
    Pages fresh, stale;
    // Pages made for an insertion that did not happen go back to the file.
    auto giveBack = [this](const Pages& pages) {
        for (RWoffset loc : pages) f_.deallocate(loc);
    };
    Split up;
    Result r = insertInto(root_, k, value, 0, up, fresh, stale);
    if (r != Result::Inserted) {
        giveBack(fresh);
        return false;
    }
    const RWoffset oldRoot = root_;
    if (up.happened) {
        RWoffset loc = f_.allocate(pageSize());
        if (loc == RW_NIL) {
            giveBack(fresh);
            return false;
        }
        fresh.push_back(loc);
        Page p = newPage();
        p.count = 1;
        std::memcpy(p.keys.data(), up.key.data(), keylen_);
        p.values[0] = up.value;
        p.children[0] = up.left;
        p.children[1] = up.right;
        // The new root has to be flushed before the header is made to point at it.
        if (!writePage(loc, p) || !f_.Flush()) {
            giveBack(fresh);
            return false;
        }
        root_ = loc;
    }
    ++entries_;
    if (!writeHeader()) {
        --entries_;
        if (up.happened) {
            // The header is the link of a new root: without it nothing changed.
            root_ = oldRoot;
            giveBack(fresh);
            return false;
        }
        // The key is linked in, only the count on disk is behind.
        giveBack(stale);
        return false;
    }
    giveBack(stale);
    return true;
}

// Visits child 0, key 0, child 1, key 1 and so on, ending with a child that has no key after it,
// which gives key order. Keys met before a damaged page have already gone to fn when the walk
// answers false.
bool RWBTreeOnDisk::walk(RWoffset loc, applyFunction fn, void* data, int depth) {
    if (loc == RW_NIL) return true;
    Page p;
    if (depth >= kMaxDepth || !readPage(loc, p)) return false;
    // One byte longer than a key, so that even a key of full length reaches fn closed by a NUL.
    // The buffer is reused for the next key, so fn must copy what it wants to keep.
    std::vector<char> key(keylen_ + 1, 0);
    for (std::int32_t i = 0; i <= p.count; ++i) {
        if (!walk(p.children[static_cast<std::size_t>(i)], fn, data, depth + 1)) return false;
        if (i == p.count) break;
        std::memcpy(key.data(), &p.keys[static_cast<std::size_t>(i) * keylen_], keylen_);
        fn(key.data(), p.values[static_cast<std::size_t>(i)], data);
    }
    return true;
}

bool RWBTreeOnDisk::applyToKeyAndValue(applyFunction fn, void* data) {
    if (!valid_ || !fn) return false;
    return walk(root_, fn, data, 0);
}
