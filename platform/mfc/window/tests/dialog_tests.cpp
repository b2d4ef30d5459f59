// Dialogs from templates, message maps and data exchange, run headless
// through the framework's seam.
#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "testlib/wintestlib.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

// Runs dialogs without a user: a test queues a script, DoModal builds the window from a registered
// template and calls the script, and the script types, clicks and ends the dialog. The main dialog
// class copies its members into the controls at the start and back on OK, while its message map
// counts the notifications that reach it. Checks inside the script see live controls, and checks
// after DoModal see what the members kept. Later tests use the same route for module pictures and
// for templates that two modules define under one number. Registered messages, queues and the
// resource handle are shared by the tests, so they are cleared or restored where they change.
enum { IDD_FORMAT = 4100, IDC_COUNT = 1000, IDC_SCALE = 1001, IDC_UNIT = 1002, IDC_ALL = 1003, IDC_TX = 1004,
       IDC_TY = 1005, IDC_TZ = 1006, IDC_APPLY = 1007, IDC_NAMES = 1008, IDC_SPIN = 1009, IDC_TREE = 1010,
       IDC_SWATCH = 1011 };

// The order of the entries matters. The radio group starts at X, which carries WS_GROUP, and ends
// before Apply, which carries it next; without the second mark later controls would belong to the
// group.
const DialogTemplate formatTemplate = {
    IDD_FORMAT, "Data Field Format", 220, 150, "Sans Serif", 8,
    {{IDC_STATIC, "STATIC", "Count", 7, 9, 40, 8, 0},
     {IDC_COUNT, "EDIT", "", 50, 7, 50, 12, ES_AUTOHSCROLL | WS_TABSTOP},
     {IDC_STATIC, "STATIC", "Scale", 7, 25, 40, 8, 0},
     {IDC_SCALE, "EDIT", "", 50, 23, 50, 12, ES_AUTOHSCROLL},
     {IDC_UNIT, "COMBOBOX", "", 110, 7, 60, 60, CBS_DROPDOWNLIST | WS_VSCROLL},
     {IDC_ALL, "BUTTON", "All T/R orientations", 110, 25, 100, 10, BS_AUTOCHECKBOX},
     {IDC_STATIC, "BUTTON", "Transmitter", 7, 42, 90, 50, BS_GROUPBOX},
     {IDC_TX, "BUTTON", "X", 14, 54, 30, 10, BS_AUTORADIOBUTTON | WS_GROUP},
     {IDC_TY, "BUTTON", "Y", 14, 66, 30, 10, BS_AUTORADIOBUTTON},
     {IDC_TZ, "BUTTON", "Z", 14, 78, 30, 10, BS_AUTORADIOBUTTON},
     {IDC_APPLY, "BUTTON", "Apply", 110, 42, 50, 14, BS_PUSHBUTTON | WS_GROUP},
     {IDC_NAMES, "LISTBOX", "", 110, 60, 100, 40, LBS_SORT | LBS_NOTIFY},
     {IDC_SPIN, "msctls_updown32", "", 100, 7, 8, 12, 0},
     {IDC_TREE, "SysTreeView32", "", 7, 95, 100, 30, TVS_HASLINES | TVS_CHECKBOXES},
     {IDC_SWATCH, "BUTTON", "", 110, 105, 40, 14, BS_OWNERDRAW},
     {IDOK, "BUTTON", "OK", 110, 130, 50, 14, BS_DEFPUSHBUTTON},
     {IDCANCEL, "BUTTON", "Cancel", 165, 130, 50, 14, BS_PUSHBUTTON}}};
// The dialog classes know the template by number alone, so it has to be registered before one of
// them is opened.
DialogTemplateRegistration formatRegistration(&formatTemplate);

