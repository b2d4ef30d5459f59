// The CDI result windows headless: a pass over the dipole test system with
// "Show display" on opens the windows of the graph selection and draws
// every line into them; the commands redraw one window; closing the last
// one writes the output; a background ThinSheet file and a cross-component
// file are drawn in the draw-existing modes.
#include "cdi/xCdiOverlays.h"
#include "cdi/xCondRangeWin.h"
#include "cdi/xCondSectionWin.h"
#include "cdi/xCondaPrs.h"

#include "cdi/tests/ProcessFixture.h"
#include "core/xEventPump.h"
#include "graphs/xGraph.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSectionPlotWin.h"
#include "graphs/xImage.h"
#include "powerpp/menu.h"
#include "graphs/xPlot.h"
#include "ui/xFloatNotifier.h"
#include "ui/xLayoutView.h"
#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "graphs/xDecayViewer.h"
#include "graphs/xColorBar.h"
#include "graphs/xAxis.h"
#include "xvt/xvt_print.h"
#include "powerpp/application.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <cstdlib>
#include <cstring>

using kst::cdi_test::CdiProcess;
using G = xvt::Gravity;

namespace {

std::vector<std::string> Titles(xGraphWin* w) {
    std::vector<std::string> t;
    for (int i = 0; w && i < w->GetGraphCount(); ++i) t.emplace_back(w->GetGraphAt(i)->GetTitle().data());
    return t;
}

xGraphWin* Window(xCondaPrs& p, long id) { return dynamic_cast<xGraphWin*>(p.FindWindow(id)); }

void Grab(CWindow* w, const char* name) {
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / name).string())) << name;
}

class CdiWindows : public CdiProcess {
protected:
    // A CND of two lines (1010, 1020) of 40 records (or as many as given) at 31 levels 10 m
    // apart over a conductor in the middle of each line: discrete and
    // layered conductivities, conductances, fitted depth and penetration.
    void WriteCnd(bool background = false, std::int32_t basis = 0, std::int32_t layers = 0, int records = 40) {
        xMCond f;
        FloatArray depths(0, 30);
        for (int i = 0; i <= 30; ++i) depths(i) = 5.0f - 10.0f * static_cast<float>(i);
        f.SetNumberOfLayers(layers);
        f.SetLayout(depths, kst::fixture::Components({107, 109}));
        f.SetBasisType(basis);
        f.SetBackground(background ? 1 : 0);
        f.ResetRanges();
        std::vector<kst::fixture::LineSpec> lines;
        for (int l = 0; l < 2; ++l) {
            kst::fixture::LineSpec spec{1010 + 10 * l, {}};
            for (int k = 0; k < records; ++k) {
                std::vector<float> row(static_cast<std::size_t>(f.GetRecordLength()), 0.0f);
                const float x = 25.0f * static_cast<float>(k);
                row[0] = static_cast<float>(k + 1);
                row[1] = x;
                row[2] = 100.0f * static_cast<float>(l);
                row[3] = 5.0f - 0.1f * static_cast<float>(k % 7);
                row[4] = row[3] + 60.0f + static_cast<float>(k % 5);
                row[5] = x;
                row[9] = 2.0f + std::sin(0.2f * static_cast<float>(k));
                row[10] = 3.0f + std::cos(0.2f * static_cast<float>(k));
                row[11] = -20.0f - static_cast<float>(k);
                row[13] = -150.0f + static_cast<float>(k);
                for (int i = 0; i <= 30; ++i) {
                    const float d = 10.0f * static_cast<float>(i);
                    const float g = std::exp(-((x - 500) * (x - 500)) / 40000.0f - (d - 120) * (d - 120) / 3000.0f);
                    const float c = std::pow(10.0f, 0.5f + 2.0f * g);
                    row[static_cast<std::size_t>(f.GetBlockStart(0) + i)] = i > 28 ? -32767.0f : c;
                    row[static_cast<std::size_t>(f.GetBlockStart(1) + i)] = d < 100 ? 3.0f : d < 180 ? 80.0f : 5.0f;
                }
                spec.rows.push_back(row);
            }
            lines.push_back(spec);
        }
        kst::fixture::WriteFile(f, dir.file("T.CND"), lines);
    }
    // The project's raw file under the CND's lines: TzRx and TzRz with 20
    // channels each, then six extra items, item k of record r holding
    // 100 (k + 1) + r.
    void WriteBin() {
        xMData f;
        f.DefineUniformLayout(20, kst::fixture::Components({107, 109}), 6);
        const std::int32_t width = f.xMFile::GetRecordLength();
        std::vector<kst::fixture::LineSpec> lines;
        for (std::int32_t number : {1010, 1020}) {
            kst::fixture::LineSpec spec{number, {}};
            for (int r = 0; r < 40; ++r) {
                std::vector<float> row(static_cast<std::size_t>(width), 0.0f);
                row[0] = static_cast<float>(r + 1);
                row[1] = 25.0f * static_cast<float>(r);
                row[4] = 60.0f;
                row[5] = row[1];
                for (int c = 0; c < 40; ++c) row[static_cast<std::size_t>(6 + c)] = 100.0f / static_cast<float>(c % 20 + 1);
                for (int k = 0; k < 6; ++k)
                    row[static_cast<std::size_t>(f.GetNumberOfColumns() + k)] = 100.0f * static_cast<float>(k + 1) + static_cast<float>(r);
                spec.rows.push_back(row);
            }
            lines.push_back(spec);
        }
        kst::fixture::WriteFile(f, dir.file("T.BIN"), lines);
    }
    // Six user items with a position in the descriptor's data format.
    void AddUserItems() {
        std::stringstream text;
        text << std::ifstream(dir.file("T.DSC")).rdbuf();
        std::string s = text.str();
        s.insert(s.rfind("----------------------"),
                 "mag           3   1   \nvlf1          4   1   \nvlf2          5   1   \n"
                 "gamma         6   1   \nrad1          7   1   \nrad2          8   1   \n");
        std::ofstream(dir.file("T.DSC")) << s;
        CloseEMDescriptor();
    }
    // The CND drawn as it is (mode 0).
    // With `during` as the event pump while it runs, and `drawn` set to the
    // process meanwhile.
    std::unique_ptr<xCondaPrs> DrawnExisting(std::uint32_t graphs, kst::EventPump during = nullptr,
                                             xCondaPrs** drawn = nullptr) {
        auto p = Process();
        p->Record().showDisplay = 1;
        p->Record().graphSelection = graphs;
        p->Record().mode = kCdiDrawExisting;
        p->Record().lineDrawingOrder = 1;
        p->Record().horizontalScale = 5000;
        p->SelectInput("");
        if (drawn) *drawn = p.get();
        const kst::EventPump previous = during ? kst::SetEventPump(during) : nullptr;
        p->Execute(1);
        if (during) kst::SetEventPump(previous);
        if (drawn) *drawn = nullptr;
        return p;
    }

    // A pass with the display on and the given graph selection.
    std::unique_ptr<xCondaPrs> Drawn(std::uint32_t graphs, std::int32_t mode = kCdiProcess, std::int32_t order = 1,
                                     const std::function<void(xCondaRecord&)>& also = {}) {
        WriteAmp();
        auto p = Process();
        p->Record().lineDrawingOrder = order;   // increasing line numbers
        p->Record().horizontalScale = 10000;
        p->Record().showDisplay = 1;
        p->Record().graphSelection = graphs;
        p->Record().mode = mode;
        p->Record().layers = 3;
        if (also) also(p->Record());
        p->SelectInput("");
        p->Execute(1);
        return p;
    }
};

} // namespace

