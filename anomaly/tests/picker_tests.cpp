// The Anomaly Picker run headless on a project with an amplitude file of
// planted bumps: what it picks against the plain computation, its list
// file, stopping, a second picker beside it, its parameter record and
// dialog, and its report.
#include "anomaly/xAnmPicker.h"
#include "anomaly/xDlgSearch.h"

#include "anomaly/engine/tests/AnmFixture.h"
#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/engine/xMParams.h"
#include "anomaly/engine/xRLProfile.h"
#include "core/xEventPump.h"
#include "powerpp/testkit.h"
#include "shell/project/xProject.h"
#include "surveydata/xMAmp.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

using namespace kst::anm_test;
using kst::test::TempDir;
using testing::ElementsAre;
using G = xvt::Gravity;

namespace {

// Runs the picker on a small project in a temporary directory and compares its results with values
// worked out beside it or written down here. The fixture's SetUp writes T.PAR and points the
// project at the directory; WriteAmp adds the input and Process returns a configured picker, which
// a test then drives with SelectInput followed by Execute. Results are read from the picker while
// it lives and from T.ANM once it is gone. Control during a run comes through this hook: the
// fixture installs TestPump as the event pump, and TestPump calls whatever gOnPump holds.
std::function<void()> gOnPump;
// Calling an empty std::function throws, hence the test: while no hook is set the pump does
// nothing.
void TestPump(bool) {
    if (gOnPump) gOnPump();
}

class Picker : public ::testing::Test {
protected:
    void SetUp() override {
        DIRECTORY d;
        // Stops the test when the path cannot be converted, before the unset d reaches the
        // parameter file and the project.
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("T.PAR");
        const std::vector<char> header = MakeParHeader("T.PAR", dir.file("T.DSC").c_str());
        // T.PAR starts with its header alone, so no stored parameters reach a test; values come
        // from Process or from a container's own defaults.
        kst::test::WriteBytes(dir.file("T.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
        xProject::Current().SetDirectory(d);
        xProject::Current().SetName("T");
        oldPump = kst::SetEventPump(&TestPump);
        // Several tests compare the complete list of posted texts, so those left by an earlier
        // test must go first.
        xvt::seam::ClearPosted();
    }
    void TearDown() override {
        kst::SetEventPump(oldPump);
        // Hooks capture locals of their test by reference and must not be called once the test
        // body has ended.
        gOnPump = nullptr;
    }

    // Three lines of 150 records, 10 m apart, bumps at known records.
    void WriteAmp() {
        lines = {BumpLine(amp, 11, 150, {30, 80, 120}, 1, 0.2f), BumpLine(amp, 12, 150, {50, 100}, 2, 0.2f),
                 BumpLine(amp, 13, 150, {20, 60, 110}, 3, 0.2f)};
        amp.Write(dir.file("T.AMP"), lines);
    }

    // Makes a picker whose parameters are set in code instead of through the dialog. With
    // showDisplay at 0 Execute does the picking itself, without a window. The picker is returned
    // before SelectInput, so a test can still change it or drop it unrun.
    std::unique_ptr<xAnmPicker> Process(float averaging = 40.0f, float threshold = 20.0f) {
        auto p = std::make_unique<xAnmPicker>(fx.app(), 705);
        xAPParams& r = *p->GetAPParams();
        r.inputEntry = RWCollectableString("T.AMP");
        r.outputName = "T.ANM";
        r.showDisplay = 0;
        r.averaging = averaging;
        r.threshold = threshold;
        r.mask = xAPValues::kDefaultMask;
        return p;
    }

    // What the picker must find on a line with groups of F and the threshold.
    std::vector<Candidate> Expected(const kst::fixture::LineSpec& spec, int F, int threshold) {
        // Recomputes the result without the picker: each amplitude row becomes a resistive-limit
        // row with the weights of the file's taus, the rows are searched in groups of F, and
        // candidates below the threshold are dropped. F must be the value the picker uses, or the
        // two searches group differently.
        const PlainWeights w = Weights(amp.taus);
        std::vector<std::vector<float>> rows;
        for (const auto& r : spec.rows) rows.push_back(RLRecord(amp, w, r));
        return Threshold(Search(rows, 7, F), threshold);
    }

    std::vector<int> CentresOn(xAnmList& list, int line) {
        std::vector<int> fids;
        xAnmListIterator it(list);
        while (xAPAnomaly* a = it.NextOnLine(line)) fids.push_back(static_cast<int>(a->GetCentreFid()) - 1000 * line);
        return fids;
    }

    pp::test::AppFixture fx;
    TempDir dir;
    Amp amp{8, {109}};
    std::vector<kst::fixture::LineSpec> lines;
    kst::EventPump oldPump = nullptr;
};

// Keeps just the centres, in the order found, to be compared directly with what CentresOn returns.
std::vector<int> Centres(const std::vector<Candidate>& c) {
    std::vector<int> out;
    for (const auto& x : c) out.push_back(x.centre);
    return out;
}

} // namespace

// The resistive-limit profile file belongs to the picker: the application's
// closing, which deletes its own documents, must leave it alone.
TEST_F(Picker, ItsProfileFileIsNotOneOfTheApplicationsDocuments) {
    xMAmp f;
    xRLFile rl(f);
    const auto& docs = fx.app()->GetDocuments();
    // The search compares addresses, so it would find this very file object and not one that
    // merely looks the same.
    EXPECT_EQ(std::find(docs.begin(), docs.end(), &rl.GetFile()), docs.end());
}

TEST_F(Picker, PicksWhatThePlainComputationFindsAndKeepsItInTheListFile) {
    WriteAmp();
    // Kept outside the block, because the path is needed after the picker that knew it has been
    // destroyed.
    std::string rlPath;
    {
        auto p = Process();
        ASSERT_TRUE(p->IsReady());
        p->SelectInput(" ");
        p->Execute(1);
        ASSERT_NE(p->GetRLFile(), nullptr);
        rlPath = p->GetRLFile()->GetPath();
        EXPECT_TRUE(std::filesystem::exists(rlPath));
        // F = trunc(150 x 40 / 1490) = 4 on every line.
        EXPECT_EQ(p->GetAveragingRecords(), 4);
        std::size_t total = 0;
        for (const auto& spec : lines) {
            const std::vector<int> expected = Centres(Expected(spec, 4, 20));
            EXPECT_EQ(CentresOn(p->GetAnomalyList(), spec.number), expected) << spec.number;
            // Two empty lists would compare equal above; this makes sure that something was found
            // on the line.
            EXPECT_FALSE(expected.empty());
            total += expected.size();
        }
        EXPECT_EQ(p->GetAnomalyList().entries(), total);
        // Shape index 1 is Bodies. Nothing was stored beforehand, so its count has to equal the
        // whole list.
        EXPECT_EQ(p->GetCounters().GetTotalAnomalies(1), static_cast<int>(total));
        EXPECT_EQ(GetRunningProcessName(), "");
    }
    // Destroying the picker removes its profile file, while the anomaly list stays behind in T.ANM
    // and is read back below.
    EXPECT_FALSE(std::filesystem::exists(rlPath));
    xAnmList back;
    xAnmFile file;
    file.Restore(dir.file("T.ANM"), back);
    EXPECT_EQ(back.GetName(), "T.AMP");
    for (std::size_t i = 0; i < back.entries(); ++i) EXPECT_EQ(back.At(i)->GetId(), static_cast<int>(i));
    // Eight bumps are planted on the three lines (3 + 2 + 3); at least six anomalies must have
    // reached the file.
    EXPECT_GT(back.entries(), 5u);
    back.clearAndDestroy();
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
}

TEST_F(Picker, AStopMidLineLeavesItUnfilteredAndPicksNoFurtherLine) {
    WriteAmp();
    // A Close asked while a line is picked: No goes on, Yes stops.
    for (int answer : {1, 0}) {
        xvt::seam::ClearPosted();
        // The list of the round before would otherwise be read again and its anomalies counted
        // with the new ones.
        std::filesystem::remove(dir.file("T.ANM"));
        auto p = Process(1.0f, 100.0f);   // F = 1; only each line's strongest stays
        int pumps = 0;
        gOnPump = [&] {
            if (++pumps == 2) {
                // The answer has to be queued before the command, which puts its question at once;
                // 1 is No and 0 is Yes.
                xvt::seam::QueueAnswer(answer);
                p->DoCommand(kCloseCmd, p.get());
            }
        };
        p->SelectInput(" ");
        p->Execute(1);
        gOnPump = nullptr;
        EXPECT_THAT(xvt::seam::Texts(G::Ask), ElementsAre("Terminate anomaly picking?"));
        const std::size_t first = CentresOn(p->GetAnomalyList(), 11).size();
        if (answer == 1) {
            // With No the pick runs to its end, and the threshold of 100 percent leaves one
            // anomaly on each line.
            for (int line : {11, 12, 13}) EXPECT_EQ(CentresOn(p->GetAnomalyList(), line).size(), 1u) << line;
        } else {
            EXPECT_GT(first, 1u);   // the candidates found so far, unfiltered
            EXPECT_TRUE(CentresOn(p->GetAnomalyList(), 12).empty());
            EXPECT_TRUE(CentresOn(p->GetAnomalyList(), 13).empty());
        }
        EXPECT_FALSE(p->IsPicking());
    }
}

TEST_F(Picker, ASecondPickerBesideItLeavesItsProfilesAlone) {
    WriteAmp();
    auto p = Process();
    p->SelectInput(" ");
    p->Execute(1);
    const std::string path = p->GetRLFile()->GetPath();
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    {
        // A second picking process beside it (the Inverter is one: 706).
        xAPCont container(706);
        // The container stands before q in this block and so outlives the picker that is given its
        // address.
        auto q = std::make_unique<xAnmPicker>(fx.app(), 706);
        q->SetParameters(&container);
        xAPParams& r = *q->GetAPParams();
        r.inputEntry = RWCollectableString("T.AMP");
        r.outputName = "Q.ANM";
        r.showDisplay = 0;
        q->SelectInput(" ");
        q->Execute(1);
        // Both pickers read the same T.AMP, so the path of the profile file cannot depend on the
        // input's name alone.
        EXPECT_NE(q->GetRLFile()->GetPath(), path);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        // The second picker goes while the first is still in use; its clean-up must remove its own
        // profile file and leave the other.
        q.reset();
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(p->CreateRLProfile(12));
    xMLine* line = p->GetRLFile()->LoadLine(12);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetNRecords(), 150);
    // The first value of a row is the fiducial: 1000 x 12 + 149 for the last of 150 records.
    EXPECT_EQ((*line->RowAt(149))(0), 12149.0f);
}

// An anomaly with a fitted model (as the Inverter keeps them) survives a
// pick of its line, and so does a user-defined one; the Bodies anomalies
// of an earlier pick give way.
TEST_F(Picker, FittedModelsAndUserDefinedAnomaliesSurviveAPick) {
    WriteAmp();
    {
        xAnmList list;
        list.SetName("T.AMP");
        auto add = [&](std::int32_t type, bool model, float fid) {
            auto* a = new xAPAnomaly(11);
            // The type word joins shape and time range: 0x2020400 is Bodies, 0x2020000, with
            // 0x400, and 0x10400 is user-defined, 0x10000, with the same range.
            a->SetTypeWord(type);
            a->SetCentreFid(fid);
            if (model) {
                auto* m = new xMParams;
                m->name = "fitted";
                a->AddModel(m);
            }
            list.append(a);
        };
        add(0x2020400, true, 11001.0f);
        add(0x10400, false, 11002.0f);
        // Records 1 to 3 lie far from the bumps at 30, 80 and 120, so a centre found there after
        // the pick comes from the stored list.
        add(0x2020400, false, 11003.0f);
        ASSERT_TRUE(kst::anm::WriteList(dir.file("T.ANM"), list));
        list.clearAndDestroy();
    }
    auto p = Process();
    p->SelectInput(" ");
    p->Execute(1);
    std::vector<int> kept = CentresOn(p->GetAnomalyList(), 11);
    EXPECT_THAT(kept, testing::Contains(1));
    EXPECT_THAT(kept, testing::Contains(2));
    EXPECT_THAT(kept, testing::Not(testing::Contains(3)));
    xAnmListIterator it(p->GetAnomalyList());
    while (xAPAnomaly* a = it.NextOnLine(11))
        if (a->GetCentreFid() == 11001.0f) { EXPECT_EQ(a->GetFirstModel()->name, "fitted"); }
}

// A process that goes before it read its list leaves the file as it is.
TEST_F(Picker, AProcessClosedBeforeItsRunLeavesTheListFileAlone) {
    const std::vector<unsigned char> bytes = {0, 0, 0x80, 0x40, 0x01, 0xC0, 0, 0, 0, 0, 1, 0, 0, 0};
    kst::test::WriteBytes(dir.file("T.ANM"), bytes);
    // The reset acts on the temporary that Process returns, so the picker is destroyed at once,
    // without SelectInput or Execute.
    Process().reset();
    EXPECT_EQ(kst::test::ReadBytes(dir.file("T.ANM")), bytes);
}

TEST_F(Picker, TheRecordBehindTheCommonPart) {
    xAPCont c(705);
    // The size of the common part is measured on a base container of the same id and version, so a
    // change to that part does not break the check of the 12 bytes added.
    const std::int32_t common = [] {
        xPrsCont base(705 | kCommonVersion3);
        return base.GetRecordSize();
    }();
    EXPECT_EQ(c.GetRecordSize(), common + 12);
    ASSERT_TRUE(c.SaveParameters());
    const std::vector<unsigned char> par = kst::test::ReadBytes(dir.file("T.PAR"));
    const unsigned char tail[12] = {0x00, 0x04, 0xFF, 0x0F, 0x00, 0x00, 0x7A, 0x44, 0x00, 0x00, 0xA0, 0x40};
    ASSERT_GE(par.size(), 1329u + 5000u);
    std::int32_t flags = 0;
    // The record starts at an odd offset; copying the bytes avoids a misaligned read of a 32-bit
    // value.
    std::memcpy(&flags, par.data() + 1329, 4);
    EXPECT_EQ(flags & 0xFFFF, 705);
    // The three values end the record's data: only fill follows them.
    const auto record = par.begin() + 1329;
    const auto at = std::search(record, record + 5000, tail, tail + 12);
    // Must stop the test here, since at + 12 would run past the record if the bytes were not
    // found.
    ASSERT_NE(at, record + 5000);
    EXPECT_TRUE(std::all_of(at + 12, record + 5000, [](unsigned char b) { return b == 0; }));

    // A record of the common part only (a stand-in's) reads the three as 0.
    const std::vector<char> header = MakeParHeader("T.PAR", dir.file("T.DSC").c_str());
    // Writes the bare header again, so that the record saved above is gone and the shorter one
    // takes its place.
    kst::test::WriteBytes(dir.file("T.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
    {
        xPrsCont standIn(705 | kCommonVersion3);
        standIn.SetRecord(new xPrsParams);
        ASSERT_TRUE(standIn.SaveParameters());
    }
    xAPCont read(705);
    ASSERT_TRUE(read.LoadParameters(GetParFileName(), &GetParDirectory()));
    // The fresh container saved non-zero values above, so zeros here show that loading a short
    // record overwrites all three.
    EXPECT_EQ(read.GetParams()->mask, 0);
    EXPECT_EQ(read.GetParams()->averaging, 0.0f);
    EXPECT_EQ(read.GetParams()->threshold, 0.0f);
}

// OK without a change, or Cancel, keeps Bodies picking whatever the mask.
TEST_F(Picker, TheDialogKeepsBodiesPicking) {
    // OK reduces the mask to the shapes the dialog offers: 0x0FFF0400 keeps 0x2020000 and 0x10000
    // and becomes 0x02030400. The 0x400 of the time range is carried over as it was, so 0x0FFF0000
    // becomes 0x02030000. Cancel changes nothing and returns -1.
    struct {
        std::int32_t mask;
        bool ok;
        std::int32_t after;
    } cases[] = {
        {0x0FFF0400, true, 0x02030400}, {0x0FFF0400, false, 0x0FFF0400}, {0x02030400, true, 0x02030400},
        {0x00010400, true, 0x00010400}, {0x0FFF0000, true, 0x02030000}, {0x0FFF0400, true, 0x02030400},
    };
    int grabbed = 0;
    for (const auto& k : cases) {
        xAPCont c(705);
        c.GetParams()->mask = k.mask;
        pp::test::ModalScript script;
        // The function runs while EditParameters has the dialog open, and the command at its end
        // closes it.
        script.Next([&](CWindow* w) {
            auto* d = dynamic_cast<xDlgSearch*>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->GetShapeBoxes().size(), 2u);
            ASSERT_EQ(d->GetTimeRangeBoxes().size(), 1u);
            EXPECT_EQ(d->GetCurrentPlane(), d->GetSearchPlane());
            if (grabbed++ == 0) {
                EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / "anomaly_search_dialog.png").string()));
            }
            d->DoCommand(k.ok ? kPrsOkCmd : kPrsCancelCmd);
        });
        const std::int32_t r = c.EditParameters(2);
        // Without this count a dialog that never opened would leave the checks inside the function
        // silently unrun.
        EXPECT_EQ(script.Ran(), 1);
        EXPECT_EQ(c.GetParams()->mask, k.after) << std::hex << k.mask;
        if (!k.ok) { EXPECT_EQ(r, -1); }
        const std::int32_t picked = ProcessMask(c.GetParams()->mask, xAnmFamily::kBodies);
        // Compares the effect of the two masks on Bodies, not the masks themselves, which OK may
        // have narrowed.
        EXPECT_EQ(TheAnmFamily().Matches(picked, 0x2020000), TheAnmFamily().Matches(ProcessMask(k.mask, xAnmFamily::kBodies), 0x2020000));
    }
    std::vector<xParameterRow> rows = xAPCont(705).GetParameterRows();
    std::vector<std::string> text;
    for (const auto& r : rows) text.push_back(std::string(r.label.data()) + r.value.data());
    EXPECT_THAT(text, ElementsAre("Anomaly Picker", "Shape Selection :", "UserDef:On", "Bodies :On", "RL Selection :",
                                  "Total :On", "Amplitude treshold(%):5", "Avaraging (m):1000"));
}

