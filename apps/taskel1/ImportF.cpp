/*
 * Runs a modal dialog that maps the columns of an example data file to named fields. Run stores
 * the domain and channel counts and builds the list of field names, and opening the dialog then
 * parses the example file into the grid. The parsing, checking and storing functions reach the
 * grid through the Grid adapter and get the edit fields as a FormatFields copy. Row 0 of the grid
 * holds the assignments, which OnOK checks and writes to the application's descriptor. The
 * remaining handlers help with filling row 0 and keep the grid fitted to the window.
 */
#include "apps/taskel1/ImportF.h"

#include "apps/taskel1/Resources.h"
#include "apps/taskel1/Taskel1App.h"
#include "mfc/controls.h"
#include "mfc/dialogs.h"
#include "mfc/msgbox.h"

using namespace mfc;
using namespace taskel1;

// The dialog's grid control as the data format's grid.
class CImportF::Grid : public FormatGrid {
public:
    // The adapter borrows the control and does not own it. In the class gridView_ is declared
    // after m_grid, so it is built later and destroyed first, and the reference stays valid.
    explicit Grid(CGridCtrl& g) : g_(g) {}
    // Must be paired with ResumeDrawing; without it the grid stays without updates and without its
    // vertical scroll bar.
    void SuspendDrawing() override {
        g_.EnableUpdate(FALSE);
        g_.ShowVScroll(FALSE);
    }
    void ResumeDrawing() override {
        g_.EnableUpdate(TRUE);
        g_.RedrawAll();
        // The scroll bar shows when not every row is in view.
        const bool all = g_.GetTopRow() == 0 && g_.GetBottomRow() >= g_.GetNumberRows() - 1;
        // With 10 rows, a top row of 0 and a bottom row of 9 give 9 >= 9 and the bar is hidden; a
        // bottom row of 7 shows it.
        g_.ShowVScroll(!all);
    }
    void SetColumnCount(int n) override { g_.SetNumberCols(n); }
    int ColumnCount() const override { return g_.GetNumberCols(); }
    void SetRowCount(int n) override { g_.SetNumberRows(n); }
    int RowCount() const override { return static_cast<int>(g_.GetNumberRows()); }
    std::string Text(int col, int row) const override { return g_.QuickGetText(col, row).str(); }
    void SetLineCell(int col, int row, const std::string& text, COLORREF colour) override {
        CUGCell cell;
        cell.SetText(text.c_str());
        cell.SetTextColor(colour);
        cell.SetReadOnly(TRUE);
        g_.SetCell(col, row, &cell);
    }
    void SetTextColour(int col, int row, COLORREF colour) override { g_.QuickSetTextColor(col, row, colour); }
    void ClearCell(int col, int row) override { g_.DeleteCell(col, row); }
    void SetHeading(int col, int row, const std::string& text) override {
        CUGCell cell;
        cell.SetText(text.c_str());
        cell.SetAlignment(UG_ALIGNCENTER);
        g_.SetCell(col, row, &cell);
    }
    // Writes to row 0 whatever the column. The label text carries the entries of the drop list,
    // while the cell text is the current assignment.
    void SetAssignmentCell(int col, const std::string& choices, const std::string& text) override {
        CUGCell cell;
        cell.SetText(text.c_str());
        cell.SetCellType(UGCT_DROPLIST);
        cell.SetLabelText(choices.c_str());
        cell.SetBorder(UG_BDR_LTHICK | UG_BDR_TTHICK | UG_BDR_RTHICK | UG_BDR_BTHICK);
        g_.SetCell(col, 0, &cell);
    }
    void SetAssignmentText(int col, const std::string& text) override { g_.QuickSetText(col, 0, text.c_str()); }

private:
    CGridCtrl& g_;
};

BEGIN_MESSAGE_MAP(CImportF, CDialog)
ON_BN_CLICKED(IDC_EXAMPLE_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_PARSE, OnParseFile)
ON_BN_CLICKED(IDC_RESET_FIELDS, OnResetFields)
ON_NOTIFY(GN_SETUP, IDC_GRID, OnGridSetup)
ON_NOTIFY(GN_LCLICKED, IDC_GRID, OnGridLClicked)
ON_NOTIFY(GN_CELLCHANGE, IDC_GRID, OnGridCellChange)
ON_WM_SIZE()
ON_WM_SIZING()
END_MESSAGE_MAP()

CImportF::CImportF() : CDialog(IDD_IMPORT), gridView_(std::make_unique<Grid>(m_grid)) {}
// Defined here because unique_ptr needs the complete Grid type to delete it, and the header only
// declares that class.
CImportF::~CImportF() = default;

