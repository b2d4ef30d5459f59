/*
 * Checks the string, file, collectable, list, dictionary, regular expression, time and virtual
 * stream classes against literal values, literal bytes or a plain standard-library model kept in
 * step. Tests that read back a file they wrote let the writing RWFile go out of scope first, so
 * its bytes are on disk before another reader opens it. The object graph tests share one body that
 * takes a saving and a restoring function, so both kinds of store must give the same result. Heap
 * objects are freed through clearAndDestroy() or unique_ptr, while lists of stack objects are
 * simply dropped.
 */
#include "rw/collstr.h"
#include "rw/cstring.h"
#include "rw/hashdict.h"
#include "rw/ordcltn.h"
#include "rw/regexp.h"
#include "rw/rwfile.h"
#include "rw/rwtime.h"
#include "rw/vstream.h"

#include "testsupport.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <cstring>
#include <vector>

using kst::test::ReadBytes;
using kst::test::TempDir;

namespace {

// A collectable with a pointer member, to show shared and null pointers.
class Node : public RWCollectable {
    RWDECLARE_COLLECTABLE(Node)
public:
    Node() = default;
    explicit Node(std::int32_t v) : value(v) {}
    std::int32_t value = 0;
    Node* next = nullptr;
    // The fields must be written in the order in which restoreGuts() reads them, since nothing in
    // the data names them. rwSaveObject() also takes the null pointer that ends a chain.
    void saveGuts(RWFile& f) const override {
        f.Write(value);
        rwSaveObject(f, next);
    }
    void restoreGuts(RWFile& f) override {
        f.Read(value);
        f >> next;
    }
    // The virtual-stream pair repeats the file pair field by field, so one graph can go through
    // either kind of store.
    void saveGuts(RWvostream& s) const override {
        s.put(value);
        rwSaveObject(s, next);
    }
    void restoreGuts(RWvistream& s) override {
        s.get(value);
        s >> next;
    }
};
// The id is stored in front of each newly met Node as its tag, and the factory makes a Node from
// it. RecursiveStoreThroughRWFile looks for 4242 in the raw bytes, so both places must change
// together.
RWDEFINE_COLLECTABLE(Node, 4242)

} // namespace

TEST(RWCString, OperationsTheProgramUses) {
    RWCString s("  Survey Line 1000  ");
    EXPECT_EQ(s.strip(RWCString::both), "Survey Line 1000");
    EXPECT_EQ(s.strip(RWCString::leading), "Survey Line 1000  ");
    EXPECT_EQ(s.strip(), "  Survey Line 1000");
    // Two blanks and "Survey " come first, which puts "Line" at 2 + 7 = 9.
    EXPECT_EQ(s.index("Line"), 9u);
    EXPECT_EQ(s.index("line"), RW_NPOS);
    EXPECT_EQ(s.index("line", 0, RWCString::ignoreCase), 9u);
    EXPECT_TRUE(s.contains("SURVEY", RWCString::ignoreCase));
    EXPECT_FALSE(s.contains("SURVEY"));
    EXPECT_EQ(s(9, 4), "Line");
    // A start beyond the end gives an empty string, not an error.
    EXPECT_EQ(s(100, 4), "");
    EXPECT_EQ(toUpper("ab.par"), "AB.PAR");
    EXPECT_EQ(toLower("AB.PAR"), "ab.par");
    EXPECT_EQ(RWCString("a[b]c").last('['), 1u);
    EXPECT_EQ(RWCString("abc").compareTo("ABC", RWCString::ignoreCase), 0);
    EXPECT_LT(RWCString("abc").compareTo("abd"), 0);
    // Bytes above 0x7F (the code page of the original files) pass untouched.
    RWCString micro("\xB5sec");
    EXPECT_EQ(micro.length(), 4u);
    // The cast is needed where char is signed: there 0xB5 would read as -75 and never equal 181.
    EXPECT_EQ(static_cast<unsigned char>(micro[0]), 0xB5);
}

TEST(RWCString, StoredFormIsCountThenBytes) {
    TempDir dir;
    {
        RWFile f(dir.file("s.bin").c_str());
        RWCString("abc").saveOn(f);
        // Four bytes of count and three of text make 7; no terminating zero is stored.
        EXPECT_EQ(RWCString("abc").binaryStoreSize(), 7u);
    }
    auto bytes = ReadBytes(dir.file("s.bin"));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{3, 0, 0, 0, 'a', 'b', 'c'}));
    RWFile f(dir.file("s.bin").c_str());
    RWCString back;
    back.restoreFrom(f);
    EXPECT_EQ(back, "abc");
}

