// The CDI process headless: an amplitude file written from known tau
// amplitudes over the dipole test system, one and two passes, the
// cross-component analysis on the 17 fixed levels, a refused geometry, and
// the output written after the pass.
#include "cdi/xCondaPrs.h"
#include "cdi/xCDIUnitsWin.h"
#include "cdi/xDlgCDI.h"

#include "cdi/engine/tests/CdiFixture.h"
#include "cdi/tests/ProcessFixture.h"
#include "powerpp/testkit.h"
#include "shell/project/xProject.h"
#include "shell/xLatestFile.h"
#include "xvt/xvt_fsys.h"
#include "core/xEventPump.h"
#include "graphs/xSectionPlotWin.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/export/xItem.h"
#include "surveydata/export/xPatternDesigner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>

using kst::cdi_test::AmpRecord;
using kst::cdi_test::AmpWriter;
using kst::cdi_test::LogTaus;
using kst::test::ReadBytes;
using kst::test::TempDir;
using G = xvt::Gravity;

using kst::cdi_test::CdiProcess;

TEST_F(CdiProcess, OnePassWritesTheResultAndTheOutputAndLeavesTheAmpAlone) {
    WriteAmp();
    const auto amp = ReadBytes(dir.file("T.AMP"));
    auto p = Process();
    p->SelectInput("");
    p->Execute(1);
    EXPECT_EQ(ReadBytes(dir.file("T.AMP")), amp);
    xMCond f;
    f.SetPath(dir.file("T.CND").c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    EXPECT_EQ(f.GetNumberOfLines(), 2);
    EXPECT_EQ(f.GetNumberOfRecords(), 20);
    EXPECT_EQ(f.GetNumDepths(), 31);
    // Levels 10 m apart are shifted by the file's largest Z.
    EXPECT_EQ(f.GetDepths()(0), 7.0f);
    EXPECT_EQ(f.GetDepths()(30), 7.0f - 300.0f);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out-1010.xyz")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out-1020.xyz")));
    // Nothing but the result file and its exports beside the inputs.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 6);
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());

    // The database output of the same result, beside it.
    p.reset();
    auto db = Process();
    db->Record().asciiOutput = kCdiDatabase;
    db->Record().asciiPath = "";
    pp::test::ModalScript script;
    script.WhenTitle("Select DB output", [](CWindow* w) { w->DoCommand(18, w); });
    db->SaveOutput();
    EXPECT_TRUE(std::filesystem::exists(dir.file("T.GDB")));
    EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
}

// The first pass estimates the range from its histogram: the discrete
// conductivities then span it.
TEST_F(CdiProcess, TwoPassesRespaceTheConductivities) {
    WriteAmp();
    auto p = Process();
    p->Record().defineAutomatically = 1;
    p->SelectInput("");
    p->Execute(1);
    const xCondaRecord& r = p->Record();
    EXPECT_NE(r.conductivities(1), 1.0f);
    EXPECT_GT(r.conductivities(250), r.conductivities(1));
    const FloatMatrix& h = xCondaPrs::GetHistogram();
    float counted = 0;
    for (int j = 1; j <= 40; ++j)
        counted += h(1, j);
    EXPECT_GT(counted, 0.0f);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T.CND")));
}

