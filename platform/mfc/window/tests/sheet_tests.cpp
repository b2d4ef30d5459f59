// Property sheets: the page protocol of a modal sheet and a modeless sheet.
#include "mfc/controls.h"
#include "mfc/seam.h"
#include "mfc/sheet.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

// The pages can share IDC_VALUE because a control is looked up by id within its own page.
enum { IDD_PAGE_A = 4200, IDD_PAGE_B = 4201, IDD_PAGE_C = 4202, IDC_VALUE = 1100 };

const DialogTemplate pageA = {IDD_PAGE_A, "General", 200, 120, nullptr, 8,
                              {{IDC_STATIC, "STATIC", "Value", 7, 9, 40, 8, 0}, {IDC_VALUE, "EDIT", "", 50, 7, 60, 12, 0}}};
const DialogTemplate pageB = {IDD_PAGE_B, "Geometry", 200, 120, nullptr, 8, {{IDC_VALUE, "EDIT", "", 50, 7, 60, 12, 0}}};
const DialogTemplate pageC = {IDD_PAGE_C, "Normalisation", 200, 120, nullptr, 8, {{IDC_VALUE, "EDIT", "", 50, 7, 60, 12, 0}}};
// Objects in one file are built in order and destroyed in reverse, so the templates above must
// stay above the registrations that point to them.
DialogTemplateRegistration regA(&pageA), regB(&pageB), regC(&pageC);

