// The demo project through the whole chain at 1, 2 and 8 threads: every
// file the steps write (the BIN, the basis functions, the AMP with its fit
// average report, the CND) is the same bytes at every thread count.
#include "cdi/xCondaPrs.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"
#include "surveydata/conversion/tests/Demo.h"

#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The chain on a fresh copy of the demo at a number of threads; the files
// it leaves, by name.
std::map<std::string, std::vector<unsigned char>> RunChain(int threads) {
    const kst::test::ThreadsSetting setting(threads);
    std::map<std::string, std::vector<unsigned char>> files;
    {
        kst::test::Demo demo;
        // The basis functions' file keeps the descriptor's date: the same
        // date in every copy.
        fs::last_write_time(demo.dir.path() / "DEMO.DSC",
                            fs::file_time_type(std::chrono::seconds(1700000000)));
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
        fit->GetFitParams()->selectLines = 0;
        fit->GetFitParams()->showDisplay = 0;
        EXPECT_TRUE(fit->Initialize());
        fit->SelectInput(" ");
        fit->Execute(1);
        EXPECT_TRUE(fit->LastRunCompleted());
        delete fit;
        auto cdi = std::make_unique<xCondaPrs>(demo.fx.app(), 704);
        cdi->Record().showDisplay = 0;
        cdi->Record().asciiOutput = kCdiNoOutput;
        EXPECT_TRUE(cdi->Initialize());
        cdi->SelectInput(" ");
        cdi->Execute(1);
        cdi.reset();
        for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
        for (const auto& e : fs::directory_iterator(demo.dir.path())) {
            const std::string ext = e.path().extension().string();
            if (ext == ".BIN" || ext == ".AOT" || ext == ".AMP" || ext == ".CND" || ext == ".TXT")
                files[e.path().filename().string()] = kst::test::ReadBytes(e.path().string());
        }
    }
    return files;
}

} // namespace

TEST(DemoThreads, TheChainWritesTheSameBytesAtEveryThreadCount) {
    const auto one = RunChain(1);
    for (const char* name : {"DEMO.BIN", "DEMO.AOT", "DEMO.AMP", "FIT_AVERAGE.TXT"})
        EXPECT_EQ(one.count(name), 1u) << name;
    bool cnd = false;
    for (const auto& [name, bytes] : one) cnd = cnd || fs::path(name).extension() == ".CND";
    EXPECT_TRUE(cnd);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const auto many = RunChain(threads);
        ASSERT_EQ(many.size(), one.size());
        for (const auto& [name, bytes] : one) {
            auto it = many.find(name);
            ASSERT_NE(it, many.end()) << name;
            EXPECT_TRUE(it->second == bytes) << name;
        }
    }
}
