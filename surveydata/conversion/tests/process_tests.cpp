// The conversion process on the demo project: choosing the files, the run
// that writes DEMO.BIN (and DEMO.NDF), the Survey Info, and runs that fail
// or stop without touching the previous survey.
#include "surveydata/conversion/xFileCnv.h"
#include "surveydata/conversion/xFileDialog.h"

#include "Demo.h"

#include "powerpp/testkit.h"
#include "rw/filepath.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "testsupport.h"
#include "ui/xButton.h"
#include "ui/xAppWin.h"
#include "ui/xLineSelDlg.h"
#include "ui/xNoteWin.h"
#include "xvt/xvt_fsys.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kst::test::Demo;
using kst::test::ReadBytes;

namespace {

// Number and record count of one line. The comparison operator lets whole lists be checked with a
// single EXPECT_EQ.
struct LineCount {
    std::int32_t number;
    std::int32_t records;
    bool operator==(const LineCount& o) const { return number == o.number && records == o.records; }
};

// Reads the file from disk through its own xMData, so the result shows what was written and not
// what the process holds in memory. A file that cannot be opened or has no valid header gives an
// empty list, which fails the comparison with the expected lines.
std::vector<LineCount> ReadLines(const std::string& path) {
    std::vector<LineCount> out;
    xMData bin;
    if (!bin.OpenPath(path.c_str()) || !bin.ReadHeader()) return out;
    bin.Rewind();
    xMLine line(&bin);
    while (bin.ReadNextLine(line)) out.push_back({line.GetLineNumber(), line.GetNRecords()});
    return out;
}

const std::vector<LineCount> kDemoLines{{1010, 301}, {1020, 301}, {1030, 301}, {1040, 301}};

} // namespace

// Goes from the file dialog to the files on disk, then converts again without smoothing in the
// same folder. The second run shows both that the BIN is replaced and that the NDF of the first
// does not stay behind.
TEST(ConversionProcess, TheDialogPicksTheDemoLinesAndExecuteConvertsThem) {
    Demo demo;
    xFileCnv* p = demo.Process(1);
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [&](CWindow* w) {
        auto* d = dynamic_cast<xFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetAvailableList()->GetCount(), 4);
        EXPECT_FALSE(d->GetButton(xFileDialog::kConvertCmd)->IsEnabled());
        d->DoCommand(xFileDialog::kAddAllCmd, d);
        EXPECT_EQ(d->GetChosenList()->GetCount(), 4);
        EXPECT_TRUE(d->GetButton(xFileDialog::kConvertCmd)->IsEnabled());
        {
            xvt::test::RealFontMetrics look;
            d->Invalidate();
            pp::test::Pump(2);
            EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / "ascii_file_conversion.png").string()));
        }
        // Enter works as Convert here because that button was enabled by adding the files.
        pp::test::Key(d, K_ENTER);
    });
    p->SelectInput(" ");
    EXPECT_EQ(script.Ran(), 1);
    ASSERT_TRUE(p->GetFileList().has_value());
    ASSERT_EQ(p->GetFileList()->size(), 4u);
    // Index 2 is the third of the four names, so this also checks that the list keeps the dialog's
    // order.
    EXPECT_EQ(fs::path(kst::ResolvePath((*p->GetFileList())[2].data())).filename(), "L1030.asc");
    EXPECT_EQ(p->GetCnvParams()->GetFileList(), *p->GetFileList());

    p->Execute(1);
    EXPECT_TRUE(p->WasCompleted());
    EXPECT_EQ(ReadLines(demo.dir.file("DEMO.BIN")), kDemoLines);
    EXPECT_EQ(ReadLines(demo.dir.file("DEMO.NDF")), kDemoLines);
    EXPECT_TRUE(fs::exists(demo.dir.file("DEMO.err")));
    // The Survey Info holds the new survey and its four lines.
    EXPECT_TRUE(GetSurveyDispatcher()->IsSurveyRegistered("DEMO.BIN"));
    EXPECT_EQ(GetSurveyDispatcher()->GetInternalList(2).entries(), 4u);
    delete p;

    // Without smoothing the old residuals go.
    p = demo.Process(0);
    p->SetFileList(demo.Lines());
    p->Execute(1);
    EXPECT_TRUE(p->WasCompleted());
    EXPECT_FALSE(fs::exists(demo.dir.file("DEMO.NDF")));
    EXPECT_EQ(ReadLines(demo.dir.file("DEMO.BIN")), kDemoLines);
    delete p;
    // Names left over after the known ones are taken out would be temporary files of the two runs.
    // On failure the call with an empty list prints the whole folder.
    EXPECT_TRUE(demo.Others({"DEMO.PAR", "DEMO.DSC", "DEMO.BIN", "DEMO.err", "SurveyInfo.SDB", "DEMO.SDB",
                             "L1010.asc", "L1020.asc", "L1030.asc", "L1040.asc"})
                    .empty())
        << demo.Others({});
}

