// The Anomaly Picker's windows, headless, on a project with an amplitude
// file of planted bumps and "Show display" on: the survey map with the
// anomalies' symbols and the legend of types, the symbols' figures and
// colours, the menus that follow the counts, the resistive-limit profile
// windows with manual picking, the description view and the statistics.
#include "anomaly/xAnmDescView.h"
#include "anomaly/xAnmListWin.h"
#include "anomaly/xAnmPicker.h"
#include "anomaly/xRLProfileWin.h"

#include "anomaly/engine/tests/AnmFixture.h"
#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/engine/xMParams.h"
#include "anomaly/sign/xAnmSign.h"
#include "core/xEventPump.h"
#include "graphs/xDecayViewer.h"
#include "graphs/xGraphFrame.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "powerpp/button.h"
#include "powerpp/document.h"
#include "powerpp/menu.h"
#include "powerpp/testkit.h"
#include "shell/project/xProject.h"
#include "surveydata/windows/xStatTextWin.h"
#include "surveydata/xMData.h"
#include "sysdesc/xEMDesc.h"
#include "surveydata/xSurveyCounters.h"
#include "testsupport.h"
#include "ui/xNumTable.h"
#include "xvt/xvt_fsys.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

using namespace kst::anm_test;
using kst::test::TempDir;
using xvt::test::DrawOp;

namespace {

std::function<void()> gOnPump;
void TestPump(bool) {
    if (gOnPump) gOnPump();
}

// Pictures go to the tests' output directory and are there to be looked at; the tests check just
// that they were written.
std::string Png(const std::string& name) { return (kst::test::OutputDir() / name).string(); }

// Looks at the direct subviews alone and returns an empty list for a null graph. The type is
// checked before the static cast, since a graph holds other views too.
std::vector<xAnmSign*> Signs(const CSubview* graph) {
    std::vector<xAnmSign*> out;
    if (!graph) return out;
    for (CView* v : graph->GetSubviews())
        if (PPCanCast<xAnmSign>(v)) out.push_back(static_cast<xAnmSign*>(v));
    return out;
}

// Symbols are matched by the address of their anomaly and keep the order of the subviews; the test
// with the two-body model relies on that order.
std::vector<xAnmSign*> SignsOf(const CSubview* graph, const xAPAnomaly* a) {
    std::vector<xAnmSign*> out;
    for (xAnmSign* s : Signs(graph))
        if (s->GetAnomaly() == a) out.push_back(s);
    return out;
}

class AnomalyWindows : public ::testing::Test {
protected:
    void SetUp() override {
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("T.PAR");
        const std::vector<char> header = MakeParHeader("T.PAR", dir.file("T.DSC").c_str());
        kst::test::WriteBytes(dir.file("T.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
        xProject::Current().SetDirectory(d);
        xProject::Current().SetName("T");
        oldPump = kst::SetEventPump(&TestPump);
        xvt::seam::ClearPosted();
        // A fixed screen size keeps results that depend on it the same on every machine. Tests
        // override further attributes, and TearDown clears them again.
        xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_WIDTH, 1280);
        xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_HEIGHT, 1024);
        lines = {BumpLine(amp, 11, 150, {30, 80, 120}, 1, 0.2f), BumpLine(amp, 12, 150, {50, 100}, 2, 0.2f),
                 BumpLine(amp, 13, 150, {20, 60, 110}, 3, 0.2f)};
        amp.Write(dir.file("T.AMP"), lines);
    }
    void TearDown() override {
        kst::SetEventPump(oldPump);
        gOnPump = nullptr;
        xvt::test::ClearAttrOverrides();
    }

    std::unique_ptr<xAnmPicker> Process(long id = 705) {
        auto p = std::make_unique<xAnmPicker>(fx.app(), id);
        // A picker of id 706 may come without parameters of its own. It then gets a container from
        // the fixture, because GetAPParams is dereferenced right below.
        if (!p->GetParameters()) {
            other = std::make_unique<xAPCont>(705);
            p->SetParameters(other.get());
        }
        xAPParams& r = *p->GetAPParams();
        r.inputEntry = RWCollectableString("T.AMP");
        r.outputName = "T.ANM";
        r.showDisplay = 1;
        r.averaging = 40.0f;
        r.threshold = 20.0f;
        r.mask = xAPValues::kDefaultMask;
        return p;
    }
    // Run with the display: the map, the lines all selected.
    std::unique_ptr<xAnmPicker> Started(long id = 705) {
        // The parameters must be complete before this point: SelectInput and Execute work from
        // them, and the map exists once Execute has returned.
        auto p = Process(id);
        p->SelectInput(" ");
        p->Execute(1);
        p->SelectAllLines(true);
        return p;
    }

    // Declared before fx and so destroyed after the application: the picker holds the plain
    // address of this container.
    std::unique_ptr<xAPCont> other;
    pp::test::AppFixture fx;
    TempDir dir;
    Amp amp{8, {109}};
    std::vector<kst::fixture::LineSpec> lines;
    kst::EventPump oldPump = nullptr;
};

} // namespace

// --- symbols -------------------------------------------------------------------------------------

