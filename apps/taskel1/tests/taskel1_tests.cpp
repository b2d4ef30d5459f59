// taskel1 run headless: its start-up on the command line, the sheet and its
// pages, the saves, and the "Data Field Format" dialog, with scripted
// answers; each page and the dialog are pictured in the test output.
#include "apps/taskel1/ImportF.h"
#include "apps/taskel1/Pages.h"
#include "apps/taskel1/Resources.h"
#include "apps/taskel1/Taskel1App.h"

#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace mfc;
using namespace taskel1;

namespace {

// The folder is created on each call, which does nothing once it exists, so any test can run first
// or alone.
std::string Picture(const std::string& name) {
    fs::create_directories(kst::test::OutputDir());
    return (kst::test::OutputDir() / ("taskel1_" + name + ".png")).string();
}

// The demo's descriptor and its sample file in a folder of the test.
std::string DemoCopy(const kst::test::TempDir& dir) {
    // Tests save over this descriptor or change its file mode, so they work on a copy. copy_file
    // throws when the target exists, so call this once per folder.
    fs::copy_file(KST_DEMO_DIR "/DEMO.DSC", dir.file("DEMO.DSC"));
    fs::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
    return dir.file("DEMO.DSC");
}

// Each test gets a new fixture and with it an empty profile, so remembered folders do not leak
// between tests. A second CTaskel1App inside one test shares that profile, which is how the next
// run is tested. The profile has its own folder so that a test can check that dir stayed empty.
struct Taskel1Test : testing::Test {
    kst::test::TempDir dir;
    kst::test::TempDir profile;
    CTaskel1App app;
    Taskel1Test() {
        // This runs after app has been constructed but before InitInstance, so the program's
        // start-up sees the test's profile folder.
        test::SetProfileFolder(profile.path().string());
        seam::ClearMessages();
    }
    // Runs the program with the arguments; the script gets the sheet.
    bool Run(std::vector<CString> args, std::function<void(CMainSheet&)> script) {
        app.m_args = std::move(args);
        // The script is queued before InitInstance because the sheet runs modally inside it. The
        // cast relies on the sheet being the first modal window of the run. A script has to close
        // the sheet itself, with Cancel or an accepted OK. A null script stands for a run that
        // opens no window.
        if (script) test::QueueModal([script](CWnd& w) { script(static_cast<CMainSheet&>(w)); });
        return app.InitInstance();
    }
};

std::string Text(CWnd& page, int id) {
    CString t;
    page.GetDlgItemText(id, t);
    return t.str();
}

} // namespace

TEST_F(Taskel1Test, WithoutArgumentsANewDescriptorOfTodayAndCancelWritesNothing) {
    // The expectations sit inside the script, so without this flag a run that opened no sheet
    // would pass unnoticed.
    bool ran = false;
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        ran = true;
        char today[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(today, sizeof today, "%d %b %Y", std::localtime(&now));
        EXPECT_EQ(Text(s.m_general, IDC_FILE), "");
        EXPECT_TRUE(s.m_general.GetDlgItem(IDC_BROWSE)->IsWindowEnabled());
        EXPECT_EQ(s.GetPageCount(), 4);
        // The page is left only with a combination checked.
        EXPECT_FALSE(s.SetActivePage(1));
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{"Please select at least one\ntransmitter/receiver combination"});
        seam::ClearMessages();
        // The combination boxes have consecutive ids in the zero-based order, so plus 8 is TzRz.
        // With one box checked the page can be left.
        test::Click(s.m_general, IDC_FIRST_COMBINATION + 8);
        test::GrabToPng(s, Picture("general_new"));
        EXPECT_TRUE(s.SetActivePage(1));
        EXPECT_EQ(Text(s.m_desc, IDC_DATE_DEFINED), today);
        test::GrabToPng(s, Picture("comments"));
        s.PressButton(PSBTN_CANCEL);
    }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // The messages were cleared after the refused page change, so an empty list shows that Cancel
    // asks nothing.
    EXPECT_TRUE(seam::Texts().empty());
}

