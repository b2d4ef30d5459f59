#include "apps/taskel1/WaveFormDef.h"

#include "apps/taskel1/Resources.h"

#include "mfc/msgbox.h"

using namespace mfc;
using namespace taskel1;

// ------------------------------------------------------------ name dialog

CNewWaveFormNameDlg::CNewWaveFormNameDlg(CWnd* parent) : CDialog(IDD_WAVEFORM_NAME, parent) {}

void CNewWaveFormNameDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_WAVEFORM_NAME, m_strWaveformName); }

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
ON_NOTIFY(GN_CELLCHANGE, IDC_WF_WAVEFORM_GRID, OnGridCellChange)
ON_NOTIFY(GN_CELLCHANGE, IDC_WF_WINDOWS_GRID, OnGridCellChange)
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

const char* const kUnits[] = {"amp/m", "nanoVolts", "nV/amp", "%", "ppt", "ppm", "nV/amp/m^2", "Wb/m^2"};

const char* const kTitles[] = {"Waveform Definition for all T/R combinations",
                               "Waveform Definition for Tx Rx", "Waveform Definition for Tx Ry",
                               "Waveform Definition for Tx Rz", "Waveform Definition for Ty Rx",
                               "Waveform Definition for Ty Ry", "Waveform Definition for Ty Rz",
                               "Waveform Definition for Tz Rx", "Waveform Definition for Tz Ry",
                               "Waveform Definition for Tz Rz"};

} // namespace

void CWaveFormDef::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_WF_LIST, m_listWaveforms);
    DDX_Control(pDX, IDC_WF_WINDOWS_GRID, m_gridWindows);
    DDX_Control(pDX, IDC_WF_WAVEFORM_GRID, m_gridWaveform);
    DDX_Check(pDX, IDC_WF_PLOT_INDIVIDUAL, m_bPlotIndividual);
    DDX_Check(pDX, IDC_WF_PLOT_SUM, m_bPlotSum);
    DDX_Text(pDX, IDC_WF_REAL_AMP, m_lib.m_dRealAmp);
    DDX_Text(pDX, IDC_WF_NOMINAL_AMP, m_lib.m_dNominalAmp);
    DDX_CBString(pDX, IDC_WF_UNITS, m_strAmpUnits);
}

BOOL CWaveFormDef::OnInitDialog() {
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
    m_chart.Clear();
    ShowGrid(m_gridWaveform, {}, {});
    ShowGrid(m_gridWindows, {}, {});
    // The domain.
    for (int id : {IDC_WF_PLOT_INDIVIDUAL, IDC_WF_PLOT_SUM})
        GetDlgItem(id)->ShowWindow(freq_ ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_WF_UNITS_LABEL, IDC_WF_UNITS, IDC_WF_WINDOWS_GRID})
        GetDlgItem(id)->ShowWindow(freq_ ? SW_HIDE : SW_SHOW);
    m_lib.PrepareDomain(freq_);
    m_lib.StoreCurrentWaveform(desc_, m_nSlot, m_strGeometryName);
    m_strAmpUnits = m_lib.m_strAmpUnits.c_str();
    if (freq_) {
        GetDlgItem(IDC_WF_REAL_LABEL)->SetWindowText("Real amp:");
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
    UpdateData(FALSE);
    return TRUE;
}

void CWaveFormDef::FillList() {
    m_listWaveforms.ResetContent();
    for (const std::string& n : m_lib.Names()) m_listWaveforms.AddString(n.c_str());
}

bool CWaveFormDef::SelectWaveformByName(const std::string& name) {
    const int i = m_listWaveforms.FindStringExact(-1, name.c_str());
    if (i < 0) return false;
    SelectWaveform(i);
    return true;
}

void CWaveFormDef::SelectWaveform(int index) {
    if (index < 0 || index >= m_listWaveforms.GetCount()) return;
    m_listWaveforms.SetCurSel(index);
    CString text;
    m_listWaveforms.GetText(index, text);
    m_lib.SetSelected(m_lib.FindName(text.str()));
    LoadGrids();
    UpdateData(FALSE);
    PlotWaveform();
}

void CWaveFormDef::LoadGrids() {
    ShowGrid(m_gridWaveform, m_lib.LoadWaveformGrid(), WaveformCaptions());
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
    for (long r = 0; r < grid.GetNumberRows(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < grid.GetNumberCols(); ++c) row.push_back(grid.QuickGetText(c, r).str());
        rows.push_back(std::move(row));
    }
    return rows;
}

