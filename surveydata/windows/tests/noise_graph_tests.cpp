// The noise distribution graph: its scattered pixels against positions
// computed from the same seeded generator, and the points it must not set.
#include "surveydata/windows/xNoiseDistGraph.h"

#include "powerpp/testkit.h"
#include "numeric/FloatArray.h"
#include "testsupport.h"

#include <random>
#include <set>

namespace {

struct NoiseGraph : testing::Test {
    pp::test::AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 720, 520), "graphs");
    ~NoiseGraph() override {
        win->Close();
        pp::test::Pump();
    }
    // Channels 2..6 over residuals -1..1 in a 200 x 100 plot.
    xNoiseDistGraph* g = new xNoiseDistGraph(win, CRect(100, 100, 300, 200), xWorldRect(2, 1, 7, -1));
    NoiseGraph() { g->SetChannelRange(2, 6); }

    std::set<std::pair<int, int>> SetPixels() {
        std::set<std::pair<int, int>> set;
        XVT_IMAGE image = g->GetNativeImage();
        if (!image) return set;
        short w = 0, h = 0;
        xvt_image_get_dimensions(image, &w, &h);
        for (short x = 0; x < w; ++x)
            for (short y = 0; y < h; ++y) {
                PNT p;
                p.h = x;
                p.v = y;
                if ((xvt_image_get_pixel(image, p) & 0xFFFFFF) != 0xFFFFFF) set.insert({x, y});
            }
        return set;
    }
};

FloatArray Residuals(int first, std::vector<float> v) {
    FloatArray a(first, first + static_cast<int>(v.size()) - 1);
    for (std::size_t i = 0; i < v.size(); ++i) a(first + static_cast<int>(i)) = v[i];
    return a;
}

TEST_F(NoiseGraph, EveryChannelOfTheRangeScattersOnePixelWhereTheSeededJitterPutsIt) {
    g->Seed(7);
    // Channels 0..8 given: only 2..6 are plotted.
    const FloatArray r = Residuals(0, {0.9f, 0.9f, -0.5f, 0.25f, 0.0f, 0.5f, -0.75f, 0.9f, 0.9f});
    g->AddNoise(r);
    g->AddNoise(r);   // a second record: new jitter
    std::minstd_rand same(7);
    std::set<std::pair<int, int>> want;
    for (int record = 0; record < 2; ++record)
        for (int i = 2; i <= 6; ++i) {
            const float u = static_cast<float>(same() % 32768u) / 32767.0f;
            const CPoint at = g->WorldToPlot(xWorldPoint(static_cast<float>(i) + u, r(i), 10));
            want.insert({static_cast<int>(at.x), static_cast<int>(at.y)});
        }
    EXPECT_EQ(SetPixels(), want);
    EXPECT_GE(want.size(), 6u);
    // The middle colour of the value axis 0..20.
    PNT p;
    p.h = static_cast<short>(want.begin()->first);
    p.v = static_cast<short>(want.begin()->second);
    const COLOR c = xvt_image_get_pixel(g->GetNativeImage(), p) & 0xFFFFFF;
    EXPECT_NE(c, 0xFFFFFFu);

    // A new plot size keeps the points.
    g->Size(CRect(100, 100, 400, 300));
    g->ArrangeAll(3);
    EXPECT_GE(SetPixels().size(), 6u);
    pp::test::Pump(3);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "noise_graph.png").string()));
}

TEST_F(NoiseGraph, OutOfRangeArraysAndTheFirstRowAndColumnSetNothing) {
    g->Seed(1);
    g->AddNoise(Residuals(10, {0.5f, 0.5f}));   // beyond the channels
    g->AddNoise(Residuals(-3, {0.5f, 0.5f}));   // below them
    g->PlotPoint(xWorldPoint(2, 0, 10));        // first column
    g->PlotPoint(xWorldPoint(4, 1, 10));        // first row
    g->PlotPoint(xWorldPoint(100, 0, 10));      // right of the image
    g->PlotPoint(xWorldPoint(4, -5, 10));       // below it
    for (auto [x, y] : SetPixels()) ADD_FAILURE() << x << "," << y;
    g->PlotPoint(xWorldPoint(4, 0, 10));
    EXPECT_EQ(SetPixels().size(), 1u);
}

} // namespace
