// Archives: the stored forms byte for byte, a graph of objects stored and
// loaded, and every kind of bad input refused with the archive exception.
#include "mfc/afx.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace mfc;

namespace {

// A leaf: a text and a variant.
class CLeaf : public CObject {
    DECLARE_SERIAL(CLeaf)
public:
    CString text;
    COleVariant value;
    void Serialize(CArchive& ar) override {
        // The order, text and then variant, is part of the stored form that the byte tests below
        // spell out.
        if (ar.IsStoring()) ar << text << value;
        else ar >> text >> value;
    }
};
IMPLEMENT_SERIAL(CLeaf, CObject, 0)

// Owns its leaves and its nested pair; peer refers to one of the leaves.
class CPair : public CObject {
    DECLARE_SERIAL(CPair)
public:
    ~CPair() override {
        // The peer is not deleted: it points at an object owned elsewhere, normally one of the
        // leaves, and deleting it would free that leaf twice.
        for (CObject* o : leaves) delete o;
        delete nested;
    }
    std::vector<CObject*> leaves;
    CObject* peer = nullptr;
    CObject* nested = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(leaves.size()));
            for (CObject* o : leaves) ar << o;
            // The peer follows the leaves, so a peer that is one of them has its number by now and
            // is written as a reference, not as a second copy.
            ar << peer << nested;
        } else {
            DWORD n = ar.ReadCount(2);
            // Leaves and the nested pair are read with the class they must have, so another class
            // in their place is refused with badClass. The peer is read without such a demand.
            for (DWORD i = 0; i < n; ++i) leaves.push_back(ar.ReadObject(RUNTIME_CLASS(CLeaf)));
            ar >> peer;
            nested = ar.ReadObject(RUNTIME_CLASS(CPair));
        }
    }
};
IMPLEMENT_SERIAL(CPair, CObject, 0)

std::vector<BYTE> store(const CObject* o) {
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << o;
        // Closed before the bytes are taken, so that everything written has reached the file.
        ar.Close();
    }
    return f.Bytes();
}

std::unique_ptr<CObject> load(const std::vector<BYTE>& bytes) {
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    CObject* o = nullptr;
    ar >> o;
    // The caller owns the root only; a CPair frees its leaves and its nested pair itself.
    return std::unique_ptr<CObject>(o);
}

// The cause of the archive exception loading throws, or -1 for none.
int loadCause(const std::vector<BYTE>& bytes) {
    try {
        // A graph that does load is dropped at once; only the cause matters here.
        load(bytes);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        // The exception is thrown as a pointer, so whoever catches it must release it with Delete.
        e->Delete();
        return cause;
    }
    return -1;
}

std::vector<BYTE> bytesOf(std::initializer_list<int> list) {
    std::vector<BYTE> v;
    for (int b : list) v.push_back(static_cast<BYTE>(b));
    return v;
}

void append(std::vector<BYTE>& v, const std::string& s) { v.insert(v.end(), s.begin(), s.end()); }

std::vector<COleVariant> everyVariant() {
    std::vector<COleVariant> v(18);
    // The index is the type number, so v[VT_I2] is the variant of type 2. Types given no value
    // below keep the default one.
    for (int t = 0; t < 18; ++t) v[t].vt = static_cast<VARTYPE>(t);
    v[VT_I2].iVal = -5;
    v[VT_I4].lVal = -70000;
    v[VT_R4].fltVal = 1.25f;
    v[VT_R8].dblVal = -2.0e10;
    // Above 2^32 (4294967296), so a value cut to 32 bits would not compare equal.
    v[VT_CY].cyVal.int64 = 12345678901LL;
    v[VT_DATE].date = 45000.5;
    v[VT_BSTR].bstrVal = "100 \xB5s";
    v[VT_ERROR].scode = static_cast<LONG>(0x80004005u);
    v[VT_BOOL].boolVal = VARIANT_TRUE;
    // Gives the bytes 0, 7, 14 up to 105, all different, so a moved or swapped byte shows.
    for (int i = 0; i < 16; ++i) v[VT_DECIMAL].decVal[i] = static_cast<BYTE>(i * 7);
    v[VT_I1].cVal = -3;
    v[VT_UI1].bVal = 200;
    return v;
}

