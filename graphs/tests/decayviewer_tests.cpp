// The interactive plot window and the decay viewer on a BIN file written
// here: a tab per component, the record at the current position drawn,
// Previous/Next at the ends, frequency-domain halves, moves driven by
// sliders and notifiers, a missing line, a picture.
#include "graphs/xDecayViewer.h"
#include "graphs/xInteractivePlotWin.h"
#include "graphs/xPlot.h"
#include "graphs/xSlidingBar.h"

#include "powerpp/powerpp.h"
#include "powerpp/splitter.h"
#include "powerpp/testkit.h"
#include "surveydata/tests/Fixtures.h"
#include "ui/xButton.h"
#include "ui/xFloatNotifier.h"
#include "graphs/xTabCtrl.h"
#include "ui/xTdiObjListValue.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_test.h"

#include "testsupport.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

using kst::fixture::Components;
using kst::test::TempDir;
using pp::test::AppFixture;

namespace {

constexpr std::int32_t kLine = 7;
constexpr int kRecords = 10;

// Components 102 and 109 (written as {109, 102}; the file keeps id order),
// `channels` channels each; record r has FID 100 + r, X 1000 + 10 r, and
// channel k of a component (r + 1) * 100 / (k + 1), plus 1000 for 109.
struct DecayFile {
    TempDir dir;
    std::string path = dir.file("decays.bin");
    int channels;
    explicit DecayFile(int n, int records = kRecords) : channels(n) {
        xMData w;
        w.DefineUniformLayout(n, Components({109, 102}), 0);
        const int width = w.xMFile::GetRecordLength();
        kst::fixture::Rows rows;
        for (int r = 0; r < records; ++r) {
            std::vector<float> row(static_cast<size_t>(width), 0.0f);
            row[0] = 100.0f + r;
            row[1] = 1000.0f + 10 * r;
            row[2] = 5000.0f;
            for (int k = 0; k < n; ++k) {
                row[static_cast<size_t>(6 + k)] = Value(r, k, 102);
                row[static_cast<size_t>(6 + n + k)] = Value(r, k, 109);
            }
            rows.push_back(row);
        }
        kst::fixture::WriteFile(w, path, {{kLine, rows}});
    }
    static float Value(int r, int k, int id) { return (r + 1) * 100.0f / (k + 1) + (id == 109 ? 1000.0f : 0.0f); }
    xMData* Open() const {
        auto* f = new xMData;
        f->OpenPath(path.c_str());
        return f;
    }
};

struct ViewerTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    std::unique_ptr<DecayFile> data;
    xDecayViewer* v = nullptr;
    xAnmDecayData* decays = nullptr;
    xAnmRefDecayData* ref = nullptr;
    std::unique_ptr<xMData> refFile;

    // The opening sequence of the section window: decays alone (1 pane) or
    // over the fit error (2).
    void Open(int panes, int channels = 5, std::int32_t frequencyDomain = 0, int records = kRecords) {
        data = std::make_unique<DecayFile>(channels, records);
        v = new xDecayViewer(doc, CRect(100, 100, 500, 700), "");
        v->CreateSplitter(panes);
        v->SetProfileAxis(xProfileAxisType(0));
        v->SetShowCursor(1);
        decays = new xAnmDecayData;
        decays->SetFrequencyDomain(frequencyDomain);
        decays->SetDataFile(data->Open(), 0);
        ASSERT_TRUE(decays->ReadLine(kLine));
        decays->SetSplitterIndex(0);
        decays->SetPaneIndex(0);
        v->AddDataSource(decays);
        if (panes == 2) {
            refFile.reset(data->Open());
            ref = new xAnmRefDecayData;
            ref->SetDataFile(refFile.get(), 1);
            ASSERT_TRUE(ref->ReadLine(kLine));
            ref->SetSplitterIndex(0);
            ref->SetPaneIndex(1);
            v->AddDataSource(ref);
        }
        v->SetTitle("Line 7");
        v->SetFirstIndex(0);
        v->SetLastIndex(records - 1);
        v->SetWStartX(100);
        v->SetWEndX(100.0f + static_cast<float>(records - 1));
        v->Redraw();
    }
    xTabCtrl* TabsOfPane(int pane) const {
        CSubview* p = v->GetSplitterAt(0)->GetPane(pane);
        return p->GetSubviews().empty() ? nullptr : dynamic_cast<xTabCtrl*>(p->GetSubviews().front());
    }
    static std::string Title(const xGraphFrame* g) {
        return g && g->GetTitleText() ? std::string(g->GetTitleText()->GetText().data()) : "";
    }
    ~ViewerTest() override {
        if (v && !v->IsClosed()) v->Close();
        pp::test::Pump();
    }
};

