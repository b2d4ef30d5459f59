// The wave-basis parameters (record, stored form, dialog) and the process
// run headless on small descriptors.
#include "deconvolution/engine/tests/DscText.h"
#include "deconvolution/engine/xAofTau.h"
#include "deconvolution/engine/xWaveBasisTD.h"
#include "deconvolution/xDlgWB.h"
#include "deconvolution/xWaveBasis.h"
#include "deconvolution/xWavParams.h"
#include "deconvolution/xTauRangeWin.h"
#include "graphs/xDecayGraphWin.h"
#include "graphs/xEigenGraphWin.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSlidingBar.h"

#include "core/PathHelpers.h"
#include "core/xCommands.h"
#include "core/xReport.h"
#include "powerpp/testkit.h"
#include "shell/project/tests/ProjectFiles.h"
#include "shell/project/xProject.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using pp::test::AppFixture;
using Bytes = std::vector<unsigned char>;
using kst::test::DscComponent;
using kst::test::DscSystem;

namespace {

// Appends the in-memory bytes of v, so byte order follows the host and nothing pads between two
// calls. Callers spell out the type because it decides the width: Put<std::int16_t>(g, 1) adds two
// bytes, while a plain Put(g, 1) would add the four of an int.
template <class T> void Put(Bytes& b, T v) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
}

// A project folder with a .PAR (header only) and the descriptor text.
class ProjectFolder : public ::testing::Test {
protected:
    // The directory, .PAR and descriptor names are set through free functions, not on the project,
    // so they reach code that is never handed the project. The .PAR refers to WB.DSC, but that
    // file does not exist until a test calls Descriptor().
    void SetUp() override {
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(t.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("WB.PAR");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("WB.DSC");
        kst::test::WriteParFile(t.file("WB.PAR"), t.file("WB.DSC"));
        project.SetName("WB");
        project.SetDirectory(d);
    }
    // Lets go of the descriptor while the folder still exists; the members are destroyed after
    // TearDown.
    void TearDown() override { project.CloseDescriptor(); }
    // Replaces the text on disk and leaves a descriptor the project may already hold alone. A test
    // that changes the text between two runs also calls project.CloseDescriptor(), so that the
    // next run reads the new one.
    void Descriptor(const std::string& text) { kst::test::WriteText(t.file("WB.DSC"), text); }

    // Declared before the project so that it is destroyed after it: the folder outlives the object
    // that points into it.
    kst::test::TempDir t;
    xProject project;
};

using WavParamsFile = ProjectFolder;
using WaveBasisProcess = ProjectFolder;

// The expected bytes of a record filled by SetOwnFields(), in stored order. The two functions hold
// the same values and must be changed together. The sizes add up to 46: four 4-byte values, three
// 2-byte flags, two 4-byte errors, the unit as a 4-byte length and 4 characters, then 2, 4 and 2
// bytes.
const Bytes& OwnFieldsGolden() {
    static const Bytes b = [] {
        Bytes g;
        Put<std::int32_t>(g, 16);
        Put<float>(g, 0.1f);
        Put<float>(g, 20.0f);
        Put<std::int32_t>(g, 5);
        Put<std::int16_t>(g, 1);
        Put<std::int16_t>(g, 0);
        Put<std::int16_t>(g, 1);
        Put<std::int32_t>(g, 3);
        Put<std::int32_t>(g, 4);
        Put<std::int32_t>(g, 4);
        // The characters follow their length with no terminating zero, so a unit of another length
        // would shift the fields behind it.
        for (char c : std::string("mSec")) g.push_back(static_cast<unsigned char>(c));
        Put<std::int16_t>(g, 2);
        Put<std::int32_t>(g, 1);
        Put<std::int16_t>(g, 1);
        return g;
    }();
    return b;
}

// Where FreshDefaultsAndDisplayRows pins a default, the value here differs from it (16 taus
// against 12, errors 3 and 4 against 2, "mSec" against "sec"). A field that is dropped on saving
// or loading therefore shows up as its default.
void SetOwnFields(xWavRecord& r) {
    r.numberOfTaus = 16;
    r.earlyTau = 0.1f;
    r.lateTau = 20.0f;
    r.eigenvectors = 5;
    r.defined = 1;
    r.automatic = 0;
    r.automaticDone = 1;
    r.earlyError = 3;
    r.lateError = 4;
    r.timeUnit = "mSec";
    r.stripping = 2;
    r.approximation = 1;
    r.total = 1;
}

} // namespace

// Pins the values a new parameter object starts with, then reads the display rows twice: once for
// these automatic defaults and once for a manual record. The set of rows depends on the mode, not
// just their values.
TEST_F(WavParamsFile, FreshDefaultsAndDisplayRows) {
    xWavParams c;
    const xWavRecord& r = *c.GetWavRecord();
    EXPECT_EQ(r.numberOfTaus, 12);
    EXPECT_EQ(r.earlyTau, 0.0002f);
    EXPECT_EQ(r.lateTau, 0.005f);
    EXPECT_EQ(r.timeUnit, "sec");
    EXPECT_EQ(r.automatic, 1);
    EXPECT_EQ(r.earlyError, 2);
    EXPECT_EQ(r.lateError, 2);
    EXPECT_EQ(r.eigenvectors, 8);
    EXPECT_EQ(r.stripping, 0);
    EXPECT_EQ(r.approximation, 0);
    EXPECT_EQ(r.total, 0);
    // The output name is derived from the file names the fixture set: WB with the extension .AOT.
    EXPECT_EQ(RWCString(r.outputName), "WB.AOT");
    EXPECT_EQ(c.GetTitle(), "Wave Basis");

    auto label = [](const std::vector<xParameterRow>& rows, const char* l) {
        for (const auto& row : rows)
            if (row.label == l) return row.value;
        return RWCString("<none>");
    };
    std::vector<xParameterRow> rows = c.GetParameterRows();
    EXPECT_EQ(label(rows, "TAU Selection :"), "AUTOMATIC");
    EXPECT_EQ(label(rows, "Early Data Error(%):"), "2");
    // With automatic selection the count of taus is not listed at all; it appears with the value
    // 16 once the record is manual.
    EXPECT_EQ(label(rows, "Number of TAUs:"), "<none>");
    EXPECT_EQ(label(rows, "Prim.Field Correction-"), "FALSE");
    EXPECT_EQ(label(rows, "Approximation"), "Exponential");
    SetOwnFields(*c.GetWavRecord());
    // A value outside the known approximations. The display must fall back to "Undefined" instead
    // of failing on it.
    c.GetWavRecord()->approximation = 7;
    rows = c.GetParameterRows();
    EXPECT_EQ(label(rows, "TAU Selection :"), "USER");
    EXPECT_EQ(label(rows, "Number of TAUs:"), "16");
    // The unit is part of the label, so this lookup also checks that the row follows the record's
    // timeUnit.
    EXPECT_EQ(label(rows, "TAU min(mSec):"), "1.00e-01");
    EXPECT_EQ(label(rows, "Prim.Field Correction-"), "TRUE");
    EXPECT_EQ(label(rows, "Approximation"), "Undefined");
}

