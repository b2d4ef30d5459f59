// taskel1's main sheet and its four pages: " General " (the file, the
// domain, the combinations, the data format and the saves), "Comments"
// (the description), "Geometry/Waveform" (one slot's geometry at a time)
// and "Normalisation/Scaling " (the time scaling).
#pragma once

#include "apps/taskel1/desc/DescriptorData.h"

#include "mfc/controls.h"
#include "mfc/sheet.h"

#include <array>
#include <vector>

class CMainSheet;

// A page that shows its members again on every activation but the first.
class CTaskelPage : public mfc::CPropertyPage {
public:
    using mfc::CPropertyPage::CPropertyPage;
    mfc::BOOL OnSetActive() override;
    CMainSheet* Sheet() const;

private:
    bool shown_ = false;
};

class CGeneralPage : public CTaskelPage {
    DECLARE_MESSAGE_MAP()
public:
    CGeneralPage();
    int m_nDomain = -1;   // 0 time domain, 1 frequency domain
    mfc::CString m_strFile;
    mfc::CString m_strDataFormat;
    std::array<int, taskel1::kCombinations> m_bCombination{};

    void DoDataExchange(mfc::CDataExchange* pDX) override;
    mfc::BOOL OnInitDialog() override;
    mfc::BOOL OnApply() override;
    mfc::BOOL OnKillActive() override;
    // True when the descriptor may be saved (after the question, if any).
    bool CheckCompleteness();
    void OnClear();
    void OnSave();
    void OnSaveAs();
    void OnBrowse();
    void OnDomain();
    void OnCombination(int k);
    void OnDefineFormat();
};

class CDescPage : public CTaskelPage {
public:
    CDescPage();
    mfc::CString m_strDateDefined;
    mfc::CString m_strDefinedBy;
    mfc::CString m_strVersion;
    mfc::CString m_strName;
    void DoDataExchange(mfc::CDataExchange* pDX) override;
};

class CGeomPage : public CTaskelPage {
    DECLARE_MESSAGE_MAP()
public:
    CGeomPage();
    double m_dTxX = 0, m_dTxY = 0, m_dTxZ = 0;
    double m_dRxX = 0, m_dRxY = 0, m_dRxZ = 0;
    mfc::CString m_strWaveform;
    int m_bSameForAll = 0;
    int m_nShown = -1;

    void DoDataExchange(mfc::CDataExchange* pDX) override;
    mfc::BOOL OnInitDialog() override;
    mfc::BOOL OnSetActive() override;
    mfc::BOOL OnKillActive() override;
    void ShowSlot(int k);
    void StoreSlot(int k);
    void OnDefineWaveform();
    void OnSameForAll();
    void OnShowCombination();
    // The slot the page would show first (before it was ever shown).
    int FirstSlot() const;

private:
    int ShownSlot() const { return m_bSameForAll ? 0 : m_nShown + 1; }
};

class CNormPage : public CTaskelPage {
public:
    CNormPage();
    mfc::CString m_strTimeUnits;
    mfc::CString m_strNormalizedBy;
    mfc::CString m_strPrimaryField;
    double m_dHalfPeriodNominal = 0;
    double m_dHalfPeriodReal = 0;

    void DoDataExchange(mfc::CDataExchange* pDX) override;
    mfc::BOOL OnInitDialog() override;
    mfc::BOOL OnSetActive() override;
};

class CMainSheet : public mfc::CPropertySheet {
public:
    CMainSheet(const char* caption, mfc::CWnd* parent, mfc::UINT selectPage);
    ~CMainSheet() override;
    CGeneralPage m_general;
    CDescPage m_desc;
    CGeomPage m_geom;
    CNormPage m_norm;
    // The four pages in the order they are added.
    std::vector<mfc::CPropertyPage*> Pages() { return {&m_general, &m_desc, &m_geom, &m_norm}; }
};
