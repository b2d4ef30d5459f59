// The Inverter process run headless on a project whose amplitude file holds
// two loop plates on a line, and its parameter record.
#include "inversion/xInvPrs.h"
#include "inversion/xDlgPicker.h"

#include "inversion/engine/tests/InvFixture.h"

#include "anomaly/engine/xMParams.h"
#include "anomaly/sign/xAnmSign.h"
#include "anomaly/xAnmListWin.h"
#include "graphs/xPlot.h"
#include "core/xEventPump.h"
#include "graphs/xPrintPreviewGraphWin.h"
#include "powerpp/testkit.h"
#include "shell/project/xProject.h"
#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMData.h"
#include "sysdesc/xEMDesc.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

using kst::test::TempDir;
using testing::ElementsAre;
using G = xvt::Gravity;

namespace {

// Runs on each pump call, which lets a test act in the middle of a pick or inversion. An empty
// hook is skipped by TestPump.
std::function<void()> gOnPump;
void TestPump(bool) {
    if (gOnPump)
        gOnPump();
}

class Inverter : public ::testing::Test {
protected:
    void SetUp() override {
        // Posted messages and queued answers are shared state; the reset keeps those of an earlier
        // test out of the exact message lists checked here.
        xvt::seam::Reset();
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("T.PAR");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("T.DSC");
        xEMDesc desc;
        desc.SetPath(dir.file("T.DSC").c_str());
        ASSERT_TRUE(desc.Store());
        // T.PAR starts as a bare header that names the descriptor, with no parameter record behind
        // it. A test that reads a record has to save one first.
        const std::vector<char> header = MakeParHeader("T.PAR", dir.file("T.DSC").c_str());
        kst::test::WriteBytes(dir.file("T.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
        xProject::Current().SetDirectory(d);
        xProject::Current().SetName("T");
        oldPump = kst::SetEventPump(&TestPump);
    }
    void TearDown() override {
        // The pump is global, so the previous one goes back before the next test. The hook is
        // dropped as well, since the lambdas put there refer to locals of a test body that has
        // ended.
        kst::SetEventPump(oldPump);
        gOnPump = nullptr;
    }

    // Writes the survey, sets input, output and amplitude threshold, and only then executes the
    // process, so that the run sees these values. The caller owns the process; destroying it
    // closes it and saves the anomaly list to T.ANM.
    std::unique_ptr<xInvPrs> Process() {
        kst::inv_test::TwoPlateSurvey::Write(dir.file("T.AMP"));
        auto p = std::make_unique<xInvPrs>(fx.app(), 706);
        xAPParams& r = *p->GetAPParams();
        r.inputEntry = RWCollectableString("T.AMP");
        r.outputName = "T.ANM";
        p->GetInvCont()->GetValues().amplitudeThreshold = 20.0f;
        p->Execute(1);
        return p;
    }
    // Marks survey lines as selected for the next pick or invert command. The lookup result is
    // used unchecked, so each id must be a line of the survey.
    void Select(xInvPrs& p, std::initializer_list<std::int32_t> ids) {
        for (std::int32_t id : ids)
            p.FindSurveyLine(id)->SetState(true);
    }

    pp::test::AppFixture fx;
    TempDir dir;
    kst::EventPump oldPump = nullptr;
};

// Cuts the parameter record out of the file: kParRecordSize bytes right behind the header. The
// file must already hold a saved record, as the range is taken without a length check.
std::vector<char> ReadRecordBytes(const std::string& path) {
    const std::vector<unsigned char> b = kst::test::ReadBytes(path);
    return std::vector<char>(b.begin() + kParHeaderSize, b.begin() + kParHeaderSize + kParRecordSize);
}

} // namespace

TEST_F(Inverter, TheMapOffersPickAndInvert) {
    auto p = Process();
    auto* map = dynamic_cast<xPrintPreviewGraphWin*>(p->FindWindow(601));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->FindToolbarControl(606), nullptr);
    ASSERT_NE(map->FindToolbarControl(607), nullptr);
    EXPECT_EQ(map->FindToolbarControl(606)->GetTitle(), "Pick");
    EXPECT_EQ(map->FindToolbarControl(607)->GetTitle(), "Invert");
    EXPECT_TRUE(p->GetEngine().IsXZAvailable());
    // The picker's map, its graph kept at the range of the lines it was
    // laid out on.
    auto* list = dynamic_cast<xAnmListWin*>(map);
    ASSERT_NE(list, nullptr);
    xPlot* graph = list->GetMapGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetAutoRange(), 0);
    // Held by value, so the comparison after the pick sets the range as first laid out against the
    // current one.
    const xWorldRect laidOut = graph->GetWorldFrame();
    EXPECT_EQ(laidOut, list->GetFullExtent());
    // A pick shows the line anomaly's plates on the map, one symbol each,
    // and the range stays.
    Select(*p, {10});
    p->DoCommand(xInvPrs::kPickCmd);
    xAPAnomaly* line = p->GetEngine().FindLineAnomaly(10);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->GetFirstModel(), nullptr);
    std::size_t symbols = 0;
    // The graph holds other subviews too. Only signs that belong to this line's anomaly count,
    // which makes the total comparable with the number of bodies in its model.
    for (CView* v : graph->GetSubviews())
        if (PPCanCast<xAnmSign>(v) && static_cast<xAnmSign*>(v)->GetAnomaly() == line)
            ++symbols;
    EXPECT_EQ(symbols, line->GetFirstModel()->GetNumberOfBodies());
    EXPECT_EQ(graph->GetWorldFrame(), laidOut);
}