// One good run gives the reference files, and each block below then breaks off a new run in a
// different way and compares with them. The blocks share the folder, and bad.asc made in the first
// is used again in the second, so their order matters.
TEST(ConversionProcess, FailedAndStoppedRunsLeaveThePreviousSurveyAsItWas) {
    Demo demo;
    xFileCnv* p = demo.Process(1);
    p->SetFileList(demo.Lines());
    p->Execute(1);
    delete p;
    const auto bin = ReadBytes(demo.dir.file("DEMO.BIN"));
    const auto ndf = ReadBytes(demo.dir.file("DEMO.NDF"));
    // Guards the comparisons: if the first run had written nothing, two empty results would pass
    // as unchanged.
    ASSERT_FALSE(bin.empty());
    // Compares both files byte by byte and also looks for leftovers, since a run that breaks off
    // has to remove its temporary files.
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(ReadBytes(demo.dir.file("DEMO.BIN")), bin) << what;
        EXPECT_EQ(ReadBytes(demo.dir.file("DEMO.NDF")), ndf) << what;
        EXPECT_TRUE(demo.Others({"DEMO.PAR", "DEMO.DSC", "DEMO.BIN", "DEMO.NDF", "DEMO.err", "SurveyInfo.SDB",
                                 "DEMO.SDB", "L1010.asc", "L1020.asc", "L1030.asc", "L1040.asc", "bad.asc"})
                        .empty())
            << what << ": " << demo.Others({});
    };

    {   // Terminate at a value that cannot be read, in the second file.
        std::string text = kst::test::ReadText(demo.dir.file("L1020.asc"));
        // Swaps the last digit for a letter and keeps the length, so the columns stay in place and
        // only this value is unreadable. If the text were not found, replace would throw and the
        // test would fail.
        text.replace(text.find("498600.00"), 9, "498600.0x");
        kst::test::WriteText(demo.dir.file("bad.asc"), text);
        p = demo.Process(1);
        std::vector<RWCString> files = demo.Lines();
        // The bad file comes second, so one line has already been converted when the run ends and
        // there is finished work to throw away.
        files[1] = demo.dir.file("bad.asc").c_str();
        p->SetFileList(files);
        pp::test::ModalScript script;
        std::string asked;
        script.When([](CWindow* w) { return dynamic_cast<xNoteSkipAllWin*>(w) != nullptr; },
                    [&](CWindow* w) { w->DoCommand(kNoteButton1Cmd, w); });   // Terminate
        p->Execute(1);
        EXPECT_EQ(script.Ran(), 1);
        EXPECT_FALSE(p->WasCompleted());
        EXPECT_TRUE(p->IsStopRequested());
        delete p;
        unchanged("terminate");
    }
    {   // Stop from the progress window in the middle of a file (here while
        // the note about a bad value is open), then "Skip record".
        p = demo.Process(1);
        std::vector<RWCString> files = demo.Lines();
        files[1] = demo.dir.file("bad.asc").c_str();
        p->SetFileList(files);
        pp::test::ModalScript script;
        script.When([](CWindow* w) { return dynamic_cast<xNoteSkipAllWin*>(w) != nullptr; },
                    [&](CWindow* w) {
                        // The stop is sent while the note is still open, and only then is the note
                        // answered. The other way round, the run could go on before the stop was
                        // seen. The handler running once shows that no second note came up.
                        p->DoCommand(kStopRequestCmd, nullptr);
                        w->DoCommand(kNoteButton3Cmd, w);
                    });
        p->Execute(1);
        EXPECT_EQ(script.Ran(), 1);
        EXPECT_FALSE(p->WasCompleted());
        EXPECT_TRUE(p->IsStopRequested());
        delete p;
        unchanged("stop");
    }
    {   // Quit in a check's question in the middle of the first file.
        p = demo.Process(1);
        p->GetParams()->destination = 0;   // checks ask on screen
        // A step of 10 is above 5, so the check asks within the first file; a limit of 20 would
        // let the same step pass and no question would come.
        p->GetParams()->limitX = 5;        // the stations are 10 m apart
        p->SetFileList(demo.Lines());
        // The answer is queued before Execute because the question comes up inside that call.
        xvt::seam::QueueAnswer(1);         // Quit
        p->Execute(1);
        EXPECT_FALSE(p->WasCompleted());
        EXPECT_TRUE(p->IsStopRequested());
        delete p;
        unchanged("quit");
    }
    {   // The BIN cannot be made (a project name so long that no temporary
        // name fits beside it): an error names it; nothing is smoothed.
        const std::string name(245, 'P');
        fs::copy_file(demo.dir.file("DEMO.PAR"), demo.dir.file(name + ".PAR"));
        fs::copy_file(demo.dir.file("DEMO.BIN"), demo.dir.file(name + ".BIN"));
        fs::copy_file(demo.dir.file("DEMO.NDF"), demo.dir.file(name + ".NDF"));
        // The project name is switched before the process is made, so the run aims at the long
        // names, and it is put back at the end of the block.
        SetParFileName((name + ".PAR").c_str());
        p = demo.Process(1);
        p->SetFileList(demo.Lines());
        xvt::seam::ClearPosted();
        p->Execute(1);
        EXPECT_FALSE(p->WasCompleted());
        EXPECT_EQ(p->GetStatus(), 1);
        auto errors = xvt::seam::Texts(xvt::Gravity::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(name + ".BIN"), std::string::npos) << errors[0];
        delete p;
        // The copies made above play the part of the previous survey under the long name.
        EXPECT_EQ(ReadBytes(demo.dir.file(name + ".BIN")), bin);
        EXPECT_EQ(ReadBytes(demo.dir.file(name + ".NDF")), ndf);
        SetParFileName("DEMO.PAR");
    }
}

