/*
 * Edits the waveforms of one domain's library in grids and copies the chosen one into a descriptor
 * slot on OK. Cell texts go from a grid through ReadGrid into m_lib, and LoadGrids brings them
 * back; PlotWaveform has the library compute m_chartData, which ShowChart then puts into the
 * control. One edited flag per grid marks rows not yet stored, and loading_ mutes the grid events
 * that filling a grid causes. Edits reach the library while the dialog is open, but the chosen
 * waveform is copied to the slot in OnOK alone. When the library's version check fails,
 * m_bNoLibrary turns the handlers that would use the library away.
 */
#include "apps/taskel1/WaveFormDef.h"

#include "apps/taskel1/Resources.h"

#include "mfc/msgbox.h"

#include <algorithm>

using namespace mfc;
using namespace taskel1;

// ------------------------------------------------------------ name dialog

CNewWaveFormNameDlg::CNewWaveFormNameDlg(CWnd* parent) : CDialog(IDD_WAVEFORM_NAME, parent) {}

void CNewWaveFormNameDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_WAVEFORM_NAME, m_strWaveformName); }

// ------------------------------------------------------- insert n rows

CInsertNRows::CInsertNRows(CWnd* parent) : CDialog(IDD_INSERT_N_ROWS, parent) {}

void CInsertNRows::DoDataExchange(CDataExchange* pDX) {
    // Zero passes the range check too; the menu command that opens this dialog then inserts
    // nothing, since it asks for at least 1.
    DDX_Text(pDX, IDC_INSERT_ROWS, m_nRows);
    // Each row is made at once: a bound keeps a slip of the finger from
    // making millions.
    DDV_MinMaxInt(pDX, m_nRows, 0, kMostInsertedRows);
}

// ------------------------------------------------------ definition dialog

BEGIN_MESSAGE_MAP(CWaveFormDef, CDialog)
ON_BN_CLICKED(IDC_WF_NEW, OnNew)
ON_BN_CLICKED(IDC_WF_SAVE_AS, OnSaveAs)
ON_BN_CLICKED(IDC_WF_DELETE, OnDelete)
ON_LBN_SELCHANGE(IDC_WF_LIST, OnSelchangeWaveformList)
ON_BN_CLICKED(IDC_WF_PLOT_INDIVIDUAL, OnPlotOption)
ON_BN_CLICKED(IDC_WF_PLOT_SUM, OnPlotOption)
ON_EN_KILLFOCUS(IDC_WF_REAL_AMP, OnKillfocusRealAmp)
ON_EN_KILLFOCUS(IDC_WF_NOMINAL_AMP, OnKillfocusNominalAmp)
ON_NOTIFY(GN_SETUP, IDC_WF_WAVEFORM_GRID, OnGridSetup)
ON_NOTIFY(GN_SETUP, IDC_WF_WINDOWS_GRID, OnGridSetup)
ON_NOTIFY(GN_CELLCHANGE, IDC_WF_WAVEFORM_GRID, OnGridCellChange)
ON_NOTIFY(GN_CELLCHANGE, IDC_WF_WINDOWS_GRID, OnGridCellChange)
ON_NOTIFY(GN_CHARDOWN, IDC_WF_WAVEFORM_GRID, OnGridCharDown)
ON_NOTIFY(GN_CHARDOWN, IDC_WF_WINDOWS_GRID, OnGridCharDown)
ON_NOTIFY(GN_DCLICKED, IDC_WF_WAVEFORM_GRID, OnGridDClicked)
ON_NOTIFY(GN_DCLICKED, IDC_WF_WINDOWS_GRID, OnGridDClicked)
ON_NOTIFY(GN_EDITSTART, IDC_WF_WAVEFORM_GRID, OnGridEditStart)
ON_NOTIFY(GN_EDITSTART, IDC_WF_WINDOWS_GRID, OnGridEditStart)
ON_NOTIFY(GN_EDITFINISH, IDC_WF_WAVEFORM_GRID, OnGridEditFinish)
ON_NOTIFY(GN_EDITFINISH, IDC_WF_WINDOWS_GRID, OnGridEditFinish)
ON_NOTIFY(GN_MENUCOMMAND, IDC_WF_WAVEFORM_GRID, OnGridMenuCommand)
ON_NOTIFY(GN_MENUCOMMAND, IDC_WF_WINDOWS_GRID, OnGridMenuCommand)
END_MESSAGE_MAP()

