// The decay and eigenvector graph windows of the wave basis.
#include "graphs/xDecayGraphWin.h"
#include "graphs/xEigenGraphWin.h"

#include "graphs/xGraphLegend.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using pp::test::AppFixture;

namespace {

// A document that remembers the commands its windows send.
struct Doc : CDocument {
    using CDocument::CDocument;
    std::vector<long> got;
    // Notes the command first and then passes it on, so the document still behaves as usual.
    BOOLEAN DoCommand(long command, void* data) override {
        got.push_back(command);
        return CDocument::DoCommand(command, data);
    }
};

// Lists the plots in the order of the sketch pad's subviews and skips views of other kinds. The
// list is a snapshot with borrowed pointers, so the tests collect it again after each new drawing.
std::vector<xPlot*> Plots(xPrintPreviewGraphWin* w) {
    std::vector<xPlot*> out;
    for (CView* v : w->GetSketchPad()->GetSubviews())
        if (auto* p = dynamic_cast<xPlot*>(v)) out.push_back(p);
    return out;
}

// A missing axis or title gives an empty string, so tests can compare with "" and need no null
// checks.
RWCString AxisTitle(xAxis* a) { return a && a->GetTitleText() ? a->GetTitleText()->GetText() : RWCString(); }
RWCString PlotTitle(xGraphFrame* g) { return g->GetTitleText() ? g->GetTitleText()->GetText() : RWCString(); }

// The windows get the addresses of these arrays, so the arrays must live until the window is
// closed. The application fixture comes first because the document is built from it.
struct Basis : testing::Test {
    AppFixture fx;
    Doc* doc = new Doc(fx.app());
    // Three taus by five windows; in the frequency domain the columns are
    // four in-phase, four quadrature and four total values.
    FloatMatrix td{1, 3, 1, 5};
    // Bounds are inclusive, lower before upper: rows 1 to 3 and columns 1 to 12, which is three
    // groups of four frequencies.
    FloatMatrix fd{1, 3, 1, 12};
    FloatArray times{1, 5};
    FloatArray freqs{1, 4};
    FloatArray taus{1, 3};
    // The body runs before the members are destroyed, so pending events are handled while the
    // application and the arrays still exist.
    ~Basis() override { pp::test::Pump(); }
    void SetUp() override {
        for (int t = 1; t <= 3; ++t) {
            // Gives 0.001, 0.01 and 0.1, one decade apart.
            taus[t] = std::pow(10.0f, float(t) - 4);
            // The cast keeps the division in floating point; with integers -1 / 3 would be 0 and
            // the curve flat at the start. Row 1 falls to about 0.007 at the fifth window, row 3
            // to about 0.19.
            for (int k = 1; k <= 5; ++k) td(t, k) = std::exp(-float(k) / t);
            for (int k = 1; k <= 12; ++k) fd(t, k) = float(t * k);
        }
        for (int k = 1; k <= 5; ++k) times[k] = 1e-4f * k;
        for (int k = 1; k <= 4; ++k) freqs[k] = 100.0f * k;
    }
};

} // namespace