// A pair of 18 leaves (one per variant type), a peer that is the third leaf
// (a reference) and a nested pair with no leaves, no peer and no nested one.
std::unique_ptr<CPair> bigGraph() {
    auto p = std::make_unique<CPair>();
    const auto vars = everyVariant();
    for (std::size_t i = 0; i < vars.size(); ++i) {
        auto* leaf = new CLeaf;
        leaf->text.Format("leaf %zu \xB5", i);
        leaf->value = vars[i];
        p->leaves.push_back(leaf);
    }
    p->peer = p->leaves[2];
    p->nested = new CPair;
    return p;
}

} // namespace

TEST(Archive, StoresObjectsClassesReferencesAndNullsInTheDocumentedBytes) {
    CPair pair;
    auto* leaf = new CLeaf;
    leaf->text = "\xB5s";
    leaf->value = COleVariant(LONG(7));
    pair.leaves.push_back(leaf);
    pair.peer = leaf;
    // FD FF opens a class not met before: two zero bytes, the name's length in four bytes (5) and
    // the name follow. Numbers are stored with the low byte first.
    std::vector<BYTE> expected = bytesOf({0xFD, 0xFF, 0, 0, 5, 0, 0, 0});
    append(expected, "CPair");
    // The four-byte count of leaves (1) comes before the first leaf, which introduces its own
    // class in the same way.
    expected.insert(expected.end(), {1, 0, 0, 0, 0xFD, 0xFF, 0, 0, 5, 0, 0, 0});
    append(expected, "CLeaf");
    // The leaf's text has a four-byte length (2) and its two characters; the variant has its type
    // in two bytes (3, VT_I4) and its value 7 in four.
    expected.insert(expected.end(), {2, 0, 0, 0, 0xB5, 's', 3, 0, 7, 0, 0, 0});
    // The peer is the leaf again (object 1; the pair is object 0), then no
    // nested pair.
    expected.insert(expected.end(), {0xFE, 0xFF, 1, 0, 0, 0, 0xFF, 0xFF});
    EXPECT_EQ(store(&pair), expected);

    // A second object of a class already written takes the class's number.
    CPair two;
    two.nested = new CPair;
    std::vector<BYTE> nestedBytes = store(&two);
    // The nested pair takes exactly ten bytes: two for the class number, four for the count of
    // leaves and two each for the null peer and the null nested pair.
    std::vector<BYTE> tail(nestedBytes.end() - 10, nestedBytes.end());
    EXPECT_EQ(tail, bytesOf({0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})) << "class 0; no leaves, peer or nested pair";
}

TEST(Archive, VariantsOfEveryTypeKeepTheirWidthsAndValues) {
    const auto vars = everyVariant();
    // Bytes of the value alone, indexed by type; the check below adds the two bytes of the type. A
    // zero means that only the type is stored. The text takes four bytes of length and six
    // characters.
    const std::size_t widths[18] = {0, 0, 2, 4, 4, 8, 8, 8, 4 + 6 /* "100 \xB5s" */, 0, 4, 2, 0, 0, 16, 0, 1, 1};
    for (int t = 0; t < 18; ++t) {
        CMemFile f;
        {
            CArchive ar(&f, CArchive::store);
            ar << vars[t];
        }
        ASSERT_EQ(f.Bytes().size(), 2 + widths[t]) << "type " << t;
        // The types stay below 256, so the low byte alone tells them apart.
        EXPECT_EQ(f.Bytes()[0], t);
        f.SeekToBegin();
        CArchive in(&f, CArchive::load);
        COleVariant back;
        in >> back;
        EXPECT_TRUE(back == vars[t]) << "type " << t;
    }
    // Equality covers the type as well; otherwise the round trip above would accept a value that
    // came back in another type.
    EXPECT_FALSE(COleVariant(LONG(1)) == COleVariant(short(1))) << "same value, other type";
    EXPECT_TRUE(COleVariant::Null() == COleVariant::Null());
    EXPECT_FALSE(COleVariant::Null() == COleVariant());
}