// The inner block ends the life of the process, and with it saves the list, before the file is
// read back below.
TEST_F(Inverter, PickAndInvertTheSelectedLinesAndKeepTheModels) {
    {
        auto p = Process();
        Select(*p, {10, 20});
        // During the run the map's close button reads "Stop".
        RWCString during;
        // The hook runs on every pump, so the title kept is the one seen at the last pump of the
        // run. The null check covers a pump at which the control is not there.
        gOnPump = [&] {
            if (CView* c = static_cast<xPrintPreviewGraphWin*>(p->FindWindow(601))->FindToolbarControl(18))
                during = c->GetTitle();
        };
        p->DoCommand(xInvPrs::kPickCmd);
        EXPECT_EQ(during, "Stop");
        EXPECT_EQ(static_cast<xPrintPreviewGraphWin*>(p->FindWindow(601))->FindToolbarControl(18)->GetTitle(), "Close");
        EXPECT_THAT(xvt::seam::Texts(G::Note),
                    ElementsAre("No bodies picked on line 20, you may want to modify picking parameters."));
        ASSERT_NE(p->GetEngine().FindLineAnomaly(10), nullptr);
        // A copy, because the inversion changes the anomaly's model and the picked parameters are
        // needed afterwards for comparison.
        const xMParams picked(*p->GetEngine().FindLineAnomaly(10)->GetFirstModel());
        EXPECT_EQ(picked.GetNumberOfBodies(), 2u);

        // One type for each of the two picked bodies, in place of the single default type 101.
        p->GetInvCont()->SetBodyTypes({101, 102});
        p->DoCommand(xInvPrs::kInvertCmd);
        EXPECT_FALSE(p->IsRunning());
        EXPECT_EQ(GetRunningProcessName(), "");
        const xMParams* inverted = p->GetEngine().FindLineAnomaly(10)->GetFirstModel();
        EXPECT_FALSE(inverted->IsSameParameters(picked));
        // Equality is allowed: the inversion must change the parameters but must not end with a
        // worse fit than the pick.
        EXPECT_LE(inverted->errorOfFit, picked.errorOfFit);
    }
    // Closing saved the list with the models.
    xAnmList back;
    ASSERT_EQ(kst::anm::ReadList(dir.file("T.ANM"), back), kst::anm::ReadResult::Whole);
    ASSERT_EQ(back.entries(), 1u);
    EXPECT_EQ(back.At(0)->GetShape(), 0x2020000);
    ASSERT_NE(back.At(0)->GetFirstModel(), nullptr);
    EXPECT_EQ(back.At(0)->GetFirstModel()->GetNumberOfBodies(), 2u);
    // The list was filled from the file, so its anomalies are deleted here explicitly.
    back.clearAndDestroy();
}