// The domain, counts and field list must be set before DoModal, since OnInitDialog already parses
// with them. File name, item count, comment lines and m_bShared are the caller's to set
// beforehand. A result of -1 means that the dialog could not be created, so it gets a message of
// its own, unlike Cancel.
bool CImportF::Run(bool freqDomain, const std::array<int, kCombinations>& counts) {
    m_bFreqDomain = freqDomain ? 1 : 0;
    m_nCount = counts;
    m_strFieldList = FieldList(freqDomain, counts);
    const INT_PTR result = DoModal();
    if (result == -1) {
        AfxMessageBox("AX_UG.OCX may not be registered\n(or other dialog creation error).");
        return false;
    }
    return result == IDOK;
}

void CImportF::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_GEOSOFT, m_bGeosoft);
    DDX_Text(pDX, IDC_EXAMPLE_FILE, m_strFileName);
    DDX_Text(pDX, IDC_ITEMS, m_strItems);
    DDX_Text(pDX, IDC_COMMENT_LINES, m_strCommentLines);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

FormatFields CImportF::Fields() const {
    return FormatFields{m_strFileName.str(), m_strItems.str(), m_strCommentLines.str(), m_bGeosoft};
}

void CImportF::SetFields(const FormatFields& f) {
    m_strFileName = f.fileName;
    m_strItems = f.items;
    m_strCommentLines = f.commentLines;
    m_bGeosoft = f.geosoft;
}

BOOL CImportF::OnInitDialog() {
    CWaitCursor wait;
    CDialog::OnInitDialog();
    m_grid.SetDefFontFace("arial");
    ParseExampleFile();
    // Read after the parse, which may have changed the item count. The smaller of the two numbers
    // keeps the stored assignment inside the grid: 12 items with 8 columns give 8.
    const int n = BoxNumber(m_strItems.str(), 0);
    if (CTaskel1App* app = TaskelApp())
        ShowStoredAssignment(app->m_desc, m_bFreqDomain != 0, m_bShared, std::min(n, m_grid.GetNumberCols()), *gridView_);
    RECT client{}, grid{}, window{};
    GetClientRect(&client);
    m_grid.GetClientRect(&grid);
    GetWindowRect(&window);
    // The space around the grid is measured once, for OnSize to keep. A client width of 600 with a
    // grid of 580 gives a margin of 20, so a client width of 700 later gives a grid of 680. The
    // opening window size becomes the minimum for OnSizing.
    m_nMarginX = (client.right - client.left) - (grid.right - grid.left);
    m_nMarginY = (client.bottom - client.top) - (grid.bottom - grid.top);
    m_nMinWidth = window.right - window.left;
    m_nMinHeight = window.bottom - window.top;
    return TRUE;
}

void CImportF::SetUpColumns(int n) { taskel1::SetUpColumns(*gridView_, n, m_strFieldList.str()); }

// Works from the members, not the controls, so callers transfer typed text first. The fields are
// copied back even when the file did not open, but then the controls are not refreshed and the
// focus goes to the file name.
void CImportF::ParseExampleFile() {
    CWaitCursor wait;
    FormatFields f = Fields();
    CTaskel1App* app = TaskelApp();
    const bool opened = taskel1::ParseExampleFile(f, *gridView_, m_strFieldList.str(), app ? app->DescriptorFolder() : "");
    SetFields(f);
    if (!opened) {
        if (CWnd* box = GetDlgItem(IDC_EXAMPLE_FILE)) box->SetFocus();
        return;
    }
    UpdateData(FALSE);
}

bool CImportF::CheckFields() {
    return taskel1::CheckFields(AssignedNames(*gridView_), m_bGeosoft != 0, m_bFreqDomain != 0, m_nCount);
}

void CImportF::OnOK() {
    if (!UpdateData(TRUE)) return;
    // A failed check keeps the dialog open, with the first assignment cell current and nothing
    // stored.
    if (!CheckFields()) {
        m_grid.SetFocus();
        m_grid.GotoCell(0, 0);
        return;
    }
    if (CTaskel1App* app = TaskelApp()) {
        if (StoreFormat(Fields(), *gridView_, m_bFreqDomain != 0, app->m_desc))
            AfxMessageBox("Spaces in user defined field names\nwere converted to underscores.");
    }
    EndDialog(IDOK);
}

