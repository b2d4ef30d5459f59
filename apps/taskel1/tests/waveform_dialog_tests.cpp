// The "Waveform Definition" dialog run headless from the Geometry page's
// "Define..." on the demo's descriptor and a copy of the demo's empty
// library: the hand-over as "Current", the grids, New with "Waveform Name",
// the copy on OK, the frequency domain's layout, and an old library; each
// dialog is pictured in the test output.
#include "apps/taskel1/Pages.h"
#include "apps/taskel1/Resources.h"
#include "apps/taskel1/Taskel1App.h"
#include "apps/taskel1/WaveFormDef.h"

#include "mfc/chart.h"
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

// The folder is created on demand, so whichever test takes a picture first can write it;
// Picture("waveform_name") yields taskel1_waveform_name.png in the output folder.
std::string Picture(const std::string& name) {
    fs::create_directories(kst::test::OutputDir());
    return (kst::test::OutputDir() / ("taskel1_" + name + ".png")).string();
}

// Every test works on its own temporary copies, so edits to the library never reach the demo
// folder. Member order matters: library is built from dir.file, so dir has to be declared before
// it.
struct WaveformDialogTest : testing::Test {
    kst::test::TempDir dir;
    kst::test::TempDir profile;
    CTaskel1App app;
    std::string library = dir.file("Taskel.mdb");
    WaveformDialogTest() {
        // The profile folder is set after app is constructed but before InitInstance runs in
        // Define.
        test::SetProfileFolder(profile.path().string());
        // Recorded messages are global and outlive a fixture; without clearing, one left by an
        // earlier test could satisfy a later check.
        seam::ClearMessages();
        fs::copy_file(KST_DEMO_DIR "/DEMO.DSC", dir.file("DEMO.DSC"));
        fs::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
        fs::copy_file(KST_DEMO_DIR "/Taskel.mdb", library);
    }
    // Runs the program on the demo; on the Geometry page "Define..." opens
    // the dialog, which the script gets.
    void Define(std::function<void(CWaveFormDef&)> script, std::function<void(CMainSheet&)> after = {}) {
        app.m_args = {CString(dir.file("DEMO.DSC").c_str())};
        // Modal windows block their caller, so each script is queued before the call that opens
        // its window: this one for the main sheet, the inner one for the dialog.
        test::QueueModal([&, script, after](CWnd& w) {
            auto& s = static_cast<CMainSheet&>(w);
            // Set once the sheet is up and before the click, so that the dialog opens the test's
            // library copy.
            TaskelApp()->m_strDatabasePath = library.c_str();
            s.SetActivePage(2);
            test::QueueModal([script](CWnd& d) { script(static_cast<CWaveFormDef&>(d)); });
            test::Click(s.m_geom, IDC_DEFINE_WAVEFORM);
            // The click returns only when the dialog has closed, so this callback sees the
            // descriptor as OK or Cancel left it. Define presses no button on the sheet itself;
            // its callers press Cancel here.
            if (after) after(s);
        });
        // Returns when the sheet has ended, so expectations placed after Define see the finished
        // run.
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
    // The expectations sit inside a queued script, and the flag proves that it ran; otherwise a
    // dialog that never opened would let them be skipped silently.
    bool ran = false;
    Define(
        [&](CWaveFormDef& d) {
            ran = true;
            CString title;
            d.GetWindowText(title);
            EXPECT_EQ(title, CString("Waveform Definition for all T/R combinations"));
            // The library copy starts empty, so the single entry is the waveform handed over from
            // the descriptor.
            ASSERT_EQ(d.m_listWaveforms.GetCount(), 1);
            EXPECT_EQ(d.m_listWaveforms.GetCurSel(), 0);
            const DescriptorData& desc = TaskelApp()->m_desc;
            // Both grids show one row more than the data: the blank last row in which a new entry
            // is typed.
            EXPECT_EQ(d.m_gridWaveform.GetNumberRows(), static_cast<long>(desc.pTime->waveform[0].size()) + 1);
            EXPECT_EQ(d.m_gridWindows.GetNumberRows(), static_cast<long>(desc.pTime->windows[0].size()) + 1);
            // QuickGetText takes the column first, then the row. Column -1 holds the row headings
            // and row -1 the column headings; the blank last row carries no number.
            EXPECT_EQ(d.m_gridWindows.QuickGetText(-1, 0), CString("1"));
            EXPECT_EQ(d.m_gridWindows.QuickGetText(-1, d.m_gridWindows.GetNumberRows() - 1), CString(""));
            EXPECT_EQ(d.m_gridWindows.QuickGetText(2, -1), CString("Factor"));
            EXPECT_FALSE(d.GetDlgItem(IDC_WF_PLOT_SUM)->IsWindowVisible());
            EXPECT_GT(d.m_chartData.rows, 0);
            // The chart: the signal's line and a bar per window.
            const auto lines = test::ChartLines(d, IDC_WF_CHART);
            // Two windows, for example, make three lines: the signal, then one for each window.
            // Only the first window line carries the legend text, and reading lines[2] relies on
            // the demo having at least two windows.
            ASSERT_EQ(lines.size(), 1 + desc.pTime->windows[0].size());
            EXPECT_EQ(lines[0].legend, "Signal (amp/m)");
            EXPECT_EQ(lines[0].points.size(), desc.pTime->waveform[0].size());
            EXPECT_EQ(lines[1].legend, "Windows (mSec)");
            EXPECT_EQ(lines[1].points.size(), 2u);
            EXPECT_EQ(lines[2].legend, "");
            test::GrabToPng(d, Picture("waveform_definition_time"));

            // New: "Waveform Name" asks; the new waveform starts empty.
            test::QueueModal([](CWnd& n) {
                // The apostrophe is deliberate test data: the name has to pass through SQL and
                // come back unchanged, here in the list and at the end from the reopened library.
                test::Type(n, IDC_WAVEFORM_NAME, "Step's");
                test::GrabToPng(n, Picture("waveform_name"));
                test::Click(n, IDOK);
            });
            test::Click(d, IDC_WF_NEW);
            ASSERT_EQ(d.m_listWaveforms.GetCount(), 2);
            CString sel;
            d.m_listWaveforms.GetText(d.m_listWaveforms.GetCurSel(), sel);
            EXPECT_EQ(sel, CString("Step's"));
            // An empty waveform shows nothing but the blank row.
            EXPECT_EQ(d.m_gridWaveform.GetNumberRows(), 1);
            // Cancel protects the descriptor only. The handed-over entry and the new one are
            // already in the library and stay there, as the check after the run shows.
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
    // A second library object reads the names from the file rather than from the dialog's memory.
    // The domain is chosen before anything is read, with false for the time domain.
    lib.PrepareDomain(false);
    EXPECT_EQ(lib.Names(), (std::vector<std::string>{"Current", "Step's"}));
}

TEST_F(WaveformDialogTest, OkCopiesTheSelectedWaveformAndItsNameIntoTheSlot) {
    Define(
        [&](CWaveFormDef& d) {
            // An edit still in its row reaches the library before the copy.
            test::EditGridCell(d, IDC_WF_WAVEFORM_GRID, 1, 0, "42");
            // The amplitude is a plain edit field outside the grids, so it covers a separate path
            // into the descriptor.
            test::Type(d, IDC_WF_REAL_AMP, "2.5");
            test::Click(d, IDOK);
        },
        [](CMainSheet& s) {
            EXPECT_EQ(Text(s.m_geom, IDC_WAVEFORM), "Current");
            const DescriptorData& desc = TaskelApp()->m_desc;
            // Column 1 of row 0 is the current of the first point, which is where 42 was typed.
            EXPECT_EQ(desc.pTime->waveform[0].front().current, 42.0);
            EXPECT_EQ(desc.pTime->realAmplitude[0], 2.5);
            s.PressButton(PSBTN_CANCEL);
        });
}

TEST_F(WaveformDialogTest, AnAmplitudeThatIsNoNumberStopsOkBeforeAnythingIsCopied) {
    Define(
        [&](CWaveFormDef& d) {
            // The demo's own amplitude is remembered instead of being written into the test as a
            // number.
            const auto before = TaskelApp()->m_desc.pTime->realAmplitude[0];
            test::Type(d, IDC_WF_REAL_AMP, "abc");
            // Cleared just before OK, so a message found afterwards can only come from that click.
            seam::ClearMessages();
            test::Click(d, IDOK);
            EXPECT_FALSE(seam::Texts().empty());
            EXPECT_EQ(TaskelApp()->m_desc.pTime->realAmplitude[0], before);
            // The refused OK left the dialog open, so it still has to be closed for Define to go
            // on.
            test::Click(d, IDCANCEL);
        },
        [](CMainSheet& s) { s.PressButton(PSBTN_CANCEL); });
}

TEST_F(WaveformDialogTest, AnOldLibraryIsReportedAndOkChangesNothing) {
    sqlite3* db = nullptr;
    sqlite3_open(library.c_str(), &db);
    // The replacement table lacks the ID column that CreateWaveformLibrary gives FreqDomain. The
    // dialog reports the old library even though it is opened here for the time domain.
    sqlite3_exec(db, "DROP TABLE FreqDomain; CREATE TABLE FreqDomain(freq, txAngle, waveFormListIndex);", nullptr,
                 nullptr, nullptr);
    // The connection is closed before the program starts, so the dialog does not meet a file still
    // held open by the test.
    sqlite3_close(db);
    Define(
        [&](CWaveFormDef& d) {
            EXPECT_TRUE(seam::WasShown("Old version of Orvath97.mdb Database is being used"));
            // With an old library the dialog still opens, but New is disabled and not even the
            // descriptor's waveform is listed.
            EXPECT_FALSE(d.GetDlgItem(IDC_WF_NEW)->IsWindowEnabled());
            EXPECT_EQ(d.m_listWaveforms.GetCount(), 0);
            // A valid number is typed so that OK is not stopped by the amplitude check; what is
            // tested is that OK closes the dialog without copying it.
            test::Type(d, IDC_WF_REAL_AMP, "7");
            test::Click(d, IDOK);
        },
        [](CMainSheet& s) {
            // This compares with the typed value, so it relies on the demo's amplitude not being 7
            // already.
            EXPECT_NE(TaskelApp()->m_desc.pTime->realAmplitude[0], 7.0);
            s.PressButton(PSBTN_CANCEL);
        });
}

TEST_F(WaveformDialogTest, TheFrequencyDomainHidesTheWindowsAndNarrowsTheWaveformGrid) {
    DescriptorData desc;
    NewDescriptor(desc);
    desc.waveformType = 2;
    // Three frequencies in slot 5; the row, line and phase counts expected below all follow from
    // this 3.
    desc.pFreq->frequencies[5] = {{0, 1}, {50, 1}, {150, 1}};
    desc.combination[0] = 0;
    // The dialog is built directly, without the main sheet, and works on this local descriptor;
    // true selects the frequency domain.
    CWaveFormDef d(library, desc, true, "", "ms");
    // The slot has to be set before DoModal, since the title and the data shown depend on it.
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
        // The grid takes a third of the dialog's outer width, in integer division: a dialog 900
        // wide gives 300.
        EXPECT_EQ(grid.right - grid.left, (outer.right - outer.left) / 3);
        // Three frequencies and the blank row.
        EXPECT_EQ(d.m_gridWaveform.GetNumberRows(), 4);
        EXPECT_EQ(d.m_chartData.cols, 2);
        auto lines = test::ChartLines(d, IDC_WF_CHART);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].legend, "Sum Of Freq");
        EXPECT_EQ(lines[0].colour, RGB(0, 0, 0));
        // The sum is drawn as a sampled curve, so its number of points is independent of the
        // number of frequencies.
        EXPECT_EQ(lines[0].points.size(), 100u);
        EXPECT_TRUE(test::ChartLegendShown(d, IDC_WF_CHART));
        // Each frequency too: f1, f2, f3 in their own colours, the sum last.
        test::Click(d, IDC_WF_PLOT_INDIVIDUAL);
        // The returned lines are a snapshot, so they are fetched again after a click changes the
        // chart.
        lines = test::ChartLines(d, IDC_WF_CHART);
        // One line for each of the three frequencies plus the sum, which comes last and so moves
        // from index 0 to index 3.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].legend, "f1");
        EXPECT_EQ(lines[2].legend, "f3");
        EXPECT_NE(lines[0].colour, RGB(0, 0, 0));
        EXPECT_EQ(lines[3].legend, "Sum Of Freq");
        test::GrabToPng(d, Picture("waveform_definition_frequency_each"));
        // Neither: an empty chart.
        test::Click(d, IDC_WF_PLOT_INDIVIDUAL);
        // Each click toggles its box. Both are off after this one, and the next click turns the
        // sum back on for the picture.
        test::Click(d, IDC_WF_PLOT_SUM);
        EXPECT_TRUE(test::ChartLines(d, IDC_WF_CHART).empty());
        test::Click(d, IDC_WF_PLOT_SUM);
        test::GrabToPng(d, Picture("waveform_definition_frequency"));
        test::Click(d, IDOK);
    });
    d.DoModal();
    EXPECT_TRUE(ran);
    EXPECT_EQ(desc.pFreq->waveformName[5], "Current");
    // The phase arrays are indexed one below the slot, so slot 5 writes to index 4, with one entry
    // per frequency.
    EXPECT_EQ(desc.pFreq->inPhasePos[4].size(), 3u);
}