TEST_F(Inverter, TerminateStopsTheRunAfterTheCurrentLine) {
    auto p = Process();
    Select(*p, {10, 20});
    bool asked = false;
    gOnPump = [&] {
        // The hook fires at every pump, but the question may be asked once only. The flag is set
        // before the command is sent, so a pump inside the command itself returns at once.
        if (asked)
            return;
        asked = true;
        // Answer 0 is the first button and confirms the stop; 1, used further down, is "No". The
        // answer has to be queued before the command that asks for it.
        xvt::seam::QueueAnswer(0);
        p->DoCommand(kCloseCmd, p.get());
    };
    p->DoCommand(xInvPrs::kPickCmd);
    EXPECT_THAT(xvt::seam::Texts(G::Ask), ElementsAre("Terminate anomaly picking / inversion?"));
    // Line 10 ended without bodies after the stop; line 20 never started.
    EXPECT_THAT(xvt::seam::Texts(G::Note),
                ElementsAre("No bodies picked on line 10, you may want to modify picking parameters."));
    // A close command during a run only stops the run; the map window is still there afterwards.
    EXPECT_NE(p->FindWindow(601), nullptr);
    // "No" leaves a run going.
    asked = false;
    gOnPump = [&] {
        if (asked)
            return;
        asked = true;
        xvt::seam::QueueAnswer(1);
        p->DoCommand(kCloseCmd, p.get());
    };
    p->DoCommand(xInvPrs::kPickCmd);
    ASSERT_NE(p->GetEngine().FindLineAnomaly(10), nullptr);
    // The abort of the inversion window clears the name and the run.
    SetRunningProcessName("Inverter/");
    // The running state is set by hand, so the abort command can be tested without a real
    // inversion under way.
    p->GetEngine().SetRunning(1);
    p->DoCommand(xInvPrs::kAbortCmd);
    EXPECT_EQ(GetRunningProcessName(), "");
    EXPECT_FALSE(p->IsRunning());
}

// --- the record ---------------------------------------------------------------------

TEST_F(Inverter, TheRecordAfterTheCommonPart) {
    {
        // The stand-in's record: the common part only.
        xPrsCont plain(706 | kCommonVersion3);
        plain.SetRecord(new xPrsParams);
        plain.SetDefaultSelection(plain.GetRecord());
        ASSERT_TRUE(plain.SaveParameters());
    }
    // The stand-in's record, the common part only: the defaults, silently.
    xInvCont standIn(706);
    // 102 differs from the constructor's 101. Finding it again after the load shows that a record
    // without Inverter values leaves the container's current ones alone.
    standIn.SetBodyTypes({102});
    ASSERT_TRUE(standIn.LoadParameters(GetParFileName(), &GetParDirectory()));
    EXPECT_EQ(standIn.GetEngineValues().bodyTypes, std::vector<std::int32_t>{102});
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());

    xInvCont c(706);
    ASSERT_TRUE(c.SaveParameters());
    const std::vector<char> rec = ReadRecordBytes(dir.file("T.PAR"));
    // The expected tail of the record in file order. All ten members are four bytes wide, so the
    // struct has no padding and its 40 bytes can be compared directly with the record.
    struct {
        std::int32_t i[4];
        float f[4];
        std::int32_t n, code;
    } golden = {{-1, -1, 0, 25}, {1.0f, 50.0f, 1000.0f, 100.0f}, 1, 101};
    const char* g = reinterpret_cast<const char*>(&golden);
    // The values follow the common part, so their place is searched for instead of being fixed
    // here. A match covers all 40 bytes, which keeps at + 40 within the record.
    const auto at = std::search(rec.begin() + 8, rec.end(), g, g + 40);
    ASSERT_NE(at, rec.end());
    // The values end the record's data.
    EXPECT_TRUE(std::all_of(at + 40, rec.end(), [](char b) { return b == 0; }));
    // The common part carries the flags with the data version.
    std::int32_t flags = 0;
    // Copied rather than read through a cast pointer, as the bytes at this offset need not be
    // aligned for an integer.
    std::memcpy(&flags, rec.data() + kParRecordHead, 4);
    EXPECT_EQ(flags, 706 | kCommonVersion3 | 0x10000);
    // The record is 28 bytes longer than that of xAPCont: 12 bytes fewer there, 40 bytes of values
    // more.
    EXPECT_EQ(c.GetRecordSize(), xAPCont(706).GetRecordSize() - 12 + 40);

    // Changed values come back; n = 0 empties the list.
    c.GetValues().maxIterations = 7;
    c.GetValues().pickDistance = 250.0f;
    // Deliberately not in ascending order, so the comparison also shows that the order of the list
    // survives the file.
    c.SetBodyTypes({109, 101});
    ASSERT_TRUE(c.SaveParameters());
    xInvCont back(706);
    ASSERT_TRUE(back.LoadParameters(GetParFileName(), &GetParDirectory()));
    EXPECT_EQ(back.GetValues().maxIterations, 7);
    EXPECT_EQ(back.GetValues().pickDistance, 250.0f);
    EXPECT_EQ(back.GetEngineValues().bodyTypes, (std::vector<std::int32_t>{109, 101}));
    c.SetBodyTypes({});
    ASSERT_TRUE(c.SaveParameters());
    // The container still holds 109 and 101 from the load before, so an empty list proves that
    // loading replaces the types and does not add to them.
    ASSERT_TRUE(back.LoadParameters(GetParFileName(), &GetParDirectory()));
    EXPECT_TRUE(back.GetEngineValues().bodyTypes.empty());
}

