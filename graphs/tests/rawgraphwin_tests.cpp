// The raw-data graph window: plots per line, Lin/Log scales, zoom remembered
// per line, and Close while a process runs.
#include "graphs/xGraphLegend.h"
#include "graphs/xGraphWin.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSketchPad.h"
#include "powerpp/menu.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xNoteWin.h"
#include "surveydata/AxisRange.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_print.h"
#include "xvt/xvt_seam.h"

#include "SurveyFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using kst::test::SurveyFile;
using kst::test::SurveyRow;

namespace {

// A document that records the commands of the graph-window protocol.
struct RecordingDoc : CDocument {
    using CDocument::CDocument;
    BOOLEAN DoCommand(long command, void* data) override {
        static const std::set<long> kept = {kVertLogCmd, kVertLinCmd, kHorLogCmd,       kHorLinCmd,
                                            kZLogCmd,    kZLinCmd,    kReplotLinesCmd,  kTerminateProcessCmd,
                                            kGraphCloseCmd};
        if (!kept.count(command)) return CDocument::DoCommand(command, data);
        commands.push_back(command);
        data_.push_back(data);
        return TRUE;
    }
    std::vector<long> commands;
    std::vector<void*> data_;
};

// Plots stacked down the sketch pad, one per line; counts the re-plots.
struct TestGraphWin : xGraphWin {
    TestGraphWin(CDocument* doc, const CRect& frame) : xGraphWin(doc, frame, "raw data") {}
    CRect GetPlotFrame(xMLine&) override {
        const float top = 90 + 220.0f * static_cast<float>(GetGraphCount());
        return CRect(90, top, 500, top + 120);
    }
    void Replot() override { ++replots; }
    int replots = 0;
};

// Two east-west lines of 11 records, three channels each; line 20 is flown
// westwards.
std::vector<kst::fixture::LineSpec> Lines() {
    kst::fixture::Rows a, b;
    for (int i = 0; i <= 10; ++i) {
        const float f = static_cast<float>(i);
        a.push_back(SurveyRow(100 + f, 1000 + 100 * f, 500, {f, 2 * f, 10 + f}));
        b.push_back(SurveyRow(200 + f, 2000 - 100 * f, 900, {10 - f, 5, f * f}));
    }
    return {{10, a}, {20, b}};
}

struct RawGraphWinTest : testing::Test {
    pp::test::AppFixture fx;
    SurveyFile survey{Lines(), 3};
    RecordingDoc* doc = new RecordingDoc(fx.app());
    TestGraphWin* win = new TestGraphWin(doc, CRect(20, 20, 820, 620));
    RawGraphWinTest() {
        xvt::seam::ClearPosted();
        win->SetLayout(1, 0, 1, 1, kGraphToolbarSize, 5, 5);
        win->AddZoomButtons();
        win->AddHorScaleMenu(" H scale ");
        win->AddVertScaleMenu(" V scale ");
        win->AddZScaleMenu("V scale");
        // Callers set the initial scales, without redrawing.
        win->SetHorLogScale(0, 0);
        win->SetVertLogScale(0, 0);
        win->SetZLogScale(0, 0);
        win->SetDataKindAndRange(109, 14, 12);
        win->SetProfileAxisType(xProfileAxisType("West-East"));
    }
    ~RawGraphWinTest() override {
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    // What a process document does for each line: ask the range, plot it.
    xPlot* Plot(xMLine& line) {
        float a = 0, b = 0;
        win->GetSampleRange(line, a, b);
        xPlot* p = win->PlotLine(line);
        win->AppendGraph(p);
        return p;
    }
    std::vector<xPlot*> PlotAll() {
        std::vector<xPlot*> out;
        for (int n : {10, 20}) {
            auto line = survey.Line(n);
            out.push_back(Plot(*line));
            out.back()->SetId(n);
        }
        return out;
    }
    CMenuItem* Item(long tag) const { return win->GetMenuBar()->FindItem(tag); }
    // Whether the toolbar button acts (a button's own state, not its view's).
    bool Enabled(long id) const {
        auto* b = dynamic_cast<xButton*>(win->FindControl(id));
        return b && b->IsEnabled();
    }
};

TEST_F(RawGraphWinTest, PlotsEveryLineOverItsWholeRange) {
    auto line = survey.Line(20);
    xPlot* p = Plot(*line);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetEnclosure(), win->GetSketchPad());
    EXPECT_EQ(std::string(p->CView::GetTitle().data()), "RawData (TzRz)");
    // The items are taken in order, whichever was given first.
    EXPECT_EQ(p->GetFirstColumn(), 12);
    EXPECT_EQ(p->GetLastColumn(), 14);
    EXPECT_EQ(p->GetFirstIndex(), 0);
    EXPECT_EQ(p->GetLastIndex(), 10);
    float a = 0, b = 0;
    AxisRangeOfLine(*line, a, b, 1);
    EXPECT_EQ(p->GetWStartX(), a);
    EXPECT_EQ(p->GetWEndX(), b);
    EXPECT_EQ(win->GetGraph(0), p);
}

// Before a component is set the title names the undefined one.
TEST_F(RawGraphWinTest, WithoutAComponentTheTitleShowsTheUndefinedOne) {
    TestGraphWin* other = new TestGraphWin(doc, CRect(20, 20, 820, 620));
    other->SetLayout(1, 0, 1, 1, kGraphToolbarSize, 5, 5);
    EXPECT_EQ(other->GetDataKind(), 100);
    auto line = survey.Line(10);
    float a = 0, b = 0;
    other->GetSampleRange(*line, a, b);
    xPlot* p = other->PlotLine(*line);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->CView::GetTitle().data()), "RawData (\?\?\?\?)");
    other->Close();
}

