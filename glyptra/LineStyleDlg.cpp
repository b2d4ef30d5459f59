/*
 * Edits a line style through three plain values: a loading exchange copies them out of the style,
 * and a saving one writes them back. The colour and focus handlers save and then load again, so
 * that the edit text, swatch and preview all show what the style now holds.
 */
#include "glyptra/LineStyleDlg.h"

#include "glyptra/GResources.h"

#include "mfc/dc.h"
#include "mfc/dialogs.h"

#include <algorithm>

using namespace mfc;

BEGIN_MESSAGE_MAP(CLineStyleDlg, CDialog)
ON_BN_CLICKED(IDC_LINE_COLOR_CHOOSE, OnColor)
ON_NOTIFY(UDN_DELTAPOS, IDC_LINE_WEIGHT_SPIN, OnSpin)
ON_EN_KILLFOCUS(IDC_LINE_WEIGHT, OnWeightKillFocus)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CLineStyleDlg::CLineStyleDlg(CWnd* parent) : CDialog(IDD_LINE_STYLE, parent) {}

BOOL CLineStyleDlg::OnInitDialog() {
    // The list is filled before the base call, which runs the first loading exchange and selects
    // the pattern by index.
    if (auto* patterns = static_cast<CComboBox*>(GetDlgItem(IDC_LINE_PATTERN))) {
        patterns->ResetContent();
        patterns->AddString("Solid Line");
    }
    return CDialog::OnInitDialog();
}

void CLineStyleDlg::DoDataExchange(CDataExchange* pDX) {
    if (!pDX->m_bSaveAndValidate) {
        m_Color = m_LineStyle.GetColor().GetColorRef();
        m_fWeight = static_cast<float>(m_LineStyle.GetWeight() * 0.25);
        m_nPattern = m_LineStyle.GetPattern();
    }
    DDX_Text(pDX, IDC_LINE_WEIGHT, m_fWeight);
    // A weight out of range ends a saving exchange here by an exception, so the style below stays
    // unchanged.
    DDV_MinMaxFloat(pDX, m_fWeight, 0.0f, 100.0f);
    DDX_CBIndex(pDX, IDC_LINE_PATTERN, m_nPattern);
    if (pDX->m_bSaveAndValidate) {
        m_LineStyle.SetColor(CGColor(m_Color));
        // The style counts quarter points and the cast drops the rest: 1.3 points becomes 5 and
        // comes back as 1.25.
        m_LineStyle.SetWeight(static_cast<int>(m_fWeight * 4));
        m_LineStyle.SetPattern(m_nPattern);
    } else {
        for (int id : {IDC_LINE_PREVIEW, IDC_LINE_SWATCH})
            if (CWnd* w = GetDlgItem(id)) w->Invalidate();
    }
}

void CLineStyleDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (item && item->pDC) {
        const CRect r(item->rcItem);
        if (id == IDC_LINE_SWATCH) item->pDC->FillSolidRect(&r, m_LineStyle.GetColor().GetColorRef());
        else if (id == IDC_LINE_PREVIEW) m_LineStyle.Preview(item->pDC, r);
    }
    CDialog::OnDrawItem(id, item);
}

void CLineStyleDlg::OnColor() {
    CColorDialog dlg(m_Color, CC_RGBINIT | CC_FULLOPEN | 0x10 | CC_ANYCOLOR, this);
    if (dlg.DoModal() != IDOK) return;
    m_Color = dlg.GetColor();
    if (UpdateData(TRUE)) UpdateData(FALSE);
}

void CLineStyleDlg::OnSpin(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    UpdateData(TRUE);
    float points = m_fWeight + (updown->iDelta <= 0 ? 0.25f : -0.25f);
    points = std::clamp(points, 0.0f, 100.0f);
    // The new weight goes into the style, not the member, because the loading exchange overwrites
    // the member from the style: 1.0 point stepped up is stored as 5.
    m_LineStyle.SetWeight(static_cast<int>(points * 4));
    UpdateData(FALSE);
    *result = 0;
}

void CLineStyleDlg::OnWeightKillFocus() {
    if (UpdateData(TRUE)) UpdateData(FALSE);
}
