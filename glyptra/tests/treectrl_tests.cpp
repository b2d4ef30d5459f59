// A document's tree grafted into a tree control: its items with the
// library's pictures and check boxes, look-ups from an item back to its
// node, switching a branch off, pruning and refreshing it.
#include "glyptra/GDocument.h"

#include "mfc/archive.h"
#include "mfc/controls.h"
#include "mfc/file.h"
#include "mfc/testkit.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mfc;

namespace {

enum : UINT { IDD_TEST_TREE = 9301, IDC_TEST_TREE = 9302 };

// TVS_CHECKBOXES gives each item the check box that the test reads back with GetCheck.
const DialogTemplate treeDialog = {
    IDD_TEST_TREE, "Document", 160, 130, "MS Sans Serif", 8,
    {{IDC_TEST_TREE, "SysTreeView32", "", 4, 4, 152, 122,
      TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES | WS_BORDER | WS_TABSTOP}},
    WS_POPUP | WS_CAPTION};
// Registers the template during static initialisation, so Create can find it by its identifier
// once a test runs. It keeps to the order of definition: treeDialog above is initialised first.
const DialogTemplateRegistration treeDialogRegistration(&treeDialog);

// Returns a node that nobody owns yet; the caller has to hand it on with AddObject.
CGDObject* Named(unsigned id, const char* title) {
    auto* n = new CGDObject(id, nullptr, 0, 0);
    n->SetTitle(title);
    n->SetItemTitle(title);
    return n;
}

// Counts all descendants but not the item itself. For the document below that is (1 + 2) for the
// lines layer and (1 + 1) for the symbols layer, 5 in all.
int CountBelow(CTreeCtrl& tree, HTREEITEM item) {
    int n = 0;
    for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) n += 1 + CountBelow(tree, c);
    return n;
}

} // namespace

TEST(GlyptraTreeControl, ADocumentGraftedIntoATreeControl) {
    CDialog window;
    ASSERT_TRUE(window.Create(IDD_TEST_TREE, nullptr));
    auto* tree = static_cast<CTreeCtrl*>(window.GetDlgItem(IDC_TEST_TREE));
    ASSERT_TRUE(tree);
    CImageList images;
    // Room for 8 pictures, growing by 8, so the 24 exported below make the list grow.
    ASSERT_TRUE(images.Create(16, 16, 0, 8, 8));
    tree->SetImageList(&images, TVSIL_NORMAL);

    CGDocument doc;
    auto* lines = new CGDLayer(&doc, "Lines", 1, 0, 1, 0, 0);
    lines->SetItemTitle("Lines");
    auto* symbols = new CGDLayer(&doc, "Symbols", 2, 0, 1, 0, 0);
    symbols->SetItemTitle("Symbols");
    doc.AddObject(lines);
    doc.AddObject(symbols);
    CGDObject* line1 = Named(1, "Line 10010");
    CGDObject* line2 = Named(2, "Line 10020");
    lines->AddObject(line1);
    lines->AddObject(line2);
    // Identifier 1 is already taken by a line, but in another layer, where it does not clash.
    CGDObject* anomaly = Named(1, "Anomaly A3");
    // Set before grafting, so that the item is created with its box unchecked.
    anomaly->SetShowObject(0);
    symbols->AddObject(anomaly);

    // The document must know its control and picture list before it exports pictures and creates
    // items.
    doc.ResetTree(tree);
    doc.ResetImgList(&images);
    doc.ExportImages(1);
    // Six nodes stand in the document: itself, two layers and three objects. The total matches
    // four pictures for each.
    EXPECT_EQ(images.GetImageCount(), 4 * 6);
    doc.GraftTree(TVI_ROOT, TVI_LAST, 1);
    ASSERT_TRUE(doc.IsItemValid());
    EXPECT_EQ(tree->GetCount(), 6u);
    // The test gives the document no title, so this is its default item text.
    EXPECT_EQ(tree->GetItemText(doc.GetItem()), "Document");
    EXPECT_EQ(tree->GetItemText(line2->GetItem()), "Line 10020");
    EXPECT_EQ(tree->GetParentItem(line2->GetItem()), lines->GetItem());
    EXPECT_EQ(CountBelow(*tree, doc.GetItem()), 5);
    EXPECT_TRUE(tree->GetCheck(line1->GetItem()));
    EXPECT_FALSE(tree->GetCheck(anomaly->GetItem()));   // shown off
    // An item leads back to its node.
    EXPECT_EQ(doc.GetTreeSelection(line2->GetItem()), static_cast<CGDTreeHolder*>(line2));
    EXPECT_EQ(doc.GetTreeSelection(nullptr), nullptr);
    // A branch switched off shows the off pictures.
    int image = -1, selected = -1;
    lines->SwitchTreeState(0);
    tree->GetItemImage(line1->GetItem(), image, selected);
    EXPECT_EQ(image, line1->GetImageIndex(CGDTreeHolder::ImageOff));
    // Switched on again to check the way back, and so that the picture grabbed below shows the
    // branch on.
    lines->SwitchTreeState(1);
    tree->GetItemImage(line1->GetItem(), image, selected);
    EXPECT_EQ(image, line1->GetImageIndex(CGDTreeHolder::ImageOn));
    for (CGDObject* n : {static_cast<CGDObject*>(&doc), static_cast<CGDObject*>(lines), static_cast<CGDObject*>(symbols)})
        tree->Expand(n->GetItem(), TVE_EXPAND);
    tree->SelectItem(line2->GetItem());
    EXPECT_TRUE(mfc::test::GrabToPng(window, (kst::test::OutputDir() / "tree_control.png").string()));

    // Pruned, the branch leaves the control; refreshed, it comes back.
    symbols->PruneTree(1);
    EXPECT_EQ(tree->GetCount(), 4u);
    // Pruning removes the items but not the nodes, which is why the anomaly can still be asked and
    // grafted again.
    EXPECT_FALSE(anomaly->IsItemValid());
    symbols->GraftTree(doc.GetItem(), TVI_LAST, 1);
    EXPECT_EQ(tree->GetCount(), 6u);
    // An unchanged count shows that the old items are replaced, not doubled. TVI_FIRST puts the
    // branch first under the document.
    lines->RefreshBranch(TVI_FIRST, 0);
    EXPECT_EQ(tree->GetCount(), 6u);
    EXPECT_EQ(tree->GetChildItem(doc.GetItem()), lines->GetItem());
    // A node deleted from the document takes its item along.
    lines->DeleteObject(2u);
    // The deleted node was line2, so that pointer must not be used from here on.
    EXPECT_EQ(tree->GetCount(), 5u);
    // The document outlives the control's window, so it lets go of the tree first.
    doc.ReleaseTree();
    window.DestroyWindow();
}