TEST_F(Taskel1Test, AFileOnTheCommandLineIsShownAndOkWritesVersionNineInLowerCaseUnits) {
    const std::string dsc = DemoCopy(dir);
    const std::string before = kst::test::ReadText(dsc);
    EXPECT_FALSE(Run({CString(dsc)}, [&](CMainSheet& s) {
        EXPECT_EQ(Text(s.m_general, IDC_FILE), dsc);
        // A file given on the command line fixes the descriptor to edit, so Browse is disabled,
        // whereas a start without arguments leaves it enabled.
        EXPECT_FALSE(s.m_general.GetDlgItem(IDC_BROWSE)->IsWindowEnabled());
        EXPECT_EQ(Text(s.m_general, IDC_DATA_FORMAT), "Current");
        EXPECT_EQ(s.m_general.IsDlgButtonChecked(IDC_FIRST_COMBINATION + 6), 1u);
        test::GrabToPng(s, Picture("general"));
        s.SetActivePage(2);
        // Both combinations share one setting: slot 0 is shown.
        EXPECT_EQ(s.m_geom.IsDlgButtonChecked(IDC_SAME_FOR_ALL), 1u);
        EXPECT_FALSE(s.m_geom.GetDlgItem(kShownIds[6])->IsWindowEnabled());
        EXPECT_EQ(Text(s.m_geom, IDC_RX_X), "-100");
        EXPECT_EQ(Text(s.m_geom, IDC_RX_Z), "-50");
        EXPECT_EQ(Text(s.m_geom, IDC_WAVEFORM), "Current");
        test::GrabToPng(s, Picture("geometry"));
        s.SetActivePage(3);
        CString unit;
        static_cast<CComboBox*>(s.m_norm.GetDlgItem(IDC_TIME_UNITS))->GetLBText(
            static_cast<CComboBox*>(s.m_norm.GetDlgItem(IDC_TIME_UNITS))->GetCurSel(), unit);
        EXPECT_EQ(unit, CString("mSec"));
        test::GrabToPng(s, Picture("normalisation"));
        s.PressButton(PSBTN_OK);
    }));
    EXPECT_TRUE(seam::Texts().empty());
    std::string expected = before;
    // The expected text is the original with two changes made by saving: three blanks before a
    // line end are dropped, and the unit is written in lower case although the list shows mSec.
    // Both loops end because each pass removes one match and the replacement does not match again.
    for (std::size_t at; (at = expected.find("   \r\n")) != std::string::npos;) expected.erase(at, 3);
    for (std::size_t at; (at = expected.find("[mSec]")) != std::string::npos;) expected.replace(at, 6, "[msec]");
    EXPECT_EQ(kst::test::ReadText(dsc), expected);
}

TEST_F(Taskel1Test, AMissingFileOpensNewAndARejectedOneEndsWithItsMessageOnly) {
    const std::string missing = dir.file("NEW.DSC");
    EXPECT_FALSE(Run({CString(missing)}, [&](CMainSheet& s) {
        EXPECT_EQ(Text(s.m_general, IDC_FILE), missing);
        test::Click(s.m_general, IDC_FIRST_COMBINATION);
        // The new descriptor has only a combination, so OK reports it as incomplete. No declines
        // to fix it and the file is written to the path from the command line without a file
        // dialog.
        seam::QueueAnswer(IDNO);
        s.PressButton(PSBTN_OK);
    }));
    EXPECT_TRUE(fs::exists(missing));

    const std::string bad = dir.file("BAD.DSC");
    kst::test::WriteText(bad, "WAVEFORM TYPE\r\ntransient\r\n");
    seam::ClearMessages();
    EXPECT_FALSE(Run({CString(bad)}, nullptr));   // no window: no script is needed
    EXPECT_EQ(seam::Texts(), std::vector<std::string>{"Invalid waveform type\nat line 2 of " + bad});
    EXPECT_EQ(test::PendingModals(), 0u);
    // The same rejected file behind a switch opens no window either, so no script is queued.
    EXPECT_FALSE(Run({"/p", CString(bad)}, nullptr));
}