TEST_F(Picker, TheReportWithItsHeaderBlock) {
    WriteAmp();
    auto p = Process(40.0f, 90.0f);
    p->SelectInput(" ");
    p->Execute(1);
    xAPAnomaly* a = p->GetAnomalyList().At(0);
    a->AddModel(new xMParams);
    p->GetAnomalyList().At(1)->AddModel(new xMParams);
    std::ostringstream os;
    p->WriteReport(os, 0);
    // The date changes from run to run and is replaced up to the end of its line; everything else
    // is compared literally.
    const std::string text = std::regex_replace(os.str(), std::regex("Date          : [^\n]*"), "Date          : <date>");
    std::ostringstream rows;
    xAnomaly::WriteASCIIHeader(rows);
    // The expected rows come from the same writers the report uses, so the test covers the header
    // block and the order of the rows, not the format of a row.
    for (std::size_t i = 0; i < p->GetAnomalyList().entries(); ++i) p->GetAnomalyList().At(i)->WriteASCII(rows);
    const std::string n = std::to_string(p->GetAnomalyList().entries());
    EXPECT_EQ(text, "     # --------------------------------------------------------\n"
                    "     # Program       : Kestrane Software V 3.30\n"
                    "     # Module        : /Anm.Picker/\n"
                    "     # Date          : <date>\n"
                    "     # \n"
                    "     # Project       : T\n"
                    "     # File Searched : T.AMP\n"
                    "     # Anomalies     : " + n + "\n"
                    "     #   UserDef\t: 0\n"
                    "     #   Bodies \t: " + n + "\n"
                    "     # --------------------------------------------------------\n\n" + rows.str());
    // Two anomalies carry a model, yet one note is expected in all, from the report and the rows
    // written here together.
    EXPECT_THAT(xvt::seam::Texts(G::Note), ElementsAre("xAnomaly::DumpModelParams() not implemented yet."));
}