CWaveFormDef::CWaveFormDef(const std::string& databasePath, DescriptorData& desc, bool frequencyDomain,
                           const std::string& geometryName, const std::string& timeUnits, CWnd* parent)
    : CDialog(IDD_WAVEFORM_DEFINITION, parent),
      m_strGeometryName(geometryName),
      m_lib(databasePath),
      desc_(desc),
      freq_(frequencyDomain),
      timeUnits_(timeUnits) {}

CWaveFormDef::~CWaveFormDef() = default;

namespace {

// The choices of the units box, which is shown in the time domain only.
const char* const kUnits[] = {"amp/m", "nanoVolts", "nV/amp", "%", "ppt", "ppm", "nV/amp/m^2", "Wb/m^2"};

// Indexed by m_nSlot, in the same order as the descriptor's slots: entry 0 is for all
// combinations, and slot 5, for example, gives the title for Ty Ry.
const char* const kTitles[] = {"Waveform Definition for all T/R combinations",
                               "Waveform Definition for Tx Rx", "Waveform Definition for Tx Ry",
                               "Waveform Definition for Tx Rz", "Waveform Definition for Ty Rx",
                               "Waveform Definition for Ty Ry", "Waveform Definition for Ty Rz",
                               "Waveform Definition for Tz Rx", "Waveform Definition for Tz Ry",
                               "Waveform Definition for Tz Rz"};

} // namespace

// The two amplitudes are bound straight to the library's members, so each UpdateData(TRUE) changes
// them in m_lib and the Save calls that follow need no arguments. The units go through
// m_strAmpUnits instead and reach the library in OnOK.
void CWaveFormDef::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_WF_LIST, m_listWaveforms);
    DDX_Control(pDX, IDC_WF_WINDOWS_GRID, m_gridWindows);
    DDX_Control(pDX, IDC_WF_WAVEFORM_GRID, m_gridWaveform);
    DDX_Control(pDX, IDC_WF_CHART, m_chart);
    DDX_Check(pDX, IDC_WF_PLOT_INDIVIDUAL, m_bPlotIndividual);
    DDX_Check(pDX, IDC_WF_PLOT_SUM, m_bPlotSum);
    DDX_Text(pDX, IDC_WF_REAL_AMP, m_lib.m_dRealAmp);
    DDX_Text(pDX, IDC_WF_NOMINAL_AMP, m_lib.m_dNominalAmp);
    DDX_CBString(pDX, IDC_WF_UNITS, m_strAmpUnits);
}