TEST(RWCString, DamagedLengthIsAnErrorNotAnAllocation) {
    TempDir dir;
    // The count reads as 0x7FFFFFFF, over two thousand million bytes, but a single byte follows
    // it.
    kst::test::WriteBytes(dir.file("bad.bin"), {0xFF, 0xFF, 0xFF, 0x7F, 'x'});
    RWFile f(dir.file("bad.bin").c_str());
    RWCString s;
    s.restoreFrom(f);
    EXPECT_TRUE(f.Error());
    // After the failure the string must be empty, with no part of the text kept.
    EXPECT_TRUE(s.isNull());

    std::vector<char> buf{'\xFF', '\xFF', '\xFF', '\x7F', 'x'};
    // The stream only points into buf, so buf has to outlive it.
    RWMemoryIStream in(buf);
    s.restoreFrom(in);
    EXPECT_FALSE(in.good());
}

TEST(RWFile, NumbersAreLittleEndianAndFixedWidth) {
    TempDir dir;
    {
        RWFile f(dir.file("n.bin").c_str());
        ASSERT_TRUE(f.isValid());
        f.Write(std::int16_t(-2));
        f.Write(std::int32_t(0x01020304));
        f.Write(1.5f);
        f.Write(-2.0);
        const float arr[2] = {1.0f, -1.0f};
        f.Write(arr, 2);
    }
    auto b = ReadBytes(dir.file("n.bin"));
    // In order: -2 in two bytes, 0x01020304 lowest byte first, 1.5f (0x3FC00000), -2.0 (0xC0 in
    // the last of eight bytes), then 1.0f and -1.0f. That is 2 + 4 + 4 + 8 + 8 = 26 bytes, with no
    // padding and no count before the array.
    std::vector<unsigned char> expected{0xFE, 0xFF, 4, 3, 2, 1, 0, 0, 0xC0, 0x3F,
                                        0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF};
    EXPECT_EQ(b, expected);

    RWFile f(dir.file("n.bin").c_str());
    std::int16_t s;
    std::int32_t l;
    float x;
    double d;
    float arr[2];
    // The && chain reads in the order of writing and stops at the first failure; the assertion
    // then ends the test before an unset variable is compared.
    ASSERT_TRUE(f.Read(s) && f.Read(l) && f.Read(x) && f.Read(d) && f.Read(arr, 2));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, 0x01020304);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(d, -2.0);
    EXPECT_EQ(arr[1], -1.0f);
    // All 26 bytes are used up, so one more read must fail and leave the error set.
    EXPECT_FALSE(f.Read(l));
    EXPECT_TRUE(f.Error());
}

TEST(RWFile, OpensWithoutTruncatingAndSeeks) {
    TempDir dir;
    std::string name = dir.file("x.bin");
    EXPECT_FALSE(RWFile::Exists(name.c_str()));
    {
        RWFile f(name.c_str());
        f.Write(std::int32_t(7));
        f.Write(std::int32_t(8));
    }
    EXPECT_TRUE(RWFile::Exists(name.c_str()));
    // Opened again without a mode, the file must still hold both numbers, 8 bytes.
    RWFile f(name.c_str());
    EXPECT_EQ(f.Size(), 8);
    ASSERT_TRUE(f.SeekTo(4));
    std::int32_t v = 0;
    f.Read(v);
    EXPECT_EQ(v, 8);
    // Truncate() cuts at the current position. The read above moved it to 8, so without this seek
    // nothing would be cut off.
    f.SeekTo(4);
    EXPECT_TRUE(f.Truncate());
    EXPECT_EQ(f.Size(), 4);
}