// The own fields follow the common part at version 7, byte for byte; the
// older versions restore only the fields they hold.
TEST_F(WavParamsFile, StoredFormAndVersions) {
    {
        xWavParams c;
        SetOwnFields(*c.GetWavRecord());
        ASSERT_TRUE(c.SaveParameters());
        // 4 + 4 + 38 is 46, the length of the golden bytes. The size counts the characters of the
        // unit, so it holds for "mSec" and would be one less for "sec".
        EXPECT_EQ(c.GetRecordSize(), c.xPrsCont::GetRecordSize() + 4 + 4 + 38);
    }
    Bytes file = kst::test::ReadBytes(t.file("WB.PAR"));
    std::int32_t flags = 0;
    // The record starts at offset 1329 of this file. Its first 32-bit word packs the record type
    // in the low 16 bits (702) and the version in bits 16 to 23 (7).
    std::memcpy(&flags, &file[1329], 4);
    EXPECT_EQ(flags & 0xFFFF, 702);
    EXPECT_EQ((flags >> 16) & 0xFF, 7);
    std::memcpy(&flags, &file[1329 + 8], 4);   // the common part's own copy, which the reader takes
    EXPECT_EQ((flags >> 16) & 0xFF, 7);
    const Bytes& golden = OwnFieldsGolden();
    // The search starts at the record and not at a fixed offset, so the common part may change its
    // length without breaking this test. The own fields must still lie together, in order and
    // without gaps.
    auto at = std::search(file.begin() + 1329, file.end(), golden.begin(), golden.end());
    ASSERT_NE(at, file.end());

    struct Case {
        int version;
        const char* unit;
        int stripping, approximation, total;
    };
    // What each version holds beyond the base fields: version 0 nothing, so the unit falls back to
    // "sec"; version 1 the unit; version 3 also stripping and approximation; version 7 also total.
    // Fields a version lacks must come back as defaults even though their bytes are still in the
    // file.
    for (const Case& k : {Case{7, "mSec", 2, 1, 1}, Case{0, "sec", 0, 0, 0}, Case{1, "mSec", 0, 0, 0},
                          Case{3, "mSec", 2, 1, 0}}) {
        SCOPED_TRACE(k.version);
        Bytes v = file;
        // Byte 2 of the little-endian flag word is bits 16 to 23, the version. The copy inside the
        // common part, 8 bytes into the record, is patched because the reader goes by that one;
        // the word at 1329 keeps saying 7.
        v[1329 + 8 + 2] = static_cast<unsigned char>(k.version);
        kst::test::WriteBytes(t.file("WB.PAR"), v);
        xWavParams c;
        ASSERT_TRUE(c.LoadParameters("WB.PAR", &GetParDirectory()));
        const xWavRecord& r = *c.GetWavRecord();
        // These base fields are expected from every version in the table, so they are compared
        // with fixed values and not with the case.
        EXPECT_EQ(r.numberOfTaus, 16);
        EXPECT_EQ(r.lateTau, 20.0f);
        EXPECT_EQ(r.automaticDone, 1);
        EXPECT_EQ(r.lateError, 4);
        EXPECT_EQ(r.timeUnit, k.unit);
        EXPECT_EQ(r.stripping, k.stripping);
        EXPECT_EQ(r.approximation, k.approximation);
        EXPECT_EQ(r.total, k.total);
    }
}

// The record of the earlier stand-in (no fields of its own: zeros) is
// reported and replaced by the defaults.
TEST_F(WavParamsFile, UnusableRecordTakesTheDefaults) {
    {
        // Saves a record of the same type number, 702, that carries the common parameters alone.
        // Loading it as wave-basis parameters then finds a count of 0 taus, which cannot be used.
        xPrsCont standIn(702 | kCommonVersion3);
        standIn.SetRecord(new xPrsParams);
        ASSERT_TRUE(standIn.SaveParameters());
    }
    xvt::seam::ClearPosted();
    xWavParams c;
    // Loading still reports success: the bad record is replaced by the defaults and the user gets
    // one warning that names the offending count.
    ASSERT_TRUE(c.LoadParameters("WB.PAR", &GetParDirectory()));
    EXPECT_EQ(c.GetWavRecord()->numberOfTaus, 12);
    EXPECT_EQ(c.GetWavRecord()->lateTau, 0.005f);
    ASSERT_EQ(xvt::seam::Texts(xvt::Gravity::Warning).size(), 1u);
    EXPECT_NE(xvt::seam::Texts(xvt::Gravity::Warning)[0].find("The number of taus (0)"), std::string::npos);
}

// --- the dialog ------------------------------------------------------------------

namespace {

// Opens the dialog modally and runs the action on it. EditParameters() blocks until the dialog
// closes, so the action has to end with an accepted OK or a Cancel. The result is -1 after Cancel
// and otherwise holds the bits of the accepted plane. The action receives null if the window that
// opens is not an xDlgWB, and the count of 1 catches a dialog that never opened.
std::int32_t Edit(xWavParams& c, std::function<void(xDlgWB*)> action) {
    pp::test::ModalScript script;
    script.Next([&](CWindow* w) { action(dynamic_cast<xDlgWB*>(w)); });
    const std::int32_t r = c.EditParameters(-1);
    EXPECT_EQ(script.Ran(), 1);
    return r;
}

// Empties the field first, because typed text adds to what is there: "14" typed into a field
// showing "12" would not give 14.
void Type(NEditControl* e, const char* text) {
    e->SetTitle("");
    e->TypeText(text);
}

} // namespace

// A refused count leaves the dialog open with the stored value put back, so the user can try
// again. The record changes when OK is accepted and not before.
TEST_F(WavParamsFile, DialogAcceptsOnlyEvenPositiveCounts) {
    AppFixture fx;
    xWavParams c;
    // One case for each way to be wrong: odd, zero, even but negative, and not a number.
    for (const char* bad : {"7", "0", "-4", "many"}) {
        SCOPED_TRACE(bad);
        xvt::seam::ClearPosted();
        const std::int32_t r = Edit(c, [&](xDlgWB* d) {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetCurrentPlane(), d->GetTauControls().plane);
            // Switches to manual selection first, since the count field is disabled while
            // selection is automatic.
            d->DoCommand(xDlgWB::kManualOnCmd);
            Type(d->GetTauControls().tauCount, bad);
            d->DoCommand(kPrsOkCmd);
            // OK was refused: the dialog is still there and the field shows the record's 12 again.
            // The Cancel that follows is what ends the modal loop and gives the -1 below.
            EXPECT_EQ(d->GetTauControls().tauCount->GetTitle(), "12");
            d->DoCommand(kPrsCancelCmd);
        });
        EXPECT_EQ(r, -1);
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Message),
                  std::vector<std::string>{"Number of taus must be even and positive...please try again."});
        EXPECT_EQ(c.GetWavRecord()->numberOfTaus, 12);
    }
    const std::int32_t r = Edit(c, [&](xDlgWB* d) {
        d->DoCommand(xDlgWB::kManualOnCmd);
        Type(d->GetTauControls().tauCount, "14");
        d->DoCommand(kPrsOkCmd);
    });
    // The result is tested as a bit mask, so bits of other planes may be set as well.
    EXPECT_EQ(r & xDlgWB::kTauPlaneId, xDlgWB::kTauPlaneId);
    EXPECT_EQ(c.GetWavRecord()->numberOfTaus, 14);
    EXPECT_EQ(c.GetWavRecord()->defined, 1);
}

