// "Waveform Definition": the waveform library of the descriptor's domain
// for one slot (0 all T/R combinations, 1..9 TxRx..TzRz): the sorted list of
// names, the selected waveform in grids whose last row is a blank entry
// row, the amplitudes, New, Save As and Delete; OK copies the selected
// waveform, its name and the amplitudes into the slot. "Waveform Name"
// asks for a name.
#pragma once

#include "apps/taskel1/wavelib/WaveLib.h"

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
    taskel1::ChartData m_chart;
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
    void OnGridCellChange(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridSetup(mfc::NMHDR*, mfc::LRESULT*) {}

    // A grid's rows as texts, and the reverse (side headings numbered, the
    // blank entry row without one).
    static taskel1::GridRows ReadGrid(const mfc::CGridCtrl& grid);
    void ShowGrid(mfc::CGridCtrl& grid, const taskel1::GridRows& rows, const std::vector<std::string>& captions);
    void StoreWaveformGrid();
    void StoreWindowGrid();
    void PlotWaveform();

private:
    void FillList();
    void ShowSelected();
    void LoadGrids();
    std::vector<std::string> WaveformCaptions() const;
    std::vector<std::string> WindowCaptions() const;

    taskel1::DescriptorData& desc_;
    bool freq_;
    std::string timeUnits_;
    taskel1::GridRows shownWaveform_, shownWindows_;
};
