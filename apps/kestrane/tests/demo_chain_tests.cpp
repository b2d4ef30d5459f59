// The demo project run through its chain with the processes as the program
// creates them: ASCII->Bin converts the four lines, the basis functions
// build the .AOT, the Deconvolution fits every record into DEMO.AMP, the
// Anomaly Picker, without its display, picks anomalies on every line into
// DEMO.ANM, and the CDI images it into a CND that reads back whole with the
// survey's user items and exports every record.
#include "anomaly/xAnmPicker.h"
#include "apps/kestrane/tests/AppRun.h"
#include "cdi/engine/xCondaValues.h"
#include "cdi/xCondaPrs.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWaveBasis.h"
#include "surveydata/conversion/xFileCnv.h"
#include "surveydata/conversion/xFileDialog.h"

#include "powerpp/testkit.h"
#include "shell/survey/xGSurveyDispatcher.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "testsupport.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The demo made the program's project, its survey database open.
void UseDemoProject(const kst::test::TempDir& dir) {
    kst::test::UseDemoProjectIn(dir);
}

// ASCII->Bin of every line, the basis functions and the Deconvolution of
// every line, as the chain runs them; no error posted.
void RunToTheAmp(pp::test::AppFixture& fx, const kst::test::TempDir& dir) {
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
}

} // namespace

TEST(DemoChain, ConversionBasisAndDeconvolutionWriteTheAmp) {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    kst::test::CopyDemoProject(dir);
    UseDemoProject(dir);
    RunToTheAmp(fx, dir);
    if (HasFatalFailure()) return;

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

namespace {

// Fiducials of the data rows of a Simple XYZ file (the second field of
// every row that is not a comment).
std::set<long> XyzFiducials(const std::string& path) {
    std::set<long> fids;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '/') continue;
        std::istringstream fields(text);
        double line = 0, fid = 0;
        if (fields >> line >> fid) fids.insert(static_cast<long>(fid));
    }
    return fids;
}

// Records per line of a database channel (its rows, by line symbol name).
std::map<std::string, long> DatabaseRows(const std::string& path, const char* channel) {
    std::map<std::string, long> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const char* sql = "SELECT l.name, COUNT(*) FROM line_values v JOIN symbols l ON l.id = v.line"
                          " JOIN symbols c ON c.id = v.channel WHERE c.name = ?1 GROUP BY l.name";
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, channel, -1, SQLITE_STATIC);
            while (sqlite3_step(s) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

// The demo survey carries two user items (a magnetometer and a barometric
// altitude); a copy of it names two more of its columns as user items. The
// CND of either holds the user items' columns in every record and reads
// back whole, and its Simple XYZ and database exports hold every record.
TEST(DemoChain, TheCdiOfASurveyWithUserItemsReadsBackAndExportsEveryRecord) {
    for (int added : {0, 2}) {
        SCOPED_TRACE("user items added: " + std::to_string(added));
        pp::test::AppFixture fx;
        kst::test::TempDir dir;
        kst::test::CopyDemoProject(dir);
        if (added > 0) {
            xEMDesc desc;
            DetachFromApplication(&desc);
            desc.SetPath(dir.file("DEMO.DSC").c_str());
            ASSERT_TRUE(desc.Load());
            desc.GetFormat().AppendUserItem("RADAR_ALT", 6);
            desc.GetFormat().AppendUserItem("TOPO", 5);
            ASSERT_TRUE(desc.Store());
        }
        UseDemoProject(dir);
        RunToTheAmp(fx, dir);
        if (HasFatalFailure()) return;

        auto* cdi = new xCondaPrs(fx.app(), 704);
        xCondaRecord& r = cdi->Record();
        r.inputEntry = RWCollectableString("DEMO.AMP");
        r.outputName = "DEMO.CND";
        r.showDisplay = 0;
        r.defineAutomatically = 0;
        r.asciiOutput = kCdiSimpleXyz;
        r.asciiPath = dir.file("cdi.xyz").c_str();
        xvt::seam::ClearPosted();
        cdi->SelectInput("");
        cdi->Execute(1);
        r.asciiOutput = kCdiDatabase;
        r.asciiPath = "";
        {
            pp::test::ModalScript script;
            script.WhenTitle("Select DB output", [](CWindow* w) { w->DoCommand(18, w); });
            cdi->SaveOutput();
        }
        for (const auto& m : xvt::seam::Texts(xvt::Gravity::Error)) ADD_FAILURE() << m;
        delete cdi;

        xMCond cnd;
        DetachFromApplication(&cnd);
        ASSERT_TRUE(cnd.OpenPath(dir.file("DEMO.CND").c_str()));
        ASSERT_TRUE(cnd.ReadHeader());
        EXPECT_EQ(cnd.GetNumberOfExtraItems(), 2 + added);
        // The header's ranges span the whole record, user items included.
        EXPECT_EQ(cnd.GetColumnMinima().GetLength(), cnd.GetRecordLength());
        xMLine line(&cnd);
        std::vector<int> records;
        while (cnd.ReadNextLine(line)) records.push_back(line.GetNRecords());
        EXPECT_EQ(records, std::vector<int>(4, 301));
        EXPECT_EQ(cnd.GetNumberOfRecords(), 4 * 301);

        for (int number : {1010, 1020, 1030, 1040}) {
            const std::set<long> fids = XyzFiducials(dir.file("cdi-" + std::to_string(number) + ".xyz"));
            EXPECT_EQ(fids.size(), 301u) << number;
        }
        const std::map<std::string, long> rows = DatabaseRows(dir.file("DEMO.GDB"), "FID");
        EXPECT_EQ(rows, (std::map<std::string, long>{{"L1010", 301}, {"L1020", 301}, {"L1030", 301}, {"L1040", 301}}));
        DeleteSurveyDispatcher();
        CloseEMDescriptor();
    }
}
