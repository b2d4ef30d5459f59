// The library as its programs see it: its module and classes, its plain
// exports, messages raised inside it, property sheets with the point
// interpolator's page and the distributors' panes.
#include "glyptra/ColorScale.h"
#include "glyptra/DistributorDlg.h"
#include "glyptra/GDataSet.h"
#include "glyptra/GResources.h"
#include "glyptra/GlyptraDLL.h"

#include "mfc/app.h"
#include "mfc/controls.h"
#include "mfc/seam.h"
#include "mfc/sheet.h"
#include "mfc/testkit.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>

using namespace mfc;

namespace {

std::string Picture(const char* name) { return (kst::test::OutputDir() / name).string(); }

// A real dialog window stands in for the application's main window, because StatusInfo delivers
// its text as a window message and the receiver needs a message map. The template's controls play
// no part.
class CStatusWindow : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CStatusWindow() : CDialog(IDD_DISTRIBUTOR_LIN) {}
    LRESULT OnStatus(WPARAM w, LPARAM l) {
        // The message carries the address of a CString, so the text is copied at once and stays
        // readable after the sender's string is gone.
        texts.push_back(reinterpret_cast<const CString*>(l)->str());
        firstParameter = w;
        return 0;
    }
    std::vector<std::string> texts;
    // Starts at 99 so that the later check for 0 also proves that the handler ran and wrote the
    // parameter.
    WPARAM firstParameter = 99;
};
// The message number here has to match the one StatusInfo sends; with another number OnStatus
// would not run and texts would stay empty.
BEGIN_MESSAGE_MAP(CStatusWindow, CDialog)
ON_MESSAGE(WM_USER + 1, OnStatus)
END_MESSAGE_MAP()

struct EventLog : CGEventProcessor {
    // Keeps the codes alone, in order of arrival, so that a test can compare the whole sequence at
    // once, such as {600} after one Apply.
    void OnEvent(int code, CGEventGenerator*, const CString&, LPARAM) override { codes.push_back(code); }
    std::vector<int> codes;
};

} // namespace