TEST_F(CdiWindows, APassOpensTheSelectedWindowsWithOneSectionPerLine) {
    auto p = Drawn(0xF);
    EXPECT_EQ(p->GetOpenResultWindows(), 0xFu);
    struct Case {
        long id;
        const char* caption;
        const char* heading;
        std::vector<std::string> titles;
    } cases[] = {
        {1, "Discrete CDI", "Discrete Conductivity-Depth Image",
         {"LINE  1010(CDI-Exponent:)", "LINE  1020(CDI-Exponent:)"}},
        {2, "Three Layer CDI", "CDI-Layered Structure Approximation",
         {"LINE  1010(Layered CDI-Exponent:)", "LINE  1020(Layered CDI-Exponent:)"}},
        {4, "Conductance Graphs", "Apparent surface conductance (ASC) & Thin sheet conductance (TSC)",
         {"LINE 1010(Conductance (S))", "LINE 1020(Conductance (S))"}},
        {8, "Fitted Depth Graph", "", {"LINE 1010(Fitted depth (m))", "LINE 1020(Fitted depth (m))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xGraphWin* w = Window(*p, c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(std::string(w->GetTitle().data()), c.caption);
        if (*c.heading) { EXPECT_EQ(std::string(w->GetWindowTitle().data()), c.heading); }
        EXPECT_EQ(Titles(w), c.titles);
    }
    // The value ranges: the conductivities, the conductance, the depth.
    auto* discrete = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_EQ(discrete->GetSections().size(), 2u);
    EXPECT_FLOAT_EQ(discrete->GetSections()[0]->GetWStartZ(), p->Record().conductivities(1));
    EXPECT_FLOAT_EQ(discrete->GetSections()[0]->GetWEndZ(), p->Record().conductivities(p->Record().nConductivities));
    xGraph* depth = Window(*p, 8)->GetGraphAt(0);
    EXPECT_FLOAT_EQ(std::min(depth->GetWStartY(), depth->GetWEndY()), -300.0f);
    EXPECT_FLOAT_EQ(std::max(depth->GetWStartY(), depth->GetWEndY()), 50.0f);
    xGraph* conductance = Window(*p, 4)->GetGraphAt(0);
    EXPECT_FLOAT_EQ(std::min(conductance->GetWStartY(), conductance->GetWEndY()), 0.0f);
    EXPECT_FLOAT_EQ(std::max(conductance->GetWStartY(), conductance->GetWEndY()), p->GetConductanceHigh());
    // Both graphs stand upright: 50 m above the ground and the largest
    // conductance on top.
    EXPECT_LT(depth->WorldToViewY(50.0f), depth->WorldToViewY(-300.0f));
    EXPECT_LT(conductance->WorldToViewY(p->GetConductanceHigh()), conductance->WorldToViewY(0.0f));
    // The graph windows' "Legend " line stands clear of the buttons.
    for (long id : {4L, 8L}) {
        SCOPED_TRACE(id);
        xLayoutView* bar = Window(*p, id)->GetToolbar();
        ASSERT_NE(bar, nullptr);
        CView* legend = nullptr;
        for (CView* v : bar->GetSubviews())
            if (auto* t = dynamic_cast<CText*>(v); t && std::string(t->GetText().data()) == "Legend ") legend = v;
        ASSERT_NE(legend, nullptr);
        for (CView* v : bar->GetSubviews()) {
            const CRect o = v->GetFrame().Intersect(legend->GetFrame());
            if (v != legend) { EXPECT_FALSE(o.Width() > 0 && o.Height() > 0) << v->GetTitle().data(); }
        }
    }
    for (long id : {1L, 2L, 4L, 8L}) Grab(p->FindWindow(id), ("cdi_result_window_" + std::to_string(id) + ".png").c_str());
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
    p->CloseAll();
    p.reset();

    // Decreasing line numbers.
    auto q = Drawn(0x4, kCdiProcess, 2);
    EXPECT_EQ(Titles(Window(*q, 4)),
              (std::vector<std::string>{"LINE 1020(Conductance (S))", "LINE 1010(Conductance (S))"}));
}

// The legend of the two graph windows stands at the visible top-left of the
// page once the page has scrolled to the first section, after the pass and
// after a window is drawn again.
TEST_F(CdiWindows, TheGraphLegendStaysOnTheVisiblePage) {
    auto p = Drawn(0x4 | 0x8);
    auto check = [&](const char* when) {
        for (long id : {4L, 8L}) {
            SCOPED_TRACE(std::string(when) + " window " + std::to_string(id));
            auto* w = dynamic_cast<xSectionPlotWin*>(p->FindWindow(id));
            ASSERT_NE(w, nullptr);
            ASSERT_NE(w->GetPlotView(), nullptr);
            std::vector<xGraphLegend*> legends;
            for (CView* v : w->GetPlotView()->GetSubviews())
                if (auto* l = dynamic_cast<xGraphLegend*>(v)) legends.push_back(l);
            ASSERT_EQ(legends.size(), 1u);
            // The page did scroll: otherwise the check shows nothing.
            const CPoint* origin = w->GetPrintArea()->GetAppliedOrigin();
            ASSERT_NE(origin, nullptr);
            EXPECT_LT(origin->x, 0.0f);
            const CRect area = w->GetPrintArea()->GetClippedFrame(), legend = legends[0]->GetGlobalFrame();
            EXPECT_FALSE(legend.IsEmpty());
            EXPECT_EQ(legend.Intersect(area), legend) << legend.left << "," << legend.top << " in " << area.left
                                                      << "," << area.top;
            // Its entries' boxes go with it.
            for (const xGraphLegend::Entry& e : legends[0]->GetEntries()) EXPECT_GE(e.box.left, legend.left);
        }
    };
    check("after the pass");
    p->DoCommand(kReplotLinesCmd, p->FindWindow(4));
    p->DoCommand(kReplotLinesCmd, p->FindWindow(8));
    check("after a redraw");
    Grab(p->FindWindow(4), "cdi_result_window_4_redrawn.png");
}

// The output waits for the last result window; without any window it is
// written at the end of the pass.
TEST_F(CdiWindows, TheLastClosedWindowWritesTheOutputOnce) {
    auto p = Drawn(0x1 | 0x4);
    EXPECT_TRUE(p->IsOutputPending());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
    p->FindWindow(4)->Close();
    EXPECT_EQ(p->GetOpenResultWindows(), 0x1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
    p->FindWindow(1)->Close();
    EXPECT_TRUE(std::filesystem::exists(dir.file("out-1010.xyz")));
    EXPECT_FALSE(p->IsOutputPending());
    std::filesystem::remove(dir.file("out-1010.xyz"));
    pp::test::Pump();
    EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
    p.reset();

    auto none = Drawn(0x30);   // profiles only: no window
    EXPECT_EQ(none->GetOpenResultWindows(), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out-1010.xyz")));
}

// Profile graphs under each section: a constant susceptibility gets the
// range -0.5 .. 0.5; the topography and altitude graph its own range.
TEST_F(CdiWindows, ProfileBitsAddTheirGraphsUnderEachSection) {
    auto p = Drawn(0x1 | 0x200 | 0x20);
    xGraphWin* w = Window(*p, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Titles(w), (std::vector<std::string>{"LINE  1010(CDI-Exponent:)",
                                                   "LINE 1010 (Topography[blue] & Altitude[red]  (m))",
                                                   "LINE 1010 (Magnetic Susceptibility)", "LINE  1020(CDI-Exponent:)",
                                                   "LINE 1020 (Topography[blue] & Altitude[red]  (m))",
                                                   "LINE 1020 (Magnetic Susceptibility)"}));
    xGraph* s = w->GetGraphAt(2);
    EXPECT_FLOAT_EQ(std::min(s->GetWStartY(), s->GetWEndY()), -0.5f);
    EXPECT_FLOAT_EQ(std::max(s->GetWStartY(), s->GetWEndY()), 0.5f);
    EXPECT_LT(s->WorldToViewY(0.5f), s->WorldToViewY(-0.5f));
    xGraph* topo = w->GetGraphAt(1);
    EXPECT_LT(topo->WorldToViewY(std::max(topo->GetWStartY(), topo->GetWEndY())),
              topo->WorldToViewY(std::min(topo->GetWStartY(), topo->GetWEndY())));
    Grab(w, "cdi_discrete_with_profiles.png");
}

// 664 (a zoomed window) and 14/20 (its vertical scale) draw that window
// alone again from the file.
TEST_F(CdiWindows, WindowCommandsRedrawOneWindow) {
    auto p = Drawn(0x1 | 0x2 | 0x4);
    xGraphWin* discrete = Window(*p, 1);
    xGraph* before = Window(*p, 4)->GetGraphAt(0);
    // The overlays and colour scales beside the sections are replaced, not
    // added to (the old ones read lines that go with the old drawing).
    auto beside = [](xGraphWin* w) {
        std::size_t n = 0;
        for (CView* v : dynamic_cast<xSectionPlotWin*>(w)->GetPlotView()->GetSubviews()) {
            bool graph = false;
            for (int i = 0; i < w->GetGraphCount(); ++i) graph |= w->GetGraphAt(i) == v;
            n += !graph;
        }
        return n;
    };
    const std::size_t first = beside(discrete);
    EXPECT_GT(first, 0u);
    p->DoCommand(kReplotLinesCmd, discrete);
    EXPECT_EQ(beside(discrete), first);
    EXPECT_EQ(Window(*p, 4)->GetGraphAt(0), before);
    EXPECT_EQ(Titles(discrete).size(), 2u);
    p->DoCommand(kVertLogCmd, Window(*p, 4));
    EXPECT_NE(Window(*p, 4)->GetGraphAt(0), before);
    EXPECT_EQ(Titles(Window(*p, 4)).size(), 2u);
    // The layered window's colour menu: its sections and their colour
    // tables go linear together.
    auto* layeredWin = dynamic_cast<xCondSectionWin*>(p->FindWindow(2));
    ASSERT_NE(layeredWin, nullptr);
    auto marks = [layeredWin] {
        std::vector<std::vector<float>> m;
        for (CView* v : layeredWin->GetPlotView()->GetSubviews())
            if (auto* t = dynamic_cast<xColorTbale_i*>(v); t && t->GetYAxis())
                m.push_back(kst::fixture::Values(t->GetYAxis()->GetAnnotationValues()));
        return m;
    };
    const auto logMarks = marks();
    ASSERT_EQ(logMarks.size(), layeredWin->GetSections().size());
    layeredWin->DoCommand(kZLinCmd, layeredWin);
    for (xImage* s : layeredWin->GetSections()) EXPECT_EQ(s->GetZScaleType(), kLinearScale);
    const auto linearMarks = marks();
    ASSERT_EQ(linearMarks.size(), logMarks.size());
    for (std::size_t i = 0; i < logMarks.size(); ++i) EXPECT_NE(linearMarks[i], logMarks[i]) << i;
    // 14 from a CDI image window without profiles changes nothing.
    xGraph* image = discrete->GetGraphAt(0);
    p->DoCommand(kVertLogCmd, discrete);
    EXPECT_EQ(discrete->GetGraphAt(0), image);
}

// A background ThinSheet file drawn as it is (mode 0), and a missing one.
TEST_F(CdiWindows, DrawExistingBackgroundFileAndMissingFile) {
    {
        xMCond f;
        FloatArray depths(0, 3);
        for (int i = 0; i < 4; ++i) depths(i) = -10.0f * static_cast<float>(i);
        f.SetLayout(depths, kst::fixture::Components({109}));
        f.SetBasisType(1);
        f.SetBackground(1);
        f.ResetRanges();
        std::vector<float> row(static_cast<std::size_t>(f.GetRecordLength()), -32767.0f);
        for (int c = 0; c < 15; ++c) row[static_cast<std::size_t>(c)] = static_cast<float>(c);
        kst::fixture::WriteFile(f, dir.file("T.CND"), {{1030, {row}}});   // one record, missing columns
    }
    auto p = Process();
    p->Record().showDisplay = 1;
    p->Record().graphSelection = 0xF | 0x20 | 0x200;
    p->Record().mode = kCdiDrawExisting;
    p->SelectInput("");
    p->Execute(1);
    EXPECT_EQ(Titles(Window(*p, 1)),
              (std::vector<std::string>{"LINE  1030(CDI-ThinSheet:BG)", "LINE 1030 (Topography[blue] & Altitude[red]  (m))",
                                        "LINE 1030 (Magnetic Susceptibility)"}));
    EXPECT_EQ(Titles(Window(*p, 2))[0], "LINE  1030(Layered CDI-ThinSheet:BG)");
    EXPECT_EQ(Titles(Window(*p, 4))[0], "LINE 1030(Conductance (S))");
    EXPECT_EQ(Titles(Window(*p, 8))[0], "LINE 1030(Fitted depth (m))");
    p->CloseAll();
    p.reset();

    std::filesystem::remove(dir.file("T.CND"));
    xvt::seam::ClearPosted();
    auto q = Process();
    q->Record().showDisplay = 1;
    q->Record().graphSelection = 0x1;
    q->Record().mode = kCdiDrawExisting;
    q->DrawResults(0x1);
    EXPECT_EQ(q->GetOpenResultWindows(), 0u);
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"CDI Creation Error: File <T.CND> could not be opened."});
}

// The cross-component analysis: class codes 1 .. N^k of its k sources.
TEST_F(CdiWindows, CrossComponentSectionsShowTheClassCodes) {
    auto p = Drawn(0x1, kCdiProcessCross, 1, [](xCondaRecord& r) {
        r.nConductivities = 10;
        FillLogSpacedN(r.conductivities, 1.0f, 1000.0f, 10);
    });
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(w->GetWindowTitle().data()), "CrossComponent Analysis");
    ASSERT_EQ(w->GetSections().size(), 2u);
    EXPECT_EQ(std::string(w->GetSections()[0]->GetTitle().data()), "LINE  1010(CrossComp-TzRx+TzRz)");
    EXPECT_FLOAT_EQ(w->GetSections()[0]->GetWStartZ(), 1.0f);
    EXPECT_FLOAT_EQ(w->GetSections()[0]->GetWEndZ(), 100.0f);
    ASSERT_NE(w->GetColorMap(), nullptr);
    EXPECT_EQ(w->GetColorMap()->GetDims(), 2);
    EXPECT_EQ(w->GetColorMap()->GetLevels(), 10);
    ASSERT_NE(w->GetColorMap(), nullptr);
    Grab(w, "cdi_crossComponent_window.png");
}

// The histogram of a file written before version 8 is not taken: the run's
// forty classes stay.
TEST_F(CdiWindows, AFileWithoutAHistogramKeepsTheRunsClasses) {
    auto p = Drawn(0x1);
    const FloatMatrix before = xCondaPrs::GetHistogram();
    {
        xMCond f;
        ASSERT_TRUE(f.OpenPath(dir.file("T.CND").c_str()) && f.ReadHeader());
    }
    // The same file with a 1 x 1 histogram.
    {
        xMCond f;
        FloatArray depths(0, 1);
        depths(1) = -10.0f;
        f.SetLayout(depths, kst::fixture::Components({109}));
        f.SetHistogram(FloatMatrix(1, 1));
        f.ResetRanges();
        std::vector<float> row(static_cast<std::size_t>(f.GetRecordLength()), 1.0f);
        kst::fixture::WriteFile(f, dir.file("T.CND"), {{1010, {row, row}}});
    }
    p->DrawResults(0x1);
    const FloatMatrix& after = xCondaPrs::GetHistogram();
    ASSERT_EQ(after.GetNCols(), 40);
    for (int j = 1; j <= 40; ++j) EXPECT_EQ(after(2, j), before(2, j)) << j;
}

// Lines longer than a page of the file: every section and overlay reaches
// the last record, and drawing them (first, and again with 664) writes
// nothing into the result file.
TEST_F(CdiWindows, LongLinesAreDrawnWholeWithoutWritingTheFile) {
    WriteCnd(false, 0, 3, 6000);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(dir.file("T.CND"), old);
    auto p = Process();
    p->Record().topography = 1;
    p->Record().altitude = 1;
    p->Record().penetration = 1;
    p->Record().layers = 3;
    p->Record().layerBoundaries = 0x3;
    p->Record().showDisplay = 1;
    p->Record().graphSelection = 0x3;
    p->Record().mode = kCdiDrawExisting;
    p->Record().horizontalScale = 100000;
    p->SelectInput("");
    p->Execute(1);
    p->DoCommand(kReplotLinesCmd, p->FindWindow(1));
    pp::test::Pump();
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("T.CND")), old);
    auto* w = dynamic_cast<xSectionPlotWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    int overlays = 0;
    for (CView* v : w->GetPlotView()->GetSubviews())
        if (auto* plot = dynamic_cast<xPlot*>(v); plot && plot->GetLastIndex() > 0) {
            ++overlays;
            EXPECT_EQ(plot->GetLastIndex(), 5999);
            // The last point of every curve lies on the right edge.
            for (int c = 0; c < plot->GetBufferCount(); ++c) {
                ASSERT_GT(plot->GetPointCount(c), 0);
                const CRect f = plot->GetFrameRect();
                EXPECT_NEAR(plot->GetPoints(c)[static_cast<size_t>(plot->GetPointCount(c) - 1)].h,
                            f.right + w->GetPlotView()->GetGlobalOrigin().x, 2.0f);
            }
        }
    EXPECT_EQ(overlays, 2 * 6);   // two lines: surface, altitude, penetration, three boundary sets
    p->CloseAll();
}

