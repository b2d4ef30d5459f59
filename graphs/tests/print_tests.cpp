// The print area: pagination, page breaks, drawing only the views that fit,
// the page setup check, footers and print jobs into a PDF file.
#include "graphs/tests/WindowTest.h"
#include "graphs/xAxis.h"
#include "graphs/xGraphFrame.h"
#include "graphs/xPrintPreview.h"
#include "graphs/xPrintWin.h"
#include "testsupport.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_print.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_test.h"

#include <algorithm>
#include <string>
#include <vector>

using kst::test::WindowTest;
using xvt::Gravity;

namespace {

// A view that records where it was drawn (global top) and on which window.
struct Probe : CView {
    Probe(CSubview* e, const CRect& f) : CView(e, f) {}
    void Draw(const CRect&) override {
        tops.push_back(GetGlobalFrame().top);
        wins.push_back(GetXVTWindow());
        CDrawingContext dc(this);
        dc.DrawRect(GetLocalFrame());
    }
    std::vector<float> tops;
    std::vector<WINDOW> wins;
};

// A box that records everything drawn on its window while it and its views
// draw: the page of a job, the preview's picture or the screen.
struct Recorder : CSubview {
    Recorder(CSubview* e, const CRect& f) : CSubview(e, f) {}
    void DoDraw(const CRect& clip) override {
        WINDOW w = GetXVTWindow();
        xvt::test::StartRecording(w, &ops);
        CSubview::DoDraw(clip);
        xvt::test::StopRecording(w);
    }
    std::vector<xvt::test::DrawOp> Of(xvt::test::DrawOp::Kind k) const {
        std::vector<xvt::test::DrawOp> r;
        for (const auto& op : ops)
            if (op.kind == k) r.push_back(op);
        return r;
    }
    std::vector<xvt::test::DrawOp> ops;
};

struct PrintTest : WindowTest {
    xPrintWin* area = new xPrintWin(win, CRect(10, 10, 410, 310), 200, 300);
};

std::vector<CRect> Pages(xPrintWin* a) {
    std::vector<CRect> r;
    for (const auto& p : a->GetPageSelection()) r.push_back(*p);
    return r;
}

} // namespace

TEST_F(PrintTest, PagesCoverTheFrameInRowsShortenedByTheTopReserve) {
    // A page of 200 x 350 logical pixels: rows of 300 (350 less the reserve).
    // The frame is exactly one page wide and one row tall, and pages are
    // made while their left (top) edge is not beyond the frame: 2 x 2.
    EXPECT_EQ(area->ScanForPrintPages(1, 1, CRect(0, 0, 200, 350)), 4);
    std::vector<CRect> p = Pages(area);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], CRect(-2, -2, 202, 302));
    EXPECT_EQ(p[1], CRect(198, -2, 402, 302));
    EXPECT_EQ(p[2], CRect(-2, 298, 202, 602));
    // A list that exists (a preview's selection) is kept as it is.
    area->GetPageSelection()[1]->SetSelected(0);
    EXPECT_EQ(area->ScanForPrintPages(2, 2, CRect(0, 0, 50, 50)), 4);
    EXPECT_EQ(area->GetPageSelection()[1]->IsSelected(), 0);
    area->ClearPrintSelection();
    // Printer pixels are taken to screen pixels by the scales.
    EXPECT_EQ(area->ScanForPrintPages(0.5f, 0.5f, CRect(0, 0, 500, 800)), 1);
    EXPECT_EQ(Pages(area)[0], CRect(-2, -2, 252, 352));
    EXPECT_EQ(xPrintWin::TopReserve(0), 0);
    EXPECT_EQ(xPrintWin::TopReserve(3), 50);
}

TEST_F(PrintTest, APageBreakMovesAboveACutViewOnlyAfterAViewThatFits) {
    auto* cut = new Probe(area, CRect(0, 250, 100, 350));
    CRect r(0, 0, 200, 300);
    EXPECT_EQ(area->AdjustPageBreak(area, r), 0);   // nothing before it fits
    EXPECT_EQ(r.bottom, 300);
    auto* first = new Probe(area, CRect(0, 10, 100, 60));
    area->PlaceBottomSubview(first);
    EXPECT_EQ(area->AdjustPageBreak(area, r), 1);
    EXPECT_EQ(r.bottom, 250);
    // Inside a container the same rule holds.
    auto* box = new CSubview(area, CRect(0, 0, 200, 400));
    area->RemoveSubview(first);
    area->RemoveSubview(cut);
    box->AddSubview(first);
    box->AddSubview(cut);
    r = CRect(0, 0, 200, 300);
    EXPECT_EQ(area->AdjustPageBreak(area, r), 1);
    EXPECT_EQ(r.bottom, 250);
    // A view cut by no more than 5 pixels counts as fitting.
    cut->Size(CRect(0, 250, 100, 305));
    r = CRect(0, 0, 200, 300);
    EXPECT_EQ(area->AdjustPageBreak(area, r), 0);
}