TEST_F(AnomalyWindows, SymbolsDrawTheirTypesFigureInItsColourRedWhenSelectedAndOnlyInsideTheFrame) {
    auto* w = new CWindow(fx.app()->GetTaskDocument(), CRect(10, 10, 310, 310), "Signs", WSF_DECORATED, W_DOC, 9001,
                          NULL_WIN);
    auto* graph = new xGraphFrame(w, CRect(20, 20, 220, 220));
    graph->SetXRange(0, 100);
    graph->SetYRange(0, 100);
    struct Case {
        std::int32_t type;
        COLOR colour;
        DrawOp::Kind kind;
        std::vector<PNT> pts;   // relative to the frame's left and top
    };
    // The square is 8 wide: L 0, T 0, R 8, B 8.
    const std::vector<Case> cases = {
        {0x10000, 0x07000000, DrawOp::Oval, {}},
        {0x20000, 0x0200FF00, DrawOp::Polygon, {{0, 4}, {7, 7}, {7, 0}}},
        {0x40000, 0x05FF00FF, DrawOp::Polygon, {{0, 0}, {0, 7}, {7, 4}}},
        {0x80000, 0x07000000, DrawOp::Line, {{0, 0}, {7, 7}}},
        {0x100000, 0x030000FF, DrawOp::Polyline, {{0, 3}, {4, 7}, {7, 3}, {4, 0}, {0, 3}}},
        {0x200000, 0x0400FFFF, DrawOp::Polygon, {{0, 2}, {0, 6}, {7, 6}, {7, 2}}},
        {0x1020000, 0x0200FF00, DrawOp::Polygon, {{0, 2}, {0, 6}, {7, 6}, {7, 2}}},
        {0x1040000, 0x05FF00FF, DrawOp::Line, {{0, 3}, {7, 2}}},
        {0x1080000, 0x07000000, DrawOp::Oval, {}},
        {0x2020000, 0x07000000, DrawOp::Line, {{0, 0}, {0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // No anomaly is bound, so type, state and highlight are set by hand and nothing else can
        // change them.
        auto* s = new xAnmSign(graph, 50.0f, 50.0f, nullptr);
        s->SetType(c.type);
        pp::test::DrawRecord rec(s);
        const auto& ops = rec.Redraw();
        // Has to stop the test, since front() of an empty list is undefined.
        ASSERT_FALSE(ops.empty());
        // A reference into the recorder's list, so it is used up before the next Redraw fills that
        // list again.
        const DrawOp& op = ops.front();
        EXPECT_EQ(op.kind, c.kind);
        EXPECT_EQ(op.pen.color, c.colour);
        const CRect g = s->GetGlobalFrame();
        EXPECT_EQ(g.Width(), 8);
        for (std::size_t k = 0; k < c.pts.size() && k < op.pts.size(); ++k) {
            EXPECT_EQ(op.pts[k].v - static_cast<short>(g.top), c.pts[k].v) << k;
            EXPECT_EQ(op.pts[k].h - static_cast<short>(g.left), c.pts[k].h) << k;
        }
        // Selected: red on a graph; a legend's symbol keeps its colour.
        s->SetState(1);
        EXPECT_EQ(rec.Redraw().front().pen.color, 0x01FF0000u);
        s->SetHighlight(0);
        EXPECT_EQ(rec.Redraw().front().pen.color, c.colour);
        // Removed from the graph before the next case, so that one symbol at a time stands at this
        // point.
        delete s;
    }
    // Across the frame's edge: not drawn at all; wholly inside: drawn.
    auto* edge = new xAnmSign(graph, 0.0f, 50.0f, nullptr);
    EXPECT_TRUE(pp::test::DrawRecord(edge).Redraw().empty());
    // 5 of 100 is a twentieth of the plot's width, enough here to clear the half side of 4.
    auto* inside = new xAnmSign(graph, 5.0f, 50.0f, nullptr);
    EXPECT_FALSE(pp::test::DrawRecord(inside).Redraw().empty());
    w->Close();
}

TEST_F(AnomalyWindows, AClickSelectsTheAnomalyAndTheCountsFollowAndItsGoingLeavesNoSymbolBehind) {
    xSurveyCounters counters;
    xAnmList list;
    // The counters hear of the selection through the list, so the list gets them as its client
    // before the anomaly is appended.
    list.SetClient(&counters);
    auto* a = new xAPAnomaly(11);
    a->SetShape(0x2020000);
    a->SetTimeRange(0x400);
    list.append(a);
    auto* w = new CWindow(fx.app()->GetTaskDocument(), CRect(10, 10, 310, 310), "Signs", WSF_DECORATED, W_DOC, 9001,
                          NULL_WIN);
    auto* graph = new xGraphFrame(w, CRect(20, 20, 220, 220));
    graph->SetXRange(0, 100);
    graph->SetYRange(0, 100);
    auto* s = new xAnmSign(graph, 50.0f, 50.0f, a);
    // Two symbols for one anomaly, as when it shows in two windows; they know of each other
    // through the anomaly alone.
    auto* t = new xAnmSign(graph, 60.0f, 50.0f, a);
    // The constructor stores the anomaly, but the connections that carry the events are made here;
    // without them a click would change nothing beyond the symbol.
    s->Connect();
    t->Connect();
    // The click toggles the state of s and sends 702 to the anomaly; the anomaly becomes selected
    // and answers with 703, which sets the state of t.
    pp::test::Click(s);
    EXPECT_EQ(a->IsSelected(), 1);
    EXPECT_EQ(t->GetState(), 1);   // the other symbol heard 703
    EXPECT_EQ(counters.GetSelectedAnomalies(), 1);
    pp::test::Click(s);
    EXPECT_EQ(a->IsSelected(), 0);
    EXPECT_EQ(counters.GetSelectedAnomalies(), 0);
    // A symbol deleted with its graph first leaves its anomaly.
    delete t;
    EXPECT_FALSE(a->HasDependent(t));
    // The anomaly goes: its symbol leaves the graph once (deleted on the
    // next pass), and the graph deletes nothing twice (ASan).
    list.removeAndDestroy(a);
    EXPECT_TRUE(Signs(graph).empty());
    pp::test::Pump();
    w->Close();
    // Cuts the list off from the counters before either of them is destroyed.
    list.SetClient(nullptr);
}

// --- the map ---------------------------------------------------------------------------------

TEST_F(AnomalyWindows, TheMapShowsEachPickedAnomalyAndTheBodiesOfAStoredModelAndTheLegendFilters) {
    {
        // A stored anomaly with a two-body model and one user-defined.
        xAnmList list;
        // The list carries the name of the input file, as the picker's own list file does.
        list.SetName("T.AMP");
        auto* a = new xAPAnomaly(12);
        a->SetTypeWord(0x2020400);
        a->SetCentreXY(500, 1200);
        auto* m = new xMParams;
        m->AddBody(101, 0);
        m->AddBody(101, 0);
        const int n = BodyParamCount(101);
        // Holds the n values of each body one after the other, indexed from 1. A body's position
        // comes first: the first body is at 300, 1200 in values 1 and 2, the second at 700, 1200
        // in values n + 1 and n + 2.
        m->parameters = FloatArray(1, 2 * n);
        m->parameters(1) = 300, m->parameters(2) = 1200;
        m->parameters(n + 1) = 700, m->parameters(n + 2) = 1200;
        a->AddModel(m);
        list.append(a);
        auto* u = new xAPAnomaly(13);
        u->SetTypeWord(0x10400);
        u->SetCentreXY(900, 1300);
        list.append(u);
        ASSERT_TRUE(kst::anm::WriteList(dir.file("T.ANM"), list));
        list.clearAndDestroy();
    }
    // The stored list has to be on disk by now, since the run reads T.ANM.
    auto p = Started();
    xAnmListWin* map = p->GetMapWindow();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetId(), 601);
    ASSERT_NE(map->FindToolbarControl(606), nullptr);   // "Pick"
    ASSERT_NE(map->GetMenuBar()->FindSubmenu(632), nullptr);
    ASSERT_NE(map->GetLegend(), nullptr);
    xPlot* graph = map->GetMapGraph();
    ASSERT_NE(graph, nullptr);
    // Exactly the two stored anomalies: nothing has been picked yet. The test stops otherwise,
    // because both are fetched by position next.
    ASSERT_EQ(p->GetAnomalyList().entries(), 2u);
    xAPAnomaly* modelled = p->GetAnomalyList().At(0);
    xAPAnomaly* user = p->GetAnomalyList().At(1);
    // One symbol for each body, placed at the bodies' x of 300 and 700; the anomaly's own centre
    // at 500 gets none.
    EXPECT_EQ(SignsOf(graph, modelled).size(), 2u);
    EXPECT_EQ(SignsOf(graph, user).size(), 1u);
    if (SignsOf(graph, modelled).size() == 2) {
        EXPECT_FLOAT_EQ(SignsOf(graph, modelled)[0]->GetWorldX(), 300);
        EXPECT_FLOAT_EQ(SignsOf(graph, modelled)[1]->GetWorldX(), 700);
    }

    // "Pick": the picked anomalies, one symbol each, shown by the mask.
    p->DoCommand(670, nullptr);
    pp::test::Pump();
    const std::size_t n = p->GetAnomalyList().entries();
    ASSERT_GT(n, 4u);
    for (std::size_t i = 0; i < n; ++i) {
        xAPAnomaly* a = p->GetAnomalyList().At(i);
        // The modelled anomaly has a symbol for each of its two bodies and is left out of the
        // check for one.
        if (a == modelled) continue;
        EXPECT_EQ(SignsOf(graph, a).size(), 1u) << i;
    }
    // The lines and the symbols are drawn.
    {
        xvt::test::RealFontMetrics look;
        map->Invalidate();
        // Invalidate just marks the window; the passes of the event loop do the painting, with
        // real font metrics in force for the picture.
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(map, Png("anomaly_map.png")));
    }
    pp::test::DrawRecord rec(graph);
    const auto& ops = rec.Redraw();
    const auto lineOps = std::count_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.kind == DrawOp::Polyline; });
    // At least one polyline for each of the three survey lines.
    EXPECT_GE(lineOps, 3);
    const auto tees = std::count_if(ops.begin(), ops.end(), [](const DrawOp& o) { return o.kind == DrawOp::Line; });
    // A Bodies symbol is drawn with two lines, so each anomaly apart from the two stored ones adds
    // at least 2 to the count.
    EXPECT_GE(tees, 2 * static_cast<long>(n - 2));

    // The legend: Bodies' row (row 2) off hides the picked symbols; the
    // user-defined and the body symbols stay; 677 reaches every window.
    xNumTable* legend = map->GetLegend();
    // A row that is on begins with an asterisk. Labels count from 0 and legend commands from 1, so
    // label 1 belongs to the row switched by kLegendCmd + 2. Searching with rfind from position 0
    // tests for a prefix.
    EXPECT_EQ(std::string(legend->GetLabel(1)->GetText().data()).rfind("* ", 0), 0u);
    std::vector<std::int32_t> seen;
    std::vector<xAnmSign*> picked;
    // Gathers the symbols of freshly picked anomalies, whose visibility has to follow the Bodies
    // row.
    for (std::size_t i = 0; i < n; ++i)
        if (xAPAnomaly* a = p->GetAnomalyList().At(i); a != user && a != modelled)
            for (xAnmSign* s : SignsOf(graph, a)) picked.push_back(s);
    ASSERT_FALSE(picked.empty());
    // Whether the middle of a symbol's bar shows black on the window.
    auto barAt = [&](const RCT& f) {
        return (xvt::test::PixelAt(map->GetXVTWindow(), (f.left + f.right) / 2, f.top) & 0xFFFFFF) == 0;
    };
    auto bar = [&](const xAnmSign* s) { return barAt(s->GetGlobalFrame().ToRCT()); };
    EXPECT_TRUE(bar(picked[0]));
    map->DoCommand(kLegendCmd + 2, nullptr);
    pp::test::Pump(2);
    // A hidden symbol is erased, not only left out of the drawing.
    EXPECT_FALSE(bar(picked[0]));
    EXPECT_EQ(map->GetTypeMask() & 0x20000, 0);
    // The map's mask becomes the process's and goes into the parameters as well, so the three must
    // agree after a click in the legend.
    EXPECT_EQ(p->GetSelectionMask(), map->GetTypeMask());
    EXPECT_EQ(p->GetAPParams()->mask, map->GetTypeMask());
    EXPECT_EQ(std::string(legend->GetLabel(1)->GetText().data()).rfind(" ", 0), 0u);
    for (std::size_t i = 0; i < n; ++i) {
        xAPAnomaly* a = p->GetAnomalyList().At(i);
        // The user-defined symbol stays because its shape bit is still on. Those of the modelled
        // anomaly stay although it is of the Bodies type: a symbol that stands for a body ignores
        // hide and show.
        for (xAnmSign* s : SignsOf(graph, a))
            EXPECT_EQ(s->IsVisible() != 0, a == user || a == modelled) << i;
    }
    for (CWindow* w : p->GetWindows()) {
        if (auto* l = dynamic_cast<xAnmListWin*>(w)) {
            EXPECT_EQ(l->GetTypeMask(), map->GetTypeMask());
        }
    }
    // Back on; the Total row twice restores the mask. The map is drawn
    // again once: each symbol's bar is drawn once, by the window's update
    // pass, not also by the map's drawing of its plot area on 636.
    {
        // Set up before the command, so that it catches what the command draws itself as well as
        // the later update pass.
        pp::test::DrawRecord back(map);
        map->DoCommand(kLegendCmd + 2, nullptr);
        pp::test::Pump(2);
        for (xAnmSign* s : picked) {
            const RCT f = s->GetGlobalFrame().ToRCT();
            // Recognises a symbol's bar by its end points: two points on the top row, from the
            // left edge to the last pixel, right - 1.
            const auto bars = std::count_if(back.Ops().begin(), back.Ops().end(), [&](const DrawOp& o) {
                return o.kind == DrawOp::Line && o.pts.size() == 2 && o.pts[0].h == f.left && o.pts[0].v == f.top &&
                       o.pts[1].h == f.right - 1 && o.pts[1].v == f.top;
            });
            EXPECT_EQ(bars, 1) << s->GetAnomalyId();
        }
    }
    EXPECT_TRUE(bar(picked[0]));
    const std::int32_t mask = map->GetTypeMask();
    EXPECT_NE(mask & 0x20000, 0);
    map->DoCommand(kLegendCmd + 3, nullptr);
    // Row 3 is the time range Total, bit 0x400. A type needs its range as well as its shape
    // switched on, so with this bit off even the user-defined symbol, type 0x10400, goes.
    EXPECT_EQ(map->GetTypeMask() & 0x400, 0);
    EXPECT_EQ(SignsOf(graph, user)[0]->IsVisible(), FALSE);
    map->DoCommand(kLegendCmd + 3, nullptr);
    EXPECT_EQ(map->GetTypeMask(), mask);
    // An anomaly that goes takes its symbol off the window.
    pp::test::Pump(2);
    {
        // The rectangle is copied while the symbol exists; after the deletion picked[0] may no
        // longer be used.
        const RCT f = picked[0]->GetGlobalFrame().ToRCT();
        EXPECT_TRUE(barAt(f));
        auto* gone = dynamic_cast<xAPAnomaly*>(picked[0]->GetAnomaly());
        ASSERT_NE(gone, nullptr);
        // Taken out of the list before the delete, so that the list does not keep a dangling
        // pointer.
        p->GetAnomalyList().remove(gone);
        delete gone;
        pp::test::Pump(2);
        EXPECT_FALSE(barAt(f));
    }
    xvt::seam::ClearPosted();
    // Runs over a copy, because closing a window changes the process's own list of windows while
    // the loop is under way.
    for (CWindow* w : std::vector<CWindow*>(p->GetWindows())) w->Close();
}