TEST_F(Basis, TimeDomainDecaysOneCurvePerTauWithTheirLegend) {
    auto* w = new xDecayGraphWin(doc, CRect(0, 20, 600, 400), "Wave Basis: Decays");
    EXPECT_EQ(w->GetId(), xDecayGraphWin::kWindowId);
    EXPECT_EQ(w->IsHorizontalLog(), 0);
    EXPECT_EQ(w->IsVerticalLog(), 0);
    // Without horizontal values nothing is drawn.
    w->SetSource(&td);
    // Counting all subviews, not just plots, also catches a stray legend or title.
    const std::size_t before = w->GetSketchPad()->GetSubviews().size();
    w->Plot();
    EXPECT_EQ(w->GetSketchPad()->GetSubviews().size(), before);

    w->SetXValues(&times);
    w->SetTaus(&taus);
    // The units only show up in titles here: the horizontal one in brackets after "Time" and
    // "Taus", the vertical one alone on its axis.
    w->SetHorizontalUnit("mSec");
    w->SetVerticalUnit("nT/s");
    w->Plot();
    const auto plots = Plots(w);
    ASSERT_EQ(plots.size(), 1u);
    // Rows become curves and columns become points, so the 3 by 5 matrix gives three curves of
    // five points.
    EXPECT_EQ(plots[0]->GetNumberOfCurves(), 3);
    EXPECT_EQ(plots[0]->GetNumberOfPoints(), 5);
    EXPECT_EQ(AxisTitle(plots[0]->GetXAxis()), "Time(mSec)");
    EXPECT_EQ(AxisTitle(plots[0]->GetYAxis()), "nT/s");
    EXPECT_EQ(plots[0]->GetYAxis()->GetLabelFormat(), "%10.1e");
    xGraphLegend* legend = w->GetLegend();
    ASSERT_NE(legend, nullptr);
    // Asserted because the colour loop below indexes three entries.
    ASSERT_EQ(legend->GetEntries().size(), 3u);
    EXPECT_EQ(legend->GetTitle(), "Taus(mSec)");
    // Each entry has its curve's colour.
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(legend->GetEntries()[t].colour & 0xFFFFFF, static_cast<COLOR>(plots[0]->GetCurveColor(t + 1)) & 0xFFFFFF);
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "graphs_basis_decays.png").string()));

    // A scale switch draws again, logarithmic.
    w->DoCommand(kVertLogCmd);
    // The command redraws without a call to Plot, and a single plot afterwards shows that the old
    // one was replaced.
    ASSERT_EQ(Plots(w).size(), 1u);
    EXPECT_EQ(Plots(w)[0]->GetYScaleType(), kLogScale);

    // Without taus the legend is empty and untitled.
    w->SetTaus(nullptr);
    // The legend object stays even with nothing to list, so it is checked for null before its
    // contents.
    w->Plot();
    ASSERT_NE(w->GetLegend(), nullptr);
    EXPECT_TRUE(w->GetLegend()->GetEntries().empty());
    EXPECT_EQ(w->GetLegend()->GetTitle(), "");
    w->Close();
}

TEST_F(Basis, FrequencyDomainInPhaseAndQuadratureOrTheTotalAlone) {
    auto* w = new xDecayGraphWin(doc, CRect(0, 20, 600, 400), "Wave Basis: Decays");
    w->SetSource(&fd);
    w->SetXValues(&freqs);
    w->SetTaus(&taus);
    // From here the number of frequencies, 4, decides how the matrix columns are divided among the
    // plots.
    w->SetFrequencyDomain(1);
    w->Plot();
    auto plots = Plots(w);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(PlotTitle(plots[0]), "Inphase");
    EXPECT_EQ(plots[0]->GetFirstColumn(), 1);
    EXPECT_EQ(plots[0]->GetLastColumn(), 4);
    EXPECT_EQ(PlotTitle(plots[1]), "Quadrature");
    EXPECT_EQ(plots[1]->GetFirstColumn(), 5);
    // The second plot runs from the column after the in-phase group to the end of the matrix, so
    // its range takes in columns 9 to 12 as well.
    EXPECT_EQ(plots[1]->GetLastColumn(), 12);
    EXPECT_EQ(AxisTitle(plots[1]->GetXAxis()), "Frequency(Hz)");
    EXPECT_LT(plots[0]->GetFrame().bottom, plots[1]->GetFrame().bottom);
    // The margins are static and shared by all graphs, so a value left changed by one window would
    // shift the graphs of others.
    EXPECT_EQ(xGraph::HMargin, 80);
    EXPECT_EQ(xGraph::VMargin, 80);

    // The total alone: its columns, and the usual margins for every later
    // graph.
    w->SetTotalOnly(1);
    w->Plot();
    plots = Plots(w);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(PlotTitle(plots[0]), "Total");
    // With 4 frequencies the total starts at 2 * 4 + 1 = 9 and ends at 3 * 4 = 12.
    EXPECT_EQ(plots[0]->GetFirstColumn(), 9);
    EXPECT_EQ(plots[0]->GetLastColumn(), 12);
    EXPECT_EQ(xGraph::HMargin, 80);
    EXPECT_EQ(xGraph::VMargin, 80);

    // No frequencies: an empty in-phase plot and a quadrature plot of all
    // columns.
    FloatArray none(1, 0);
    w->SetTotalOnly(0);
    // An empty array is not the same as none at all: plots are still made. With 0 frequencies the
    // first has no columns and the second starts at 0 + 1 = 1.
    w->SetXValues(&none);
    w->Plot();
    plots = Plots(w);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0]->GetNumberOfCurves(), 0);
    EXPECT_EQ(plots[1]->GetFirstColumn(), 1);
    EXPECT_EQ(plots[1]->GetLastColumn(), 12);
    w->Close();
}