BOOL CWaveFormDef::OnInitDialog() {
    // The base class runs the first exchange, which binds the list, the grids and the chart;
    // nothing below may use those members before it.
    CDialog::OnInitDialog();
    if (m_nSlot >= 0 && m_nSlot < kSlots) SetWindowText(kTitles[m_nSlot]);
    if (auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_WF_UNITS)))
        for (const char* u : kUnits) units->AddString(u);
    if (!m_lib.CheckDatabaseVersion()) {
        // An older library: nothing may be used but the buttons that close.
        m_bNoLibrary = true;
        for (int id : {IDC_WF_LIST, IDC_WF_WAVEFORM_GRID, IDC_WF_WINDOWS_GRID, IDC_WF_NEW, IDC_WF_SAVE_AS, IDC_WF_DELETE})
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
        return FALSE;
    }
    // Chart and grids start out empty, because SelectWaveformByName below leaves them untouched
    // when the list does not hold the name.
    m_chartData.Clear();
        ShowChart();
    ShowGrid(m_gridWaveform, {}, {});
    ShowGrid(m_gridWindows, {}, {});
    // The domain.
    for (int id : {IDC_WF_PLOT_INDIVIDUAL, IDC_WF_PLOT_SUM})
        GetDlgItem(id)->ShowWindow(freq_ ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_WF_UNITS_LABEL, IDC_WF_UNITS, IDC_WF_WINDOWS_GRID})
        GetDlgItem(id)->ShowWindow(freq_ ? SW_HIDE : SW_SHOW);
    // The order matters: the library learns its domain first, then is handed the slot's waveform,
    // and only after that are its units, names and selected name read. FillList takes the names as
    // they are at that moment, so a name added later needs another FillList.
    m_lib.PrepareDomain(freq_);
    m_lib.StoreCurrentWaveform(desc_, m_nSlot, m_strGeometryName);
    m_strAmpUnits = m_lib.m_strAmpUnits.c_str();
    if (freq_) {
        GetDlgItem(IDC_WF_REAL_LABEL)->SetWindowText("Real amp:");
        // The waveform grid is made a third as wide as the dialog, so a dialog 900 pixels wide
        // gives it 300. GetWindowRect answers in screen coordinates while MoveWindow wants the
        // dialog's client coordinates, hence the conversion of the grid's rectangle; of the
        // dialog's own only the width is used.
        RECT outer{}, r{};
        GetWindowRect(&outer);
        m_gridWaveform.GetWindowRect(&r);
        ScreenToClient(&r);
        m_gridWaveform.MoveWindow(r.left, r.top, (outer.right - outer.left) / 3, r.bottom - r.top);
    } else {
        GetDlgItem(IDC_WF_REAL_LABEL)->SetWindowText(("Real amp [" + m_lib.m_strAmpUnits + "]:").c_str());
    }
    FillList();
    SelectWaveformByName(m_lib.m_strSelectedName);
    // SelectWaveform has done this already when the name was found; without a match this call is
    // what shows the amplitudes and units.
    UpdateData(FALSE);
    return TRUE;
}

void CWaveFormDef::FillList() {
    m_listWaveforms.ResetContent();
    for (const std::string& n : m_lib.Names()) m_listWaveforms.AddString(n.c_str());
}

bool CWaveFormDef::SelectWaveformByName(const std::string& name) {
    // The search starts at -1, which covers the whole list from its first entry; a negative answer
    // means the name is not there, and the current selection then stays.
    const int i = m_listWaveforms.FindStringExact(-1, name.c_str());
    if (i < 0) return false;
    SelectWaveform(i);
    return true;
}

// Makes a list entry the library's selected waveform and brings grids, fields and chart into line
// with it. The way from list to library is the entry's text, looked up with FindName. Setting the
// selection from code sends no selection-change message, so this does not call itself again.
void CWaveFormDef::SelectWaveform(int index) {
    // The list's current selection is -1 when nothing is selected; the handler passes that on
    // unchecked, and it ends here.
    if (index < 0 || index >= m_listWaveforms.GetCount()) return;
    m_listWaveforms.SetCurSel(index);
    CString text;
    m_listWaveforms.GetText(index, text);
    m_lib.SetSelected(m_lib.FindName(text.str()));
    LoadGrids();
    // The amplitude fields are bound to library members, so they are refreshed once the library
    // has switched to the new waveform.
    UpdateData(FALSE);
    PlotWaveform();
}

void CWaveFormDef::LoadGrids() {
    ShowGrid(m_gridWaveform, m_lib.LoadWaveformGrid(), WaveformCaptions());
    // In the frequency domain the windows grid is hidden and is left as it is.
    if (!freq_) ShowGrid(m_gridWindows, m_lib.LoadWindowGrid(), WindowCaptions());
}