TEST_F(AnomalyWindows, MenusFollowTheFullCounts) {
    xSurveyCounters counters;
    TheAnmFamily();
    auto* map = new xAnmListWin(fx.app()->GetTaskDocument(), &counters, CRect(1, 30, 600, 480), "Survey Map");
    // Adds the Delete menu, 632, whose items are looked up below.
    map->DoCommand(kAddDeleteMenuCmd, nullptr);
    CMenuBar* bar = map->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    xAnmList list;
    list.SetClient(&counters);
    // A missing item counts as disabled instead of being dereferenced.
    auto on = [&](long tag) { return bar->FindItem(tag) && bar->FindItem(tag)->IsEnabled(); };
    // An item counts as live when it and its menu are enabled.
    auto enabled = [&](long tag) {
        // Finds the menu a tag belongs to by its range: 649 lies in 632 to 661 and gives 632, 666
        // gives 662, and 606 falls through to 602. The tag of a menu itself gives that same tag.
        const long top = tag >= 662 && tag < 700 ? 662 : tag >= 632 && tag < 662 ? 632 : 602;
        return on(top) && on(tag);
    };
    // The rule behind the rows: deselecting needs a selected anomaly, selecting one not selected
    // yet, deleting a non-empty list. With 3 of 3 selected the Select menu is therefore dead; with
    // 1 of 65,536 everything is live.
    struct Row {
        std::size_t anomalies;
        std::size_t selected;
        bool deselect, deselectAll, select, selectAll, del, delSelected;
    };
    // 65,536 anomalies have a low half of 0: the menus stay live.
    for (const Row& r : {Row{0, 0, false, false, false, false, false, false},
                         Row{3, 0, false, false, true, true, true, false}, Row{3, 3, true, true, false, false, true, true},
                         Row{65536, 1, true, true, true, true, true, true}}) {
        SCOPED_TRACE(r.anomalies);
        list.clearAndDestroy();
        for (std::size_t i = 0; i < r.anomalies; ++i) {
            auto* a = new xAPAnomaly(1);
            a->SetTypeWord(0x2020400);
            list.append(a);
            // Selected after it was appended, so that the list's client can count the change.
            if (i < r.selected) a->SetSelectedState(1);
        }
        // The menus are checked after this notice, sent when the counts of the row are final.
        counters.NotifyTypeChange(-1);
        EXPECT_EQ(enabled(662), r.deselect);
        EXPECT_EQ(enabled(666), r.deselectAll);
        EXPECT_EQ(enabled(602), r.select);
        EXPECT_EQ(enabled(606), r.selectAll);
        EXPECT_EQ(enabled(632), r.del);
        EXPECT_EQ(enabled(649), r.delSelected);
    }
    list.clearAndDestroy();
    list.SetClient(nullptr);
    map->Close();
}