// Fields go through the stream's buffer a few bytes at a time: reads,
// writes, seeks and the end-of-file peek mixed on one file (fields
// straddling the buffer's ends) keep every byte and every position.
TEST(RWFile, MixedReadsWritesAndSeeksKeepEveryByte) {
    TempDir dir;
    const std::string name = dir.file("m.bin");
    std::vector<unsigned char> model;
    // Makes the same change to the model as a write at offset at makes to the file: it grows the
    // model when the write ends past it and overwrites otherwise.
    auto put = [&](std::size_t at, const void* p, std::size_t n) {
        if (model.size() < at + n) model.resize(at + n);
        std::memcpy(model.data() + at, p, n);
    };
    {
        // This mode starts from an empty file and allows reading as well as writing.
        RWFile f(name.c_str(), "wb+");
        for (std::int32_t i = 0; i < 5000; ++i) {
            ASSERT_TRUE(f.Write(i));
            put(4 * static_cast<std::size_t>(i), &i, 4);
        }
        // Offset 4000 is number 1000. Reading up to number 2999 ends at 3000 * 4 = 12000.
        ASSERT_TRUE(f.SeekTo(4000));
        for (std::int32_t i = 1000, v = -1; i < 3000; ++i) {
            ASSERT_TRUE(f.Read(v));
            ASSERT_EQ(v, i);
        }
        EXPECT_EQ(f.CurOffset(), 12000);
        // The offset is no multiple of 4 and lies two bytes below 8192, so the doubles cut across
        // the numbers already there and the first one crosses 8192. They fill 8190 to 16189.
        ASSERT_TRUE(f.SeekTo(8190));
        for (int i = 0; i < 1000; ++i) {
            const double d = i * 0.5;
            ASSERT_TRUE(f.Write(d));
            put(8190 + 8 * static_cast<std::size_t>(i), &d, 8);
        }
        // Bytes 8186 and 8187 are the upper half of number 2046, just before the first double, and
        // must have survived the overwriting.
        ASSERT_TRUE(f.SeekTo(8186));
        EXPECT_FALSE(f.Eof());
        std::int16_t h = 0;
        ASSERT_TRUE(f.Read(h));
        EXPECT_EQ(std::memcmp(&h, model.data() + 8186, 2), 0);
        ASSERT_TRUE(f.SeekTo(8190 + 8 * 999));
        double last = 0;
        ASSERT_TRUE(f.Read(last));
        EXPECT_EQ(last, 499.5);
        EXPECT_FALSE(f.Eof());
        // This write follows a read and an end-of-file test with no seek between them, so RWFile
        // itself has to switch from reading to writing. It must land right behind the last double,
        // at 8190 + 8000 = 16190.
        ASSERT_TRUE(f.Write(std::int32_t{77}));
        const std::int32_t tail = 77;
        put(8190 + 8000, &tail, 4);
        EXPECT_TRUE(f.close());
    }
    EXPECT_EQ(ReadBytes(name), model);
    RWFile f(name.c_str(), "rb");
    ASSERT_TRUE(f.SeekTo(8190));
    for (int i = 0; i < 1000; ++i) {
        double d = -1;
        ASSERT_TRUE(f.Read(d));
        ASSERT_EQ(d, i * 0.5);
        // The end-of-file test must not move the position; if it did, the next double would come
        // back wrong.
        if (i % 100 == 0) {
            EXPECT_FALSE(f.Eof());
        }
    }
    std::int32_t v = 0;
    ASSERT_TRUE(f.Read(v));
    EXPECT_EQ(v, 77);
    EXPECT_EQ(f.CurOffset(), 8190 + 8004);
    // The last of the 5000 numbers starts at 4 * 4999 = 19996 and was never overwritten.
    ASSERT_TRUE(f.SeekTo(19996));
    ASSERT_TRUE(f.Read(v));
    EXPECT_EQ(v, 4999);
    EXPECT_EQ(f.CurOffset(), f.Size());
    // Eof() is true as soon as the last byte has been read, before any read has failed.
    EXPECT_TRUE(f.Eof());
    EXPECT_FALSE(f.Read(v));
}

TEST(Collectable, FactoryCreatesByIdAndName) {
    RWFactory* fac = getRWFactory();
    std::unique_ptr<RWCollectable> n(fac->create(4242));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->isA(), 4242);
    EXPECT_EQ(fac->classID("Node"), 4242);
    EXPECT_STREQ(fac->className(4242), "Node");
    // No class is registered under this id, so the factory answers null.
    EXPECT_EQ(fac->create(31000), nullptr);
    std::unique_ptr<RWCollectable> s(fac->create(RWID_COLLECTABLE_STRING));
    EXPECT_NE(dynamic_cast<RWCollectableString*>(s.get()), nullptr);
}