// Two rules are checked together: the mode decides which fields can be edited, and a change of
// unit converts the displayed taus so that they keep meaning the same times. 0.0002 sec becomes
// 0.2 mSec and 0.005 sec becomes 5 mSec.
TEST_F(WavParamsFile, DialogUnitFollowsTheListAndModesEnableTheirFields) {
    AppFixture fx;
    xWavParams c;
    Edit(c, [&](xDlgWB* d) {
        xDlgWB::TauControls& k = d->GetTauControls();
        EXPECT_EQ(k.earlyTau->GetTitle(), "0.0002");
        // Automatic: error fields editable, tau fields not.
        EXPECT_TRUE(k.earlyError->IsEnabled());
        EXPECT_FALSE(k.tauCount->IsEnabled());
        EXPECT_FALSE(k.total->IsEnabled());
        d->DoCommand(xDlgWB::kManualOnCmd);
        EXPECT_FALSE(k.earlyError->IsEnabled());
        EXPECT_TRUE(k.earlyTau->IsEnabled());
        EXPECT_FALSE(k.automatic->IsSelected());
        EXPECT_TRUE(k.manual->IsSelected());
        // Selecting the item does not convert anything by itself here; the test sends the unit
        // command after it, as the list would.
        k.unit->SelectItem(2);   // "mSec"
        d->DoCommand(xDlgWB::kUnitCmd);
        EXPECT_EQ(k.earlyTau->GetTitle(), "0.2");
        EXPECT_EQ(k.lateTau->GetTitle(), "5");
        // Choosing the unit already in force must not scale again, otherwise 0.2 would turn into
        // 200.
        d->ChangeTimeUnit("mSec");
        EXPECT_EQ(k.earlyTau->GetTitle(), "0.2");
        d->ChangeTimeUnit("sec");
        EXPECT_EQ(k.earlyTau->GetTitle(), "0.0002");
        d->ChangeTimeUnit("mSec");
        d->DoCommand(kPrsCancelCmd);
    });
    // After Cancel the record still holds the original unit and the original tau: the conversions
    // above happened in the dialog's fields alone.
    EXPECT_EQ(c.GetWavRecord()->timeUnit, "sec");
    EXPECT_EQ(c.GetWavRecord()->earlyTau, 0.0002f);
    Edit(c, [&](xDlgWB* d) {
        d->ChangeTimeUnit("mSec");
        d->DoCommand(kPrsOkCmd);
    });
    // With OK the unit and both taus are stored together. A new unit with the old numbers would
    // silently change the range by a factor of 1000.
    EXPECT_EQ(c.GetWavRecord()->timeUnit, "mSec");
    EXPECT_FLOAT_EQ(c.GetWavRecord()->earlyTau, 0.2f);
    EXPECT_FLOAT_EQ(c.GetWavRecord()->lateTau, 5.0f);
}

// --- the process -------------------------------------------------------------------

namespace {

using Points = std::vector<std::pair<float, float>>;
// Six windows, all ending inside the half period of 10. The tests rely on the count: 6 taus match
// it, 7 exceed it and bring up the advisory note.
const Points kWindows{{0.2f, 0.6f}, {1.5f, 2.5f}, {4.1f, 4.3f}, {4.5f, 5.0f}, {5.0f, 7.0f}, {7.0f, 9.9f}};
const Points kTrapezoid{{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}};

// TzRx and TzRz share a waveform; TxRx has its own.
DscSystem ThreeComponents() {
    DscSystem s;
    s.halfPeriod = 10;
    s.unit = "mSec";
    s.components = {{101, {{0, 0}, {2, 1}, {4, 0}}, kWindows}, {107, kTrapezoid, kWindows}, {109, kTrapezoid, kWindows}};
    return s;
}

// Loads a written file through the same class the program reads it with. It uses EXPECT and not
// ASSERT because googletest's fatal checks need a function returning void; after a failed load the
// caller still gets the object.
std::unique_ptr<xAofTau> ReadAot(const std::string& path) {
    auto a = std::make_unique<xAofTau>("WB.DSC", "");
    a->SetPath(path.c_str());
    EXPECT_TRUE(a->Load());
    return a;
}

} // namespace

// Follows the units through a whole run: limits are given in mSec, the .AOT holds seconds, and the
// window centres kept in the process stay in the descriptor's unit.
TEST_F(WaveBasisProcess, BuildsSharedComponentsOnceAndWritesSeconds) {
    AppFixture fx;
    Descriptor(kst::test::TimeDomainDsc(ThreeComponents()));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.automatic = 0;
    r.numberOfTaus = 6;
    r.earlyTau = 0.01f;
    r.lateTau = 10;
    r.timeUnit = "mSec";
    xvt::seam::ClearPosted();
    p.Execute(1);
    // 109 has the waveform and windows of 107, so it is not built. It still gets its own entry in
    // the file, equal to that of 107.
    EXPECT_EQ(p.GetBuiltComponents(), (std::vector<std::int32_t>{101, 107}));
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Note).empty());
    auto aot = ReadAot(t.file("WB.AOT"));
    for (int id : {101, 107, 109}) EXPECT_TRUE(aot->HasComponent(id)) << id;
    EXPECT_TRUE(*aot->GetAmplitudeCoefficients(107) == *aot->GetAmplitudeCoefficients(109));
    EXPECT_FALSE(*aot->GetAmplitudeCoefficients(101) == *aot->GetAmplitudeCoefficients(107));
    // The tables count from 1. The limits 0.01 and 10 mSec are stored as 1e-5 and 1e-2 seconds, at
    // the first and the last tau.
    EXPECT_NEAR(aot->GetTaus()(1), 1e-5f, 1e-10f);
    EXPECT_NEAR(aot->GetTaus()(6), 1e-2f, 1e-7f);
    // The end of the last window, 9.9 mSec, in seconds.
    EXPECT_NEAR((*aot->GetSamplingWindows(109))(1, 6), 9.9e-3f, 1e-8f);
    // The middle of the first window, (0.2 + 0.6) / 2, still in mSec.
    EXPECT_FLOAT_EQ(p.GetWindowCentres(109)(1), 0.4f);
    // The running process name must be cleared at the end of a run; the failing run in the next
    // test checks the same.
    EXPECT_TRUE(project.GetRunningProcessName().isNull());

    // One tau more than the channels: the advisory note, and the build goes on.
    r.numberOfTaus = 7;
    xvt::seam::ClearPosted();
    p.Execute(1);
    ASSERT_EQ(xvt::seam::Texts(xvt::Gravity::Note).size(), 1u);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Note)[0],
              "System detected number of taus greater than number of samples. Generally number of taus should not "
              "exceed number of samples/frequencies, unless you are going to use smoothing in DECONVOLUTION.We "
              "advise you to decrease number of taus to 6");
    EXPECT_EQ(ReadAot(t.file("WB.AOT"))->GetTaus().GetLength(), 7);
}