TEST_F(RawGraphWinTest, ScaleButtonsAndMenusSwitchAndTellTheDocument) {
    struct Case {
        long tag, command;   // the menu item and the command it sends
        std::int16_t (*flag)(const xGraphWin*);
        std::int16_t want;
        long logTag, linearTag;
    };
    auto hor = [](const xGraphWin* w) { return w->IsHorizontalLog(); };
    auto vert = [](const xGraphWin* w) { return w->IsVerticalLog(); };
    auto z = [](const xGraphWin* w) { return w->IsZLog(); };
    const Case cases[] = {
        {kVertLogTag, kVertLogCmd, vert, 1, kVertLogTag, kVertLinearTag},
        {kVertLinearTag, kVertLinCmd, vert, 0, kVertLogTag, kVertLinearTag},
        {kHorLogTag, kHorLogCmd, hor, 1, kHorLogTag, kHorLinearTag},
        {kHorLinearTag, kHorLinCmd, hor, 0, kHorLogTag, kHorLinearTag},
        {kZLogTag, kZLogCmd, z, 1, kZLogTag, kZLinearTag},
        {kZLinearTag, kZLinCmd, z, 0, kZLogTag, kZLinearTag},
    };
    int replots = 0;
    for (const Case& c : cases) {
        doc->commands.clear();
        pp::test::MenuCommand(win, c.tag);
        EXPECT_EQ(c.flag(win), c.want) << c.tag;
        EXPECT_EQ(doc->commands, std::vector<long>{c.command}) << c.tag;
        EXPECT_EQ(doc->data_.back(), static_cast<void*>(win)) << c.tag;
        EXPECT_EQ(win->replots, ++replots);
        // The item of the scale in use is disabled, the other one enabled.
        EXPECT_EQ(Item(c.logTag)->IsEnabled(), c.want == 0) << c.tag;
        EXPECT_EQ(Item(c.linearTag)->IsEnabled(), c.want == 1) << c.tag;
    }
    // The toolbar buttons send the same commands.
    auto* log = dynamic_cast<xButton*>(win->FindToolbarControl(kVertLogCmd));
    auto* lin = dynamic_cast<xButton*>(win->FindToolbarControl(kVertLinCmd));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(lin, nullptr);
    EXPECT_TRUE(log->IsEnabled());
    EXPECT_FALSE(lin->IsEnabled());
    doc->commands.clear();
    pp::test::Click(log);
    EXPECT_EQ(win->IsVerticalLog(), 1);
    EXPECT_EQ(doc->commands, std::vector<long>{kVertLogCmd});
    EXPECT_FALSE(log->IsEnabled());
    EXPECT_TRUE(lin->IsEnabled());
    // An inactive button's caption is grey, an active one's black.
    auto captionColour = [](xButton* b) {
        pp::test::DrawRecord rec(b);
        rec.Redraw();
        for (const auto& op : rec.OfKind(xvt::test::DrawOp::Kind::Text)) return op.fore & 0xFFFFFF;
        return COLOR(0xFFFFFFFF);
    };
    EXPECT_EQ(captionColour(log), COLOR_GRAY & 0xFFFFFF);
    EXPECT_EQ(captionColour(lin), COLOR_BLACK & 0xFFFFFF);
    // Setting the initial scale redraws nothing.
    win->SetHorLogScale(1, 0);
    EXPECT_EQ(win->replots, replots + 1);
    EXPECT_EQ(std::string(win->GetMenuBar()->FindSubmenu(kZScaleMenuTag)->GetTitle().data()), "V scale");
}

