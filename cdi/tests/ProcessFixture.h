// The CDI process's test fixture: a project over the engine's dipole test
// system with an amplitude file written from known tau amplitudes, and a
// process whose record is set to the values the tests start from.
#pragma once

#include "cdi/xCondaPrs.h"

#include "cdi/engine/tests/CdiFixture.h"
#include "powerpp/testkit.h"
#include "shell/project/xProject.h"
#include "shell/xPrsCont.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace kst::cdi_test {

// The engine's test system, beside this folder's tests.
inline const std::string kDipole = std::filesystem::path(KST_TEST_DATA_DIR).parent_path().parent_path().string() +
                            "/engine/tests/data/DIPOLE.DSC";

class CdiProcess : public ::testing::Test {
protected:
    void SetUp() override {
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d));
        std::filesystem::copy_file(kDipole, dir.file("T.DSC"));
        SetDescriptorDirectory(d);
        SetDescriptorFileName("T.DSC");
        SetParDirectory(d);
        SetParFileName("T.PAR");
        const std::vector<char> header = MakeParHeader("T.PAR", dir.file("T.DSC").c_str());
        kst::test::WriteBytes(dir.file("T.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
        xProject::Current().SetDirectory(d);
        xProject::Current().SetName("T");
        xvt::seam::ClearPosted();
    }
    void TearDown() override { CloseEMDescriptor(); }

    // Two lines of records at the given altitudes.
    void WriteAmp(float altitude = 60.0f) {
        AmpWriter w(LogTaus(16, 1e-5f, 1e-2f));
        std::vector<AmpRecord> a, b;
        for (int k = 0; k < 20; ++k) {
            AmpRecord r;
            r.fid = static_cast<float>(k);
            r.x = 100.0f * static_cast<float>(k);
            r.z = 5.0f + static_cast<float>(k % 3);
            r.altitude = altitude + static_cast<float>(k);
            r.distance = 50.0f * static_cast<float>(k);
            for (int j = 0; j < 16; ++j) {
                r.a109.push_back(0.3f * std::exp(-0.3f * static_cast<float>(j)));
                r.a107.push_back(0.05f * std::exp(-0.4f * static_cast<float>(j)));
            }
            (k % 2 ? a : b).push_back(r);
        }
        w.Write(dir.file("T.AMP"), {{1010, a}, {1020, b}});
    }

    std::unique_ptr<xCondaPrs> Process() {
        auto p = std::make_unique<xCondaPrs>(fx.app(), 704);
        xCondaRecord& r = p->Record();
        r.xCondaValues::SetDefaults();   // not what an earlier test left in the parameter file
        r.inputEntry = RWCollectableString("T.AMP");
        r.outputName = "T.CND";
        r.defineAutomatically = 0;
        r.showDisplay = 0;   // the output at the end of the pass, no windows
        r.asciiOutput = kCdiSimpleXyz;
        r.asciiPath = dir.file("out.xyz").c_str();
        return p;
    }

    pp::test::AppFixture fx;
    kst::test::TempDir dir;
};


} // namespace kst::cdi_test