namespace {

// The first columns of the overlay curves drawn over a window's sections.
std::vector<std::int32_t> OverlayColumns(xGraphWin* w) {
    std::vector<std::int32_t> columns;
    auto* sw = dynamic_cast<xSectionPlotWin*>(w);
    if (!sw || !sw->GetPlotView()) return columns;
    for (CView* v : sw->GetPlotView()->GetSubviews())
        if (auto* p = dynamic_cast<xPlot*>(v)) {
            bool listed = false;
            for (int i = 0; i < w->GetGraphCount(); ++i) listed |= w->GetGraphAt(i) == p;
            if (!listed) columns.push_back(p->GetFirstColumn());
        }
    return columns;
}

} // namespace

// The overlays follow the flags: the surface (the topography, or a flat
// line), the altitude, the penetration depth.
TEST_F(CdiWindows, OverlaysFollowTheFlags) {
    WriteCnd();
    struct Case {
        std::int16_t topography, altitude, penetration;
        std::vector<std::int32_t> columns;   // per line
    } cases[] = {{0, 0, 0, {2}}, {1, 0, 0, {3}}, {1, 1, 1, {3, 4, 13}}, {0, 1, 0, {2, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns.size());
        auto p = Process();
        p->Record().topography = c.topography;
        p->Record().altitude = c.altitude;
        p->Record().penetration = c.penetration;
        p->Record().showDisplay = 1;
        p->Record().graphSelection = 0x1;
        p->Record().mode = kCdiDrawExisting;
        p->SelectInput("");
        p->Execute(1);
        std::vector<std::int32_t> want = c.columns;
        want.insert(want.end(), c.columns.begin(), c.columns.end());
        EXPECT_EQ(OverlayColumns(Window(*p, 1)), want);
        p->CloseAll();
    }
}

TEST_F(CdiWindows, ScreenshotsOfTheFourWindows) {
    WriteCnd();
    auto p = Process();
    p->Record().topography = 1;
    p->Record().altitude = 1;
    p->Record().penetration = 1;
    p->Record().showDisplay = 1;
    p->Record().graphSelection = 0xF | 0x20 | 0x40;
    p->Record().mode = kCdiDrawExisting;
    p->Record().lineDrawingOrder = 1;
    p->Record().horizontalScale = 5000;
    p->Record().layers = 2;
    p->SelectInput("");
    p->Execute(1);
    // No raw data: the profiles of the result file are drawn all the same.
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"WARNING: File <T.BIN> containing raw data could not be opened."});
    const char* names[] = {"", "cdi_discrete_window.png", "cdi_layered_window.png", "", "cdi_conductance_window.png",
                           "", "", "", "cdi_fitted_depth_window.png"};
    for (long id : {1L, 2L, 4L, 8L}) {
        ASSERT_NE(p->FindWindow(id), nullptr) << id;
        Grab(p->FindWindow(id), names[id]);
    }
    // The image holds the conductor's colour where it is.
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_FALSE(w->GetSections().empty());
    xImage* im = w->GetSections()[0];
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(im->GetNativeImage(), &iw, &ih);
    PNT centre{static_cast<short>(ih * 0.4), static_cast<short>(iw / 2)};
    EXPECT_NE(xvt_image_get_pixel(im->GetNativeImage(), centre) & 0xFFFFFF, 0xFFFFFFu);
}