// Start values are chosen to test the exchange: the unit differs in case from its list entry, and
// the radio index is not the default 0.
class CFormatDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CFormatDlg() : CDialog(IDD_FORMAT) {}
    int m_count = 7;
    float m_scale = 1.5f;
    CString m_unit = "microsec";
    int m_all = 1;
    // This is a zero-based place within the radio group, not a control identifier: 1 is Y and 2 is
    // Z.
    int m_tx = 1;
    // Bound to the combo box by DDX_Control for as long as the window exists.
    CComboBox m_unitBox;
    int applied = 0, selections = 0, spinDeltas = 0, drawn = 0;
    CString status;

    // The units must be in the list before the base class runs, because its data exchange selects
    // the entry matching m_unit. The box is fetched by number since m_unitBox is bound in that
    // same exchange.
    BOOL OnInitDialog() override {
        auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_UNIT));
        for (const char* u : {"microSec", "milliSec", "Sec"}) units->AddString(u);
        return CDialog::OnInitDialog();
    }
    // Serves both directions, with pDX telling which. Each range check directly follows the
    // transfer of its own value, so a refusal points at the right control. A failure ends the
    // exchange there, leaving later members untouched.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_UNIT, m_unitBox);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 0, 100);
        DDX_Text(pDX, IDC_SCALE, m_scale);
        DDV_MinMaxFloat(pDX, m_scale, 0.0f, 100.0f);
        DDX_CBString(pDX, IDC_UNIT, m_unit);
        DDX_Check(pDX, IDC_ALL, m_all);
        // Names the first button of the group; the others are found through the group marks in the
        // template.
        DDX_Radio(pDX, IDC_TX, m_tx);
    }
    void OnApply() { ++applied; }
    void OnNamesChanged() { ++selections; }
    // The header is the first part of the larger structure, which is why the cast is valid for
    // this notification code. A result of 0 lets the spin control make the change.
    void OnSpin(NMHDR* hdr, LRESULT* result) {
        spinDeltas += reinterpret_cast<NMUPDOWN*>(hdr)->iDelta;
        *result = 0;
    }
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item) override {
        // Other owner-drawn identifiers are ignored, so the count stands for the swatch by itself.
        if (id != IDC_SWATCH) return;
        ++drawn;
        item->pDC->FillSolidRect(&item->rcItem, RGB(200, 30, 30));
    }
    // The pointer in lParam has to stay valid for the length of the call, after which the text has
    // been copied. The answer is wParam plus one, so 41 gives 42.
    LRESULT OnStatus(WPARAM wParam, LPARAM lParam) {
        status = *reinterpret_cast<const CString*>(lParam);
        return static_cast<LRESULT>(wParam) + 1;
    }
};

// Ties a notification code and control number to a method. What is not listed goes on to CDialog.
BEGIN_MESSAGE_MAP(CFormatDlg, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_LBN_SELCHANGE(IDC_NAMES, OnNamesChanged)
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnSpin)
ON_MESSAGE(WM_USER + 1, OnStatus)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

// Records the dragged edges and the widths of its size changes.
class CSizingDlg : public CDialog {
public:
    // Borrows the format template for its size, with none of the other class's exchange or
    // handlers.
    CSizingDlg() : CDialog(IDD_FORMAT) {}
    std::vector<UINT> sides;
    std::vector<int> widths;
    void OnSizing(UINT side, LPRECT) override { sides.push_back(side); }
    void OnSize(UINT, int cx, int) override { widths.push_back(cx); }
};

} // namespace

// Follows the values both ways: members to controls, edits by the script, then controls to members
// when OK is clicked.
TEST(CDialog, DataExchangeFillsControlsAndReadsThemBackOnOk) {
    CFormatDlg dlg;
    test::QueueModal([](CWnd& w) {
        // The script receives the window being run, which is the dialog above, so the cast holds.
        auto& d = static_cast<CFormatDlg&>(w);
        CString s;
        d.GetDlgItemText(IDC_COUNT, s);
        EXPECT_EQ(s, "7");
        d.GetDlgItemText(IDC_SCALE, s);
        EXPECT_EQ(s, "1.5");
        EXPECT_EQ(d.m_unitBox.GetCurSel(), 0) << "\"microsec\" selects \"microSec\"";
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_TY), BST_CHECKED);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_TX), BST_UNCHECKED);
        test::Type(d, IDC_COUNT, "42");
        test::Type(d, IDC_SCALE, "0.25");
        // Index 2 is \"Sec\", as the units keep the order in which they were added.
        test::Choose(d, IDC_UNIT, 2);
        test::Click(d, IDC_TZ);
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_TY), BST_UNCHECKED) << "a radio button unchecks its group";
        // The box starts checked from m_all = 1, so one click leaves 0.
        test::Click(d, IDC_ALL);
        test::Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_count, 42);
    // A quarter is exact in binary, so plain equality works.
    EXPECT_EQ(dlg.m_scale, 0.25f);
    EXPECT_EQ(dlg.m_unit, "Sec");
    EXPECT_EQ(dlg.m_all, 0);
    EXPECT_EQ(dlg.m_tx, 2);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_unitBox.m_hWnd, nullptr) << "the bound member lost the control with the dialog";
}

