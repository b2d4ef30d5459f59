/*
 * Runs an object's property sheet, modal on the stack or modeless on the heap, and its popup menu.
 * Both ways fill the pages before the window opens and call OnDestroyPropSheet while the sheet
 * object still exists. The pointer sheet_ names the open modeless sheet and blocks a second one. A
 * sheet closed by its own window passes through SheetClosed into closed_ and is deleted at the
 * holder's next edit, show or hide call.
 */
#include "glyptra/GPropHolder.h"

#include <algorithm>

using namespace mfc;

IMPLEMENT_DYNCREATE(CGDPropSheet, CPropertySheet)
IMPLEMENT_DYNCREATE(CGDPropPage, CPropertyPage)

CGDPropHolder::~CGDPropHolder() { HideProperties(1); }

void CGDPropHolder::BuryClosed() { closed_.clear(); }

int CGDPropHolder::EditProperties(int lastPageActive) {
    BuryClosed();
    if (sheet_) return 0;
    CGDPropSheet sheet(this);
    sheet.SetModal(1);
    sheet.SetTitle(GetPropSheetTitle());
    ExportPropPages(&sheet);
    UpdatePropPages(&sheet, 1);
    if (lastPageActive && sheet.GetPageCount() > 0) sheet.SetActivePage(sheet.GetPageCount() - 1);
    int result = 0;
    if (sheet.DoModal() == IDOK) result = UpdatePropPages(&sheet, 0);
    OnDestroyPropSheet();
    return result;
}

int CGDPropHolder::ShowProperties(CWnd* parent) {
    BuryClosed();
    if (sheet_) return 0;
    auto sheet = std::make_unique<CGDPropSheet>(this);
    sheet->SetModal(0);
    sheet->SetTitle(GetPropSheetTitle());
    ExportPropPages(sheet.get());
    UpdatePropPages(sheet.get(), 1);
    if (sheet->GetPageCount() > 0) sheet->SetActivePage(sheet->GetPageCount() - 1);
    // Set before Create, so code that runs while the window is being made can already reach the
    // sheet through GetPropSheet.
    sheet_ = sheet.get();
    if (!sheet->Create(parent)) {
        sheet_ = nullptr;
        // Without an owner the failed sheet cannot report a close; the unique_ptr deletes it on
        // return.
        sheet->SetOwner(nullptr);
        OnDestroyPropSheet();
        return 0;
    }
    sheet.release();
    sheet_->ArrangeModeless();
    return 1;
}

void CGDPropHolder::HideProperties(int destroyWindow) {
    CGDPropSheet* sheet = sheet_;
    if (!sheet) {
        BuryClosed();
        return;
    }
    // Forgotten first, so that the window's end does not tell the holder
    // again.
    sheet_ = nullptr;
    sheet->SetOwner(nullptr);
    if (destroyWindow && sheet->m_hWnd) sheet->DestroyWindow();
    OnDestroyPropSheet();
    delete sheet;
    BuryClosed();
}

void CGDPropHolder::SheetClosed(CGDPropSheet* sheet) {
    if (sheet_ != sheet) return;
    sheet_ = nullptr;
    OnDestroyPropSheet();
    // This runs inside the sheet's own DestroyWindow, so deleting the sheet here would pull the
    // object from under its caller; closed_ takes ownership instead.
    closed_.emplace_back(sheet);
}

CGDPropSheet::CGDPropSheet(CGDPropHolder* owner) : owner_(owner) {}

CGDPropSheet::~CGDPropSheet() {
    if (m_hWnd) {
        // The window goes before the pages it shows.
        owner_ = nullptr;
        CPropertySheet::DestroyWindow();
    }
    // Pages must come from new, since they are deleted here. Their pointers are gathered first
    // because GetPage cannot reach them once they are removed.
    std::vector<CPropertyPage*> pages;
    for (int i = 0; i < GetPageCount(); ++i) pages.push_back(GetPage(i));
    while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
    for (CPropertyPage* p : pages) delete p;
}

BOOL CGDPropSheet::OnInitDialog() { return CPropertySheet::OnInitDialog(); }

void CGDPropSheet::ArrangeModeless() {
    if (modal_ || !m_hWnd) return;
    RECT window;
    GetWindowRect(&window);
    // A window 300 wide and 400 high becomes 360 wide, with Apply at (295, 300) and Close at (295,
    // 330).
    const int width = window.right - window.left + 60, height = window.bottom - window.top;
    // The pages keep their place and size.
    RECT tabs{};
    CWnd* tabControl = GetTabControl();
    if (tabControl) {
        tabControl->GetWindowRect(&tabs);
        ScreenToClient(&tabs);
    }
    MoveWindow(window.left, window.top, width, height);
    if (tabControl) tabControl->MoveWindow(tabs.left, tabs.top, tabs.right - tabs.left, tabs.bottom - tabs.top);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->ShowWindow(SW_HIDE);
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) {
        apply->MoveWindow(width - 65, height - 100, 50, 25);
        apply->ShowWindow(SW_SHOW);
        apply->EnableWindow(TRUE);
    }
    if (CWnd* close = GetDlgItem(IDCANCEL)) {
        close->MoveWindow(width - 65, height - 70, 50, 25);
        close->SetWindowText("&Close");
        close->ShowWindow(SW_SHOW);
        close->EnableWindow(TRUE);
    }
}

void CGDPropSheet::OnCancel() {
    if (modal_) {
        CPropertySheet::OnCancel();
        return;
    }
    DestroyWindow();
}

BOOL CGDPropSheet::DestroyWindow() {
    const BOOL done = CPropertySheet::DestroyWindow();
    if (done && !modal_ && owner_) {
        // The owner is cleared before the call, so a second DestroyWindow does not notify it
        // again. Modal sheets skip this because EditProperties calls OnDestroyPropSheet itself.
        CGDPropHolder* owner = owner_;
        owner_ = nullptr;
        owner->SheetClosed(this);
    }
    return done;
}

// The offset is from the outer window rectangle: a window at (100, 50) and the point (10, 20) give
// (110, 70). TPM_RETURNCMD makes tracking return the chosen command, which is processed once the
// menu is destroyed.
int CGDMenuHolder::MenuPopUp(CWnd* window, CPoint point, LPARAM param, int relative) {
    CMenu menu;
    if (window && relative && window->m_hWnd) {
        RECT r;
        window->GetWindowRect(&r);
        point.x += r.left;
        point.y += r.top;
    }
    if (!menu.CreatePopupMenu()) return 0;
    ComposeMenu(&menu, param);
    const UINT command =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, window));
    menu.DestroyMenu();
    return command ? ProcessMenu(command, param) : 0;
}