TEST_F(RawGraphWinTest, AZoomIsRememberedPerLineUntilRestored) {
    std::vector<xPlot*> plots = PlotAll();
    xSketchPad* pad = win->GetSketchPad();
    // A band across the first plot's middle.
    const CRect f = plots[0]->GetFrameRect();
    const float x0 = f.left + f.Width() * 0.4f, x1 = f.left + f.Width() * 0.6f;
    doc->commands.clear();
    win->DoCommand(kZoomInCmd);
    pp::test::MouseDown(pad, CPoint(x0, f.top + 10));
    pp::test::MouseMove(pad, CPoint(x1, f.top + 60));
    pp::test::MouseUp(pad, CPoint(x1, f.top + 60));
    ASSERT_EQ(doc->commands, std::vector<long>{kReplotLinesCmd});
    EXPECT_EQ(doc->data_[0], static_cast<void*>(win));
    EXPECT_EQ(win->GetZoomedFlag(), 1);
    ASSERT_EQ(win->GetZoomRecordCount(), 2);
    const xGraphZoomRecord* r = win->FindZoomRecord(10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetComponentId(), 109);
    EXPECT_EQ(r->GetAxisCode(), 1);
    EXPECT_EQ(r->GetXStart(), plots[0]->GetWStartX());
    EXPECT_EQ(r->GetXEnd(), plots[0]->GetWEndX());
    // The band in the line's world.
    EXPECT_FLOAT_EQ(r->GetWorldRect().GetLeft(), plots[0]->ViewToWorldX(r->GetPadRect().left));
    EXPECT_FLOAT_EQ(r->GetWorldRect().GetRight(), plots[0]->ViewToWorldX(r->GetPadRect().right));
    EXPECT_GT(r->GetWorldRect().GetLeft(), 1350);
    EXPECT_LT(r->GetWorldRect().GetRight(), 1650);

    auto line = survey.Line(10);
    float a = 0, b = 0;
    win->GetSampleRange(*line, a, b);
    EXPECT_EQ(win->GetFirstSample(), 4);
    EXPECT_EQ(win->GetLastSample(), 6);
    EXPECT_EQ(a, 1400);
    EXPECT_EQ(b, 1600);
    // A second zoom of a line replaces its record.
    win->SetZoomRecord(new xGraphZoomRecord(xWorldRect(1000, 0, 1100, 1), CRect(0, 0, 2, 2), 10, 109, 12, 14, 1, 0,
                                            1000, 2000, CRect()));
    EXPECT_EQ(win->GetZoomRecordCount(), 2);
    win->GetSampleRange(*line, a, b);
    EXPECT_EQ(a, 1000);
    EXPECT_EQ(b, 1100);

    doc->commands.clear();
    pp::test::MenuCommand(win, kRestoreZoomTag);
    EXPECT_EQ(win->GetZoomRecordCount(), 0);
    EXPECT_EQ(win->GetZoomedFlag(), 0);
    EXPECT_EQ(doc->commands, std::vector<long>{kReplotLinesCmd});
    win->GetSampleRange(*line, a, b);
    EXPECT_EQ(a, 1000);
    EXPECT_EQ(b, 2000);
}

TEST_F(RawGraphWinTest, EscapeCancelsASelectionAndATinyZoomIsTwoPixels) {
    PlotAll();
    xSketchPad* pad = win->GetSketchPad();
    win->DoCommand(kZoomInCmd);
    pp::test::MouseDown(pad, CPoint(200, 100));
    pp::test::MouseMove(pad, CPoint(260, 150));
    pp::test::Key(win, 27);
    pp::test::MouseUp(pad, CPoint(260, 150));
    EXPECT_EQ(win->GetZoomRecordCount(), 0);
    EXPECT_EQ(win->GetZoomedFlag(), 0);
    EXPECT_TRUE(doc->commands.empty());
    EXPECT_FALSE(win->GetRestoreZoomButton()->IsEnabled());

    win->Zoom(CRect(200, 100, 200, 100));
    const xGraphZoomRecord* r = win->FindZoomRecord(20);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetPadRect(), CRect(200, 100, 202, 102));
}

