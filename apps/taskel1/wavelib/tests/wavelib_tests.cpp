// The waveform library against temporary copies of an empty library: the
// hand-over as "Current", selection by the Geometry page's name, the grid
// and amplitude stores, New/Save As/Delete, the copy into a slot, the
// generation check, bad grid text, and the chart's data.
#include "apps/taskel1/wavelib/WaveLib.h"

#include "mfc/seam.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

using namespace taskel1;

namespace {

// Gives each test a library of its own in a temporary directory, so tests can drop tables or
// delete entries without touching one another. dir is declared before path because path's
// initializer calls it. The messages are cleared at the end so that a later comparison of the
// whole message list holds only what the test itself caused.
struct Lib {
    kst::test::TempDir dir;
    std::string path = dir.file("Taskel.mdb");
    Lib() {
        EXPECT_TRUE(CreateWaveformLibrary(path));
        mfc::seam::ClearMessages();
    }
    // Runs SQL on the file through a connection of its own, past the library's data sets.
    // sqlite3_exec takes several statements divided by semicolons, so one call can drop a table
    // and create it again.
    void Exec(const char* sql) const {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Returns the first column of the first row, which for a count(*) is the count. A statement
    // that cannot be prepared leaves st null; stepping it gives no row and the result is -1, so a
    // mistyped query cannot pass for an expected 0.
    long Count(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
};

// Fills slot 0 only: three points rising from 0 to 2 and back, two windows with weights 1 and 2,
// and a real amplitude. Tests that use another slot find there what NewDescriptor left.
DescriptorData Desc() {
    DescriptorData d;
    NewDescriptor(d);
    d.pTime->waveform[0] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    d.pTime->windows[0] = {{0.5, 0.7, 1}, {1.0, 1.5, 2}};
    d.pTime->realAmplitude[0] = 3.5;
    return d;
}

// Opens the library for the slot as the dialog does.
std::unique_ptr<WaveformLibrary> Open(const Lib& lib, const DescriptorData& d, int slot, const std::string& name,
                                      bool freq = false) {
    auto w = std::make_unique<WaveformLibrary>(lib.path);
    EXPECT_TRUE(w->CheckDatabaseVersion());
    // The data sets are made here, so this has to come before the hand-over, which stores through
    // them.
    w->PrepareDomain(freq);
    w->StoreCurrentWaveform(d, slot, name);
    // The hand-over only sets m_strSelectedName; the selection is made here. FindName gives -1 for
    // a name without an entry, and SetSelected keeps that as no selection.
    w->SetSelected(w->FindName(w->m_strSelectedName));
    return w;
}

// Lets a braced list stand inside the EXPECT and ASSERT macros as one argument of the grids' own
// type.
GridRows Rows(std::initializer_list<std::vector<std::string>> rows) { return GridRows(rows); }

} // namespace

TEST(WaveLib, ASlotWithoutANameIsHandedOverAsCurrentAndReplacedNextTime) {
    Lib lib;
    DescriptorData d = Desc();
    auto w = Open(lib, d, 0, "");
    ASSERT_EQ(w->SelectedName(), "Current");
    EXPECT_EQ(w->m_dRealAmp, 3.5);
    EXPECT_EQ(w->m_strAmpUnits, "amp/m");
    // Cells come back with five decimals whatever was stored, and the blank entry row follows the
    // three points.
    EXPECT_EQ(w->LoadWaveformGrid(), Rows({{"0.00000", "0.00000"}, {"1.00000", "2.00000"}, {"2.00000", "0.00000"}, {"", ""}}));
    EXPECT_EQ(w->LoadWindowGrid(), Rows({{"0.50000", "0.70000", "1.00000"}, {"1.00000", "1.50000", "2.00000"}, {"", "", ""}}));
    const std::int32_t first = w->GetSelectedWaveformId();

    // The slot is changed between the two hand-overs, so that the second one can be told from the
    // first: one window is left, which with the blank row makes two grid rows.
    d.pTime->windows[0].pop_back();
    w = Open(lib, d, 0, "Current");
    EXPECT_EQ(w->Names(), std::vector<std::string>{"Current"});
    // The replaced entry has another id although its name is the same, so an id must not be kept
    // across a hand-over.
    EXPECT_NE(w->GetSelectedWaveformId(), first);
    EXPECT_EQ(w->LoadWindowGrid().size(), 2u);
    EXPECT_TRUE(mfc::seam::Texts().empty());
}

TEST(WaveLib, TheGeometryNameSelectsItsEntryAndOkCopiesTheLibrarysWaveform) {
    Lib lib;
    DescriptorData d = Desc();
    auto w = Open(lib, d, 0, "");
    // A named variable is needed because AddWaveform takes the windows by non-const reference and
    // writes the default weights into them.
    GridRows windows = Rows({{"1", "2", ""}, {"3", "4", "5"}, {"", "", ""}});
    ASSERT_TRUE(w->AddWaveform("Pulse", Rows({{"0", "1"}, {"", ""}}), windows));
    EXPECT_EQ(windows[0][2], "1.0");   // empty weights, the blank row's too
    EXPECT_EQ(windows[2][2], "1.0");

    // Named after the entry: selected, nothing handed over.
    d.pTime->waveformName[3] = "pulse";
    w = Open(lib, d, 3, "Pulse");
    EXPECT_EQ(w->SelectedName(), "Pulse");
    std::string geometry = "Pulse";
    w->CopyToDescriptor(d, 3, geometry);
    EXPECT_EQ(d.pTime->waveform[3].size(), 1u);
    ASSERT_EQ(d.pTime->windows[3].size(), 2u);   // the blank row never stored
    EXPECT_EQ(d.pTime->windows[3][0].weight, 1.0);
    EXPECT_EQ(d.pTime->windows[3][1].weight, 5.0);
    // Position tables start at slot 1, so slot 3 uses channelPos[2]. It gets one position for each
    // copied window, here two.
    EXPECT_EQ(d.pTime->channelPos[2].size(), 2u);
    // The slot takes the library's spelling in place of its own "pulse".
    EXPECT_EQ(d.pTime->waveformName[3], "Pulse");

    // Named after no entry: nothing selected and OK keeps the slot's tables.
    DescriptorData e = Desc();
    // Slot 1 uses channelPos[0]. The values 4 and 5 serve as marks that must still be there after
    // a copy with nothing selected.
    e.pTime->channelPos[0] = {4, 5};
    w = Open(lib, e, 1, "Elsewhere");
    EXPECT_EQ(w->Selected(), -1);
    // Set after the hand-over, which takes the slot's own amplitudes and would overwrite it. The
    // copy below has to store it even though no waveform is selected.
    w->m_dNominalAmp = 9;
    geometry = "Elsewhere";
    const auto before = e.pTime->waveform[1];
    w->CopyToDescriptor(e, 1, geometry);
    EXPECT_EQ(geometry, "Elsewhere");
    EXPECT_EQ(e.pTime->channelPos[0], (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(e.pTime->waveform[1].size(), before.size());
    EXPECT_EQ(e.pTime->nominalAmplitude[1], 9.0);

    // "current" in lower case hands nothing over and finds "Current".
    const long rows = lib.Count("SELECT count(*) FROM TimeOneComp");
    w = Open(lib, d, 0, "current");
    EXPECT_EQ(w->SelectedName(), "Current");
    EXPECT_EQ(lib.Count("SELECT count(*) FROM TimeOneComp"), rows);
}

TEST(WaveLib, SharedSlotZeroResizesAllNinePositionTables) {
    Lib lib;
    DescriptorData d = Desc();
    d.combination[0] = 1;
    d.pTime->windows[0].clear();
    for (int i = 0; i < 12; ++i) d.pTime->windows[0].push_back({double(i), double(i) + 0.5, 1});
    // One known position in each table shows both halves of the resizing: with 12 windows the 7
    // stays in front and the eleven new places are 0.
    for (auto& t : d.pTime->channelPos) t = {7};
    auto w = Open(lib, d, 0, "");
    std::string geometry;
    w->CopyToDescriptor(d, 0, geometry);
    EXPECT_EQ(geometry, "Current");
    for (const auto& t : d.pTime->channelPos) {
        ASSERT_EQ(t.size(), 12u);
        EXPECT_EQ(t[0], 7);
        EXPECT_EQ(t[11], 0);
    }
}

TEST(WaveLib, NamesWithQuotesAreAddedFoundAndDeletedAndBadNamesRefused) {
    Lib lib;
    DescriptorData d = Desc();
    auto w = Open(lib, d, 0, "");
    GridRows none;
    // The name holds what could upset a query built from text: a single quote ends an SQL literal,
    // and % and _ are wildcards in LIKE. With its 294 characters it is also longer than a
    // 255-character text field would take.
    const std::string odd = "O'Brien \"50%\"_" + std::string(280, 'x');
    ASSERT_TRUE(w->IsNewNameValid(odd));
    ASSERT_TRUE(w->AddWaveform(odd, Rows({{"77", "1"}, {"", ""}}), none));
    EXPECT_EQ(w->SelectedName(), odd);
    // One point and the blank row: the point was stored under the long name's entry and is found
    // again through it.
    EXPECT_EQ(w->LoadWaveformGrid().size(), 2u);

    mfc::seam::ClearMessages();
    EXPECT_FALSE(w->IsNewNameValid(""));
    EXPECT_FALSE(w->IsNewNameValid("CURRENT"));
    // Both refusals are reported, in the order of the calls. The second shows that the comparison
    // ignores case while the message repeats the name as it was typed.
    EXPECT_EQ(mfc::seam::Texts(), (std::vector<std::string>{"Error:  can't save as a blank name",
                                                            "\" CURRENT \", already exists in waveForm Name List"}));
    // As a pattern "%" would match both entries of the list; it is valid because names are
    // compared as plain text.
    EXPECT_TRUE(w->IsNewNameValid("%"));

    // Delete: the entry, its points; the next entry (here the first) selected.
    ASSERT_TRUE(w->DeleteSelected());
    EXPECT_EQ(w->Names(), std::vector<std::string>{"Current"});
    EXPECT_EQ(w->SelectedName(), "Current");
    EXPECT_EQ(lib.Count("SELECT count(*) FROM WaveFormList"), 1);
    // The time 77 occurs only in the deleted waveform, so the count shows that its points went
    // with the entry.
    EXPECT_EQ(lib.Count("SELECT count(*) FROM TimeOneComp WHERE time = 77"), 0);
    // Deleting the last remaining entry leaves no selection, and the grid is then just the blank
    // row.
    ASSERT_TRUE(w->DeleteSelected());
    EXPECT_EQ(w->Selected(), -1);
    EXPECT_EQ(w->LoadWaveformGrid(), Rows({{"", ""}}));
}

TEST(WaveLib, SaveAsStoresIntoItsOwnEntryAndRefusesAnotherEntrysName) {
    Lib lib;
    DescriptorData d = Desc();
    auto w = Open(lib, d, 0, "");
    GridRows none;
    ASSERT_TRUE(w->AddWaveform("B", Rows({{"5", "5"}, {"", ""}}), none));
    // AddWaveform selected "B", so the selection has to go back before Save As can store into
    // "Current".
    w->SetSelected(w->FindName("Current"));
    GridRows windows = Rows({{"", "", ""}});
    // The name differs from the selected entry's only in case, which counts as the entry's own
    // name: its points are replaced and no entry is added.
    EXPECT_TRUE(w->SaveAs("current", Rows({{"9", "9"}, {"", ""}}), windows));
    EXPECT_EQ(w->LoadWaveformGrid(), Rows({{"9.00000", "9.00000"}, {"", ""}}));

    mfc::seam::ClearMessages();
    EXPECT_FALSE(w->SaveAs("b", Rows({{"1", "1"}, {"", ""}}), windows));
    EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"\" b \", already exists in waveForm Name List"});
    // A refused Save As must write nothing, neither into the selected entry here nor, as checked
    // next, into the entry whose name was asked for.
    EXPECT_EQ(w->LoadWaveformGrid(), Rows({{"9.00000", "9.00000"}, {"", ""}}));
    w->SetSelected(w->FindName("B"));
    EXPECT_EQ(w->LoadWaveformGrid(), Rows({{"5.00000", "5.00000"}, {"", ""}}));

    EXPECT_TRUE(w->SaveAs("C", Rows({{"2", "2"}, {"", ""}}), windows));
    EXPECT_EQ(w->SelectedName(), "C");
    // The new entry stands at its sorted place and not at the end, so an index taken before an
    // addition may name another entry afterwards.
    EXPECT_EQ(w->Names(), (std::vector<std::string>{"B", "C", "Current"}));
}

TEST(WaveLib, GridTextThatIsNoFiniteNumberIsStoredAsZero) {
    // Conversion stops at the first character that does not fit, so "1,5" gives 1. "1e400"
    // overflows to infinity and "nan" parses as not a number; both become 0. Leading blanks are
    // skipped.
    const std::vector<std::pair<std::string, double>> cases{
        {"abc", 0}, {"1,5", 1}, {"1e400", 0}, {"nan", 0}, {"", 0}, {"-2.5e-3", -2.5e-3}, {" 7", 7}};
    for (const auto& [text, want] : cases) EXPECT_EQ(GridNumber(text), want) << text;
    EXPECT_EQ(FieldNumber(mfc::COleVariant::Null()), 0.0);
    // Unlike a grid cell, a field that holds text is not converted, even when the text reads as a
    // number.
    EXPECT_EQ(FieldNumber(mfc::COleVariant("12")), 0.0);
}

TEST(WaveLib, AmplitudesAreStoredForTheSelectedWaveformOnly) {
    Lib lib;
    DescriptorData d = Desc();
    auto w = Open(lib, d, 0, "");
    w->m_dRealAmp = 2.25;
    w->SaveRealAmplitude();
    // A second save must replace the first row; a plain insert would make the count 2.
    w->SaveRealAmplitude();
    EXPECT_EQ(lib.Count("SELECT count(*) FROM RealAmp WHERE realAmp = 2.25"), 1);
    w->SetSelected(-1);
    w->SaveNominalAmplitude();
    // Without a selection there is no entry to store the amplitude under, so no row is written.
    EXPECT_EQ(lib.Count("SELECT count(*) FROM NominalAmp"), 0);
}

TEST(WaveLib, AnOldOrUnreadableLibraryIsReportedAndChangesNothing) {
    Lib lib;
    // FreqDomain is made again with other columns while the rest of the library stays as created;
    // this difference alone makes the check fail.
    lib.Exec("DROP TABLE FreqDomain; CREATE TABLE FreqDomain(freq, txAngle, waveFormListIndex);");
    WaveformLibrary old(lib.path);
    EXPECT_FALSE(old.CheckDatabaseVersion());
    EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"Old version of Orvath97.mdb Database is being used"});
    // Without data sets the copy stores only the amplitudes.
    DescriptorData d = Desc();
    const auto waveform = d.pTime->waveform[0];
    std::string geometry = "x";
    old.m_dRealAmp = 5;
    old.StoreCurrentWaveform(d, 0, "");
    old.CopyToDescriptor(d, 0, geometry);
    // The name is written only when a waveform was copied, so the caller's "x" has to survive.
    EXPECT_EQ(geometry, "x");
    EXPECT_EQ(d.pTime->waveform[0].size(), waveform.size());