TEST(GlyptraLibrary, ClassesModuleAndPlainExports) {
    // The classes are registered in the library's module and made by name.
    CRuntimeClass* c = CRuntimeClass::FromName("CGDDataSet");
    // ASSERT rather than EXPECT, because c is dereferenced below and a null class would crash the
    // run.
    ASSERT_EQ(c, RUNTIME_CLASS(CGDDataSet));
    // The address of a function inside the library tells which module holds it, so this ties
    // GlyptraInstance to the library; the next line shows that the program's own handle is a
    // different one.
    EXPECT_EQ(ModuleOf(reinterpret_cast<const void*>(&InitGlyptraDLL)), GlyptraInstance());
    EXPECT_NE(GlyptraInstance(), AfxGetInstanceHandle());
    // CreateObject returns a heap object that belongs to the caller; the unique_ptr deletes it at
    // the end of the test.
    std::unique_ptr<CObject> made(c->CreateObject());
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CGDData)));
    for (const char* name : {"CGDData", "CGDDataSetArray", "GFID", "CGDPropSheet", "CGDPropPage", "CGPointInterpolatorPP"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
    // Membership is checked, not position, so other modules may stand before or after the library
    // in the search order.
    const auto order = ResourceSearchOrder();
    EXPECT_NE(std::find(order.begin(), order.end(), GlyptraInstance()), order.end());
    EXPECT_NE(FindDialogTemplate(IDD_POINT_INTERPOLATOR), nullptr);

    // dlsym is given the plain names, so both functions must be exported with C linkage; a C++
    // mangled name would not be found and the result would be null.
    void* init = dlsym(RTLD_DEFAULT, "InitGlyptraDLL");
    void* status = dlsym(RTLD_DEFAULT, "StatusInfo");
    ASSERT_NE(init, nullptr);
    ASSERT_NE(status, nullptr);
    // The cast repeats the function's signature by hand and the compiler cannot check it, so a
    // change to the return type or parameters must be made here too.
    EXPECT_NE(reinterpret_cast<void* (*)()>(init)(), nullptr);
    // A message box raised inside the library reaches the seam's record.
    CColorScale scale;
    scale.SetMappingType(1, 1);
    EXPECT_TRUE(seam::WasShown("Quadratic Colour Distribution Not Implemented"));
}

TEST(GlyptraLibrary, StatusInfoNeedsAnApplicationAndAMainWindow) {
    StatusInfo("nobody listens");   // no application: nothing happens
    CWinApp app("GlyptraTest");
    StatusInfo("no window yet");
    CStatusWindow window;
    ASSERT_TRUE(window.Create(IDD_DISTRIBUTOR_LIN, nullptr));
    // The three calls go through the stages in turn: no application, an application without a
    // window, then both. The window is attached as late as this so that the second stage is real.
    app.m_pMainWnd = &window;
    StatusInfo("Loading 3 of 7");
    // One entry, not three: the two earlier texts were dropped and not kept for later delivery.
    EXPECT_EQ(window.texts, std::vector<std::string>{"Loading 3 of 7"});
    EXPECT_EQ(window.firstParameter, 0u);
    // The pointer is taken back before the window goes, so that the application does not hold the
    // address of a destroyed window.
    app.m_pMainWnd = nullptr;
    window.DestroyWindow();
}

TEST(GlyptraLibrary, PointInterpolatorModalSheetWithEachPane) {
    CGPointInterpolator ip;
    // The queued function runs while the modal sheet is open, inside EditProperties below, and
    // ends with the click that closes the sheet. It has to be queued before that call.
    mfc::test::QueueModal([&](CWnd& w) {
        auto& sheet = static_cast<CPropertySheet&>(w);
        // A failed ASSERT leaves the lambda only; the test body after EditProperties still runs.
        ASSERT_EQ(sheet.GetPageCount(), 1);
        auto* page = static_cast<CGPointInterpolatorPP*>(sheet.GetPage(0));
        ASSERT_EQ(page->Panes().size(), 3u);
        auto* types = static_cast<CComboBox*>(page->GetDlgItem(IDC_INTERPOLATION_TYPE));
        auto* modes = static_cast<CComboBox*>(page->GetDlgItem(IDC_CURVATURE_MODE));
        ASSERT_EQ(types->GetCount(), 3);
        ASSERT_EQ(modes->GetCount(), 2);
        EXPECT_TRUE(page->IsModified());   // the first activation
        const char* names[] = {"point_interpolator_linear.png", "point_interpolator_quadratic.png",
                               "point_interpolator_logarithmic.png"};
        // Each choice shows one pane and hides the other two: i = 1 gives hidden, shown, hidden.
        // The last round leaves type 2 chosen, which the edits of the logarithmic pane and the
        // index check after OK depend on.
        for (int i = 0; i < 3; ++i) {
            mfc::test::Choose(*page, IDC_INTERPOLATION_TYPE, i);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(page->Panes()[static_cast<std::size_t>(k)]->IsWindowVisible(), k == i);
            EXPECT_TRUE(mfc::test::GrabToPng(w, Picture(names[i])));
        }
        CDialog* log = page->Panes()[2];
        mfc::test::Click(*log, IDC_LOG_DECREASE);
        mfc::test::Type(*log, IDC_EXPONENT, "2.5");
        mfc::test::Choose(*page, IDC_CURVATURE_MODE, 1);
        // OK carries the edits of both the page and the pane to ip, where the checks below find
        // them: index 2, line segments, factor 2.5 and density flag 0.
        mfc::test::Click(w, IDOK);
    });
    EXPECT_EQ(ip.EditProperties(0), 1);
    EXPECT_EQ(ip.GetDistribIndex(), 2);
    EXPECT_EQ(ip.GetCurvatureMode(), CGPointInterpolator::CurvatureLineSegments);
    auto* log = static_cast<CDistributorLog*>(ip.GetDistributor(2));
    EXPECT_FLOAT_EQ(static_cast<float>(log->GetFactor()), 2.5f);
    EXPECT_EQ(log->GetIncreaseDensity(), 0);

    // Cancel: 0, nothing taken back even though the pages were edited.
    mfc::test::QueueModal([&](CWnd& w) {
        auto* page = static_cast<CGPointInterpolatorPP*>(static_cast<CPropertySheet&>(w).GetPage(0));
        mfc::test::Choose(*page, IDC_INTERPOLATION_TYPE, 0);
        mfc::test::Click(w, IDCANCEL);
    });
    EXPECT_EQ(ip.EditProperties(1), 0);
    // The page had type 0 chosen when the sheet was cancelled, yet the index is still the 2 of the
    // first run: a choice in the page does not reach the interpolator by itself.
    EXPECT_EQ(ip.GetDistribIndex(), 2);
}

TEST(GlyptraLibrary, TheExponentKeepsItsRange) {
    CGPointInterpolator ip;
    auto* log = static_cast<CDistributorLog*>(ip.GetDistributor(2));
    mfc::test::QueueModal([&](CWnd& w) {
        auto* page = static_cast<CGPointInterpolatorPP*>(static_cast<CPropertySheet&>(w).GetPage(0));
        auto* pane = static_cast<CDistributorLogDlg*>(page->Panes()[2]);
        mfc::test::Choose(*page, IDC_INTERPOLATION_TYPE, 2);
        // Builds the notification an up-down control sends before it moves. A positive delta
        // lowers the exponent by 0.01 and a negative one raises it: from 1.01, spin(1) would give
        // 1.00 and is refused, while spin(-1) gives 1.02.
        auto spin = [&](int delta) {
            NMUPDOWN n;
            n.hdr.idFrom = IDC_EXPONENT_SPIN;
            n.hdr.code = UDN_DELTAPOS;
            n.iDelta = delta;
            pane->SendMessage(WM_NOTIFY, IDC_EXPONENT_SPIN, reinterpret_cast<LPARAM>(&n));
        };
        mfc::test::Type(*pane, IDC_EXPONENT, "1.01");
        // Carries the typed text from the edit control into the pane's variable before the spin
        // step works on it.
        pane->UpdateData(TRUE);
        spin(1);   // 1.0 is not above 1.001
        EXPECT_FLOAT_EQ(pane->GetExponent(), 1.01f);
        spin(-1);
        EXPECT_FLOAT_EQ(pane->GetExponent(), 1.02f);
        mfc::test::Type(*pane, IDC_EXPONENT, "9.995");
        pane->UpdateData(TRUE);
        spin(-1);   // 10.005 is not below 10
        EXPECT_FLOAT_EQ(pane->GetExponent(), 9.995f);
        // A typed exponent out of range: the distributor keeps its factor.
        mfc::test::Type(*pane, IDC_EXPONENT, "12");
        // The command goes to the pane itself, not to the sheet, so the sheet stays open. The
        // factor is still 1.05 afterwards, so neither the 12 nor the earlier steps to 1.02 and
        // 9.995 reached the distributor.
        pane->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_DOUBLE_EQ(log->GetFactor(), 1.05);
        EXPECT_FALSE(seam::Texts().empty());
        mfc::test::Click(w, IDCANCEL);
    });
    EXPECT_EQ(ip.EditProperties(0), 0);
}

TEST(GlyptraLibrary, AModelessSheetClosesOnceWhicheverRoadClosesIt) {
    // Counts the calls of the hook, so that a closing reported twice would show as a number too
    // high.
    struct Counting : CGPointInterpolator {
        void OnDestroyPropSheet() override { ++told; }
        int told = 0;
    };
    // Declared outside the inner block because ip holds a pointer to it as event destination; it
    // must still exist when ip is destroyed with a sheet open.
    EventLog events;
    {
        Counting ip;
        ip.SetEventDestination(&events);
        ASSERT_TRUE(ip.ShowProperties(nullptr));
        EXPECT_EQ(ip.ShowProperties(nullptr), 0);   // one at a time
        EXPECT_EQ(ip.EditProperties(0), 0);         // no modal sheet while it is open
        CGDPropSheet* sheet = ip.GetPropSheet();
        ASSERT_TRUE(sheet);
        auto* page = static_cast<CGPointInterpolatorPP*>(sheet->GetPage(0));
        mfc::test::Choose(*page, IDC_INTERPOLATION_TYPE, 1);
        EXPECT_TRUE(mfc::test::GrabToPng(*sheet, Picture("point_interpolator_modeless.png")));
        // Apply commits without closing: the event arrives and the index changes while the sheet
        // stays usable for the click on Close.
        mfc::test::Click(*sheet, ID_APPLY_NOW);
        EXPECT_EQ(events.codes, std::vector<int>{600});
        EXPECT_EQ(ip.GetDistribIndex(), 1);
        // Closed by its own Close button.
        mfc::test::Click(*sheet, IDCANCEL);
        // The pointer has to be cleared on closing, or the next ShowProperties would be refused as
        // a second sheet.
        EXPECT_EQ(ip.GetPropSheet(), nullptr);
        EXPECT_EQ(ip.told, 1);
        // A new one opens; HideProperties closes it.
        ASSERT_TRUE(ip.ShowProperties(nullptr));
        ip.HideProperties(1);
        EXPECT_EQ(ip.GetPropSheet(), nullptr);
        EXPECT_EQ(ip.told, 2);
        // With no sheet open this does nothing, so the count stays at 2.
        ip.HideProperties(1);
        EXPECT_EQ(ip.told, 2);
        // The last one goes with its holder.
        ASSERT_TRUE(ip.ShowProperties(nullptr));
    }
}