TEST(Archive, AGraphStoredAndLoadedIsEqualAndKeepsItsSharedObject) {
    auto graph = bigGraph();
    const std::vector<BYTE> bytes = store(graph.get());
    auto back = load(bytes);
    auto* pair = dynamic_cast<CPair*>(back.get());
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->leaves.size(), 18u);
    const auto vars = everyVariant();
    for (std::size_t i = 0; i < 18; ++i) {
        auto* leaf = static_cast<CLeaf*>(pair->leaves[i]);
        EXPECT_EQ(leaf->text, static_cast<CLeaf*>(graph->leaves[i])->text);
        EXPECT_TRUE(leaf->value == vars[i]) << i;
    }
    EXPECT_EQ(pair->peer, pair->leaves[2]) << "the reference is the same object";
    ASSERT_NE(pair->nested, nullptr);
    EXPECT_TRUE(pair->nested->IsKindOf(RUNTIME_CLASS(CPair)));
    // Storing the loaded graph again must give the same bytes, which also covers what is not
    // compared one by one, such as the contents of the nested pair.
    EXPECT_EQ(store(pair), bytes);
}

// Archives of one thread reuse the room of the ones before: an object met
// by an earlier archive is new to the next one, whose bytes are the same.
TEST(Archive, EachArchiveNumbersOnlyTheObjectsItMeets) {
    CPair pair;
    // Enough objects for numbers above one byte: the pair is object 0 and leaf i is object i + 1,
    // so the reference to leaf 299 stores 300 (0x012C).
    for (int i = 0; i < 300; ++i) {
        auto* leaf = new CLeaf;
        leaf->text.Format("%d", i);
        pair.leaves.push_back(leaf);
    }
    pair.peer = pair.leaves[299];
    const std::vector<BYTE> first = store(&pair);
    CPair small;
    // The leaf is borrowed from the first pair. It is new to this archive, so it is written in
    // full here, where the first pair's archive wrote a reference for its peer.
    small.peer = pair.leaves[0];
    const std::vector<BYTE> between = store(&small);
    // Repeated after a smaller archive and after itself, so numbers carried over from an earlier
    // run would change the bytes.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(store(&pair), first) << "round " << round;
    EXPECT_EQ(store(&small), between);
    auto back = load(first);
    auto* loaded = static_cast<CPair*>(back.get());
    ASSERT_EQ(loaded->leaves.size(), 300u);
    EXPECT_EQ(loaded->peer, loaded->leaves[299]);
    EXPECT_EQ(static_cast<CLeaf*>(loaded->leaves[150])->text, CString("150"));
}

TEST(Archive, EveryCutOfAGraphThrowsTheArchiveException) {
    // The temporary graph lives until the end of this statement, long enough for store to finish.
    const std::vector<BYTE> bytes = store(bigGraph().get());
    // Starts with an empty archive and stops one byte short of the whole, since the whole graph
    // loads without an exception.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(loadCause(cut), CArchiveException::endOfFile) << "cut at " << n;
    }
}

