// The "Waveform Definition" dialog run headless from the Geometry page's
// "Define..." on the demo's descriptor and a copy of the demo's empty
// library: the hand-over as "Current", the grids, New with "Waveform Name",
// the copy on OK, the frequency domain's layout, and an old library; each
// dialog is pictured in the test output.
#include "apps/taskel1/Pages.h"
#include "apps/taskel1/Resources.h"
#include "apps/taskel1/Taskel1App.h"
#include "apps/taskel1/WaveFormDef.h"

#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace mfc;
using namespace taskel1;

namespace {

std::string Picture(const std::string& name) {
    fs::create_directories(kst::test::OutputDir());
    return (kst::test::OutputDir() / ("taskel1_" + name + ".png")).string();
}

struct WaveformDialogTest : testing::Test {
    kst::test::TempDir dir;
    kst::test::TempDir profile;
    CTaskel1App app;
    std::string library = dir.file("Taskel.mdb");
    WaveformDialogTest() {
        test::SetProfileFolder(profile.path().string());
        seam::ClearMessages();
        fs::copy_file(KST_DEMO_DIR "/DEMO.DSC", dir.file("DEMO.DSC"));
        fs::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
        fs::copy_file(KST_DEMO_DIR "/Taskel.mdb", library);
    }
    // Runs the program on the demo; on the Geometry page "Define..." opens
    // the dialog, which the script gets.
    void Define(std::function<void(CWaveFormDef&)> script, std::function<void(CMainSheet&)> after = {}) {
        app.m_args = {CString(dir.file("DEMO.DSC").c_str())};
        test::QueueModal([&, script, after](CWnd& w) {
            auto& s = static_cast<CMainSheet&>(w);
            TaskelApp()->m_strDatabasePath = library.c_str();
            s.SetActivePage(2);
            test::QueueModal([script](CWnd& d) { script(static_cast<CWaveFormDef&>(d)); });
            test::Click(s.m_geom, IDC_DEFINE_WAVEFORM);
            if (after) after(s);
        });
        app.InitInstance();
    }
};

std::string Text(CWnd& w, int id) {
    CString t;
    w.GetDlgItemText(id, t);
    return t.str();
}

} // namespace

TEST_F(WaveformDialogTest, DefineOpensTheLibraryWithTheDescriptorsWaveformAsCurrent) {
    bool ran = false;
    Define(
        [&](CWaveFormDef& d) {
            ran = true;
            CString title;
            d.GetWindowText(title);
            EXPECT_EQ(title, CString("Waveform Definition for all T/R combinations"));
            ASSERT_EQ(d.m_listWaveforms.GetCount(), 1);
            EXPECT_EQ(d.m_listWaveforms.GetCurSel(), 0);
            const DescriptorData& desc = TaskelApp()->m_desc;
            EXPECT_EQ(d.m_gridWaveform.GetNumberRows(), static_cast<long>(desc.pTime->waveform[0].size()) + 1);
            EXPECT_EQ(d.m_gridWindows.GetNumberRows(), static_cast<long>(desc.pTime->windows[0].size()) + 1);
            EXPECT_EQ(d.m_gridWindows.QuickGetText(-1, 0), CString("1"));
            EXPECT_EQ(d.m_gridWindows.QuickGetText(-1, d.m_gridWindows.GetNumberRows() - 1), CString(""));
            EXPECT_EQ(d.m_gridWindows.QuickGetText(2, -1), CString("Factor"));
            EXPECT_FALSE(d.GetDlgItem(IDC_WF_PLOT_SUM)->IsWindowVisible());
            EXPECT_GT(d.m_chart.rows, 0);
            test::GrabToPng(d, Picture("waveform_definition_time"));

            // New: "Waveform Name" asks; the new waveform starts empty.
            test::QueueModal([](CWnd& n) {
                test::Type(n, IDC_WAVEFORM_NAME, "Step's");
                test::GrabToPng(n, Picture("waveform_name"));
                test::Click(n, IDOK);
            });
            test::Click(d, IDC_WF_NEW);
            ASSERT_EQ(d.m_listWaveforms.GetCount(), 2);
            CString sel;
            d.m_listWaveforms.GetText(d.m_listWaveforms.GetCurSel(), sel);
            EXPECT_EQ(sel, CString("Step's"));
            EXPECT_EQ(d.m_gridWaveform.GetNumberRows(), 1);
            test::Click(d, IDCANCEL);
        },
        [](CMainSheet& s) {
            // Cancel keeps the descriptor and the page's name.
            EXPECT_EQ(Text(s.m_geom, IDC_WAVEFORM), "Current");
            s.PressButton(PSBTN_CANCEL);
        });
    EXPECT_TRUE(ran);
    // The library kept the new entry.
    WaveformLibrary lib(library);
    lib.PrepareDomain(false);
    EXPECT_EQ(lib.Names(), (std::vector<std::string>{"Current", "Step's"}));
}

