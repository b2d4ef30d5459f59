// The Deconvolution process run headless on a project written by the test:
// a BIN of known tau amplitudes, its .AOT, the demo descriptor.
#include "deconvolution/FitTau.h"

#include "core/xEventPump.h"
#include "deconvolution/engine/xFitFactory.h"
#include "deconvolution/xDeconvMonitorWin.h"
#include "deconvolution/engine/tests/DscText.h"
#include "graphs/xPlot.h"
#include "powerpp/button.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "powerpp/testkit.h"
#include "shell/project/xObject.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using kst::test::TempDir;
using G = xvt::Gravity;

namespace {

// Component ids used as keys in the tables and in the record layout. The run names 107 as TzRx and
// 109 as TzRz in its monitor and messages.
constexpr std::int32_t kX = 107, kZ = 109;
constexpr int kWin = 20, kTaus = 3;

// Climbs three levels from the test data directory. The macro must not end in a slash, because the
// first parent_path() would then strip just the slash and the result would be one level too deep.
std::filesystem::path RepoRoot() {
    return std::filesystem::path(KST_TEST_DATA_DIR).parent_path().parent_path().parent_path();
}

// Taus of 0.2, 2 and 20 windows' worth over log-spaced windows.
FloatMatrix Basis(int windows = kWin) {
    // Rows are taus and columns are windows, both counted from 1 like the production tables the
    // tests fill. In window 1 the three rows are 3·exp(-5) = 0.020, 3·exp(-0.5) = 1.82 and
    // 3·exp(-0.05) = 2.85. The rows differ enough in shape for a fit to tell the three amplitudes
    // apart.
    FloatMatrix b(1, kTaus, 1, windows);
    for (int j = 1; j <= kTaus; ++j)
        for (int i = 1; i <= windows; ++i)
            b(j, i) = static_cast<float>(3.0 * std::exp(-std::pow(1.3, i - 1) / (0.2 * std::pow(10.0, j - 1))));
    return b;
}

// Builds the forward model that the fit has to invert: the sum over the taus of amplitude times
// basis row. The amplitudes must number at least kTaus, since a is indexed without a check. With
// 0.5, 1 and 0.25 the first window is 0.010 + 1.820 + 0.713 = 2.54.
std::vector<float> Decay(const std::vector<double>& a, int windows = kWin) {
    const FloatMatrix b = Basis(windows);
    std::vector<float> d(windows, 0.0f);
    for (int i = 1; i <= windows; ++i)
        for (int j = 1; j <= kTaus; ++j) d[i - 1] += static_cast<float>(a[j - 1] * b(j, i));
    // The result counts from 0 while the basis counts from 1, hence the d[i - 1] above; WriteBin
    // copies it as a plain run of floats.
    return d;
}

// Gives a test a complete project in its own temporary directory. The project's names and
// directories are set through free functions, so they are state shared with the code under test,
// not members of the fixture.
class Project : public ::testing::Test {
protected:
    // The order matters: the descriptor file has to exist and its directory and name have to be
    // set before WriteAot opens it at the end. A fatal failure in here keeps the test body from
    // running.
    void SetUp() override {
        std::filesystem::copy_file(RepoRoot() / "examples" / "demo" / "DEMO.DSC", dir.path() / "PROJ.DSC");
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("PROJ.PAR");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("PROJ.DSC");
        SetProjectName("PROJ");
        SetProjectDirectory(d);
        // The parameter file consists of just the header, which names the descriptor by its full
        // path. The bytes are converted from char to unsigned char because WriteBytes is given
        // that type.
        const std::vector<char> header = MakeParHeader("PROJ.PAR", dir.file("PROJ.DSC").c_str());
        kst::test::WriteBytes(dir.file("PROJ.PAR"), std::vector<unsigned char>(header.begin(), header.end()));
        WriteAot();
    }
    // The open descriptor and the running process name live outside the fixture, so without this
    // they would carry over into the next test. The directory is still there at this point, as
    // members are destroyed after TearDown.
    void TearDown() override {
        CloseEMDescriptor();
        SetRunningProcessName("");
    }