    // A missing file: its description, then the queries fail on their own.
    mfc::seam::ClearMessages();
    kst::test::TempDir dir;
    WaveformLibrary missing(dir.file("none.mdb"));
    // Only an old library gives false. A file that cannot be found passes the check after its
    // message, so true does not mean that the file exists.
    EXPECT_TRUE(missing.CheckDatabaseVersion());
    missing.PrepareDomain(false);
    EXPECT_TRUE(missing.Names().empty());
    missing.StoreCurrentWaveform(d, 0, "");
    EXPECT_EQ(missing.Selected(), -1);
    ASSERT_FALSE(mfc::seam::Texts().empty());
    EXPECT_NE(mfc::seam::Texts()[0].find("Could not find file"), std::string::npos);
    EXPECT_EQ(mfc::seam::Texts()[1], "Could not update connection");
    // SQLite's plain open creates a file that is missing, so the library must not leave an empty
    // one behind after the failed queries.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.mdb")));

    // NULL fields read as 0 and an empty name.
    lib.Exec("INSERT INTO WaveFormList(Description, Type) VALUES(NULL, 8);"
             "INSERT INTO TimeOneComp VALUES(NULL, NULL, 1);");
    WaveformLibrary nulls(lib.path);
    nulls.PrepareDomain(false);
    EXPECT_EQ(nulls.Names(), std::vector<std::string>{""});
}