TEST_F(PrintTest, AdjustedDrawingLeavesViewsCutByMoreThanFivePixels) {
    const CPoint g = area->GetGlobalOrigin();
    // 40 pixels tall: 36 on the page is drawn, 34 is left to the next page.
    auto* drawn = new Probe(area, CRect(0, 64, 50, 104));
    auto* left = new Probe(area, CRect(60, 66, 110, 106));
    CRect page(g.x, g.y, g.x + 200, g.y + 100);
    EXPECT_EQ(area->DrawSubviewsAdjusted(area, page), 1);
    EXPECT_EQ(drawn->tops.size(), 1u);
    EXPECT_TRUE(left->tops.empty());
    // Nothing fits: nothing is drawn.
    drawn->Size(CRect(0, 70, 50, 110));
    EXPECT_EQ(area->DrawSubviewsAdjusted(area, page), 0);
}

TEST_F(PrintTest, AChangedPageSetupDropsThePreviewSelectionAndAsks) {
    EXPECT_EQ(area->CheckPageSetup(1000, 800, 0.16f, 0.16f), 1);
    area->ScanForPrintPages(1, 1, CRect(0, 0, 100, 100));
    ASSERT_TRUE(area->HasPrintSelection());
    // The same setup: the selection stays, nothing is asked.
    EXPECT_EQ(area->CheckPageSetup(1000, 800, 0.16f, 0.16f), 1);
    EXPECT_TRUE(area->HasPrintSelection());
    EXPECT_TRUE(xvt::seam::Texts(Gravity::Ask).empty());
    const std::string question =
        "Printer/Page setup has been changed since last PrintPreview was used.  Do you wish to proceed with new settings?";
    for (int answer : {1, 0}) {   // "No", then "Yes"
        area->ScanForPrintPages(1, 1, CRect(0, 0, 100, 100));
        xvt::seam::QueueAnswer(answer);
        EXPECT_EQ(area->CheckPageSetup(1100, 800, 0.16f, 0.16f), answer == 0 ? 1 : 0);
        EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Ask, question));
        EXPECT_FALSE(area->HasPrintSelection());
    }
}