// --- the resistive-limit profile windows ---------------------------------------------------------

TEST_F(AnomalyWindows, ProfileWindowsShowTheLinesRLWithTheAnomaliesBelowItAndAManualPickMakesAUserAnomaly) {
    auto p = Started();
    xSurveyLine* line13 = p->FindSurveyLine(13);
    ASSERT_NE(line13, nullptr);
    // The window's title carries F as it stands before the pick.
    std::vector<std::string> titles;
    // Reads the title while the line is being picked; by the time the command returns the pick is
    // over. The first title seen is kept and later ones are ignored.
    gOnPump = [&] {
        if (auto* w = dynamic_cast<xRLProfileWin*>(p->FindWindow(711)); w && titles.empty())
            titles.emplace_back(w->GetTitle().data());
    };
    // Passed by address as the command's data, so the variable has to live as long as the command
    // runs.
    std::int32_t number = 13;
    p->DoCommand(631, &number);
    gOnPump = nullptr;
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "Line 13 (Component TzRz) [F=10]");
    auto* w = dynamic_cast<xRLProfileWin*>(p->FindWindow(711));
    ASSERT_NE(w, nullptr);
    // A second visit shows F of the pick.
    p->DoCommand(631, &number);
    EXPECT_EQ(std::string(w->GetTitle().data()), "Line 13 (Component TzRz) [F=" +
                                                     std::to_string(p->GetAveragingRecords()) + "]");
    EXPECT_NE(w->FindToolbarControl(606), nullptr);   // "Auto"
    EXPECT_NE(w->FindToolbarControl(kManualButtonId), nullptr);
    xPlot* upper = w->GetUpperPlot();
    xPlot* lower = w->GetLowerPlot();
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(std::string(upper->GetTitle().data()), "Resistive Limit RL(TzRz)");
    EXPECT_EQ(std::string(lower->GetTitle().data()), "Picking Parameter(TzRz)");
    EXPECT_NE(w->FindSubview(kRLRangeLegendId), nullptr);
    // The line's anomalies: a symbol on each plot, 5 pixels below the
    // plot's lowest value.
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < p->GetAnomalyList().entries(); ++i) {
        xAPAnomaly* a = p->GetAnomalyList().At(i);
        if (a->GetLineId() != 13) continue;
        ++onLine;
        ASSERT_EQ(SignsOf(upper, a).size(), 1u);
        ASSERT_EQ(SignsOf(lower, a).size(), 1u);
        xAnmSign* s = SignsOf(upper, a)[0];
        // Plot y grows downwards, so the lower end of the axis is the larger of the two values,
        // whichever way the axis runs.
        const float bottom = std::max(upper->WorldToPlotY(upper->GetYLow()), upper->WorldToPlotY(upper->GetYHigh()));
        EXPECT_NEAR(upper->WorldToPlotY(s->GetWorldY()) - bottom, 5.0f, 0.01f);
        EXPECT_FLOAT_EQ(s->GetWorldX(), a->GetCentreFid());
    }
    EXPECT_GT(onLine, 0u);
    {
        xvt::test::RealFontMetrics look;
        w->Invalidate();
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(w, Png("anomaly_rl_window.png")));
    }

    // "Manual" shows the legend and starts the pick; a drag across the
    // profile makes a user anomaly, on every window.
    pp::test::Click(w->FindToolbarControl(kManualButtonId));
    xSketchPad* pad = w->GetSketchPad();
    // The pad takes the mouse just while a manual pick is under way; its command decides what
    // becomes of the finished drag.
    ASSERT_TRUE(pad->IsEnabled());
    EXPECT_EQ(pad->GetCommand(), kManualDoneCmd);
    const std::size_t before = p->GetAnomalyList().entries();
    const CRect f = upper->GetFrameRect();
    const float y = (f.top + f.bottom) / 2;
    const float x0 = upper->WorldToViewX(13040), x1 = upper->WorldToViewX(13060);
    pp::test::MouseDown(pad, CPoint(x0, y));
    pp::test::MouseMove(pad, CPoint(x1, y));
    pp::test::MouseUp(pad, CPoint(x1, y));
    ASSERT_EQ(p->GetAnomalyList().entries(), before + 1);
    // The new anomaly was appended, so it stands at the index that was the count before.
    xAPAnomaly* user = p->GetAnomalyList().At(before);
    EXPECT_EQ(user->GetShape(), 0x10000);
    EXPECT_EQ(user->GetTimeRange(), 0x3C00);
    EXPECT_EQ(user->GetComponent(), 109);
    EXPECT_EQ(user->GetLineId(), 13);
    // The drag is measured in pixels and turned back into fiducials, so the ends are met to within
    // one record.
    EXPECT_NEAR(user->GetStartFid(), 13040, 1.0f);
    EXPECT_NEAR(user->GetEndFid(), 13060, 1.0f);
    EXPECT_EQ(SignsOf(upper, user).size(), 1u);
    EXPECT_EQ(SignsOf(p->GetMapWindow()->GetMapGraph(), user).size(), 1u);
    // One drag ends the manual pick; a further one has to be started again.
    EXPECT_FALSE(pad->IsEnabled());
    // Through the menu, then Esc: no anomaly.
    pp::test::MenuCommand(w, kSetManuallyTag);
    EXPECT_TRUE(pad->IsEnabled());
    // Esc ends the pick without an anomaly and gives the pad its ordinary command back, so that a
    // later drag is not taken for a manual pick.
    pp::test::Key(w, 27);
    EXPECT_FALSE(pad->IsEnabled());
    EXPECT_EQ(p->GetAnomalyList().entries(), before + 1);
    EXPECT_EQ(pad->GetCommand(), kSketchDoneCmd);
    for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
}

