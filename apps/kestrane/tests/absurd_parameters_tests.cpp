// Values a step cannot take (not a number, out of range): each parameter
// dialog refuses them in its own manner and keeps the record as it was, and
// a record that holds one (a damaged or foreign parameter file) is refused
// when the step is executed, naming the field, before anything is written.
#include "apps/kestrane/tests/AppRun.h"
#include "cdi/xCondaPrs.h"
#include "cdi/xDlgCDI.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xDlgFit.h"
#include "deconvolution/xFitParams.h"
#include "deconvolution/xWaveBasis.h"
#include "surveydata/conversion/xCnvParams.h"
#include "surveydata/conversion/xCnvParamsDlg.h"
#include "surveydata/conversion/xFileCnv.h"
#include "surveydata/conversion/xFileDialog.h"

#include "powerpp/testkit.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using G = xvt::Gravity;

namespace {

// The demo is copied into the temporary directory first, because the second call makes the project
// in that directory the current one. Edits and output files then land in the copy.
void UseDemoProject(const kst::test::TempDir& dir) {
    kst::test::CopyDemoProject(dir);
    kst::test::UseDemoProjectIn(dir);
}

// The control is emptied first so that the typed text replaces the value the dialog loaded.
// Otherwise "0.7" could join the digits already there and a different number would be tested.
void Type(NEditControl* e, const char* text) {
    e->SetTitle("");
    e->TypeText(text);
}

// Opens the container's dialog, types the text into the control the
// picker finds, presses OK, then Cancel (a refused OK leaves the dialog
// open; one taken would have read every control back already).
template <class Dialog>
void EnterAndOk(xPrsCont& c, const std::function<NEditControl*(Dialog*)>& pick, const char* text) {
    // The handler is queued before EditParameters, which runs the dialog modally and gives the
    // test no turn until it closes.
    pp::test::ModalScript script;
    script.Next([&](CWindow* w) {
        auto* d = dynamic_cast<Dialog*>(w);
        // A failed ASSERT leaves this lambda but not EnterAndOk or the test, so later checks still
        // run.
        ASSERT_NE(d, nullptr);
        NEditControl* e = pick(d);
        ASSERT_NE(e, nullptr);
        Type(e, text);
        d->DoCommand(kPrsOkCmd, d);
        d->DoCommand(kPrsCancelCmd, d);
    });
    c.EditParameters(-1);
    // A dialog that never opened would also leave the record unchanged, so the count shows that
    // the value really was entered.
    EXPECT_EQ(script.Ran(), 1);
}

} // namespace

