// The document's object tree: identifiers, activation, deletion, bound
// boxes, events arriving at the document, data items, storing and loading.
#include "glyptra/GDocument.h"
#include "glyptra/GObject.h"
#include "glyptra/Glyptra.h"

#include "mfc/archive.h"
#include "mfc/file.h"
#include "mfc/seam.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mfc;

namespace {

struct Hint {
    long hint;
    CObject* object;
};

// Overrides the two calls in which an event from the tree ends, so that tests can see what arrives
// without having any views.
class RecordingDocument : public CGDocument {
public:
    // The object's address is kept for comparison. A recorded node may have been deleted since, so
    // it must not be followed.
    void UpdateViews(long hint, CObject* object) override { hints.push_back({hint, object}); }
    void UpdateStatus(const CString& text, int data) override {
        status = text.str();
        statusData = data;
    }
    std::vector<Hint> hints;
    std::string status;
    int statusData = 0;
};

// Writing through the pointer puts the class's name in front of the object's data. LoadObject
// needs that to create the right class; a direct call of Serialize writes the data alone.
std::vector<BYTE> StoreObject(const CObject* o) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << o;
        ar.Close();
    }
    return file.Bytes();
}

// The object returned belongs to the caller, hence the delete or unique_ptr around the calls.
CObject* LoadObject(const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CObject* o = nullptr;
    ar >> o;
    return o;
}

// Makes a heap node that is handed to a parent with AddObject; the tests do not delete it
// themselves, since the tree takes it over.
CGDObject* Node(unsigned id, const CGRect& box = CGRect(0, 1, 1, 0, 0, 1)) {
    auto* n = new CGDObject(id, nullptr, 0, 0);
    n->SetBoundBox(box);
    return n;
}

} // namespace

TEST(GlyptraTree, Identifiers) {
    CGDObject n;
    EXPECT_EQ(n.GetID(), 0u);
    EXPECT_EQ(n.GetMinID(), 1u);
    EXPECT_EQ(n.GetMaxID(), 64000u);
    // The last identifier starts at the maximum, so the first request goes round to the minimum
    // and gives 1.
    EXPECT_EQ(n.GetLastID(), 64000u);
    EXPECT_EQ(n.GetNextID(), 1u);
    EXPECT_EQ(n.GetNextID(), 2u);
    CGDObject m;
    m.AddObject(Node(1));
    // The child already has 1, so the search passes over it and gives 2.
    EXPECT_EQ(m.GetNextID(), 2u);
    m.SetIDRange(5, 5);
    // 0 is the answer when no identifier can be given, so it cannot serve as a valid one.
    EXPECT_EQ(m.GetNextID(), 0u);
    EXPECT_EQ(m.GetLastID(), 5u);
    // A range whose minimum lies above its maximum fails at once.
    m.SetIDRange(10, 3);
    EXPECT_EQ(m.GetNextID(), 0u);
    // After the failure the last identifier is the range's minimum, 10, and not its maximum, 3.
    EXPECT_EQ(m.GetLastID(), 10u);
    // Three free identifiers, then none.
    CGDObject k;
    k.SetIDRange(1, 4);
    // Each identifier is in use before the next is asked for. The loop variable counts the rounds
    // only; the node's number comes from GetNextID.
    for (unsigned id = 1; id <= 3; ++id) k.AddObject(Node(k.GetNextID()));
    EXPECT_EQ(k.GetObjectCount(), 3);
    EXPECT_EQ(k.GetObject(3u)->GetID(), 3u);
}

TEST(GlyptraTree, FullIdentifiersAndLookUps) {
    RecordingDocument doc;
    doc.SetID(1);
    auto* layer = new CGDLayer(&doc, "Layer", 3, 0, 1, 0, 0);
    doc.AddObject(layer);
    auto* node = Node(7);
    node->SetTitle("seven");
    layer->AddObject(node);
    // The full identifier joins those on the way down from the root: document 1, layer 3, node 7.
    EXPECT_EQ(node->GetFullID().GetString(), "1.3.7");
    EXPECT_EQ(doc.GetObject(GFID(CString("1.3.7"))), node);
    EXPECT_EQ(doc.GetObject(GFID(CString("1.3"))), layer);
    // A step that names no child gives null, and so does an empty identifier, which does not stand
    // for the document itself.
    EXPECT_EQ(doc.GetObject(GFID(CString("1.4"))), nullptr);
    EXPECT_EQ(doc.GetObject(GFID()), nullptr);
    EXPECT_EQ(layer->GetObjectByTitle("seven"), node);
    EXPECT_EQ(node->GetDocument(), &doc);
    // A non-zero argument starts at the first child, and 0 goes on from there. The position is
    // kept between the calls, so their order matters.
    EXPECT_EQ(layer->GetNextObject(1), node);
    EXPECT_EQ(layer->GetNextObject(0), nullptr);
    EXPECT_EQ(doc.ReturnController(node), node);
}

