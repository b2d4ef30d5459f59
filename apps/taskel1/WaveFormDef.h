// "Waveform Definition": the waveform library of the descriptor's domain
// for one slot (0 all T/R combinations, 1..9 TxRx..TzRz): the sorted list of
// names, the selected waveform in grids whose last row is a blank entry
// row, the amplitudes, New, Save As and Delete; OK copies the selected
// waveform, its name and the amplitudes into the slot. "Waveform Name"
// asks for a name, "Insert n rows" for a number of rows (at most 100,000).
//
// A grid is stored into the library when the current cell leaves a row
// after an edit, after each context-menu command that changes it, and by
// OK; its context menu inserts, deletes, copies, cuts, pastes, sorts,
// finds and replaces.
#pragma once

#include "apps/taskel1/wavelib/WaveLib.h"

#include "mfc/chart.h"
#include "mfc/controls.h"
#include "mfc/dialogs.h"
#include "mfc/grid.h"

#include <string>

class CNewWaveFormNameDlg : public mfc::CDialog {
public:
    explicit CNewWaveFormNameDlg(mfc::CWnd* parent = nullptr);
    mfc::CString m_strWaveformName;
    void DoDataExchange(mfc::CDataExchange* pDX) override;
};

class CInsertNRows : public mfc::CDialog {
public:
    explicit CInsertNRows(mfc::CWnd* parent = nullptr);
    int m_nRows = 0;
    void DoDataExchange(mfc::CDataExchange* pDX) override;
};

inline constexpr int kMostInsertedRows = 100000;

class CWaveFormDef : public mfc::CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // The library at path; the descriptor, the domain and the Geometry
    // page's name for the slot; the time units of the captions.
    CWaveFormDef(const std::string& databasePath, taskel1::DescriptorData& desc, bool frequencyDomain,
                 const std::string& geometryName, const std::string& timeUnits, mfc::CWnd* parent = nullptr);
    ~CWaveFormDef() override;

    int m_nSlot = 0;
    int m_bPlotIndividual = 0;
    int m_bPlotSum = 1;
    // The Geometry page's waveform name, changed by OK when a waveform was
    // copied.
    std::string m_strGeometryName;
    taskel1::WaveformLibrary m_lib;
    mfc::CListBox m_listWaveforms;
    mfc::CGridCtrl m_gridWindows;
    mfc::CGridCtrl m_gridWaveform;
    mfc::CChartCtrl m_chart;
    // What the chart shows, as the library computed it.
    taskel1::ChartData m_chartData;
    mfc::CString m_strAmpUnits;
    // The generation check failed: nothing but closing is offered.
    bool m_bNoLibrary = false;

    void DoDataExchange(mfc::CDataExchange* pDX) override;
    mfc::BOOL OnInitDialog() override;
    void OnOK() override;

    void SelectWaveform(int index);
    bool SelectWaveformByName(const std::string& name);
    void OnSelchangeWaveformList();
    void OnKillfocusRealAmp();
    void OnKillfocusNominalAmp();
    void OnPlotOption();
    void OnNew();
    void OnSaveAs();
    void OnDelete();
    // The grids' events (either grid; the header tells which).
    void OnGridSetup(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridCellChange(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridCharDown(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridDClicked(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridEditStart(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridEditFinish(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridMenuCommand(mfc::NMHDR* h, mfc::LRESULT* r);

    // A grid's rows as texts, and the reverse (side headings numbered, the
    // blank entry row without one).
    static taskel1::GridRows ReadGrid(const mfc::CGridCtrl& grid);
    void ShowGrid(mfc::CGridCtrl& grid, const taskel1::GridRows& rows, const std::vector<std::string>& captions);
    void SetUpGridMenu(mfc::CGridCtrl& grid);
    void FitColumnWidths(mfc::CGridCtrl& grid);
    static void NumberGridRows(mfc::CGridCtrl& grid);
    void StoreWaveformGrid();
    void StoreWindowGrid();
    void PlotWaveform();
    // Puts the chart's data and the look of its series into the chart.
    void ShowChart();

    // The grid was edited since it was last stored.
    mfc::BOOL m_bWaveformEdited = FALSE;
    mfc::BOOL m_bWindowsEdited = FALSE;

private:
    void FillList();
    void ShowSelected();
    void LoadGrids();
    std::vector<std::string> WaveformCaptions() const;
    std::vector<std::string> WindowCaptions() const;
    mfc::CGridCtrl& GridOf(const mfc::NMHDR* h);
    mfc::BOOL& EditedFlag(const mfc::CGridCtrl& grid);
    void StoreGrid(mfc::CGridCtrl& grid);
    void DeleteSelectedRows(mfc::CGridCtrl& grid);

    taskel1::DescriptorData& desc_;
    bool freq_;
    std::string timeUnits_;
    // A grid being filled: its events are not the user's.
    bool loading_ = false;
};