TEST_F(PrintTest, FooterTexts) {
    EXPECT_EQ(std::string(xPrintWin::FooterPageText(2, 5).data()).rfind("Page 2 of  5     ", 0), 0u);
    EXPECT_GT(xPrintWin::FooterPageText(2, 5).length(), std::string("Page 2 of  5     ").size());
    std::vector<xvt::test::DrawOp> ops;
    xvt::test::StartRecording(win->GetXVTWindow(), &ops);
    area->DrawPageFooter(win, 1, 1, 2, 5);
    area->SetFooter(0);
    area->DrawPageFooter(win, 1, 1, 3, 5);
    xvt::test::StopRecording(win->GetXVTWindow());
    std::vector<std::string> texts;
    for (const auto& op : ops)
        if (op.kind == xvt::test::DrawOp::Text) texts.push_back(op.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Kestrane V 3.30-graphs");
    EXPECT_EQ(texts[1].rfind("Page 2 of  5", 0), 0u);
}

TEST_F(PrintTest, APrintJobPrintsTheTickedPagesEachBelowTheReserveButTheFirst) {
    kst::test::TempDir dir;
    const std::string pdf = dir.file("job.pdf");
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, pdf.c_str());
    fx.app()->SetPrintRecord(rcd);
    win->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    long ph = 0, pw = 0, vres = 0, hres = 0;
    ASSERT_TRUE(xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres));
    const float rowHeight = ph * 96.f / vres - xPrintWin::kTopReserve;
    // Two rows of one column: a probe near the top of each.
    area->SetVirtualFrame(100, rowHeight + 100);
    auto* top = new Probe(area, CRect(10, 20, 60, 40));
    auto* below = new Probe(area, CRect(10, rowHeight + 30, 60, rowHeight + 50));
    ASSERT_EQ(area->CheckPageSetup(ph, pw, 96.f / hres, 96.f / vres), 1);
    area->ScanForPrintPages(96.f / hres, 96.f / vres, CRect(0, 0, pw, ph));
    ASSERT_EQ(area->GetPageSelection().size(), 2u);
    EXPECT_TRUE(area->DoPrint(area->GetFrame()));
    EXPECT_EQ(xvt_print_get_page_count(rcd), 2);
    EXPECT_GT(kst::test::ReadBytes(pdf).size(), 500u);
    // Each probe drew on its own page, the second below the top reserve.
    ASSERT_FALSE(top->tops.empty());
    ASSERT_FALSE(below->tops.empty());
    EXPECT_FLOAT_EQ(top->tops.back(), 20 + 2);
    EXPECT_FLOAT_EQ(below->tops.back(), 30 + 2 + xPrintWin::kTopReserve);
    EXPECT_NE(top->wins.back(), win->GetXVTWindow());
    // The area is back in its window, where it was; the selection is spent.
    EXPECT_EQ(area->GetEnclosure(), win);
    EXPECT_EQ(area->GetFrame(), CRect(10, 10, 410, 310));
    EXPECT_FALSE(area->HasPrintSelection());
    EXPECT_EQ(top->GetFrame(), CRect(10, 20, 60, 40));

    // A page unticked in the preview is not printed.
    area->ScanForPrintPages(96.f / hres, 96.f / vres, CRect(0, 0, pw, ph));
    area->GetPageSelection()[0]->SetSelected(0);
    const std::size_t before = below->tops.size();
    const std::size_t topBefore = top->tops.size();
    EXPECT_TRUE(area->DoPrint(area->GetFrame()));
    EXPECT_EQ(xvt_print_get_page_count(rcd), 3);
    EXPECT_EQ(area->GetPagesQueued(), 1);
    EXPECT_EQ(below->tops.size(), before + 1);
    // The page keeps its own index: still drawn below the reserve.
    EXPECT_FLOAT_EQ(below->tops.back(), 30 + 2 + xPrintWin::kTopReserve);
    EXPECT_EQ(top->tops.size(), topBefore);
}

TEST_F(PrintTest, WithoutAValidPrintRecordNothingIsPrintedOrPreviewed) {
    fx.app()->SetPrintRecord(nullptr);
    auto* probe = new Probe(area, CRect(10, 20, 60, 40));
    // Without units the area does not print, and says nothing.
    EXPECT_FALSE(area->DoPrint(area->GetFrame()));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    win->AdoptUnits(std::make_unique<CUnits>());
    EXPECT_FALSE(area->DoPrint(area->GetFrame()));
    EXPECT_TRUE(probe->tops.empty());
    EXPECT_EQ(area->ShowPrintPreview(), 0);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>({"Invalid printer information.", "Invalid printer information."}));
}

TEST_F(PrintTest, AfterTheJobTheVirtualFrameHoldsJustItsViewsWithAMargin) {
    // Image pages of 794 x 1123 at the screen's 96 dpi: pages of 794 x 1073
    // screen pixels (1123 less the top reserve).
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 794, 1123, 96);
    fx.app()->SetPrintRecord(rcd);
    win->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    struct Case {
        float width, height;   // the virtual frame before the first job
        CRect far;             // a second view
        int first, second;     // pages printed by the first and the second job
    };
    const Case cases[] = {
        // Much larger than its views: 3 x 3 pages, then just the views.
        {2000, 3000, CRect(10, 60, 60, 80), 9, 1},
        // A view beyond the virtual frame, right of the first page: the
        // first job cuts only the frame, the next one takes the view in.
        {200, 300, CRect(900, 20, 950, 40), 1, 2},
    };
    // Enlarging to fit keeps a margin of 25 beyond the rectangle, once.
    area->EnlargeToFit(CRect(0, 0, 400, 100));
    EXPECT_EQ(area->GetVirtualFrame(), CRect(0, 0, 425, 300));
    for (const Case& c : cases) {
        auto* a = new xPrintWin(win, CRect(10, 10, 410, 310), c.width, c.height);
        auto* near = new Probe(a, CRect(10, 20, 60, 40));
        auto* far = new Probe(a, c.far);
        a->ScrollViews(CPoint(0, -10));
        const int before = xvt_print_get_page_count(rcd);
        EXPECT_TRUE(a->DoPrint(a->GetFrame()));
        EXPECT_EQ(xvt_print_get_page_count(rcd) - before, c.first) << c.width;
        // The views' right and bottom edges, 25 (the area's own margin) and
        // 5 on every side (30 more).
        const float right = std::max(near->GetFrame().right, far->GetFrame().right);
        const float bottom = std::max(near->GetFrame().bottom, far->GetFrame().bottom);
        EXPECT_EQ(a->GetVirtualFrame(), CRect(0, 0, right + 55, bottom + 55)) << c.width;
        // The origin goes back as far as the smaller frame lets it: the
        // frame is no taller than the area, so the views are unscrolled.
        EXPECT_EQ(a->GetScrollingOrigin(), CPoint(0, 0));
        EXPECT_EQ(near->GetFrame(), CRect(10, 20, 60, 40));
        const std::size_t farDrawn = far->tops.size();
        EXPECT_TRUE(a->DoPrint(a->GetFrame()));
        EXPECT_EQ(xvt_print_get_page_count(rcd) - before, c.first + c.second) << c.width;
        EXPECT_EQ(far->tops.size(), farDrawn + 1) << c.width;
        // The second job leaves the frame as it found it.
        EXPECT_EQ(a->GetVirtualFrame(), CRect(0, 0, right + 55, bottom + 55)) << c.width;
        delete a;
    }
}

