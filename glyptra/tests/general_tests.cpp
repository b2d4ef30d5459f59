// The "General" page of a tree node in a modal and a modeless sheet, and
// the model-mapping dialog behind it.
#include "glyptra/GDocument.h"
#include "glyptra/GObjectPP.h"
#include "glyptra/GResources.h"
#include "glyptra/GlyptraDLL.h"

#include "mfc/controls.h"
#include "mfc/sheet.h"
#include "mfc/testkit.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace mfc;

namespace {

// Opens the same property page in a modal and a modeless sheet and checks what the controls show
// and what reaches the node afterwards. Named adds the page, fills it from itself and takes the
// values back. Modal checks run in callbacks queued before the call that opens the dialog, because
// that call returns only once the dialog is closed. Flags and return values set there are
// therefore examined after it. The modeless sheet stays open, so its test examines it directly.
std::string Picture(const char* name) { return (kst::test::OutputDir() / name).string(); }

std::string Text(CWnd& w, int id) {
    CString s;
    w.GetDlgItemText(id, s);
    return s.str();
}

// A node that shows its identifiers, title and draw level on "General".
class Named : public CGDObject {
public:
    Named(unsigned id, const char* title) : CGDObject(id, nullptr, 0, 0) { SetTitle(title); }
    mfc::CString GetPropSheetTitle() override { return GetTitle(); }
    void ExportPropPages(CGDPropSheet* sheet) override {
        // Declared first so that the scope is still in force while the page is created by name and
        // added to the sheet.
        CGlyptraResourceScope resources;
        auto* page = static_cast<CGDPropPage*>(CRuntimeClass::FromName("CGDObjectPP")->CreateObject());
        sheet->AddPage(page);
    }
    // Direction 1 copies the node into the page; any other value copies the page back and answers
    // 1 if title or level differed, else 0. The cast relies on ExportPropPages having added a
    // CGDObjectPP as page 0.
    int UpdatePropPages(CGDPropSheet* sheet, int direction) override {
        auto* page = static_cast<CGDObjectPP*>(sheet->GetPage(0));
        // Radio buttons: Default, World, Page, Device; levels 0, 3, 2, 1.
        static const int levelOf[4] = {0, 3, 2, 1};
        if (direction == 1) {
            page->m_nObjectID = GetID();
            // A node without a parent shows 0.
            page->m_nParentID = GetParent() ? GetParent()->GetID() : 0;
            page->m_strTitle = GetTitle();
            // Searches for the button whose level matches: level 3 selects button 1, level 1
            // selects button 3. Without a match the page keeps its value.
            for (int i = 0; i < 4; ++i)
                if (levelOf[i] == CGO::GetDrawLevel()) page->m_nGraphicsLevel = i;
            return 0;
        }
        // Compared before the setters run; afterwards node and page would agree and a change would
        // go unnoticed.
        const bool changed = page->m_strTitle != GetTitle() || levelOf[page->m_nGraphicsLevel] != CGO::GetDrawLevel();
        SetTitle(page->m_strTitle);
        if (page->m_nGraphicsLevel >= 0) SetDrawLevel(levelOf[page->m_nGraphicsLevel]);
        return changed ? 1 : 0;
    }
};

} // namespace