namespace {
xCondaPrs* stopping = nullptr;
void StopOnPump(bool) {
    if (stopping && stopping->GetStatus() == 2) stopping->SetStatus(1);
}
} // namespace

// A stop while the lines are drawn ends the drawing, closes the windows
// and leaves status 4; nothing is written.
TEST_F(CdiWindows, StopWhileDrawingClosesTheWindows) {
    WriteCnd();
    auto p = DrawnExisting(0x3, StopOnPump, &stopping);
    EXPECT_EQ(p->GetStatus(), 4);
    EXPECT_EQ(p->GetOpenResultWindows(), 0u);
    EXPECT_FALSE(p->IsOutputPending());
    EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
}

// The range window: the counts in percent of the largest, the bars bound
// to the limit holders, "Accept" respacing the conductivities and running
// again only when they change; disabled in the draw-existing modes.
TEST_F(CdiWindows, RangeWindowScalesTheCountsAndAcceptRunsAgain) {
    {
        FloatArray counts(1, 4);
        const float c[] = {0, 5, 10, 5};
        for (int i = 0; i < 4; ++i) counts(i + 1) = c[i];
        auto p = Process();
        auto* w = new xCondRangeWin(p.get(), CRect(20, 40, 620, 420), "Conductivity Histogram");
        w->SetHistogram(&counts);
        const FloatMatrix* h = w->GetHistogram();
        ASSERT_NE(h, nullptr);
        std::vector<float> got;
        for (int j = 1; j <= 4; ++j) got.push_back((*h)(0, j));
        EXPECT_EQ(got, (std::vector<float>{0, 50, 100, 50}));
        w->Close();
    }
    auto p = Drawn(0x1);
    auto* w = dynamic_cast<xCondRangeWin*>(p->OpenRangeWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetId(), kRangeWindowId);
    EXPECT_EQ(std::string(w->GetTitle().data()), "Conductivity Histogram");
    ASSERT_NE(w->GetLowBar(), nullptr);
    EXPECT_EQ(w->GetLowLimit(), &xCondaPrs::GetLowLimit());
    EXPECT_EQ(w->GetHighLimit(), &xCondaPrs::GetHighLimit());
    EXPECT_FLOAT_EQ(xCondaPrs::GetLowLimit().GetValue(), p->Record().conductivities(1));
    EXPECT_NE(w->FindToolbarControl(xCondRangeWin::kAcceptId), nullptr);
    EXPECT_EQ(w->FindToolbarControl(kGraphEditCmd), nullptr);
    EXPECT_TRUE(w->FindToolbarControl(xCondRangeWin::kAcceptId)->IsEnabled());
    Grab(w, "cdi_range_window.png");
    EXPECT_EQ(p->OpenRangeWindow(), w);   // the same window again

    // Accept with the limits as they are: closed, nothing computed.
    std::filesystem::remove(dir.file("T.CND"));
    p->DoCommand(xCondRangeWin::kAcceptCmd, nullptr);
    EXPECT_EQ(p->FindWindow(kRangeWindowId), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file("T.CND")));
    // New limits: the conductivities respaced and a new run.
    p->OpenRangeWindow();
    xCondaPrs::GetLowLimit().SetValue(2.0f);
    xCondaPrs::GetHighLimit().SetValue(200.0f);
    p->DoCommand(xCondRangeWin::kAcceptCmd, nullptr);
    EXPECT_EQ(p->FindWindow(kRangeWindowId), nullptr);
    EXPECT_FLOAT_EQ(p->Record().conductivities(1), 2.0f);
    EXPECT_FLOAT_EQ(p->Record().conductivities(p->Record().nConductivities), 200.0f);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T.CND")));
    // Both bars on one edge: every class at that conductivity, and the run
    // goes through.
    p->OpenRangeWindow();
    xCondaPrs::GetLowLimit().SetValue(50.0f);
    xCondaPrs::GetHighLimit().SetValue(50.0f);
    std::filesystem::remove(dir.file("T.CND"));
    p->DoCommand(xCondRangeWin::kAcceptCmd, nullptr);
    EXPECT_FLOAT_EQ(p->Record().conductivities(1), 50.0f);
    EXPECT_FLOAT_EQ(p->Record().conductivities(p->Record().nConductivities), 50.0f);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T.CND")));
    ASSERT_NE(p->FindWindow(1), nullptr);
    p->CloseAll();
    p.reset();

    // Drawing an existing file: bars and "Accept" disabled; menu 109 after
    // a file without a histogram opens a whole window.
    WriteCnd();
    auto q = DrawnExisting(0x1);
    q->DoMenuCommand(109, FALSE, FALSE);
    auto* r = dynamic_cast<xCondRangeWin*>(q->FindWindow(kRangeWindowId));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->AreBarsEnabled());
    EXPECT_FALSE(r->FindToolbarControl(xCondRangeWin::kAcceptId)->IsEnabled());
    q->CloseAll();
}