// ------------------------------------------------------------------ chart

namespace {

// Plots the given grids as the entry "Current". The windows are taken by value because saving them
// writes default weights into the grid.
std::unique_ptr<WaveformLibrary> Plotted(const Lib& lib, ChartData& chart, const GridRows& points, GridRows windows,
                                         bool freq = false, bool indiv = false, bool sum = true) {
    DescriptorData d = Desc();
    d.waveformType = freq ? 2 : 1;
    auto w = Open(lib, d, 0, "", freq);
    // The hand-over has already stored Desc's points and selected "Current"; saving now replaces
    // them, so the chart shows only the test's own rows.
    w->SaveWaveformGrid(points);
    if (!freq) w->SaveWindowGrid(windows);
    w->PlotWaveform(chart, indiv, sum, "ms", 400, 200);
    return w;
}

} // namespace

TEST(WaveChart, PointsAndWindowsFillTheirColumnsWithNullsBetween) {
    Lib lib;
    ChartData c;
    Plotted(lib, c, Rows({{"0", "1"}, {"1", "1"}, {"2", "1"}, {"3", "1"}, {"", ""}}),
            Rows({{"0", "1", ""}, {"2", "3", ""}, {"", "", ""}}));
    // Columns go in pairs, x then y: 1 and 2 hold the signal, 3 and 4 the windows. The signal's
    // four points end at row 4. The first window takes rows 1 and 2, the second rows 4 and 5, and
    // the null in row 3 keeps the two bars from being joined.
    ASSERT_EQ(c.rows, 10);
    ASSERT_EQ(c.cols, 4);
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(c.IsNull(r, 1), r >= 5) << r;
        EXPECT_EQ(c.IsNull(r, 2), r >= 5) << r;
        EXPECT_EQ(c.IsNull(r, 3), r == 3 || r >= 6) << r;
    }
    // A flat signal: bars at -10 then +10.
    EXPECT_EQ(c.At(1, 4), -10.0);
    EXPECT_EQ(c.At(4, 4), 10.0);
    // A series is found by its odd column, the x one. The signal's legend carries the amplitude's
    // unit, the windows' legend the time unit given to PlotWaveform.
    EXPECT_EQ(c.FindSeries(1)->legend, "Signal (amp/m)");
    EXPECT_EQ(c.FindSeries(3)->legend, "Windows (ms)");
    EXPECT_EQ(c.FindSeries(3)->penWidth, 30.0f);
    EXPECT_EQ(c.plotRight, 400 * 11.175f);

    ChartData r;
    Lib lib2;
    Plotted(lib2, r, Rows({{"0", "-2"}, {"1", "3"}, {"", ""}}), Rows({{"0", "1", ""}, {"", "", ""}}));
    // The bar lies below zero by 0.07 of the signal's spread: from -2 to 3 is 5, and 5 times 0.07
    // is 0.35.
    EXPECT_NEAR(r.At(1, 4), -0.35, 1e-7);
    // Exact equality holds only if the factor is a float widened to double before the product.
    // 0.07f is slightly more than 0.07, which is why the check above needs its tolerance.
    EXPECT_EQ(r.At(1, 4), -static_cast<double>(0.07f) * 5);

    ChartData e;
    Lib lib3;
    Plotted(lib3, e, Rows({{"", ""}}), Rows({{"0", "1", ""}, {"", "", ""}}));
    // With no point in the grid the spread is 19999999999.98, which puts the bar near -1.4e9; a
    // tolerance of 1 is small at that size.
    EXPECT_NEAR(e.At(1, 4), -static_cast<double>(0.07f) * 19999999999.98, 1);
}

