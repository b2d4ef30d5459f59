/*
 * Checks the background fit on AMP files whose amplitudes come from known functions of distance.
 * AmpFile builds the layout and the rows, the fixture writes them, and a test reads a line into an
 * xBufMLine and calls Calculate, which leaves the background in that line's background columns.
 * The expected values come from the function itself or from a separate closed-form fit. The last
 * test takes one estimator through failures, progress notices and a user stop, so its steps depend
 * on their order.
 */
#include "cdi/engine/xBackgroundEstimator.h"

#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"
#include "testsupport.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using kst::fixture::Components;
using kst::fixture::LineSpec;
using kst::fixture::Rows;
using kst::test::TempDir;
using G = xvt::Gravity;

namespace {

constexpr std::int32_t kComp = 109;
constexpr int kTaus = 2;

// An AMP file of one component and two taus; amplitude(tau f) of a record
// at distance d is amp(f, d).
struct AmpFile {
    xMAmp layout;
    std::int32_t width = 0, ampCol = 0, bgCol = 0;

    AmpFile() {
        FloatArray taus(0, kTaus - 1);
        taus(0) = 0.1f;
        taus(1) = 1.0f;
        layout.DefineLayout(Components({kComp}), taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
        width = layout.xMFile::GetRecordLength();
        ampCol = layout.GetFirstChannel(kComp);
        bgCol = layout.GetBackgroundColumn(kComp);
    }

    LineSpec Line(std::int32_t number, const std::vector<float>& distances,
                  const std::function<float(int, float)>& amp) const {
        LineSpec spec{number, {}};
        for (float d : distances) {
            std::vector<float> r(width, 0.0f);
            // Column 5 is the distance the fit runs over; the background columns stay 0 until
            // Calculate fills them.
            r[5] = d;
            for (int f = 0; f < kTaus; ++f) r[ampCol + f] = amp(f, d);
            spec.rows.push_back(r);
        }
        return spec;
    }
};

std::vector<float> Range(int n, float step) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(step * i);
    return v;
}

// Least-squares straight line through (x, y), by the closed form.
std::pair<double, double> LinearFit(const std::vector<double>& x, const std::vector<double>& y) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // The divisor is zero when the x are all equal or there is a single point, so callers pass
    // distinct distances.
    const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {(sy - b * sx) / n, b};
}

} // namespace

TEST(BackgroundEstimator, ExactCubicIsItsOwnBackgroundAndShortLinesFailAlone) {
    TempDir dir;
    const auto path = dir.file("cubic.amp");
    AmpFile f;
    // The factor tau + 1 gives the two taus different curves, so mixed-up columns would show: at
    // distance 1000 x is 1 and the values are 2.25 and 4.5.
    auto cubic = [](int tau, float d) {
        const double x = d * 0.001;
        return static_cast<float>((tau + 1) * (2.0 + 0.5 * x - 0.3 * x * x + 0.05 * x * x * x));
    };
    // Line 2 has two records, fewer than the order 3 of the first fit.
    kst::fixture::WriteFile(f.layout, path,
                            {f.Line(1, Range(60, 50.0f), cubic), f.Line(2, {0.0f, 10.0f}, cubic),
                             f.Line(3, Range(250, 20.0f), cubic)});

    xMAmp amp;
    ASSERT_TRUE(amp.OpenPath(path.c_str()));
    // Orders 3 and 5 can both represent a cubic, so clipping at the first fit takes away nothing
    // beyond rounding and the second fit returns the amplitudes.
    xBackgroundEstimator est(3, 5);
    xBufMLine line(&amp);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(amp.ReadNextLine(line));
        xvt::seam::ClearPosted();
        const bool ok = est.Calculate(line, kComp);
        if (n == 2) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(est.GetStatus(), 1);
            EXPECT_EQ(xvt::seam::Texts(G::Note), std::vector<std::string>{"Invalid polynomial order."});
        } else {
            EXPECT_TRUE(ok) << est.GetErrorText();
            EXPECT_TRUE(xvt::seam::PostedMessages().empty());
        }
        line.Flush();
    }
    amp.Close();

    // The reopened file holds the background of the good lines.
    xMAmp back;
    ASSERT_TRUE(back.OpenPath(path.c_str()));
    xMLine reread(&back);
    for (int n = 1; n <= 3; ++n) {
        // Hides the buffered line above, whose file is closed; the checks below read the reopened
        // file.
        xMLine& line = reread;
        ASSERT_TRUE(back.ReadNextLine(line));
        for (int row = line.GetRowFirst(); row <= line.GetRowLast(); ++row) {
            const FloatArray& r = *line.RowAt(row);
            for (int t = 0; t < kTaus; ++t) {
                const float a = r(f.ampCol + t);
                const float b = r(f.bgCol + t);
                if (n == 2)
                    EXPECT_EQ(b, 0.0f);
                else
                    EXPECT_NEAR(b, a, 1e-3 * std::fabs(a)) << "line " << n << " row " << row;
            }
        }
    }
}