// A build that throws leaves the old .AOT and the stored count of taus;
// a changed approximation builds with the new kind.
TEST_F(WaveBasisProcess, FailedBuildKeepsTheOldFileAndChangedKindRebuilds) {
    AppFixture fx;
    Descriptor(kst::test::TimeDomainDsc(ThreeComponents()));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.timeUnit = "mSec";
    r.automatic = 0;
    r.numberOfTaus = 6;
    r.earlyTau = 0.01f;
    r.lateTau = 10;
    p.Execute(1);
    const std::string before = kst::test::ReadText(t.file("WB.AOT"));
    // The file names the kind of approximation, and the class of the computation object must
    // change with it. Checking both shows that the second run did not go on with the object left
    // from the first.
    EXPECT_NE(before.find("Exponent"), std::string::npos);
    EXPECT_EQ(dynamic_cast<xWaveBasisTDExtraTaus*>(p.GetComputation()), nullptr);

    r.approximation = 1;
    p.Execute(1);
    const std::string thin = kst::test::ReadText(t.file("WB.AOT"));
    EXPECT_NE(thin.find("ThinSheet"), std::string::npos);
    EXPECT_NE(dynamic_cast<xWaveBasisTDExtraTaus*>(p.GetComputation()), nullptr);
    EXPECT_EQ(r.numberOfTaus, 6);

    // A waveform beyond the half period: the message, the old file, 6 taus.
    DscSystem bad = ThreeComponents();
    // Component 107 gets a point at time 12 while the half period is 10. Component 101 stays
    // valid, so the failure comes after a good build, when a partly filled result already exists.
    bad.components[1].rx.push_back({12, 0});
    Descriptor(kst::test::TimeDomainDsc(bad));
    // Without this the project could go on using the descriptor it has already read, and the bad
    // text would not be noticed.
    project.CloseDescriptor();
    xvt::seam::ClearPosted();
    p.Execute(1);
    // Compared with the thin-sheet file, the last good one, and not with the first.
    EXPECT_EQ(kst::test::ReadText(t.file("WB.AOT")), thin);
    EXPECT_EQ(r.numberOfTaus, 6);
    ASSERT_EQ(xvt::seam::Texts(xvt::Gravity::Note).size(), 1u);
    EXPECT_NE(xvt::seam::Texts(xvt::Gravity::Note)[0].find("extends half period"), std::string::npos);
    EXPECT_TRUE(project.GetRunningProcessName().isNull());
    // The failing path has to release the descriptor too. A user left counted here would mean the
    // run did not give it back.
    EXPECT_EQ(project.GetDescriptorUsers(), 0);
}

// A disk too full for the new .AOT: the old file stays whole and the user
// is told, naming the file.
TEST_F(WaveBasisProcess, AFullDiskKeepsTheOldFileAndSaysSo) {
    AppFixture fx;
    Descriptor(kst::test::TimeDomainDsc(ThreeComponents()));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.timeUnit = "mSec";
    r.automatic = 0;
    r.numberOfTaus = 6;
    r.earlyTau = 0.01f;
    r.lateTau = 10;
    p.Execute(1);
    const auto before = kst::test::ReadBytes(t.file("WB.AOT"));
    r.numberOfTaus = 7;   // a larger file than the one kept
    // Three places to fail: before the first byte, part of the way through, and one byte short of
    // the old size. The seventh tau makes the new file larger than the old one, so even the last
    // limit is too small for it.
    for (unsigned long limit : {0ul, 4096ul, static_cast<unsigned long>(before.size()) - 1}) {
        SCOPED_TRACE(limit);
        xvt::seam::ClearPosted();
        {
            // The limit lasts for this block alone, so that it is lifted again before the file is
            // read and the checks run.
            kst::test::FileSizeLimit full(limit);
            p.Execute(1);
        }
        EXPECT_EQ(kst::test::ReadBytes(t.file("WB.AOT")), before);
        // Exactly one error is expected, with the full path, and nothing about a partial file.
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error),
                  std::vector<std::string>{"xWaveBasis::Execute() Cannot write the basis functions file < " +
                                           t.file("WB.AOT") + " >. The previous file is kept."});
    }
}

// Unusable parameters write nothing.
TEST_F(WaveBasisProcess, RefusesUnusableParameters) {
    AppFixture fx;
    Descriptor(kst::test::TimeDomainDsc(ThreeComponents()));
    xWaveBasis p(fx.app(), 702, project);
    // One tau cannot form a basis. The run stops with a single note before anything is written, so
    // no .AOT appears, not even an empty one.
    p.GetWBParams()->numberOfTaus = 1;
    xvt::seam::ClearPosted();
    p.Execute(1);
    EXPECT_FALSE(std::filesystem::exists(t.file("WB.AOT")));
    ASSERT_EQ(xvt::seam::Texts(xvt::Gravity::Note).size(), 1u);
}

// Frequency domain: the window centres are the frequencies (Hz), in-phase
// and quadrature columns.
TEST_F(WaveBasisProcess, FrequencyDomain) {
    AppFixture fx;
    Descriptor(kst::test::FrequencyDomainDsc({900, 7200, 56000}));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.numberOfTaus = 4;
    r.automatic = 0;
    r.earlyTau = 1e-5f;
    r.lateTau = 1e-3f;
    p.Execute(1);
    auto aot = ReadAot(t.file("WB.AOT"));
    ASSERT_TRUE(aot->HasComponent(109));
    // Two columns for each of the three frequencies, in-phase and quadrature.
    EXPECT_EQ(aot->GetAmplitudeCoefficients(109)->GetNCols(), 6);
    // Asks the array for its first index instead of assuming where counting starts.
    EXPECT_EQ(p.GetWindowCentres(109)(p.GetWindowCentres(109).GetFirst()), 900.0f);
}

