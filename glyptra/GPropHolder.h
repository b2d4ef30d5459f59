// Property sheets and context menus of the library's objects.
//
// CGDPropHolder owns an object's property sheet: it opens it modally
// (EditProperties) or modelessly (ShowProperties), lets the object add its
// pages and move its data to and from them, and closes it. A modeless
// sheet ends by its Close button, by HideProperties or with its holder;
// whichever road closes it, the sheet is deleted once and the holder told
// once. CGDMenuHolder builds, tracks and dispatches an object's popup menu.
#pragma once

#include "mfc/cstring.h"
#include "mfc/dc.h"
#include "mfc/sheet.h"
#include "mfc/wnd.h"

#include <memory>
#include <vector>

class CGDPropSheet;

class CGDPropHolder {
public:
    CGDPropHolder() = default;
    // A copy starts without an open sheet.
    CGDPropHolder(const CGDPropHolder&) : CGDPropHolder() {}
    CGDPropHolder& operator=(const CGDPropHolder&) { return *this; }
    virtual ~CGDPropHolder();

    virtual mfc::CString GetPropSheetTitle() { return "Unknown object"; }
    // Adds the object's pages to the sheet.
    virtual void ExportPropPages(CGDPropSheet*) {}
    // Direction 1 fills the pages from the object; 0 takes their data back
    // and answers non-zero when the object changed.
    virtual int UpdatePropPages(CGDPropSheet*, int) { return 0; }
    // The sheet run modally: the result of taking the pages back on OK, 0
    // otherwise; 0 at once while a modeless sheet is open.
    virtual int EditProperties(int lastPageActive);
    // The sheet as a modeless window of the parent: non-zero when it opened.
    virtual int ShowProperties(mfc::CWnd* parent);
    // Closes the modeless sheet (destroying its window first with a
    // non-zero flag).
    virtual void HideProperties(int destroyWindow);
    virtual int Apply(CGDPropSheet*) { return 0; }
    virtual void OnDestroyPropSheet() {}

    CGDPropSheet* GetPropSheet() const { return sheet_; }
    void SetPropSheet(CGDPropSheet* sheet) { sheet_ = sheet; }

private:
    friend class CGDPropSheet;
    // The sheet's window went away by the sheet's own Close: the holder
    // forgets it and keeps the object to delete outside the sheet's calls.
    void SheetClosed(CGDPropSheet* sheet);
    void BuryClosed();
    CGDPropSheet* sheet_ = nullptr;
    std::vector<std::unique_ptr<CGDPropSheet>> closed_;
};

class CGDPropSheet : public mfc::CPropertySheet {
    DECLARE_DYNCREATE(CGDPropSheet)
public:
    CGDPropSheet() : CGDPropSheet(nullptr) {}
    explicit CGDPropSheet(CGDPropHolder* owner);
    // Deletes its pages.
    ~CGDPropSheet() override;

    CGDPropHolder* GetOwner() const { return owner_; }
    void SetOwner(CGDPropHolder* owner) { owner_ = owner; }
    int IsModal() const { return modal_; }
    void SetModal(int modal) { modal_ = modal; }

    mfc::BOOL OnInitDialog() override;
    // A modeless sheet, once its window is up, is 60 pixels wider and has
    // Apply and "&Close" in a column at its right (OK is hidden); a modal
    // sheet keeps the framework's layout.
    void ArrangeModeless();
    // A modeless sheet destroys its window instead of ending a modal run.
    void OnCancel() override;
    mfc::BOOL DestroyWindow() override;

private:
    CGDPropHolder* owner_ = nullptr;
    int modal_ = 0;
};

class CGDPropPage : public mfc::CPropertyPage {
    DECLARE_DYNCREATE(CGDPropPage)
public:
    CGDPropPage() = default;
    CGDPropPage(mfc::UINT templateId, mfc::UINT captionId) : mfc::CPropertyPage(templateId, captionId) {}
    ~CGDPropPage() override = default;
};

class CGDMenuHolder {
public:
    virtual ~CGDMenuHolder() = default;
    // Builds the popup menu (ComposeMenu), tracks it at the point (taken
    // relative to the window's rectangle with a non-zero flag) and answers
    // ProcessMenu of the command chosen; 0 when none was.
    virtual int MenuPopUp(mfc::CWnd* window, mfc::CPoint point, mfc::LPARAM param, int relative);
    virtual void ComposeMenu(mfc::CMenu*, mfc::LPARAM) {}
    virtual void ComposeMenuExt(mfc::CMenu*, mfc::LPARAM, unsigned) {}
    virtual int ProcessMenu(unsigned, mfc::LPARAM) { return 0; }
};