TEST(GlyptraTreeControl, TheHoldersStoredFormAndItsVersionZero) {
    CGDTreeHolder h;
    h.SetFlags(0x11);
    h.SetItemName("Name");
    h.SetItemTitle("Title");
    h.SetShowObject(0);
    h.SetShowLeaf(1);
    h.SetShowBranch(0);
    h.SetEnsureVisible(0);
    CMemFile f;
    {
        // The archive buffers what it writes; closing it flushes everything into the file before
        // the bytes are taken.
        CArchive ar(&f, CArchive::store);
        h.Serialize(ar);
        ar.Close();
    }
    const auto bytes = f.Bytes();
    // Version 1, type, flags, two strings (the archive's length word and
    // the characters), show object, leaf, branch, ensure visible.
    ASSERT_EQ(bytes.size(), 4u + 4 + 4 + (4 + 4) + (4 + 5) + 16);
    // Copies the four bytes because the offsets need not be aligned: the show fields start at 29.
    const auto word = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(word(0), 1);
    EXPECT_EQ(word(8), 0x11);
    // 12 bytes for three words, 4 + 4 for "Name" and 4 + 5 for "Title" put the first show field at
    // 29.
    const std::size_t shows = 12 + 8 + 9;
    EXPECT_EQ(word(shows), 0);
    EXPECT_EQ(word(shows + 4), 1);
    EXPECT_EQ(word(shows + 8), 0);
    EXPECT_EQ(word(shows + 12), 0);

    // Version 0 has no "ensure visible": the loading holder keeps its own.
    std::vector<BYTE> v0(bytes.begin(), bytes.end() - 4);
    v0[0] = 0;
    CGDTreeHolder back;
    // The opposite of the stored 0, so a 1 after loading can only be the holder's own value.
    back.SetEnsureVisible(1);
    CMemFile in(v0);
    CArchive ar(&in, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.GetItemName(), "Name");
    EXPECT_EQ(back.GetItemTitle(), "Title");
    EXPECT_EQ(back.GetFlags(), 0x11u);
    EXPECT_EQ(back.GetShowObject(), 0);
    EXPECT_EQ(back.GetShowBranch(), 0);
    EXPECT_EQ(back.GetEnsureVisible(), 1);
}