// The demo project's descriptor builds with the default parameters.
TEST_F(WaveBasisProcess, RunsOnTheDemoDescriptor) {
    AppFixture fx;
    // Climbs three levels from the test data folder to reach the examples. Moving either folder
    // breaks this path.
    const std::filesystem::path root = std::filesystem::path(KST_TEST_DATA_DIR).parent_path().parent_path().parent_path();
    Descriptor(kst::test::ReadText((root / "examples/demo/DEMO.DSC").string()));
    xWaveBasis p(fx.app(), 702, project);
    xvt::seam::ClearPosted();
    p.Execute(1);
    // Turns any posted message into a failure that shows its text: the default parameters must get
    // through the demo descriptor without a note or warning.
    for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
    // 109 takes the basis of 107 here too, yet both must be present in the file, as the loop below
    // checks.
    EXPECT_EQ(p.GetBuiltComponents(), std::vector<std::int32_t>{107});
    auto aot = ReadAot(t.file("WB.AOT"));
    for (int id : {107, 109}) {
        ASSERT_TRUE(aot->HasComponent(id));
        const FloatMatrix& c = *aot->GetAmplitudeCoefficients(id);
        // 12 rows for the default count of taus; the columns are the channels of the descriptor.
        EXPECT_EQ(c.GetNRows(), 12);
        EXPECT_EQ(c.GetNCols(), 20);
        // Guards against a table of the right shape that was never filled: for all zeros this sum
        // would be 0.
        EXPECT_GT(std::fabs(c.GetMax()) + std::fabs(c.GetMin()), 0.0f);
    }
    const xWavRecord& r = *p.GetWBParams();
    // The automatic selection records that it ran and leaves the limits it chose in the record, in
    // rising order.
    EXPECT_EQ(r.automaticDone, 1);
    EXPECT_LT(r.earlyTau, r.lateTau);
}

// "Accept" of the tau range: the range of the two limits, manual selection,
// a rebuild and the parameters saved. "Manual": an automatic build for the
// tau weights, the parameters as they were.
TEST_F(WaveBasisProcess, TauRangeCommands) {
    AppFixture fx;
    Descriptor(kst::test::TimeDomainDsc(ThreeComponents()));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.timeUnit = "mSec";
    r.numberOfTaus = 6;
    p.GetLowLimit().SetValue(0.05f);
    p.GetHighLimit().SetValue(5);
    // No Execute() comes before this. Accept alone has to take over the limits, switch to manual,
    // build and save.
    p.DoCommand(xWaveBasis::kAcceptRangeCmd);
    EXPECT_EQ(r.automatic, 0);
    auto aot = ReadAot(t.file("WB.AOT"));
    EXPECT_NEAR(aot->GetTaus()(1), 5e-5f, 1e-9f);
    EXPECT_NEAR(aot->GetTaus()(6), 5e-3f, 1e-7f);
    // Read back from disk into a second object, because r would show the new values even if
    // nothing had been saved. The saved limits keep the unit of the record, mSec, while the .AOT
    // above holds seconds.
    xWavParams saved;
    ASSERT_TRUE(saved.LoadParameters("WB.PAR", &GetParDirectory()));
    EXPECT_EQ(saved.GetWavRecord()->automatic, 0);
    EXPECT_FLOAT_EQ(saved.GetWavRecord()->earlyTau, 0.05f);
    EXPECT_FLOAT_EQ(saved.GetWavRecord()->lateTau, 5.0f);

    r.showDisplay = 1;
    // The automatic build behind this command needs other settings for a while. The checks below
    // make sure that mode, display flag and both limits are put back afterwards.
    p.DoCommand(xWaveBasis::kManualCmd);
    EXPECT_EQ(r.automatic, 0);
    EXPECT_EQ(r.showDisplay, 1);
    EXPECT_FLOAT_EQ(r.earlyTau, 0.05f);
    EXPECT_FLOAT_EQ(r.lateTau, 5.0f);
    // The weights come from the automatic build, which is why their width is not the record's 6
    // taus.
    EXPECT_EQ(p.GetTauWeights().GetNCols(), 32);
}

// "Show display": Decays and SVD windows per built component, "Manual"
// leading to the tau range window, whose "Accept" builds with its range.
TEST_F(WaveBasisProcess, WindowsShowEachBuiltBasisAndTheManualRangeBuildsAgain) {
    AppFixture fx;
    Descriptor(kst::test::TimeDomainDsc(ThreeComponents()));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.showDisplay = 1;
    r.automatic = 0;
    r.numberOfTaus = 6;
    r.earlyTau = 0.01f;
    r.lateTau = 10;
    r.timeUnit = "mSec";
    r.eigenvectors = 8;
    p.Execute(1);
    // Components 107 and 109 share a basis: one pair of windows, both named.
    auto* decays = dynamic_cast<xDecayGraphWin*>(p.FindWindow(2050 + 107));
    auto* svd = dynamic_cast<xEigenGraphWin*>(p.FindWindow(2060 + 107));
    ASSERT_TRUE(decays && svd);
    ASSERT_NE(p.FindWindow(2050 + 101), nullptr);
    ASSERT_NE(p.FindWindow(2060 + 101), nullptr);
    // The window carries the id of the component that was built. 109 shares that basis, so it
    // appears in the title and has no window of its own.
    EXPECT_EQ(p.FindWindow(2050 + 109), nullptr);
    EXPECT_EQ(decays->GetTitle(), "Wave Basis: Decays  TzRx, TzRz");
    EXPECT_EQ(svd->GetTitle(), "Wave Basis: SVD  TzRx, TzRz");
    EXPECT_EQ(decays->GetDataKind(), 107);
    EXPECT_EQ(decays->GetHorizontalUnit(), "mSec");
    ASSERT_NE(decays->GetLegend(), nullptr);
    EXPECT_EQ(decays->GetLegend()->GetEntries().size(), 6u);
    // The record asks for 8 eigenvectors, but 6 taus give no more than 6. The reduced number is
    // kept in a variable outside the process object.
    EXPECT_EQ(EigenvectorsToShow, 6);   // no more than the taus
    EXPECT_EQ(svd->GetPlots().size(), 6u);
    EXPECT_TRUE(pp::test::GrabToPng(decays, (kst::test::OutputDir() / "wavebasis_decays.png").string()));
    EXPECT_TRUE(pp::test::GrabToPng(svd, (kst::test::OutputDir() / "wavebasis_svd.png").string()));
    // A second build refreshes the same windows.
    p.Execute(1);
    // The same pointer, not just the same id: a second build must reuse the window. Pointers taken
    // after the first run therefore stay usable further down.
    EXPECT_EQ(p.FindWindow(2050 + 107), decays);
    EXPECT_EQ(decays->GetTitle(), "Wave Basis: Decays  TzRx, TzRz");

    // "Manual": an automatic build without redrawing the graphs, then the
    // tau range window over its weights.
    const std::size_t plotsBefore = decays->GetSketchPad()->GetSubviews().size();
    pp::test::Click(decays->FindToolbarControl(xWaveBasis::kManualCmd));
    EXPECT_EQ(decays->GetSketchPad()->GetSubviews().size(), plotsBefore);
    auto* range = dynamic_cast<xTauRangeWin*>(p.FindWindow(2160));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetTitle(), "Manual TAU Selection <WB>");
    EXPECT_EQ(range->FindToolbarControl(kEditParametersCmd2), nullptr);
    ASSERT_NE(range->FindToolbarControl(xTauRangeWin::kAcceptId), nullptr);
    EXPECT_EQ(r.automatic, 0);
    // The limits start from the manual range in the record, 0.01 to 10, and not from the range the
    // automatic build found.
    EXPECT_FLOAT_EQ(p.GetLowLimit().GetValue(), 0.01f);
    EXPECT_FLOAT_EQ(p.GetHighLimit().GetValue(), 10.0f);
    ASSERT_TRUE(range->GetLowBar() && range->GetHighBar());
    EXPECT_TRUE(pp::test::GrabToPng(range, (kst::test::OutputDir() / "wavebasis_tau_range.png").string()));

    // The bars set the limits; "Accept" builds with them, manual, saves the
    // record, and the build that opens the graphs closes the range window.
    range->GetHighBar()->MoveMarker(5);
    range->GetLowBar()->MoveMarker(0.05f);
    // Copied before the click, since the build that follows works on the same process; the later
    // checks compare with what the user had set.
    const float low = p.GetLowLimit().GetValue(), high = p.GetHighLimit().GetValue();
    EXPECT_FLOAT_EQ(low, 0.05f);
    EXPECT_FLOAT_EQ(high, 5.0f);
    pp::test::Click(range->FindToolbarControl(xTauRangeWin::kAcceptId));
    // Lets pending events run, which the closing of the range window needs. The pointer range must
    // not be used after this point.
    pp::test::Pump();
    EXPECT_EQ(p.FindWindow(2160), nullptr);
    EXPECT_FLOAT_EQ(r.earlyTau, low);
    EXPECT_FLOAT_EQ(r.lateTau, high);
    EXPECT_EQ(r.automatic, 0);
    auto aot = ReadAot(t.file("WB.AOT"));
    EXPECT_NEAR(aot->GetTaus()(1), low * 1e-3f, 1e-9f);
    EXPECT_NEAR(aot->GetTaus()(6), high * 1e-3f, 1e-7f);

    // Ctrl+F12 in an SVD window opens the range window again.
    pp::test::Key(svd, 332, false, true);
    EXPECT_NE(p.FindWindow(2160), nullptr);
}