    // Tables of every component given, over that many windows.
    void WriteAot(const std::vector<std::int32_t>& ids = {kX, kZ}, int windows = kWin) {
        // The descriptor is opened just long enough to stamp the tables with its file name and
        // date, then released again.
        ASSERT_TRUE(OpenEMDescriptor());
        xAofTau t(GetEMDescriptor()->GetFileName(), GetEMDescriptor()->GetFileDate());
        ReleaseEMDescriptor();
        // The tables are a local object that dies with this function, so they are detached from
        // the application first.
        DetachFromApplication(&t);
        FloatArray taus(1, kTaus);
        // Gives taus of 1e-3, 1e-2 and 1e-1. They share the factor of ten with the rows of Basis,
        // but the coefficients are not computed from them.
        for (int j = 1; j <= kTaus; ++j) taus(j) = 1e-4f * std::pow(10.0f, float(j));
        t.SetTaus(taus);
        FloatMatrix sampling(0, 1, 1, windows);
        // Row 1 of a window equals row 0 of the next, so the windows join without gaps: the first
        // runs from 1e-4 to 2e-4, the second from 2e-4 to 3e-4.
        for (int i = 1; i <= windows; ++i) sampling(0, i) = 1e-4f * i, sampling(1, i) = 1e-4f * (i + 1);
        FloatArray primary(1, windows);
        for (int id : ids) {
            // All components get the same basis. A component whose data has the opposite sign must
            // therefore fit to the opposite amplitudes, which is what the run tests compare.
            t.SetAmplitudeCoefficients(id, Basis(windows));
            t.SetSamplingWindows(id, sampling);
            t.SetPrimaryFieldCoefficients(id, primary);
        }
        t.SetPath(dir.file("PROJ.AOT").c_str());
        ASSERT_TRUE(t.Store());
    }

    // Lines of records whose first component's decay has the amplitudes a
    // and every other component's -a (TzRx and TzRz unless given).
    void WriteBin(const std::vector<std::pair<std::int32_t, int>>& lines, const std::vector<double>& a,
                  const std::vector<std::int32_t>& ids = {kX, kZ}, int windows = kWin) {
        xMData bin;
        xTRClasf c;
        // The component table is cleared before the wanted entries are marked, so the layout has
        // channels for the ids given and no others.
        c.Fill(0);
        for (std::int32_t id : ids) c.Entry(id) = 1;
        bin.DefineUniformLayout(windows, c, 0);
        bin.SetPath(dir.file("PROJ.BIN").c_str());
        ASSERT_TRUE(bin.OpenForOutput());
        // The header is written here so that the lines, which are placed at the end of the file,
        // come after it. It is written again below once the ranges of the lines have been gathered
        // into the bin.
        bin.WriteHeader();
        const std::vector<float> x = Decay(a, windows);
        std::vector<float> z = x;
        for (float& v : z) v = -v;
        for (auto [number, records] : lines) {
            xMLine line(&bin);
            // A line starts wherever the file ends now, so the previous line has to be flushed
            // before the next one is created.
            line.Create(bin.SeekToEnd(), bin.xMFile::GetRecordLength(), 0, 0);
            line.SetLineNumber(number);
            line.SetState(1);
            for (int r = 0; r < records; ++r) {
                // Records count from 0 to the record length minus 1. Slot 0 holds the record's
                // number within its line, which the monitor later shows as the fiducial.
                FloatArray rec(0, bin.xMFile::GetRecordLength() - 1);
                rec(0) = float(r);
                rec(5) = 100.0f * r;   // metres along the line
                for (std::size_t k = 0; k < ids.size(); ++k) {
                    // The position in ids decides the sign, not the id itself. With a single
                    // component that one gets the plain decay, whichever it is.
                    const std::vector<float>& v = k == 0 ? x : z;
                    std::copy(v.begin(), v.end(), rec.GetData() + bin.GetFirstChannel(ids[k]));
                }
                // The ranges are widened record by record and handed to the bin after the line is
                // flushed, ahead of the final header.
                line.UpdateRanges(rec);
                line.AppendRow(&rec);
            }
            line.Flush();
            bin.UpdateRanges(line);
        }
        bin.WriteHeader();
        bin.Close();
    }