std::vector<std::string> CWaveFormDef::WaveformCaptions() const {
    if (freq_) return {"Freq (Hz)", "Factor"};
    return {"Time(" + timeUnits_ + ")", "Signal (" + m_lib.m_strAmpUnits + ")"};
}

std::vector<std::string> CWaveFormDef::WindowCaptions() const {
    return {"Time1 (" + timeUnits_ + ")", "Time2 (" + timeUnits_ + ")", "Factor"};
}

GridRows CWaveFormDef::ReadGrid(const CGridCtrl& grid) {
    GridRows rows;
    // The blank entry row at the bottom is read as well, so whoever takes these rows must expect a
    // last row of empty texts. The headings, at row and column -1, are not included.
    for (long r = 0; r < grid.GetNumberRows(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < grid.GetNumberCols(); ++c) row.push_back(grid.QuickGetText(c, r).str());
        rows.push_back(std::move(row));
    }
    return rows;
}

void CWaveFormDef::ShowGrid(CGridCtrl& grid, const GridRows& rows, const std::vector<std::string>& captions) {
    // Filling the grid moves its current cell and may close an editor:
    // neither is the user's, and an edit not yet stored is given up.
    loading_ = true;
    if (grid.IsEditing()) grid.EndEdit();
    EditedFlag(grid) = FALSE;
    // The captions decide the number of columns: an empty list leaves a grid without columns,
    // which is how the grids are blanked when no waveform is selected.
    const int cols = static_cast<int>(captions.size());
    grid.EnableUpdate(FALSE);
    grid.SetNumberRows(0);
    grid.SetNumberCols(cols);
    // FitColumnWidths divides by the number of columns, so it must not run on a grid without any.
    if (cols > 0) FitColumnWidths(grid);
    grid.SetNumberRows(static_cast<long>(rows.size()));
    for (int c = 0; c < cols; ++c) grid.QuickSetText(c, -1, captions[static_cast<std::size_t>(c)].c_str());
    // A row with fewer texts than there are captions is filled up with empty cells; texts beyond
    // the last caption are not shown.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols; ++c)
            grid.QuickSetText(c, static_cast<long>(r),
                              static_cast<std::size_t>(c) < rows[r].size() ? rows[r][static_cast<std::size_t>(c)].c_str() : "");
    NumberGridRows(grid);
    // This replaces the fitted width of the Factor column and must therefore come after
    // FitColumnWidths.
    if (&grid == &m_gridWindows && cols >= 3) grid.SetColWidth(2, 70);
    grid.EnableUpdate(TRUE);
    grid.RedrawAll();
    loading_ = false;
}

void CWaveFormDef::FitColumnWidths(CGridCtrl& grid) {
    // The side headings' width as it was is taken off the data columns.
    const int side = grid.GetColWidth(-1);
    grid.SetColWidth(-1, 20);
    RECT r{};
    grid.GetWindowRect(&r);
    const int cols = grid.GetNumberCols();
    // What is left beside the side headings is shared equally: a grid 340 wide with side headings
    // of 20 and three columns gives (340 - 20 - 24) / 3 = 98 each. The lower bound of 0 keeps a
    // very narrow grid from getting negative widths.
    for (int c = 0; c < cols; ++c) grid.SetColWidth(c, std::max(0, (static_cast<int>(r.right - r.left) - side - 24) / cols));
}

void CWaveFormDef::NumberGridRows(CGridCtrl& grid) {
    const long rows = grid.GetNumberRows();
    // The last row is the blank entry row and gets no number: three rows are headed "1", "2" and
    // nothing. This has to run again after each insertion or deletion, as the headings are plain
    // texts that do not follow the rows. The temporary string lives until the call returns, so its
    // c_str() is valid there.
    for (long r = 0; r < rows; ++r) grid.QuickSetText(-1, r, r + 1 < rows ? std::to_string(r + 1).c_str() : "");
}

