/*
 * Exercises a file of allocated blocks and the B-tree stored in it, mostly by what a second
 * opening finds on the disk. Files are built within inner scopes, so that the manager is closed
 * before the file is opened again or its bytes are compared. The damage tests overwrite one 4-byte
 * number in a copy of a good file and expect a refusal on opening or a walk that stops. Their
 * offsets and page sizes are written out by hand, so a change to the stored layout must be
 * followed here.
 */
#include "rw/disktree.h"
#include "rw/filemgr.h"

#include "testsupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;

namespace {

using Pairs = std::vector<std::pair<std::string, RWoffset>>;

// Appends the visited pair to the vector behind data, which must be the address of a Pairs; the
// key's text is copied into a string, so it need not outlive the call.
void collect(const char* key, RWoffset value, void* data) {
    static_cast<Pairs*>(data)->emplace_back(key, value);
}

} // namespace

TEST(RWFileManager, AllocatesReopensAndReusesFreedSpace) {
    TempDir t;
    std::string p = t.file("m.db");
    RWoffset a, b;
    {
        RWFileManager fm(p.c_str());
        ASSERT_TRUE(fm.isValid());
        EXPECT_EQ(fm.start(), RW_NIL);
        a = fm.allocate(8);
        b = fm.allocate(100);
        ASSERT_NE(a, RW_NIL);
        ASSERT_NE(b, RW_NIL);
        EXPECT_EQ(fm.start(), a);
        EXPECT_EQ(fm.sizeOf(b), 100u);
        ASSERT_TRUE(fm.SeekTo(a));
        fm.Write(std::int32_t{1});
        fm.Write(std::int32_t{b});
    }
    RWFileManager fm(p.c_str());
    ASSERT_TRUE(fm.isValid());
    EXPECT_EQ(fm.start(), a);
    std::int32_t one = 0, loc = 0;
    ASSERT_TRUE(fm.SeekTo(fm.start()));
    fm.Read(one);
    fm.Read(loc);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(loc, b);
    EXPECT_EQ(fm.sizeOf(a + 1), 0u);   // not a block

    // Taken before the freeing: 50 bytes fit in the freed 100, so the later allocation must leave
    // the end where it was.
    RWoffset end = fm.endData();
    EXPECT_TRUE(fm.deallocate(b));
    EXPECT_FALSE(fm.deallocate(b));   // no longer in use
    EXPECT_EQ(fm.allocate(50), b);    // first fit takes the freed block
    EXPECT_EQ(fm.endData(), end);
}

TEST(RWFileManager, ForeignOrDamagedFilesAreRefusedUntouched) {
    TempDir t;
    std::vector<std::vector<unsigned char>> files = {
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'},
        {'K', 'F', 'M', '1', 0, 0},                                               // cut short
        {'K', 'F', 'M', '1', 0x00, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},  // start past the end
    };
    for (const auto& bytes : files) {
        std::string p = t.file("bad.db");
        WriteBytes(p, bytes);
        {
            RWFileManager fm(p.c_str());
            EXPECT_FALSE(fm.isValid());
            EXPECT_EQ(fm.allocate(4), RW_NIL);
        }
        EXPECT_EQ(ReadBytes(p), bytes);
    }
}

TEST(RWBTreeOnDisk, KeepsKeysInByteOrderAcrossSplitsAndReopening) {
    TempDir t;
    std::string p = t.file("tree.db");
    std::vector<std::string> keys;
    // 1013 is prime and 7919 no multiple of it, so the 300 keys are all different. They lie
    // between 90 and 1102, mixing two, three and four digits, where byte order and numeric order
    // disagree.
    for (int i = 0; i < 300; ++i) keys.push_back(std::to_string((i * 7919) % 1013 + 90));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::string> shuffled = keys;
    std::rotate(shuffled.begin(), shuffled.begin() + 77, shuffled.end());
    std::reverse(shuffled.begin(), shuffled.begin() + 100);

    RWoffset base;
    {
        RWFileManager fm(p.c_str());
        RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::create, 16, false, RW_NIL, RWBTreeOnDisk::V5Style, 2, 2);
        ASSERT_TRUE(tree.isValid());
        base = tree.baseLocation();
        for (const auto& k : shuffled) ASSERT_TRUE(tree.insertKeyAndValue(k.c_str(), std::stoi(k))) << k;
        EXPECT_FALSE(tree.insertKeyAndValue(shuffled[5].c_str(), 1));            // duplicate
        // 17 characters against a key length of 16; neither refused insertion may change the count
        // checked next.
        EXPECT_FALSE(tree.insertKeyAndValue("12345678901234567", 1));          // longer than the key
        EXPECT_EQ(tree.entries(), keys.size());
    }
    RWFileManager fm(p.c_str());
    RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base, RWBTreeOnDisk::V5Style, 2, 2);
    ASSERT_TRUE(tree.isValid());
    Pairs seen;
    EXPECT_TRUE(tree.applyToKeyAndValue(collect, &seen));
    ASSERT_EQ(seen.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(seen[i].first, keys[i]);
        EXPECT_EQ(seen[i].second, std::stoi(keys[i]));
    }
    RWoffset v = 0;
    EXPECT_TRUE(tree.findValue(keys[123].c_str(), v));
    EXPECT_EQ(v, std::stoi(keys[123]));
    EXPECT_FALSE(tree.findValue("99999", v));

    // A tree opened with another shape, or at a location that holds none.
    RWBTreeOnDisk other(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base, RWBTreeOnDisk::V5Style, 10, 10);
    EXPECT_FALSE(other.isValid());
    RWBTreeOnDisk none(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base + 4, RWBTreeOnDisk::V5Style, 2, 2);
    EXPECT_FALSE(none.isValid());
}