TEST_F(RawGraphWinTest, OneSampleBecomesTwoInsideTheLine) {
    auto line = survey.Line(10);
    // Both ends on record 3: records 3 and 4.
    win->ComputeSampleRange(*line, 1310, 1290, 1);
    EXPECT_EQ(win->GetFirstSample(), 3);
    EXPECT_EQ(win->GetLastSample(), 4);
    auto* note = dynamic_cast<xNoteWin*>(CApplication::GetApplication()->GetTaskDocument()->FindWindow(kNoteWindowId));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetTimer() != 0, true);
    // Both on the last record: the one before it and the last.
    win->ComputeSampleRange(*line, 2000, 2100, 1);
    EXPECT_EQ(win->GetFirstSample(), 9);
    EXPECT_EQ(win->GetLastSample(), 10);
    win->ComputeSampleRange(*line, xGraphWin::kNotSet, xGraphWin::kNotSet, 1);
    EXPECT_EQ(win->GetFirstSample(), 0);
    EXPECT_EQ(win->GetLastSample(), 10);
    // Reversed, the larger end comes first.
    win->SetReversed(1);
    float a = 0, b = 0;
    win->GetSampleRange(*line, a, b);
    EXPECT_EQ(a, 2000);
    EXPECT_EQ(b, 1000);
}

// A line of one record and a line whose channels are all the undefined
// value draw, zoom and give sample ranges inside themselves, on linear and
// logarithmic scales, without a crash.
TEST_F(RawGraphWinTest, OneRecordAndUndefinedLinesDrawAndZoom) {
    kst::fixture::Rows one{SurveyRow(300, 1500, 700, {4, 5, 6})}, undefined;
    for (int i = 0; i < 5; ++i)
        undefined.push_back(SurveyRow(400 + static_cast<float>(i), 1000 + 100.0f * static_cast<float>(i), 800,
                                      {-32767, -32767, -32767}));
    SurveyFile odd({{30, one}, {40, undefined}}, 3);
    for (std::int16_t log : {0, 1}) {
        win->ClearGraphs(true);
        win->SetVertLogScale(log, 0);
        std::vector<xPlot*> plots;
        for (int n : {30, 40}) {
            auto line = odd.Line(n);
            xPlot* p = Plot(*line);
            ASSERT_NE(p, nullptr) << n;
            p->SetId(n);
            plots.push_back(p);
            float a = 0, b = 0;
            win->GetSampleRange(*line, a, b);
            EXPECT_GE(win->GetFirstSample(), 0) << n;
            EXPECT_LE(win->GetLastSample(), line->GetNRecords() - 1) << n;
            EXPECT_TRUE(std::isfinite(a) && std::isfinite(b)) << n;
        }
        win->Invalidate();
        pp::test::Pump(2);
        for (xPlot* p : plots) {
            pp::test::DrawRecord rec(p);
            rec.Redraw();
        }
        // A zoom across both keeps each line's range inside the line.
        const CRect f = plots[1]->GetFrameRect();
        win->Zoom(CRect(f.left + 10, plots[0]->GetFrameRect().top, f.left + f.Width() / 2, f.bottom));
        for (int n : {30, 40}) {
            auto line = odd.Line(n);
            float a = 0, b = 0;
            win->GetSampleRange(*line, a, b);
            EXPECT_GE(win->GetFirstSample(), 0) << n;
            EXPECT_LE(win->GetLastSample(), line->GetNRecords() - 1) << n;
        }
        win->RestoreZoom();
    }
}

TEST_F(RawGraphWinTest, GraphsCountFromEitherEnd) {
    std::vector<xPlot*> plots = PlotAll();
    EXPECT_EQ(win->GetGraph(0), plots[1]);
    EXPECT_EQ(win->GetGraph(1), plots[0]);
    EXPECT_EQ(win->GetGraph(2), nullptr);
    EXPECT_EQ(win->GetGraphAt(-3), plots[0]);
    EXPECT_EQ(win->GetGraphAt(7), plots[1]);
}