void CImportF::OnBrowse() {
    // Takes in what was typed in the other fields, which the later UpdateData(FALSE) would
    // otherwise overwrite with old values.
    UpdateData(TRUE);
    CTaskel1App* app = TaskelApp();
    CFileDialog dlg(TRUE, nullptr, m_strFileName, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    "ASCII XYZ Files (*.XYZ)|*.XYZ|ASCII Data Files (*.ASC)|*.ASC|All Files (*.*)|*.*||", this);
    dlg.m_ofn.lpstrTitle = "Example Import File";
    if (app && !app->m_strDataFolder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = app->m_strDataFolder;
    if (dlg.DoModal() != IDOK) return;
    const CString folder = dlg.GetFolderPath();
    if (app && !folder.IsEmpty()) {
        app->m_strDataFolder = folder;
        app->WriteProfileString("DefaultDirectory", "Data", folder);
    }
    m_strFileName = dlg.GetPathName();
    UpdateData(FALSE);
    ParseExampleFile();
}

void CImportF::OnParseFile() {
    if (UpdateData(TRUE)) ParseExampleFile();
}

void CImportF::OnResetFields() {
    CWaitCursor wait;
    // The dash marks an unassigned column; OnGridCellChange treats it like an empty cell.
    for (int c = 0; c < m_grid.GetNumberCols(); ++c) m_grid.QuickSetText(c, 0, "-");
    m_grid.RedrawRow(0);
}

void CImportF::OnGridSetup(NMHDR* h, LRESULT*) {
    auto* grid = dynamic_cast<CGridCtrl*>(CWnd::FromHandle(h->hwndFrom));
    if (!grid) return;
    if (grid->GetNumberRows() < 1) grid->SetNumberRows(1);
    // Multiplying before dividing keeps the integer result exact to the pixel: a height of 18
    // becomes 24. Row 0 has to exist first, hence the check above.
    grid->SetRowHeight(0, grid->GetRowHeight(0) * 4 / 3);
}

void CImportF::OnGridLClicked(NMHDR* h, LRESULT*) {
    const auto* nm = reinterpret_cast<const NMGRID*>(h);
    // Reacts to the press and not the release, so one click in the assignment row opens its
    // editor.
    if (nm->down && !nm->processed && nm->row < 1) m_grid.StartEdit();
}

void CImportF::OnGridCellChange(NMHDR* h, LRESULT*) {
    const auto* nm = reinterpret_cast<const NMGRID*>(h);
    // Goes on only for a step of one column to the right within row 0, as from column 3 to 4; the
    // cell just left then supplies the name from which the next channel is derived.
    if (nm->oldRow != 0 || nm->row != 0 || nm->oldCol < 0 || nm->col != nm->oldCol + 1) return;
    const CString now = m_grid.QuickGetText(nm->col, 0);
    // A column that already has an assignment is not overwritten.
    if (!now.IsEmpty() && now != CString("-")) return;
    const std::string next = NextChannelName(m_grid.QuickGetText(nm->oldCol, 0).str(), m_bFreqDomain != 0, m_nCount);
    if (!next.empty()) m_grid.QuickSetText(nm->col, 0, next.c_str());
}

void CImportF::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before the grid control is attached, and a minimised window has no
    // useful size.
    if (type == SIZE_MINIMIZED || !m_grid.m_hWnd) return;
    RECT r{};
    m_grid.GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, but MoveWindow on a child expects those of the
    // parent's client area.
    ScreenToClient(&r);
    m_grid.ShowVScroll(FALSE);
    m_grid.MoveWindow(r.left, r.top, std::max(1, cx - m_nMarginX), std::max(1, cy - m_nMarginY));
    m_grid.RedrawAll();
    const bool all = m_grid.GetTopRow() == 0 && m_grid.GetBottomRow() >= m_grid.GetNumberRows() - 1;
    m_grid.ShowVScroll(!all);
}

void CImportF::OnSizing(UINT side, LPRECT rect) {
    CDialog::OnSizing(side, rect);
    // The dragged edge is held back and the opposite one stays put. With a minimum of 400 and the
    // right edge at 900, dragging the left edge to 600 puts it back at 500.
    if (rect->right - rect->left < m_nMinWidth) {
        if (side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT)
            rect->right = rect->left + m_nMinWidth;
        else
            rect->left = rect->right - m_nMinWidth;
    }
    if (rect->bottom - rect->top < m_nMinHeight) {
        if (side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT)
            rect->bottom = rect->top + m_nMinHeight;
        else
            rect->top = rect->bottom - m_nMinHeight;
    }
}