TEST(RWBTreeOnDisk, ByteOrderPutsLongerNumbersByTheirDigits) {
    TempDir t;
    RWFileManager fm(t.file("o.db").c_str());
    RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::create);
    // The keys go in out of order, the empty one last; 1000 comes before 101 because the third
    // character decides, 0 against 1.
    for (const char* k : {"101", "1000", "99", "10", ""}) ASSERT_TRUE(tree.insertKeyAndValue(k, 0));
    Pairs seen;
    tree.applyToKeyAndValue(collect, &seen);
    std::vector<std::string> order;
    for (auto& s : seen) order.push_back(s.first);
    EXPECT_EQ(order, (std::vector<std::string>{"", "10", "1000", "101", "99"}));
}

TEST(RWBTreeOnDisk, DamagedPagesStopTheWalk) {
    TempDir t;
    std::string p = t.file("d.db");
    RWoffset base;
    {
        RWFileManager fm(p.c_str());
        RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::create, 16, false, RW_NIL, RWBTreeOnDisk::V5Style, 2, 2);
        // With half order 2 a page holds four keys, so 40 keys cannot all fit in the root and it
        // must have children to damage.
        for (int i = 100; i < 140; ++i) tree.insertKeyAndValue(std::to_string(i).c_str(), i);
        base = tree.baseLocation();
    }
    const auto good = ReadBytes(p);
    std::int32_t root = 0;
    std::memcpy(&root, &good[static_cast<std::size_t>(base) + 12], 4);
    // b is taken by value, so each damaged file is a fresh copy with one number changed, and good
    // stays as it was.
    auto put = [](std::vector<unsigned char> b, std::size_t at, std::int32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const std::size_t r = static_cast<std::size_t>(root);
    // The root pointing at the tree header (no page), the root's count out
    // of range, and its first child pointing back at the root (a cycle).
    WriteBytes(p, put(good, static_cast<std::size_t>(base) + 12, base));
    {
        RWFileManager fm(p.c_str());
        RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base, RWBTreeOnDisk::V5Style, 2, 2);
        EXPECT_FALSE(tree.isValid());
    }
    // A page is its 4-byte count, four entries of 16 key bytes and 4 more, then the children: 4 +
    // 4 * 20 puts the first child 84 bytes into the root.
    const std::size_t firstChild = r + 4 + 4 * (16 + 4);
    for (const auto& bad : {put(good, r, 999), put(good, firstChild, root)}) {
        WriteBytes(p, bad);
        RWFileManager fm(p.c_str());
        RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base, RWBTreeOnDisk::V5Style, 2, 2);
        ASSERT_TRUE(tree.isValid());
        Pairs seen;
        EXPECT_FALSE(tree.applyToKeyAndValue(collect, &seen));
        RWoffset v;
        // 100 is the smallest key, so its lookup goes by the first child, which in the second file
        // leads back to the root and would circle for ever if nothing stopped it.
        EXPECT_FALSE(tree.findValue("100", v));
    }
}