    // The caller owns the process and deletes it while the application fixture is still alive. The
    // settings are written straight into the process's own record, so a test can change them
    // afterwards through GetFitParams().
    FitTau* NewProcess(const pp::test::AppFixture& fx) {
        auto* p = new FitTau(fx.app(), 703);
        xFitRecord& r = *p->GetFitParams();
        r.inputEntry = RWCollectableString("PROJ.AOT");
        r.outputName = "PROJ.AMP";
        r.smoothing = 0.0f;
        r.selectLines = 0;   // every line, without the map
        return p;
    }

    // Constructed before SetUp and destroyed after TearDown, so the project files outlast the open
    // descriptor.
    TempDir dir;
};

} // namespace

TEST_F(Project, ARunWritesTheAmpOfTheSelectedLinesAndItsBackground) {
    pp::test::AppFixture fx;
    const std::vector<double> a{0.5, 1.0, 0.25};
    WriteBin({{10, 40}, {20, 5}, {30, 30}}, a);
    FitTau* p = NewProcess(fx);
    p->GetFitParams()->background = 1;
    p->SelectInput(" ");
    p->SelectLine(20, false);
    // Drops messages from the preparation, so that the check for errors below sees those of the
    // run alone.
    xvt::seam::ClearPosted();
    p->Execute(1);
    EXPECT_TRUE(p->LastRunCompleted());
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
    // The run showed in the monitor, which stays after a whole run.
    ASSERT_EQ(p->GetNumWindows(), 1);
    EXPECT_NE(p->FindWindow(xDeconvMonitorWin::kWindowId), nullptr);

    xMAmp amp;
    // Like the tables, a local file object that has to be detached from the application before it
    // goes out of scope.
    DetachFromApplication(&amp);
    ASSERT_TRUE(amp.OpenPath(dir.file("PROJ.AMP").c_str()));
    ASSERT_TRUE(amp.ReadHeader());
    EXPECT_EQ(amp.GetNumberOfTaus(), kTaus);
    xMLine line(&amp);
    std::vector<std::int32_t> numbers;
    while (amp.ReadNextLine(line)) {
        numbers.push_back(line.GetLineNumber());
        for (int r = line.GetRowFirst(); r <= line.GetRowLast(); ++r) {
            const FloatArray& rec = *line.RowAt(r);
            EXPECT_LT(rec(6), 1e-4);
            for (int t = 0; t < kTaus; ++t) {
                EXPECT_NEAR(rec(amp.GetFirstChannel(kX) + t), a[t], 1e-3);
                // WriteBin negated the second component's decay and both share one basis, so the
                // amplitudes come back as -0.5, -1 and -0.25.
                EXPECT_NEAR(rec(amp.GetFirstChannel(kZ) + t), -a[t], 1e-3);
                // A flat line is its own background.
                EXPECT_NEAR(rec(amp.GetBackgroundColumn(kX) + t), a[t], 1e-3);
            }
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{10, 30}));
    const std::string report = kst::test::ReadText(dir.file("FIT_AVERAGE.TXT"));
    // After a run over two lines and two components the report has to hold 2 + 2 * 2 = 6 line
    // ends.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2 + 2 * 2);

    // "Exec" with no line selected only says so.
    for (std::int32_t line : {10, 20, 30}) p->SelectLine(line, false);
    // The comparison below is with the full list of messages, so earlier ones have to go first.
    xvt::seam::ClearPosted();
    p->DoCommand(kExecSelectedCmd, nullptr);
    EXPECT_EQ(xvt::seam::Texts(G::Message), std::vector<std::string>{"No lines have been selected."});
    delete p;
}