TEST_F(Picker, MenuCommandsSelectAndDelete) {
    auto p = Process();
    xAnmList& list = p->GetAnomalyList();
    auto add = [&](std::int32_t type) {
        auto* a = new xAPAnomaly(11);
        a->SetTypeWord(type);
        list.append(a);
        return a;
    };
    add(0x2020400);
    add(0x2020400);
    add(0x10400);
    p->DoMenuCommand(649, FALSE, FALSE);   // nothing selected
    EXPECT_THAT(xvt::seam::Texts(G::Message), ElementsAre("No anomalies have been selected.."));
    p->DoMenuCommand(612, FALSE, FALSE);   // select all of shape 1 (Bodies)
    EXPECT_EQ(p->GetCounters().GetSelectedAnomalies(), 2);
    p->DoMenuCommand(666, FALSE, FALSE);   // deselect all
    EXPECT_EQ(p->GetCounters().GetSelectedAnomalies(), 0);
    // The tags of neighbouring shapes are 3 apart, so this is 645. It must delete nothing and ask
    // nothing, as the list of questions at the end confirms.
    p->DoMenuCommand(639 + 3 * 2, FALSE, FALSE);   // shape index 2: no shape, nothing deleted
    EXPECT_EQ(list.entries(), 3u);
    // Queued before the command, as the question is answered while the command runs.
    xvt::seam::QueueAnswer(1);
    p->DoMenuCommand(636, FALSE, FALSE);   // No
    EXPECT_EQ(list.entries(), 3u);
    xvt::seam::QueueAnswer(0);
    p->DoMenuCommand(636, FALSE, FALSE);   // Yes: all but the user-defined one
    ASSERT_EQ(list.entries(), 1u);
    EXPECT_EQ(list.At(0)->GetShape(), 0x10000);
    EXPECT_EQ(p->GetCounters().GetTotalAnomalies(), 1);
    EXPECT_THAT(xvt::seam::Texts(G::Ask),
                ElementsAre("Sure you want to delete all (user defined amonalies excluded) anomalies?",
                            "Sure you want to delete all (user defined amonalies excluded) anomalies?"));
}