// A full disk at any byte of an insertion, splits of leaves, inner pages and
// the root included, leaves the tree on disk with every key it had and the
// count it had; the insertion answers false. With room it goes in.
TEST(RWBTreeOnDisk, AnInsertionThatFailsAnywhereLeavesTheOldTreeWhole) {
    TempDir t;
    const std::string p = t.file("tree.db");
    RWoffset base;
    {
        RWFileManager fm(p.c_str());
        RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::create, 16, false, RW_NIL, RWBTreeOnDisk::V5Style, 1, 1);
        base = tree.baseLocation();
    }
    // Opens the file afresh, so that the keys and the count come from the disk and not from the
    // tree that did the insertion.
    auto keysIn = [&](const std::string& file, unsigned long& entries) {
        RWFileManager fm(file.c_str());
        RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base, RWBTreeOnDisk::V5Style, 1, 1);
        Pairs seen;
        EXPECT_TRUE(tree.applyToKeyAndValue(collect, &seen));
        entries = tree.entries();
        std::vector<std::string> keys;
        for (auto& s : seen) keys.push_back(s.first);
        return keys;
    };
    std::vector<std::string> stored;
    const std::string work = t.file("work.db");
    // Half order 1: a page holds two keys, so every other insertion splits
    // and the tree soon has inner pages.
    for (int i = 0; i < 24; ++i) {
        // 7 and 24 share no factor, so the 24 keys are all different and come in mixed order:
        // 1000, 1007, 1014, 1021, 1004 and so on.
        const std::string key = std::to_string(1000 + (i * 7) % 24);
        const auto before = ReadBytes(p);
        // Room grows from nothing until the insertion goes in. Steps of 5 shift the cut within a
        // 4-byte number: 0, 5, 10 and 15 leave remainders of 0, 1, 2 and 3.
        for (std::size_t room = 0;; room += 5) {
            WriteBytes(work, before);
            bool inserted;
            {
                RWFileManager fm(work.c_str());
                RWBTreeOnDisk tree(fm, 10, RWBTreeOnDisk::autoCreate, 16, false, base, RWBTreeOnDisk::V5Style, 1, 1);
                // Set once the tree is open, so that the limit meets the insertion and not the
                // opening; declared last, it is destroyed before the tree and the manager.
                kst::test::FileSizeLimit full(before.size() + room);
                inserted = tree.insertKeyAndValue(key.c_str(), i);
            }
            unsigned long entries = 0;
            std::vector<std::string> keys = keysIn(work, entries);
            if (inserted) {
                stored.push_back(key);
                std::sort(stored.begin(), stored.end());
                EXPECT_EQ(keys, stored) << key;
                EXPECT_EQ(entries, stored.size());
                WriteBytes(p, ReadBytes(work));
                break;
            }
            SCOPED_TRACE(key + " with room for " + std::to_string(room) + " bytes");
            EXPECT_EQ(keys, stored);
            EXPECT_EQ(entries, stored.size());
            // Stops at the first amount of room that goes wrong, rather than repeating the failure
            // for each larger one.
            if (HasFailure()) return;
        }
    }
}

// A free list that would hand out space in use, or blocks that do not lie
// end to end, make the file refused untouched; a block in use is never
// allocated again.
TEST(RWFileManager, ADamagedFreeListIsRefusedOnOpen) {
    TempDir t;
    const std::string p = t.file("m.db");
    RWoffset a, b, c;
    {
        RWFileManager fm(p.c_str());
        a = fm.allocate(8);
        b = fm.allocate(16);
        c = fm.allocate(8);
        ASSERT_TRUE(fm.deallocate(c));
    }
    const auto good = ReadBytes(p);
    // The offsets used below: the file's header has the start at 4 and the head of the free list
    // at 8; a block's size lies 8 bytes before its location, and a free block's link 4 bytes
    // before.
    auto with = [&good](std::size_t at, std::int32_t v) {
        auto bytes = good;
        std::memcpy(&bytes[at], &v, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"the list starts at a block in use", with(8, a)},
        {"a free block links to one in use", with(static_cast<std::size_t>(c) - 4, b)},
        {"the list points inside a block", with(8, b + 8)},
        {"the list runs in a circle", with(static_cast<std::size_t>(c) - 4, c)},
        {"the start is no block", with(4, a + 4)},
        {"a block runs past the end", with(static_cast<std::size_t>(b) - 8, 1000)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteBytes(p, k.bytes);
        {
            RWFileManager fm(p.c_str());
            EXPECT_FALSE(fm.isValid());
            EXPECT_EQ(fm.allocate(4), RW_NIL);
        }
        EXPECT_EQ(ReadBytes(p), k.bytes);
    }
    WriteBytes(p, good);
    // The unchanged bytes do open, so each refusal above comes from its one changed number.
    RWFileManager fm(p.c_str());
    ASSERT_TRUE(fm.isValid());
    EXPECT_EQ(fm.allocate(8), c);   // the free block is reused
    EXPECT_NE(fm.allocate(8), a);
}