// One process goes through three failing runs in a row: stopped by the user, refused for its
// tables, refused for its algorithm. This also shows that a run that ended early leaves the
// process able to start another.
TEST_F(Project, StopDeletesTheAmpAndMissingTablesStopBeforeIt) {
    pp::test::AppFixture fx;
    WriteBin({{10, 8}, {20, 5}}, {1.0, 0.0, 0.0});
    FitTau* p = NewProcess(fx);
    p->SelectInput(" ");
    // The user stops after the first record.
    static FitTau* running = nullptr;
    // The pump captures nothing and reaches the process through this static pointer, which is
    // cleared again once the previous pump is back.
    running = p;
    kst::EventPump previous = kst::SetEventPump([](bool) {
        // The close command is sent while a run is going on; the IsRunning() test keeps it from
        // reaching an idle process.
        if (running && running->IsRunning()) running->DoCommand(kCloseCmd, running);
    });
    xvt::seam::ClearPosted();
    p->Execute(1);
    kst::SetEventPump(previous);
    running = nullptr;
    EXPECT_FALSE(p->LastRunCompleted());
    EXPECT_TRUE(xvt::seam::WasPosted(G::Message, "The process is not completed. Current amplitude file will be deleted!"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("PROJ.AMP")));
    // The stop removes the amplitude file but leaves the averages report behind.
    EXPECT_TRUE(std::filesystem::exists(dir.file("FIT_AVERAGE.TXT")));

    // Tables of another window count: the run stops before the AMP.
    xAofTau t;
    DetachFromApplication(&t);
    t.SetPath(dir.file("PROJ.AOT").c_str());
    ASSERT_TRUE(t.Load());
    // Eighteen columns against the twenty channels in the bin, for the second component alone. The
    // contents play no part, as the run is refused on the count.
    FloatMatrix shorter(1, kTaus, 1, kWin - 2);
    t.SetAmplitudeCoefficients(kZ, shorter);
    ASSERT_TRUE(t.Store());
    xvt::seam::ClearPosted();
    p->Execute(1);
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"Deconvolution Error: the amplitude-of-tau file PROJ.AOT has 18 windows of "
                                       "component TzRz; the survey data has 20 channels."});
    EXPECT_FALSE(std::filesystem::exists(dir.file("PROJ.AMP")));

    // An algorithm no button shows and no fitter knows.
    WriteAot();
    p->GetFitParams()->algorithm = 2080;
    xvt::seam::ClearPosted();
    p->Execute(1);
    // One error is required, whatever its wording.
    EXPECT_EQ(xvt::seam::Texts(G::Error).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("PROJ.AMP")));
    delete p;
}

// A stopped run over a project that has an amplitude file: the new one is
// dropped and the message says that the previous one is kept, as it is.
TEST_F(Project, StopKeepsThePreviousAmpAndSaysSo) {
    pp::test::AppFixture fx;
    WriteBin({{10, 8}, {20, 5}}, {1.0, 0.0, 0.0});
    FitTau* p = NewProcess(fx);
    p->SelectInput(" ");
    // The first run has to complete, since its output is the previous file that the stopped run
    // must leave alone.
    p->Execute(1);
    ASSERT_TRUE(p->LastRunCompleted());
    // The bytes are kept for comparison, so a file rewritten with equal amplitudes but any other
    // difference would still fail.
    const auto before = kst::test::ReadBytes(dir.file("PROJ.AMP"));
    static FitTau* running = nullptr;
    running = p;
    kst::EventPump previous = kst::SetEventPump([](bool) {
        if (running && running->IsRunning()) running->DoCommand(kCloseCmd, running);
    });
    xvt::seam::ClearPosted();
    p->Execute(1);
    kst::SetEventPump(previous);
    running = nullptr;
    EXPECT_FALSE(p->LastRunCompleted());
    // Where no earlier file existed the message ends after the first sentence; the second one
    // depends on the file left by the first run.
    EXPECT_EQ(xvt::seam::Texts(G::Message),
              std::vector<std::string>{"The process is not completed. Current amplitude file will be deleted! "
                                       "The previous amplitude file is kept."});
    EXPECT_EQ(kst::test::ReadBytes(dir.file("PROJ.AMP")), before);
    delete p;
}