TEST_F(CdiProcess, CrossComponentAnalysisOnTheFixedLevels) {
    WriteAmp();
    auto p = Process();
    p->Record().mode = kCdiProcessCross;
    p->Record().logDepths = 1;
    p->Record().asciiOutput = kCdiNoOutput;
    p->SelectInput("");
    p->Execute(1);
    xMCondCross f(FloatArray(1, 1));
    f.SetPath(dir.file("T.CRS").c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    EXPECT_EQ(f.GetNumDepths(), 17);
    EXPECT_EQ(f.GetDepths()(16), -2000.0f);   // levels far apart keep their place
    EXPECT_EQ(f.GetSourceName(), "TzRx+TzRz");
    EXPECT_FALSE(std::filesystem::exists(dir.file("T.CND")));
}

// A transmitter or receiver below the ground ends the pass: the previous
// result stays whole and no output is written.
TEST_F(CdiProcess, GeometryErrorKeepsThePreviousResult) {
    WriteAmp();
    {
        auto p = Process();
        p->SelectInput("");
        p->Execute(1);
    }
    const auto before = ReadBytes(dir.file("T.CND"));
    std::filesystem::remove(dir.file("out-1010.xyz"));
    WriteAmp(10.0f);   // the receivers hang 30 m below the transmitter
    xvt::seam::ClearPosted();
    auto p = Process();
    p->SelectInput("");
    p->Execute(1);
    EXPECT_TRUE(xvt::seam::WasPosted(
        G::Error, "CDI WARNING:According to System Geometry there are readings whenTzRx receiver must be located "
                  "beneath the surface!? Check altitudes in RawData file & receiver vertical position in the DSC file."));
    EXPECT_EQ(ReadBytes(dir.file("T.CND")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
}

// Values that cannot make a file are refused naming the value, before any
// file exists; so is an amplitude file without taus.
TEST_F(CdiProcess, RefusedValues) {
    WriteAmp();
    struct Case {
        std::function<void(xCondaRecord&)> set;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[](xCondaRecord& r) { r.maxDepth = -5; }, "CDI ERROR: Max Depth < -5 > cannot make a CDI file."},
        {[](xCondaRecord& r) { r.depthResolution = -1; }, "CDI ERROR: Depth Resolution < -1 > cannot make a CDI file."},
        {[](xCondaRecord& r) { r.layers = -2; }, "CDI ERROR: Number of layers < -2 > cannot make a CDI file."},
        {[](xCondaRecord& r) { r.cutOff = std::numeric_limits<float>::infinity(); },
         "CDI ERROR: Time CutOff < inf > cannot make a CDI file."},
    };
    for (const Case& c : cases) {
        xvt::seam::ClearPosted();
        auto p = Process();
        c.set(p->Record());
        p->SelectInput("");
        p->Execute(1);
        EXPECT_TRUE(xvt::seam::WasPosted(G::Error, c.message)) << c.message << " / " << ::testing::PrintToString(xvt::seam::Texts(G::Error));
        EXPECT_FALSE(std::filesystem::exists(dir.file("T.CND")));
    }
    AmpWriter empty({});
    empty.Write(dir.file("T.AMP"), {{1010, {AmpRecord{}}}});
    xvt::seam::ClearPosted();
    auto p = Process();
    p->SelectInput("");
    p->Execute(1);
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "CDI ERROR: The amplitude file < T.AMP > holds no taus."));
    EXPECT_FALSE(std::filesystem::exists(dir.file("T.CND")));
}

// A line deselected in the survey lines of the amplitude file is left out.
TEST_F(CdiProcess, OnlySelectedLinesAreProcessed) {
    WriteAmp();
    auto p = Process();
    p->Record().asciiOutput = kCdiNoOutput;
    p->SelectInput("");
    ASSERT_TRUE(p->IsDataReady());
    EXPECT_TRUE(p->IsLineSelected(1010));
    p->FindSurveyLine(1020)->SetSelected(0);
    p->Execute(1);
    xMCond f;
    f.SetPath(dir.file("T.CND").c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    EXPECT_EQ(f.GetNumberOfLines(), 1);
    xMLine line(&f);
    f.Rewind();
    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 1010);
}

// With manual selection the lines are picked on the survey map and only
// its "Exec" runs a pass.
TEST_F(CdiProcess, LinesPickedOnTheMapAreProcessedOnExec) {
    WriteAmp();
    auto p = Process();
    p->Record().asciiOutput = kCdiNoOutput;
    p->Record().manualSelection = 1;
    p->SelectInput("");
    CWindow* map = p->FindWindow(kSurveyMapWindowId);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->FindSubview(606), nullptr);
    p->Execute(1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("T.CND")));
    p->DoCommand(670, nullptr);
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"Cannot proceed: No lines have been selected."});
    p->FindSurveyLine(1020)->SetSelected(1);
    p->DoCommand(670, nullptr);
    xMCond f;
    f.SetPath(dir.file("T.CND").c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    EXPECT_EQ(f.GetNumberOfLines(), 1);
    xMLine line(&f);
    f.Rewind();
    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 1020);
}