void CWaveFormDef::ShowGrid(CGridCtrl& grid, const GridRows& rows, const std::vector<std::string>& captions) {
    const int cols = static_cast<int>(captions.size());
    grid.EnableUpdate(FALSE);
    grid.SetNumberCols(cols);
    grid.SetNumberRows(static_cast<long>(rows.size()));
    for (int c = 0; c < cols; ++c) grid.QuickSetText(c, -1, captions[static_cast<std::size_t>(c)].c_str());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const long row = static_cast<long>(r);
        grid.QuickSetText(-1, row, r + 1 < rows.size() ? std::to_string(r + 1).c_str() : "");
        for (int c = 0; c < cols; ++c)
            grid.QuickSetText(c, row, static_cast<std::size_t>(c) < rows[r].size() ? rows[r][static_cast<std::size_t>(c)].c_str() : "");
    }
    grid.EnableUpdate(TRUE);
    grid.RedrawAll();
    (&grid == &m_gridWaveform ? shownWaveform_ : shownWindows_) = ReadGrid(grid);
}

void CWaveFormDef::StoreWaveformGrid() {
    const GridRows rows = ReadGrid(m_gridWaveform);
    m_lib.SaveWaveformGrid(rows);
    shownWaveform_ = rows;
}

void CWaveFormDef::StoreWindowGrid() {
    if (freq_) return;
    GridRows rows = ReadGrid(m_gridWindows);
    m_lib.SaveWindowGrid(rows);
    ShowGrid(m_gridWindows, rows, WindowCaptions());
}

void CWaveFormDef::PlotWaveform() {
    RECT r{};
    if (CWnd* c = GetDlgItem(IDC_WF_CHART)) c->GetWindowRect(&r);
    m_lib.PlotWaveform(m_chart, m_bPlotIndividual != 0, m_bPlotSum != 0, timeUnits_, r.right - r.left, r.bottom - r.top);
}

void CWaveFormDef::OnGridCellChange(NMHDR* h, LRESULT*) {
    const auto* n = reinterpret_cast<const NMGRID*>(h);
    CGridCtrl& grid = h->idFrom == IDC_WF_WINDOWS_GRID ? m_gridWindows : m_gridWaveform;
    const GridRows rows = ReadGrid(grid);
    // Typing into the blank entry row makes a new blank row below it.
    if (!rows.empty() && !rows.back().empty() && !rows.back()[0].empty()) {
        grid.SetNumberRows(grid.GetNumberRows() + 1);
        for (long r = 0; r < grid.GetNumberRows(); ++r)
            grid.QuickSetText(-1, r, r + 1 < grid.GetNumberRows() ? std::to_string(r + 1).c_str() : "");
        grid.RedrawAll();
    }
    // A row left after an edit is stored and the chart redrawn.
    const GridRows& shown = &grid == &m_gridWaveform ? shownWaveform_ : shownWindows_;
    if (n->oldRow != n->row && rows != shown) {
        if (&grid == &m_gridWaveform)
            StoreWaveformGrid();
        else
            StoreWindowGrid();
        PlotWaveform();
    }
}

void CWaveFormDef::OnSelchangeWaveformList() { SelectWaveform(m_listWaveforms.GetCurSel()); }

void CWaveFormDef::OnKillfocusRealAmp() {
    if (m_bNoLibrary || !UpdateData(TRUE)) return;
    m_lib.SaveRealAmplitude();
}

void CWaveFormDef::OnKillfocusNominalAmp() {
    if (m_bNoLibrary || !UpdateData(TRUE)) return;
    m_lib.SaveNominalAmplitude();
}

void CWaveFormDef::OnPlotOption() {
    UpdateData(TRUE);
    PlotWaveform();
}

void CWaveFormDef::OnNew() {
    if (m_bNoLibrary) return;
    CNewWaveFormNameDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    UpdateData(TRUE);
    const std::string name = dlg.m_strWaveformName.str();
    if (!m_lib.IsNewNameValid(name)) return;
    GridRows blank2{{"", ""}}, blank3{{"", "", ""}};
    ShowGrid(m_gridWaveform, blank2, WaveformCaptions());
    if (!freq_) ShowGrid(m_gridWindows, blank3, WindowCaptions());
    if (m_lib.AddWaveform(name, blank2, blank3)) {
        FillList();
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
    GridRows windows = freq_ ? GridRows{} : ReadGrid(m_gridWindows);
    if (m_lib.SaveAs(dlg.m_strWaveformName.str(), ReadGrid(m_gridWaveform), windows)) {
        FillList();
        m_listWaveforms.SetCurSel(m_lib.Selected());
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
    if (m_lib.Selected() < 0) {
        ShowGrid(m_gridWaveform, {}, {});
        ShowGrid(m_gridWindows, {}, {});
        m_chart.Clear();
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
    // An edit still in its row is stored first, so that the copy holds it.
    if (ReadGrid(m_gridWaveform) != shownWaveform_) StoreWaveformGrid();
    if (!freq_ && ReadGrid(m_gridWindows) != shownWindows_) StoreWindowGrid();
    m_lib.m_strAmpUnits = m_strAmpUnits.str();
    m_lib.CopyToDescriptor(desc_, m_nSlot, m_strGeometryName);
    EndDialog(IDOK);
}
