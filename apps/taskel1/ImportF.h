// The "Data Field Format" dialog: the layout of the survey's ASCII files,
// taken from an example data file shown in a grid under an assignment row
// whose cells name what each item of a record holds. OK checks the
// assignment and writes it into the descriptor; Cancel writes nothing.
#pragma once

#include "apps/taskel1/desc/DescriptorData.h"
#include "apps/taskel1/desc/FieldFormat.h"

#include "mfc/grid.h"

#include <array>
#include <memory>

class CImportF : public mfc::CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CImportF();
    ~CImportF() override;

    int m_bGeosoft = 0;
    mfc::CString m_strFileName;
    mfc::CString m_strItems;
    mfc::CString m_strCommentLines;
    mfc::CGridCtrl m_grid;
    int m_nMarginX = 0, m_nMarginY = 0, m_nMinWidth = 0, m_nMinHeight = 0;
    int m_bFreqDomain = 0;
    std::array<int, taskel1::kCombinations> m_nCount{};
    mfc::CString m_strFieldList;
    // All components use slot 0 (the Geometry page's shared setting).
    bool m_bShared = false;

    // Runs the dialog; true when it closed with OK.
    bool Run(bool freqDomain, const std::array<int, taskel1::kCombinations>& counts);

    void DoDataExchange(mfc::CDataExchange* pDX) override;
    mfc::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSize(mfc::UINT type, int cx, int cy) override;
    void OnSizing(mfc::UINT side, mfc::LPRECT rect) override;

    void ParseExampleFile();
    void SetUpColumns(int n);
    bool CheckFields();
    void OnBrowse();
    void OnParseFile();
    void OnResetFields();
    void OnGridSetup(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridLClicked(mfc::NMHDR* h, mfc::LRESULT* r);
    void OnGridCellChange(mfc::NMHDR* h, mfc::LRESULT* r);

private:
    class Grid;
    std::unique_ptr<Grid> gridView_;
    taskel1::FormatFields Fields() const;
    void SetFields(const taskel1::FormatFields& f);
};
