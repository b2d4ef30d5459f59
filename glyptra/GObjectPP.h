// The "General" property page of a tree node (CGDObjectPP, template 129):
// the node's identifier, its parent's, its title and its graphics level.
// The page fills none of its members itself: a node's UpdatePropPages
// exchanges its data with it. Its "Model Mapping" button (disabled in the
// template) shows two four-corner domains in the model-mapping dialog
// (template 130); the library applies no mapping.
#pragma once

#include "glyptra/GPropHolder.h"
#include "glyptra/GRect.h"

#include "mfc/wnd.h"

class CGDObjectPP : public CGDPropPage {
    DECLARE_DYNCREATE(CGDObjectPP)
    DECLARE_MESSAGE_MAP()
public:
    CGDObjectPP();
    ~CGDObjectPP() override = default;
    void DoDataExchange(mfc::CDataExchange* pDX) override;

    mfc::UINT m_nObjectID = 0;
    // The chosen radio button of "Graphics Level": 0 "Default", 1 "World",
    // 2 "Page", 3 "Device"; -1 for none.
    int m_nGraphicsLevel = -1;
    mfc::UINT m_nParentID = 0;
    mfc::CString m_strTitle;

private:
    void OnModelMapping();
};

// Two domains as 24 numbers: corners 2, 3, 4 and 1 of the second domain,
// then corners 2, 3, 4 and 1 of the first, each as x, y and z.
class CModelMappingDlg : public mfc::CDialog {
public:
    explicit CModelMappingDlg(mfc::CWnd* parent = nullptr);
    void DoDataExchange(mfc::CDataExchange* pDX) override;

    // The corners of both domains into the dialog's numbers, and back.
    void SetDomains(const CGDomain& first, const CGDomain& second);
    void GetDomains(CGDomain& first, CGDomain& second) const;

    float m_fValues[24] = {};
    // The edit of each number, in member order.
    static const int kEditIds[24];
};