// Frequency domain: in-phase and quadrature plots in the Decays window.
TEST_F(WaveBasisProcess, FrequencyDomainDecaysWindowShowsBothParts) {
    AppFixture fx;
    Descriptor(kst::test::FrequencyDomainDsc({900, 7200, 56000}));
    xWaveBasis p(fx.app(), 702, project);
    xWavRecord& r = *p.GetWBParams();
    r.showDisplay = 1;
    r.numberOfTaus = 4;
    r.automatic = 0;
    r.earlyTau = 1e-5f;
    r.lateTau = 1e-3f;
    p.Execute(1);
    auto* decays = dynamic_cast<xDecayGraphWin*>(p.FindWindow(2050 + 109));
    ASSERT_NE(decays, nullptr);
    int plots = 0;
    // Counts the plots alone, since the pad can hold other views as well.
    for (CView* v : decays->GetSketchPad()->GetSubviews()) plots += dynamic_cast<xPlot*>(v) ? 1 : 0;
    EXPECT_EQ(plots, 2);
}

// --- builds on the worker threads ------------------------------------------------------

namespace {

// Components that need builds of their own (101, 102, 105, 107: the first's
// waveform again after another, 109: the first's with other windows) and
// two that take the basis built before them (103 after 102, 106 after 105).
DscSystem SeveralBuilds() {
    // A basis is taken over from the build just before, not from any earlier one. That is why 107
    // is built again although its waveform and windows equal those of 101. The last window of 109
    // ends at 9.5 instead of 9.9, which is enough to need another build.
    const Points pulse{{0, 0}, {2, 1}, {4, 0}}, late{{1, 0}, {3, 1}, {5, 1}, {5.2f, 0}};
    Points other = kWindows;
    other.back() = {7.0f, 9.5f};
    DscSystem s;
    s.halfPeriod = 10;
    s.unit = "mSec";
    s.components = {{101, pulse, kWindows}, {102, kTrapezoid, kWindows}, {103, kTrapezoid, kWindows},
                    {105, late, kWindows},  {106, late, kWindows},        {107, pulse, kWindows},
                    {109, pulse, other}};
    return s;
}

// The process with the progress notices it receives written down.
class NoticeRecorder : public xWaveBasis {
public:
    using xWaveBasis::xWaveBasis;
    // The command decides what data points to: a number for range and step notices, a string for
    // item and message notices. The value is copied into text at once, so nothing depends on the
    // pointer after the call, and the notice is then passed on so the process behaves as usual.
    BOOLEAN DoCommand(long command, void* data) override {
        if (command == kFactoryRangeNotice || command == kFactoryStepNotice)
            notices.push_back(std::to_string(command) + " " +
                              (data ? std::to_string(*static_cast<std::int32_t*>(data)) : "-"));
        else if (command == kFactoryItemNotice || command == kFactoryMessageNotice)
            notices.push_back(std::to_string(command) + " " + (data ? static_cast<RWCString*>(data)->data() : "-"));
        return xWaveBasis::DoCommand(command, data);
    }
    std::vector<std::string> notices;
};

// What a run leaves: the .AOT, the builds, what the user saw, the
// parameters and the tables of the process.
struct RunResult {
    // Everything is held by value because the process and the application are gone when Run()
    // returns.
    Bytes aot;
    std::vector<std::int32_t> built, byWorkers;
    std::vector<std::string> messages, notices, windows, params;
    FloatArray taus;
    FloatMatrix tauWeights{1, 1};
    std::vector<FloatMatrix> coefficients;
    std::vector<FloatArray> centres;
};

class WaveBasisThreads : public ProjectFolder {
protected:
    // One complete run with a new application and process at the given thread count. The .AOT on
    // disk is not removed first: a run that fails returns the bytes the run before it left, which
    // the failed-build test relies on. The setting is restored when the function ends.
    RunResult Run(int threads, const std::function<void(xWavRecord&)>& set, const std::vector<int>& answers = {}) {
        const kst::test::ThreadsSetting setting(threads);
        AppFixture fx;
        // The tests rewrite the descriptor between runs, so the project has to read it anew.
        project.CloseDescriptor();
        NoticeRecorder p(fx.app(), 702, project);
        // Each case from the defaults, whatever an earlier run kept.
        xWavRecord& r = *p.GetWBParams();
        // The qualified call resets the wave-basis fields alone and leaves the common part. It
        // comes before set(), as does showDisplay, so that a case can still override either.
        r.xWavFields::SetDefaults();
        r.showDisplay = 1;
        set(r);
        xvt::seam::ClearPosted();
        for (int a : answers) xvt::seam::QueueAnswer(a);
        p.Execute(1);
        // An answer left over would mean that fewer questions were asked than the case expects.
        EXPECT_EQ(xvt::seam::PendingAnswers(), 0u);
        RunResult out;
        if (std::filesystem::exists(t.file("WB.AOT"))) out.aot = kst::test::ReadBytes(t.file("WB.AOT"));
        out.built = p.GetBuiltComponents();
        out.byWorkers = p.GetWorkerBuiltComponents();
        for (const auto& m : xvt::seam::PostedMessages())
            out.messages.push_back(std::to_string(static_cast<int>(m.gravity)) + " " + m.text);
        out.notices = p.notices;
        for (CWindow* w : p.GetWindows()) out.windows.push_back(std::to_string(w->GetId()) + " " + w->GetTitle().data());
        // %a prints the exact bits of a float. A limit that differs in its last digit after a unit
        // conversion would look the same in a rounded decimal form.
        out.params = {kst::Format("%d %a %a %d %d", r.numberOfTaus, r.earlyTau, r.lateTau, r.automatic,
                                  r.automaticDone)};
        out.taus = p.GetTaus();
        out.tauWeights = p.GetTauWeights();
        // Covers all nine ids, built or not, so that entry k belongs to component 101 + k.
        for (std::int32_t id = 101; id <= 109; ++id) {
            out.coefficients.push_back(p.GetCoefficientTable(id));
            out.centres.push_back(p.GetWindowCentres(id));
        }
        return out;
    }