namespace {
// A recorder holding a graph frame with a horizontal axis, a box and a
// text of 10 points, in the print area.
struct Scene {
    Recorder* rec;
    xGraphText* text;
    explicit Scene(xPrintWin* area) {
        rec = new Recorder(area, CRect(20, 30, 320, 230));
        auto* frame = new xGraphFrame(rec, CRect(0, 0, 300, 200));
        frame->SetWorldFrame(xWorldRect(0, 100, 1000, 0));
        auto* axis = new xAxis(frame, xWorldPoint(0, 50, 0), xWorldPoint(1000, 50, 0));
        axis->SetStartValue(0);
        axis->SetEndValue(1000);
        axis->ShowTicks(1);
        axis->SetTickLength(4);
        axis->SetMinorTicks(0);
        axis->Arrange(3);
        new CRectangle(rec, CRect(40, 150, 140, 180));
        text = new xGraphText(rec, CPoint(60, 20), "Title");
        CEnvironment env;
        env.SetFont(CFont("helvetica", 0, 10));
        text->SetEnvironment(env, FALSE);
    }
    // The first axis point, the box's top-left and the text's place.
    struct Marks {
        PNT axis{}, box{}, text{};
        long textSize = 0;
    };
    Marks Take() const {
        Marks m;
        auto lines = rec->Of(xvt::test::DrawOp::Polyline);
        auto rects = rec->Of(xvt::test::DrawOp::Rect);
        auto texts = rec->Of(xvt::test::DrawOp::Text);
        for (const auto& op : lines)
            if (op.pts.size() > 2) m.axis = op.pts.front();
        for (const auto& op : rects)
            if (op.rect.right - op.rect.left > 20) m.box = PNT{op.rect.top, op.rect.left};
        for (const auto& op : texts)
            if (op.text == "Title") {
                m.text = op.pts.front();
                m.textSize = op.size;
            }
        return m;
    }
};

void ExpectNear(PNT got, float h, float v, float tolerance, const char* what) {
    EXPECT_NEAR(got.h, h, tolerance) << what;
    EXPECT_NEAR(got.v, v, tolerance) << what;
}
} // namespace

TEST_F(PrintTest, PrintingMapsTheScreenDrawingByThePrinterRatioOnceAndKeepsFontSizes) {
    Scene scene(area);
    // The screen: the recorder's views at their window places.
    scene.rec->ops.clear();
    area->DoDraw();
    const Scene::Marks screen = scene.Take();
    ASSERT_GT(screen.axis.h, 0);
    EXPECT_EQ(screen.textSize, 10);

    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 1400, 1400, 192);   // twice the screen's 96 dots per inch
    fx.app()->SetPrintRecord(rcd);
    win->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    scene.rec->ops.clear();
    ASSERT_TRUE(area->DoPrint(area->GetFrame()));
    ASSERT_EQ(xvt_print_get_page_count(rcd), 1);
    const Scene::Marks paper = scene.Take();
    // On the page the area stands at the corner, its views 2 pixels in (the
    // page grown by 2); every place is the screen's, from there, doubled.
    const CPoint g = area->GetGlobalOrigin();
    ExpectNear(paper.box, 2 * (screen.box.h - g.x + 2), 2 * (screen.box.v - g.y + 2), 1, "box");
    ExpectNear(paper.axis, 2 * (screen.axis.h - g.x + 2), 2 * (screen.axis.v - g.y + 2), 3, "axis line");
    EXPECT_NEAR(paper.text.h, 2 * (screen.text.h - g.x + 2), 2) << "text";
    // Points on the page: the font keeps its size.
    EXPECT_EQ(paper.textSize, 10);
    // The axis line is on the page's pixels where the mapping put it.
    XVT_IMAGE page = xvt_print_get_page_image(rcd, 0);
    ASSERT_NE(page, nullptr);
    const PNT mid{paper.axis.v, static_cast<short>(paper.axis.h + 100)};
    EXPECT_NE(xvt_image_get_pixel(page, mid) & 0xFFFFFF, COLOR_WHITE & 0xFFFFFF);
    xvt_image_write_bmp(page, (kst::test::OutputDir() / "graphs_printed_page.bmp").string().c_str());
    xvt_image_destroy(page);
}