namespace {
// A window of the process that records the notices it receives.
class Recorder : public xDataWin {
public:
    // Made with the process as its document, which is how the notices reach it.
    explicit Recorder(CDocument* doc) : xDataWin(doc, CRect(10, 10, 200, 120), "R", 0, W_DOC, 9001, NULL_WIN) {}
    // Returns TRUE without calling the base class, so a notice is recorded and has no other
    // effect. What data points to depends on the command, and the values are copied at once
    // because the sender's object need not last beyond the call.
    BOOLEAN DoCommand(long command, void* data) override {
        commands.push_back(command);
        if (command == kProgressRangeCmd) counts.push_back(*static_cast<std::int32_t*>(data));
        if (command == kProgressItemCmd) texts.push_back(static_cast<RWCString*>(data)->data());
        return TRUE;
    }
    std::vector<long> commands;
    std::vector<std::int32_t> counts;
    std::vector<std::string> texts;
};
} // namespace

// Follows the notices that setting the data sends to a window, then the line selection and the
// counts built on it, and last the menu commands that open the selection dialog.
TEST(SurveyProcess, SettingTheSurveyDataTellsTheWindowsInOrderAndCountsTheLines) {
    Demo demo;
    xFileCnv* p = demo.Process(0);
    p->SetFileList(demo.Lines());
    p->Execute(1);
    p->ReleaseSurveyData();   // the run's own BIN goes before this test sets its own
    auto* data = new xMData;
    ASSERT_TRUE(p->OpenInputFile(data, "DEMO.BIN", "", false));
    // The process takes over the data, so the test has no delete of its own for it.
    p->SetOwnsData(true);
    // Created after the conversion and just before SetSurveyData, so the list holds the notices of
    // that call and none from the run.
    auto* recorder = new Recorder(p);
    ASSERT_TRUE(p->SetSurveyData(data));
    EXPECT_TRUE(p->IsDataReady());
    // The pair 653, 649 comes four times, once for each line, and 650, 651 stands before and after
    // those pairs. A survey with another number of lines would need a different list.
    EXPECT_EQ(recorder->commands, (std::vector<long>{654, 636, 650, 651, 653, 649, 653, 649, 653, 649, 653, 649, 650,
                                                     651}));
    EXPECT_EQ(recorder->counts, (std::vector<std::int32_t>{4, 4}));
    EXPECT_EQ(recorder->texts, (std::vector<std::string>{"STATUS: Scanning Survey", " "}));
    EXPECT_EQ(p->GetCounters().GetTotalLines(), 4);
    EXPECT_EQ(p->GetCounters().GetSelectedLines(), 0);
    p->SelectAllLines(true);
    EXPECT_EQ(p->GetCounters().GetSelectedLines(), 4);
    p->FindSurveyLine(1030)->SetState(0);
    EXPECT_FALSE(p->IsLineSelected(1030));
    // A number that is not in the survey counts as not selected and raises no error.
    EXPECT_FALSE(p->IsLineSelected(77));
    EXPECT_EQ(p->CountSelectedRecords(), 3 * 301);
    EXPECT_EQ(p->OpenNdfFile(), nullptr);   // no smoothing, no companion
    EXPECT_EQ(p->ShowLines(nullptr), nullptr);
    // Menu commands 603 and 663 open the line selection dialog on the lines.
    for (long menu : {603L, 663L}) {
        pp::test::ModalScript script;
        // Starts at -1, so a dialog that never opened cannot pass for one with no lines. Selected
        // and deselected names are added up, which makes the total independent of the picks made
        // above.
        int lines = -1;
        script.WhenTitle("Select/Deselect Survey Lines", [&](CWindow* w) {
            auto* d = dynamic_cast<xLineSelDlg*>(w);
            ASSERT_NE(d, nullptr);
            lines = static_cast<int>(d->GetSelectedNames().size() + d->GetDeselectedNames().size());
            d->DoCommand(xLineSelDlg::kCancelCmd, d);
        });
        p->DoMenuCommand(menu, FALSE, FALSE);
        EXPECT_EQ(script.Ran(), 1) << menu;
        EXPECT_EQ(lines, 4) << menu;
    }
    // The process is deleted before demo goes out of scope, because demo's destructor deletes the
    // dispatcher the process was given.
    delete p;
}