// ----------------------------------------------------- grid editing

namespace {

// The dialog on slot 1 of a new time-domain descriptor with three points
// and two windows, handed over as "Current".
struct GridEditingTest : WaveformDialogTest {
    // Tests may change this descriptor before calling Run, as the deletion test does.
    DescriptorData desc;
    GridEditingTest() {
        NewDescriptor(desc);
        desc.pTime->waveform[1] = {{0, 0, 0}, {1, 3, 0}, {2, -2, 0}};
        // Each window is two times and a weight, matching the three columns of the windows grid.
        desc.pTime->windows[1] = {{0.5, 0.75, 1}, {1.5, 1.75, 2}};
    }
    // The dialog is always left with Cancel, so whatever Stored finds was written by the grids'
    // own stores and not by OK. An ASSERT that fails in the script returns from the script alone,
    // and Cancel is still clicked.
    void Run(const std::function<void(CWaveFormDef&)>& script) {
        CWaveFormDef d(library, desc, false, "", "ms");
        d.m_nSlot = 1;
        test::QueueModal([&](CWnd&) {
            script(d);
            test::Click(d, IDCANCEL);
        });
        d.DoModal();
    }
    // What the library holds for "Current" now.
    GridRows Stored(bool windows) {
        // Opening the library separately while the dialog is up shows just what has been written
        // so far. The result counts the blank row too, so three points give four rows, and it is
        // indexed row first, unlike the grid: Stored(false)[2][1] is the third point's current.
        WaveformLibrary lib(library);
        lib.PrepareDomain(false);
        lib.SetSelected(lib.FindName("Current"));
        return windows ? lib.LoadWindowGrid() : lib.LoadWaveformGrid();
    }
};

// The blank last row is included, which is why the expected lists end in an empty string; column
// -1 gives the row headings.
std::vector<std::string> Col(const CGridCtrl& g, int c) {
    std::vector<std::string> out;
    for (long r = 0; r < g.GetNumberRows(); ++r) out.push_back(g.QuickGetText(c, r).str());
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

TEST_F(GridEditingTest, GridsShowFiveDecimalsNumberedRowsABlankRowTheirMenuAndWidths) {
    Run([&](CWaveFormDef& d) {
        CGridCtrl& w = d.m_gridWaveform;
        EXPECT_EQ(Col(w, 1), (Strings{"0.00000", "3.00000", "-2.00000", ""}));
        EXPECT_EQ(Col(w, -1), (Strings{"1", "2", "3", ""}));
        EXPECT_EQ(w.QuickGetText(0, -1), CString("Time(ms)"));
        EXPECT_EQ(d.m_gridWindows.QuickGetText(1, -1), CString("Time2 (ms)"));
        // Side headings 20 wide; the windows' weights 70.
        EXPECT_EQ(w.GetColWidth(-1), 20);
        EXPECT_EQ(d.m_gridWindows.GetColWidth(2), 70);
        RECT r{};
        w.GetWindowRect(&r);
        // Two data columns share what the 20-wide heading leaves. In a grid 220 wide each has to
        // be narrower than 100, so both fit.
        EXPECT_LT(w.GetColWidth(0), (r.right - r.left - 20) / 2);
        EXPECT_GT(w.GetColWidth(0), 0);
        const auto menu = d.m_gridWindows.GetMenuItems();
        // The count is asserted first because the entries are then read by index. The numbers are
        // the command ids that the later tests hand to QueueMenuChoice.
        ASSERT_EQ(menu.size(), 12u);
        EXPECT_EQ(menu[1], (std::pair<int, CString>{11000, "Insert N Rows"}));
        EXPECT_EQ(menu[2], (std::pair<int, CString>{7000, ""}));
        EXPECT_EQ(menu[11], (std::pair<int, CString>{14000, "Find Replace"}));
        EXPECT_EQ(d.m_gridWaveform.GetMenuItems(), menu);
    });
}

TEST_F(GridEditingTest, TypingStartsOnlyWithANumbersCharacterAndTheBlankRowGrowsTheGrid) {
    Run([&](CWaveFormDef& d) {
        CGridCtrl& w = d.m_gridWaveform;
        // GotoCell takes the column first: this is the current of the first point.
        w.GotoCell(1, 0);
        // Even the exponent letter may not start an entry, and a refused key leaves the edited
        // flag alone.
        test::GridKey(d, IDC_WF_WAVEFORM_GRID, 'e');
        EXPECT_FALSE(w.IsEditing());
        EXPECT_FALSE(d.m_bWaveformEdited);
        test::GridKey(d, IDC_WF_WAVEFORM_GRID, '-');
        EXPECT_TRUE(w.IsEditing());
        // The key that opened the editor becomes its whole text instead of being added to the old
        // value. The edited flag is set at that moment, before the edit is committed.
        EXPECT_EQ(test::GridEditorText(d, IDC_WF_WAVEFORM_GRID), "-");
        EXPECT_TRUE(d.m_bWaveformEdited);
        w.EndEdit();

        // The first cell of the blank row: a new blank row at once.
        w.GotoCell(0, 3);
        test::GridKey(d, IDC_WF_WAVEFORM_GRID, '4');
        // The grid grows from 4 to 5 rows on the first key, while the 4 is still in the editor;
        // the former blank row gets its number at the same time.
        EXPECT_EQ(w.GetNumberRows(), 5);
        EXPECT_EQ(Col(w, -1), (Strings{"1", "2", "3", "4", ""}));
        w.EndEdit();
        // Not yet stored: the row was not left.
        EXPECT_EQ(Stored(false).size(), 4u);
        // Leaving the row stores the grid and redraws the chart.
        w.GotoCell(0, 2);
        // Going from row 3 to row 2 leaves the edited row, which triggers the store and resets the
        // flag.
        EXPECT_FALSE(d.m_bWaveformEdited);
        EXPECT_EQ(Stored(false).size(), 5u);
        // Four points now, plus three chart rows for each of the two windows: 10.
        EXPECT_EQ(d.m_chartData.rows, 4 + 3 * 2);
        // A move within a row after an edit stores nothing.
        test::EditGridCell(d, IDC_WF_WAVEFORM_GRID, 1, 2, "7");
        // The edit was made in column 1 of row 2, so this changes only the column and the library
        // keeps the old value.
        w.GotoCell(0, 2);
        EXPECT_EQ(Stored(false)[2][1], "-2.00000");
        // A double click opens the cell's editor.
        test::GridDoubleClick(d, IDC_WF_WAVEFORM_GRID, 1, 1);
        EXPECT_TRUE(w.IsEditing());
        w.EndEdit();
    });
}

TEST_F(GridEditingTest, InsertingRowsAtTheClickedRowStoresThemWithWeightOne) {
    Run([&](CWaveFormDef& d) {
        CGridCtrl& g = d.m_gridWindows;
        // On the column heading: at the top.
        test::QueueMenuChoice(1000);
        // Row -1 is the column heading, where there is no clicked data row to insert at.
        test::GridContextMenu(d, IDC_WF_WINDOWS_GRID, 0, -1);
        EXPECT_EQ(Col(g, 0), (Strings{"", "0.50000", "1.50000", ""}));
        // A store gives every empty weight, the blank row's too, "1.0".
        EXPECT_EQ(Col(g, 2), (Strings{"1.0", "1.00000", "2.00000", "1.0"}));
        // The inserted row is stored although its times are empty: the new row, two windows and
        // the blank row.
        EXPECT_EQ(Stored(true).size(), 4u);
        // Three points plus three chart rows for each of three windows, the inserted one included:
        // 12.
        EXPECT_EQ(d.m_chartData.rows, 3 + 3 * 3);

        // "Insert N Rows": 3 at the clicked row; 0, Cancel and more than
        // 100,000 change nothing.
        test::QueueModal([](CWnd& n) {
            // Makes sure the queued script got the row count dialog and not some other window.
            EXPECT_EQ(n.GetDlgItem(IDC_INSERT_ROWS) != nullptr, true);
            CString t;
            n.GetDlgItemText(IDC_INSERT_ROWS, t);
            EXPECT_EQ(t, CString("1"));
            test::GrabToPng(n, Picture("insert_n_rows"));
            test::Type(n, IDC_INSERT_ROWS, "3");
            test::Click(n, IDOK);
        });
        test::QueueMenuChoice(11000);
        test::GridContextMenu(d, IDC_WF_WINDOWS_GRID, 1, 2);
        // The click was on row 2, which held 1.50000. The three new rows go in above it and push
        // it down to row 5, so the grid grows from 4 to 7 rows.
        EXPECT_EQ(Col(g, 0), (Strings{"", "0.50000", "", "", "", "1.50000", ""}));
        EXPECT_EQ(Col(g, -1), (Strings{"1", "2", "3", "4", "5", "6", ""}));
        EXPECT_EQ(Stored(true).size(), 7u);
        for (const char* answer : {"0", "100001", ""}) {
            test::QueueModal([answer](CWnd& n) {
                // Cleared for each answer, so that the check on 100001 cannot be met by an earlier
                // message.
                seam::ClearMessages();
                test::Type(n, IDC_INSERT_ROWS, answer);
                test::Click(n, IDOK);
                // OK closes the dialog for 0 and for an empty field. 100001 is refused with a
                // message, so that dialog needs a Cancel of its own.
                if (std::string(answer) == "100001") {
                    EXPECT_FALSE(seam::Texts().empty());   // refused: still open
                    test::Click(n, IDCANCEL);
                }
            });
            test::QueueMenuChoice(11000);
            test::GridContextMenu(d, IDC_WF_WINDOWS_GRID, 1, 2);
            EXPECT_EQ(g.GetNumberRows(), 7) << answer;
        }
    });
}

TEST_F(GridEditingTest, DeleteTakesTheUpperBlockOfTheLeftmostSelectedColumn) {
    // Each time equals its row index, so the grid shows directly which rows survived a deletion.
    desc.pTime->waveform[1] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}};
    Run([&](CWaveFormDef& d) {
        CGridCtrl& g = d.m_gridWaveform;
        g.ClearSelections();
        // The arguments are first column, first row, last column, last row: column 0, rows 1 to 2.
        g.SelectRange(0, 1, 0, 2);   // the upper block of the leftmost column
        g.SelectRange(0, 4, 0, 5);
        g.SelectRange(1, 0, 1, 0);
        test::QueueMenuChoice(2000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 1, 0);
        // Only rows 1 and 2 are gone. The lower block in rows 4 to 5 and the selection in column 1
        // play no part, so six points become four.
        EXPECT_EQ(Col(g, 0), (Strings{"0.00000", "3.00000", "4.00000", "5.00000", ""}));
        EXPECT_EQ(Col(g, -1), (Strings{"1", "2", "3", "4", ""}));
        EXPECT_EQ(Stored(false).size(), 5u);
        // A block running into the blank row stops above it.
        g.ClearSelections();
        // Row 3 holds 5.00000 and row 4 is the blank row; only row 3 may be deleted.
        g.SelectRange(0, 3, 0, 4);
        test::QueueMenuChoice(2000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 3);
        EXPECT_EQ(Col(g, 0), (Strings{"0.00000", "3.00000", "4.00000", ""}));
        // Only the blank row selected: nothing deleted, still stored.
        test::EditGridCell(d, IDC_WF_WAVEFORM_GRID, 1, 0, "9");
        g.ClearSelections();
        g.SelectRange(0, 3, 1, 3);
        test::QueueMenuChoice(2000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 3);
        EXPECT_EQ(g.GetNumberRows(), 4);
        // The 9 was typed without leaving its row, so finding it in the library proves that the
        // delete command stored the grid although it removed nothing.
        EXPECT_EQ(Stored(false)[0][1], "9.00000");
    });
}