// Axes and curves keep their points in window co-ordinates: they go with
// their views when the area scrolls, as boxes and texts do.
TEST_F(PrintTest, ScrollingTakesAxesAlongWithTheViews) {
    Scene scene(area);
    scene.rec->ops.clear();
    area->DoDraw();
    const Scene::Marks before = scene.Take();
    area->ScrollViews(CPoint(-15, -40));
    scene.rec->ops.clear();
    area->DoDraw();
    const Scene::Marks after = scene.Take();
    EXPECT_EQ(after.box.h, before.box.h - 15);
    EXPECT_EQ(after.box.v, before.box.v - 40);
    EXPECT_EQ(after.axis.h, before.axis.h - 15);
    EXPECT_EQ(after.axis.v, before.axis.v - 40);
}

// The preview reduces the page once, by its picture: the views draw on it
// at their page places with their own font sizes, as on the screen (the
// picture's scale is (kx, ky); GraphWinTest checks where the reduced
// drawing lands), so texts shrink with their frames.
TEST_F(PrintTest, ThePreviewDrawsThePageAtItsOwnSizeOnAPictureItReduces) {
    Scene scene(area);
    kst::test::TempDir dir;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, dir.file("preview.pdf").c_str());
    fx.app()->SetPrintRecord(rcd);
    bool ran = false;
    xvt::test::SetModalHandler([&](WINDOW w) {
        auto* p = dynamic_cast<PrintPreview*>(CWindow::FromXVT(w));
        ASSERT_NE(p, nullptr);
        ran = true;
        const float kx = p->GetHZoom();
        ASSERT_LT(kx, 1.0f);
        EXPECT_EQ(&p->GetPageUnits(), p->GetPageView()->GetPageUnits());
        EXPECT_FLOAT_EQ(p->GetPageUnits().GetHScreenMapping(), kx);
        EXPECT_FLOAT_EQ(p->GetPageUnits().GetHPrinterMapping(), 1);
        scene.rec->ops.clear();
        p->GetPageView()->DoDraw();
        const Scene::Marks m = scene.Take();
        // In the page's picture the recorder stands 2 pixels in (page 1);
        // nothing is reduced by units on top of the picture's scale.
        const CRect r = scene.rec->GetFrame();
        EXPECT_NEAR(m.box.h, r.left + 40, 1);
        EXPECT_NEAR(m.box.v, r.top + 150, 1);
        EXPECT_EQ(m.textSize, 10);
        EXPECT_NEAR(m.text.h, r.left + 60, 1);
        EXPECT_GT(m.axis.h, r.left);
        EXPECT_LT(m.axis.h, r.right);
        p->DoCommand(PrintPreview::kQuit);
    });
    EXPECT_EQ(area->ShowPrintPreview(), 1);
    xvt::test::SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
    scene.rec->ops.clear();
    area->DoDraw();
    EXPECT_EQ(scene.Take().textSize, 10);
}