TEST(GlyptraTree, ActivationClimbsAndDeletionOfTheActiveChild) {
    RecordingDocument doc;
    auto* layer = new CGDLayer(&doc, "Layer", 1, 0, 1, 0, 0);
    doc.AddObject(layer);
    auto* a = Node(1);
    auto* b = Node(2);
    auto* c = Node(3);
    layer->AddObject(a);
    layer->AddObject(b);
    layer->AddObject(c);
    // Activation climbs from the node to the root, each parent noting its active child. With the
    // argument 1 the document then answers with the deepest active node, b, and not with its own
    // child, the layer.
    doc.ActivateObject(b);
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(layer->IsActive());
    EXPECT_TRUE(doc.IsActive());
    EXPECT_EQ(doc.GetActiveObject(1), b);
    EXPECT_EQ(layer->GetActiveObject(), b);
    // Deleting the active child makes the head child active.
    EXPECT_EQ(layer->DeleteObject(2u), 1);
    EXPECT_EQ(layer->GetActiveObject(), a);
    EXPECT_TRUE(a->IsActive());
    // A child that may not be deleted stays.
    c->EnableDelete(0);
    EXPECT_EQ(layer->DeleteObject(3u), 0);
    EXPECT_EQ(layer->GetObjectCount(), 2);
    c->EnableDelete(1);
    EXPECT_EQ(layer->DeleteObject(3u), 1);
    EXPECT_EQ(layer->DeleteObject(1u), 1);
    EXPECT_EQ(layer->GetActiveObject(), nullptr);
    // An identifier that no child has gives 0, the same answer as a refusal.
    EXPECT_EQ(layer->DeleteObject(9u), 0);
    // A node that may not be activated is not.
    auto* d = Node(4);
    d->EnableActivation(0);
    layer->AddObject(d);
    layer->SetActiveObject(4u);
    EXPECT_FALSE(d->IsActive());
}

TEST(GlyptraTree, BoundBoxesGrowToTheRoot) {
    CGDocument doc;
    doc.SetBoundBox(CGRect(0, 1, 1, 0, 0, 1));
    auto* layer = new CGDLayer(&doc, "L", 1, 0, 1, 0, 0);
    doc.AddObject(layer);
    // The child covers x from 5 to 8 and y from 6 to 9. Joined with the unit box, the layer and
    // the document reach from 0 to 8 and up to 9.
    layer->AddObject(Node(1, CGRect(5, 9, 8, 6, 0, 1)));
    const CGRect box = doc.GetBoundBox();
    EXPECT_DOUBLE_EQ(box.right, 8);
    EXPECT_DOUBLE_EQ(box.top, 9);
    EXPECT_DOUBLE_EQ(layer->GetBoundBox().left, 0);   // its default unit box and the child's
    layer->DeleteObject(1u);
    EXPECT_DOUBLE_EQ(layer->GetBoundBox().right, 8);   // no children: unchanged
    EXPECT_EQ(doc.GetDrawLevel(), 0);
    // The level is set before the node is added, because it is on being added that the node takes
    // over its parent's level.
    layer->SetDrawLevel(2);
    auto* n = Node(5);
    layer->AddObject(n);
    EXPECT_EQ(n->GetDrawLevel(), 2);
}

