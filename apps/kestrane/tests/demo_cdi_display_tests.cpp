// The CDI of the demo project with "Show display" on, launched from the main
// window: its sections are drawn, the histogram button opens the range
// window, "Accept" with new limits computes the images again, and closing
// the last result window writes the demo's export once.
#include "apps/kestrane/tests/AppRun.h"

#include "cdi/xCondRangeWin.h"
#include "cdi/xCondSectionWin.h"
#include "cdi/xCondaPrs.h"
#include "graphs/xAxis.h"
#include "graphs/xGraph.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSectionPlotWin.h"
#include "deconvolution/xFitParams.h"
#include "deconvolution/xWavParams.h"
#include "graphs/xImage.h"
#include "platform/win32/win32.h"
#include "shell/xPrsNodeButton.h"
#include "surveydata/conversion/xCnvParams.h"
#include "surveydata/conversion/xFileDialog.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "ui/xFloatNotifier.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using kst::test::AmpleFreeSpace;
using kst::test::AppRun;
using kst::test::CopyDemoProject;

namespace {

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The discrete conductivities a CND holds (missing values left out).
std::set<float> DiscreteValues(const fs::path& path) {
    std::set<float> values;
    xMCond f;
    if (!f.OpenPath(path.string().c_str()) || !f.ReadHeader()) return values;
    f.Rewind();
    xMLine line(&f);
    const std::int32_t first = f.GetBlockStart(0);
    while (f.ReadNextLine(line))
        for (std::int32_t r = line.GetRowFirst(); r <= line.GetRowLast(); ++r)
            for (std::int32_t c = first; c < first + f.GetNumDepths(); ++c)
                if (line(r, c) != -32767.0f) values.insert(line(r, c));
    return values;
}

std::vector<std::string> SectionTitles(CWindow* w) {
    std::vector<std::string> titles;
    if (auto* s = dynamic_cast<xCondSectionWin*>(w))
        for (xImage* image : s->GetSections()) titles.emplace_back(image->GetTitle().data());
    return titles;
}

std::vector<fs::path> Exports(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".XYZ") found.push_back(e.path().filename());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TEST(DemoLaunch, TheDemoCdiWithItsDisplayDrawsRecomputesOnAcceptAndExportsOnTheLastClose) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        xPrsChainWin* main = run.MainWindow();
        ASSERT_NE(main, nullptr);
        // The steps before the CDI run without their displays; the CDI shows
        // its discrete and layered images.
        auto set = [](xPrsCont&& c, std::int16_t display) {
            c.LoadParameters(GetParFileName(), &GetParDirectory());
            c.GetRecord()->showDisplay = display;
            if (auto* fit = dynamic_cast<xFitParams*>(&c)) fit->GetFitRecord()->selectLines = 0;
            if (auto* cdi = dynamic_cast<xCondaParams*>(&c)) cdi->GetCondaRecord()->graphSelection = 0x3;
            EXPECT_TRUE(c.SaveParameters());
        };
        set(xCnvParams(), 0);
        set(xWavParams(), 0);
        set(xFitParams(), 0);
        set(xCondaParams(), 1);
        auto launch = [&](long id) {
            pp::test::ModalScript script;
            script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
                d->DoCommand(xFileDialog::kAddAllCmd, d);
                pp::test::Key(d, K_ENTER);
            });
            xPrsNodeButton* n = main->GetNode(id);
            n->MarkParametersSet();
            run.app()->DoCommand(id, n);
            pp::test::Pump();
        };
        for (long id : {701L, 702L, 703L}) launch(id);
        ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));
        xvt::seam::ClearPosted();
        launch(704);

        // Both images, one section per line, and nothing exported yet.
        auto* cdi = dynamic_cast<xCondaPrs*>(run.app()->FindDocument(704));
        ASSERT_NE(cdi, nullptr);
        auto* discrete = dynamic_cast<xCondSectionWin*>(cdi->FindWindow(1));
        auto* layered = dynamic_cast<xCondSectionWin*>(cdi->FindWindow(2));
        ASSERT_NE(discrete, nullptr);
        ASSERT_NE(layered, nullptr);
        EXPECT_EQ(std::string(discrete->GetTitle().data()), "Discrete CDI");
        EXPECT_EQ(std::string(layered->GetTitle().data()), "Three Layer CDI");
        const fs::path cnd = dir.path() / (std::string(cdi->GetResultFileName().data()));
        ASSERT_TRUE(fs::exists(cnd)) << cnd;
        auto expectSections = [&](const char* when) {
            SCOPED_TRACE(when);
            for (auto [w, kind] : {std::pair{discrete, "(CDI-"}, std::pair{layered, "(Layered CDI-"}}) {
                std::vector<std::string> titles = SectionTitles(w);
                ASSERT_EQ(titles.size(), 4u);
                std::sort(titles.begin(), titles.end());
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(titles[static_cast<size_t>(k)].rfind("LINE  " + std::to_string(1010 + 10 * k) + kind, 0),
                              0u)
                        << titles[static_cast<size_t>(k)];
            }
        };
        expectSections("first pass");
        // The image holds colours, not the blank page.
        {
            xImage* image = discrete->GetSections().front();
            short iw = 0, ih = 0;
            xvt_image_get_dimensions(image->GetNativeImage(), &iw, &ih);
            ASSERT_GT(iw, 0);
            ASSERT_GT(ih, 0);
            const PNT centre{static_cast<short>(ih / 2), static_cast<short>(iw / 2)};
            EXPECT_NE(xvt_image_get_pixel(image->GetNativeImage(), centre) & 0xFFFFFF, 0xFFFFFFu);
        }
        pp::test::GrabToPng(discrete, (kst::test::OutputDir() / "demo_cdi_discrete.png").string());
        EXPECT_TRUE(Exports(dir.path()).empty());

        // The histogram button opens the range window with "Accept" live.
        CView* button = discrete->FindToolbarControl(kHistogramButtonId);
        ASSERT_NE(button, nullptr);
        pp::test::Click(button);
        pp::test::Pump();
        auto* range = dynamic_cast<xCondRangeWin*>(cdi->FindWindow(kRangeWindowId));
        ASSERT_NE(range, nullptr);
        CView* accept = range->FindToolbarControl(xCondRangeWin::kAcceptId);
        ASSERT_NE(accept, nullptr);
        EXPECT_TRUE(accept->IsEnabled());
        pp::test::GrabToPng(range, (kst::test::OutputDir() / "demo_cdi_range.png").string());

        // New limits and "Accept": the classes span them and the images are
        // computed and drawn again; the export still waits.
        const std::string before = Bytes(cnd);
        const float low = 3.0f, high = 300.0f;
        xCondaPrs::GetLowLimit().SetValue(low);
        xCondaPrs::GetHighLimit().SetValue(high);
        pp::test::Click(accept);
        pp::test::Pump();
        EXPECT_EQ(cdi->FindWindow(kRangeWindowId), nullptr);
        const xCondaRecord& r = cdi->Record();
        EXPECT_FLOAT_EQ(r.conductivities(1), low);
        EXPECT_FLOAT_EQ(r.conductivities(r.nConductivities), high);
        EXPECT_NE(Bytes(cnd), before);
        const std::set<float> values = DiscreteValues(cnd);
        ASSERT_FALSE(values.empty());
        EXPECT_GE(*values.begin(), low);
        EXPECT_LE(*values.rbegin(), high * 1.0001f);
        ASSERT_EQ(cdi->FindWindow(1), discrete);
        ASSERT_EQ(cdi->FindWindow(2), layered);
        expectSections("after Accept");
        EXPECT_TRUE(Exports(dir.path()).empty());

        // The last result window closed writes the export, once.
        for (const char* name : {"L1010.XYZ", "L1020.XYZ", "L1030.XYZ", "L1040.XYZ"}) xvt::seam::QueueFile(dir.file(name));
        pp::test::CloseBox(layered);
        pp::test::Pump();
        EXPECT_TRUE(Exports(dir.path()).empty());
        pp::test::CloseBox(discrete);
        pp::test::Pump();
        EXPECT_EQ(Exports(dir.path()),
                  (std::vector<fs::path>{"L1010.XYZ", "L1020.XYZ", "L1030.XYZ", "L1040.XYZ"}));
        fs::remove(dir.file("L1010.XYZ"));
        pp::test::Pump();
        EXPECT_FALSE(fs::exists(dir.file("L1010.XYZ")));
        EXPECT_EQ(run.app()->FindDocument(704), nullptr);
        for (const auto& m : xvt::seam::PostedMessages())
            if (m.gravity != xvt::Gravity::FileSave) ADD_FAILURE() << m.text;
    }
}

