// The "Line Style" dialog: colour (a swatch and the colour chooser),
// weight in points (an edit with a spin button, quarter-point steps within
// 0..100) and pattern, with a preview of the line.
#pragma once

#include "glyptra/GStyles.h"

#include "mfc/controls.h"
#include "mfc/wnd.h"

class CLineStyleDlg : public mfc::CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CLineStyleDlg(mfc::CWnd* parent);

    mfc::BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* pDX) override;
    void OnDrawItem(int id, mfc::LPDRAWITEMSTRUCT item) override;

    float m_fWeight = 0.0f;   // points
    int m_nPattern = -1;
    mfc::COLORREF m_Color = 0;
    CGLineStyle m_LineStyle;

private:
    void OnColor();
    void OnSpin(mfc::NMHDR* header, mfc::LRESULT* result);
    void OnWeightKillFocus();
};
