/*
 * Lets the user edit a point interpolator through a property page that holds one child pane per
 * distributor. Panes are created in distributor order, so a pane's position, the distributor's
 * index and the type combo's selection are the same number. On apply, the panes first write their
 * parameters into the distributors, then the page writes mode and index into the interpolator and
 * fires an event. Pages and panes keep plain pointers to the objects they edit, so these must
 * outlive them.
 */
#include "glyptra/DistributorDlg.h"

#include "glyptra/GResources.h"
#include "glyptra/GlyptraDLL.h"

#include "mfc/sheet.h"

using namespace mfc;

IMPLEMENT_DYNCREATE(CGPointInterpolatorPP, CGDPropPage)

namespace {
constexpr int kCaptionHeight = 14;

// Takes ownership of the pane and deletes it when its window can't be created, so callers get
// either a pane with a window or null.
template <class Pane> CDialog* MakePane(Pane* pane, UINT templateId, CWnd* parent) {
    if (!pane->Create(templateId, parent)) {
        delete pane;
        return nullptr;
    }
    return pane;
}
} // namespace

CDialog* CDistributorLin::GetDialog(CWnd* parent) {
    return MakePane(new CDistributorLinDlg(this), IDD_DISTRIBUTOR_LIN, parent);
}
CDialog* CDistributorQuad::GetDialog(CWnd* parent) {
    return MakePane(new CDistributorQuadDlg(this), IDD_DISTRIBUTOR_QUAD, parent);
}
CDialog* CDistributorLog::GetDialog(CWnd* parent) {
    return MakePane(new CDistributorLogDlg(this), IDD_DISTRIBUTOR_LOG, parent);
}

// --- panes -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDistributorDensityDlg, CDialog)
ON_BN_CLICKED(IDC_QUAD_INCREASE, OnRadio)
ON_BN_CLICKED(IDC_QUAD_DECREASE, OnRadio)
ON_BN_CLICKED(IDC_LOG_INCREASE, OnRadio)
ON_BN_CLICKED(IDC_LOG_DECREASE, OnRadio)
END_MESSAGE_MAP()

CDistributorDensityDlg::CDistributorDensityDlg(UINT templateId, int firstRadio, int secondRadio)
    : CDialog(templateId), first_(firstRadio), second_(secondRadio) {}

BOOL CDistributorDensityDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The density is read from the distributor when the window is created, not when the pane
    // object is constructed.
    CheckRadioButton(first_, second_, Density() ? first_ : second_);
    return TRUE;
}

void CDistributorDensityDlg::OnOK() {
    // When a check fails, the distributor keeps its former parameters. CDialog::OnOK is not
    // called, since it would end the dialog and hide the pane.
    if (!UpdateData(TRUE)) return;
    Take(IsDlgButtonChecked(first_) == BST_CHECKED ? 1 : 0);
}

void CDistributorDensityDlg::MarkPageModified() {
    // Under a parent that is not a property page, this does nothing.
    if (auto* page = dynamic_cast<CPropertyPage*>(GetParent())) page->SetModified(TRUE);
}

CDistributorQuadDlg::CDistributorQuadDlg(CDistributorQuad* distributor)
    : CDistributorDensityDlg(IDD_DISTRIBUTOR_QUAD, IDC_QUAD_INCREASE, IDC_QUAD_DECREASE), distributor_(distributor) {}

BEGIN_MESSAGE_MAP(CDistributorLogDlg, CDistributorDensityDlg)
ON_NOTIFY(UDN_DELTAPOS, IDC_EXPONENT_SPIN, OnDeltaPos)
ON_EN_CHANGE(IDC_EXPONENT, OnExponentChange)
END_MESSAGE_MAP()

CDistributorLogDlg::CDistributorLogDlg(CDistributorLog* distributor)
    : CDistributorDensityDlg(IDD_DISTRIBUTOR_LOG, IDC_LOG_INCREASE, IDC_LOG_DECREASE), distributor_(distributor) {
    // Set before the window exists, so that the data exchange in CDialog::OnInitDialog shows the
    // distributor's factor and not the field's default.
    exponent_ = static_cast<float>(distributor->GetFactor());
}

void CDistributorLogDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_EXPONENT, exponent_);
    // Must directly follow the DDX call of the same control, which it relies on to return the
    // focus after a failure. The lower limit keeps the factor above 1, where the geometric formula
    // has no zero divisor.
    DDV_MinMaxFloat(pDX, exponent_, 1.001f, 10.0f);
}

// Relies on the UpdateData call in OnOK having just filled exponent_ from the edit field.
void CDistributorLogDlg::Take(int density) {
    distributor_->SetIncreaseDensity(density);
    distributor_->SetFactor(exponent_);
}

void CDistributorLogDlg::OnDeltaPos(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    // The sign is turned round: a delta of -1 raises 1.05 to 1.06. A step that would reach or pass
    // a limit is dropped, so 1.01 does not go down to 1.00.
    const float next = exponent_ + static_cast<float>(-updown->iDelta) * 0.01f;
    if (next > 1.001f && next < 10.0f) {
        exponent_ = next;
        MarkPageModified();
    }
    UpdateData(FALSE);
    *result = 0;
}

// --- the page ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGPointInterpolatorPP, CGDPropPage)
ON_CBN_SELCHANGE(IDC_INTERPOLATION_TYPE, OnTypeChange)
ON_CBN_SELCHANGE(IDC_CURVATURE_MODE, OnModeChange)
END_MESSAGE_MAP()

CGPointInterpolatorPP::CGPointInterpolatorPP(CGPointInterpolator* interpolator)
    : CGDPropPage(IDD_POINT_INTERPOLATOR, 0), interpolator_(interpolator) {}

CGPointInterpolatorPP::~CGPointInterpolatorPP() { DeletePanes(); }

void CGPointInterpolatorPP::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_CURVATURE_MODE, m_nCurvatureMode);
    DDX_CBIndex(pDX, IDC_INTERPOLATION_TYPE, m_nDistributor);
}

BOOL CGPointInterpolatorPP::OnInitDialog() {
    // The window can be created again for the same page object, so panes of an earlier window are
    // released first.
    DeletePanes();
    if (interpolator_) {
        CGlyptraResourceScope resources;
        // A null pane is stored too; skipping it would shift later panes away from their
        // distributors' indexes.
        for (int i = 0; i < interpolator_->GetDistribCount(); ++i)
            panes_.push_back(interpolator_->GetDistributor(i)->GetDialog(this));
    }
    RECT box{};
    if (CWnd* parameters = GetDlgItem(IDC_PARAMETERS)) {
        parameters->GetWindowRect(&box);
        // MoveWindow places a child in its parent's client coordinates, while GetWindowRect
        // answers in screen coordinates. A box of 10, 20, 210, 120 ends up as 12, 36, 208, 118.
        ScreenToClient(&box);
        // Inside the box less 2 pixels, below its caption.
        box.left += 2;
        box.top += 2 + kCaptionHeight;
        box.right -= 2;
        box.bottom -= 2;
    }
    for (CDialog* pane : panes_)
        if (pane) pane->MoveWindow(&box);
    auto* modes = static_cast<CComboBox*>(GetDlgItem(IDC_CURVATURE_MODE));
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_INTERPOLATION_TYPE));
    if (modes) {
        // The strings go in by the order of the CurvatureMode values, because OnApply casts the
        // selected index straight to that type.
        modes->ResetContent();
        modes->AddString("None");
        modes->AddString("Line Segments");
    }
    if (types && interpolator_) {
        types->ResetContent();
        for (int i = 0; i < interpolator_->GetDistribCount(); ++i)
            types->AddString(interpolator_->GetDistributor(i)->GetDescriptor());
    }
    ShowPane(m_nDistributor);
    // Has to follow the filling of both combo boxes, as an entry can be selected only once it
    // exists.
    UpdateData(FALSE);
    firstActivation_ = true;
    return TRUE;
}

BOOL CGPointInterpolatorPP::OnSetActive() {
    // Marks the page modified the first time it is shown after creation, so the settings can be
    // applied without a prior change.
    if (firstActivation_) {
        SetModified(TRUE);
        firstActivation_ = false;
    }
    return CGDPropPage::OnSetActive();
}