TEST(BackgroundEstimator, StraightLineFitsClipThenSmoothAgainstTheClosedForm) {
    TempDir dir;
    const auto path = dir.file("lines.amp");
    AmpFile f;
    // A gentle slope with an anomaly in the middle of the line.
    auto amp = [](int tau, float d) {
        // The strict comparison raises 9 of the 51 records, those at 420 to 580, centred on the
        // middle of the line.
        const float peak = std::fabs(d - 500.0f) < 100.0f ? 3.0f : 0.0f;
        return (tau + 1.0f) + 0.002f * d + peak;
    };
    const auto dist = Range(51, 20.0f);
    kst::fixture::WriteFile(f.layout, path, {f.Line(7, dist, amp)});

    xMAmp file;
    ASSERT_TRUE(file.OpenPath(path.c_str()));
    xBufMLine line(&file);
    ASSERT_TRUE(file.ReadNextLine(line));
    xBackgroundEstimator est(1, 1);
    ASSERT_TRUE(est.Calculate(line, kComp));

    for (int t = 0; t < kTaus; ++t) {
        std::vector<double> x, y;
        for (float d : dist) {
            x.push_back(d * 0.001);
            y.push_back(amp(t, d));
        }
        auto [a1, b1] = LinearFit(x, y);
        std::vector<double> clipped;
        // Points above the first line come down to it, points below stay. For tau 0 the peak lifts
        // the first fit by 3 * 9 / 51 = 0.529 and leaves the slope at 2 per x, since the peak is
        // centred. The clipped peak is then 0.529 high and lifts the second fit by 0.529 * 9 / 51
        // = 0.093.
        for (std::size_t i = 0; i < x.size(); ++i) clipped.push_back(std::min(y[i], a1 + b1 * x[i]));
        auto [a2, b2] = LinearFit(x, clipped);
        for (int row = 0; row < line.GetNRecords(); ++row)
            EXPECT_NEAR(line(row, f.bgCol + t), a2 + b2 * x[row], 1e-4) << "tau " << t << " row " << row;
    }
}

TEST(BackgroundEstimator, FailuresReportTheirStatusAndAUserStopLasts) {
    TempDir dir;
    const auto path = dir.file("fail.amp");
    AmpFile f;
    auto flat = [](int, float) { return 1.0f; };
    std::vector<float> same(10, 100.0f);
    kst::fixture::WriteFile(f.layout, path, {f.Line(1, same, flat), f.Line(2, Range(300, 10.0f), flat)});

    xMAmp file;
    ASSERT_TRUE(file.OpenPath(path.c_str()));
    xBufMLine line(&file);
    ASSERT_TRUE(file.ReadNextLine(line));
    xBackgroundEstimator est(3, 5);

    // Equal distances: singular normal equations.
    xvt::seam::ClearPosted();
    // Ten records are enough for order 3, so the order check passes and the solve is what fails,
    // with status 3 instead of 1.
    EXPECT_FALSE(est.Calculate(line, kComp));
    EXPECT_EQ(est.GetStatus(), 3);
    EXPECT_TRUE(xvt::seam::WasPosted(G::Note, "Matrix poorly conditioned."));

    ASSERT_TRUE(file.ReadNextLine(line));
    xBufMLine& good = line;
    // A component the file lacks.
    EXPECT_FALSE(est.Calculate(good, 103));
    EXPECT_EQ(est.GetErrorText(), "Data set does not contain required TR orientation.");

    // A bound dialog sees a progress notice every 100th record of each pass
    // of the sums; its Stop ends the work for good, without a note.
    struct Dialog : CNotifier {
        int updates = 0;
        BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
            if (event == 20205 && v && v->ToString() == "Update PrgBar") ++updates;
            return TRUE;
        }
    } dialog;
    est.AddDependent(&dialog);
    ASSERT_TRUE(est.Calculate(good, kComp));
    // 300 records: rows 0, 100, 200 in each of 2 fits per tau, 2 taus.
    EXPECT_EQ(dialog.updates, 3 * 2 * kTaus);

    CTdiStringValue stop("Terminate");
    // Sends the stop by hand, as the dialog would. The same Calculate succeeded just before, so
    // the failure that follows comes from the stop.
    est.DoUpdateModel(0, 20212, &stop);
    xvt::seam::ClearPosted();
    EXPECT_FALSE(est.Calculate(good, kComp));
    EXPECT_EQ(est.GetErrorText(), "Terminated by the User.");
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    // dialog is declared after est and so is destroyed first; it must be taken off before est is
    // left with a pointer to it.
    est.RemoveDependent(&dialog);
}