TEST_F(Taskel1Test, OkListsTheMissingPiecesInOrderAndYesKeepsTheSheet) {
    const std::string path = dir.file("OUT.DSC");
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        test::Click(s.m_general, IDC_FIRST_COMBINATION);
        // Yes means that the user wants to fix the problems, so OK stops before any file is chosen
        // and the sheet's window still exists. The second OK is answered with No, goes on to the
        // save dialog because the descriptor has no path, and closes the sheet.
        seam::QueueAnswer(IDYES);
        s.PressButton(PSBTN_OK);
        EXPECT_TRUE(s.m_hWnd != nullptr);
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{
                                     "The information required is incomplete:\n\nTxRx waveform is not complete"
                                     "\nno windows for TxRx\nThere is no data format defined\nThe receiver location "
                                     "has not been specified (Geometry page)\n\nDo you wish to fix these problems?"});
        EXPECT_FALSE(fs::exists(path));
        seam::QueueAnswer(IDNO);
        // The queued name has no extension; the file that must exist afterwards is OUT.DSC.
        seam::QueueFile(dir.file("OUT"));
        s.PressButton(PSBTN_OK);
    }));
    // The save dialog's default extension.
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(Taskel1Test, SaveSaveAsBrowseAndClear) {
    const std::string dsc = DemoCopy(dir);
    const std::string other = dir.file("OTHER.DSC");
    // Started alone: Save asks for a name and shows it.
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        // A cancelled Browse changes nothing.
        seam::QueueFile(std::nullopt);
        test::Click(s.m_general, IDC_BROWSE);
        EXPECT_EQ(Text(s.m_general, IDC_FILE), "");
        seam::QueueFile(dsc);
        test::Click(s.m_general, IDC_BROWSE);
        EXPECT_EQ(Text(s.m_general, IDC_FILE), dsc);
        EXPECT_EQ(Text(s.m_general, IDC_DATA_FORMAT), "Current");
        EXPECT_EQ(TaskelApp()->m_strDscFolder, CString(dir.path().string()));
        // In a run started without a file, Save As moves the sheet on to the new file, so the
        // shown path changes. The run from the command line further down behaves differently.
        seam::QueueFile(other);
        test::Click(s.m_general, IDC_SAVE_AS);
        EXPECT_EQ(Text(s.m_general, IDC_FILE), other);
        // Clear: a new descriptor without a file.
        test::Click(s.m_general, IDC_CLEAR);
        EXPECT_EQ(Text(s.m_general, IDC_FILE), "");
        EXPECT_EQ(Text(s.m_general, IDC_DATA_FORMAT), "");
        EXPECT_EQ(s.m_general.IsDlgButtonChecked(IDC_FIRST_COMBINATION + 6), 0u);
        s.PressButton(PSBTN_CANCEL);
    }));
    EXPECT_TRUE(fs::exists(other));
    // The folder of the dialog is offered again by the next run.
    CTaskel1App next;
    next.m_args = {};
    // The check sits in the script because the folder must be known while the sheet is open. The
    // new application object can have it only from the profile that the first run left.
    test::QueueModal([&](CWnd& w) {
        EXPECT_EQ(next.m_strDscFolder, CString(dir.path().string()));
        static_cast<CMainSheet&>(w).PressButton(PSBTN_CANCEL);
    });
    next.InitInstance();

    // From the command line: Save As writes a copy and keeps the path.
    const std::string copy = dir.file("COPY.DSC");
    CTaskel1App third;
    third.m_args = {CString(dsc)};
    test::QueueModal([&](CWnd& w) {
        auto& s = static_cast<CMainSheet&>(w);
        seam::QueueFile(copy);
        test::Click(s.m_general, IDC_SAVE_AS);
        // The path stays the one from the command line, so a later Save or OK still goes to the
        // original file and the copy is only a side product.
        EXPECT_EQ(Text(s.m_general, IDC_FILE), dsc);
        EXPECT_EQ(TaskelApp()->m_strDescriptorPath, CString(dsc));
        s.PressButton(PSBTN_CANCEL);
    });
    third.InitInstance();
    EXPECT_TRUE(fs::exists(copy));
}

TEST_F(Taskel1Test, AReadOnlyTargetKeepsTheSheetAndTheEdits) {
    const std::string dsc = DemoCopy(dir);
    ::chmod(dsc.c_str(), 0444);
    const std::string before = kst::test::ReadText(dsc);
    EXPECT_FALSE(Run({CString(dsc)}, [&](CMainSheet& s) {
        // A failed save must not close the sheet, or the edits would be lost. The refusal is a
        // plain message without a question, and only Cancel then ends the run.
        s.PressButton(PSBTN_OK);
        EXPECT_TRUE(s.m_hWnd != nullptr);
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{"File \"" + dsc + "\"\nis a read only file"});
        s.PressButton(PSBTN_CANCEL);
    }));
    EXPECT_EQ(kst::test::ReadText(dsc), before);
    ::chmod(dsc.c_str(), 0644);
}