// Three containers loaded from the demo's parameters live through the whole table of cases. Each
// case enters one bad value through the real dialog, then the posted text and the records are
// compared with the state before the first case, so a value wrongly taken also shows in the cases
// after it.
TEST(AbsurdParameters, EachDialogRefusesAValueItsStepCannotTake) {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    UseDemoProject(dir);
    xFitParams fit;
    xCondaParams cdi;
    xCnvParams cnv;
    for (xPrsCont* c : std::initializer_list<xPrsCont*>{&fit, &cdi, &cnv})
        c->LoadParameters(GetParFileName(), &GetParDirectory());
    using FitPick = std::function<NEditControl*(xDlgFit*)>;
    using CdiPick = std::function<NEditControl*(xDlgCDI*)>;
    using CnvPick = std::function<NEditControl*(xCnvParamsDlg*)>;
    // The pickers are stored as std::function objects of a stated type because EnterAndOk deduces
    // its Dialog argument from them, which it could not do from a bare lambda. They look the
    // control up when called, since it belongs to a dialog that is not open yet.
    const FitPick smoothing = [](xDlgFit* d) { return d->GetFitControls().smoothing; };
    const FitPick tolerance = [](xDlgFit* d) { return d->GetFitControls().tolerance; };
    const CdiPick count = [](xDlgCDI* d) { return d->GetControls().count; };
    const CdiPick cutOff = [](xDlgCDI* d) { return d->GetControls().cutOff; };
    // The weight controls are indexed from component 101, so component 109 is at 109 - 101 = 8.
    // The record is indexed by the component number itself, as in weights(109) below.
    const CdiPick weight = [](xDlgCDI* d) { return d->GetControls().weights[109 - 101]; };
    const CnvPick xLimit = [](xCnvParamsDlg* d) { return d->GetCheckControls().limit[0]; };
    const CnvPick fidLimit = [](xCnvParamsDlg* d) { return d->GetCheckControls().limit[3]; };
    struct Case {
        const char* field;
        std::function<void()> enter;
        G gravity;
        const char* message;
    } cases[] = {
        {"smoothing nan", [&] { EnterAndOk(fit, smoothing, "nan"); }, G::Error,
         "Invalid smoothing value. Should be within (0-0.5)."},
        {"smoothing 0.7", [&] { EnterAndOk(fit, smoothing, "0.7"); }, G::Error,
         "Invalid smoothing value. Should be within (0-0.5)."},
        {"tolerance 0", [&] { EnterAndOk(fit, tolerance, "0"); }, G::Error,
         "Invalid error tolerance value. Should be a positive number."},
        {"tolerance inf", [&] { EnterAndOk(fit, tolerance, "inf"); }, G::Error,
         "Invalid error tolerance value. Should be a positive number."},
        {"conductivity values 0", [&] { EnterAndOk(cdi, count, "0"); }, G::Message,
         "Number of cond values must be between 1 and 250."},
        {"cut off nan", [&] { EnterAndOk(cdi, cutOff, "nan"); }, G::Message, "Time cut off must be a number."},
        {"TzRz weight -1", [&] { EnterAndOk(cdi, weight, "-1"); }, G::Message,
         "Component weights must be numbers of 0 or more."},
        {"power of time nan",
         [&] {
             // This value is asked for by a string prompt, not typed into a control of the dialog,
             // so the answer must be waiting before the weighting command is sent. The refusal
             // comes from that command, and Cancel then closes the dialog without an OK.
             xvt::seam::QueueString(std::string("nan"));
             pp::test::ModalScript script;
             script.Next([](CWindow* w) {
                 auto* d = dynamic_cast<xDlgFit*>(w);
                 ASSERT_NE(d, nullptr);
                 d->GetFitControls().weighting->SelectItem(1);
                 d->DoCommand(xDlgFit::kWeightingCmd);
                 d->DoCommand(kPrsCancelCmd, d);
             });
             fit.EditParameters(-1);
         },
         G::Error, "Invalid weighting value. Should be a number."},
        {"X limit nan", [&] { EnterAndOk(cnv, xLimit, "nan"); }, G::Error,
         "Invalid X check limit. Should be a number of 0 or more."},
        {"FID limit -2", [&] { EnterAndOk(cnv, fidLimit, "-2"); }, G::Error,
         "Invalid FID check limit. Should be a number of 0 or more."},
    };
    // These are copies, not references, so they keep the loaded values whatever the dialogs do to
    // the live records.
    const xFitValues fitBefore = *fit.GetFitRecord();
    const xCondaValues cdiBefore = *cdi.GetCondaRecord();
    const xCnvParamsData cnvBefore = *cnv.GetParams();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Messages accumulate between cases; without this the exact comparison below would also
        // see the previous case's text.
        xvt::seam::ClearPosted();
        c.enter();
        // Comparing the whole vector demands exactly one message of this gravity, so a refusal
        // reported twice fails as well.
        EXPECT_EQ(xvt::seam::Texts(c.gravity), std::vector<std::string>{c.message});
        // All three records are checked after every case, not just the one edited. A NaN that got
        // through is caught too, since NaN compares unequal to everything, itself included.
        const xFitValues& f = *fit.GetFitRecord();
        EXPECT_EQ(f.smoothing, fitBefore.smoothing);
        EXPECT_EQ(f.tolerance, fitBefore.tolerance);
        EXPECT_EQ(f.weightingParameter, fitBefore.weightingParameter);
        const xCondaValues& v = *cdi.GetCondaRecord();
        EXPECT_EQ(v.nConductivities, cdiBefore.nConductivities);
        EXPECT_EQ(v.cutOff, cdiBefore.cutOff);
        EXPECT_EQ(v.weights(109), cdiBefore.weights(109));
        EXPECT_EQ(cnv.GetParams()->limitX, cnvBefore.limitX);
        EXPECT_EQ(cnv.GetParams()->limitFID, cnvBefore.limitFID);
    }
    // The dispatcher and the descriptor are reached through free functions and not owned by the
    // fixture, so they are released here before another test opens its own project.
    DeleteSurveyDispatcher();
    CloseEMDescriptor();
}