TEST_F(ViewerTest, ATabPerComponentInIdOrderAndTheFitErrorBelow) {
    Open(2);
    xTabCtrl* top = TabsOfPane(0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetNumTabs(), 2u);
    EXPECT_EQ(std::string(top->GetTab(1)->GetHeader()->GetTitle().data()), "TxRy");
    EXPECT_EQ(std::string(top->GetTab(2)->GetHeader()->GetTitle().data()), "TzRz");
    xTabCtrl* bottom = TabsOfPane(1);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom, v->GetTabCtrl());
    EXPECT_EQ(std::string(bottom->GetTab(1)->GetHeader()->GetTitle().data()), "FitError");
    // Decay plots: the component's channels of the record matrix, labelled
    // 1..n, with the component's id.
    ASSERT_EQ(decays->GetPlots().size(), 2u);
    xPlot* p = decays->GetPlots()[1];
    EXPECT_EQ(p->GetId(), 109);
    EXPECT_EQ(p->GetFirstColumn(), 11);
    EXPECT_EQ(p->GetLastColumn(), 15);
    EXPECT_EQ(p->GetXAxis()->GetLabels().front(), RWCString("1"));
    EXPECT_EQ(p->GetXAxis()->GetLabels().back(), RWCString("5"));
    EXPECT_EQ(Title(p->GetYAxis()), "Decay");
    // The whole line is reachable, so the scale is the line's.
    EXPECT_FLOAT_EQ(p->GetYHigh(), DecayFile::Value(kRecords - 1, 0, 109));
    EXPECT_FLOAT_EQ(p->GetYLow(), DecayFile::Value(0, 4, 109));
    // The fit error: item 6 over the records, X from FID.
    ASSERT_EQ(ref->GetPlots().size(), 1u);
    xPlot* fit = ref->GetPlots()[0];
    EXPECT_EQ(fit->GetId(), 6);
    EXPECT_EQ(Title(fit), "Fitting Error");
    EXPECT_EQ(fit->GetNumberOfPoints(), kRecords);
    EXPECT_FLOAT_EQ(fit->GetXLow(), 100);
    EXPECT_FLOAT_EQ(fit->GetXHigh(), 109);
    ASSERT_NE(ref->GetSlider(), nullptr);
    EXPECT_EQ(ref->GetSlider()->GetCommand(), kDecaySliderCmd);
    // Centred on the records both lines hold.
    v->SetFirstIndex(3);
    v->SetLastIndex(50);
    v->CenterIndex();
    EXPECT_EQ(v->GetFirstIndex(), 0);
    EXPECT_EQ(v->GetLastIndex(), kRecords - 1);
    EXPECT_EQ(v->GetSampleIndex(), (kRecords - 1) / 2);
    EXPECT_EQ(ref->GetRecordIndex(), (kRecords - 1) / 2);
}

TEST_F(ViewerTest, TheRecordAtThePositionIsDrawn) {
    Open(2);
    v->SetSample(103.2f);
    EXPECT_EQ(v->GetSampleIndex(), 3);
    EXPECT_EQ(decays->GetRecordIndex(), 3);
    // The position is the record's, and the fit-error slider shows it.
    EXPECT_FLOAT_EQ(v->GetPosition(), 103);
    EXPECT_FLOAT_EQ(ref->GetSlider()->GetValue(), 103);
    xPlot* p = decays->GetPlots()[0];
    EXPECT_EQ(Title(p), "FID 103");
    EXPECT_EQ(Title(ref->GetPlots()[0]), "FID 103");
    // Each point stands at its channel's value in record 3.
    ASSERT_EQ(p->GetPointCount(0), 5);
    const float top = p->GetEnclosure()->GetGlobalOrigin().y;
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(p->GetPoints(0)[static_cast<size_t>(k)].v, top + p->WorldToViewY(DecayFile::Value(3, k, 102)), 1)
            << k;
    // And the drawing has that polyline and an oval around each point.
    pp::test::DrawRecord rec(p);
    rec.Redraw();
    bool found = false;
    for (const auto& op : rec.OfKind(xvt::test::DrawOp::Polyline))
        if (op.pts.size() == 5 && op.pts[2].v == p->GetPoints(0)[2].v && op.pts[2].h == p->GetPoints(0)[2].h)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(rec.OfKind(xvt::test::DrawOp::Oval).size(), 5u);
}