void CWaveFormDef::SetUpGridMenu(CGridCtrl& grid) {
    static const std::pair<int, const char*> items[] = {
        {ID_GRID_INSERT_ROW, "Insert New Row"}, {ID_GRID_INSERT_N_ROWS, "Insert N Rows"}, {ID_GRID_SEPARATOR1, ""},
        {ID_GRID_DELETE_ROWS, "Delete Row(s)"}, {ID_GRID_SEPARATOR2, ""},                 {ID_GRID_COPY, "Copy"},
        {ID_GRID_CUT, "Cut"},                   {ID_GRID_PASTE, "Paste"},                   {ID_GRID_SEPARATOR3, ""},
        {ID_GRID_SORT, "Sort"},                 {ID_GRID_FIND, "Find"},                     {ID_GRID_FIND_REPLACE, "Find Replace"}};
    grid.EnableMenu(TRUE);
    // Emptied first, so that a second setup notice for the same grid does not list each command
    // twice.
    grid.EmptyMenu();
    for (const auto& [command, text] : items) grid.AddMenuItem(command, text);
}

CGridCtrl& CWaveFormDef::GridOf(const NMHDR* h) {
    // The message map sends only the two grids' notices here, so an id other than the windows
    // grid's means the waveform grid.
    return h->idFrom == static_cast<UINT_PTR>(IDC_WF_WINDOWS_GRID) ? m_gridWindows : m_gridWaveform;
}

BOOL& CWaveFormDef::EditedFlag(const CGridCtrl& grid) {
    // The grids are told apart by address, so callers must pass the member itself and not a copy.
    // The flag comes back by reference because callers both test and set it.
    return &grid == &m_gridWindows ? m_bWindowsEdited : m_bWaveformEdited;
}

void CWaveFormDef::StoreWaveformGrid() { m_lib.SaveWaveformGrid(ReadGrid(m_gridWaveform)); }

void CWaveFormDef::StoreWindowGrid() {
    if (freq_) return;
    GridRows rows = ReadGrid(m_gridWindows);
    // The rows are passed as a named variable because the call fills in empty weights, which the
    // loop below then reads back.
    m_lib.SaveWindowGrid(rows);
    // Empty weights were stored as "1.0"; the grid shows them so.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (m_gridWindows.GetNumberCols() >= 3 && m_gridWindows.QuickGetText(2, static_cast<long>(r)).IsEmpty())
            m_gridWindows.QuickSetText(2, static_cast<long>(r), rows[r][2].c_str());
}

void CWaveFormDef::StoreGrid(CGridCtrl& grid) {
    if (&grid == &m_gridWindows)
        StoreWindowGrid();
    else
        StoreWaveformGrid();
}

void CWaveFormDef::PlotWaveform() {
    RECT r{};
    // The library gets the control's size in pixels to lay out the plot; without the control the
    // rectangle stays zero and so does the size.
    if (CWnd* c = GetDlgItem(IDC_WF_CHART)) c->GetWindowRect(&r);
    m_lib.PlotWaveform(m_chartData, m_bPlotIndividual != 0, m_bPlotSum != 0, timeUnits_, r.right - r.left,
                       r.bottom - r.top);
    ShowChart();
}

void CWaveFormDef::ShowChart() {
    const ChartData& c = m_chartData;
    // Series settings go with their columns: the new ones start afresh.
    m_chart.SetColumnCount(0);
    m_chart.SetRowCount(c.rows);
    m_chart.SetColumnCount(c.cols);
    // Chart rows and columns count from 1, both in the control and in ChartData. Cells marked as
    // null are passed on as such, so columns of different lengths can share one table.
    for (int r = 1; r <= c.rows; ++r)
        for (int col = 1; col <= c.cols; ++col) m_chart.SetData(r, col, c.At(r, col), c.IsNull(r, col));
    m_chart.SetShowLegend(c.legend);
    // Automatic layout is switched off before the rectangle is set, so that the plot keeps the
    // place the library computed for it.
    m_chart.SetAutoLayout(FALSE);
    m_chart.SetLocationRect(0.0f, 0.0f, c.plotRight, c.plotBottom);
    for (const auto& [col, look] : c.series) {
        m_chart.SetSeriesLegendText(col, look.legend.c_str());
        m_chart.SetSeriesPenWidth(col, look.penWidth);
        if (look.black) m_chart.SetSeriesPenColor(col, 0, 0, 0);
    }
    m_chart.Refresh();
}