// Classes whose ids share their low byte are each made by their own
// creator, also after the other one goes.
TEST(Collectable, FactoryKeepsApartClassesWhoseIdsShareTheirLowByte) {
    // 0x3105 and 0x3205 both end in 0x05. The creators give the values 1 and 2, so the value shows
    // which of them ran.
    RWFactory* fac = getRWFactory();
    fac->addFunction([]() -> RWCollectable* { return new RWCollectableInt(1); }, 0x3105, "One");
    fac->addFunction([]() -> RWCollectable* { return new RWCollectableInt(2); }, 0x3205, "Two");
    // Gives 0 when the factory has no creator for the id; neither creator makes a 0, so the
    // results cannot be confused.
    auto made = [&](RWClassID id) {
        std::unique_ptr<RWCollectable> p(fac->create(id));
        return p ? static_cast<RWCollectableInt*>(p.get())->value() : 0;
    };
    EXPECT_EQ(made(0x3105), 1);
    EXPECT_EQ(made(0x3205), 2);
    fac->removeFunction(0x3205);
    EXPECT_EQ(made(0x3105), 1);
    EXPECT_EQ(made(0x3205), 0);
    // Both ids are taken out again, so the factory ends the test without these creators.
    fac->removeFunction(0x3105);
    EXPECT_EQ(made(0x3105), 0);
}

// Shared pointers come back shared, null pointers null, on both kinds of store.
template <class Save, class Restore> void roundTripGraph(Save save, Restore restore) {
    // b is reached twice, first through a.next and then as the list's second entry, so its second
    // meeting has to be stored as a reference.
    Node a(1), b(2);
    a.next = &b;
    RWOrdered list;
    list.insert(&a);
    list.insert(&b);
    list.insert(nullptr);
    list.insert(new RWCollectableString("tail"));
    save(list);
    // Only the string was made with new. The nodes live on the stack and must not be deleted, so
    // the list is not destroyed with its contents.
    delete list.removeLast();

    RWOrdered* back = restore();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->entries(), 4u);
    auto* a2 = dynamic_cast<Node*>((*back)[0]);
    auto* b2 = dynamic_cast<Node*>((*back)[1]);
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->value, 1);
    EXPECT_EQ(b2->value, 2);
    // The same address is required here, not just an equal value: two separate copies of b would
    // pass the value checks above.
    EXPECT_EQ(a2->next, b2);
    EXPECT_EQ(b2->next, nullptr);
    EXPECT_EQ((*back)[2], nullptr);
    EXPECT_TRUE((*back)[3]->isEqual(&*std::make_unique<RWCollectableString>("tail")));
    // b2 is both an entry and the target of a2->next. Node does not delete next, so b2 is deleted
    // once, as an entry.
    back->clearAndDestroy();
    delete back;
}

TEST(Collectable, RecursiveStoreThroughRWFile) {
    TempDir dir;
    std::string name = dir.file("graph.bin");
    // Each function opens its own RWFile. The writer is closed when the saving function returns,
    // before the restoring one opens the file.
    roundTripGraph(
        [&](const RWOrdered& l) {
            RWFile f(name.c_str());
            f << &l;
        },
        [&]() {
            RWFile f(name.c_str());
            RWOrdered* p = nullptr;
            f >> p;
            EXPECT_FALSE(f.Error());
            return p;
        });
    // Tag of the list, count, then a new Node (tag 4242, value 1, its next as a new Node).
    auto b = ReadBytes(name);
    // Tag at 0 (2 bytes), count at 2 (4 bytes), first Node's tag at 6, its value at 8 (4 bytes),
    // and at 12 the tag of the Node it points to, stored inside it.
    ASSERT_GE(b.size(), 16u);
    EXPECT_EQ(b[0] | b[1] << 8, RWID_ORDERED);
    EXPECT_EQ(b[2], 4);
    EXPECT_EQ(b[6] | b[7] << 8, 4242);
    EXPECT_EQ(b[8], 1);
    EXPECT_EQ(b[12] | b[13] << 8, 4242);
}

TEST(Collectable, RecursiveStoreThroughVirtualStreams) {
    // Both functions use this one stream: output fills it and input then reads it from the start.
    std::stringstream ss;
    roundTripGraph(
        [&](const RWOrdered& l) {
            RWbostream out(ss);
            out << &l;
        },
        [&]() {
            RWbistream in(ss);
            RWOrdered* p = nullptr;
            in >> p;
            EXPECT_TRUE(in.good());
            return p;
        });
}