// The demo's CDI with its fitted-depth graph: each line's graph reads its
// depths off a vertical axis at the start of the line, with values and the
// title "metres" (the axis stood at FID 0, far left of every line, because
// the window's two axis positions were handed over crossed).
TEST(DemoLaunch, TheDemosFittedDepthGraphHasAValueAxis) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    AppRun run({dir.file("DEMO.PAR")});
    run.StartUp();
    xPrsChainWin* main = run.MainWindow();
    ASSERT_NE(main, nullptr);
    auto set = [](xPrsCont&& c, std::int16_t display) {
        c.LoadParameters(GetParFileName(), &GetParDirectory());
        c.GetRecord()->showDisplay = display;
        if (auto* fit = dynamic_cast<xFitParams*>(&c)) fit->GetFitRecord()->selectLines = 0;
        if (auto* cdi = dynamic_cast<xCondaParams*>(&c)) cdi->GetCondaRecord()->graphSelection = 0x8;
        EXPECT_TRUE(c.SaveParameters());
    };
    set(xCnvParams(), 0);
    set(xWavParams(), 0);
    set(xFitParams(), 0);
    set(xCondaParams(), 1);
    for (long id : {701L, 702L, 703L, 704L}) {
        pp::test::ModalScript script;
        script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
            d->DoCommand(xFileDialog::kAddAllCmd, d);
            pp::test::Key(d, K_ENTER);
        });
        xPrsNodeButton* n = main->GetNode(id);
        n->MarkParametersSet();
        run.app()->DoCommand(id, n);
        pp::test::Pump();
    }
    auto* cdi = dynamic_cast<xCondaPrs*>(run.app()->FindDocument(704));
    ASSERT_NE(cdi, nullptr);
    auto* depth = dynamic_cast<xSectionPlotWin*>(cdi->FindWindow(8));
    ASSERT_NE(depth, nullptr);
    pp::test::GrabToPng(depth, (kst::test::OutputDir() / "demo_fitted_depth.png").string());
    xPrintWin* area = depth->GetPrintArea();
    ASSERT_NE(area, nullptr);
    int lines = 0;
    for (int i = 0; xGraph* g = depth->GetGraph(i); ++i) {
        xAxis* axis = g->GetYAxis();
        if (!axis) continue;
        ++lines;
        // The graph scrolled into the window, as the user scrolls to it.
        area->ScrollViews(CPoint(0, 0));
        area->ScrollViews(CPoint(0, -(g->GetGlobalFrame().top - area->GetGlobalFrame().top - 40)));
        const CRect plot = g->GetGlobalFrame();
        ASSERT_FALSE(g->GetClippedFrame().IsEmpty()) << "graph " << i;
        pp::test::DrawRecord rec(axis);
        int values = 0;
        bool title = false;
        for (const xvt::test::DrawOp& op : rec.Redraw()) {
            if (op.kind != xvt::test::DrawOp::Text) continue;
            if (op.text.find("metres") != std::string::npos) title = true;
            char* end = nullptr;
            std::strtod(op.text.c_str(), &end);
            if (op.text.empty() || !end || *end != '\0') continue;
            // A value beside the graph, not somewhere off to the left.
            EXPECT_GE(op.pts.at(0).h, plot.left) << op.text << " of graph " << i;
            ++values;
        }
        EXPECT_TRUE(title) << "graph " << i;
        EXPECT_GE(values, 3) << "graph " << i;
    }
    EXPECT_EQ(lines, 4);
    // Closing the windows at the end saves the lines' ASCII export.
    for (const char* name : {"L1010.XYZ", "L1020.XYZ", "L1030.XYZ", "L1040.XYZ"}) xvt::seam::QueueFile(dir.file(name));
}