TEST_F(GridEditingTest, CopyCutPasteKeepTheBlankRowBlankAndSortReloadsInOrder) {
    Run([&](CWaveFormDef& d) {
        CGridCtrl& g = d.m_gridWaveform;
        g.ClearSelections();
        // A block of two columns and two rows: (1, 3) and (2, -2).
        g.SelectRange(0, 1, 1, 2);
        test::QueueMenuChoice(3000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 1);
        // Pasted from the row above the blank one: the second line would
        // land in the blank row, which stays blank.
        g.GotoCell(0, 2);
        // The copied block is deselected, leaving the current cell in row 2 as the place to paste.
        g.ClearSelections();
        test::QueueMenuChoice(4000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 2);
        // The first copied line (1, 3) replaces (2, -2) in row 2; the second would fall on row 3,
        // the blank row, and is dropped.
        EXPECT_EQ(Col(g, 0), (Strings{"0.00000", "1.00000", "1.00000", ""}));
        EXPECT_EQ(Col(g, 1), (Strings{"0.00000", "3.00000", "3.00000", ""}));
        EXPECT_EQ(Stored(false)[2][1], "3.00000");

        // A cut empties the cells and stores them as 0.
        g.ClearSelections();
        g.SelectRange(0, 0, 0, 0);
        test::QueueMenuChoice(5000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 0);
        EXPECT_EQ(g.QuickGetText(0, 0), CString(""));

        // Sort: stored and shown again in the sorted query's order.
        test::EditGridCell(d, IDC_WF_WAVEFORM_GRID, 0, 1, "9");
        test::QueueMenuChoice(12000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 1);
        // The times were empty, 9 and 1. The cut cell was stored as 0, so the reload shows it as
        // 0.00000 and puts it first, and the 9 moves behind the 1.
        EXPECT_EQ(Col(g, 0), (Strings{"0.00000", "1.00000", "9.00000", ""}));
        // Sorting stores before it reloads, so no edit is pending afterwards.
        EXPECT_FALSE(d.m_bWaveformEdited);
    });
}