TEST(Archive, BadInputIsRefusedBeforeAnythingIsMade) {
    // Builds the opening of an object whose class is new, followed by the given bytes. The length
    // goes into a single byte, so the names must be shorter than 256 characters.
    auto named = [](const std::string& name, std::initializer_list<int> after) {
        std::vector<BYTE> v = bytesOf({0xFD, 0xFF, 0, 0, static_cast<int>(name.size()), 0, 0, 0});
        append(v, name);
        for (int b : after) v.push_back(static_cast<BYTE>(b));
        return v;
    };
    // Each case is well formed up to the one thing it tests. For the leaf in a pair's place, the
    // outer pair has no leaves and a null peer, and the nested slot then names CLeaf. For the
    // variant, one leaf with an empty text is followed by type 18, one past the last.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        int cause;
    } cases[] = {
        {"an unknown class", named("CNoSuch", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::badClass},
        {"a name in another case", named("cpair", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::badClass},
        {"a class without creation", named("CFile", {}), CArchiveException::badClass},
        {"a reference to no object", bytesOf({0xFE, 0xFF, 0, 0, 0, 0}), CArchiveException::badIndex},
        {"a class number never written", bytesOf({0x03, 0x00}), CArchiveException::badIndex},
        {"a leaf where a pair is asked", named("CPair", {0, 0, 0, 0, 0xFF, 0xFF, 0xFD, 0xFF, 0, 0, 5, 0, 0, 0, 'C', 'L', 'e', 'a', 'f'}),
         CArchiveException::badClass},
        {"a count of 2^31", named("CPair", {0, 0, 0, 0x80}), CArchiveException::endOfFile},
        {"a text length of 2^32 - 1", bytesOf({0xFD, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::endOfFile},
        {"a variant type beyond 17", named("CPair", {1, 0, 0, 0, 0xFD, 0xFF, 0, 0, 5, 0, 0, 0, 'C', 'L', 'e', 'a', 'f', 0, 0, 0, 0, 18, 0}),
         CArchiveException::badSchema},
    };
    // A case that loads without an exception gives -1, which matches none of the causes, and so
    // fails.
    for (const Case& c : cases) EXPECT_EQ(loadCause(c.bytes), c.cause) << c.what;
}

TEST(Archive, ClassesReadByNameThenMappedResolveLaterReferences) {
    // Storing as an object list does: each element's class name as a text,
    // then the element as an object.
    CLeaf a, b;
    a.text = "a";
    b.text = "b";
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        for (CLeaf* l : {&a, &b}) {
            ar << CString(l->GetRuntimeClass()->m_lpszClassName);
            ar << static_cast<CObject*>(l);
        }
        // The second leaf once more: already stored, so only a reference to it is written.
        ar << static_cast<CObject*>(&b);
    }
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    std::vector<std::unique_ptr<CObject>> loaded;
    for (int i = 0; i < 2; ++i) {
        CString name;
        ar >> name;
        EXPECT_EQ(name, "CLeaf");
        // Starts at a value the stored schema does not have, so the check for 0 proves that
        // ReadClass filled it in.
        UINT schema = 99;
        CRuntimeClass* c = ar.ReadClass(nullptr, &schema);
        ASSERT_EQ(c, RUNTIME_CLASS(CLeaf));
        EXPECT_EQ(schema, 0u);
        loaded.emplace_back(c->CreateObject());
        // Mapping gives the object its number in the archive. Here the test creates the object
        // itself, so without this step the reference at the end would have nothing to resolve to.
        ar.MapObject(loaded.back().get());
        loaded.back()->Serialize(ar);
    }
    CObject* again = nullptr;
    ar >> again;
    // Compares the pointers, not the contents: the reference must give back the very object made
    // above.
    EXPECT_EQ(again, loaded[1].get());
    EXPECT_EQ(static_cast<CLeaf*>(again)->text, "b");
}

TEST(Archive, NumbersAndBlocksKeepTheirFixedWidths) {
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << BYTE(1) << WORD(0x0203) << LONG(-2) << DWORD(0x04050607) << 1.0f << 2.0 << LONGLONG(-1);
        const BYTE block[5] = {9, 8, 7, 6, 5};
        ar.Write(block, 5);
    }
    // Low byte first throughout: 0x0203 becomes 3, 2 and the LONG -2 becomes FE FF FF FF. The
    // float 1.0 is 0x3F800000, hence 0, 0, 80, 3F; the double 2.0 is seven zero bytes and 40. The
    // block follows as it is, without a length.
    EXPECT_EQ(f.Bytes(), bytesOf({1, 3, 2, 0xFE, 0xFF, 0xFF, 0xFF, 7, 6, 5, 4, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 9, 8, 7, 6, 5}));
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    BYTE b;
    WORD w;
    LONG l;
    DWORD d;
    float x;
    double y;
    LONGLONG z;
    ar >> b >> w >> l >> d >> x >> y >> z;
    EXPECT_EQ(l, -2);
    EXPECT_EQ(d, 0x04050607u);
    EXPECT_EQ(y, 2.0);
    // One byte more than the five left in the file, so the read must throw rather than return a
    // short block.
    BYTE block[6];
    try {
        ar.Read(block, 6);
        ADD_FAILURE() << "a block longer than what is left was read";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}