TEST(WaveChart, FrequenciesGiveTheirSinesAndTheirMean) {
    Lib lib;
    ChartData c;
    Plotted(lib, c, Rows({{"0", "1"}, {"50", "1"}, {"150", "1"}, {"", ""}}), {}, true, true, true);
    ASSERT_EQ(c.rows, 100);
    // Three frequencies with two columns each, and two more for the sum.
    ASSERT_EQ(c.cols, 8);
    double x = 0;
    for (int i = 1; i <= 100; ++i) {
        // x is built up by repeated addition, as in this loop. Computing it as (i - 1) * 0.01
        // could differ in the last bits and fail the exact comparison.
        EXPECT_EQ(c.At(i, 1), x);
        EXPECT_EQ(c.At(i, 2), 0.0);
        // Frequencies count relative to the lowest one above zero: 50 runs through one period over
        // the 100 rows and 150 through three. The frequency 0 gives a flat zero in column 2.
        EXPECT_NEAR(c.At(i, 4), std::sin(2 * M_PI * x), 1e-12);
        EXPECT_NEAR(c.At(i, 6), std::sin(6 * M_PI * x), 1e-12);
        // The sum is divided by 3, so the zero frequency counts in the mean although it adds
        // nothing.
        EXPECT_NEAR(c.At(i, 8), (std::sin(2 * M_PI * x) + std::sin(6 * M_PI * x)) / 3, 1e-12);
        x += 0.01;
    }
    EXPECT_EQ(c.FindSeries(7)->legend, "Sum Of Freq");
    EXPECT_TRUE(c.FindSeries(7)->black);
    EXPECT_EQ(c.FindSeries(5)->legend, "f3");
    EXPECT_TRUE(c.legend);

    // Plots n frequencies, 10, 20 and so on, from a new library without the sum, to find where the
    // legend is dropped: seven series still show it, eight do not.
    auto legendFor = [](int n) {
        Lib l;
        GridRows rows;
        for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i * 10), "1"});
        rows.push_back({"", ""});
        ChartData ch;
        Plotted(l, ch, rows, {}, true, true, false);
        return ch.legend;
    };
    EXPECT_TRUE(legendFor(7));
    EXPECT_FALSE(legendFor(8));

    ChartData off;
    Lib l2;
    Plotted(l2, off, Rows({{"50", "1"}, {"", ""}}), {}, true, false, false);
    // With neither the single curves nor the sum wanted, the grid is set to no rows and no
    // columns.
    EXPECT_EQ(off.rows, 0);
    EXPECT_EQ(off.cols, 0);
}