// Thousands of objects over several 64 kB of memory, met in the order they
// were made, against it and in between as references: each is stored once
// and every later meeting refers to it, store after store.
TEST(Collectable, LongListsOfSharedObjectsComeBackSharedStoreAfterStore) {
    // These pointers own the objects; the list only refers to them, many of them more than once.
    std::vector<std::unique_ptr<RWCollectableInt>> objects;
    for (int i = 0; i < 6000; ++i) objects.push_back(std::make_unique<RWCollectableInt>(i));
    RWOrdered list(20000);
    std::vector<int> listed;
    auto add = [&](int i) {
        list.insert(objects[static_cast<std::size_t>(i)].get());
        listed.push_back(i);
    };
    for (int i = 0; i < 3000; ++i) {
        add(i);
        // After 6 comes 3 again, after 13 comes 6, and so on: references to objects stored well
        // before.
        if (i % 7 == 6) add(i / 2);
    }
    // The second half is met in falling order, then every fifth object of all 6000 is met once
    // more.
    for (int i = 5999; i >= 3000; --i) add(i);
    for (int i = 0; i < 6000; i += 5) add(i);
    std::vector<char> first;
    for (int round = 0; round < 2; ++round) {
        RWMemoryOStream out;
        out << &list;
        // The second store must give the same bytes as the first. Anything remembered from one
        // store to the next would show here as a reference in place of an object.
        if (round == 0) first = out.bytes();
        EXPECT_EQ(out.bytes(), first) << "store " << round;
        RWMemoryIStream in(out.bytes());
        RWOrdered* back = nullptr;
        in >> back;
        ASSERT_TRUE(in.good() && back);
        ASSERT_EQ(back->entries(), listed.size());
        // Holds, for each original object, the restored object first seen for it; every later
        // entry for that original must be the same pointer.
        std::vector<RWCollectable*> made(6000, nullptr);
        for (std::size_t k = 0; k < listed.size(); ++k) {
            auto* v = dynamic_cast<RWCollectableInt*>((*back)[k]);
            ASSERT_TRUE(v);
            ASSERT_EQ(v->value(), listed[k]);
            RWCollectable*& once = made[static_cast<std::size_t>(listed[k])];
            if (!once) once = v;
            ASSERT_EQ(v, once) << "entry " << k;
        }
        back->clearAndDestroy();
        delete back;
    }
}

TEST(Collectable, UnknownClassOrWrongTypeFailsTheStream) {
    RWMemoryOStream out;
    // The data is a bare tag of an unregistered class, so restoring has to stop there, return null
    // and fail the stream.
    out.put(std::uint16_t(31000));
    RWMemoryIStream in(out.bytes());
    EXPECT_EQ(RWCollectable::recursiveRestoreFrom(in), nullptr);
    EXPECT_FALSE(in.good());

    RWMemoryOStream out2;
    RWCollectableInt i(5);
    out2 << &i;
    RWMemoryIStream in2(out2.bytes());
    // The data holds a well-formed RWCollectableInt, but the pointer asks for a string. The
    // pointer stays null and the stream fails, though the bytes themselves could be read.
    RWCollectableString* s = nullptr;
    in2 >> s;
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(in2.good());
}

TEST(RWOrdered, FindRemoveAndIterate) {
    RWOrdered list;
    RWCollectableString a("a"), b("b"), b2("b");
    list.insert(&a);
    list.insert(&b);
    // The list is now b2, a, b. b2 equals b in value, so the address returned shows which of the
    // two was found.
    list.insertAt(0, &b2);
    EXPECT_EQ(list.entries(), 3u);
    RWCollectableString key("b");
    EXPECT_EQ(list.find(&key), &b2);
    EXPECT_EQ(list.index(&key), 0u);
    EXPECT_EQ(list.occurrencesOf(&key), 2u);
    EXPECT_EQ(list.remove(&key), &b2);
    // With b2 gone the list is a, b, and the key now matches b at 1.
    EXPECT_EQ(list.index(&key), 1u);
    EXPECT_EQ(list.removeLast(), &b);
    RWOrderedIterator it(list);
    EXPECT_EQ(it(), &a);
    // The iterator moves on before it answers, and gives null once the entries are used up.
    EXPECT_EQ(it(), nullptr);
}