// "Show display": the monitor shows every fit of the monitored component
// and steers the run: pause, step forward and back, another component.
TEST_F(Project, TheMonitorFollowsTheRunAndSteersIt) {
    pp::test::AppFixture fx;
    WriteBin({{10, 4}}, {0.5, 1.0, 0.25});
    FitTau* p = NewProcess(fx);
    p->GetFitParams()->showDisplay = 1;
    p->SelectInput(" ");
    // State of a small script played from inside the event pump: the process, the number of calls
    // counted so far and what the monitor showed at each of them.
    struct Script {
        FitTau* p = nullptr;
        int calls = 0;
        std::vector<std::string> seen;
    };
    static Script s;
    // Assigned anew because a static keeps its contents if the test is repeated in the same
    // program.
    s = Script{p, 0, {}};
    kst::EventPump previous = kst::SetEventPump([](bool wait) {
        // Pending events are delivered first, so the text read below is what the monitor shows by
        // now.
        pp::test::Pump();
        auto* m = dynamic_cast<xDeconvMonitorWin*>(s.p->FindWindow(xDeconvMonitorWin::kWindowId));
        xFitFactory* f = s.p->GetFactory();
        // Calls before both the monitor and the factory exist are not counted; the call numbers in
        // the switch rely on that.
        if (!m || !f) return;
        ++s.calls;
        // The entry is taken before this call's command is sent, so the effect of a command
        // appears one entry later. Call 4 still logs TzRx and picks TzRz; call 5 logs TzRz.
        s.seen.push_back(std::string(wait ? "wait " : "") + std::to_string(f->GetRecordIndex()) + " " +
                         m->GetComponentName().data() + " fid " + m->GetFiducialField()->GetText().data());
        // Commands go out on the calls where the run is waiting, after call 1 has paused it. Calls
        // 3, 5 and 7 are the fits those commands cause, and calls 9 to 11 are the remaining
        // records running freely.
        switch (s.calls) {
        case 1: m->DoCommand(xDeconvMonitorWin::kPauseCmd); break;
        case 2: m->DoCommand(xDeconvMonitorWin::kStepForwardCmd); break;
        case 4: m->GetComponentList()->ClickItem(1); break;
        case 6: m->DoCommand(xDeconvMonitorWin::kStepBackCmd); break;
        case 8: m->DoCommand(xDeconvMonitorWin::kPauseCmd); break;
        default: break;
        }
    });
    xvt::seam::ClearPosted();
    p->Execute(1);
    kst::SetEventPump(previous);
    EXPECT_TRUE(p->LastRunCompleted());
    EXPECT_EQ(s.seen, (std::vector<std::string>{
                          "0 TzRx fid 0",         // the first record fitted, then paused
                          "wait 0 TzRx fid 0",    // ">>"
                          "1 TzRx fid 1",         // paused on the next
                          "wait 1 TzRx fid 1",    // TzRz chosen: the record is fitted again
                          "1 TzRz fid 1",
                          "wait 1 TzRz fid 1",    // "<<"
                          "0 TzRz fid 0",
                          "wait 0 TzRz fid 0",    // "Pause" again: running on
                          "1 TzRz fid 1", "2 TzRz fid 2", "3 TzRz fid 3"}));
    // The monitor stays after the run with its last record, its figures
    // and coefficients, its steps and pause at rest, until the user closes
    // it; the factory is gone by then.
    EXPECT_TRUE(std::filesystem::exists(dir.file("PROJ.AMP")));
    // The window now has to live on what it kept itself, which the redraw further down exercises.
    EXPECT_EQ(p->GetFactory(), nullptr);
    auto* m = dynamic_cast<xDeconvMonitorWin*>(p->FindWindow(xDeconvMonitorWin::kWindowId));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->GetFiducialField()->GetText().data()), "3");
    ASSERT_NE(m->GetDecayPlot(), nullptr);
    ASSERT_NE(m->GetAmplitudePlot(), nullptr);
    for (long id : {xDeconvMonitorWin::kBackId, xDeconvMonitorWin::kForwardId, xDeconvMonitorWin::kPauseId})
        EXPECT_FALSE(dynamic_cast<CButton*>(m->FindControl(id))->IsEnabled()) << id;
    EXPECT_TRUE(m->GetUpdateButton()->IsEnabled());
    pp::test::Pump();
    pp::test::DrawRecord rec(m);
    rec.Redraw();   // draws the kept record, nothing of the factory's
    EXPECT_FALSE(rec.Texts().empty());
    EXPECT_TRUE(pp::test::GrabToPng(m, (kst::test::OutputDir() / "deconvolution_monitor_after_run.png").string()));
    pp::test::CloseBox(m);
    // Lets the close take effect before the windows are counted.
    pp::test::Pump();
    EXPECT_EQ(p->GetNumWindows(), 0);
    delete p;
}