TEST_F(Taskel1Test, GeometrySlotsAndTheSharedBox) {
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        test::Click(s.m_general, IDC_FIRST_COMBINATION);       // TxRx
        test::Click(s.m_general, IDC_FIRST_COMBINATION + 8);   // TzRz
        s.SetActivePage(2);
        // Only the slots of the checked combinations can be chosen, here 0 for TxRx and 8 for
        // TzRz, and the page opens on the first of them.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(s.m_geom.GetDlgItem(kShownIds[i])->IsWindowEnabled() != 0, i == 0 || i == 8) << i;
        EXPECT_EQ(s.m_geom.m_nShown, 0);
        test::Type(s.m_geom, IDC_RX_X, "12.5");
        // Choosing another slot first stores the values of the slot being left. The page counts
        // slots from 0 and the record from 1, as its index 0 holds the shared geometry: the 12.5
        // typed for TxRx lands in rxDX[1], and the 30 typed for TzRz in txZ[9].
        test::Click(s.m_geom, kShownIds[8]);
        EXPECT_EQ(s.m_geom.m_nShown, 8);
        EXPECT_DOUBLE_EQ(TaskelApp()->m_desc.rxDX[1], 12.5);
        EXPECT_EQ(Text(s.m_geom, IDC_RX_X), "0");
        test::Type(s.m_geom, IDC_TX_Z, "30");
        // The shared box stores the shown slot and shows slot 0.
        test::Click(s.m_geom, IDC_SAME_FOR_ALL);
        EXPECT_DOUBLE_EQ(TaskelApp()->m_desc.txZ[9], 30);
        EXPECT_FALSE(s.m_geom.GetDlgItem(kShownIds[0])->IsWindowEnabled());
        test::Type(s.m_geom, IDC_RX_Z, "-40");
        // Clearing the box stores the shared values at index 0 and returns to the slot shown
        // before, so the 30 of TzRz is back and the next edit goes to txY[9].
        test::Click(s.m_geom, IDC_SAME_FOR_ALL);
        EXPECT_DOUBLE_EQ(TaskelApp()->m_desc.rxDZ[0], -40);
        EXPECT_EQ(Text(s.m_geom, IDC_TX_Z), "30");
        // Leaving the page stores what it shows.
        test::Type(s.m_geom, IDC_TX_Y, "7");
        s.SetActivePage(0);
        EXPECT_DOUBLE_EQ(TaskelApp()->m_desc.txY[9], 7);
        s.PressButton(PSBTN_CANCEL);
    }));
}

TEST_F(Taskel1Test, TheGeometryOfANeverShownPageIsTheRecords) {
    const std::string dsc = DemoCopy(dir);
    EXPECT_FALSE(Run({CString(dsc)}, [&](CMainSheet& s) {
        // Save is pressed without the geometry page having been opened. The completeness check
        // must then take the geometry from the record; empty values from an unopened page would
        // raise the message about the receiver location.
        test::Click(s.m_general, IDC_SAVE);
        EXPECT_TRUE(seam::Texts().empty());
        s.PressButton(PSBTN_CANCEL);
    }));
}

TEST_F(Taskel1Test, DefineAsksAboutMissingWindowsAndFitsThePositionTables) {
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        DescriptorData& d = TaskelApp()->m_desc;
        // Checking a combination copies slot 0 into its unnamed slot.
        d.pTime->windows[0] = {{1, 2, 1}, {2, 3, 1}};
        d.pTime->waveformName[0] = "Current";
        // TyRz is zero-based index 5 and so slot 6 of the windows. It has no waveform name of its
        // own yet and takes the two windows of slot 0.
        test::Click(s.m_general, IDC_FIRST_COMBINATION + 5);   // TyRz
        EXPECT_EQ(d.pTime->windows[6].size(), 2u);
        test::Click(s.m_general, IDC_FIRST_COMBINATION);       // TxRx
        d.pTime->windows[1].clear();
        // No to "Continue anyway?" stops before the format dialog opens, which is why no modal
        // script is queued for this click.
        seam::QueueAnswer(IDNO);
        test::Click(s.m_general, IDC_DEFINE_FORMAT);
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{"There are no receiver windows defined\nin the Waveform "
                                                          "Definition dialog\n- for TxRx\nContinue anyway?"});
        seam::ClearMessages();
        d.pTime->windows[1] = {{1, 2, 1}};
        // The position table must be as long as the window list. TxRx has one window, so {4, 5, 6}
        // is cut to {4}, and TyRz with two windows gets {0, 0}. The fit holds although the dialog
        // is cancelled.
        d.pTime->channelPos[0] = {4, 5, 6};   // longer than its windows
        test::QueueModal([&](CWnd& w) {
            auto& f = static_cast<CImportF&>(w);
            EXPECT_EQ(f.m_nCount, (std::array<int, 9>{1, 0, 0, 0, 0, 2, 0, 0, 0}));
            test::Click(f, IDCANCEL);
        });
        test::Click(s.m_general, IDC_DEFINE_FORMAT);
        EXPECT_EQ(d.pTime->channelPos[0], std::vector<std::int32_t>{4});
        EXPECT_EQ(d.pTime->channelPos[5], (std::vector<std::int32_t>{0, 0}));
        s.PressButton(PSBTN_CANCEL);
    }));
}