// Rows of 350 on pages of 400 screen pixels: a page after the first is
// drawn 50 lower, and the whole of its row still lands on it, also with
// adjusted drawing; the first page shows nothing of the second row in the
// preview, as on paper.
TEST_F(PrintTest, EveryRowLandsWholeOnItsPageAndTheNextRowStaysOff) {
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 300, 400, 96);
    fx.app()->SetPrintRecord(rcd);
    win->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    area->SetVirtualFrame(250, 1000);
    CEnvironment red;
    red.SetBrushColor(COLOR_RED);
    red.SetPenColor(COLOR_RED);
    // Row 2 is the virtual band 348 .. 702: one box at its top, one at its
    // bottom.
    auto* top = new CRectangle(area, CRect(130, 355, 200, 375));
    auto* bottom = new CRectangle(area, CRect(10, 640, 60, 695));
    top->SetEnvironment(red, FALSE);
    bottom->SetEnvironment(red, FALSE);
    const auto isRed = [&](int page, int x, int y) {
        XVT_IMAGE image = xvt_print_get_page_image(rcd, page);
        if (!image) return false;
        const COLOR c = xvt_image_get_pixel(image, PNT{static_cast<short>(y), static_cast<short>(x)}) & 0xFFFFFF;
        xvt_image_destroy(image);
        return c == (COLOR_RED & 0xFFFFFF);
    };
    for (std::int16_t adjusted : {0, 1}) {
        area->SetAdjustedDrawing(adjusted);
        ASSERT_TRUE(area->DoPrint(area->GetFrame())) << adjusted;
        ASSERT_EQ(area->GetPagesPrinted(), 3);
        // On page 2 the lower box stands at 640 - 348 + 50 = 342 .. 397.
        EXPECT_TRUE(isRed(1, 30, 345)) << adjusted;
        EXPECT_TRUE(isRed(1, 30, 390)) << adjusted;
        EXPECT_TRUE(isRed(1, 165, 355 - 348 + 50 + 5)) << adjusted;
        // Page 1 ends with its row: nothing of row 2 under it.
        EXPECT_FALSE(isRed(0, 165, 362)) << adjusted;
    }

    area->SetAdjustedDrawing(0);
    bool ran = false;
    xvt::test::SetModalHandler([&](WINDOW w) {
        auto* p = dynamic_cast<PrintPreview*>(CWindow::FromXVT(w));
        ASSERT_NE(p, nullptr);
        ran = true;
        pp::test::Pump(2);
        const CRect g = p->GetPageView()->GetGlobalFrame();
        const auto shown = [&](float x, float y) {
            return xvt::test::PixelAt(w, static_cast<int>(g.left + x * p->GetHZoom()),
                                      static_cast<int>(g.top + y * p->GetVZoom())) &
                   0xFFFFFF;
        };
        EXPECT_EQ(shown(165, 362), COLOR_WHITE & 0xFFFFFF);
        p->DoCommand(PrintPreview::kNext);
        pp::test::Pump(2);
        const COLOR c = shown(165, 355 - 348 + 50 + 10);
        EXPECT_GT(c >> 16 & 0xFF, 0xC0u);   // reddish: the reduced box
        EXPECT_LT(c & 0xFF, 0x80u);
        p->DoCommand(PrintPreview::kQuit);
    });
    EXPECT_EQ(area->ShowPrintPreview(), 1);
    xvt::test::SetModalHandler(nullptr);
    EXPECT_TRUE(ran);
}

// The drawing record of a print job: each page's footer names the program,
// the version and the title, and counts the page among the pages queued.
TEST_F(PrintTest, EachPrintedPageCarriesItsFooterInTheDrawingRecord) {
    // Records what is drawn on the job's window once a page draws it.
    std::vector<xvt::test::DrawOp> ops;
    WINDOW job = nullptr;
    struct Recorder : CView {
        Recorder(CSubview* e, const CRect& f, std::vector<xvt::test::DrawOp>* o, WINDOW* j)
            : CView(e, f), ops(o), job(j) {}
        void Draw(const CRect&) override {
            if (GetXVTWindow() != *job) {
                *job = GetXVTWindow();
                xvt::test::StartRecording(*job, ops);
            }
        }
        std::vector<xvt::test::DrawOp>* ops;
        WINDOW* job;
    };
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 300, 400, 96);
    fx.app()->SetPrintRecord(rcd);
    win->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    area->SetTitle("Sections");
    area->SetVirtualFrame(250, 600);
    // A recorder at the top of each of the two rows of 350.
    new Recorder(area, CRect(10, 10, 60, 30), &ops, &job);
    new Recorder(area, CRect(10, 360, 60, 380), &ops, &job);
    ASSERT_TRUE(area->DoPrint(area->GetFrame()));
    ASSERT_EQ(area->GetPagesPrinted(), 2);
    std::vector<std::string> texts;
    for (const auto& op : ops)
        if (op.kind == xvt::test::DrawOp::Text) texts.push_back(op.text);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Kestrane V 3.30-Sections");
    EXPECT_EQ(texts[1].rfind("Page 1 of  2     ", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "Kestrane V 3.30-Sections");
    EXPECT_EQ(texts[3].rfind("Page 2 of  2     ", 0), 0u) << texts[3];
}