// With selectLines at 1 the selection starts empty and the map opens with the input, in contrast
// to the other tests, where the lines start out selected.
TEST_F(Project, LinesPickedOnTheMapRunOnlyOnExec) {
    pp::test::AppFixture fx;
    WriteBin({{10, 8}, {20, 5}, {30, 6}}, {0.5, 1.0, 0.25});
    FitTau* p = NewProcess(fx);
    p->GetFitParams()->selectLines = 1;
    p->SelectInput(" ");
    CWindow* map = p->FindWindow(kSurveyMapWindowId);
    ASSERT_NE(map, nullptr);
    auto* exec = dynamic_cast<CButton*>(map->FindSubview(606));
    ASSERT_NE(exec, nullptr);
    EXPECT_FALSE(exec->IsEnabled());   // no line picked yet
    EXPECT_FALSE(p->IsLineSelected(10));
    // The chain's launch runs nothing while the lines are being picked.
    p->Execute(1);
    // Execute returned without running, so no amplitude file can have appeared.
    EXPECT_FALSE(std::filesystem::exists(dir.file("PROJ.AMP")));
    p->SelectLine(30, true);
    EXPECT_TRUE(exec->IsEnabled());
    p->DoCommand(kExecSelectedCmd, nullptr);
    EXPECT_TRUE(p->LastRunCompleted());
    // The map showed the run, and its Exec is back.
    EXPECT_EQ(static_cast<xPrintPreviewGraphWin*>(map)->GetStatusBar()->GetFieldText(kStatusInfoField), RWCString("Done"));
    EXPECT_TRUE(exec->IsEnabled());
    xMAmp amp;
    DetachFromApplication(&amp);
    ASSERT_TRUE(amp.OpenPath(dir.file("PROJ.AMP").c_str()));
    ASSERT_TRUE(amp.ReadHeader());
    xMLine line(&amp);
    std::vector<std::int32_t> numbers;
    while (amp.ReadNextLine(line)) numbers.push_back(line.GetLineNumber());
    EXPECT_EQ(numbers, std::vector<std::int32_t>{30});
    delete p;
}