TEST_F(ViewerTest, PreviousAndNextStopAtTheEnds) {
    Open(1);
    v->SetSample(100);
    ASSERT_EQ(v->GetSampleIndex(), 0);
    xButton* prev = v->GetPreviousButton();
    xButton* next = v->GetNextButton();
    EXPECT_FALSE(prev->IsEnabled());
    EXPECT_TRUE(next->IsEnabled());
    pp::test::Click(next);
    EXPECT_EQ(v->GetSampleIndex(), 1);
    EXPECT_TRUE(prev->IsEnabled());
    EXPECT_EQ(Title(decays->GetPlots()[0]), "FID 101");
    pp::test::Click(prev);
    pp::test::Click(prev);   // disabled at the first index
    EXPECT_EQ(v->GetSampleIndex(), 0);
    EXPECT_EQ(v->SetIndex(kRecords - 1), 0);
    EXPECT_FALSE(next->IsEnabled());
    pp::test::Click(next);
    EXPECT_EQ(v->GetSampleIndex(), kRecords - 1);
    // The current index again leaves the sources as they are.
    decays->SetRecordIndex(5);
    EXPECT_EQ(v->SetIndex(kRecords - 1), kRecords - 1);
    EXPECT_EQ(decays->GetRecordIndex(), 5);
    // Beyond the line: drawn at its last record, the index kept.
    v->SetLastIndex(20);
    v->SetIndex(15);
    v->RedrawAll();
    EXPECT_EQ(v->GetSampleIndex(), 15);
    EXPECT_EQ(decays->GetRecordIndex(), kRecords - 1);
    EXPECT_EQ(Title(decays->GetPlots()[0]), "FID 109");
    // "Close" closes the viewer.
    v->DoCommand(kDecayCloseCmd);
    EXPECT_TRUE(v->IsClosed());
    EXPECT_TRUE(v->GetSources().empty());
}

TEST_F(ViewerTest, FrequencyDomainHalvesLeaveAnOddLastChannelOut) {
    Open(1, 5, 1);
    ASSERT_EQ(decays->GetPlots().size(), 4u);
    xPlot* inph = decays->GetPlots()[0];
    xPlot* quad = decays->GetPlots()[1];
    EXPECT_EQ(inph->GetFirstColumn(), 6);
    EXPECT_EQ(inph->GetLastColumn(), 7);
    EXPECT_EQ(quad->GetFirstColumn(), 8);
    EXPECT_EQ(quad->GetLastColumn(), 9);   // channel 5 (column 10) in neither
    EXPECT_EQ(Title(inph->GetYAxis()), "InPh");
    EXPECT_EQ(Title(quad->GetYAxis()), "Quard");
    // Side by side, each over half the page.
    auto* halves = dynamic_cast<xScaledSubview*>(inph->GetEnclosure());
    ASSERT_NE(halves, nullptr);
    EXPECT_EQ(quad->GetEnclosure(), halves);
    const float half = halves->GetFrame().Width() / 2;
    EXPECT_FLOAT_EQ(quad->GetFrame().left - inph->GetFrame().left, half);
    // The halves scale with the page.
    CRect f = halves->GetFrame();
    f.right = f.left + 2 * f.Width();
    halves->Size(f);
    EXPECT_FLOAT_EQ(quad->GetFrame().left - inph->GetFrame().left, 2 * half);
}

TEST_F(ViewerTest, SlidersAndTheNotifierMoveTheRecord) {
    Open(2);
    // A slider of another window tied to the viewer.
    auto* other = new CWindow(doc, CRect(20, 20, 520, 320), "section");
    auto* graph = new xGraphFrame(other, CRect(0, 0, 500, 300));
    graph->SetPlotRect(CRect(50, 40, 450, 260));
    graph->SetXRange(100, 109);
    graph->SetYRange(0, 10);
    auto* bar = new xSlidingBar(graph);
    v->ConnectTo(bar);
    bar->MoveMarker(104);
    EXPECT_FLOAT_EQ(v->GetPosition(), 104);
    bar->MouseUp(CPoint(0, 0), 0, FALSE, FALSE);   // release: 1100013
    EXPECT_EQ(v->GetSampleIndex(), 4);
    EXPECT_EQ(Title(decays->GetPlots()[0]), "FID 104");
    EXPECT_FLOAT_EQ(ref->GetSlider()->GetValue(), 104);
    // The viewer's position moves the tied slider.
    v->SetSample(106);
    EXPECT_FLOAT_EQ(bar->GetValue(), 106);
    // The fit-error slider's release steps to the record under it.
    xSlidingBar* own = ref->GetSlider();
    own->MoveMarker(108);
    own->MouseUp(CPoint(0, 0), 0, FALSE, FALSE);
    EXPECT_EQ(v->GetSampleIndex(), 8);
    EXPECT_EQ(Title(decays->GetPlots()[0]), "FID 108");
    // The close protocol takes the viewer once, while it shows the cursor.
    xTdiObjListValue list(TRUE, bar, kCloseDependentsEvent);
    v->DoUpdateModel(0, kCloseDependentsEvent, &list);
    EXPECT_TRUE(list.Contains(v));
    xTdiObjListValue again(TRUE, bar, kCloseDependentsEvent);
    v->DoUpdateModel(0, kCloseDependentsEvent, &again);
    EXPECT_FALSE(again.Contains(v));
    v->Close();
    other->Close();
}