// Menu 32004 runs the pass again with the conductance table: its header,
// a "Line: " row per line and one row per record, formatted as printf
// would; a table that cannot be written is reported and the run goes on.
TEST_F(CdiProcess, ConductanceTable) {
    WriteAmp();
    auto p = Process();
    p->Record().asciiOutput = kCdiNoOutput;
    xvt::seam::QueueFile(dir.file("table.txt"));
    p->DoMenuCommand(xCondaPrs::kConductanceTableMenu, FALSE, FALSE);
    const std::string text = kst::test::ReadText(dir.file("table.txt"));
    ASSERT_EQ(text.rfind("/Conductance Table\n/___________________________________\n/Version    \t: 13\n", 0), 0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find("/31 Depths (m)\n"), std::string::npos);
    EXPECT_NE(text.find("Line: 1010\n"), std::string::npos);
    EXPECT_NE(text.find("Line: 1020\n"), std::string::npos);

    xMCond f;
    f.SetPath(dir.file("T.CND").c_str());
    ASSERT_TRUE(f.OpenForInput());
    ASSERT_TRUE(f.ReadHeader());
    xMLine line(&f);
    f.Rewind();
    ASSERT_TRUE(f.ReadNextLine(line));
    const float* r = line.RowAt(0)->GetData();
    char buf[256];
    std::string row;
    for (int c = 0; c <= 8; ++c) {
        const double v = c == 4 ? r[4] - r[3] : r[c];
        std::snprintf(buf, sizeof buf, c <= 5 ? "%14.2f\t" : c == 6 ? "%14.5f\t" : "%14.4e\t", v);
        row += buf;
    }
    for (int i = 0; i < f.GetNumDepths(); ++i) {
        std::snprintf(buf, sizeof buf, "%20g", static_cast<double>(r[f.GetBlockStart(2) + i]));
        row += buf;
    }
    EXPECT_NE(text.find("Line: 1010\n" + row + "\n"), std::string::npos) << row;

    xvt::seam::ClearPosted();
    // A folder stands where the table should go.
    const std::string bad = dir.file("taken");
    std::filesystem::create_directory(bad);
    xvt::seam::QueueFile(bad);
    xvt::seam::QueueAnswer(0);   // replace it
    p->DoMenuCommand(xCondaPrs::kConductanceTableMenu, FALSE, FALSE);
    EXPECT_EQ(xvt::seam::Texts(G::Error).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T.CND")));
}

// "User Defined": the designer offers the levels of the sections chosen
// for display; with neither chosen the user is asked which to add.
TEST_F(CdiProcess, UserDefinedOutputOffersTheChosenLevels) {
    WriteAmp();
    {
        auto p = Process();
        p->Record().asciiOutput = kCdiNoOutput;
        p->SelectInput("");
        p->Execute(1);
    }
    struct Case {
        std::uint32_t graphs;
        int answer;   // -1: no question
        bool discrete, layered;
    } cases[] = {{0x1, -1, true, false}, {0x3, -1, true, true}, {0x30, 0, true, false},
                 {0x0, 1, false, true},  {0x0, 2, false, false}};
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("T_CND.AFF"));
        bool discrete = false, layered = false;
        const xPatternDesigner before = SetPatternDesigner([&](RWOrdered& source, RWOrdered&) {
            for (RWCollectable* i : source) {
                const std::string label = static_cast<xItem*>(i)->GetLabel().data();
                discrete |= label.rfind("DC(", 0) == 0;
                layered |= label.rfind("LC(", 0) == 0;
            }
            return xDesignerOutcome::kClosed;
        });
        auto p = Process();
        p->Record().asciiOutput = kCdiUserDefined;
        p->Record().graphSelection = c.graphs;
        p->Record().asciiPath = dir.file("user.txt").c_str();
        xvt::seam::ClearPosted();
        if (c.answer >= 0) xvt::seam::QueueAnswer(c.answer);
        p->SaveOutput();
        SetPatternDesigner(before);
        EXPECT_EQ(xvt::seam::Texts(G::Ask).size(), c.answer >= 0 ? 1u : 0u) << c.graphs;
        EXPECT_EQ(discrete, c.discrete) << c.graphs << " " << c.answer;
        EXPECT_EQ(layered, c.layered) << c.graphs << " " << c.answer;
        EXPECT_NE(kst::test::ReadText(dir.file("user.txt")).find("/31 Depths (m)"), std::string::npos);
        EXPECT_TRUE(xvt::seam::Texts(G::Error).empty());
    }
}

TEST_F(CdiProcess, UnitsWindowChoosesTheDatabaseUnits) {
    auto p = Process();
    std::int32_t units = 5;
    auto* w = new xCDIUnitsWin(p.get(), CRect(50, 50, 350, 150), "Select DB output");
    w->Bind(&units);
    EXPECT_TRUE(w->GetBox(0)->IsSelected());
    EXPECT_FALSE(w->GetBox(1)->IsSelected());
    EXPECT_TRUE(w->GetBox(2)->IsSelected());
    EXPECT_EQ(w->GetBox(2)->GetTitle(), "Resistivity in OhmMetres.");
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "cdi_units_window.png").string()));
    w->DoCommand(xCDIUnitsWin::kOnlySiemens);
    EXPECT_FALSE(w->GetBox(0)->IsSelected());
    EXPECT_FALSE(w->GetBox(2)->IsSelected());
    w->GetBox(1)->Select();
    w->DoCommand(18, w);
    EXPECT_EQ(units, 2);
    pp::test::Pump();
}