// clearAndDestroy deletes every object once, in the list's order, whether
// the list is short or long, in rising order of address or not, with an
// object listed twice or a null entry, with its objects close together or
// one of them far from the others.
TEST(RWOrdered, ClearAndDestroyDeletesEachObjectOnceInTheListsOrder) {
    // Static, because the destructor of a local class cannot reach the function's ordinary local
    // variables.
    static std::vector<int> deleted;
    struct Counted : RWCollectable {
        explicit Counted(int i) : id(i) {}
        ~Counted() override { deleted.push_back(id); }
        int id;
    };
    // An object on the stack, far from those on the heap; deleting it
    // gives no memory back.
    struct Far : Counted {
        using Counted::Counted;
        // Far lives in farRoom, so delete may run its destructor but must not hand that memory to
        // the heap.
        static void operator delete(void*) {}
    };
    alignas(Far) unsigned char farRoom[sizeof(Far)];
    for (int n : {3, 40, 1000}) {
        // Order 0 is rising address, 1 falling, 2 rising with a repeat and a null, 3 every object
        // twice, 4 the same with one object on the stack.
        for (int order = 0; order < 5; ++order) {
            std::vector<Counted*> objects;
            for (int i = 0; i < n; ++i)
                objects.push_back(order == 4 && i == n / 2 ? ::new (farRoom) Far(i) : new Counted(i));
            std::vector<Counted*> listed = objects;
            std::sort(listed.begin(), listed.end());
            if (order == 1) std::reverse(listed.begin(), listed.end());
            // The ids are collected beforehand, as the objects cannot be read once they are
            // deleted. Only first appearances count: a, b, c, c, b, a must give a, b, c.
            std::vector<int> expected;
            for (Counted* c : listed) expected.push_back(c->id);
            RWOrdered list;
            for (Counted* c : listed) list.append(c);
            if (order == 2) {
                // The first object again at the end, and a null entry.
                list.append(listed.front());
                list.append(nullptr);
            }
            if (order == 3 || order == 4) {
                // Every object twice: the list's second half is its first
                // reversed.
                for (auto it = listed.rbegin(); it != listed.rend(); ++it) list.append(*it);
            }
            deleted.clear();
            list.clearAndDestroy();
            EXPECT_EQ(deleted, expected) << n << " entries, order " << order;
            EXPECT_TRUE(list.isEmpty());
        }
    }
}