TEST_F(AnomalyWindows, TheProfileWidthIsTheLineAtOneToNAndNOfZeroDividesByNothing) {
    auto p = Started();
    auto* w = p->GetRLWindow(11, 109);
    ASSERT_NE(w, nullptr);
    xMLine line(&p->GetRLFile()->GetFile());
    // X from 1000 to 3000 at 1:10000 on a screen of 96 pixels per inch.
    kst::fixture::LineSpec spec;
    xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_HRES, 96);
    xMLine* rl = p->GetRLFile()->LoadLine(11);
    ASSERT_NE(rl, nullptr);
    // The display parameters are a copy: a change takes effect once it is set on the process
    // again.
    xGraphDisplayParams d = p->GetDisplayParams();
    d.scaleDenominator = 10000;
    p->SetDisplayParams(d);
    w->SetProfileAxisType(xProfileAxisType(RWCString("West-East")));
    const float extent = w->GetLineExtent(*rl);
    // Metres x 100 gives centimetres, divided by the scale gives centimetres on the screen, and 96
    // / 2.54 pixels go to each of them. A line of 2000 m at 1:10000 is 20 cm, about 755.9 pixels.
    EXPECT_FLOAT_EQ(w->ComputePlotWidth(*rl), extent * 100 / 10000 * 96 / 2.54f);
    EXPECT_NEAR(2000.0f * 100 / 10000 * 96 / 2.54f, 755.9f, 0.05f);
    EXPECT_EQ(w->GetScaleDenominator(), 10000);
    d.scaleDenominator = 0;
    p->SetDisplayParams(d);
    // With a denominator of 0 the window goes on using its last valid scale, 10000, so the width
    // stays the same.
    EXPECT_FLOAT_EQ(w->ComputePlotWidth(*rl), extent * 100 / 10000 * 96 / 2.54f);
    EXPECT_EQ(w->GetScaleDenominator(), 10000);
    for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
}