TEST_F(WaveformDialogTest, OkCopiesTheSelectedWaveformAndItsNameIntoTheSlot) {
    Define(
        [&](CWaveFormDef& d) {
            // An edit still in its row reaches the library before the copy.
            d.m_gridWaveform.QuickSetText(1, 0, "42");
            test::Type(d, IDC_WF_REAL_AMP, "2.5");
            test::Click(d, IDOK);
        },
        [](CMainSheet& s) {
            EXPECT_EQ(Text(s.m_geom, IDC_WAVEFORM), "Current");
            const DescriptorData& desc = TaskelApp()->m_desc;
            EXPECT_EQ(desc.pTime->waveform[0].front().current, 42.0);
            EXPECT_EQ(desc.pTime->realAmplitude[0], 2.5);
            s.PressButton(PSBTN_CANCEL);
        });
}

TEST_F(WaveformDialogTest, AnAmplitudeThatIsNoNumberStopsOkBeforeAnythingIsCopied) {
    Define(
        [&](CWaveFormDef& d) {
            const auto before = TaskelApp()->m_desc.pTime->realAmplitude[0];
            test::Type(d, IDC_WF_REAL_AMP, "abc");
            seam::ClearMessages();
            test::Click(d, IDOK);
            EXPECT_FALSE(seam::Texts().empty());
            EXPECT_EQ(TaskelApp()->m_desc.pTime->realAmplitude[0], before);
            test::Click(d, IDCANCEL);
        },
        [](CMainSheet& s) { s.PressButton(PSBTN_CANCEL); });
}

TEST_F(WaveformDialogTest, AnOldLibraryIsReportedAndOkChangesNothing) {
    sqlite3* db = nullptr;
    sqlite3_open(library.c_str(), &db);
    sqlite3_exec(db, "DROP TABLE FreqDomain; CREATE TABLE FreqDomain(freq, txAngle, waveFormListIndex);", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    Define(
        [&](CWaveFormDef& d) {
            EXPECT_TRUE(seam::WasShown("Old version of Orvath97.mdb Database is being used"));
            EXPECT_FALSE(d.GetDlgItem(IDC_WF_NEW)->IsWindowEnabled());
            EXPECT_EQ(d.m_listWaveforms.GetCount(), 0);
            test::Type(d, IDC_WF_REAL_AMP, "7");
            test::Click(d, IDOK);
        },
        [](CMainSheet& s) {
            EXPECT_NE(TaskelApp()->m_desc.pTime->realAmplitude[0], 7.0);
            s.PressButton(PSBTN_CANCEL);
        });
}

TEST_F(WaveformDialogTest, TheFrequencyDomainHidesTheWindowsAndNarrowsTheWaveformGrid) {
    DescriptorData desc;
    NewDescriptor(desc);
    desc.waveformType = 2;
    desc.pFreq->frequencies[5] = {{0, 1}, {50, 1}, {150, 1}};
    desc.combination[0] = 0;
    CWaveFormDef d(library, desc, true, "", "ms");
    d.m_nSlot = 5;
    bool ran = false;
    test::QueueModal([&](CWnd&) {
        ran = true;
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(title, CString("Waveform Definition for Ty Ry"));
        EXPECT_FALSE(d.m_gridWindows.IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(IDC_WF_UNITS)->IsWindowVisible());
        EXPECT_TRUE(d.GetDlgItem(IDC_WF_PLOT_SUM)->IsWindowVisible());
        EXPECT_EQ(Text(d, IDC_WF_REAL_LABEL), "Real amp:");
        RECT outer{}, grid{};
        d.GetWindowRect(&outer);
        d.m_gridWaveform.GetWindowRect(&grid);
        EXPECT_EQ(grid.right - grid.left, (outer.right - outer.left) / 3);
        EXPECT_EQ(d.m_gridWaveform.GetNumberRows(), 4);
        EXPECT_EQ(d.m_chart.cols, 2);
        test::GrabToPng(d, Picture("waveform_definition_frequency"));
        test::Click(d, IDOK);
    });
    d.DoModal();
    EXPECT_TRUE(ran);
    EXPECT_EQ(desc.pFreq->waveformName[5], "Current");
    EXPECT_EQ(desc.pFreq->inPhasePos[4].size(), 3u);
}