    // Equality is exact, with no tolerance, and the lists must agree in order as well as in
    // content. byWorkers is left out on purpose: it is the one part that should differ between one
    // thread and many.
    static void ExpectSame(const RunResult& one, const RunResult& many) {
        EXPECT_TRUE(one.aot == many.aot);
        EXPECT_EQ(one.built, many.built);
        EXPECT_EQ(one.messages, many.messages);
        EXPECT_EQ(one.notices, many.notices);
        EXPECT_EQ(one.windows, many.windows);
        EXPECT_EQ(one.params, many.params);
        EXPECT_TRUE(one.taus == many.taus);
        EXPECT_TRUE(one.tauWeights == many.tauWeights);
        for (std::size_t k = 0; k < one.coefficients.size(); ++k) {
            EXPECT_TRUE(one.coefficients[k] == many.coefficients[k]) << 101 + k;
            EXPECT_TRUE(one.centres[k] == many.centres[k]) << 101 + k;
        }
    }
};

// A frequency-domain system of several components (id, frequencies,
// amplitude scaling 1 : scale), in the form the one-component test
// descriptor has.
std::string FrequencyDomainComponents(const std::vector<std::tuple<int, std::vector<float>, float>>& components) {
    std::ostringstream os;
    const char* bar = "_________________________________________________________\n";
    os << "FILE FORMAT VERSION\n9\nSYSTEM NAME\nFD test\nVERSION\n1\nDEFINED BY\n\nDATE DEFINED\n\n"
       << "TIME SCALING\n1  1   [sec]\nWAVEFORM TYPE\nfrequency domain\nWAVEFORM NORMALIZED BY\ntotal field\n" << bar
       << "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    // Indexed by id - 100, so entries 1 to 9 are used and ids must lie within 101 to 109. Data
    // columns start at 4 because the channel table at the end gives 1 to 3 to FID, east and north.
    std::vector<std::size_t> counts(10, 0), first(10, 0);
    std::size_t rows = 0, next = 4;
    for (const auto& [id, f, scale] : components) {
        counts[id - 100] = f.size();
        first[id - 100] = next;
        // Two columns for each frequency. For the system used below the first columns are 4, 10,
        // 16, 24 and 30, and next ends at 34, which gives the 33 items per record written further
        // down.
        next += 2 * f.size();
        rows = std::max(rows, f.size());
    }
    // One count per heading of the line above, in the order of the ids; components that are not in
    // the system get 0.
    for (int id = 101; id <= 109; ++id) os << "     " << counts[id - 100];
    os << "\n" << bar;
    for (const auto& [id, f, scale] : components) {
        const std::string name = RWCString(xTRClasf::ComponentName(id)).data();
        os << "                         ++++++++\n                         + " << name
           << " +\n                         ++++++++\n" << bar << "FREQUENCIES\n" << f.size() << "\n" << bar;
        for (float v : f) os << "  " << v << "  1\n";
        os << "AMPLITUDE SCALING\n1 " << scale << "\n" << bar
           << "TRANSMITTER GEOMETRY\nmoving dipole\nz\n      0       0       1\nXYZ POSITION:\n      0       0       0\n"
           << bar << "RECEIVER GEOMETRY\nmoving dipole\n"
           << (xTRClasf::RxOrientation(id) == 1 ? "x\n      1       0       0\n" : "z\n      0       0       1\n")
           << "XYZ POSITION:\n     -8       0       0\n" << bar;
    }
    os << "DATA FORMAT\nGeosoft format (1 yes, 0 no)\n     1\nSample file name (if available)\n\n"
       << "Number of comment lines at the beginning of each data file\n     0\n"
       << "Number of items in each data record\n     " << next - 1 << "\n";
    for (int part = 0; part < 2; ++part) {
        os << (part == 0 ? "POSITION (INDEX) OF IN PHASE IN EACH DATA RECORD\n"
                         : "POSITION (INDEX) OF QUADRATURE IN EACH DATA RECORD\n")
           << "freq   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
        // The table has as many rows as the longest component needs. In-phase and quadrature
        // alternate in the record: the fourth frequency of 105 is at 16 + 2 * 3 = 22 and 23. A
        // component with fewer frequencies gets 0 in the remaining rows.
        for (std::size_t i = 0; i < rows; ++i) {
            os << "     " << i + 1 << "     0";
            for (int id = 101; id <= 109; ++id)
                os << "     " << (i < counts[id - 100] ? first[id - 100] + 2 * i + part : 0);
            os << "\n";
        }
    }
    os << "----------------------\nline          0   1   \nFID           1   1   \neast          2   1   \n"
       << "north         3   1   \nz_topo        0   1   \naltitude      0   1   \nRx_pitch      0   0   \n"
       << "Rx_roll       0   0   \nRx_yaw        0   0   \nTx_pitch      0   0   \nTx_roll       0   0   \n"
       << "Tx_yaw        0   0   \nz(ASL)        0   2   \n----------------------\n";
    return os.str();
}

// Six taus for six windows: even, and not more than the channels, so the count gives no cause for
// a note that would disturb the message lists.
void Manual(xWavRecord& r) {
    r.automatic = 0;
    r.numberOfTaus = 6;
    r.earlyTau = 0.01f;
    r.lateTau = 10;
    r.timeUnit = "mSec";
}

} // namespace