TEST_F(GridEditingTest, FindAndReplaceChangeTheGridButStoreNothingByThemselves) {
    Run([&](CWaveFormDef& d) {
        CGridCtrl& g = d.m_gridWaveform;
        g.GotoCell(0, 0);
        test::QueueModal([&](CWnd& f) {
            // The cell shows -2.00000, so the search text matches only a part of it.
            test::Type(f, IDC_GRID_FIND_WHAT, "-2.0");
            test::Click(f, IDOK);
            // Checked while the find dialog is still open: the grid's current cell moves with the
            // search.
            EXPECT_EQ(g.GetCurrentRow(), 2);
            test::Click(f, IDCANCEL);
        });
        test::QueueMenuChoice(13000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 0);
        test::QueueModal([&](CWnd& f) {
            test::Type(f, IDC_GRID_FIND_WHAT, "3.0");
            test::Type(f, IDC_GRID_REPLACE_WITH, "4.0");
            test::Click(f, IDC_GRID_REPLACE_ALL);
            test::Click(f, IDCANCEL);
        });
        test::QueueMenuChoice(14000);
        test::GridContextMenu(d, IDC_WF_WAVEFORM_GRID, 0, 0);
        // Putting 4.0 in place of the matched part of 3.00000 keeps the remaining zeros and gives
        // 4.00000.
        EXPECT_EQ(g.QuickGetText(1, 1), CString("4.00000"));
        // Replace changes the grid text alone; the library still has the old value.
        EXPECT_EQ(Stored(false)[1][1], "3.00000");
    });
}

