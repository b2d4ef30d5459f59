// The demo's earth seen through the whole chain. Its survey lines are the
// response of a half-space of 50 mS/m (tools/make_demo_survey), so after
// the conversion, the basis functions and the deconvolution the CDI images
// conductivities near 50 mS/m from either component and from both, with
// positive decays, a fitted sheet near the ground, and a conductivity range
// from "Define automatically." that brackets the earth's.
#include "cdi/xCondaPrs.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"
#include "surveydata/conversion/tests/Demo.h"

#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The conductivity of the demo's half-space, mS/m.
constexpr float kEarth = 50.0f;

struct Image {
    std::vector<float> discrete, layered, il, rl, fittedDepth;
    long records = 0;
};

float Median(std::vector<float> v) {
    if (v.empty()) return 0.0f;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

Image ReadImage(const fs::path& path) {
    Image image;
    xMCond f;
    if (!f.OpenPath(path.string().c_str()) || !f.ReadHeader()) return image;
    f.Rewind();
    xMLine line(&f);
    auto take = [](std::vector<float>& to, float v) {
        if (v != -32767.0f) to.push_back(v);
    };
    while (f.ReadNextLine(line)) {
        for (std::int32_t r = line.GetRowFirst(); r <= line.GetRowLast(); ++r) {
            ++image.records;
            image.rl.push_back(line(r, 7));
            image.il.push_back(line(r, 8));
            image.fittedDepth.push_back(line(r, 11));
            for (std::int32_t k = 0; k < f.GetNumDepths(); ++k) {
                take(image.discrete, line(r, f.GetBlockStart(0) + k));
                take(image.layered, line(r, f.GetBlockStart(1) + k));
            }
        }
    }
    return image;
}

} // namespace

TEST(DemoEarth, TheChainImagesTheDemoHalfSpaceFromEachComponentAndFromBoth) {
    kst::test::Demo demo;
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(demo.dir.path().string().c_str(), &d);
    SetProjectName("DEMO");
    SetProjectDirectory(d);
    xvt::seam::ClearPosted();
    demo.Convert();
    {
        xWaveBasis basis(demo.fx.app(), 702);
        basis.Execute(1);
    }
    auto* fit = new FitTau(demo.fx.app(), 703);
    fit->GetFitParams()->inputEntry = RWCollectableString("DEMO.AOT");
    fit->GetFitParams()->selectLines = 0;   // every line, without the map
    ASSERT_TRUE(fit->Initialize());
    fit->SelectInput(" ");
    fit->Execute(1);
    EXPECT_TRUE(fit->LastRunCompleted());
    delete fit;
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.AMP")));

    // The CDI as the project's parameters have it (two passes, the range
    // defined automatically), on TzRx alone, TzRz alone and both.
    const struct {
        const char* name;
        float tzrx, tzrz;
    } runs[] = {{"TzRx", 1, 0}, {"TzRz", 0, 1}, {"both", 1, 1}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        auto cdi = std::make_unique<xCondaPrs>(demo.fx.app(), 704);
        xCondaRecord& r = cdi->Record();
        ASSERT_EQ(r.defineAutomatically, 1);
        r.showDisplay = 0;
        r.asciiOutput = kCdiNoOutput;
        r.weights(107) = run.tzrx;
        r.weights(109) = run.tzrz;
        ASSERT_TRUE(cdi->Initialize());
        cdi->SelectInput(" ");
        cdi->Execute(1);
        const Image image = ReadImage(demo.dir.path() / std::string(cdi->GetResultFileName().data()));
        ASSERT_EQ(image.records, 4 * 301);

        // Decays the imaging can read: positive limits, and the sheet that
        // the inductive limit fits lies near the ground (a half-space has
        // no deeper conductor to fit).
        EXPECT_GT(*std::min_element(image.il.begin(), image.il.end()), 0.0f);
        EXPECT_GT(*std::min_element(image.rl.begin(), image.rl.end()), 0.0f);
        EXPECT_LT(std::fabs(Median(image.fittedDepth)), 30.0f);

        // Most levels resolved, and the earth's conductivity recovered.
        ASSERT_GT(image.discrete.size(), image.records * 25u);
        EXPECT_NEAR(std::log10(Median(image.discrete)), std::log10(kEarth), std::log10(1.5)) << Median(image.discrete);
        EXPECT_NEAR(std::log10(Median(image.layered)), std::log10(kEarth), std::log10(1.5)) << Median(image.layered);

        // The first pass's histogram gave a range around the earth.
        EXPECT_LT(r.conductivities(1), kEarth / 2.0f);
        EXPECT_GT(r.conductivities(r.nConductivities), kEarth * 2.0f);
    }
    for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
}