// "Force conductors at the surface": the estimated scales are offered in
// the "Tau contribution" editor (again for each further component while
// it is cancelled) and scale the amplitudes, so the resistive limit of a
// record scales with them.
TEST_F(CdiProcess, TauContributionScaling) {
    WriteAmp();
    auto rl = [&](bool force, bool cancel, int* shown) {
        auto p = Process();
        p->Record().asciiOutput = kCdiNoOutput;
        p->Record().forceToSurface = force ? 1 : 0;
        p->Record().weights(107) = 0.0f;
        pp::test::ModalScript script;
        for (int k = 0; k < 2; ++k)   // a rule answers one window
            script.WhenTitle("Tau contribution", [&](CWindow* w) {
                ++*shown;
                w->DoCommand(cancel ? 2 : 1, w);
            });
        p->SelectInput("");
        p->Execute(1);
        xMCond f;
        f.SetPath(dir.file("T.CND").c_str());
        EXPECT_TRUE(f.OpenForInput());
        xMLine line(&f);
        EXPECT_TRUE(f.ReadNextLine(line));
        return line.RowAt(0)->GetData()[7];
    };
    int none = 0, ok = 0, cancelled = 0;
    const float plain = rl(false, false, &none);
    const float scaled = rl(true, false, &ok);
    const float kept = rl(true, true, &cancelled);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancelled, 2);
    EXPECT_NE(scaled, plain);
    EXPECT_FLOAT_EQ(kept, scaled);
}

// The range from the histogram: from the edge before the first class with
// at least 1 % of the largest count to the edge of the last such class;
// an empty histogram gives the first and last edge.
TEST_F(CdiProcess, ConductivityRangeFromTheHistogram) {
    auto p = Process();
    FloatMatrix& h = xCondaPrs::GetHistogram();
    const FloatMatrix saved = h;
    h.FillRow(1, 0.0f);
    p->EstimateCondRange();
    EXPECT_FLOAT_EQ(p->Record().conductivities(1), h(2, 1));
    EXPECT_FLOAT_EQ(p->Record().conductivities(250), h(2, 40));
    EXPECT_NEAR(h(2, 1), 0.0001f, 1e-9);
    EXPECT_NEAR(h(2, 40), 100000.0f, 1.0f);

    h(1, 3) = 0.5f;   // below 1 % of the largest
    h(1, 5) = 2.0f;
    h(1, 20) = 200.0f;
    h(1, 30) = 3.0f;
    h(1, 31) = 1.0f;
    p->EstimateCondRange();
    EXPECT_FLOAT_EQ(p->Record().conductivities(1), h(2, 4));
    EXPECT_FLOAT_EQ(p->Record().conductivities(250), h(2, 30));
    h = saved;
}

namespace {
xCondaPrs* gStopping = nullptr;
int gPumps = 0;
// The user presses "Stop" while the fifth record's events run.
void StopAfterFivePumps(bool) {
    if (gStopping && ++gPumps == 5)
        if (xPrsProgressDlg* d = gStopping->GetProgressDlg())
            if (xPrsFactory* f = d->GetFactory())
                f->SetState(xPrsFactory::Stop);
}
} // namespace

// "Stop" during a pass: the previous result stays whole, no output is
// written, the AMP is unchanged; the next pass runs again from the start.
// A disk that fills while the lines are written: the pass fails, says so
// naming the result file, and the previous result stays whole, without its
// export being written again and without a temporary file beside it.
TEST_F(CdiProcess, AFullDiskKeepsThePreviousResultAndSaysSo) {
    WriteAmp();
    {
        auto p = Process();
        p->SelectInput("");
        p->Execute(1);
    }
    const auto before = ReadBytes(dir.file("T.CND"));
    const auto size = static_cast<unsigned long>(before.size());
    std::filesystem::remove(dir.file("out-1010.xyz"));
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> kept = files();
    for (unsigned long limit : {size / 2, size - 100, size - 1}) {
        SCOPED_TRACE(limit);
        xvt::seam::ClearPosted();
        auto p = Process();
        p->SelectInput("");
        {
            kst::test::FileSizeLimit full(limit);
            p->Execute(1);
        }
        EXPECT_EQ(ReadBytes(dir.file("T.CND")), before);
        EXPECT_EQ(files(), kept);
        const std::vector<std::string> errors = xvt::seam::Texts(G::Error);
        EXPECT_NE(std::find(errors.begin(), errors.end(), dir.file("T.CND") + ": File too large"), errors.end())
            << testing::PrintToString(errors);
    }
}