// Finds the body type count in a good record, then damages count or code in four ways. Each time
// the load must report the damage once, still succeed, and leave the values as they were set.
TEST_F(Inverter, ADamagedRecordKeepsTheDefaults) {
    xInvCont c(706);
    ASSERT_TRUE(c.SaveParameters());
    const std::vector<unsigned char> file = kst::test::ReadBytes(dir.file("T.PAR"));
    const std::vector<char> rec = ReadRecordBytes(dir.file("T.PAR"));
    std::size_t nAt = 0;
    // Looks at every byte offset for a count of 1 followed by code 101, the default list. The
    // bound i + 8 keeps both reads inside the record, the last match wins, and 0 means that none
    // was found.
    for (std::size_t i = 8; i + 8 <= rec.size(); ++i) {
        std::int32_t a = 0, b = 0;
        std::memcpy(&a, rec.data() + i, 4);
        std::memcpy(&b, rec.data() + i + 4, 4);
        if (a == 1 && b == 101)
            nAt = i;
    }
    ASSERT_GT(nAt, 0u);
    struct Case {
        std::int32_t n, code;
    };
    // Two impossible counts, one negative and one far too large, with a good code, then two codes
    // that are not accepted with a good count.
    for (const Case& k : {Case{-1, 101}, Case{1250, 101}, Case{1, 100}, Case{1, 120}}) {
        // Each case starts from the intact file, so that one damage does not carry over into the
        // next.
        std::vector<unsigned char> bad = file;
        // nAt counts from the start of the record, while the buffer holds the whole file, hence
        // the added header size.
        std::memcpy(bad.data() + kParHeaderSize + nAt, &k.n, 4);
        std::memcpy(bad.data() + kParHeaderSize + nAt + 4, &k.code, 4);
        kst::test::WriteBytes(dir.file("T.PAR"), bad);
        xvt::seam::ClearPosted();
        xInvCont read(706);
        // 102 and 3 differ from the constructor's 101 and 25. Reading them back unchanged shows
        // that nothing of the damaged record got through, not even the iterations stored ahead of
        // the bad count.
        read.SetBodyTypes({102});
        read.GetValues().maxIterations = 3;
        ASSERT_TRUE(read.LoadParameters(GetParFileName(), &GetParDirectory()));
        EXPECT_THAT(xvt::seam::Texts(G::Error),
                    ElementsAre("xInvCont::ReadRecord() The Inverter parameter record is damaged; defaults are used."))
            << k.n << " " << k.code;
        EXPECT_EQ(read.GetEngineValues().bodyTypes, std::vector<std::int32_t>{102});
        EXPECT_EQ(read.GetValues().maxIterations, 3);
    }
}

TEST_F(Inverter, AFileOfVersion312KeepsTheDefaults) {
    // A record with values in a file of version 3.12.
    xInvCont c(706);
    c.GetValues().maxIterations = 9;
    c.SetBodyTypes({102});
    ASSERT_TRUE(c.SaveParameters());
    std::vector<unsigned char> file = kst::test::ReadBytes(dir.file("T.PAR"));
    const float version = 3.12f;
    // The file begins with its version as a four byte float; only that is changed, and the record
    // behind it stays intact.
    std::memcpy(file.data(), &version, 4);
    kst::test::WriteBytes(dir.file("T.PAR"), file);
    xInvCont read(706);
    ASSERT_TRUE(read.LoadParameters(GetParFileName(), &GetParDirectory()));
    EXPECT_EQ(read.GetParVersionRead(), 3.12f);
    // The record holds 9 and 102, yet the constructor's 25 and 101 remain: the version alone
    // decides that the values are not taken, and no error is posted.
    EXPECT_EQ(read.GetValues().maxIterations, 25);
    EXPECT_EQ(read.GetEngineValues().bodyTypes, std::vector<std::int32_t>{101});
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
}