TEST(GlyptraTree, EventsArriveAtTheDocumentAsHints) {
    RecordingDocument doc;
    auto* layer = new CGDLayer(&doc, "L", 1, 0, 1, 0, 0);
    doc.AddObject(layer);
    auto* node = Node(1);
    layer->AddObject(node);
    node->FireEvent(0, "", 0);
    node->ShowModifiedObject();
    doc.ActivateObject(node);
    node->FireEvent(3, "", 1);
    node->FireEvent(3, "", 0);
    node->FireEvent(4, "Ready", 9);
    // The checks below index from both ends of the list, so the test has to stop if it is too
    // short.
    ASSERT_GE(doc.hints.size(), 4u);
    EXPECT_EQ(doc.hints[0].hint, 0);
    EXPECT_EQ(doc.hints[1].hint, 102);
    bool sawActivation = false;
    // Activation may report for more than one object, so its hint is searched for and no fixed
    // position is assumed.
    for (const Hint& h : doc.hints)
        if (h.hint == 101 && h.object == node) sawActivation = true;
    EXPECT_TRUE(sawActivation);
    // Read from the end: the last two hints come from event 3 with data 0 and from event 4,
    // however many the activation added before them.
    EXPECT_EQ(doc.hints[doc.hints.size() - 2].hint, 103);
    EXPECT_EQ(doc.hints.back().hint, 104);
    EXPECT_EQ(doc.hints.back().object, node);
    EXPECT_EQ(doc.status, "Ready");
    EXPECT_EQ(doc.statusData, 9);
    // A data item's generator reaches the document as no node.
    CGDData item;
    // A data item can send events too, but it is not a node of the tree, so the hint carries a
    // null object.
    item.SetEventDestination(&doc);
    item.FireEvent(2, "", 1);
    EXPECT_EQ(doc.hints.back().object, nullptr);

    // Event 5 with a GFID's address deletes the node it names, inside its layer.
    auto* other = Node(2);
    layer->AddObject(other);
    doc.hints.clear();
    // A local copy of the identifier, because the node that holds the original is deleted while
    // the event is handled. For the same reason other must not be touched after the call.
    GFID id = other->GetFullID();
    other->FireEvent(5, "", reinterpret_cast<LPARAM>(&id));
    EXPECT_EQ(layer->GetObjectCount(), 1);
    ASSERT_EQ(doc.hints.size(), 1u);
    EXPECT_EQ(doc.hints[0].hint, 0);
    // Without data: the deepest active node.
    node->FireEvent(5, "", 0);
    EXPECT_EQ(layer->GetObjectCount(), 0);
}

TEST(GlyptraTree, DataItemsReplacedAreUnlinkedAndOwnedOnesDeleted) {
    CGDObject n;
    CGDData shared;
    // Without SetOwnData the node links to the item but does not delete it, which is what lets
    // these items live on the stack.
    n.SetData(&shared);
    EXPECT_TRUE(shared.InUse());
    n.SetData(&shared);   // the same item again changes nothing
    EXPECT_TRUE(shared.InUse());
    CGDData other;
    n.SetData(&other);
    EXPECT_FALSE(shared.InUse());
    EXPECT_TRUE(other.InUse());
    n.SetData(nullptr);
    EXPECT_FALSE(other.InUse());
    // An owned item goes when it is replaced and with its node.
    struct Counted : CGDData {
        explicit Counted(int* live) : live_(live) { ++*live_; }
        ~Counted() override { --*live_; }
        int* live_;
    };
    int live = 0;
    {
        CGDObject owner;
        // From here the node deletes its items, so they must come from new. The second item brings
        // the count to 2, the replaced first one takes it back to 1, and the node's end makes it
        // 0.
        owner.SetOwnData(1);
        owner.SetData(new Counted(&live));
        owner.SetData(new Counted(&live));
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(GlyptraTree, StoredDocumentsLoadWithTheirTree) {
    RecordingDocument doc;
    doc.SetID(1);
    auto* layer = new CGDLayer(&doc, "Layer", 3, 0, 1, 0, 0);
    doc.AddObject(layer);
    auto* node = Node(7);
    node->SetTitle("seven");
    node->SetName("Seven");
    node->EnableMove(0);
    node->SetOwnData(1);
    auto* item = new CGDData;
    item->SetName("payload");
    node->SetData(item);
    layer->AddObject(node);
    doc.SetPageRect(CGRect(0, 297, 210, 0, 0, 0));
    doc.GetPageSetupInfo().Flags = 0x2A;
    // Set to something other than 0 so that the loaded 0 shows the handle being cleared.
    doc.GetPageSetupInfo().hwndOwner = 0x1234;
    // Activated before storing, so that the check on the loaded node shows that the active state
    // does not come back.
    doc.ActivateObject(node);

    const auto bytes = StoreObject(&doc);
    std::unique_ptr<CObject> back(LoadObject(bytes));
    // RecordingDocument declares no runtime class of its own, so it is stored under its base's
    // name and returns as a plain document. The cast pointer only borrows; back owns the object.
    auto* loaded = dynamic_cast<CGDocument*>(back.get());
    ASSERT_TRUE(loaded);
    CGDObject* n = loaded->GetObject(GFID(CString("1.3.7")));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->GetTitle(), "seven");
    EXPECT_EQ(n->GetName(), "Seven");
    EXPECT_EQ(n->CanMove(), 0);
    EXPECT_FALSE(n->IsActive());
    EXPECT_EQ(n->IsMod(), 0);
    ASSERT_TRUE(n->GetData());
    EXPECT_EQ(n->GetData()->GetName(), "payload");
    EXPECT_TRUE(n->GetData()->InUse());
    EXPECT_EQ(n->GetParent(), loaded->GetObject(3u));
    EXPECT_DOUBLE_EQ(loaded->GetPageRect().right, 210);
    EXPECT_EQ(loaded->GetPageSetupInfo().Flags, 0x2Au);
    EXPECT_EQ(loaded->GetPageSetupInfo().hwndOwner, 0u);   // handles are cleared
    // The document's tail: page and margin boxes and the 84-byte block.
    EXPECT_EQ(bytes.size() > 84u + 52 + 52, true);

    // Events of a loaded tree reach its document.
    auto* rec = new RecordingDocument;
    {
        CMemFile f(bytes);
        CArchive ar(&f, CArchive::load);
        // Reads past the class header that was written in front of the object, so that Serialize
        // can fill a RecordingDocument instead of the class named there.
        WORD tag, schema;
        CString name;
        ar >> tag >> schema >> name;
        rec->Serialize(ar);
    }
    // The hint arrives only if loading has joined each node to its parent again, up to the
    // document.
    rec->GetObject(GFID(CString("1.3.7")))->ShowModifiedObject();
    EXPECT_EQ(rec->hints.back().hint, 102);
    delete rec;

    // Cut at any byte: the archive's exception, and nothing leaks.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 5)
        EXPECT_THROW(delete LoadObject(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut))),
                     CArchiveException*);
}

