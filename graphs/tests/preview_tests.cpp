// The print preview: the paper's fit, paging, the "(print)" flags the next
// print job follows, and the views going back to the print area on "Quit".
#include "graphs/tests/WindowTest.h"
#include "graphs/xPrintPreview.h"
#include "testsupport.h"
#include "ui/xButton.h"
#include "xvt/xvt_print.h"
#include "xvt/xvt_test.h"

#include <string>

using kst::test::WindowTest;

TEST(PrintPreviewFit, ThePaperKeepsThePageProportions) {
    struct Case {
        float room_w, room_h, aspect, w, h;
    };
    const Case cases[] = {
        {1000, 600, 0.5f, 300, 600},     // portrait, the height limits
        {200, 600, 0.5f, 200, 400},      // portrait, the width limits
        {1000, 500, 1.5f, 750, 500},     // landscape, the height limits: W' = H x a
        {900, 800, 1.5f, 900, 600},      // landscape, the width limits
    };
    for (const Case& c : cases) {
        float w = 0, h = 0;
        PrintPreview::FitPaper(c.room_w, c.room_h, c.aspect, w, h);
        EXPECT_FLOAT_EQ(w, c.w) << c.room_w << "x" << c.room_h << " " << c.aspect;
        EXPECT_FLOAT_EQ(h, c.h) << c.room_w << "x" << c.room_h << " " << c.aspect;
    }
}

TEST_F(WindowTest, ThePreviewPagesMarksPagesNotToPrintAndGivesTheViewsBack) {
    kst::test::TempDir dir;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, dir.file("preview.pdf").c_str());
    fx.app()->SetPrintRecord(rcd);
    long ph = 0, pw = 0, vres = 0, hres = 0;
    ASSERT_TRUE(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres));
    const float rowHeight = ph * 96.f / vres - xPrintWin::kTopReserve;

    auto* area = new xPrintWin(win, CRect(10, 10, 410, 310), 100, rowHeight + 100);
    area->SetTitle("Section");
    auto* box = new CRectangle(area, CRect(20, 30, 220, 130));
    auto* lower = new CRectangle(area, CRect(20, rowHeight + 20, 220, rowHeight + 60));
    area->ScrollViews(CPoint(0, -15));   // scrolled: the preview starts from the corner
    const CRect boxFrame = box->GetFrame();

    bool ran = false;
    xvt::test::SetModalHandler([&](WINDOW w) {
        auto* p = dynamic_cast<PrintPreview*>(CWindow::FromXVT(w));
        ASSERT_NE(p, nullptr);
        ran = true;
        EXPECT_EQ(std::string(p->GetTitle().data()), "PrintPreview: Section");
        ASSERT_EQ(p->GetPageCount(), 2);
        EXPECT_EQ(box->GetEnclosure(), p->GetPageView());
        EXPECT_EQ(std::string(p->GetPageText()->GetText().data()), "Page   1");
        EXPECT_FALSE(p->GetPreviousButton()->IsEnabled());
        EXPECT_TRUE(p->GetNextButton()->IsEnabled());
        EXPECT_TRUE(p->GetPrintBox()->IsSelected());
        EXPECT_GT(p->GetHZoom(), 0);
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(p, (kst::test::OutputDir() / "graphs_print_preview.png").string()));

        p->DoCommand(PrintPreview::kNext);
        EXPECT_EQ(p->GetCurrentPage(), 1);
        EXPECT_EQ(std::string(p->GetPageText()->GetText().data()), "Page   2");
        EXPECT_FALSE(p->GetNextButton()->IsEnabled());
        EXPECT_TRUE(p->GetPreviousButton()->IsEnabled());
        // The second page's view sits below the top reserve.
        EXPECT_FLOAT_EQ(lower->GetFrame().top, 20 + 2 + xPrintWin::kTopReserve);
        p->DoCommand(PrintPreview::kNext);   // past the end: stays
        EXPECT_EQ(p->GetCurrentPage(), 1);
        p->GetPrintBox()->Deselect();
        p->DoCommand(PrintPreview::kPrintFlag);
        p->DoCommand(PrintPreview::kPrevious);
        EXPECT_TRUE(p->GetPrintBox()->IsSelected());
        p->DoCommand(PrintPreview::kQuit);
    });
    EXPECT_EQ(area->ShowPrintPreview(), 1);
    xvt::test::SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
    // The views are back where they were, the selection stays for printing.
    EXPECT_EQ(box->GetEnclosure(), area);
    EXPECT_EQ(box->GetFrame(), boxFrame);
    EXPECT_EQ(area->GetPreview(), nullptr);
    ASSERT_EQ(area->GetPageSelection().size(), 2u);
    EXPECT_EQ(area->GetPageSelection()[0]->IsSelected(), 1);
    EXPECT_EQ(area->GetPageSelection()[1]->IsSelected(), 0);
    EXPECT_TRUE(area->DoPrint(area->GetFrame()));
    EXPECT_EQ(xvt_print_get_page_count(rcd), 1);
    EXPECT_FALSE(area->HasPrintSelection());
}
