// Property sheets: a dialog of tabbed pages with OK, Cancel and, unless
// left out, Apply and Help.
//
// A page is made (and gets OnInitDialog) when it is first shown; every time
// it is shown it gets OnSetActive. Leaving a page asks its OnKillActive
// (by default UpdateData(TRUE)); false keeps the page. OK asks the active
// page's OnKillActive, then OnApply of every page made so far, in order; a
// false answer keeps the sheet open on that page. Cancel applies nothing.
// A modeless sheet (Create) is a window of its parent; its Apply button is
// the control ID_APPLY_NOW (12321); it gets the idle message WM_KICKIDLE
// (0x036A) whenever the event loop is about to wait.
#pragma once

#include "mfc/controls.h"
#include "mfc/wnd.h"

namespace mfc {

enum : DWORD { PSH_NOAPPLYNOW = 0x80, PSH_HASHELP = 0x200, PSH_MODELESS = 0x400, PSP_HASHELP = 0x20 };
enum : int { PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4,
             PSBTN_CANCEL = 5, PSBTN_HELP = 6 };

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage() = default;
    explicit CPropertyPage(UINT templateId, UINT captionId = 0) : CDialog(templateId) { (void)captionId; }

    virtual BOOL OnSetActive() { return TRUE; }
    // By default reads the controls; false keeps the page.
    virtual BOOL OnKillActive();
    // By default calls OnOK and answers true.
    virtual BOOL OnApply();
    void OnOK() override {}
    void OnCancel() override {}
    virtual void OnReset() {}
    // Marks the page changed, which enables the Apply button.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return modified_; }
    CPropertySheet* GetSheet() const { return sheet_; }
    BOOL IsMade() const { return m_hWnd != nullptr; }

    struct {
        DWORD dwFlags = 0;
        const char* pszTitle = nullptr;
    } m_psp;
    CString m_strCaption;

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    bool modified_ = false;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet() = default;
    explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return active_; }
    int GetPageIndex(CPropertyPage* page) const;
    // Shows the page: the active one must agree to leave (OnKillActive).
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    void SetTitle(const char* title);

    // Runs the sheet modally: IDOK or IDCANCEL, or -1 when it cannot be made.
    virtual INT_PTR DoModal();
    // Makes the sheet modeless as a window of the parent.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
    // Presses one of the sheet's buttons, as the user would.
    BOOL PressButton(int button);
    // The sheet's OK and Cancel: overridable; a modeless sheet's OnCancel
    // may destroy it.
    virtual void OnOK();
    virtual void OnCancel();
    virtual BOOL OnInitDialog();
    void EndDialog(int result);
    BOOL DestroyWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL IsModeless() const { return modeless_; }
    // The tab control that shows the pages (child AFX_IDC_TAB_CONTROL).
    CWnd* GetTabControl() const { return GetDlgItem(AFX_IDC_TAB_CONTROL); }

    struct {
        DWORD dwFlags = 0;
    } m_psh;

protected:
    // Makes the page's window (its template's controls) and gives it
    // OnInitDialog; overridable so that a sheet can make its pages its way.
    virtual BOOL CreatePage(CPropertyPage* page);

private:
    BOOL build(CWnd* parent, bool modeless);
    bool apply();
    void updateApply();
    std::vector<CPropertyPage*> pages_;
    CString caption_;
    CWnd* parent_ = nullptr;
    int active_ = -1;
    int result_ = -1;
    bool ended_ = false;
    bool modeless_ = false;
    bool running_ = false;
    std::unique_ptr<CButton> applyButton_;
    friend class CPropertyPage;
};

} // namespace mfc