// Whatever the threads, a run writes the same .AOT, builds the same
// components, shows the same progress, messages, questions and windows and
// leaves the same parameters and tables as one thread does. The workers
// make every build, each reading the parameters its turn gives it (those
// the builds before it leave: manual limits brought into the descriptor's
// times and back, an even count of taus); a build that asks the user is
// made again in its turn, asking as one thread asks.
TEST_F(WaveBasisThreads, EveryThreadCountBuildsAsOneThread) {
    struct Case {
        const char* name;
        std::function<void(xWavRecord&)> set;
        std::vector<int> answers;
        // Whether the workers' results are expected to stand for all builds. It is false where a
        // build asks the user, since such a build is made again in its turn.
        bool allOnWorkers;
        // Has a default so that the cases that do not scale the times can leave it out.
        float timeScale = 1;
    };
    const std::vector<Case> cases{
        {"automatic", [](xWavRecord& r) { r.timeUnit = "mSec"; }, {}, true},
        {"automatic, no display", [](xWavRecord& r) { r.timeUnit = "mSec", r.showDisplay = 0; }, {}, true},
        {"manual", Manual, {}, true},
        {"manual in microseconds",
         [](xWavRecord& r) {
             // 13.7 microsec is 0.0137 in the descriptor's mSec, which a float cannot hold
             // exactly, so a trip to the other unit and back may change the last bits. A worker
             // that started from the original limits, and not from those its turn would see, could
             // then differ from one thread.
             Manual(r);
             r.timeUnit = "microsec";
             r.earlyTau = 13.7f;
             r.lateTau = 9100;
         },
         {}, true},
        {"manual, scaled times",
         [](xWavRecord& r) {
             // The same trip with a further factor of 1.37 from the descriptor, so that the
             // conversion is not a plain power of ten.
             Manual(r);
             r.timeUnit = "sec";
             r.earlyTau = 1.3e-5f;
             r.lateTau = 0.0091f;
         },
         {}, true, 1.37f},
        {"odd count", [](xWavRecord& r) { r.timeUnit = "mSec", r.numberOfTaus = 7; }, {}, true},
        {"thin sheet", [](xWavRecord& r) { r.timeUnit = "mSec", r.approximation = 1; }, {}, true},
        {"half space, manual", [](xWavRecord& r) { Manual(r), r.approximation = 2; }, {}, true},
        {"Geotem stripping, asked each build",
         [](xWavRecord& r) { Manual(r), r.stripping = 1; }, {0, 1, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DscSystem s = SeveralBuilds();
        s.timeScale = c.timeScale;
        Descriptor(kst::test::TimeDomainDsc(s));
        // The run on one thread is the reference for the others. The checks on it matter: without
        // them two empty files or two empty notice lists would pass as equal.
        const RunResult one = Run(1, c.set, c.answers);
        EXPECT_EQ(one.built, (std::vector<std::int32_t>{101, 102, 105, 107, 109}));
        EXPECT_TRUE(one.byWorkers.empty());
        EXPECT_FALSE(one.aot.empty());
        EXPECT_FALSE(one.notices.empty());
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const RunResult many = Run(threads, c.set, c.answers);
            ExpectSame(one, many);
            // The worker list must also have the order of the components, whatever order the
            // threads finished in.
            if (c.allOnWorkers) {
                EXPECT_EQ(many.byWorkers, one.built);
            }
            // A case with questions gives no promise about how many worker results are kept, so it
            // is not checked here.
            if (c.answers.empty()) {
                EXPECT_FALSE(many.byWorkers.empty());
            }
        }
    }
}

// The frequency domain: each component's frequencies and amplitude
// scaling, built on the workers as one thread builds them (103 takes the
// basis of 101; 107 has 101's frequencies after other ones).
TEST_F(WaveBasisThreads, FrequencyDomainComponentsBuildAsOneThread) {
    // 103 repeats 101 in frequencies and scaling and follows it directly, so it is not built. 107
    // has the frequencies of 101 but another scaling, and comes after 105.
    const std::vector<float> f{900, 7200, 56000};
    Descriptor(FrequencyDomainComponents({{101, f, 2},
                                          {103, f, 2},
                                          {105, {400, 3300, 25000, 100000}, 1},
                                          {107, f, 4},
                                          {109, {1000, 8000}, 1}}));
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        auto set = [automatic](xWavRecord& r) {
            r.numberOfTaus = 6;
            r.automatic = automatic ? 1 : 0;
            r.earlyTau = 1e-5f;
            r.lateTau = 1e-3f;
        };
        const RunResult one = Run(1, set);
        EXPECT_EQ(one.built, (std::vector<std::int32_t>{101, 105, 107, 109}));
        EXPECT_FALSE(one.aot.empty());
        // Each component's amplitude scaling: 107's basis is half of 101's.
        if (!automatic) {
            // The scalings are 1 : 2 for 101 and 1 : 4 for 107, so the amplitudes of 107 are half
            // as large. Entries 0 and 6 are those two components. The manual run is used because
            // its limits are the same for both.
            EXPECT_FLOAT_EQ(one.coefficients[6](1, 1) * 2, one.coefficients[0](1, 1));
        }
        for (int threads : {2, 8}) {
            SCOPED_TRACE(threads);
            const RunResult many = Run(threads, set);
            ExpectSame(one, many);
            EXPECT_EQ(many.byWorkers, one.built);
        }
    }
}

// A build that fails in the middle: the same one message as one thread
// gives, the builds before it and none after, the old file kept.
TEST_F(WaveBasisThreads, AFailedMiddleBuildReportsAsOneThreadAndKeepsTheOldFile) {
    Descriptor(kst::test::TimeDomainDsc(SeveralBuilds()));
    // Leaves a good .AOT in the folder, the old file that the failing runs below must not touch.
    const RunResult good = Run(1, Manual);
    ASSERT_FALSE(good.aot.empty());
    DscSystem bad = SeveralBuilds();
    // Two different builds are now bad, 105 and 107. With several threads both can fail, in either
    // order, but the user must see the message of 105 alone, as that is where a single thread
    // stops.
    bad.components[3].rx.push_back({12, 0});       // 105: beyond the half period
    bad.components[4].rx = bad.components[3].rx;   // 106 shares it
    bad.components[5].rx.front().first = -1;       // 107: a negative time
    Descriptor(kst::test::TimeDomainDsc(bad));
    const RunResult one = Run(1, Manual);
    EXPECT_TRUE(one.aot == good.aot);
    // The builds before the failure stay listed; 103 is missing because it took the basis of 102.
    EXPECT_EQ(one.built, (std::vector<std::int32_t>{101, 102}));
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_NE(one.messages[0].find("extends half period"), std::string::npos);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        // Includes the file and the messages, so each thread count must keep the old .AOT and
        // report the failure once.
        ExpectSame(one, Run(threads, Manual));
    }
}