// The viewer's position is bound: closing the viewer takes away a slider
// tied to it that goes on request, and leaves the rest of its window.
TEST_F(ViewerTest, ClosingTheViewerTakesTheTiedSliderAway) {
    Open(2);
    auto* other = new CWindow(doc, CRect(20, 20, 520, 320), "section");
    auto* graph = new xGraphFrame(other, CRect(0, 0, 500, 300));
    graph->SetXRange(100, 109);
    auto* bar = new xSlidingBar(graph);
    bar->SetDetachFlags(1, 1);
    v->ConnectTo(bar);
    const std::size_t before = graph->GetSubviews().size();
    v->Close();
    EXPECT_TRUE(v->IsClosed());
    EXPECT_EQ(graph->GetSubviews().size(), before - 1);
    EXPECT_FALSE(other->IsClosed());
    other->Close();
}

TEST_F(ViewerTest, AMissingLineIsReportedAndDrawsNothing) {
    Open(1);
    xvt::seam::ClearPosted();
    auto* lost = new xAnmDecayData;
    lost->SetDataFile(data->Open(), 0);
    EXPECT_FALSE(lost->ReadLine(999));
    EXPECT_TRUE(xvt::seam::WasPosted(
        xvt::Gravity::Error, "Line 999 does not exist in this data set. Please select existing line and try again."));
    EXPECT_EQ(lost->GetLineNumber(), -1);
    v->AddDataSource(lost);
    lost->CreatePlots(v);
    lost->Redraw();
    EXPECT_TRUE(lost->GetPlots().empty());
    v->AddDataSource(nullptr);
    EXPECT_EQ(v->GetSources().size(), 2u);
}

// A BIN cut short in the middle of its line: the reader says so, and the
// viewer draws what it has without reading past the file.
TEST_F(ViewerTest, ADamagedFileGivesTheReadersMessageAndDrawsNoFurther) {
    Open(1);
    const auto size = std::filesystem::file_size(data->path);
    for (std::uintmax_t cut : {std::uintmax_t{7}, size / 2, size - 16}) {
        std::filesystem::resize_file(data->path, size - cut);
        xvt::seam::ClearPosted();
        auto* damaged = new xAnmDecayData;
        damaged->SetDataFile(data->Open(), 0);
        const bool read = damaged->ReadLine(kLine);
        // The reader's own message comes first.
        const auto posted = xvt::seam::PostedMessages();
        ASSERT_FALSE(posted.empty()) << cut;
        EXPECT_EQ(posted.front().text.rfind("xMFile::Error reading", 0), 0u) << posted.front().text;
        v->AddDataSource(damaged);
        damaged->CreatePlots(v);
        damaged->Redraw();
        for (std::int32_t i : {0, kRecords - 1, kRecords + 3}) {
            v->SetIndex(i);
            damaged->Redraw();
        }
        if (!read) { EXPECT_TRUE(damaged->GetPlots().empty()) << cut; }
        // Put the file back whole for the next cut.
        data = std::make_unique<DecayFile>(5);
    }
}

TEST_F(ViewerTest, Screenshot) {
    Open(2);
    v->SetSample(103);
    pp::test::Pump();
    const auto png = kst::test::OutputDir() / "decay_viewer.png";
    ASSERT_TRUE(pp::test::GrabToPng(v, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 0u);
    // The control column on the window's light grey.
    const float w = v->GetLocalFrame().Width();
    EXPECT_EQ(xvt::test::PixelAt(v->GetOwnXVTWindow(), static_cast<int>(w - 4), 10) & 0xFFFFFF, 0xC0C0C0u);
}

// --- the interactive plot window ------------------------------------------------------

struct PlotWinTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    xInteractivePlotWin* w = new xInteractivePlotWin(doc, CRect(50, 50, 450, 350), "plots");
    ~PlotWinTest() override {
        if (!w->IsClosed()) w->Close();
        pp::test::Pump();
    }
};