TEST_F(Taskel1Test, TheDataFieldFormatDialogParsesAssignsAndMaps) {
    const std::string dsc = DemoCopy(dir);
    EXPECT_FALSE(Run({CString(dsc)}, [&](CMainSheet& s) {
        DescriptorData& d = TaskelApp()->m_desc;
        test::QueueModal([&](CWnd& w) {
            auto& f = static_cast<CImportF&>(w);
            CGridCtrl& g = f.m_grid;
            EXPECT_EQ(g.GetNumberCols(), 48);
            EXPECT_EQ(g.QuickGetText(0, 0), CString("line"));
            EXPECT_EQ(g.QuickGetText(46, 0), CString("MAG"));
            EXPECT_EQ(g.QuickGetText(26, 0), CString("TzRz[1]"));
            EXPECT_EQ(g.QuickGetText(-1, 1), CString("1"));
            EXPECT_GT(g.GetRowHeight(0), g.GetRowHeight(1));
            test::GrabToPng(f, Picture("data_field_format"));
            // Moving right from a channel names the next one.
            test::EditGridCell(f, IDC_GRID, 6, 0, "-");
            // In the demo's row TzRx[1] to TzRx[20] fill columns 6 to 25 and TzRz[1] to TzRz[20]
            // columns 26 to 45. Naming column 4 TzRx[19] therefore makes that name appear twice,
            // the other one being in column 24.
            test::EditGridCell(f, IDC_GRID, 5, 0, "TzRx[20]");
            EXPECT_TRUE(test::EditGridCell(f, IDC_GRID, 4, 0, "TzRx[19]"));
            f.m_grid.GotoCell(5, 0);
            EXPECT_EQ(g.QuickGetText(5, 0), CString("TzRx[20]"));
            // Column 45 held TzRz[20], so overwriting it leaves that channel unassigned and its
            // position becomes 0. The blanks in the new name cause the message about underscores
            // after the second OK.
            test::EditGridCell(f, IDC_GRID, 45, 0, "two words ");
            // The checks ask; Yes keeps the dialog on the grid.
            seam::QueueAnswer(IDYES);
            test::Click(f, IDOK);
            EXPECT_TRUE(f.m_hWnd != nullptr);
            EXPECT_EQ(g.GetCurrentCol(), 0);
            // Clearing here leaves just the messages of the second OK for the checks after the
            // dialog: the list of problems and the note on underscores.
            seam::ClearMessages();
            seam::QueueAnswer(IDNO);
            test::Click(f, IDOK);
        });
        test::Click(s.m_general, IDC_DEFINE_FORMAT);
        const auto texts = seam::Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NE(texts[0].find("ERROR: Field name \"TzRx[19]\" used 2 times"), std::string::npos);
        EXPECT_EQ(texts[1], "Spaces in user defined field names\nwere converted to underscores.");
        EXPECT_EQ(d.posZTopo, 0);
        // Answering No stores the later of two equal names.
        EXPECT_EQ(d.pTime->channelPos[6][18], 25);
        EXPECT_EQ(d.pTime->channelPos[8][19], 0);
        ASSERT_EQ(d.userItems.size(), 3u);   // z(ASL) at 0 had no column
        EXPECT_EQ(d.userItems[0].name, "two_words");
        EXPECT_EQ(d.userItems[0].position, 46);
        s.PressButton(PSBTN_CANCEL);
    }));
}