// A record holding a value its step cannot take (as a damaged or foreign
// parameter file may): Execute refuses it naming the field and writes
// nothing; the same step with the value mended runs.
TEST(AbsurdParameters, ARecordHoldingOneIsRefusedAtExecuteNamingTheField) {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    UseDemoProject(dir);
    const float nan = std::nanf("");

    // Each call builds a new process and sets the limit directly in its record, bypassing the
    // dialog's check, so that Execute has to find the bad value.
    auto convert = [&](float limitX) {
        auto* cnv = new xFileCnv(fx.app(), 701);
        cnv->SetDispatcher(GetSurveyDispatcher());
        cnv->GetParams()->destination = 1;
        cnv->GetParams()->limitX = limitX;
        pp::test::ModalScript script;
        script.WhenTitle("ASCII File Conversion", [&](CWindow* w) {
            w->DoCommand(xFileDialog::kAddAllCmd, w);
            pp::test::Key(w, K_ENTER);
        });
        cnv->SelectInput(" ");
        cnv->Execute(1);
        delete cnv;
    };
    xvt::seam::ClearPosted();
    convert(nan);
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"ASCII->BIN: the X check limit (nan) is not a number of 0 or more; nothing is "
                                       "converted. Correct it in the parameters."});
    EXPECT_FALSE(fs::exists(dir.file("DEMO.BIN")));
    // The mended run proves that the limit alone caused the refusal, and its DEMO.BIN feeds the
    // next step. The chain goes on through DEMO.AOT and DEMO.AMP to DEMO.CND.
    convert(20.0f);
    ASSERT_TRUE(fs::exists(dir.file("DEMO.BIN")));
    {
        xWaveBasis basis(fx.app(), 702);
        basis.Execute(1);
    }
    ASSERT_TRUE(fs::exists(dir.file("DEMO.AOT")));

    auto deconvolve = [&](float smoothing) {
        auto* fit = new FitTau(fx.app(), 703);
        fit->GetFitParams()->inputEntry = RWCollectableString("DEMO.AOT");
        fit->GetFitParams()->selectLines = 0;
        fit->GetFitParams()->smoothing = smoothing;
        // A refusal may end the run at either stage: when Initialize fails, Execute is skipped,
        // and the process is deleted on both paths.
        if (fit->Initialize()) {
            fit->SelectInput(" ");
            fit->Execute(1);
        }
        delete fit;
    };
    xvt::seam::ClearPosted();
    deconvolve(nan);
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"Deconvolution Error: the smoothing (nan) is not a number from 0 to 0.5. "
                                       "Correct it in the Fitting Parameters."});
    EXPECT_FALSE(fs::exists(dir.file("DEMO.AMP")));
    deconvolve(0.2f);
    ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));

    auto image = [&](std::int32_t classes) {
        auto* cdi = new xCondaPrs(fx.app(), 704);
        xCondaRecord& r = cdi->Record();
        r.inputEntry = RWCollectableString("DEMO.AMP");
        r.outputName = "DEMO.CND";
        r.showDisplay = 0;
        // With the automatic range off, the number of classes set below is used as given.
        r.defineAutomatically = 0;
        r.asciiOutput = kCdiNoOutput;
        r.nConductivities = classes;
        cdi->SelectInput("");
        cdi->Execute(1);
        delete cdi;
    };
    // The successful deconvolution may have posted messages of its own, which must not mix with
    // the refusal expected next.
    xvt::seam::ClearPosted();
    image(0);
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"CDI ERROR: Number of conductivity values < 0 > cannot make a CDI file."});
    EXPECT_FALSE(fs::exists(dir.file("DEMO.CND")));
    // 250 is the top of the range the dialog accepts (1 to 250), so this also shows that the upper
    // bound itself can be run.
    image(250);
    EXPECT_TRUE(fs::exists(dir.file("DEMO.CND")));
    DeleteSurveyDispatcher();
    CloseEMDescriptor();
}