TEST_F(PlotWinTest, CursorModes) {
    WINDOW xw = w->GetOwnXVTWindow();
    EXPECT_EQ(w->GetCursorMode(), 0u);
    w->SetCursorMode(1);
    EXPECT_EQ(xvt_win_get_cursor(xw), 5150);
    w->SetCursorMode(6);   // kept, cursor unchanged
    EXPECT_EQ(w->GetCursorMode(), 6u);
    EXPECT_EQ(xvt_win_get_cursor(xw), 5150);
    w->SetCursorMode(4);
    EXPECT_EQ(xvt_win_get_cursor(xw), 5153);
    xvt_win_set_cursor(xw, CURSOR_ARROW);
    w->SetCursorMode(4);   // the same mode does not touch the cursor
    EXPECT_EQ(xvt_win_get_cursor(xw), CURSOR_ARROW);
}

TEST_F(PlotWinTest, WithoutSplitterOrTabsEverythingAnswersNothing) {
    EXPECT_EQ(w->GetSplitter(), nullptr);
    EXPECT_EQ(w->GetSplitterAt(0), nullptr);
    EXPECT_EQ(w->AddTab("A", true), nullptr);
    EXPECT_EQ(w->FindTab("A"), nullptr);
    EXPECT_EQ(w->GetTab(1), nullptr);
    EXPECT_EQ(w->FindPaneView(5), nullptr);
    EXPECT_TRUE(w->GetPaneRect(0).IsEmpty());
    EXPECT_EQ(w->CreateTabs(0, 0, MaxRect(), MaxRect()), nullptr);
}

TEST_F(PlotWinTest, SplittersFillTheAreaInsideTheMarginsAndCarryTabs) {
    w->SetMargins(10, 20, 70, 5);
    const CRect local = w->GetLocalFrame();
    CFixedSplitter* h = w->CreateHorizontalSplitter(3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetFrame(), CRect(12, 22, local.right - 72, local.bottom - 7));
    EXPECT_EQ(h->GetGlue(), ALLSTICKY);
    EXPECT_TRUE(PPCanCast<CHorizontalFixedSplitter>(h));
    CFixedSplitter* vs = w->CreateVerticalSplitter(2);
    EXPECT_TRUE(PPCanCast<CVerticalFixedSplitter>(vs));
    EXPECT_EQ(w->GetSplitter(), vs);
    EXPECT_EQ(w->GetPaneCount(), 5);
    EXPECT_EQ(w->GetSplitterAt(-1), nullptr);
    EXPECT_EQ(w->GetSplitterAt(2), nullptr);
    EXPECT_EQ(w->GetPaneRect(1), vs->GetPaneCreationSize(1));
    // Tabs over pane 1 of the first splitter, inset by 3.
    xTabCtrl* tabs = w->CreateTabs(0, 1, MaxRect(), MaxRect());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(w->GetSplitter(), h);
    EXPECT_EQ(tabs->GetEnclosure(), h->GetPane(1));
    CRect pane = h->GetPaneCreationSize(1);
    EXPECT_EQ(tabs->GetFrame(), CRect(3, 3, pane.Width() - 3, pane.Height() - 3));
    xTabPage* a = w->AddTab("A", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(w->FindTab("A"), a);
    EXPECT_EQ(w->GetTab(1), a);
    a->GetView()->SetId(77);
    EXPECT_EQ(w->FindPaneView(77), a->GetView());
    w->ClearSplitters();
    EXPECT_EQ(w->GetSplitter(), nullptr);
    EXPECT_EQ(w->GetPaneCount(), 0);
    EXPECT_EQ(w->AddTab("B", true), nullptr);
}

} // namespace

namespace {
// One channel per component, and a line of one record, draw without a
// fault, their points inside the plots.
TEST_F(ViewerTest, OneChannelAndOneRecordDraw) {
    for (int records : {kRecords, 1}) {
        Open(2, 1, 0, records);
        ASSERT_EQ(decays->GetPlots().size(), 2u);
        v->SetSample(105);
        EXPECT_EQ(v->GetSampleIndex(), records == 1 ? 0 : 5);
        pp::test::Pump();
        for (xPlot* p : {decays->GetPlots()[0], ref->GetPlots()[0]}) {
            ASSERT_GE(p->GetPointCount(0), 1);
            const CRect d = p->GetGlobalFrame();
            EXPECT_GE(p->GetPoints(0)[0].h, d.left);
            EXPECT_LE(p->GetPoints(0)[0].h, d.right);
            EXPECT_GE(p->GetPoints(0)[0].v, d.top);
            EXPECT_LE(p->GetPoints(0)[0].v, d.bottom);
        }
        v->Close();
        pp::test::Pump();
        v = nullptr;
    }
}
} // namespace