// Typed values, the message expected and the count left in the member afterwards. Text that does
// not parse leaves 7, while 101 parses and is stored before the range check refuses it. When the
// scale is at fault, the count of 5 has already been read.
TEST(CDialog, ARefusalKeepsTheDialogOpenWithTheFrameworksMessage) {
    struct Case {
        const char* count;
        const char* scale;
        const char* message;
        int countKept;
    } cases[] = {
        {"2.5", "1", "Please enter an integer.", 7},
        {"12abc", "1", "Please enter an integer.", 7},
        {"101", "1", "Please enter an integer between 0 and 100.", 101},
        {"5", "100.5", "Please enter a number between 0 and 100.", 5},
        {"5", "1,5", "Please enter a number.", 5},
    };
    for (const Case& c : cases) {
        CFormatDlg dlg;
        // Starts false, so a script that never ran would also fail the test.
        bool stillOpen = false;
        test::QueueModal([&](CWnd& w) {
            auto& d = static_cast<CFormatDlg&>(w);
            test::Type(d, IDC_COUNT, c.count);
            test::Type(d, IDC_SCALE, c.scale);
            test::Click(d, IDOK);
            // Captured here since the handle is gone once DoModal returns.
            stillOpen = d.m_hWnd != nullptr && !d.IsEnded();
            EXPECT_EQ(d.m_count, c.countKept) << "members read before the failure keep their values";
            // The refused OK leaves the dialog running, and this is what ends it.
            test::Click(d, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.count << " " << c.scale;
        EXPECT_TRUE(stillOpen);
        // Exactly one message is expected, which also shows that the exchange stopped at the first
        // failure.
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{c.message}) << c.count << " " << c.scale;
        // Messages add up across dialogs, so the next row needs an empty list.
        seam::ClearMessages();
    }
}

// The box is a drop-down list and cannot hold text of its own. With nothing selected, OK
// overwrites the member \"week\" with empty text.
TEST(CDialog, AComboTextNoEntryBeginsWithSelectsNothingAndReadsBackEmpty) {
    CFormatDlg dlg;
    dlg.m_unit = "week";
    test::QueueModal([](CWnd& w) {
        auto& d = static_cast<CFormatDlg&>(w);
        EXPECT_EQ(d.m_unitBox.GetCurSel(), CB_ERR);
        test::Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_unit, "");
}

// A missing template is reported before a script is wanted, so no exception comes. With a template
// but no script DoModal throws, and the window must be gone all the same.
TEST(CDialog, ADialogWithoutTemplateAnswersMinusOneAndAnUnscriptedOneThrows) {
    CDialog none(4999);
    EXPECT_EQ(none.DoModal(), -1);
    EXPECT_EQ(none.m_hWnd, nullptr);
    CFormatDlg dlg;
    EXPECT_THROW(dlg.DoModal(), seam::UnansweredDialog);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(CDialog, MessageMapsRouteNotificationsAndSentMessages) {
    CFormatDlg dlg;
    test::QueueModal([](CWnd& w) {
        auto& d = static_cast<CFormatDlg&>(w);
        test::Click(d, IDC_APPLY);
        test::Click(d, IDC_APPLY);
        auto* names = static_cast<CListBox*>(d.GetDlgItem(IDC_NAMES));
        // The list sorts itself into Alpha, Bravo, charlie, delta, so \"charlie\" is found at 2
        // whatever its case. \"char\" fails, as the whole text has to match.
        for (const char* n : {"delta", "Alpha", "charlie", "Bravo"}) names->AddString(n);
        CString first;
        names->GetText(0, first);
        EXPECT_EQ(first, "Alpha") << "sorted without regard to case";
        EXPECT_EQ(names->FindStringExact(-1, "CHARLIE"), 2);
        EXPECT_EQ(names->FindStringExact(-1, "char"), LB_ERR);
        names->SetCurSel(1);
        EXPECT_EQ(d.selections, 0) << "a programmatic selection sends nothing";
        // Choosing as a user would sends the notification that SetCurSel above did not.
        test::Choose(d, IDC_NAMES, 3);
        EXPECT_EQ(d.selections, 1);
        EXPECT_EQ(names->GetCurSel(), 3);

        auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_SPIN));
        spin->SetRange(0, 10);
        spin->SetPos(4);
        // One click is one step up: the delta is 1 and the position goes from 4 to 5.
        test::Click(d, IDC_SPIN);
        EXPECT_EQ(d.spinDeltas, 1);
        EXPECT_EQ(spin->GetPos(), 5);

        const CString text = "Reading line 12";
        // SendMessage returns after the handler has finished, so passing the address of a local
        // string is sound.
        EXPECT_EQ(d.SendMessage(WM_USER + 1, 41, reinterpret_cast<LPARAM>(&text)), 42);
        EXPECT_EQ(d.status, "Reading line 12");

        auto* tree = static_cast<CTreeCtrl*>(d.GetDlgItem(IDC_TREE));
        HTREEITEM doc = tree->InsertItem("Document", 1, 2, TVI_ROOT, TVI_LAST);
        HTREEITEM layerB = tree->InsertItem("Layer B", 3, 3, doc, TVI_LAST);
        // TVI_FIRST puts this item ahead of Layer B, though it was inserted later. The sibling
        // checks below depend on that.
        HTREEITEM layerA = tree->InsertItem("Layer A", 3, 3, doc, TVI_FIRST);
        EXPECT_EQ(tree->GetChildItem(doc), layerA);
        EXPECT_EQ(tree->GetNextSiblingItem(layerA), layerB);
        EXPECT_EQ(tree->GetParentItem(layerB), doc);
        tree->SetCheck(layerB, TRUE);
        EXPECT_TRUE(tree->GetCheck(layerB));
        EXPECT_FALSE(tree->GetCheck(layerA));
        EXPECT_TRUE(tree->EnsureVisible(layerB));
        RECT r;
        EXPECT_TRUE(tree->GetItemRect(layerB, &r, TRUE));
        EXPECT_GT(r.right, r.left);
        int image = 0, selected = 0;
        tree->GetItemImage(doc, image, selected);
        // An item has one image for its normal state and another for when it is selected; the
        // document was given 1 and 2.
        EXPECT_EQ(selected, 2);
        tree->DeleteItem(layerA);
        // Document and Layer B remain, so the count covers every level and not the root items
        // alone.
        EXPECT_EQ(tree->GetCount(), 2u);
        test::Click(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.applied, 2);
}

// The pane is created and destroyed while its parent's script runs. The second half moves a dialog
// and looks at which edges it reports.
TEST(CDialog, AModelessPaneLivesInItsParentAndReportsTheDraggedEdge) {
    CFormatDlg host;
    test::QueueModal([](CWnd& w) {
        CFormatDlg pane;
        ASSERT_TRUE(pane.Create(IDD_FORMAT, &w));
        EXPECT_TRUE(pane.m_hWnd != nullptr);
        EXPECT_EQ(pane.GetParent(), &w);
        // Destroyed by hand before the local object goes out of scope and before its parent
        // closes.
        pane.DestroyWindow();
        EXPECT_EQ(pane.m_hWnd, nullptr);
        test::Click(w, IDCANCEL);
    });
    host.DoModal();

    CSizingDlg sizing;
    test::QueueModal([](CWnd& w) {
        // The rectangle is read once, and the three moves below are worked out from this first
        // position.
        RECT r;
        w.GetWindowRect(&r);
        // The left edge stays and the width grows by 30, so the right edge is the one dragged.
        w.MoveWindow(r.left, r.top, r.right - r.left + 30, r.bottom - r.top);
        // The left edge goes out by 10 and the width is 40 over the start, so the right edge stays
        // at +30 and the left one has moved.
        w.MoveWindow(r.left - 10, r.top, r.right - r.left + 40, r.bottom - r.top);
        // Left and width are as before and the height grows by 20, leaving the bottom edge.
        w.MoveWindow(r.left - 10, r.top, r.right - r.left + 40, r.bottom - r.top + 20);
        test::Click(w, IDCANCEL);
    });
    sizing.DoModal();
    // Looks for the edge anywhere in the record, so further size reports do not break the test.
    EXPECT_NE(std::find(sizing.sides.begin(), sizing.sides.end(), static_cast<UINT>(WMSZ_RIGHT)), sizing.sides.end());
    EXPECT_NE(std::find(sizing.sides.begin(), sizing.sides.end(), static_cast<UINT>(WMSZ_LEFT)), sizing.sides.end());
    EXPECT_NE(std::find(sizing.sides.begin(), sizing.sides.end(), static_cast<UINT>(WMSZ_BOTTOM)), sizing.sides.end());
    EXPECT_FALSE(sizing.widths.empty());
}

TEST(CDialog, APictureOfATemplateDialog) {
    CFormatDlg dlg;
    std::string path = (kst::test::OutputDir() / "mfc_template_dialog.png").string();
    bool saved = false;
    test::QueueModal([&](CWnd& w) {
        static_cast<CListBox*>(w.GetDlgItem(IDC_NAMES))->AddString("Waveform 1");
        // Taking the picture makes the controls paint, which is also what brings the owner-drawn
        // button to OnDrawItem.
        saved = test::GrabToPng(w, path);
        test::Click(w, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(saved);
    EXPECT_GT(dlg.drawn, 0) << "the owner-drawn button was drawn by its dialog";
}

namespace {
// A 2 x 1 picture in the BMP format (24 bits, bottom-up rows of 8 bytes).
std::vector<unsigned char> twoPixelBmp() {
    // Two pixels of three bytes make 6, and the format pads a row to a multiple of four, hence the
    // 8 bytes a row.
    std::vector<unsigned char> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                    1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    return b;
}
const std::vector<unsigned char> pictureBytes = twoPixelBmp();
// Holds a pointer into the vector above, so that vector must be built first and never change.
// Definitions in one file are initialised from top to bottom, which gives the right order.
const PictureResource picture139 = {139, pictureBytes.data(), pictureBytes.size()};
PictureRegistration pictureRegistration(&picture139);
} // namespace

// Number 139 is registered above and 140 is not, so one loads and the other gives null.
TEST(Pictures, IconsOfAModuleFillImageListsByAppendingOrReplacing) {
    HICON icon = LoadIcon(AfxGetInstanceHandle(), 139);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(AfxGetInstanceHandle(), 140), nullptr);
    HICON searched = LoadIcon(nullptr, 139);
    EXPECT_NE(searched, nullptr) << "found through the resource search order";
    // An icon loaded here belongs to the caller, who has to destroy it.
    DestroyIcon(searched);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, 0, 2, 2));
    // Index -1 appends, so into an empty list the icon lands at 0 and the next Add gives 1. Index
    // 0 is replaced in place, and 5 is beyond the end and refused, leaving two images.
    EXPECT_EQ(images.Replace(-1, icon), 0);
    EXPECT_EQ(images.Add(icon), 1);
    EXPECT_EQ(images.Replace(0, icon), 0);
    EXPECT_EQ(images.Replace(5, icon), -1);
    EXPECT_EQ(images.GetImageCount(), 2);
    DestroyIcon(icon);
}

namespace {
// Shares the number 4300 with a template of the test library, so the current module decides which
// one is found.
const DialogTemplate programPage = {4300, "Program page", 120, 60, nullptr, 8, {{1000, "EDIT", "program", 7, 7, 60, 12, 0}}};
DialogTemplateRegistration programPageRegistration(&programPage);
} // namespace

TEST(DialogTemplates, TheCurrentResourceModuleChoosesWhoseTemplateAPageIsMadeFrom) {
    EXPECT_STREQ(FindDialogTemplate(4300)->caption, "Program page");
    // The handle is kept because it applies to the whole program; left switched, later dialogs
    // would come from the library.
    const HINSTANCE old = AfxGetResourceHandle();
    AfxSetResourceHandle(wintestlib::Module());
    EXPECT_STREQ(FindDialogTemplate(4300)->caption, "Library page");
    CDialog dlg(4300);
    // The edit text tells whose template made the page: \"program\" for this one, \"library\" for
    // the other. The handle must therefore stay switched until DoModal returns.
    test::QueueModal([](CWnd& w) {
        CString text;
        w.GetDlgItemText(1000, text);
        EXPECT_EQ(text, "library");
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "a script that leaves the dialog open cancels it";
    AfxSetResourceHandle(old);
    EXPECT_STREQ(FindDialogTemplate(4300)->caption, "Program page");
    EXPECT_EQ(FindDialogTemplate(4301), nullptr);
}