TEST_F(Inverter, TheLineAnomalyOpensInItsInversionWindowWhichInvertsThroughTheProcess) {
    auto p = Process();
    Select(*p, {10});
    p->DoCommand(xInvPrs::kPickCmd);
    xAPAnomaly* a = p->GetEngine().FindLineAnomaly(10);
    ASSERT_NE(a, nullptr);
    p->DoCommand(641, a);
    xInvWin* w = p->FindInversionWindow(nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetCurrentModel(), nullptr);
    EXPECT_EQ(w->GetCurrentModel()->GetStatus(), 0);
    // Opening the window fills the curves too, so the count is taken now and only the difference
    // is judged.
    const long calc = w->GetCalcCount();
    p->DoCommand(xInvPrs::kInvertResponseCmd, w);
    EXPECT_NE(w->GetCurrentModel()->GetStatus(), 0);
    EXPECT_NE(w->GetCurrentModel()->GetStatus(), 1);
    // The curves are refilled at most once an iteration and at the end,
    // whatever the samples and parameters set meanwhile.
    ASSERT_NE(p->GetEngine().GetInverter(), nullptr);
    // With 5 iterations, for example, at most 7 refills are allowed.
    EXPECT_LE(w->GetCalcCount() - calc, p->GetEngine().GetInverter()->GetIteration() + 2);
    EXPECT_FALSE(p->IsInverting());
    EXPECT_EQ(GetRunningProcessName(), "");
    EXPECT_NE(p->GetEngine().GetInverter(), nullptr);
    // Closing offers to keep the changed model: "No".
    xvt::seam::QueueAnswer(1);
    w->Close();
    EXPECT_EQ(p->FindInversionWindow(nullptr), nullptr);
}

// The window shows the raw channels of its anomaly from the project's
// survey file; without the file it warns and opens with what it has.
TEST_F(Inverter, TheWindowTakesTheRawChannelsFromTheProjectsSurveyFile) {
    for (bool withBin : {true, false}) {
        // Both passes share one directory; without this the second would still find the file
        // written by the first.
        std::filesystem::remove(dir.file("T.BIN"));
        if (withBin) {
            // Three channels per component, channel c of record r = 10 c + r / 100.
            xMData f;
            f.DefineUniformLayout(3, kst::fixture::Components({107, 109}), 0);
            // The full width of a row in columns. FID, x and y go to columns 0 to 2 and the six
            // channels to columns 6 to 11; the rest stay zero.
            const std::int32_t width = f.xMFile::GetRecordLength();
            kst::fixture::LineSpec spec{10, {}};
            for (int r = 1; r <= kst::inv_test::TwoPlateSurvey::kRecords; ++r) {
                std::vector<float> row(static_cast<std::size_t>(width), 0.0f);
                row[0] = static_cast<float>(1000 + r);
                row[1] = kst::inv_test::TwoPlateSurvey::kX0 + 10.0f * static_cast<float>(r - 1);
                row[2] = kst::inv_test::TwoPlateSurvey::kY0;
                // c % 3 + 1 gives channels 1 to 3 for each of the two components. Record 2
                // therefore holds 10.02 in channel 1 and 30.02 in channel 3.
                for (int c = 0; c < 6; ++c)
                    row[static_cast<std::size_t>(6 + c)] = 10.0f * static_cast<float>(c % 3 + 1) + static_cast<float>(r) / 100.0f;
                spec.rows.push_back(row);
            }
            kst::fixture::WriteFile(f, dir.file("T.BIN"), {spec});
        }
        xvt::seam::ClearPosted();
        auto p = Process();
        Select(*p, {10});
        p->DoCommand(xInvPrs::kPickCmd);
        p->DoCommand(641, p->GetEngine().FindLineAnomaly(10));
        xInvWin* w = p->FindInversionWindow(nullptr);
        ASSERT_NE(w, nullptr);
        const std::vector<std::string> errors = xvt::seam::Texts(G::Error);
        if (withBin) {
            EXPECT_TRUE(errors.empty());
            // Every second channel: two curves per component, each record at
            // the distance of its FID (the survey file's window starts at the
            // record after the first FID).
            ASSERT_EQ(w->GetRawPort()->GetCurves().size(), 4u);
            const FloatArray& x = *w->GetRawPort()->GetCurves()[0]->GetXArray();
            const FloatArray& y = *w->GetRawPort()->GetCurves()[1]->GetYArray();
            // The first point is record 2 at 10 * (2 - 1) = 10, the last is record 400 at 10 * 399
            // = 3990.
            EXPECT_FLOAT_EQ(x(x.GetFirst()), 10.0f);
            EXPECT_FLOAT_EQ(x(x.GetLast()), 3990.0f);
            // Curve 1 is channel 3 of the first component, so at record 2 it starts with 30 + 2 /
            // 100.
            EXPECT_NEAR(y(y.GetFirst()), 30.02f, 1e-3);
            EXPECT_NEAR(w->GetInvAnomaly()->GetRawMin(), 10.02f, 1e-3);
            pp::test::Pump(2);
            EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "inversion_window_raw.png").string()));
            // The largest value is channel 3 at the last record: 30 + 400 / 100 = 34. The minimum
            // above is channel 1 at record 2.
            EXPECT_NEAR(w->GetInvAnomaly()->GetRawMax(), 34.0f, 1e-3);
        } else {
            EXPECT_THAT(errors, ElementsAre("WARNING: File <T.BIN> containing raw data could not be opened."));
            EXPECT_TRUE(w->GetRawPort()->GetCurves().empty());
            // The missing file costs only the raw curves; the other port is filled all the same.
            EXPECT_FALSE(w->GetRlilPort()->GetCurves().empty());
        }
        xvt::seam::QueueAnswer(1);
        w->Close();
    }
}