TEST_F(AnomalyWindows, AWindowOrTheProcessClosedWhileALineLoadsIsNotTouchedAgain) {
    {
        auto p = Started();
        // The RL window closes while its line loads.
        gOnPump = [&] {
            // The window may be closed on one pump call and looked for again on the next, hence
            // the test for null.
            if (CWindow* w = p->FindWindow(711)) w->Close();
        };
        std::int32_t number = 12;
        p->DoCommand(631, &number);
        gOnPump = nullptr;
        // The command must notice on its return from the pump that the window is gone and neither
        // use it nor open it again.
        EXPECT_EQ(p->FindWindow(711), nullptr);
        EXPECT_GT(p->GetAnomalyList().entries(), 0u);
        for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
    }
    {
        // Every window closes during a pick: the process stops and goes
        // only once the pick has returned.
        auto p = Started();
        gOnPump = [&] {
            for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
        };
        p->DoCommand(670, nullptr);
        gOnPump = nullptr;
        // The picker is questioned before the next pass of events, as that is when a process left
        // without windows may go.
        EXPECT_EQ(p->GetNumWindows(), 0);
        EXPECT_TRUE(p->IsStopRequested());
        pp::test::Pump();
    }
}

// --- "Auto", the description view and the statistics ----------------------------------------------

TEST_F(AnomalyWindows, OnlyTheAnomalyPickerGetsPickOnItsMapAndAutoOnItsProfiles) {
    // Both ids run the same code; 706 takes its parameters from the fixture's container.
    for (long id : {705L, 706L}) {
        SCOPED_TRACE(id);
        auto p = Started(id);
        ASSERT_NE(p->GetMapWindow(), nullptr);
        // Compares presence with the id, so the button must exist for 705 and must be missing for
        // 706.
        EXPECT_EQ(p->GetMapWindow()->FindToolbarControl(606) != nullptr, id == 705);
        std::int32_t number = 12;
        p->DoCommand(631, &number);
        auto* w = dynamic_cast<xRLProfileWin*>(p->FindWindow(711));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->FindToolbarControl(606) != nullptr, id == 705);
        EXPECT_NE(w->FindToolbarControl(kManualButtonId), nullptr);
        for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
    }
}