TEST_F(CdiProcess, StopKeepsThePreviousResult) {
    WriteAmp();
    {
        auto p = Process();
        p->SelectInput("");
        p->Execute(1);
    }
    const auto before = ReadBytes(dir.file("T.CND"));
    const auto amp = ReadBytes(dir.file("T.AMP"));
    std::filesystem::remove(dir.file("out-1010.xyz"));
    auto p = Process();
    p->Record().depthResolution = 5;   // a result unlike the previous one
    gStopping = p.get();
    gPumps = 0;
    const kst::EventPump old = kst::SetEventPump(StopAfterFivePumps);
    p->SelectInput("");
    p->Execute(1);
    kst::SetEventPump(old);
    gStopping = nullptr;
    ASSERT_GE(gPumps, 5);
    EXPECT_EQ(ReadBytes(dir.file("T.CND")), before);
    EXPECT_EQ(ReadBytes(dir.file("T.AMP")), amp);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out-1010.xyz")));
    // The next pass is not stopped by the last one's Stop.
    p->SelectInput("");
    p->Execute(1);
    EXPECT_NE(ReadBytes(dir.file("T.CND")), before);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out-1010.xyz")));
}

// A depth grid without a file name asks where the images align and names
// every file in the save dialog.
TEST_F(CdiProcess, DepthGridWithoutANameAsksForTheElevation) {
    WriteAmp();
    auto p = Process();
    p->Record().asciiOutput = kCdiDepthGrid;
    p->Record().asciiPath = "";
    xvt::seam::QueueString(std::string("50"));
    xvt::seam::QueueFile(dir.file("g1.grd"));
    xvt::seam::QueueFile(dir.file("g2.grd"));
    p->SelectInput("");
    p->Execute(1);
    const std::string text = kst::test::ReadText(dir.file("g1.grd"));
    const std::size_t row = text.find("\n/          ");
    ASSERT_NE(row, std::string::npos);
    // The first elevation, under the blank Fid, X, Y, Z and Distance fields.
    EXPECT_EQ(text.substr(row + 1, 70), "/" + std::string(10 + 4 * 11, ' ') + std::string(12, ' ') + "50 ");
    EXPECT_TRUE(std::filesystem::exists(dir.file("g2.grd")));
}

namespace {

// A window of the process that records the commands it is sent.
class RecordingWindow : public CWindow {
public:
    RecordingWindow(CDocument* doc, long id) : CWindow(doc, CRect(10, 10, 200, 100), "result") { SetId(id); }
    BOOLEAN DoCommand(long command, void* data = nullptr) override {
        commands.push_back(command);
        return CWindow::DoCommand(command, data);
    }
    std::vector<long> commands;
};

} // namespace