// Shows and enables the pane at index, and hides and disables the others so they take no input; an
// index without a pane, such as -1, hides them all.
void CGPointInterpolatorPP::ShowPane(int index) {
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        CDialog* pane = panes_[i];
        if (!pane) continue;
        const bool shown = static_cast<int>(i) == index;
        pane->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        pane->EnableWindow(shown);
    }
}

void CGPointInterpolatorPP::OnTypeChange() {
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_INTERPOLATION_TYPE));
    const int selected = types ? types->GetCurSel() : CB_ERR;
    if (selected < 0) return;
    m_nDistributor = selected;
    ShowPane(selected);
    SetModified(TRUE);
}

// Reaches hidden panes as well, so the parameters of every distributor with a pane are handled,
// not just the selected one's. SendMessage returns after the pane has processed the command.
void CGPointInterpolatorPP::SendToPanes(int command) {
    for (CDialog* pane : panes_)
        if (pane && pane->m_hWnd) pane->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void CGPointInterpolatorPP::OnOK() {
    SendToPanes(IDOK);
    CGDPropPage::OnOK();
}

BOOL CGPointInterpolatorPP::OnApply() {
    SendToPanes(IDOK);
    if (!UpdateData(TRUE)) return FALSE;
    if (interpolator_) {
        interpolator_->SetCurvatureMode(static_cast<CGPointInterpolator::CurvatureMode>(m_nCurvatureMode));
        interpolator_->SetDistribIndex(m_nDistributor);
        // Comes after the panes and both setters, so a handler that reads the interpolator finds
        // the new settings complete.
        interpolator_->FireEvent(600, "", 0);
    }
    return CGDPropPage::OnApply();
}

void CGPointInterpolatorPP::OnReset() {
    // The sheet's Cancel closes it (a modeless sheet by its own window's
    // end, which tells the interpolator once).
    SendToPanes(IDCANCEL);
}

// Each window is destroyed while its C++ object is still whole, then the object is deleted.
// Clearing the list makes a repeated call harmless, which matters because DestroyWindow and the
// destructor both end up here.
void CGPointInterpolatorPP::DeletePanes() {
    for (CDialog* pane : panes_) {
        if (pane && pane->m_hWnd) pane->DestroyWindow();
        delete pane;
    }
    panes_.clear();
}

BOOL CGPointInterpolatorPP::DestroyWindow() {
    // The panes live in the page's window: they go first.
    for (CDialog* pane : panes_)
        if (pane && pane->m_hWnd) pane->DestroyWindow();
    const BOOL done = CGDPropPage::DestroyWindow();
    DeletePanes();
    return done;
}

// --- the interpolator's page -----------------------------------------------------------------

void CGPointInterpolator::ExportPropPages(CGDPropSheet* sheet) {
    if (!sheet) return;
    CGlyptraResourceScope resources;
    sheet->AddPage(new CGPointInterpolatorPP(this));
    // The new page is the last one: added to a sheet with 2 pages, it gets index 2.
    // UpdatePropPages finds it again by this index.
    ppIndex1_ = ppIndex2_ = sheet->GetPageCount() - 1;
}

// Copies settings between the interpolator and the page's member variables, not its controls. With
// bit 1 set they go to the page and the result is 0; without it they come from the page and the
// result is 1. Bit 2 sets or clears the modified mark either way, so flags of 3 fill the page and
// mark it modified. A null sheet or a different page at the index gives 0.
int CGPointInterpolator::UpdatePropPages(CGDPropSheet* sheet, int flags) {
    auto* page = sheet ? dynamic_cast<CGPointInterpolatorPP*>(sheet->GetPage(ppIndex1_)) : nullptr;
    if (!page) return 0;
    if (flags & 1) {
        page->m_nCurvatureMode = mode_;
        page->m_nDistributor = current_;
        page->SetModified((flags & 2) != 0);
        return 0;
    }
    mode_ = static_cast<CurvatureMode>(page->m_nCurvatureMode);
    current_ = page->m_nDistributor;
    page->SetModified((flags & 2) != 0);
    return 1;
}