// The image window's histogram button (no picture in the start-up folder:
// "Histgrm") opens the range window through the process; its menu has the
// "Conductivity Histogram" item.
TEST_F(CdiWindows, TheHistogramButtonOpensTheRangeWindow) {
    auto p = Drawn(0x1);
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    CView* button = w->FindToolbarControl(kHistogramButtonId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(std::string(button->GetTitle().data()), "Histgrm");
    CMenuBar* bar = w->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->HasItem(kHistogramMenuTag));
    // The File menu's save item writes the conductance table.
    CMenuItem* save = bar->FindItem(kConductanceTableTag);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(std::string(save->GetTitle().data()), "Save Conductance table in ASCII..");
    EXPECT_TRUE(save->IsEnabled());
    EXPECT_TRUE(w->DoCommand(kHorLogCmd, w));   // swallowed
    EXPECT_EQ(p->FindWindow(kRangeWindowId), nullptr);
    w->DoCommand(kHistogramButtonCmd, button);
    EXPECT_NE(p->FindWindow(kRangeWindowId), nullptr);
    p->CloseAll();
}

// Layer boundaries: one set per component of the file (painters numbered
// 0 and 1) with bit 0x1, the set of all components (painter 2) with 0x2.
TEST_F(CdiWindows, LayerBoundariesOfEachComponentAndOfAll) {
    WriteCnd(false, 0, 2);
    auto p = Process();
    p->Record().showDisplay = 1;
    p->Record().graphSelection = 0x1;
    p->Record().mode = kCdiDrawExisting;
    p->Record().layers = 2;
    p->Record().layerBoundaries = 0x3;
    p->SelectInput("");
    p->Execute(1);
    auto* w = dynamic_cast<xSectionPlotWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    std::vector<std::int32_t> painters, columns;
    for (CView* v : w->GetPlotView()->GetSubviews())
        if (auto* plot = dynamic_cast<xPlot*>(v))
            if (auto* b = dynamic_cast<xLayerBoundaryPainter*>(plot->GetPainter())) {
                painters.push_back(b->GetBoundary());
                columns.push_back(plot->GetFirstColumn());
            }
    // Two lines; 15 standard columns, then 2 columns per set.
    EXPECT_EQ(painters, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(columns, (std::vector<std::int32_t>{15, 17, 19, 15, 17, 19}));
    p->CloseAll();
}

// With the raw file: one graph per raw component and the first four of the
// six user items, each over its own range; a click on a section opens the
// decay viewer on that line. Without it: the raw and user-item graphs are
// skipped after one warning, the result file's profiles still drawn.
TEST_F(CdiWindows, RawAndUserItemProfilesNeedTheRawFile) {
    AddUserItems();
    WriteCnd();
    WriteBin();
    auto p = DrawnExisting(0x1 | 0x10 | 0x7800);
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
    std::vector<std::string> want;
    for (const char* line : {"1010", "1020"})
        for (const char* s : {"  ", " (TzRx Raw Data)", " (TzRz Raw Data)", "  mag", "  vlf1", "  vlf2", "  gamma"})
            want.push_back(std::string("LINE ") + (std::string(s) == "  " ? std::string(" ") + line + "(CDI-Exponent:)"
                                                                          : line + std::string(s)));
    xGraphWin* w = Window(*p, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Titles(w), want);
    // "vlf1" (item 1) of line 1010: records 0..39 hold 200..239.
    xGraph* vlf1 = w->GetGraphAt(4);
    EXPECT_FLOAT_EQ(std::min(vlf1->GetWStartY(), vlf1->GetWEndY()), 200.0f);
    EXPECT_FLOAT_EQ(std::max(vlf1->GetWStartY(), vlf1->GetWEndY()), 239.0f);
    EXPECT_LT(vlf1->WorldToViewY(239.0f), vlf1->WorldToViewY(200.0f));

    // A click on the first section: the decay viewer of line 1010.
    auto* section = dynamic_cast<xCondSectionWin*>(w);
    ASSERT_FALSE(section->GetSections().empty());
    pp::test::Pump();
    section->DoCommand(kSectionClickCmd, section->GetSections()[0]);
    pp::test::Pump();
    std::vector<xDecayViewer*> viewers;
    for (CWindow* v : CApplication::GetApplication()->GetTaskDocument()->GetWindows())
        if (auto* d = dynamic_cast<xDecayViewer*>(v)) viewers.push_back(d);
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(std::string(viewers[0]->GetTitle().data()), "Line 1010");
    p->CloseAll();
    p.reset();

    std::filesystem::remove(dir.file("T.BIN"));
    xvt::seam::ClearPosted();
    auto q = DrawnExisting(0x1 | 0x10 | 0x20 | 0x7800);
    EXPECT_EQ(Titles(Window(*q, 1)),
              (std::vector<std::string>{"LINE  1010(CDI-Exponent:)", "LINE 1010 (Topography[blue] & Altitude[red]  (m))",
                                        "LINE  1020(CDI-Exponent:)", "LINE 1020 (Topography[blue] & Altitude[red]  (m))"}));
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"WARNING: File <T.BIN> containing raw data could not be opened."});
    q->CloseAll();
}

// Files at the edges: a single depth level, a cross-component file that
// names no source component, and a damaged file that the reader refuses.
TEST_F(CdiWindows, OddResultFilesDrawWithoutACrash) {
    auto record = [](xMCond& f) {
        std::vector<float> row(static_cast<std::size_t>(f.GetRecordLength()), 3.0f);
        row[0] = 1.0f;
        std::vector<float> next = row;
        next[0] = 2.0f;
        next[1] = 25.0f;
        return kst::fixture::Rows{row, next};
    };
    {
        xMCond f;
        FloatArray depths(0, 0);
        depths(0) = 0.0f;
        f.SetLayout(depths, kst::fixture::Components({109}));
        f.ResetRanges();
        kst::fixture::WriteFile(f, dir.file("T.CND"), {{1010, record(f)}});
    }
    auto p = DrawnExisting(0x3);
    EXPECT_EQ(Titles(Window(*p, 1)), std::vector<std::string>{"LINE  1010(CDI-Exponent:)"});
    EXPECT_EQ(Titles(Window(*p, 2)), std::vector<std::string>{"LINE  1010(Layered CDI-Exponent:)"});
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
    p->CloseAll();
    p.reset();

    {
        auto q = Process();
        xMCondCross f(q->Record().conductivities);
        FloatArray depths(0, 2);
        for (int i = 0; i < 3; ++i) depths(i) = -10.0f * static_cast<float>(i);
        f.SetLayout(depths, kst::fixture::Components({109}));
        f.ResetRanges();
        kst::fixture::WriteFile(f, dir.file("T.CRS"), {{1010, record(f)}});
        q->Record().showDisplay = 1;
        q->Record().graphSelection = 0x3;
        q->Record().mode = kCdiDrawCross;
        q->SelectInput("");
        q->Execute(1);
        EXPECT_EQ(Titles(Window(*q, 1)), std::vector<std::string>{"LINE  1010(CrossComp-)"});
        EXPECT_EQ(Titles(Window(*q, 2)), std::vector<std::string>{"LINE  1010(Layered CrossComp-)"});
        q->CloseAll();
    }

    // The first hundred bytes of a whole file.
    WriteCnd();
    std::filesystem::resize_file(dir.file("T.CND"), 100);
    xvt::seam::ClearPosted();
    auto d = DrawnExisting(0x1);
    EXPECT_EQ(d->GetOpenResultWindows(), 0u);
    // The reader's message, from the drawing and again from the output
    // that follows a pass without windows.
    const std::vector<std::string> errors = xvt::seam::Texts(G::Error);
    ASSERT_FALSE(errors.empty());
    for (const std::string& e : errors) EXPECT_EQ(e, "xMFile::Error reading header from file < T.CND >");
    EXPECT_NE(d->GetStatus(), 2);
}