// The first elements live inside the collection, the rest on the heap. A
// list answers as a plain list would whichever side of that room it is on,
// before and after each step; copies and moves of lists inside and on the
// heap, onto lists of either kind or onto themselves, leave both lists as
// plain lists would.
TEST(RWOrdered, ListsInsideAndOnTheHeapAnswerAlike) {
    std::vector<RWCollectableInt> objects;
    objects.reserve(40);
    // The values 100 to 139 all differ, so index(), which compares by value, has one right answer
    // for each entry. That holds only while no object is listed twice.
    for (int i = 0; i < 40; ++i) objects.emplace_back(100 + i);
    // Compares every way of reading the list with the model. A failed ASSERT leaves only this
    // lambda, so the calling test goes on.
    auto expectSame = [](const RWOrdered& l, const std::vector<RWCollectable*>& model, const std::string& where) {
        ASSERT_EQ(l.entries(), model.size()) << where;
        EXPECT_EQ(l.isEmpty(), model.empty()) << where;
        EXPECT_EQ(std::vector<RWCollectable*>(l.begin(), l.end()), model) << where;
        for (std::size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(l[i], model[i]) << where;
            EXPECT_EQ(l.at(i), model[i]) << where;
            EXPECT_EQ(l.index(model[i]), i) << where;
        }
        // One past the end, at() answers null.
        EXPECT_EQ(l.at(model.size()), nullptr) << where;
        EXPECT_EQ(l.first(), model.empty() ? nullptr : model.front()) << where;
        EXPECT_EQ(l.last(), model.empty() ? nullptr : model.back()) << where;
    };
    // a append, p prepend, i insert in the middle, I insert past the end,
    // f/l/x remove the first, last, middle, e remove the middle one found
    // equal, c clear.
    struct Case {
        std::size_t capacity;
        const char* steps;
    };
    const Case cases[] = {
        {0, "aaaaaffff"},         // inside, out to the heap, back to one
        {0, "aalpaxffa"},         // at the room's edge both ways
        {2, "pppppppppplllllaa"}, // prepends growing the heap storage
        {16, "aiiiIaexxfl"},      // made on the heap
        {0, "aaaacaa"},           // cleared from the heap, filled again
        {1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        RWOrdered list(c.capacity);
        std::vector<RWCollectable*> model;
        std::size_t next = 0;
        std::string done;
        // Traced for "aalpaxffa", with objects numbered as used: 0 1, then l leaves 0, p gives 2
        // 0, a gives 2 0 3, x takes out the middle 0, ff empties the list and a leaves 4.
        for (const char* s = c.steps; *s; ++s) {
            done += *s;
            RWCollectable* o = &objects[next % objects.size()];
            // Taken before the step, so list and model use the same place. With three entries it
            // is 1.
            const std::size_t mid = model.size() / 2;
            switch (*s) {
            case 'a': list.append(o), model.push_back(o), ++next; break;
            case 'p': list.prepend(o), model.insert(model.begin(), o), ++next; break;
            case 'i': list.insertAt(mid, o), model.insert(model.begin() + static_cast<long>(mid), o), ++next; break;
            // A position far past the end must act as an append.
            case 'I': list.insertAt(1000, o), model.push_back(o), ++next; break;
            // The removing steps read the model's front, back or middle, so a step string must
            // never remove from an empty list.
            case 'f':
                EXPECT_EQ(list.removeFirst(), model.front());
                model.erase(model.begin());
                break;
            case 'l':
                EXPECT_EQ(list.removeLast(), model.back());
                model.pop_back();
                break;
            case 'x':
                EXPECT_EQ(list.removeAt(mid), model[mid]);
                model.erase(model.begin() + static_cast<long>(mid));
                break;
            case 'e': {
                // The key is a separate object with the same value, so remove() has to compare
                // values and return the listed object, not the key.
                RWCollectableInt key(static_cast<RWCollectableInt*>(model[mid])->value());
                EXPECT_EQ(list.remove(&key), model[mid]);
                model.erase(model.begin() + static_cast<long>(mid));
                break;
            }
            case 'c': list.clear(), model.clear(); break;
            }
            expectSame(list, model, std::string(c.steps) + " after " + done);
        }
    }

    // Copies and moves between lists of every size around the inline room.
    auto filled = [&](std::size_t n, std::size_t from) {
        auto l = std::make_unique<RWOrdered>(std::size_t{0});
        std::vector<RWCollectable*> m;
        for (std::size_t i = 0; i < n; ++i) l->append(&objects[from + i]), m.push_back(&objects[from + i]);
        return std::pair{std::move(l), m};
    };
    const std::size_t sizes[] = {0, 1, 2, 3, 9};
    for (std::size_t n : sizes) {
        const std::string at = std::to_string(n) + " entries";
        {
            auto [src, m] = filled(n, 0);
            RWOrdered copy(*src);
            expectSame(copy, m, "copied, " + at);
            expectSame(*src, m, "copy's source, " + at);
            RWOrdered moved(std::move(*src));
            expectSame(moved, m, "moved, " + at);
            expectSame(*src, {}, "moved from, " + at);
            // A list that was moved from must be empty and still take new entries.
            src->append(&objects[39]);
            expectSame(*src, {&objects[39]}, "moved from, used again, " + at);
            // Destroying the source shows that the moved list keeps no pointer into the source's
            // inline room or heap storage.
            src.reset();
            expectSame(moved, m, "moved, source gone, " + at);
            // A second name for the same list, so both assignments below have one object on both
            // sides.
            auto& self = moved;
            moved = self;
            expectSame(moved, m, "assigned itself, " + at);
            moved = std::move(self);
            expectSame(moved, m, "moved onto itself, " + at);
        }
        for (std::size_t t : sizes) {
            const std::string onto = at + " onto " + std::to_string(t);
            auto [src, m] = filled(n, 0);
            auto [copied, m1] = filled(t, 20);
            *copied = *src;
            expectSame(*copied, m, "copy-assigned, " + onto);
            expectSame(*src, m, "copy-assigned's source, " + onto);
            auto [moved, m2] = filled(t, 20);
            *moved = std::move(*src);
            expectSame(*moved, m, "move-assigned, " + onto);
            expectSame(*src, {}, "move-assigned from, " + onto);
            src.reset();
            // Growing both targets after the source is gone shows that their storage is their own
            // and their capacity is right.
            copied->append(&objects[39]);
            moved->append(&objects[39]);
            m.push_back(&objects[39]);
            expectSame(*copied, m, "copy-assigned, then grown, " + onto);
            expectSame(*moved, m, "move-assigned, then grown, " + onto);
        }
    }

    // clearAndDestroy of lists inside and on the heap, the first object
    // listed twice: each deleted once, the list empty and usable.
    static int deleted = 0;
    struct Counted : RWCollectable {
        ~Counted() override { ++deleted; }
    };
    for (std::size_t n : sizes) {
        RWOrdered list(std::size_t{0});
        for (std::size_t i = 0; i < n; ++i) list.append(new Counted);
        // For n = 3 the list has four entries but only three objects, so three deletions are
        // expected. An empty list has no first entry to repeat.
        if (n) list.append(list.first());
        deleted = 0;
        list.clearAndDestroy();
        EXPECT_EQ(deleted, static_cast<int>(n)) << n;
        expectSame(list, {}, "destroyed, " + std::to_string(n) + " entries");
        list.append(&objects[0]);
        expectSame(list, {&objects[0]}, "destroyed, used again, " + std::to_string(n) + " entries");
    }
}

TEST(RWHashDictionary, KeysFoundByValueInInsertionOrder) {
    auto* d = new RWHashDictionary;
    d->insertKeyAndValue(new RWCollectableString("TxRx"), new RWCollectableInt(101));
    d->insertKeyAndValue(new RWCollectableString("TzRz"), new RWCollectableInt(109));
    // The repeated key does not replace the first entry. Both are kept: a search finds 101, and
    // entry 2 still holds 201 after a round trip.
    d->insertKeyAndValue(new RWCollectableString("TxRx"), new RWCollectableInt(201));
    // The key is a new object on the stack, so the lookup must go by value, not by address.
    RWCollectableString k("TxRx");
    EXPECT_EQ(static_cast<RWCollectableInt*>(d->findValue(&k))->value(), 101);
    RWHashDictionaryIterator it(*d);
    // Calling the iterator moves it to the next entry and returns null at the end; value() then
    // belongs to the entry reached.
    ASSERT_NE(it(), nullptr);
    EXPECT_EQ(static_cast<RWCollectableInt*>(it.value())->value(), 101);
    it();
    EXPECT_EQ(static_cast<RWCollectableInt*>(it.value())->value(), 109);

    RWMemoryOStream out;
    out << d;
    RWMemoryIStream in(out.bytes());
    RWHashDictionary* back = nullptr;
    in >> back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->entries(), 3u);
    EXPECT_EQ(static_cast<RWCollectableInt*>(back->entryAt(2).second)->value(), 201);
    back->clearAndDestroy();
    delete back;
    d->clearAndDestroy();
    delete d;
}