TEST(GlyptraTree, NineFlagWordsAndOlderVersions) {
    CGDObject n;
    n.SetTitle("t");
    n.SetName("n");
    n.EnableDelete(0);
    // Only the low 16 bits fit the stored flag: 70000 - 65536 = 4464.
    n.SetVisible(70000);   // truncated to 16 bits
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        n.Serialize(ar);
        ar.Close();
    }
    const auto bytes = f.Bytes();
    // version, CGO (68), tree holder (4 + 4 + 4 + 8 + 8 + 16), minimum size (28), title, name
    const std::size_t flagsAt = 4 + 68 + (4 + 4 + 4 + (4 + 9) + (4 + 9) + 16) + 28 + (4 + 1) + (4 + 1);
    WORD flags[9];
    // The offset comes to 4 + 68 + 54 + 28 + 5 + 5 = 164. The two strings of 4 + 9 bytes hold a
    // length and the nine letters of "CGDObject".
    std::memcpy(flags, bytes.data() + flagsAt, sizeof flags);
    // The 0 at index 2 is the deletion switched off above, and index 5 holds the cut-down visible
    // value; the others are a new node's defaults.
    const WORD expected[9] = {0, 1, 0, 1, 1, static_cast<WORD>(70000), 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(flags[i], expected[i]) << i;
    std::int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 2);

    // Version 1: no tree-holder part, no name; version 0: no IDs either.
    std::vector<BYTE> v1(bytes.begin(), bytes.begin() + 4 + 68);
    // Patches the version's lowest byte; the pieces copied next have to match what a version-1
    // reader expects.
    v1[0] = 1;
    const std::size_t treeLen = 4 + 4 + 4 + (4 + 9) + (4 + 9) + 16;
    const std::size_t afterTree = 4 + 68 + treeLen;
    // Leaves out the 54 bytes of the tree-holder part and takes the next 33: the minimum size of
    // 28 and the title of 5.
    v1.insert(v1.end(), bytes.begin() + static_cast<long>(afterTree), bytes.begin() + static_cast<long>(afterTree + 28 + 5));
    // Jumps over the five bytes of the name and takes the rest, from the flags on.
    v1.insert(v1.end(), bytes.begin() + static_cast<long>(afterTree + 28 + 5 + 5), bytes.end());
    CGDObject old;
    {
        CMemFile in(v1);
        CArchive ar(&in, CArchive::load);
        old.Serialize(ar);
    }
    EXPECT_EQ(old.GetTitle(), "t");
    // The stored name was "n". The older record does not carry it, so the new node keeps the name
    // it was made with.
    EXPECT_EQ(old.GetName(), "CGDObject");
    EXPECT_EQ(old.CanDelete(), 0);
    EXPECT_EQ(old.GetItemName(), "CGDObject");
}