// The windows are opened 8, 4, 2, 1, each 5 units right of and one
// title-bar height below the one before, 608 x 418.
TEST_F(CdiWindows, EachNewWindowIsPlacedBelowAndRightOfTheLast) {
    auto p = Drawn(0xF);
    const float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT));
    CRect before;
    for (long id : {8L, 4L, 2L, 1L}) {
        SCOPED_TRACE(id);
        const CRect f = p->FindWindow(id)->GetFrame();
        EXPECT_FLOAT_EQ(f.Width(), 608.0f);
        EXPECT_FLOAT_EQ(f.Height(), 418.0f);
        if (id != 8) {
            EXPECT_FLOAT_EQ(f.left - before.left, 5.0f);
            EXPECT_FLOAT_EQ(f.top - before.top, h);
        }
        before = f;
    }
    p->CloseAll();
}

// The discrete window's vertical scale outlives it in the record: the next
// discrete window opens with it.
TEST_F(CdiWindows, TheDiscreteWindowLeavesItsVerticalScaleInTheRecord) {
    WriteCnd();
    auto p = DrawnExisting(0x1);
    auto* w = Window(*p, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->IsVerticalLog(), 1);   // the record's default
    w->DoCommand(kVertLinCmd, w);
    w->Close();
    EXPECT_EQ(p->Record().flag2, 0);
    p->DrawResults(0x1);
    ASSERT_NE(Window(*p, 1), nullptr);
    EXPECT_EQ(Window(*p, 1)->IsVerticalLog(), 0);
    p->CloseAll();
}

// The cross-component analysis on the fixed levels 1 .. 2000 m: a
// logarithmic depth axis annotated 1 to 2000, the colour axis in mS/m
// beside each section, one colour menu however many lines; a plain CDI in
// the same windows afterwards takes its own heading and colour table.
TEST_F(CdiWindows, CrossComponentSectionsOnTheFixedLevels) {
    auto p = Drawn(0x3, kCdiProcessCross, 1, [](xCondaRecord& r) {
        r.logDepths = 1;
        r.horizontalScale = 25000;   // the colour axis in the window beside the section
    });
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetSections().size(), 2u);
    xImage* image = w->GetSections()[0];
    EXPECT_EQ(image->GetYScaleType(), kLogScale);
    xAxis* depth = image->GetYAxis();
    ASSERT_NE(depth, nullptr);
    std::vector<std::string> labels;
    for (const RWCString& l : depth->GetLabels()) labels.emplace_back(l.data());
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "5", "10", "50", "100", "500", "1000", "2000"}));
    // The marks lie on the section, one metre below its top down to its
    // deepest level.
    const FloatArray& marks = depth->GetAnnotationValues();
    ASSERT_EQ(marks.GetLength(), 8);
    const float top = std::max(image->GetWStartY(), image->GetWEndY());
    const float bottom = std::min(image->GetWStartY(), image->GetWEndY());
    EXPECT_FLOAT_EQ(top - marks(marks.GetFirst()), 1.0f);
    EXPECT_LE(marks(marks.GetFirst() + 6), top);
    EXPECT_GE(marks(marks.GetFirst() + 6), bottom);
    // One colour axis per section, right of it on the page.
    auto colourAxes = [](xCondSectionWin* win) {
        std::vector<std::string> t;
        for (CView* v : win->GetPlotView()->GetSubviews())
            if (auto* holder = dynamic_cast<CSubview*>(v))
                for (CView* a : holder->GetSubviews())
                    if (auto* axis = dynamic_cast<xColorAxis*>(a)) {
                        const std::size_t i = t.size();
                        t.emplace_back(axis->GetTitle().data());
                        if (i < win->GetSections().size()) {
                            EXPECT_GE(axis->GetGlobalFrame().left, win->GetSections()[i]->GetGlobalFrame().right);
                        }
                    }
        return t;
    };
    EXPECT_EQ(colourAxes(w), (std::vector<std::string>{"mS/m", "mS/m"}));
    auto zButtons = [](xGraphWin* g) {
        int n = 0;
        if (xLayoutView* bar = g->GetToolbar())
            for (CView* v : bar->GetSubviews()) n += v->GetId() == kZLogCmd;
        return n;
    };
    EXPECT_EQ(zButtons(w), 1);
    Grab(w, "cdi_crs_discrete_window.png");
    Grab(p->FindWindow(2), "cdi_crs_layered_window.png");

    // Drawn again as a plain CDI in the windows left open.
    p->Record().mode = kCdiProcess;
    p->SelectInput("");
    p->Execute(1);
    ASSERT_EQ(p->FindWindow(1), w);
    EXPECT_EQ(std::string(w->GetWindowTitle().data()), "Discrete Conductivity-Depth Image");
    EXPECT_EQ(std::string(Window(*p, 2)->GetWindowTitle().data()), "CDI-Layered Structure Approximation");
    EXPECT_EQ(w->GetColorMap(), nullptr);
    EXPECT_EQ(zButtons(w), 1);
    ASSERT_FALSE(w->GetSections().empty());
    EXPECT_TRUE(colourAxes(w).empty());
    p->CloseAll();
}

// The penetration depth is a white area from its curve down to the bottom of
// the section: the depths below it are covered, the image above it is not.
TEST_F(CdiWindows, PenetrationCoversTheSectionBelowItsCurve) {
    WriteCnd();
    auto p = Process();
    p->Record().penetration = 1;
    p->Record().showDisplay = 1;
    p->Record().graphSelection = 0x1;
    p->Record().mode = kCdiDrawExisting;
    p->SelectInput("");
    p->Execute(1);
    auto* w = dynamic_cast<xSectionPlotWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    xPlot* area = nullptr;
    for (CView* v : w->GetPlotView()->GetSubviews())
        if (auto* plot = dynamic_cast<xPlot*>(v); plot && dynamic_cast<xPenetrationPainter*>(plot->GetPainter())) {
            area = plot;
            break;
        }
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetFirstColumn(), 13);
    EXPECT_EQ(area->GetStyle(), kStyleArea);
    // The image's plot rectangle in window co-ordinates: the area lies over
    // it and nowhere else.
    auto* section = dynamic_cast<xCondSectionWin*>(w);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->GetSections().size(), 2u);
    xImage* image = section->GetSections()[0];
    CRect frame = image->GetFrameRect();
    frame.Translate(image->GetEnclosure()->GetGlobalOrigin());
    pp::test::DrawRecord rec(area);
    rec.Redraw();
    const auto polygons = rec.OfKind(xvt::test::DrawOp::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    const xvt::test::DrawOp& op = polygons[0];
    EXPECT_EQ(op.brush.color & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(op.brush.pat, PAT_SOLID);
    // The curve (-150 .. -111 m of 0 .. -300) lies inside the frame; the
    // polygon closes along the frame's bottom, below every point of it.
    const std::size_t n = op.pts.size();
    ASSERT_GE(n, 5u);
    const short bottom = static_cast<short>(std::trunc(frame.bottom));
    short lowest = static_cast<short>(frame.top);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_GE(op.pts[k].h, frame.left - 1) << k;
        EXPECT_LE(op.pts[k].h, frame.right + 1) << k;
    }
    for (std::size_t k = 0; k + 3 < n; ++k) {
        EXPECT_GT(op.pts[k].v, frame.top + 1) << k;
        EXPECT_LT(op.pts[k].v, bottom - 1) << k;
        lowest = std::max(lowest, op.pts[k].v);
    }
    EXPECT_EQ(op.pts[n - 3].v, bottom);
    EXPECT_EQ(op.pts[n - 2].v, bottom);
    EXPECT_EQ(op.pts[n - 3].h, op.pts[n - 4].h);
    EXPECT_EQ(op.pts[n - 2].h, op.pts[0].h);
    EXPECT_EQ(op.pts[n - 1].v, op.pts[0].v);
    EXPECT_EQ(op.pts[n - 1].h, op.pts[0].h);
    EXPECT_GT(bottom, lowest);
    p->CloseAll();
}

