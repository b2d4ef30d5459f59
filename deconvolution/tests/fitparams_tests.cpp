// The Deconvolution's parameter record: its bytes behind the common part,
// the versions it reads, damaged and unusable records, and the defaults.
#include "deconvolution/xFitParams.h"

#include "deconvolution/engine/tests/DscText.h"
#include "shell/project/xObject.h"
#include "surveydata/tests/Golden.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

using kst::golden::Bytes;
using kst::golden::FirstDifference;
using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using G = xvt::Gravity;

namespace {

// Byte offset in Proj.par where the 703 record begins. The tests index the raw file with it: id at
// +0, end at +4, flags at +8. It holds only while the 703 record is the one that follows the
// header UseDescriptor writes.
constexpr std::size_t kRecord = 1329;
// flags, end, then the common part of the defaults with "Proj.AMP".
constexpr std::size_t kCommon = 8 + 26 + 4 + (4 + 8) + (4 + 3) + 14;
// Compared as a whole string, so a change of wording in the reader has to be repeated here.
constexpr const char* kDamaged = "xFitParams::ReadRecord() The Deconvolution parameter record is damaged; defaults are used.";

// Climbs three levels from the test data directory: "/r/a/b/data" gives "/r". The macro must not
// end in a slash, since parent_path would spend one step on removing it.
std::filesystem::path RepoRoot() {
    return std::filesystem::path(KST_TEST_DATA_DIR).parent_path().parent_path().parent_path();
}

// Gives each test a temporary directory holding a descriptor and a parameter file that is only a
// header, and points the program's parameter and descriptor settings at them. An xFitParams takes
// its defaults from these settings, so UseDescriptor has to run before one is created. Tests then
// either save and inspect the raw bytes, or plant a record with WriteRecord and load it.
class FitRecord : public ::testing::Test {
protected:
    // Can be called again to change the system: it rewrites SYS.DSC and cuts Proj.par back to a
    // bare header, so a record saved before is gone. It returns void because ASSERT_TRUE needs
    // that.
    void UseDescriptor(const std::string& text) {
        kst::test::WriteText(t.file("SYS.DSC"), text);
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(t.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("Proj.par");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("SYS.DSC");
        path = t.file("Proj.par");
        const std::vector<char> header = MakeParHeader("Proj.par", t.file("SYS.DSC").c_str());
        WriteBytes(path, std::vector<unsigned char>(header.begin(), header.end()));
    }
    void SetUp() override {
        std::ifstream is(RepoRoot() / "examples" / "demo" / "DEMO.DSC", std::ios::binary);
        UseDescriptor(std::string(std::istreambuf_iterator<char>(is), {}));
    }
    // The open descriptor belongs to the program, not to the fixture, so it is closed here before
    // the next test names a file in another directory.
    void TearDown() override { CloseEMDescriptor(); }

    // The default own part, as the layout lists it, for the demo system
    // (TzRx and TzRz of 20 windows).
    static Bytes DefaultOwnPart() {
        // The order of the calls is the layout. 26 bytes of fixed fields come first, then the
        // count of matrices, the matrices in the order 107, 109, and 26 bytes from the smoothing
        // (0.2) to the conditioning (1): 26 + 4 + 200 + 26 = 256 bytes.
        Bytes b;
        b.f32(1e-4f).i32(1).i32(128).i16(1).i16(0).i32(0).f32(1.0f).i16(0);
        b.i32(2);
        for (int id : {107, 109}) b.i32(id).matrix(0, 1, {std::vector<float>(20, 1.0f)});
        b.f32(0.2f).i16(0).f32(0).f32(0).f32(0).f32(0.1f).i32(1);
        return b;
    }

    // A parameter file whose 703 record has the default common part, the
    // version and the own part given.
    void WriteRecord(std::int32_t version, const std::vector<unsigned char>& own) {
        {
            // Saving real defaults first puts a valid common part into the file, so a load can
            // fail only over the version or the own part.
            xFitParams defaults;   // the record head and the default common part
            ASSERT_TRUE(defaults.SaveParameters());
        }
        std::vector<unsigned char> bytes = ReadBytes(path);
        // The record is padded with zeros to its full size, so a reader that goes past the given
        // own part finds zeros and not the end of the file. The own part must fit into
        // kParRecordSize − kCommon bytes, as the copy below does not check it.
        bytes.resize(kRecord + kParRecordSize, 0);
        // Clears from the own part on, which removes the defaults just saved there; otherwise a
        // field left out of own would read back as its default and hide a wrong layout.
        std::fill(bytes.begin() + kRecord + kCommon, bytes.end(), 0);
        // The record head (id, end) and the common part's flags with the
        // version; the rest of the common part stays 0.
        const std::int32_t id = 703, end = static_cast<std::int32_t>(kRecord + kParRecordSize);
        // The version sits in the bits from 16 up, above the record id: version 127 gives
        // 0x7F0000, the value the first test finds in a saved record.
        const std::int32_t flags = 703 | (version << 16) | kCommonVersion3;
        std::memcpy(&bytes[kRecord], &id, 4);
        std::memcpy(&bytes[kRecord + 4], &end, 4);
        std::memcpy(&bytes[kRecord + 8], &flags, 4);
        std::copy(own.begin(), own.end(), bytes.begin() + kRecord + kCommon);
        WriteBytes(path, bytes);
    }

    TempDir t;
    std::string path;
};

} // namespace

TEST_F(FitRecord, DefaultsAreWrittenAt127ByteForByteAndReadBack) {
    xFitParams p;
    const xFitRecord& r = *p.GetFitRecord();
    EXPECT_EQ(RWCString(r.outputName), "Proj.AMP");
    EXPECT_EQ(p.GetComponentMatrices().Count(), 2u);
    ASSERT_TRUE(p.SaveParameters());
    const std::vector<unsigned char> bytes = ReadBytes(path);
    std::int32_t flags = 0;
    std::memcpy(&flags, &bytes[kRecord + 8], 4);
    EXPECT_EQ(flags, 703 | 0x7F0000 | kCommonVersion3);
    // The slice is cut to the expected length, so the comparison says nothing of bytes behind it;
    // the size check below covers those.
    const std::vector<unsigned char> own(bytes.begin() + kRecord + kCommon,
                                         bytes.begin() + kRecord + kCommon + DefaultOwnPart().size());
    EXPECT_EQ(FirstDifference(own, DefaultOwnPart()), -1);
    // 52 bytes of fixed fields, 4 for the count, and for each of the two components an id (4), the
    // matrix bounds (16) and 20 floats (80): 256 bytes on top of the common part.
    EXPECT_EQ(p.GetRecordSize(), p.xPrsCont::GetRecordSize() + 52 + 4 + 2 * (4 + 16 + 80));

    // Every field comes back; primary/mu percent is 0 after any read.
    xFitParams q;
    xFitRecord& w = *q.GetFitRecord();
    w.algorithm = 2048;
    w.tolerance = 3e-3f;
    w.weighting = 3;
    w.smoothing = 0.35f;
    w.background = 1;
    w.forceToSurface = 0.5f;
    w.powerLaw = 1.5f;
    w.conditioning = 4;
    // Row 0 and columns 1 to 3, so (0, 2) is the middle weight. Id 101 is not among the default
    // components, which shows that the record keeps matrices by id and with their own size.
    FloatMatrix m(0, 0, 1, 3);
    m(0, 2) = 7.0f;
    q.GetComponentMatrices().Set(101, m);
    ASSERT_TRUE(q.SaveParameters());
    xFitParams back;
    ASSERT_TRUE(back.LoadParameters("Proj.par", &GetParDirectory()));
    const xFitRecord& b = *back.GetFitRecord();
    EXPECT_EQ(b.algorithm, 2048);
    EXPECT_FLOAT_EQ(b.tolerance, 3e-3f);
    EXPECT_EQ(b.weighting, 3);
    EXPECT_FLOAT_EQ(b.smoothing, 0.35f);
    EXPECT_EQ(b.background, 1);
    EXPECT_FLOAT_EQ(b.forceToSurface, 0.5f);
    EXPECT_FLOAT_EQ(b.powerLaw, 1.5f);
    EXPECT_EQ(b.conditioning, 4);
    EXPECT_EQ(b.primaryPercent, 0.0f);
    ASSERT_NE(back.GetComponentMatrices().Find(101), nullptr);
    EXPECT_EQ((*back.GetComponentMatrices().Find(101))(0, 2), 7.0f);
}

TEST_F(FitRecord, OlderVersionsReadTheFieldsTheyHave) {
    // The fields every version has. Most differ from the defaults (tolerance 2e-4 against 1e-4,
    // normalization 2 against 1), so a match afterwards proves they were read.
    auto fixed = [](Bytes& b, std::int32_t algorithm) {
        b.f32(2e-4f).i32(2).i32(algorithm).i16(0).i16(1).i32(1).f32(0.5f);
    };
    struct Case {
        std::int32_t version;
        std::int16_t saveAscii;
        float smoothing;
        std::int16_t background;
        float minLength;
        std::int32_t conditioning;
        float weight107;   // the first coefficient of TzRx afterwards
    };
    // The versions sit at the edges of the layout changes. 0 and 30 store nothing behind the fixed
    // fields and expect defaults for the rest; 14 has the matrix and the smoothing but no ASCII
    // flag, so saveAscii stays 0 where version 2 gives 1.
    const Case cases[] = {
        {0, 0, 0.2f, 0, 0.0f, 1, 1.0f},   {2, 1, 0.4f, 0, 0.0f, 1, 3.0f},  {14, 0, 0.4f, 0, 0.0f, 1, 3.0f},
        {30, 0, 0.2f, 0, 0.0f, 1, 1.0f},  {31, 1, 0.3f, 1, 0.0f, 1, 6.0f}, {63, 1, 0.3f, 1, 0.5f, 1, 6.0f},
        {127, 1, 0.3f, 1, 0.5f, 9, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Bytes b;
        fixed(b, 16);
        if (c.version >= 1 && c.version <= 14) {
            if (c.version <= 2) b.i16(1);
            b.matrix(0, 1, {{3.0f, 3.0f}});
            b.f32(0.4f);
        } else if (c.version >= 31) {
            // From version 31 the matrices are counted and carry ids. Only 107 is stored, with
            // three weights instead of the system's 20.
            b.i16(1).i32(1).i32(107).matrix(0, 1, {{6.0f, 6.0f, 6.0f}}).f32(0.3f).i16(1);
            // The second of these four floats is the minimum length: 0.5 is expected for versions
            // 63 and 127, 0 for those before.
            if (c.version >= 63) b.f32(0.1f).f32(0.5f).f32(2.0f).f32(0.7f);
            if (c.version >= 127) b.i32(9);
        }
        WriteRecord(c.version, b);
        // Cleared after WriteRecord, which creates and saves an xFitParams of its own, so only
        // messages from the load under test are counted.
        xvt::seam::ClearPosted();
        xFitParams p;
        ASSERT_TRUE(p.LoadParameters("Proj.par", &GetParDirectory()));
        EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
        const xFitRecord& r = *p.GetFitRecord();
        EXPECT_FLOAT_EQ(r.tolerance, 2e-4f);
        EXPECT_EQ(r.normalization, 2);
        EXPECT_EQ(r.algorithm, 16);
        EXPECT_EQ(r.selectLines, 0);
        EXPECT_EQ(r.weighting, 1);
        EXPECT_EQ(r.saveAscii, c.saveAscii);
        EXPECT_FLOAT_EQ(r.smoothing, c.smoothing);
        EXPECT_EQ(r.background, c.background);
        EXPECT_FLOAT_EQ(r.minLength, c.minLength);
        EXPECT_EQ(r.conditioning, c.conditioning);
        // Holds for versions 63 and 127 too, although all four floats they store there are
        // nonzero.
        EXPECT_EQ(r.primaryPercent, 0.0f);
        ASSERT_NE(p.GetComponentMatrices().Find(107), nullptr);
        EXPECT_EQ((*p.GetComponentMatrices().Find(107))(0, 1), c.weight107);
        // Versions 1..14 give every component the one stored matrix.
        if (c.version == 2) {
            EXPECT_EQ((*p.GetComponentMatrices().Find(109))(0, 2), 3.0f);
        }
    }
}

TEST_F(FitRecord, StandInDamagedAndUnusableRecordsGiveTheDefaults) {
    struct Case {
        const char* name;
        std::int32_t version;
        Bytes own;
    };
    // Each record is wrong in one place and otherwise plausible, so the case name tells which
    // check must catch it. 2080 is 2048 + 32; 2048 alone loads in the first test.
    Bytes zeroTolerance, badAlgorithm, damagedCount, hugeMatrix;
    zeroTolerance.f32(0.0f).i32(1).i32(128).i16(1).i16(0).i32(0).f32(1.0f).i16(0).i32(0).f32(0.2f).i16(0);
    badAlgorithm.f32(1e-3f).i32(1).i32(2080).i16(1).i16(0).i32(0).f32(1.0f).i16(0).i32(0).f32(0.2f).i16(0);
    damagedCount.f32(1e-3f).i32(1).i32(128).i16(1).i16(0).i32(0).f32(1.0f).i16(0).i32(12);
    hugeMatrix.f32(1e-3f).i32(1).i32(128).i16(1).i16(0).i32(0).f32(1.0f).i16(0).i32(1).i32(107);
    // Matrix bounds up to 100000 both ways with no data behind them: the reader has to refuse them
    // from the bounds, before it trusts them for an allocation.
    hugeMatrix.i32(0).i32(100000).i32(1).i32(100000);
    // The stand-in wrote version 3 and no fields: zeros.
    const Case cases[] = {{"stand-in", 3, Bytes()},
                          {"tolerance 0", 31, zeroTolerance},
                          {"algorithm 2080", 31, badAlgorithm},
                          {"count 12", 31, damagedCount},
                          {"huge matrix", 31, hugeMatrix}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRecord(c.version, c.own);
        xvt::seam::ClearPosted();
        xFitParams p;
        // The result is not asserted; what counts is a single message and a complete set of
        // defaults.
        p.LoadParameters("Proj.par", &GetParDirectory());
        EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{kDamaged});
        const xFitRecord& r = *p.GetFitRecord();
        EXPECT_FLOAT_EQ(r.tolerance, 1e-4f);
        EXPECT_EQ(r.algorithm, 128);
        EXPECT_EQ(p.GetComponentMatrices().Count(), 2u);
        // 20 columns come from the descriptor's windows, so the matrices were rebuilt and not left
        // half read.
        EXPECT_EQ(p.GetComponentMatrices().Find(107)->GetNCols(), 20);
    }
}

TEST_F(FitRecord, FrequencyDomainDefaultsAndTheDisplayRows) {
    // Replaces the demo system of SetUp before any xFitParams exists in this test.
    UseDescriptor(kst::test::FrequencyDomainDsc({100, 300, 900, 2700, 8100}));
    xFitParams p;
    const xLabelledMatrix* m = p.GetComponentMatrices().Find(109);
    ASSERT_NE(m, nullptr);
    // Five frequencies give ten columns, all in-phase ones first and then all quadrature ones, so
    // frequency k has its quadrature k + 5 columns in. Labels count from 0: At(5) is the first
    // quadrature.
    ASSERT_EQ(m->GetNCols(), 10);
    const CTdiListValue* labels = m->GetLabels();
    ASSERT_EQ(labels->Entries(), 10u);
    EXPECT_EQ(labels->At(0)->ToString(), "Fq 1 (InPh)");
    EXPECT_EQ(labels->At(4)->ToString(), "Fq 5 (InPh)");
    EXPECT_EQ(labels->At(5)->ToString(), "Fq 1 (Q)");
    EXPECT_EQ(labels->At(9)->ToString(), "Fq 5 (Q)");

    p.GetFitRecord()->normalization = 4;
    bool primary = false, quadrature = false;
    for (const xParameterRow& row : p.GetParameterRows()) {
        if (row.label == "Normalization:") primary = row.value == "by Primary Field";
        // The display rows have their own labels, different from the matrix labels above, and the
        // text must match to the letter.
        if (row.label == "Ch1 (Quard)") quadrature = true;
    }
    EXPECT_TRUE(primary);
    EXPECT_TRUE(quadrature);
}

// --- the Fitting Parameters dialog -------------------------------------------

#include "deconvolution/xDlgFit.h"
#include "powerpp/native.h"
#include "powerpp/testkit.h"

namespace {

// Opens the dialog with the action queued as its only modal step. EditParameters returns once the
// dialog closes, so the action must send OK or Cancel itself. Ran() == 1 confirms that the action
// was used. The result is -1 after Cancel.
std::int32_t EditFit(xFitParams& c, std::function<void(xDlgFit*)> action) {
    pp::test::ModalScript script;
    script.Next([&](CWindow* w) { action(dynamic_cast<xDlgFit*>(w)); });
    const std::int32_t r = c.EditParameters(xDlgFit::kFitPlaneId);
    EXPECT_EQ(script.Ran(), 1);
    return r;
}

} // namespace

TEST_F(FitRecord, DialogFieldsFollowTheAlgorithmAndTheRecordChangesOnlyOnOk) {
    pp::test::AppFixture fx;
    xFitParams c;
    xFitRecord& r = *c.GetFitRecord();
    r.algorithm = 16;
    EditFit(c, [&](xDlgFit* d) {
        ASSERT_NE(d, nullptr);
        xDlgFit::FitControls& k = d->GetFitControls();
        EXPECT_EQ(k.algorithm->GetSelectedButton(), 1);
        EXPECT_FALSE(k.smoothing->IsEnabled());
        EXPECT_FALSE(k.minLength->IsEnabled());
        EXPECT_FALSE(k.primary->IsEnabled());
        // The fields must follow the click at once, while the record still holds 16; it becomes
        // 128 only through OK.
        k.algorithm->GetButton(2)->Click();   // "PLS"
        EXPECT_TRUE(k.smoothing->IsEnabled());
        EXPECT_TRUE(k.minLength->IsEnabled());
        EXPECT_TRUE(k.primary->IsEnabled());
        d->DoCommand(kPrsOkCmd);
    });
    EXPECT_EQ(r.algorithm, 128);

    // A stored algorithm no button shows survives Cancel and an OK that
    // changes something else.
    r.algorithm = 2048;
    EXPECT_EQ(EditFit(c, [&](xDlgFit* d) { d->DoCommand(kPrsCancelCmd); }), -1);
    EXPECT_EQ(r.algorithm, 2048);
    EditFit(c, [&](xDlgFit* d) {
        // No button stands for 2048, so the selection is -1, and OK must then leave the algorithm
        // alone instead of storing something derived from -1.
        EXPECT_EQ(d->GetFitControls().algorithm->GetSelectedButton(), -1);
        d->GetFitControls().ascii->Click();
        d->DoCommand(kPrsOkCmd);
    });
    EXPECT_EQ(r.algorithm, 2048);
    EXPECT_EQ(r.saveAscii, 1);
}

TEST_F(FitRecord, DialogWarnsOfLittleSmoothingAndStoresAPowerAtOnce) {
    pp::test::AppFixture fx;
    xFitParams c;
    xFitRecord& r = *c.GetFitRecord();
    for (const char* smoothing : {"0.1", "0.2"}) {
        SCOPED_TRACE(smoothing);
        xvt::seam::ClearPosted();
        EditFit(c, [&](xDlgFit* d) {
            xDlgFit::FitControls& k = d->GetFitControls();
            k.smoothing->SetTitle(smoothing);
            // Switches the background on, as its default is 0. Cancel drops the change, so the
            // second pass starts from off again.
            k.background->Click();
            d->DoCommand(xDlgFit::kSmoothingLeftCmd);
            d->DoCommand(kPrsCancelCmd);
        });
        // Two warnings for 0.1, matching the two actions that can raise one (the background click
        // and leaving the smoothing field); an empty list for 0.2, which is above 0.15.
        const std::vector<std::string> warned(std::string(smoothing) == "0.1" ? 2 : 0,
                                              "Background can be calculated correctly only with smoothing > 0.15");
        EXPECT_EQ(xvt::seam::Texts(G::Error), warned);
    }

    // "Power of time": the power entered is kept although the dialog is
    // cancelled; the weighting stays as it was.
    xvt::seam::QueueString(std::string("0.5"));
    EditFit(c, [&](xDlgFit* d) {
        d->GetFitControls().weighting->SelectItem(1);
        d->DoCommand(xDlgFit::kWeightingCmd);
        d->DoCommand(kPrsCancelCmd);
    });
    EXPECT_FLOAT_EQ(r.weightingParameter, 0.5f);
    EXPECT_EQ(r.weighting, 0);
}

#include "deconvolution/xErrWeightFuncDlg.h"
#include "graphs/xTabCtrl.h"
#include "ui/xTdiTable.h"

TEST_F(FitRecord, UserWeightsAreEditedPerComponentAndKeptAfterCancel) {
    pp::test::AppFixture fx;
    xFitParams c;
    pp::test::ModalScript script;
    // Filled inside the second step and checked after the dialogs close; it stays 0, and the check
    // fails, if that step never runs.
    int pages = 0;
    // Steps are used in the order the dialogs appear: this one takes the fitting dialog, and item
    // 3 of its weighting list brings up the weight dialog for the next step.
    script.Next([&](CWindow* w) {
        auto* d = dynamic_cast<xDlgFit*>(w);
        ASSERT_NE(d, nullptr);
        d->GetFitControls().weighting->SelectItem(3);
        d->DoCommand(xDlgFit::kWeightingCmd);
        d->DoCommand(kPrsCancelCmd);
    });
    script.Next([&](CWindow* w) {
        auto* d = dynamic_cast<xErrWeightFuncDlg*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTitle(), "Weighting Function Dialog");
        pages = static_cast<int>(d->GetTabCtrl()->GetNumTabs());
        EXPECT_NE(d->GetTabCtrl()->FindTab("TzRx"), nullptr);
        xTdiTable* t = d->GetLastTable();   // TzRz
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetRowLabel(0), RWCString("Weight"));
        EXPECT_EQ(t->GetColumnLabel(0), RWCString("Ch 1"));
        // Table columns count from 0 and matrix columns from 1, so cell {0, 3} is channel 4 and is
        // looked up below as (0, 4) of component 109.
        t->EditCell({0, 3}, "0.5");
        d->DoCommand(kDoneCmd);
    });
    c.EditParameters(xDlgFit::kFitPlaneId);
    EXPECT_EQ(script.Ran(), 2);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ((*c.GetComponentMatrices().Find(109))(0, 4), 0.5f);
    // The weights were stored by the inner dialog's Done, while the choice of weighting belongs to
    // the cancelled outer dialog and stays 0.
    EXPECT_EQ(c.GetFitRecord()->weighting, 0);
}