// The parameter dialog edits the values and a copy of the body types: OK
// keeps both, Cancel leaves the record as it was, to the byte.
TEST_F(Inverter, TheParameterDialogEditsACopyOfTheBodyTypes) {
    {
        xInvCont c(706);
        ASSERT_TRUE(c.SaveParameters());
    }
    const std::vector<unsigned char> before = kst::test::ReadBytes(dir.file("T.PAR"));
    const std::vector<RWCString>& names = Model::sGetLoopBodyNames();
    // Cancel goes first and must leave the file as it was, so the OK pass loads the same defaults
    // from it.
    for (bool ok : {false, true}) {
        xvt::seam::ClearPosted();
        xInvCont c(706);
        ASSERT_TRUE(c.LoadParameters(GetParFileName(), &GetParDirectory()));
        std::vector<std::int32_t> during;
        pp::test::ModalScript script;
        // The dialog is modal and EditParameters does not return before it closes, so the steps
        // are handed over in advance and run while it is open.
        script.Next([&](CWindow* w) {
            auto* d = dynamic_cast<xDlgPicker*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetCurrentPlane(), d->GetPickerPlane());
            // The planes are cascaded; their size stays.
            for (xPlaneFrame* p : {d->GetPickerPlane(), d->GetInversionPlane(), d->GetBodiesPlane()}) {
                EXPECT_EQ(p->GetFrame().Width(), 407.0f);
                EXPECT_EQ(p->GetFrame().Height(), 309.0f);
            }
            // What cannot be changed, and what the fields show.
            EXPECT_FALSE(d->GetPickChoice()->IsEnabled());
            EXPECT_EQ(d->GetPickChoice()->GetSelectedText(), "total");
            EXPECT_FALSE(d->GetFirstTauField()->IsEnabled());
            EXPECT_FALSE(d->GetLastTauField()->IsEnabled());
            EXPECT_EQ(d->GetFirstTauField()->GetTitle(), "-1");
            EXPECT_EQ(d->GetPickDistanceField()->GetTitle(), "1000.0");
            EXPECT_EQ(d->GetIterationsField()->GetTitle(), "  25");
            EXPECT_EQ(d->GetConvergenceField()->GetTitle(), "    1.00");
            // A box and a disabled "edit" per loop body, in the list's order.
            ASSERT_EQ(d->GetBodyBoxes().size(), names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::int32_t code = Model::sGetBodyType(names[i]);
                NCheckBox* box = d->GetBodyBoxes()[i];
                EXPECT_EQ(box->GetId(), 15600 + code);
                EXPECT_EQ(box->GetTitle(), names[i]);
                EXPECT_EQ(box->IsSelected(), code == 101) << code;
                ASSERT_NE(d->GetEditButton(code), nullptr);
                EXPECT_FALSE(d->GetEditButton(code)->IsEnabled());
                if (i > 0) {
                    EXPECT_EQ(box->GetFrame().top, d->GetBodyBoxes()[i - 1]->GetFrame().bottom + 1);
                }
            }
            if (ok) {
                for (xPlaneFrame* p : {d->GetPickerPlane(), d->GetInversionPlane(), d->GetBodiesPlane()}) {
                    d->ShowPlane(p);
                    // Numbers the image files like the planes themselves, 3 to 5.
                    const std::string n = std::to_string(p == d->GetPickerPlane() ? 3 : p == d->GetInversionPlane() ? 4 : 5);
                    EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / ("inverter_dialog_plane" + n + ".png")).string()));
                }
            }
            // The only body type stays.
            d->GetBodyBox(101)->Click();
            EXPECT_TRUE(d->GetBodyBox(101)->IsSelected());
            EXPECT_THAT(xvt::seam::Texts(G::Warning),
                        ElementsAre("At least one body type has to remain selected at all times."));
            // Checking appends; then the first can go.
            d->GetBodyBox(109)->Click();
            d->GetBodyBox(102)->Click();
            d->GetBodyBox(101)->Click();
            EXPECT_FALSE(d->GetBodyBox(101)->IsSelected());
            // The codes are copied out while the dialog is open, so both passes can check the
            // edited list, even when Cancel then discards it.
            for (std::size_t i = 0; i < d->GetBodyTypes()->entries(); ++i)
                during.push_back(static_cast<RWCollectableInt*>((*d->GetBodyTypes())[i])->value());
            // The "edit" buttons are disabled and cannot be clicked, so the command is sent
            // directly with the button as its sender.
            d->DoCommand(xDlgPicker::kEditBodyCmd, d->GetEditButton(104));
            EXPECT_THAT(xvt::seam::Texts(G::Note),
                        ElementsAre("Editing of default parameters for Surf. Current Prism (IL) has not been "
                                    "implemented yet."));
            d->GetIterationsField()->SetTitle("40");
            d->GetInvertOnChoice()->ChooseItem(1);
            d->DoCommand(ok ? kPrsOkCmd : kPrsCancelCmd, d);
        });
        const std::int32_t r = c.EditParameters(2);
        EXPECT_EQ(script.Ran(), 1);
        // The same in both passes: the boxes did edit a list, and only OK carries it over into the
        // record.
        EXPECT_EQ(during, (std::vector<std::int32_t>{109, 102}));
        if (ok) {
            EXPECT_EQ(static_cast<std::uint32_t>(r) & 0xC0000000u, 0xC0000000u);
            // -1 has the two top bits set as well, so the mask alone would not tell OK from
            // Cancel.
            EXPECT_NE(r, -1);
            EXPECT_EQ(c.GetEngineValues().bodyTypes, (std::vector<std::int32_t>{109, 102}));
            EXPECT_EQ(c.GetValues().maxIterations, 40);
            EXPECT_EQ(c.GetValues().invertOn, 1);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(c.GetEngineValues().bodyTypes, std::vector<std::int32_t>{101});
            EXPECT_EQ(c.GetValues().maxIterations, 25);
            EXPECT_EQ(c.GetValues().invertOn, 0);
            ASSERT_TRUE(c.SaveParameters());
            EXPECT_EQ(kst::test::ReadBytes(dir.file("T.PAR")), before);
        }
    }
}

// The process's parameter command opens the same dialog.
TEST_F(Inverter, TheProcessEditsItsParametersInThePickerDialog) {
    auto p = Process();
    pp::test::ModalScript script;
    // Cancels at once, since without an answer the modal dialog would hold up the command. Ran()
    // then shows that exactly one dialog was opened.
    script.Next([&](CWindow* w) {
        auto* d = dynamic_cast<xDlgPicker*>(w);
        ASSERT_NE(d, nullptr);
        d->DoCommand(kPrsCancelCmd, d);
    });
    p->DoCommand(kEditParametersCmd2);
    EXPECT_EQ(script.Ran(), 1);
}