void CWaveFormDef::OnGridSetup(NMHDR* h, LRESULT*) {
    // The grids are made before the dialog's members are bound to them.
    if (auto* grid = dynamic_cast<CGridCtrl*>(GetDlgItem(static_cast<int>(h->idFrom)))) SetUpGridMenu(*grid);
}

void CWaveFormDef::OnGridCellChange(NMHDR* h, LRESULT*) {
    if (loading_) return;
    const auto* n = reinterpret_cast<const NMGRID*>(h);
    CGridCtrl& grid = GridOf(h);
    // A row left after an edit is stored and the chart redrawn.
    if (n->oldRow != n->row && EditedFlag(grid)) {
        EditedFlag(grid) = FALSE;
        StoreGrid(grid);
        PlotWaveform();
    }
}

void CWaveFormDef::OnGridCharDown(NMHDR* h, LRESULT* r) {
    const int key = reinterpret_cast<const NMGRID*>(h)->key;
    // Only what a number may start with opens the cell's editor.
    if ((key >= '0' && key <= '9') || key == '-' || key == '.') GridOf(h).StartEdit(key);
    *r = 1;
}

void CWaveFormDef::OnGridDClicked(NMHDR* h, LRESULT* r) {
    const auto* n = reinterpret_cast<const NMGRID*>(h);
    CGridCtrl& grid = GridOf(h);
    // StartEdit without a key opens the editor on the current cell, so the clicked cell has to
    // become current first.
    grid.GotoCell(n->col, n->row);
    grid.StartEdit();
    *r = 1;
}

void CWaveFormDef::OnGridEditStart(NMHDR* h, LRESULT*) {
    if (loading_) return;
    const auto* n = reinterpret_cast<const NMGRID*>(h);
    CGridCtrl& grid = GridOf(h);
    // The flag is set when the editor opens, not when the text changes, so even an edit that
    // alters nothing makes the grid be stored when its row is left.
    EditedFlag(grid) = TRUE;
    // Typing into the blank entry row makes a new blank row below it.
    if (n->row == grid.GetNumberRows() - 1 && n->col == 0) {
        grid.AppendRow();
        NumberGridRows(grid);
        grid.RedrawAll();
    }
}

void CWaveFormDef::OnGridEditFinish(NMHDR* h, LRESULT*) {
    if (loading_) return;
    const auto* n = reinterpret_cast<const NMGRID*>(h);
    CGridCtrl& grid = GridOf(h);
    // Usually OnGridEditStart has added the row already: an edit in column 0 of row 4, the last,
    // makes a row 5, and at the finish row 4 is no longer last. This catches a last row that has
    // text in its first cell without that having happened.
    if (n->row == grid.GetNumberRows() - 1 && !grid.QuickGetText(0, n->row).IsEmpty()) {
        grid.AppendRow();
        NumberGridRows(grid);
        grid.RedrawAll();
    }
}

void CWaveFormDef::DeleteSelectedRows(CGridCtrl& grid) {
    // The first selected cell, column by column from the left, above the
    // blank entry row; its column's run of selected cells from there down
    // gives the rows.
    const long last = grid.GetNumberRows() - 1;
    for (int c = 0; c < grid.GetNumberCols(); ++c)
        for (long s = 0; s < last; ++s)
            if (grid.IsSelected(c, s)) {
                // With rows 0 to 4, row 4 blank, and rows 1 and 2 selected, s is 1 and e becomes
                // 2. The run stops before the last row, so the blank entry row survives a
                // selection of the whole column.
                long e = s;
                while (e + 1 < last && grid.IsSelected(c, e + 1)) ++e;
                // Deleted from the bottom up, since each deletion moves the rows below it up by
                // one. Other separate runs of selected cells are left alone.
                for (long r = e; r >= s; --r) grid.DeleteRow(r);
                return;
            }
}

