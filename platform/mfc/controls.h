// The controls of dialogs on Qt. Each control of a template is made with
// the object of its class (GetDlgItem answers it, so a cast to the class
// is sound); DDX_Control binds a member object to the same control.
// Programmatic changes (SetCurSel, SetCheck) send no notification, as the
// user's do.
#pragma once

#include "mfc/wnd.h"

namespace mfc {

enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int { LB_ERR = -1, CB_ERR = -1 };

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const { return m_dwStyle & BS_TYPEMASK; }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    void SetReadOnly(BOOL readOnly = TRUE);
    BOOL IsReadOnly() const;
    void LimitText(int count);
    void SetSel(int start, int end);
    void ReplaceSel(const char* text);
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    // A sorted list (LBS_SORT) inserts by text ignoring case; answers the index.
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    // The entry equal to the text ignoring case, after start (-1: from the
    // first); LB_ERR when none.
    int FindStringExact(int start, const char* text) const;
    // The first entry that begins with the text, ignoring case.
    int FindString(int start, const char* text) const;
    int SelectString(int start, const char* text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindStringExact(int start, const char* text) const;
    int FindString(int start, const char* text) const;
    // Selects the first entry that begins with the text, ignoring case;
    // answers its index or CB_ERR (and then selects nothing).
    int SelectString(int start, const char* text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    void SetRange(int lower, int upper);
    void SetRange32(int lower, int upper) { SetRange(lower, upper); }
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;

private:
    friend class SpinAccess;
    int lower_ = 0, upper_ = 100, pos_ = 0;
};

struct TREEITEM__;
using HTREEITEM = TREEITEM__*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(0xFFFF0000u));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(0xFFFF0001u));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(0xFFFF0002u));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(0xFFFF0003u));
enum : UINT { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVGN_CARET = 9 };

class CImageList;

class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    // Under parent (TVI_ROOT for the top) after the item (TVI_LAST, TVI_FIRST).
    HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
        return InsertItem(text, 0, 0, parent, after);
    }
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code);
    // The item's rectangle in client co-ordinates, or its text's only.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    UINT GetCount() const;
    CImageList* SetImageList(CImageList* list, int kind);
};

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    int InsertColumn(int column, const char* heading, int format = 0, int width = -1);
    int InsertItem(int index, const char* text);
    BOOL SetItemText(int index, int column, const char* text);
    CString GetItemText(int index, int column) const;
    int GetItemCount() const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    // The first selected item after start (-1: from the first); -1 when none.
    int GetNextItem(int start, int flags) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL EnsureVisible(int index, BOOL partialOk);
};
enum : UINT { LVNI_SELECTED = 2, LVIS_SELECTED = 2, LVIS_FOCUSED = 1, TVSIL_NORMAL = 0, LVSIL_SMALL = 1 };

// Pictures of one size for trees and lists.
class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // Appends the icon; answers its index.
    int Add(HICON icon);
    // Replaces the picture at index, or appends it when index is -1.
    int Replace(int index, HICON icon);
    int GetImageCount() const;
    BOOL DeleteImageList();
    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};

// The wait cursor while it lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

} // namespace mfc