TEST_F(RawGraphWinTest, CloseWhileRunningAsksBeforeTerminating) {
    win->SetProcessRunning(1);
    EXPECT_FALSE(Item(kVertLogTag)->IsEnabled());
    EXPECT_FALSE(Item(kHorLinearTag)->IsEnabled());
    EXPECT_FALSE(Enabled(kGraphEditCmd));
    EXPECT_FALSE(Enabled(kZoomInCmd));
    // "Continue": nothing happens.
    xvt::seam::QueueAnswer(1);
    win->DoCommand(kGraphCloseCmd, win);
    EXPECT_TRUE(doc->commands.empty());
    EXPECT_EQ(win->GetStopFlag(), 0);
    EXPECT_FALSE(win->IsClosed());
    // "Terminate": the stop flag and 1218 to the document.
    xvt::seam::QueueAnswer(0);
    pp::test::Key(win, 27);
    EXPECT_EQ(doc->commands, std::vector<long>{kTerminateProcessCmd});
    EXPECT_EQ(doc->data_[0], nullptr);
    EXPECT_EQ(win->GetStopFlag(), 1);
    // A menu command clears the stop flag.
    pp::test::MenuCommand(win, 20003);
    EXPECT_EQ(win->GetStopFlag(), 0);

    // Not running: the controls come back and Close goes to the document.
    win->SetProcessRunning(0);
    EXPECT_TRUE(Item(kVertLogTag)->IsEnabled());
    EXPECT_FALSE(Item(kVertLinearTag)->IsEnabled());
    EXPECT_TRUE(Enabled(kGraphEditCmd));
    EXPECT_TRUE(Enabled(kZoomInCmd));
    EXPECT_FALSE(Enabled(kRestoreZoomCmd));
    doc->commands.clear();
    win->DoCommand(kGraphCloseCmd, win);
    EXPECT_EQ(doc->commands, std::vector<long>{kGraphCloseCmd});
    EXPECT_EQ(xvt::seam::PendingAnswers(), 0u);
}

// A larger window keeps the zoom area's share of the print area.
TEST_F(RawGraphWinTest, ResizingScalesTheZoomArea) {
    xSketchPad* pad = win->GetSketchPad();
    pad->SetAreaRect(CRect(10, 10, 210, 110));
    const CRect before = win->GetPrintArea()->GetFrame();
    win->SizeWindow(static_cast<int>(win->GetFrame().Width()) + 200, static_cast<int>(win->GetFrame().Height()) + 100);
    const CRect after = win->GetPrintArea()->GetFrame();
    ASSERT_GT(after.Width(), before.Width());
    EXPECT_NEAR(pad->GetAreaRect().Width(), 200 * after.Width() / before.Width(), 1e-3);
    EXPECT_NEAR(pad->GetAreaRect().Height(), 100 * after.Height() / before.Height(), 1e-3);
    EXPECT_EQ(pad->GetAreaRect().left, 10);
}

TEST_F(RawGraphWinTest, PictureOfTwoLinesWithALegend) {
    std::vector<xPlot*> plots = PlotAll();
    xGraphLegend* legend = xGraphWin::CreateChannelLegend(plots[0], 3);
    ASSERT_NE(legend, nullptr);
    win->SetWindowTitle("Raw data of lines 10 and 20");
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "raw_graph_window.png").string()));
    // The first line's curves are drawn inside its plot rectangle.
    pp::test::DrawRecord rec(plots[0]);
    rec.Redraw();
    const auto curves = rec.OfKind(xvt::test::DrawOp::Kind::Polyline);
    ASSERT_FALSE(curves.empty());

    // Printed at twice the screen's resolution, a curve's middle point lands
    // where the screen drawing scaled by the printer ratio puts it: the area
    // at the page's corner, its views 2 pixels in.
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 1800, 1800, 192);
    fx.app()->SetPrintRecord(rcd);
    pp::test::MenuCommand(win, 32008);
    ASSERT_GE(xvt_print_get_page_count(rcd), 1);
    XVT_IMAGE page = xvt_print_get_page_image(rcd, 0);
    ASSERT_NE(page, nullptr);
    xvt_image_write_bmp(page, (kst::test::OutputDir() / "raw_graph_window_printed.bmp").string().c_str());
    const CPoint g = win->GetPrintArea()->GetGlobalOrigin();
    const PNT mid = curves[0].pts[curves[0].pts.size() / 2];
    const int x = static_cast<int>(2 * (mid.h - g.x + 2)), y = static_cast<int>(2 * (mid.v - g.y + 2));
    bool inked = false;
    for (int dy = -3; dy <= 3 && !inked; ++dy)
        for (int dx = -3; dx <= 3 && !inked; ++dx)
            inked = (xvt_image_get_pixel(page, PNT{static_cast<short>(y + dy), static_cast<short>(x + dx)}) & 0xFFFFFF) !=
                    0xFFFFFF;
    EXPECT_TRUE(inked) << x << "," << y;
    xvt_image_destroy(page);
}

} // namespace