namespace {
xCondaPrs* redrawing = nullptr;
int redraws = 0;
void RedrawOnPump(bool) {
    if (!redrawing || redrawing->GetStatus() != 2 || redraws > 0) return;
    ++redraws;
    if (CWindow* w = redrawing->FindWindow(1)) redrawing->DoCommand(kReplotLinesCmd, w);
}
} // namespace

namespace {
std::vector<short> spacings;
void NoteSpacing(bool) { spacings.push_back(xGraph::VMargin); }
} // namespace

// The sections of a run are stacked 40 apart while they are drawn; the
// spacing is 80 again afterwards.
TEST_F(CdiWindows, ARunStacksItsSectionsCloser) {
    WriteCnd();
    spacings.clear();
    auto p = DrawnExisting(0x1 | 0x4, NoteSpacing);
    ASSERT_FALSE(spacings.empty());
    for (short s : spacings) EXPECT_EQ(s, 40);
    EXPECT_EQ(xGraph::VMargin, 80);
    // The images keep their own plot margin beside them, not above: the
    // first one, with its title, starts on the page.
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->GetSections().empty());
    EXPECT_GE(w->GetSections()[0]->GetFrame().top, 0.0f);
    p->CloseAll();
}

// A redraw asked for while the lines are drawn (the events between lines
// run) does not start a second drawing over the first one's file and
// lines: the first one ends whole.
TEST_F(CdiWindows, ARedrawAskedForWhileDrawingIsNotNested) {
    WriteCnd();
    redraws = 0;
    auto p = DrawnExisting(0x3, RedrawOnPump, &redrawing);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(Titles(Window(*p, 1)).size(), 2u);
    EXPECT_EQ(Titles(Window(*p, 2)).size(), 2u);
    p->CloseAll();
}

// Close (18) or quit (665) from a result window: the window goes while
// others stay; from the last one every window goes and the output is
// written. 631 is the map's hint.
TEST_F(CdiWindows, CloseCommandsFromTheWindows) {
    for (long command : {kCloseCmd, kQuitCmd}) {
        SCOPED_TRACE(command);
        std::filesystem::remove(dir.file("out-1010.xyz"));
        auto p = Drawn(0x1 | 0x4);
        p->DoCommand(command, p->FindWindow(4));
        pp::test::Pump();
        EXPECT_EQ(p->GetOpenResultWindows(), 0x1u);
        EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
        p->DoCommand(command, p->FindWindow(1));
        pp::test::Pump();
        EXPECT_EQ(p->GetNumWindows(), 0);
        EXPECT_TRUE(std::filesystem::exists(dir.file("out-1010.xyz")));
        EXPECT_FALSE(p->IsOutputPending());
    }
    auto p = Process();
    xvt::seam::ClearPosted();
    p->DoCommand(631, nullptr);
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"Hit EXEC button to build CDI for selected(blue) lines."});
}


// A cross-component section shows each cell in the colour of its pair of
// classes: the cyan ramp of the first source mixed with the magenta ramp of
// the second, computed here from the ramps' end colours. The fixture's
// first source (107) is too weak to classify, so its field is 0 and adds no
// colour. The colour axis beside it pictures the whole N x N chart.
TEST_F(CdiWindows, CrossComponentCellsAndAxisShowTheClassColours) {
    auto p = Drawn(0x1, kCdiProcessCross, 1, [](xCondaRecord& r) { r.horizontalScale = 25000; });
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetColorMap(), nullptr);
    ASSERT_EQ(w->GetColorMap()->GetDims(), 2);
    const int n = w->GetColorMap()->GetLevels();
    ASSERT_GE(n, 2);
    auto ramp = [n](int level) { return level < 1 ? 0 : (level - 1) * 255 / (n - 1); };
    auto expected = [&](int code) -> COLOR {
        const int cyan = ramp(code & 255), magenta = ramp((code >> 8) & 255);
        return static_cast<COLOR>((magenta << 16) | (cyan << 8) | std::min(255, cyan + magenta));
    };
    ASSERT_FALSE(w->GetSections().empty());
    xImage* image = w->GetSections()[0];
    const xColorList* list = image->GetColorList(image->GetZScaleType());
    const FloatMatrix& d = *image->GetDataSet();
    std::set<COLOR> classColours;
    for (int r = image->GetFirstIndex(); r <= image->GetLastIndex(); ++r)
        for (int c = image->GetFirstColumn(); c <= image->GetLastColumn(); ++c) {
            const int code = static_cast<int>(d(r, c));
            if (code < 1) continue;
            ASSERT_EQ(image->ColourOf(d(r, c), list), expected(code)) << r << "," << c << ": " << code;
            classColours.insert(expected(code));
        }
    ASSERT_GE(classColours.size(), 3u);
    // The drawn raster holds class colours only, beside the white of
    // unresolved cells and the background.
    XVT_IMAGE raster = image->GetNativeImage();
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(raster, &iw, &ih);
    std::set<COLOR> painted;
    for (short y = 0; y < ih; y += 3)
        for (short x = 0; x < iw; x += 3) painted.insert(xvt_image_get_pixel(raster, PNT{y, x}) & 0xFFFFFF);
    painted.erase(COLOR_WHITE & 0xFFFFFF);
    EXPECT_GE(painted.size(), 3u);
    for (COLOR c : painted) EXPECT_TRUE(classColours.count(c)) << std::hex << c;

    // The axis: ramp 0 along the width, ramp 1 upwards.
    xColorAxis* axis = nullptr;
    for (CView* v : w->GetPlotView()->GetSubviews())
        if (auto* holder = dynamic_cast<CSubview*>(v))
            for (CView* a : holder->GetSubviews())
                if (!axis) axis = dynamic_cast<xColorAxis*>(a);
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(axis->GetImage(), nullptr);
    short aw = 0, ah = 0;
    xvt_image_get_dimensions(axis->GetImage(), &aw, &ah);
    auto at = [&](int x, int y) { return xvt_image_get_pixel(axis->GetImage(), PNT{static_cast<short>(y), static_cast<short>(x)}) & 0xFFFFFF; };
    // Cell (s, j) spans s·W/n .. (s + 1)·W/n across and H − (j + 1)·H/n ..
    // H − j·H/n up; with more levels than pixels most cells are empty.
    auto cellAt = [n](int pos, int size, bool up) {
        for (int k = 0; k < n; ++k) {
            const int lo = up ? size - (k + 1) * size / n : k * size / n;
            const int hi = up ? size - k * size / n : (k + 1) * size / n;
            if (lo <= pos && pos < hi) return k;
        }
        return -1;
    };
    for (auto [x, y] : {std::pair{0, ah - 1}, {aw - 1, ah - 1}, {0, 0}, {aw - 1, 0}, {aw / 2, ah / 2}}) {
        const int s = cellAt(x, aw, false), j = cellAt(y, ah, true);
        ASSERT_GE(s, 0);
        ASSERT_GE(j, 0);
        EXPECT_EQ(at(x, y), expected(s + 1 + ((j + 1) << 8))) << x << "," << y;
    }
    EXPECT_EQ(at(aw - 1, 0), 0xFFFFFFu);   // the top levels of both ramps
    Grab(w, "cdi_crs_colours_window.png");
    p->CloseAll();
}