namespace {
// Gives an empty string for a row that is missing or is not a text, so a wrong row fails its
// comparison instead of crashing.
std::string CellText(xNumTable* t, int row) {
    auto* text = dynamic_cast<CText*>(t->GetRow(row));
    return text ? std::string(text->GetText().data()) : std::string();
}
// Formats as the table is expected to, padding included: 0.0 with %14.1f is eleven blanks and then
// the three characters of the number.
std::string Printed(const char* format, double v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
} // namespace

TEST_F(AnomalyWindows, ADoubleClickOpensTheDescriptionWhoseViewsStepDownAndWrapAndWhoseProfileOpensTheDecays) {
    // The project's descriptor and BIN: the lines' records with four
    // channels of TzRz.
    {
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d));
        SetDescriptorDirectory(d);
        SetDescriptorFileName("T.DSC");
        xEMDesc desc;
        desc.SetPath(dir.file("T.DSC").c_str());
        ASSERT_TRUE(desc.Store());
    }
    {
        xMData bin;
        bin.DefineUniformLayout(4, kst::fixture::Components({109}), 0);
        // The length is taken as a number of floats: a row is a vector of this width, and first is
        // an index into it.
        const std::size_t width = static_cast<std::size_t>(bin.xMFile::GetRecordLength());
        const std::size_t first = static_cast<std::size_t>(bin.GetFirstChannel(109));
        std::vector<kst::fixture::LineSpec> raw;
        for (const auto& l : lines) {
            kst::fixture::LineSpec s{l.number, {}};
            for (const auto& r : l.rows) {
                std::vector<float> v(width, 0.0f);
                // The first six values of a record are taken over from the amplitude row; the rest
                // stays 0 until the channels are filled in.
                std::copy_n(r.begin(), 6, v.begin());
                // Dividing by k + 1 makes a falling decay: a first value of 12 gives 12, and equal
                // amplitudes would follow as 6, 4 and 3.
                for (std::size_t k = 0; k < 4; ++k) v[first + k] = r[first + k] / static_cast<float>(k + 1);
                s.rows.push_back(std::move(v));
            }
            raw.push_back(std::move(s));
        }
        kst::fixture::WriteFile(bin, dir.file("T.BIN"), raw);
    }
    xvt_vobj_set_attr(NULL_WIN, ATTR_TITLE_HEIGHT, 15);
    // The placement of the views is shared by the whole program, so an earlier test could have
    // moved the first view away from its top of 30.
    xAnmDescView::ResetPlacement();
    auto p = Started();
    p->DoCommand(670, nullptr);
    pp::test::Pump();
    xAnmListWin* map = p->GetMapWindow();
    ASSERT_NE(map, nullptr);
    xPlot* graph = map->GetMapGraph();
    std::vector<xAPAnomaly*> picked;
    for (std::size_t i = 0; i < p->GetAnomalyList().entries(); ++i)
        if (p->GetAnomalyList().At(i)->GetShape() == 0x2020000) picked.push_back(p->GetAnomalyList().At(i));
    // The test needs picked[0] for the view it studies and picked[1] to picked[3] for the
    // stepping.
    ASSERT_GE(picked.size(), 4u);

    // A double click on a picked anomaly's symbol.
    xAPAnomaly* a = picked[0];
    ASSERT_EQ(SignsOf(graph, a).size(), 1u);
    xAnmSign* sign = SignsOf(graph, a)[0];
    // The point is relative to the symbol; 4, 4 is the middle of its 8 x 8 square. The command
    // goes to the enclosure with the anomaly, which afterwards knows its view.
    pp::test::MouseDouble(sign, CPoint(4, 4));
    auto* view = dynamic_cast<xAnmDescView*>(a->GetWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(xAnmDescView::OpenViews(), 1);
    EXPECT_EQ(std::string(view->GetTitle().data()), "Anomaly Description " + std::to_string(a->GetId()));
    const CRect f = view->GetFrame();
    EXPECT_EQ(f.Width(), 490);
    EXPECT_EQ(f.Height(), 270);
    EXPECT_EQ(f.top, 30);
    RCT task{};
    xvt_vobj_get_client_rect(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)), &task);
    // The view stands against the right edge of the task window, so its left edge follows from the
    // width of 490.
    EXPECT_EQ(f.right, task.right);
    // The rows, each in its format.
    xNumTable* table = view->GetTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetNumRows(), 13);
    EXPECT_EQ(std::string(table->GetLabel(0)->GetText().data()), "   Description: ");
    EXPECT_EQ(std::string(table->GetLabel(12)->GetText().data()), "Component");
    const xAnomalyRecord& r = a->GetRecord();
    // Pairs of row and expected text. Rows 0, 7 and 9 are not among them and go unchecked; row 5
    // is the straight distance between the anomaly's start and end.
    const std::vector<std::pair<int, std::string>> rows = {
        {1, Printed("%14.0f", a->GetLineId())},
        {2, Printed("%14.1f", a->GetX())},
        {3, Printed("%14.1f", a->GetY())},
        {4, Printed("%14.3f", a->GetCentreFid())},
        {5, Printed("%14.1f", std::hypot(r.startX - r.endX, r.startY - r.endY))},
        {6, "Bodies"},
        {8, "Total"},
        {10, Printed("%14.1f", 0.0)},
        {11, Printed("%14.0f", a->GetRating())},
        {12, "TzRz"},
    };
    for (const auto& [row, text] : rows) EXPECT_EQ(CellText(table, row), text) << row;
    // The profile over the anomaly's records, logarithmic, "Lin/Log"
    // toggling it.
    xPlot* profile = view->GetPlot();
    ASSERT_NE(profile, nullptr);
    EXPECT_NEAR(profile->GetXLow(), a->GetStartFid(), 1.0f);
    EXPECT_NEAR(profile->GetXHigh(), a->GetEndFid(), 1.0f);
    EXPECT_EQ(view->GetVerticalLog(), 1);
    // Sent twice, so the plot is logarithmic again for the picture and the steps after it.
    view->DoCommand(kLinLogCmd, nullptr);
    EXPECT_EQ(view->GetVerticalLog(), 0);
    view->DoCommand(kLinLogCmd, nullptr);
    EXPECT_EQ(view->GetVerticalLog(), 1);
    {
        xvt::test::RealFontMetrics look;
        view->Invalidate();
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(view, Png("anomaly_description.png")));
    }
    // A second request raises the same view.
    pp::test::MouseDouble(sign, CPoint(4, 4));
    EXPECT_EQ(a->GetWindow(), view);
    EXPECT_EQ(xAnmDescView::OpenViews(), 1);

    // A click in the profile: the decay viewer of that line.
    const std::size_t before = fx.app()->GetTaskDocument()->GetWindows().size();
    view->DoCommand(kProfileClickCmd, profile);
    // The viewer belongs to the task document, so it is looked for there and not among the
    // picker's windows.
    xDecayViewer* viewer = nullptr;
    for (CWindow* w : fx.app()->GetTaskDocument()->GetWindows())
        if (auto* d = dynamic_cast<xDecayViewer*>(w)) viewer = d;
    // A message posted by now probably tells why the viewer did not open, so its text is reported
    // before the assertion ends the test.
    for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(fx.app()->GetTaskDocument()->GetWindows().size(), before + 1);
    EXPECT_EQ(std::string(viewer->GetTitle().data()),
              "Line " + std::to_string(a->GetLineId()) + " <Anomaly " + std::to_string(a->GetId()) + ">");
    EXPECT_EQ(viewer->GetFrame(), CRect(100, 100, 600, 500));
    viewer->Close();

    // Each further view 20 lower, back at the first top once past the
    // screen's height less 270.
    xvt_vobj_set_attr(NULL_WIN, ATTR_SCREEN_HEIGHT, 30 + 270 + 45);
    std::vector<float> tops;
    for (std::size_t k = 1; k < 4; ++k) {
        // The data travels as a void pointer and has to be turned back into the type it was made
        // from. A symbol holds its anomaly as a CNotifier, so the same type is passed here.
        p->DoCommand(641, static_cast<CNotifier*>(picked[k]));
        auto* v = dynamic_cast<xAnmDescView*>(picked[k]->GetWindow());
        ASSERT_NE(v, nullptr);
        tops.push_back(v->GetFrame().top);
    }
    EXPECT_THAT(tops, testing::ElementsAre(50, 70, 30));
    EXPECT_EQ(xAnmDescView::OpenViews(), 4);
    // The anomaly's going closes its view.
    p->GetAnomalyList().removeAndDestroy(picked[3]);
    EXPECT_EQ(xAnmDescView::OpenViews(), 3);
    xvt::seam::ClearPosted();
    for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
}

