/*
 * Exchanges member variables with the controls of two dialogs: a node's general page and a form of
 * 24 numbers for two domains. The page's button opens the form on two local domains, whose corners
 * travel from SetDomains through the edits to GetDomains. The same exchange calls serve both
 * directions, from members to controls and back.
 */
#include "glyptra/GObjectPP.h"

#include "glyptra/GResources.h"

using namespace mfc;

IMPLEMENT_DYNCREATE(CGDObjectPP, CGDPropPage)

BEGIN_MESSAGE_MAP(CGDObjectPP, CGDPropPage)
ON_BN_CLICKED(IDC_GENERAL_MODEL_MAPPING, OnModelMapping)
END_MESSAGE_MAP()

CGDObjectPP::CGDObjectPP() : CGDPropPage(IDD_OBJECT_GENERAL, 0) {}

void CGDObjectPP::DoDataExchange(CDataExchange* pDX) {
    CGDPropPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_GENERAL_OBJECT_ID, m_nObjectID);
    DDX_Text(pDX, IDC_GENERAL_PARENT_ID, m_nParentID);
    DDX_Text(pDX, IDC_GENERAL_TITLE, m_strTitle);
    DDX_Radio(pDX, IDC_GENERAL_LEVEL_DEFAULT, m_nGraphicsLevel);
}

void CGDObjectPP::OnModelMapping() {
    CGDomain first, second;
    CModelMappingDlg dlg(this);
    dlg.SetDomains(first, second);
    if (dlg.DoModal() == IDOK) dlg.GetDomains(first, second);
    // The domains are not the node's: a confirmed mapping changes nothing.
}

// Entry i belongs to m_fValues[i], so neither order may change alone. Entry 12, control 1019,
// holds the x of the first domain's corner 2, because SetDomains puts that domain at offset 12.
const int CModelMappingDlg::kEditIds[24] = {1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1035, 1037, 1039,
                                            1019, 1021, 1023, 1025, 1026, 1027, 1029, 1031, 1033, 1016, 1017, 1018};

CModelMappingDlg::CModelMappingDlg(CWnd* parent) : CDialog(IDD_MODEL_MAPPING, parent) {}

void CModelMappingDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 24; ++i) DDX_Text(pDX, kEditIds[i], m_fValues[i]);
}

namespace {
// Corners 2, 3, 4 and 1 of a domain: its three ends, then its origin.
void CornersInto(const CGDomain& d, float* v) {
    const CGPoint corners[4] = {d.GetB0(), d.GetB1(), d.GetB2(), d.GetOrigin()};
    for (int c = 0; c < 4; ++c) {
        v[3 * c] = static_cast<float>(corners[c].x);
        v[3 * c + 1] = static_cast<float>(corners[c].y);
        v[3 * c + 2] = static_cast<float>(corners[c].z);
    }
}
// The origin is stored last, hence p(3) as the first argument. Co-ordinates have been through
// float, so a round trip may change a double's lower digits.
CGDomain DomainOf(const float* v) {
    auto p = [v](int c) { return CGPoint(v[3 * c], v[3 * c + 1], v[3 * c + 2]); };
    return CGDomain(p(3), p(0), p(1), p(2));
}
} // namespace

void CModelMappingDlg::SetDomains(const CGDomain& first, const CGDomain& second) {
    CornersInto(second, m_fValues);
    CornersInto(first, m_fValues + 12);
}

void CModelMappingDlg::GetDomains(CGDomain& first, CGDomain& second) const {
    second = DomainOf(m_fValues);
    first = DomainOf(m_fValues + 12);
}