TEST_F(Taskel1Test, UnitsAndScalingsCrossThePagesAsStored) {
    struct Case {
        const char* unit;
        const char* shown;    // the list's entry, empty for none
        const char* stored;   // what the record holds after the transfer back
    };
    // The first unit has the micro sign as a single byte and maps to a list entry. "week" is not
    // in the list, so nothing is selected, yet the record must keep it after the transfer. MSEC is
    // matched regardless of case and stored in lower case.
    for (const Case& c : {Case{"\xB5sec", "microSec", "microsec"}, Case{"week", "", "week"}, Case{"MSEC", "mSec", "msec"}}) {
        SCOPED_TRACE(c.unit);
        const std::string dsc = dir.file("UNITS.DSC");
        // The time scaling line gives 5 as the nominal half period and the waveform block gives 4
        // as the actual one. They differ on purpose, so that a transfer overwriting one with the
        // other would show.
        kst::test::WriteText(dsc, std::string("FILE FORMAT VERSION\r\n9\r\nTIME SCALING\r\n2  5   [") + c.unit +
                                      "]\r\nWAVEFORM TYPE\r\nhalfperiod\r\n4   [" + c.unit +
                                      "]\r\nWAVEFORM NORMALIZED BY\r\ncomponent\r\n+ TxRx +\r\n++++++++\r\n");
        seam::ClearMessages();
        CTaskel1App run;
        run.m_args = {CString(dsc)};
        test::QueueModal([&](CWnd& w) {
            auto& s = static_cast<CMainSheet&>(w);
            ASSERT_TRUE(s.SetActivePage(3));
            auto* units = static_cast<CComboBox*>(s.m_norm.GetDlgItem(IDC_TIME_UNITS));
            CString shown;
            if (units->GetCurSel() != CB_ERR) units->GetLBText(units->GetCurSel(), shown);
            EXPECT_EQ(shown, CString(c.shown));
            EXPECT_EQ(Text(s.m_norm, IDC_NORMALIZED_BY), "Component");
            s.SetActivePage(0);
            // Calling the transfer directly lets the record be checked while the sheet is open,
            // without OK and its file output.
            run.TransferFromSheet(s);
            EXPECT_EQ(run.m_desc.timeUnits, c.stored);
            EXPECT_EQ(run.m_desc.normalizedBy, "component");
            // Unchanged half periods keep the nominal time scaling.
            EXPECT_DOUBLE_EQ(run.m_desc.halfPeriodNominal, 5);
            EXPECT_DOUBLE_EQ(run.m_desc.pTime->halfPeriod, 4);
            // The frequency domain greys the time scaling and stores none.
            test::Click(s.m_general, IDC_FREQ_DOMAIN);
            s.SetActivePage(3);
            EXPECT_FALSE(s.m_norm.GetDlgItem(IDC_TIME_UNITS)->IsWindowEnabled());
            EXPECT_TRUE(s.m_norm.GetDlgItem(IDC_NORMALIZED_BY)->IsWindowEnabled());
            run.TransferFromSheet(s);
            // After the switch to the frequency domain the record must not keep the old time
            // scaling: the unit falls back to sec and the half period to 1, while the choice of
            // normalisation stays enabled.
            EXPECT_EQ(run.m_desc.waveformType, 2);
            EXPECT_EQ(run.m_desc.timeUnits, "sec");
            EXPECT_DOUBLE_EQ(run.m_desc.halfPeriodReal, 1);
            s.PressButton(PSBTN_CANCEL);
        });
        run.InitInstance();
        EXPECT_TRUE(seam::Texts().empty());
    }
}