TEST_F(WaveformDialogTest, OkEndsAnOpenEditAndStoresItBeforeCopying) {
    Define(
        [&](CWaveFormDef& d) {
            // Column 2 of row 0 is the weight of the first window.
            d.m_gridWindows.GotoCell(2, 0);
            test::GridKey(d, IDC_WF_WINDOWS_GRID, '5');
            test::GridKey(d, IDC_WF_WINDOWS_GRID, '.');
            test::GridKey(d, IDC_WF_WINDOWS_GRID, '5');
            // Makes sure OK really meets an open editor holding 5.5; with the edit already ended
            // the test would prove nothing.
            ASSERT_TRUE(d.m_gridWindows.IsEditing());
            test::Click(d, IDOK);
        },
        [](CMainSheet& s) {
            EXPECT_EQ(TaskelApp()->m_desc.pTime->windows[0].front().weight, 5.5);
            s.PressButton(PSBTN_CANCEL);
        });
}

// The program as the README starts it: in (a copy of) examples/demo, on
// DEMO.DSC named relative to it. Its library is that folder's Taskel.mdb,
// and "Define..." opens Waveform Definition on it.
TEST(TaskelInTheDemoFolder, DefineOpensTheDemosOwnLibrary) {
    kst::test::TempDir dir, profile;
    test::SetProfileFolder(profile.path().string());
    seam::ClearMessages();
    const fs::path demo = dir.path() / "demo";
    fs::copy(KST_DEMO_DIR, demo, fs::copy_options::recursive);
    // The current folder belongs to the whole process, so it is saved here and put back for the
    // tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(demo);
    // The destructor restores the folder on every way out, including an early return. It is
    // declared after dir, so the process leaves the temporary folder before dir is destroyed.
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};

    CTaskel1App app;
    // A bare file name, which resolves only because the current folder is already the demo copy.
    app.m_args = {CString("DEMO.DSC")};
    bool opened = false;
    test::QueueModal([&](CWnd& w) {
        auto& s = static_cast<CMainSheet&>(w);
        // Unlike in Define, nothing sets the library path here, so this checks the path the
        // program found by itself.
        EXPECT_EQ(fs::path(TaskelApp()->m_strDatabasePath.str()), fs::current_path() / "Taskel.mdb");
        s.SetActivePage(2);
        test::QueueModal([&](CWnd& dw) {
            auto& d = static_cast<CWaveFormDef&>(dw);
            opened = true;
            // The demo's library holds nothing yet: the descriptor's own
            // waveform is handed over as Current and selected.
            ASSERT_EQ(d.m_listWaveforms.GetCount(), 1);
            EXPECT_EQ(d.m_lib.SelectedName(), "Current");
            const DescriptorData& desc = TaskelApp()->m_desc;
            EXPECT_EQ(d.m_gridWindows.GetNumberRows(), static_cast<long>(desc.pTime->windows[0].size()) + 1);
            EXPECT_EQ(test::ChartLines(d, IDC_WF_CHART).size(), 1 + desc.pTime->windows[0].size());
            test::Click(d, IDCANCEL);
        });
        test::Click(s.m_geom, IDC_DEFINE_WAVEFORM);
        // Runs after the dialog has closed and ends the sheet, so that InitInstance can return.
        s.PressButton(PSBTN_CANCEL);
    });
    app.InitInstance();
    EXPECT_TRUE(opened);
    // Messages were cleared before the start, so this covers the whole run: opening the empty
    // library must not raise a message.
    EXPECT_TRUE(seam::Texts().empty());
    // The hand-over reached the demo folder's library.
    WaveformLibrary lib((demo / "Taskel.mdb").string());
    // The entry survives although both the dialog and the sheet were cancelled.
    lib.PrepareDomain(false);
    EXPECT_EQ(lib.Names(), std::vector<std::string>{"Current"});
}