TEST(GlyptraGeneralPage, AModalSheetExchangesTheNodesData) {
    CGDObject parent(3, nullptr, 0, 0);
    auto* node = new Named(7, "Outline");
    // Attached before the sheet opens, so that the parent field shows 3 rather than 0.
    parent.AddObject(node);
    bool mapped = false;
    mfc::test::QueueModal([&](CWnd& w) {
        auto& sheet = static_cast<CPropertySheet&>(w);
        ASSERT_EQ(sheet.GetPageCount(), 1);
        CPropertyPage* page = sheet.GetPage(0);
        EXPECT_EQ(Text(*page, IDC_GENERAL_OBJECT_ID), "7");
        EXPECT_EQ(Text(*page, IDC_GENERAL_PARENT_ID), "3");
        EXPECT_EQ(Text(*page, IDC_GENERAL_TITLE), "Outline");
        EXPECT_EQ(Text(*page, IDC_GENERAL_UPPER_TITLE), "");
        EXPECT_EQ(static_cast<CButton*>(page->GetDlgItem(IDC_GENERAL_LEVEL_DEFAULT))->GetCheck(), BST_CHECKED);
        CWnd* mapping = page->GetDlgItem(IDC_GENERAL_MODEL_MAPPING);
        EXPECT_FALSE(mapping->IsWindowEnabled());
        EXPECT_TRUE(mfc::test::GrabToPng(w, Picture("general_modal.png")));
        mfc::test::Type(*page, IDC_GENERAL_TITLE, "Survey outline");
        mfc::test::Click(*page, IDC_GENERAL_LEVEL_PAGE);

        // The mapping dialog shows two default domains corner by corner; a
        // confirmed mapping changes nothing.
        mapping->EnableWindow(TRUE);
        // Queued from inside the outer callback, before the click that opens the mapping dialog;
        // mapped later proves that it ran.
        mfc::test::QueueModal([&](CWnd& d) {
            mapped = true;
            const int* ids = CModelMappingDlg::kEditIds;
            // Corners 2, 3, 4, 1 of each domain: (1,0,0), (0,1,0), (0,0,1), (0,0,0).
            const float expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
            // Two domains of four corners with three coordinates make 24 fields, and the remainder
            // restarts the table for the second domain. Field 16 uses expected[4], which is 1: the
            // y of corner 3.
            for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(std::stof(Text(d, ids[i])), expected[i % 12]) << ids[i];
            EXPECT_TRUE(mfc::test::GrabToPng(d, Picture("model_mapping.png")));
            mfc::test::Type(d, 1040, "5");
            mfc::test::Click(d, IDOK);
        });
        mfc::test::Click(*page, IDC_GENERAL_MODEL_MAPPING);
        mfc::test::Click(w, IDOK);
    });
    EXPECT_EQ(node->EditProperties(1), 1);
    EXPECT_TRUE(mapped);
    EXPECT_EQ(node->GetTitle(), "Survey outline");
    // The Page button has index 2, and levelOf[2] is 2.
    EXPECT_EQ(node->CGO::GetDrawLevel(), 2);

    // Cancelled: nothing is taken back.
    mfc::test::QueueModal([&](CWnd& w) {
        mfc::test::Type(*static_cast<CPropertySheet&>(w).GetPage(0), IDC_GENERAL_TITLE, "Other");
        mfc::test::Click(w, IDCANCEL);
    });
    EXPECT_EQ(node->EditProperties(1), 0);
    EXPECT_EQ(node->GetTitle(), "Survey outline");
}

TEST(GlyptraGeneralPage, AModelessSheetShowsIt) {
    Named node(4, "Layer of lines");
    ASSERT_TRUE(node.ShowProperties(nullptr));
    CGDPropSheet* sheet = node.GetPropSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(Text(*sheet->GetPage(0), IDC_GENERAL_OBJECT_ID), "4");
    mfc::test::Pump();
    // 60 pixels wider than the framework's sheet, Apply and "&Close" in a
    // column at the right, OK hidden.
    RECT whole;
    sheet->GetWindowRect(&whole);
    const LONG w = whole.right - whole.left, h = whole.bottom - whole.top;
    // GetWindowRect answers in screen coordinates, so the rectangle is converted to the sheet's
    // client area before it is compared with offsets from the sheet's size.
    auto placeOf = [&](int id) {
        RECT r;
        sheet->GetDlgItem(id)->GetWindowRect(&r);
        sheet->ScreenToClient(&r);
        return r;
    };
    const RECT apply = placeOf(ID_APPLY_NOW), close = placeOf(IDCANCEL), tabs = placeOf(AFX_IDC_TAB_CONTROL);
    EXPECT_EQ(apply.left, w - 65);
    EXPECT_EQ(apply.top, h - 100);
    EXPECT_EQ(apply.right - apply.left, 50);
    EXPECT_EQ(apply.bottom - apply.top, 25);
    EXPECT_EQ(close.left, w - 65);
    // Apply ends at h - 75, which leaves 5 pixels between the buttons.
    EXPECT_EQ(close.top, h - 70);
    EXPECT_LE(tabs.right, w - 60);
    EXPECT_TRUE(sheet->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
    // OK still exists as a control; it is only invisible.
    EXPECT_FALSE(sheet->GetDlgItem(IDOK)->IsWindowVisible());
    EXPECT_EQ(Text(*sheet, IDCANCEL), "&Close");
    EXPECT_TRUE(mfc::test::GrabToPng(*sheet, Picture("general_modeless.png")));
    // A modal sheet keeps the framework's layout.
    mfc::test::QueueModal([&](CWnd& m) {
        EXPECT_TRUE(m.GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_EQ(Text(m, IDCANCEL), "Cancel");
        mfc::test::Click(m, IDCANCEL);
    });
    Named other(5, "Other");
    EXPECT_EQ(other.EditProperties(0), 0);
    // The sheet pointer must not be used after this, as the node has given up its sheet.
    node.HideProperties(1);
    EXPECT_EQ(node.GetPropSheet(), nullptr);
    // The page and the dialog are the library's, made by name.
    EXPECT_NE(CRuntimeClass::FromName("CGDObjectPP"), nullptr);
    EXPECT_NE(FindDialogTemplate(IDD_MODEL_MAPPING), nullptr);
}