TEST_F(Taskel1Test, TheDataFieldFormatDialogKeepsItsOpeningSize) {
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        test::Click(s.m_general, IDC_FIRST_COMBINATION);
        TaskelApp()->m_desc.pTime->windows[1] = {{1, 2, 1}};
        test::QueueModal([&](CWnd& w) {
            auto& f = static_cast<CImportF&>(w);
            EXPECT_EQ(f.m_grid.GetNumberCols(), 20);   // the descriptor's 20 items, no example file
            EXPECT_EQ(f.m_grid.GetNumberRows(), 1);
            // The proposed rectangle is 50 too narrow and 40 too low. Dragging the bottom left
            // corner keeps the right and top edges fixed, so the left edge moves from 100 to 50
            // and the bottom moves down until the minimum height is reached.
            RECT r{100, 100, 100 + f.m_nMinWidth - 50, 100 + f.m_nMinHeight - 40};
            f.SendMessage(WM_SIZING, WMSZ_BOTTOMLEFT, reinterpret_cast<LPARAM>(&r));
            EXPECT_EQ(r.left, 50);
            EXPECT_EQ(r.bottom - r.top, f.m_nMinHeight);
            EXPECT_EQ(r.top, 100);
            // Cancel leaves the descriptor as it was, after a reset too.
            test::Click(f, IDC_RESET_FIELDS);
            test::Click(f, IDCANCEL);
        });
        test::Click(s.m_general, IDC_DEFINE_FORMAT);
        EXPECT_EQ(TaskelApp()->m_desc.itemsPerRecord, 20);
        EXPECT_EQ(Text(s.m_general, IDC_DATA_FORMAT), "");
        s.PressButton(PSBTN_CANCEL);
    }));
}

TEST_F(Taskel1Test, TheExampleFilesFolderIsRememberedForTheNextRun) {
    fs::create_directories(dir.path() / "data");
    const std::string example = (dir.path() / "data" / "L1.XYZ").string();
    kst::test::WriteText(example, "/ line fid x y\r\n10 1 2 3\r\n10 2 2 3\r\n");
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        test::Click(s.m_general, IDC_FIRST_COMBINATION);
        TaskelApp()->m_desc.pTime->windows[1] = {{1, 2, 1}};
        test::QueueModal([&](CWnd& w) {
            auto& f = static_cast<CImportF&>(w);
            seam::QueueFile(example);
            // The two answers are used in the order of the parse: first the notice about the
            // comment line, then the question on the item count, where Yes takes the four found
            // and narrows the grid.
            seam::QueueAnswer(IDOK);    // "1 comment lines found"
            seam::QueueAnswer(IDYES);   // 4 items rather than the 20 expected
            test::Click(f, IDC_EXAMPLE_BROWSE);
            EXPECT_EQ(f.m_grid.GetNumberCols(), 4);
            EXPECT_EQ(Text(f, IDC_COMMENT_LINES), "1");
            test::Click(f, IDCANCEL);
        });
        test::Click(s.m_general, IDC_DEFINE_FORMAT);
        s.PressButton(PSBTN_CANCEL);
    }));
    // Both the dialog and the sheet were cancelled, yet the folder is kept: it belongs to the
    // program's settings and not to the descriptor.
    EXPECT_EQ(app.m_strDataFolder, CString((dir.path() / "data").string()));
    CTaskel1App next;
    next.m_args = {};
    test::QueueModal([&](CWnd& w) { static_cast<CMainSheet&>(w).PressButton(PSBTN_CANCEL); });
    next.InitInstance();
    EXPECT_EQ(next.m_strDataFolder, CString((dir.path() / "data").string()));
}

TEST_F(Taskel1Test, ABrowsedFileThatIsRefusedLeavesANewDescriptorWithoutAFile) {
    const std::string bad = dir.file("LOOP.DSC");
    kst::test::WriteText(bad, "+ TxRx +\r\n++++++++\r\nTRANSMITTER GEOMETRY\r\nloop\r\n");
    const std::string before = kst::test::ReadText(bad);
    EXPECT_FALSE(Run({}, [&](CMainSheet& s) {
        test::Click(s.m_general, IDC_FIRST_COMBINATION + 2);
        seam::QueueFile(bad);
        test::Click(s.m_general, IDC_BROWSE);
        EXPECT_EQ(seam::Texts(), std::vector<std::string>{"Only moving dipole Tx supported\nat line 4 of " + bad});
        EXPECT_EQ(Text(s.m_general, IDC_FILE), "");
        EXPECT_EQ(TaskelApp()->m_strDescriptorPath, CString(""));
        // The rejected file names TxRx on its first line, before the line that is refused. The
        // reader may have set that combination already, so this checks that nothing of a partly
        // read file stays in the new descriptor.
        EXPECT_EQ(TaskelApp()->m_desc.combination[1], 0);
        s.PressButton(PSBTN_CANCEL);
    }));
    EXPECT_EQ(kst::test::ReadText(bad), before);
}
