// RWBTreeOnDisk: a B-tree of short string keys to file locations, kept in
// the blocks of an RWFileManager file.
//
// Keys are compared byte by byte over the key length (unsigned bytes, a
// shorter key padded with NUL bytes), so "1000" sorts before "101". Keys
// longer than the key length are refused. Each insertion is written through
// at once; a failed write or a damaged page makes the operation answer
// false. A split writes its pages anew and links them with one last write,
// so an insertion that fails leaves the tree on disk as it was.
//
// Byte form (little-endian), in blocks of the file manager:
//   tree header (24 bytes, at baseLocation()): "KBT1", int32 key length,
//     int32 half order h, int32 root page (-1 while empty), int32 number of
//     entries, int32 0
//   page: int32 count, then 2h slots of {key bytes, int32 value}, then 2h+1
//     int32 child pages (-1 in a leaf)
// A page holds h to 2h keys (the root 1 to 2h).
#pragma once

#include "rw/filemgr.h"

#include <cstdint>
#include <vector>

class RWBTreeOnDisk {
public:
    using RWstoredValue = RWoffset;
    using applyFunction = void (*)(const char* key, RWstoredValue value, void* data);
    enum createMode { autoCreate = 0, create = 1 };
    enum styleMode { V5Style = 0, V6Style = 1 };

    // create makes a new, empty tree; autoCreate opens the tree at start,
    // or makes a new one when start is RW_NIL. The buffer count, the
    // null-key choice, the style and the minimum fill are accepted for the
    // callers' sake; pages are read and written through the file itself.
    RWBTreeOnDisk(RWFileManager& f, unsigned nbuf = 10, createMode omode = autoCreate,
                  unsigned keylen = 16, bool ignoreNull = false, RWoffset start = RW_NIL,
                  styleMode smode = V6Style, unsigned halfOrder = 10, unsigned minFill = 10);

    // False when the tree could not be made or the location holds no tree.
    bool isValid() const { return valid_; }
    RWoffset baseLocation() const { return base_; }
    unsigned keyLength() const { return keylen_; }
    unsigned long entries() const { return valid_ ? static_cast<unsigned long>(entries_) : 0; }

    // False when the key is already present, too long, or a write failed.
    bool insertKeyAndValue(const char* key, RWstoredValue value);
    bool findValue(const char* key, RWstoredValue& value);
    bool contains(const char* key) {
        RWstoredValue v;
        return findValue(key, v);
    }
    // Every key and value in key order; false when a damaged page stopped
    // the walk.
    bool applyToKeyAndValue(applyFunction fn, void* data);

private:
    struct Page {
        std::int32_t count = 0;
        std::vector<char> keys;                // (2h + 1) keys of keylen bytes
        std::vector<std::int32_t> values;      // 2h + 1
        std::vector<std::int32_t> children;    // 2h + 2
        bool leaf() const { return children[0] == RW_NIL; }
    };
    // A page that split: its lower and upper halves in new pages and the
    // key that goes up between them.
    struct Split {
        bool happened = false;
        std::vector<char> key;
        std::int32_t value = 0;
        RWoffset left = RW_NIL;
        RWoffset right = RW_NIL;
    };
    using Pages = std::vector<RWoffset>;
    enum class Result { Inserted, Duplicate, Failed };

    Page newPage() const;
    RWspace pageSize() const;
    bool readPage(RWoffset loc, Page& p);
    bool writePage(RWoffset loc, const Page& p);
    bool writeHeader();
    // Position of the first key not less than key; equal set when it is equal.
    int search(const Page& p, const char* key, bool& equal) const;
    bool padKey(const char* key, std::vector<char>& out) const;
    // Pages allocated go to fresh; pages a split replaced go to stale.
    Result insertInto(RWoffset loc, const std::vector<char>& key, std::int32_t value, int depth, Split& up,
                      Pages& fresh, Pages& stale);
    bool walk(RWoffset loc, applyFunction fn, void* data, int depth);

    RWFileManager& f_;
    bool valid_ = false;
    RWoffset base_ = RW_NIL;
    unsigned keylen_;
    unsigned half_;
    RWoffset root_ = RW_NIL;
    std::int32_t entries_ = 0;
};