void CWaveFormDef::OnGridMenuCommand(NMHDR* h, LRESULT*) {
    const auto* n = reinterpret_cast<const NMGRID*>(h);
    CGridCtrl& grid = GridOf(h);
    const bool windows = &grid == &m_gridWindows;
    // A menu opened on the column headings reports row -1; rows are then inserted at the top.
    const long at = n->row < 0 ? 0 : n->row;
    bool changed = true;
    switch (n->command) {
    case ID_GRID_SORT:
        // No comparison is done here: the rows go into the library and the grid is filled again in
        // the order it gives them back. ShowGrid also numbers the rows, and the chart is not
        // redrawn.
        StoreGrid(grid);
        if (windows)
            ShowGrid(grid, m_lib.LoadWindowGrid(), WindowCaptions());
        else
            ShowGrid(grid, m_lib.LoadWaveformGrid(), WaveformCaptions());
        return;
    case ID_GRID_INSERT_ROW:
        grid.InsertRow(at);
        // A new window starts with the weight that StoreWindowGrid would give to an empty one.
        if (windows) grid.QuickSetText(2, at, "1.0");
        NumberGridRows(grid);
        grid.RedrawAll();
        break;
    case ID_GRID_INSERT_N_ROWS: {
        CInsertNRows dlg(this);
        dlg.m_nRows = 1;
        // Cancel or a count of 0 leaves before anything is inserted, stored or plotted.
        if (dlg.DoModal() != IDOK || dlg.m_nRows < 1) return;
        grid.InsertRows(at, dlg.m_nRows);
        // Inserting 3 rows at row 2 sets the weight in rows 2, 3 and 4.
        if (windows)
            for (long r = at; r < at + dlg.m_nRows; ++r) grid.QuickSetText(2, r, "1.0");
        NumberGridRows(grid);
        grid.RedrawAll();
        break;
    }
    case ID_GRID_DELETE_ROWS:
        DeleteSelectedRows(grid);
        NumberGridRows(grid);
        grid.RedrawAll();
        break;
    case ID_GRID_COPY:
        grid.CopySelected();
        changed = false;
        break;
    case ID_GRID_CUT: grid.CutSelected(); break;
    case ID_GRID_PASTE: {
        grid.Paste();
        // The blank entry row stays blank.
        const long last = grid.GetNumberRows() - 1;
        for (int c = 0; c < grid.GetNumberCols(); ++c) grid.QuickSetText(c, last, "");
        grid.RedrawRow(last);
        grid.RedrawAll();
        break;
    }
    case ID_GRID_FIND:
        grid.FindDialog();
        changed = false;
        break;
    case ID_GRID_FIND_REPLACE:
        grid.ReplaceDialog();
        changed = false;
        break;
    default: changed = false; break;
    }
    if (changed) {
        // Storing comes before plotting, because the chart is computed by the library and not from
        // the grid's cells.
        StoreGrid(grid);
        PlotWaveform();
    }
}

void CWaveFormDef::OnSelchangeWaveformList() { SelectWaveform(m_listWaveforms.GetCurSel()); }

void CWaveFormDef::OnKillfocusRealAmp() {
    // The exchange puts the typed value into m_lib, and the save then takes it from there; a text
    // that fails the exchange is not saved.
    if (m_bNoLibrary || !UpdateData(TRUE)) return;
    m_lib.SaveRealAmplitude();
}

void CWaveFormDef::OnKillfocusNominalAmp() {
    if (m_bNoLibrary || !UpdateData(TRUE)) return;
    m_lib.SaveNominalAmplitude();
}