TEST(GlyptraTree, HostileTreeArchives) {
    // A tree nested deeper than any document is refused, not recursed into.
    CGDObject root;
    CGDObject* at = &root;
    for (int i = 0; i < 1500; ++i) {
        // Each node has a different parent, so all of them can use the identifier 1.
        auto* n = Node(1);
        at->AddObject(n);
        at = n;
    }
    const auto deep = StoreObject(&root);
    EXPECT_THROW(delete LoadObject(deep), CArchiveException*);
    // An unknown class: nothing is loaded.
    CGDObject parent;
    // The child is a layer so that its class name occurs in the bytes, ready to be altered.
    parent.AddObject(new CGDLayer);
    auto bytes = StoreObject(&parent);
    // Changes one letter and keeps the length, so the string around it still reads correctly and
    // the unknown name is the one thing wrong. The bound i + 8 keeps memcmp inside the buffer.
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "CGDLayer", 8) == 0) bytes[i + 7] = 'X';
    EXPECT_THROW(delete LoadObject(bytes), CArchiveException*);
}

TEST(GlyptraTree, VersionZeroNodesAndDocuments) {
    // A version-0 node: no tree-holder part, no name and no identifier
    // range; the range stays at its defaults.
    CGDObject source(6, nullptr, 2, 0);
    source.SetTitle("old");
    source.EnableMove(0);
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        // The record is written by hand in the order the loader reads: version, graphic object,
        // minimum size, title, nine flags, draw mode, data name and children.
        ar << 0;
        // The qualified call writes the base part alone; an unqualified one could pick a derived
        // version and write more.
        source.CGO::DoSerialize(ar);
        source.GetMinSize().DoSerialize(ar);
        ar << CString("old");
        // Sixteen bits each. The fifth flag is 0, and that is what makes CanMove return 0 after
        // loading.
        for (WORD flag : {0, 1, 1, 1, 0, 1, 0, 0, 1}) ar << flag;
        ar << 3 << CString("data");
        // An empty list still has to be written, because the loader reads one at this place.
        CGDObjectList none;
        none.Serialize(ar);
        ar.Close();
    }
    CGDObject old;
    // Range and name get values of their own first, so that the checks can tell fields left alone
    // from fields reset to a default.
    old.SetIDRange(2, 9);
    old.SetName("kept");
    {
        CMemFile in(f.Bytes());
        CArchive ar(&in, CArchive::load);
        old.Serialize(ar);
    }
    EXPECT_EQ(old.GetID(), 6u);
    EXPECT_EQ(old.GetTitle(), "old");
    EXPECT_EQ(old.GetName(), "kept");
    EXPECT_EQ(old.CanMove(), 0);
    EXPECT_EQ(old.GetDrawMode(), 3);
    EXPECT_EQ(old.GetDataName(), "data");
    EXPECT_EQ(old.GetMinID(), 2u);   // not in a version-0 record
    EXPECT_EQ(old.GetMaxID(), 9u);
    EXPECT_EQ(old.GetObjectCount(), 0);

    // A version-0 document has the identifier range behind its page-setup
    // block.
    CGDocument doc;
    doc.AddObject(Node(4));
    doc.GetPageSetupInfo().ptPaperSize.x = 21000;
    CMemFile d;
    {
        CArchive ar(&d, CArchive::store);
        doc.Serialize(ar);
        // Writes minimum, maximum and last identifier behind a current record, twelve bytes in
        // all; setting the version to 0 below then makes the loader look for them.
        ar << 10u << 500u << 42u;
        ar.Close();
    }
    auto bytes = d.Bytes();
    const std::int32_t zero = 0;
    // Serialize was called directly, so no class header precedes the version and it lies at offset
    // 0.
    std::memcpy(bytes.data(), &zero, 4);
    CGDocument back;
    {
        CMemFile in(bytes);
        CArchive ar(&in, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.GetMinID(), 10u);
    EXPECT_EQ(back.GetMaxID(), 500u);
    EXPECT_EQ(back.GetLastID(), 42u);
    EXPECT_EQ(back.GetPageSetupInfo().ptPaperSize.x, 21000);
    ASSERT_EQ(back.GetObjectCount(), 1);
    // One past the last identifier, 42, still within 10 to 500 and not used by the child 4.
    EXPECT_EQ(back.GetNextID(), 43u);
    // A version-1 document stores nothing after the block.
    CMemFile v1;
    {
        CArchive ar(&v1, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(v1.Bytes().size() + 12, bytes.size());
}

TEST(GlyptraTree, PageSetupAndTheDocumentsMenu) {
    // Counts the layout calls, so the test sees that an accepted page causes one and a cancelled
    // one none.
    struct Laid : RecordingDocument {
        void UpdateLayout() override { ++layouts; }
        int layouts = 0;
    };
    Laid doc;
    CGRect page(0, 0, 0, 0, 5, 6);
    doc.SetPageRect(page);
    doc.SetMargRect(page);
    // A4 in hundredths of millimetres; margins of 1 and 2 cm.
    seam::QueuePage(seam::PageAnswer{21000, 29700, 1000, 2000, 1000, 2000});
    ASSERT_EQ(doc.PageSetup(0), 1);
    EXPECT_EQ(seam::Dialogs().back().kind, "page setup");
    const PAGESETUPDLG& block = doc.GetPageSetupInfo();
    EXPECT_EQ(block.Flags, 0x0Au | 0x2000u);
    CGRect r = doc.GetPageRect();
    EXPECT_NEAR(r.left, 0, 1e-5);
    // The dialog works in hundredths of a millimetre and the page box in millimetres: 21000
    // becomes 210 and 29700 becomes 297. The y axis points up, so the height goes to top.
    EXPECT_NEAR(r.right, 210, 1e-4);
    EXPECT_NEAR(r.top, 297, 1e-4);
    EXPECT_NEAR(r.bottom, 0, 1e-5);
    EXPECT_DOUBLE_EQ(r.near_, 5);   // near and far are kept
    EXPECT_DOUBLE_EQ(r.far_, 6);
    // The margin box holds distances from the page's edges and not coordinates: right is 10, not
    // 210 - 10 = 200.
    CGRect m = doc.GetMargRect();
    EXPECT_NEAR(m.left, 10, 1e-5);
    EXPECT_NEAR(m.top, 20, 1e-5);
    EXPECT_NEAR(m.right, 10, 1e-5);
    EXPECT_NEAR(m.bottom, 20, 1e-5);
    EXPECT_EQ(doc.layouts, 1);
    // Cancelled: nothing changes.
    seam::QueuePage(std::nullopt);
    EXPECT_EQ(doc.PageSetup(0), 0);
    EXPECT_NEAR(doc.GetPageRect().right, 210, 1e-4);
    EXPECT_EQ(doc.layouts, 1);
    // Reset: the default printer's page without a dialog.
    ASSERT_EQ(doc.PageSetup(1), 1);
    // The block is filled in afresh, and its size is the 84 bytes it also takes in a stored
    // document.
    EXPECT_EQ(doc.GetPageSetupInfo().lStructSize, 84u);
    EXPECT_TRUE(doc.GetPageSetupInfo().Flags & 0x400u);
    EXPECT_TRUE(doc.GetPageSetupInfo().Flags & 0x2000u);
    EXPECT_NEAR(doc.GetPageRect().right, 210, 1e-4);
    EXPECT_NEAR(doc.GetPageRect().top, 297, 1e-4);

    // The menu: Page Setup, Default Layout, a separator, Document Properties.
    CMenu menu;
    menu.CreatePopupMenu();
    doc.ComposeMenu(&menu, 0);
    std::vector<UINT_PTR> ids;
    for (const auto& i : menu.Items()) ids.push_back(i.id);
    // The separator appears with the identifier 0.
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{20, 21, 0, 22}));
    EXPECT_EQ(menu.Items()[0].text, "Page Setup");
    EXPECT_EQ(menu.Items()[3].text, "Document Properties");
    // Cleared so that the count of one below belongs to the menu command alone.
    doc.hints.clear();
    seam::QueuePage(seam::PageAnswer{29700, 21000, 0, 0, 0, 0});
    // 20 is the Page Setup entry, so the queued answer is used up here: the page turns to 297 wide
    // and the views get one hint 0.
    EXPECT_EQ(doc.ProcessMenu(20, 0), 1);
    ASSERT_EQ(doc.hints.size(), 1u);
    EXPECT_EQ(doc.hints[0].hint, 0);
    EXPECT_NEAR(doc.GetPageRect().right, 297, 1e-4);
    // Drops earlier messages, so that the text found below must come from this command.
    seam::ClearMessages();
    EXPECT_EQ(doc.ProcessMenu(21, 0), 0);
    EXPECT_TRUE(seam::WasShown("Not implemented"));
    // 23 is not among the menu's identifiers, so it is reported as not handled.
    EXPECT_EQ(doc.ProcessMenu(23, 0), 0);
}