namespace {
// The number shown in field k ("#Nk" ... "#Nk") of a markup text.
long Field(const std::string& text, int k) {
    // Takes the digits between two copies of the same tag: with k = 1 the text #N1 12 #N1, written
    // without the blanks, gives 12. A missing tag or a missing second copy gives -1, which no
    // count can equal.
    const std::string tag = "#N" + std::to_string(k);
    const std::size_t a = text.find(tag);
    // When the first tag is missing the second search is skipped and npos passed on, so the single
    // test below covers both cases.
    const std::size_t b = a == std::string::npos ? a : text.find(tag, a + tag.size());
    if (b == std::string::npos) return -1;
    return std::stol(text.substr(a + tag.size(), b - a - tag.size()));
}
} // namespace

TEST_F(AnomalyWindows, TheStatisticsCountTheLinesAndTheAnomaliesByTypeTotalAndSelected) {
    {
        xAnmList list;
        list.SetName("T.AMP");
        auto* u = new xAPAnomaly(13);
        u->SetTypeWord(0x10400);
        list.append(u);
        ASSERT_TRUE(kst::anm::WriteList(dir.file("T.ANM"), list));
        list.clearAndDestroy();
    }
    auto p = Started();
    p->DoCommand(670, nullptr);
    pp::test::Pump();
    // Line 12 alone selected; its anomalies and the user one selected.
    p->SelectAllLines(false);
    p->FindSurveyLine(12)->SetState(true);
    p->DoMenuCommand(605, FALSE, FALSE);
    p->GetAnomalyList().At(0)->SetSelectedState(1);
    pp::test::MenuCommand(p->GetMapWindow(), kStatisticsTag);
    auto* stats = dynamic_cast<xStatTextWin*>(p->FindWindow(603));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(std::string(stats->GetTitle().data()), "Survey Statistics");
    EXPECT_EQ(stats->GetFrame(), CRect(20, 50, 320, 350));
    // Counted by hand from the list.
    long total = 0, bodies = 0, users = 0, selected = 0, selBodies = 0, selUsers = 0;
    for (std::size_t i = 0; i < p->GetAnomalyList().entries(); ++i) {
        const xAPAnomaly* a = p->GetAnomalyList().At(i);
        ++total;
        // A bool adds 1 or 0, so the selected sums grow in the same pass as the totals.
        const bool s = a->IsSelected() != 0;
        selected += s;
        if (a->GetShape() == 0x2020000) bodies += 1, selBodies += s;
        if (a->GetShape() == 0x10000) users += 1, selUsers += s;
    }
    ASSERT_EQ(users, 1);
    ASSERT_GT(selBodies, 0);
    // With some but not all of the Bodies selected, total and selected differ, and a window that
    // mixed up the two fields would be noticed.
    ASSERT_LT(selBodies, bodies);
    // Item 0 holds the lines, three in all and one selected, and item 1 the anomalies in the same
    // order. Item 2 has the types: fields 1 and 2 are the totals of user-defined and Bodies,
    // fields 3 and 4 their selected ones.
    EXPECT_EQ(Field(stats->GetItemText(0), 0), 3);
    EXPECT_EQ(Field(stats->GetItemText(0), 1), 1);
    EXPECT_EQ(Field(stats->GetItemText(1), 0), total);
    EXPECT_EQ(Field(stats->GetItemText(1), 1), selected);
    EXPECT_EQ(Field(stats->GetItemText(2), 1), users);
    EXPECT_EQ(Field(stats->GetItemText(2), 2), bodies);
    EXPECT_EQ(Field(stats->GetItemText(2), 3), selUsers);
    EXPECT_EQ(Field(stats->GetItemText(2), 4), selBodies);
    {
        xvt::test::RealFontMetrics look;
        stats->Invalidate();
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(stats, Png("anomaly_statistics.png")));
    }
    // 601 again hides it.
    pp::test::MenuCommand(p->GetMapWindow(), kStatisticsTag);
    // The window is hidden, not closed, so the pointer stays valid and the same command can show
    // it again.
    EXPECT_FALSE(stats->IsVisible());
    pp::test::MenuCommand(p->GetMapWindow(), kStatisticsTag);
    xvt::seam::ClearPosted();
    for (CWindow* x : std::vector<CWindow*>(p->GetWindows())) x->Close();
}
