// The demo project run through its chain with the processes as the program
// creates them: ASCII->Bin converts the four lines, the basis functions
// build the .AOT, the Deconvolution fits every record into DEMO.AMP, and the
// Anomaly Picker, without its display, picks anomalies on every line into
// DEMO.ANM.
#include "anomaly/xAnmPicker.h"
#include "apps/kestrane/tests/AppRun.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"
#include "surveydata/conversion/xFileCnv.h"
#include "surveydata/conversion/xFileDialog.h"

#include "powerpp/testkit.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(DemoChain, ConversionBasisAndDeconvolutionWriteTheAmp) {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    kst::test::CopyDemoProject(dir);
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
    xvt_fsys_set_dir(&d);
    SetParDirectory(d);
    SetParFileName("DEMO.PAR");
    SetDescriptorDirectory(d);
    SetDescriptorFileName("DEMO.DSC");
    SetProjectName("DEMO");
    SetProjectDirectory(d);
    CreateSurveyDispatcher();

    auto* cnv = new xFileCnv(fx.app(), 701);
    cnv->SetDispatcher(GetSurveyDispatcher());
    cnv->GetParams()->destination = 1;
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [&](CWindow* w) {
        auto* dlg = dynamic_cast<xFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->DoCommand(xFileDialog::kAddAllCmd, dlg);
        pp::test::Key(dlg, K_ENTER);
    });
    cnv->SelectInput(" ");
    cnv->Execute(1);
    delete cnv;
    ASSERT_TRUE(fs::exists(dir.file("DEMO.BIN")));

    {
        xWaveBasis basis(fx.app(), 702);
        basis.Execute(1);
    }
    ASSERT_TRUE(fs::exists(dir.file("DEMO.AOT")));

    auto* fit = new FitTau(fx.app(), 703);
    fit->GetFitParams()->inputEntry = RWCollectableString("DEMO.AOT");
    fit->GetFitParams()->selectLines = 0;   // every line, without the map
    xvt::seam::ClearPosted();
    ASSERT_TRUE(fit->Initialize());
    fit->SelectInput(" ");
    fit->Execute(1);
    for (const auto& m : xvt::seam::Texts(xvt::Gravity::Error)) ADD_FAILURE() << m;
    EXPECT_TRUE(fit->LastRunCompleted());
    delete fit;

    xMAmp amp;
    DetachFromApplication(&amp);
    ASSERT_TRUE(amp.OpenPath(dir.file("DEMO.AMP").c_str()));
    ASSERT_TRUE(amp.ReadHeader());
    xMLine line(&amp);
    int lines = 0, records = 0;
    while (amp.ReadNextLine(line)) {
        ++lines;
        records += line.GetNRecords();
    }
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(records, 4 * 301);
    EXPECT_EQ(amp.GetNumberOfTaus(), 12);
    EXPECT_TRUE(fs::exists(dir.file("FIT_AVERAGE.TXT")));

    auto* picker = new xAnmPicker(fx.app(), 705);
    xAPParams& p = *picker->GetAPParams();
    EXPECT_EQ(p.averaging, 100.0f);   // as the demo's parameter file has it
    p.showDisplay = 0;
    p.inputEntry = RWCollectableString("DEMO.AMP");
    ASSERT_TRUE(picker->Initialize());
    picker->SelectInput(" ");
    picker->Execute(1);
    EXPECT_EQ(picker->GetAveragingRecords(), 10);
    delete picker;
    for (const auto& m : xvt::seam::Texts(xvt::Gravity::Error)) ADD_FAILURE() << m;
    xAnmList anomalies;
    ASSERT_EQ(kst::anm::ReadList(dir.file("DEMO.ANM"), anomalies), kst::anm::ReadResult::Whole);
    for (std::int32_t number : {1010, 1020, 1030, 1040}) {
        xAnmListIterator it(anomalies);
        EXPECT_NE(it.NextOnLine(number), nullptr) << number;
    }
    anomalies.clearAndDestroy();
    DeleteSurveyDispatcher();
    CloseEMDescriptor();
}