// After the parameters dialog the result word decides: a new run for file
// and processing changes, the output again for new conductivities (without
// "Show display"), the sections again for the line order or a new graph
// selection, else the open windows apply the display options.
TEST_F(CdiProcess, EditedParametersRunAgainOrRedrawAsTheResultWordSays) {
    WriteAmp();
    struct Case {
        const char* what;
        std::function<void(xDlgCDI*)> edit;
        bool run;
        bool optionsApplied;   // command 38 reached window 1
        bool layeredClosed;    // window 2 closed
    };
    auto type = [](NEditControl* e, const char* text) {
        e->SetTitle("");
        e->TypeText(text);
    };
    const Case cases[] = {
        {"nothing", [](xDlgCDI*) {}, false, true, false},
        {"max altitude", [&](xDlgCDI* d) { type(d->GetControls().maxAltitude, "400"); }, true, false, false},
        {"count", [&](xDlgCDI* d) { type(d->GetControls().count, "12"); }, false, false, false},
        {"show display", [&](xDlgCDI* d) { d->xPrsDlg::GetControls().showDisplay->Click(); }, false, true, false},
        {"line order", [&](xDlgCDI* d) { d->xPrsDlg::GetControls().reverse->Click(); }, false, false, false},
        {"graphs", [&](xDlgCDI* d) { d->GetControls().layered->Click(); }, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove(dir.file("T.CND"));
        auto p = Process();
        p->Record().graphSelection = 0x1 | 0x2;
        p->Record().showDisplay = 1;
        // Conductivities that their boxes show exactly, so that an
        // untouched dialog changes nothing.
        p->Record().nConductivities = 4;
        FillLogSpacedN(p->Record().conductivities, 1.0f, 1000.0f, 4);
        for (int i = 1; i <= 4; ++i) p->Record().conductivities(i) = std::round(p->Record().conductivities(i));
        auto* discrete = new RecordingWindow(p.get(), 1);
        auto* layered = new RecordingWindow(p.get(), 2);
        EXPECT_EQ(p->GetOpenResultWindows(), 3u);
        pp::test::ModalScript script;
        script.Next([&](CWindow* w) {
            auto* d = dynamic_cast<xDlgCDI*>(w);
            ASSERT_NE(d, nullptr);
            k.edit(d);
            d->DoCommand(kPrsOkCmd);
        });
        const long word = p->EditParameters(1, 3);
        SCOPED_TRACE(word);
        EXPECT_EQ(script.Ran(), 1);
        EXPECT_EQ(std::filesystem::exists(dir.file("T.CND")), k.run);
        EXPECT_EQ(std::count(discrete->commands.begin(), discrete->commands.end(), 38L) == 1, k.optionsApplied);
        EXPECT_EQ(layered->IsClosed(), k.layeredClosed);
        if (!discrete->IsClosed()) discrete->Close();
        if (!layered->IsClosed()) layered->Close();
        pp::test::Pump();
    }
}

// The result word of an accepted dialog, bit by bit: 1 or 4 a new run; 8
// with 0x100 a new run, else the output again (without "Show display");
// 2 with 0x100 a new run, with 0x80 the windows again, else as 0; 0x10
// the windows again; otherwise the open windows, when they are the
// selected ones, apply the display options (38).
TEST_F(CdiProcess, TheResultWordSaysWhatFollowsTheDialog) {
    WriteAmp();
    {
        auto first = Process();
        first->SelectInput("");
        first->Execute(1);
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("T.CND")));
    struct Case {
        long word;
        std::int16_t display;
        std::uint32_t graphs;
        long openId;   // a window of the process open before, or 0
        bool run, output, drawn, options;
    };
    const Case cases[] = {
        {0x1, 0, 0x1, 0, true, true, false, false},
        {0x4, 1, 0x1, 0, true, false, true, false},
        {0x8 | 0x100, 0, 0x1, 0, true, true, false, false},
        {0x8, 0, 0x1, 0, false, true, false, false},
        {0x8, 1, 0x1, 0, false, false, false, false},
        {0x2 | 0x100, 0, 0x1, 0, true, true, false, false},
        {0x2 | 0x80, 1, 0x1, 0, false, false, true, false},
        {0x2, 1, 0x1, 0, false, false, true, false},
        {0x0, 1, 0x1, 1, false, false, false, true},
        {0x2, 1, 0x1, 1, false, false, false, true},
        {0x10, 1, 0x4, 1, false, false, true, false},
    };
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.word);
        SCOPED_TRACE(k.display);
        std::filesystem::last_write_time(dir.file("T.CND"), old);
        std::filesystem::remove(dir.file("out-1010.xyz"));
        auto p = Process();
        p->Record().showDisplay = k.display;
        p->Record().graphSelection = k.graphs;
        RecordingWindow* open = k.openId ? new RecordingWindow(p.get(), k.openId) : nullptr;
        p->ActOnEditedParameters(k.word);
        EXPECT_EQ(std::filesystem::last_write_time(dir.file("T.CND")) != old, k.run);
        EXPECT_EQ(std::filesystem::exists(dir.file("out-1010.xyz")), k.output);
        const long drawnId = k.graphs & 0x4 ? 4 : 1;
        EXPECT_EQ(dynamic_cast<xSectionPlotWin*>(p->FindWindow(drawnId)) != nullptr, k.drawn);
        if (open) {
            // A window no longer selected is closed (and goes) before the
            // drawing; one that stays may be told to apply the options.
            const bool kept = p->FindWindow(k.openId) == open;
            EXPECT_EQ(kept, (k.graphs & static_cast<std::uint32_t>(k.openId)) != 0);
            if (kept) { EXPECT_EQ(std::count(open->commands.begin(), open->commands.end(), 38L) == 1, k.options); }
        }
        p->CloseAll();
        pp::test::Pump();
    }
}