// "Close" on the last result window writes the output while the windows
// still stand, then closes them: the save dialog passes events on as a
// modal dialog does, and a window closed before it would be deleted under
// the button still handling its click. The name picked in the dialog is
// the file written.
TEST_F(CdiWindows, TheLastWindowsCloseButtonSavesBeforeTheWindowsGo) {
    auto p = Drawn(0x2 | 0x4 | 0x8, kCdiProcess, 1, [](xCondaRecord& r) {
        r.asciiOutput = kCdiGeosoftSurvey;
        r.asciiPath = "";
    });
    for (long id : {2L, 4L}) p->FindWindow(id)->Close();
    pp::test::Pump();
    auto* last = dynamic_cast<xPrintPreviewGraphWin*>(p->FindWindow(8));
    ASSERT_NE(last, nullptr);
    CView* close = last->FindToolbarControl(kGraphCloseCmd);
    ASSERT_NE(close, nullptr);
    static xCondaPrs* process;
    static int windowsAtSave;
    process = p.get();
    windowsAtSave = -1;
    xvt::seam::SetModalPass([] {
        windowsAtSave = process->GetNumWindows();
        pp::test::Pump();
    });
    xvt::seam::QueueFile(dir.file("survey.DOC"));
    xvt::seam::ClearPosted();
    pp::test::Click(close);
    xvt::seam::SetModalPass(nullptr);
    EXPECT_EQ(windowsAtSave, 1);
    pp::test::Pump();
    EXPECT_EQ(p->GetNumWindows(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("survey.DOC")));
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
}

namespace {

// A word of a PDF's text layer with its box in points from the page's
// top-left corner.
struct PdfWord {
    int page;
    double left, top, right, bottom;
    std::string text;
};
struct PdfText {
    std::vector<std::pair<double, double>> pages;   // width, height
    std::vector<PdfWord> words;
};

// The text layer of a PDF through poppler's pdftotext.
PdfText ReadPdfText(const std::string& pdf) {
    PdfText out;
    const std::string html = pdf + ".html";
    if (std::system(("pdftotext -bbox '" + pdf + "' '" + html + "' 2>/dev/null").c_str()) != 0) return out;
    std::ifstream in(html);
    std::string line;
    auto attribute = [](const std::string& s, const char* name) {
        const std::size_t at = s.find(std::string(name) + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(s.substr(at + std::strlen(name) + 2));
    };
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            out.pages.emplace_back(attribute(line, "width"), attribute(line, "height"));
        } else if (line.find("<word ") != std::string::npos && !out.pages.empty()) {
            const std::size_t open = line.find('>'), close = line.rfind("</word>");
            std::string text = line.substr(open + 1, close - open - 1);
            for (auto [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&amp;", "&"}})
                for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                    text.replace(at, std::strlen(from), to);
            out.words.push_back({static_cast<int>(out.pages.size()) - 1, attribute(line, "xMin"),
                                 attribute(line, "yMin"), attribute(line, "xMax"), attribute(line, "yMax"), text});
        }
    }
    return out;
}

} // namespace

// A printed CDI section is read as it is on the screen: every word of its
// axes (tick labels and titles), of the axes of the two profiles under it
// and of its colour bar (values and unit) stands on the section's page of
// the PDF, inside the page's margins, in the PDF's text layer.
TEST_F(CdiWindows, APrintedSectionCarriesItsAxesAndColourBarValuesOnItsPage) {
    auto p = Drawn(0x1 | 0x20 | 0x200);
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetSections().size(), 2u);
    // The window as large as its page, so that every view draws on the
    // screen; the first line's views are all whose middle is above the
    // second section.
    w->SizeWindow(1400, 2300);
    pp::test::Pump();
    const float next = w->GetSections()[1]->GetGlobalFrame().top;
    std::set<std::string> shown;
    std::size_t tables = 0;
    for (CView* v : w->GetPlotView()->GetSubviews()) {
        const CRect f = v->GetGlobalFrame();
        if ((f.top + f.bottom) / 2 >= next) continue;
        if (dynamic_cast<xColorTbale_i*>(v)) ++tables;
        pp::test::DrawRecord rec(v);
        rec.Redraw();
        for (const std::string& t : rec.Texts()) {
            std::istringstream words(t);
            for (std::string word; words >> word;) shown.insert(word);
        }
    }
    ASSERT_EQ(tables, 1u);
    for (const char* word : {"mS/m", "1000.0", "FID", "metres", "-300.0", "0.50", "(Magnetic"})
        ASSERT_EQ(shown.count(word), 1u) << word;

    // Printed from the window, and from its print preview (File > Print
    // there), which has moved the views onto its page and back.
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "printed from the preview" : "printed from the window");
        kst::test::TempDir out;
        const std::string pdf = out.file("section.pdf");
        PRINT_RCD rcd = xvt_print_create(nullptr);
        xvt_print_set_output_file(rcd, pdf.c_str());
        fx.app()->SetPrintRecord(rcd);
        xvt::seam::ClearPosted();
        if (preview) {
            pp::test::ModalScript script;
            script.Next([](CWindow* p) { p->DoMenuCommand(32008, FALSE, FALSE); });
            pp::test::MenuCommand(w, 106);
            EXPECT_EQ(script.Ran(), 1);
        } else {
            pp::test::MenuCommand(w, 32008);
        }
        pp::test::Pump();
        EXPECT_TRUE(xvt::seam::PostedMessages().empty());
        std::filesystem::copy_file(pdf, kst::test::OutputDir() / (preview ? "cdi_section_print_preview.pdf" : "cdi_section_print.pdf"),
                                   std::filesystem::copy_options::overwrite_existing);
        const PdfText text = ReadPdfText(pdf);
        ASSERT_FALSE(text.pages.empty()) << "pdftotext read nothing";
        const auto [width, height] = text.pages[0];
        const double margin = 5.0;
        std::set<std::string> printed;
        for (const PdfWord& word : text.words) {
            if (word.page != 0) continue;
            printed.insert(word.text);
            EXPECT_TRUE(word.left >= margin && word.right <= width - margin && word.top >= margin &&
                        word.bottom <= height - margin)
                << word.text << " at " << word.left << "," << word.top;
        }
        for (const std::string& word : shown)
            EXPECT_EQ(printed.count(word), 1u) << word << " is not on the section's page";
    }
}

// A section wider than a page (a long line at a large scale) is printed
// across page columns: every word the screen draws for it is on a page, and
// no word is cut at a page's edge (the section's title, which a column edge
// would cut, starts the next column).
TEST_F(CdiWindows, ASectionWiderThanAPageIsPrintedAcrossPageColumns) {
    auto p = Drawn(0x1, kCdiProcess, 1, [](xCondaRecord& r) { r.horizontalScale = 1500; });
    auto* w = dynamic_cast<xCondSectionWin*>(p->FindWindow(1));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetSections().size(), 2u);
    w->SizeWindow(2400, 2300);
    pp::test::Pump();
    const CRect first = w->GetSections()[0]->GetGlobalFrame();
    std::set<std::string> shown;
    for (CView* v : w->GetPlotView()->GetSubviews()) {
        const CRect f = v->GetGlobalFrame();
        if ((f.top + f.bottom) / 2 >= w->GetSections()[1]->GetGlobalFrame().top) continue;
        pp::test::DrawRecord rec(v);
        rec.Redraw();
        for (const std::string& t : rec.Texts()) {
            std::istringstream words(t);
            for (std::string word; words >> word;) shown.insert(word);
        }
    }
    ASSERT_FALSE(shown.empty());

    kst::test::TempDir out;
    const std::string pdf = out.file("wide.pdf");
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_output_file(rcd, pdf.c_str());
    fx.app()->SetPrintRecord(rcd);
    xvt::seam::ClearPosted();
    pp::test::MenuCommand(w, 32008);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    std::filesystem::copy_file(pdf, kst::test::OutputDir() / "cdi_wide_section_print.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const PdfText text = ReadPdfText(pdf);
    ASSERT_GT(text.pages.size(), 1u) << "the section (" << first.Width() << " pixels) fits one page";
    std::set<std::string> printed;
    for (const PdfWord& word : text.words) {
        printed.insert(word.text);
        const auto [width, height] = text.pages[static_cast<std::size_t>(word.page)];
        EXPECT_TRUE(word.left >= 0 && word.right <= width && word.top >= 0 && word.bottom <= height)
            << word.text << " on page " << word.page + 1 << " at " << word.left << "," << word.top;
    }
    for (const std::string& word : shown) EXPECT_EQ(printed.count(word), 1u) << word << " is printed on no page";
}