TEST(RWCRegexp, PatternsTheProgramSearches) {
    struct Case {
        const char* pattern;
        const char* text;
        std::size_t pos;
        std::size_t len;
    };
    // In ".[pP][aA][rR]$" the unescaped dot matches any character, and $ rejects "survey.par.bak".
    // In "c:/x/System.DSC" the match starts at 5 because the slash is not in [A-z].
    const Case cases[] = {
        {"Project[1-9]=", "Project3=C:\\a.PAR", 0, 9},
        {".[pP][aA][rR]$", "survey.Par", 6, 4},
        {".[pP][aA][rR]$", "survey.par.bak", RW_NPOS, 0},
        {"[A-z]*.[dD][sS][cC]$", "c:/x/System.DSC", 5, 10},
        {"[0-9]+[eE][0-9]+", "F12E3", 1, 4},
        {"[0-9]+[fF][0-9]+", "12f4", 0, 4},
        {"[0-9]+[iI]", "X 10I", 2, 3},
        {"[0-9]+", "abc", RW_NPOS, 0},
    };
    for (const auto& c : cases) {
        RWCRegexp re(c.pattern);
        std::size_t len = 0;
        EXPECT_EQ(re.index(c.text, &len), c.pos) << c.pattern << " in " << c.text;
        // The length is compared only where a match is expected.
        if (c.pos != RW_NPOS) {
            EXPECT_EQ(len, c.len) << c.pattern;
        }
    }
    // A bracket that is never closed must be reported through status().
    EXPECT_EQ(RWCRegexp("[").status(), RWCRegexp::ILLEGAL);
}

TEST(RWTime, FormatsLocalTime) {
    RWTime t(0);
    EXPECT_FALSE(t.asString().isNull());
    // Only the number of digits in the year is checked, so the result does not depend on the local
    // time zone.
    EXPECT_EQ(RWTime(86400 * 365).asString("%Y").length(), 4u);
}