// A frequency-domain system is watched in its own monitor: in-phase and
// quadrature against the frequency number.
TEST_F(Project, AFrequencyDomainSystemGetsItsOwnMonitor) {
    pp::test::AppFixture fx;
    // SetUp has already used the time-domain descriptor under this name. It is closed so that the
    // text written next is what gets read.
    CloseEMDescriptor();
    kst::test::WriteText(dir.file("PROJ.DSC"), kst::test::FrequencyDomainDsc({900, 7200, 56000}));
    // Three frequencies with two parts each make six channels. The tables and the bin must both be
    // written with six, or the run would be refused for the mismatch.
    WriteAot({kZ}, 6);
    WriteBin({{10, 3}}, {0.5, 1.0, 0.25}, {kZ}, 6);
    FitTau* p = NewProcess(fx);
    p->GetFitParams()->showDisplay = 1;
    p->SelectInput(" ");
    static FitTau* running = nullptr;
    static std::vector<std::string> seen;
    running = p;
    seen.clear();
    kst::EventPump previous = kst::SetEventPump([](bool) {
        // If the process opened the time-domain monitor the cast would give null, nothing would be
        // logged and the comparison at the end would fail.
        auto* m = dynamic_cast<xDeconvMonitorWinFD*>(running->FindWindow(xDeconvMonitorWin::kWindowId));
        if (!m || !m->GetDecayPlot() || !m->GetQuadraturePlot()) return;
        // Logs the part count and the columns of both plots. Six channels in two parts give "2
        // 1..3 4..6".
        seen.push_back(std::to_string(m->GetPartCount()) + " " + std::to_string(m->GetDecayPlot()->GetFirstColumn()) +
                       ".." + std::to_string(m->GetDecayPlot()->GetLastColumn()) + " " +
                       std::to_string(m->GetQuadraturePlot()->GetFirstColumn()) + ".." +
                       std::to_string(m->GetQuadraturePlot()->GetLastColumn()));
    });
    xvt::seam::ClearPosted();
    p->Execute(1);
    kst::SetEventPump(previous);
    running = nullptr;
    // No message of any kind is expected, so whatever was posted is reported with its text.
    for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
    EXPECT_TRUE(p->LastRunCompleted());
    // One identical entry for each of the three records, so the plots keep their columns from
    // record to record.
    EXPECT_EQ(seen, std::vector<std::string>(3, "2 1..3 4..6"));
    delete p;
}

// The monitor's Close during a run asks; "Terminate" stops the run, which
// deletes its AMP; closing the window itself stops the run too, and the
// process outlives its run.
TEST_F(Project, TerminatingFromTheMonitorStopsTheRun) {
    pp::test::AppFixture fx;
    WriteBin({{10, 6}}, {0.5, 1.0, 0.25});
    FitTau* p = NewProcess(fx);
    p->GetFitParams()->showDisplay = 1;
    p->SelectInput(" ");
    static FitTau* running = nullptr;
    static int calls = 0;
    static bool closeWindow = false;
    // Both ways of stopping run on the same process, the second after the first has already ended
    // a run early.
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        running = p;
        calls = 0;
        closeWindow = close;
        kst::EventPump previous = kst::SetEventPump([](bool) {
            CWindow* m = running->FindWindow(xDeconvMonitorWin::kWindowId);
            // Calls without a monitor are not counted, because the test for the window comes
            // first. The script acts on the second call that has one and does nothing on the
            // others.
            if (!m || ++calls != 2) return;
            if (closeWindow) {
                m->Close();
            } else {
                // The answer is queued before the command, since the question is asked and
                // answered within DoCommand.
                xvt::seam::QueueAnswer(1);   // "Continue": the run goes on
                m->DoCommand(kCloseCmd, m);
                xvt::seam::QueueAnswer(0);   // "Terminate"
                m->DoCommand(kCloseCmd, m);
            }
        });
        xvt::seam::ClearPosted();
        p->Execute(1);
        kst::SetEventPump(previous);
        EXPECT_FALSE(p->LastRunCompleted());
        // Still 2 after the run, so the pump was not called again with a monitor on screen once
        // the stop was given.
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(xvt::seam::WasPosted(G::Message, "The process is not completed. Current amplitude file will be deleted!"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("PROJ.AMP")));
        // Works off pending events before the next pass opens a monitor of its own.
        pp::test::Pump();
    }
    running = nullptr;
    delete p;
}