void CWaveFormDef::OnPlotOption() {
    // The two check boxes must be read back first, since PlotWaveform goes by the members and not
    // by the controls.
    UpdateData(TRUE);
    PlotWaveform();
}

void CWaveFormDef::OnNew() {
    if (m_bNoLibrary) return;
    CNewWaveFormNameDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    UpdateData(TRUE);
    const std::string name = dlg.m_strWaveformName.str();
    // A refused name ends here, before the grids are emptied, so the selected waveform stays on
    // show.
    if (!m_lib.IsNewNameValid(name)) return;
    // One empty row for each grid, which serves as the blank entry row of the new waveform.
    GridRows blank2{{"", ""}}, blank3{{"", "", ""}};
    ShowGrid(m_gridWaveform, blank2, WaveformCaptions());
    if (!freq_) ShowGrid(m_gridWindows, blank3, WindowCaptions());
    if (m_lib.AddWaveform(name, blank2, blank3)) {
        FillList();
        // The library's index is used as the list's index, which holds only while the list shows
        // the names in the order of Names().
        m_listWaveforms.SetCurSel(m_lib.Selected());
        PlotWaveform();
    }
}

void CWaveFormDef::OnSaveAs() {
    if (m_bNoLibrary || m_lib.Selected() < 0) return;
    CNewWaveFormNameDlg dlg(this);
    dlg.m_strWaveformName = m_lib.SelectedName().c_str();
    if (dlg.DoModal() != IDOK) return;
    UpdateData(TRUE);
    // The copy is made from the grids as they stand, so cell texts not yet stored under the old
    // name go into the new one. The frequency domain passes no windows at all.
    GridRows windows = freq_ ? GridRows{} : ReadGrid(m_gridWindows);
    if (m_lib.SaveAs(dlg.m_strWaveformName.str(), ReadGrid(m_gridWaveform), windows)) {
        FillList();
        m_listWaveforms.SetCurSel(m_lib.Selected());
        // The grids are filled again from the library, which also clears both edited flags.
        LoadGrids();
        PlotWaveform();
    }
}

void CWaveFormDef::OnDelete() {
    if (m_bNoLibrary || m_lib.Selected() < 0) return;
    CString question;
    question.Format("Are you sure, you want to delete:  %s", m_lib.SelectedName().c_str());
    if (AfxMessageBox(question, MB_OKCANCEL) != IDOK) return;
    m_lib.DeleteSelected();
    FillList();
    // After a deletion the library names its new selection; a negative index means that none is
    // left, and grids and chart are emptied.
    if (m_lib.Selected() < 0) {
        ShowGrid(m_gridWaveform, {}, {});
        ShowGrid(m_gridWindows, {}, {});
        m_chartData.Clear();
        ShowChart();
    } else {
        SelectWaveform(m_lib.Selected());
    }
}

void CWaveFormDef::OnOK() {
    if (m_bNoLibrary) {
        // Nothing was read from the library: the descriptor stays as it is.
        EndDialog(IDOK);
        return;
    }
    // A failed exchange stops here, before anything is copied.
    if (!UpdateData(TRUE)) return;
    // An edit still open or still in its row is stored first, so that the
    // copy holds it.
    for (CGridCtrl* grid : {&m_gridWaveform, &m_gridWindows}) {
        // The editor is closed first, so that its text is in the cell when the grid is read.
        if (grid->IsEditing()) grid->EndEdit();
        if (EditedFlag(*grid)) {
            EditedFlag(*grid) = FALSE;
            StoreGrid(*grid);
        }
    }
    // The units chosen in the box reach the library only here, and they must be there before the
    // copy is made. The copy also updates m_strGeometryName, which the caller reads after the
    // dialog has closed.
    m_lib.m_strAmpUnits = m_strAmpUnits.str();
    m_lib.CopyToDescriptor(desc_, m_nSlot, m_strGeometryName);
    EndDialog(IDOK);
}