// Counts what the sheet asks of it; its answers are set by the test.
class CTestPage : public CPropertyPage {
public:
    // The page keeps only the pointer, so the log must outlive it. Pages given the same log record
    // their calls in one common order.
    explicit CTestPage(UINT id, std::vector<std::string>* log, const char* name) : CPropertyPage(id), log_(log), name_(name) {}
    int value = 0;
    bool leave = true, apply = true;
    int inits = 0, actives = 0, applies = 0;
    BOOL OnInitDialog() override {
        ++inits;
        log_->push_back(name_ + ".init");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        ++actives;
        log_->push_back(name_ + ".active");
        return TRUE;
    }
    BOOL OnKillActive() override {
        log_->push_back(name_ + ".kill");
        // The call is logged before the answer, so a refusal shows up too. With leave false the
        // base is not called, and the edit is neither read nor complained about.
        return leave && CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override {
        ++applies;
        log_->push_back(name_ + ".apply");
        // The base is not called, so the flag alone decides the answer.
        return apply;
    }
    // The int member selects the whole-number overload, which is what refuses "2.5" in the test
    // below.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_VALUE, value); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

} // namespace

TEST(CPropertySheet, PagesAreMadeOnceActivatedEachTimeAndAskedToLeaveAndApply) {
    std::vector<std::string> log;
    CTestPage a(IDD_PAGE_A, &log, "a"), b(IDD_PAGE_B, &log, "b"), c(IDD_PAGE_C, &log, "c");
    CPropertySheet sheet("Descriptor");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    // Queued before DoModal, because that call does not return until the sheet has ended.
    test::QueueModal([&](CWnd& w) {
        auto& s = static_cast<CPropertySheet&>(w);
        EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.active"}));
        EXPECT_TRUE(s.SetActivePage(1));
        EXPECT_TRUE(s.SetActivePage(0));
        EXPECT_TRUE(s.SetActivePage(1));
        EXPECT_EQ(a.inits, 1);
        EXPECT_EQ(b.inits, 1);
        // Page b was shown by the first and third switch: two activations, one init.
        EXPECT_EQ(b.actives, 2);
        EXPECT_FALSE(c.IsMade()) << "a page never shown is not made";

        // A page that refuses to leave keeps the sheet on it, for OK too.
        b.leave = false;
        EXPECT_FALSE(s.SetActivePage(0));
        EXPECT_EQ(s.GetActiveIndex(), 1);
        // OK asks the active page to leave before it applies any page, so b's refusal leaves
        // a.applies at 0.
        s.PressButton(PSBTN_OK);
        EXPECT_EQ(a.applies, 0);
        EXPECT_TRUE(s.m_hWnd != nullptr);
        b.leave = true;

        // A page whose data does not read refuses with the framework's message.
        test::Type(b, IDC_VALUE, "2.5");
        EXPECT_FALSE(s.SetActivePage(0));
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{"Please enter an integer."});
        // Without a readable number b would refuse the OK below as well. This 12 is the value
        // checked after DoModal.
        test::Type(b, IDC_VALUE, "12");

        // A page that refuses to apply keeps the sheet open on it.
        a.apply = false;
        log.clear();
        s.PressButton(PSBTN_OK);
        // Applying runs in page order and stops at the first refusal, so b.apply is missing. The
        // sheet then moves from b to a, which logs a.active but no second a.init.
        EXPECT_EQ(log, (std::vector<std::string>{"b.kill", "a.apply", "a.active"}));
        EXPECT_EQ(s.GetActiveIndex(), 0);
        a.apply = true;
        log.clear();
        s.PressButton(PSBTN_OK);
        EXPECT_EQ(log, (std::vector<std::string>{"a.kill", "a.apply", "b.apply"})) << "the pages made so far, in order";
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The page objects outlive their windows, so the value read from the edit can still be
    // checked.
    EXPECT_EQ(b.value, 12);
    EXPECT_FALSE(a.IsMade());
}

TEST(CPropertySheet, CancelAppliesNothingAndNoApplyLeavesTheButtonOut) {
    std::vector<std::string> log;
    CTestPage a(IDD_PAGE_A, &log, "a"), b(IDD_PAGE_B, &log, "b");
    CPropertySheet sheet("Descriptor");
    // Set before DoModal, since the flag decides which buttons the sheet is made with.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    const std::string path = (kst::test::OutputDir() / "mfc_property_sheet.png").string();
    test::QueueModal([&](CWnd& w) {
        auto& s = static_cast<CPropertySheet&>(w);
        EXPECT_EQ(s.GetDlgItem(ID_APPLY_NOW), nullptr);
        EXPECT_NE(s.GetDlgItem(IDOK), nullptr);
        s.SetActivePage(1);
        EXPECT_TRUE(test::GrabToPng(s, path));
        test::Click(s, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Both pages had been shown by then, so the zero comes from Cancel and not from a page that
    // was never made.
    EXPECT_EQ(a.applies + b.applies, 0);
}

namespace {
// A modeless sheet that follows its pages' changes when idle and destroys
// itself on Cancel.
class CToolSheet : public CPropertySheet {
public:
    CToolSheet() : CPropertySheet("Properties") {}
    int idles = 0;
    bool destroyed = false;
    void OnCancel() override { DestroyWindow(); }
    // The sheet lives on the test's stack, so this only records the call and must not delete the
    // object.
    void PostNcDestroy() override { destroyed = true; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KICKIDLE) {
            ++idles;
            // The button can be absent, as with PSH_NOAPPLYNOW. Its state follows the active page
            // alone.
            if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->EnableWindow(GetActivePage()->IsModified());
            return 0;
        }
        return CPropertySheet::WindowProc(message, wParam, lParam);
    }
};
} // namespace

TEST(CPropertySheet, AModelessSheetIsAWindowOfItsParentReachedAs12321AndEndsByItsOwnCancel) {
    std::vector<std::string> log;
    CTestPage a(IDD_PAGE_A, &log, "a");
    CToolSheet sheet;
    sheet.AddPage(&a);
    ASSERT_TRUE(sheet.Create(nullptr));
    EXPECT_TRUE(sheet.IsModeless());
    // 12321 is 0x3021, the value of ID_APPLY_NOW.
    CWnd* apply = sheet.GetDlgItem(12321);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->IsWindowEnabled());
    a.SetModified(TRUE);
    // SetModified(TRUE) enables the button at once, with no idle message in between.
    EXPECT_TRUE(apply->IsWindowEnabled());
    a.SetModified(FALSE);
    test::Idle(sheet);
    EXPECT_GE(sheet.idles, 1);
    const int before = sheet.idles;
    test::Pump();
    EXPECT_GT(sheet.idles, before) << "the event loop sends the idle message before it waits";
    EXPECT_FALSE(apply->IsWindowEnabled());
    // The click reaches OnCancel, which destroys the window and so leads to PostNcDestroy.
    test::Click(sheet, IDCANCEL);
    EXPECT_TRUE(sheet.destroyed);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(a.m_hWnd, nullptr);
    EXPECT_EQ(a.applies, 0);
}