TEST(WaveLib, TheDemosLibraryIsAnEmptyLibraryOfThisGeneration) {
    // Through a copy: the demo's file stays as it is.
    kst::test::TempDir dir;
    const std::string copy = dir.file("Taskel.mdb");
    // The path is joined by the compiler from two adjacent literals, so KST_DEMO_DIR has to be
    // defined as a quoted string.
    std::filesystem::copy_file(KST_DEMO_DIR "/Taskel.mdb", copy);
    WaveformLibrary w(copy);
    mfc::seam::ClearMessages();
    EXPECT_TRUE(w.CheckDatabaseVersion());
    EXPECT_TRUE(mfc::seam::Texts().empty());
    w.PrepareDomain(false);
    EXPECT_TRUE(w.Names().empty());
    w.PrepareDomain(true);
    EXPECT_TRUE(w.Names().empty());
}

TEST(WaveLib, TheDataSetsStatisticsWorkOnAQuerysResult) {
    Lib lib;
    // The rows are stored out of time order, one has a NULL value, and the last belongs to
    // waveform 2. Three records in the order 1, 2, 3 are therefore expected for waveform 1.
    lib.Exec("INSERT INTO TimeOneComp VALUES(3, 30, 1), (1, NULL, 1), (2, -6, 1), (9, 9, 2);");
    CGDaoData set(mfc::CString(lib.path.c_str()), mfc::CString(), 1);
    set.SetDataAccessMode(1);
    set.SetQueryName("timeOneCompAndIndexFromIndexSorted");
    set.SetQueryParameter(0, mfc::COleVariant(mfc::LONG{1}));
    ASSERT_EQ(set.UpdateConnection(0, 1), 1);
    EXPECT_EQ(set.GetRecordCount(), 3);
    EXPECT_EQ(set.GetFieldCount(), 2);
    EXPECT_EQ(set.GetFieldIndex("comp1"), 1);
    EXPECT_EQ(set.GetFieldMinimum(0), 1.0);
    EXPECT_EQ(set.GetFieldMaximum(0), 3.0);
    EXPECT_EQ(set.GetFieldAverage(0), 2.0);
    EXPECT_EQ(set.GetFieldMinimum(1), -6.0);
    // Records count from 0, so the third one holds the largest time.
    EXPECT_EQ(set.GetFieldValue(0, 2).dblVal, 3.0);

    set.SetQueryName("NoSuchQuery");
    // After a failed query the earlier result must be gone too: no record set and a count of 0, so
    // old rows cannot be taken for the new query's.
    EXPECT_EQ(set.UpdateConnection(0, 1), 0);
    EXPECT_EQ(set.GetRecordset(), nullptr);
    EXPECT_EQ(set.GetRecordCount(), 0);
}