TEST_F(Basis, EigenvectorsOnePlotEachLabelledInPartsPerMillion) {
    FloatMatrix v{1, 3, 1, 3};
    FloatArray eigen{1, 3};
    eigen[1] = 10;
    eigen[2] = 1;
    eigen[3] = 0.5f;
    // The identity matrix gives each vector a single component of 1, at its own tau.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) v(i, j) = i == j ? 1.0f : 0.0f;
    int count = 6;
    auto* w = new xEigenGraphWin(doc, CRect(20, 40, 620, 420), "Wave Basis: SVD");
    EXPECT_EQ(w->GetId(), xEigenGraphWin::kWindowId);
    EXPECT_EQ(w->IsHorizontalLog(), 1);
    EXPECT_EQ(w->IsVerticalLog(), 0);
    w->SetSource(&v, &eigen);
    w->SetTaus(&taus);
    // The window keeps the address and reads the variable at each Plot, so it must outlive the
    // window's use of it.
    w->SetCount(&count);
    w->SetHorizontalUnit("sec");
    w->Plot();
    EXPECT_EQ(count, 3);   // lowered to the number of taus, in the caller's variable
    const auto& plots = w->GetPlots();
    ASSERT_EQ(plots.size(), 3u);
    // Each value is taken relative to the first, 10, in millionths: 10 / 10 gives 1000000, 1 / 10
    // gives 100000 and 0.5 / 10 gives 50000. Labels are padded to seven characters.
    const char* labels[] = {"1000000", " 100000", "  50000"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plots[i]->GetFirstIndex(), i + 1);
        EXPECT_EQ(plots[i]->GetLastIndex(), i + 1);
        EXPECT_EQ(plots[i]->GetXScaleType(), kLogScale);
        EXPECT_EQ(plots[i]->GetYScaleType(), kLinearScale);
        EXPECT_EQ(AxisTitle(plots[i]->GetYAxis()), labels[i]);
        // The plots share one tau axis, so only the last carries its numbers and title, and only
        // the first carries the heading.
        EXPECT_EQ(plots[i]->GetXAxis()->IsAnnotationShown(), i == 2 ? 1 : 0);
        EXPECT_EQ(AxisTitle(plots[i]->GetXAxis()), i == 2 ? "Taus(sec)" : "");
        EXPECT_EQ(PlotTitle(plots[i]), i == 0 ? "EigenVectors (ppm)" : "");
    }
    // A zero second argument gives a plain 0, padded to the same seven characters.
    EXPECT_EQ(xEigenGraphWin::RatioLabel(0.1f, 0.0f), "      0");
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "graphs_basis_svd.png").string()));

    // Ctrl+F12 asks the document for the tau range window; F12 alone not.
    pp::test::Key(w, 332, false, false);
    // Counts this one command, since the document records whatever else the window sends too.
    EXPECT_EQ(std::count(doc->got.begin(), doc->got.end(), kOpenTauRangeCmd), 0);
    pp::test::Key(w, 332, false, true);
    EXPECT_EQ(std::count(doc->got.begin(), doc->got.end(), kOpenTauRangeCmd), 1);

    // No new SetCount is needed, because the window looks at this same variable. Both its own list
    // and the sketch pad must end up without plots.
    count = 0;
    w->Plot();
    EXPECT_TRUE(w->GetPlots().empty());
    EXPECT_TRUE(Plots(w).empty());
    w->Close();
}
