// Windows of the class framework on Qt: CCmdTarget and CWnd with their
// message maps, dialog templates, CDialog with data exchange (DDX/DDV).
//
// A message map is a table of (message, notification, control id) →
// handler that a class writes between BEGIN_MESSAGE_MAP(Class, Base) and
// END_MESSAGE_MAP(); a message no entry of a class handles goes to its
// base's map, then to the default handling. Controls notify their parent
// with WM_COMMAND (or WM_NOTIFY) carrying their id and notification code.
//
// Dialog templates belong to the module that registers them (a static
// DialogTemplateRegistration in that module's code): caption, size in
// dialog units, font and controls. A dialog finds its template in the
// current resource module, then the program, then the chained libraries
// (mfc/object.h). Dialog units become pixels by the font's average
// character width (x: 4 units to it) and height (y: 8 units to it).
#pragma once

#include "mfc/afx.h"
#include "mfc/geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mfc {

struct HWND__;
using HWND = HWND__*;
struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// --- messages ------------------------------------------------------------------

enum : UINT {
    WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
    WM_DRAWITEM = 0x002B, WM_NOTIFY = 0x004E, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_TIMER = 0x0113,
    WM_SIZING = 0x0214, WM_USER = 0x0400, WM_KICKIDLE = 0x036A
};
// Notifications of buttons, edits, list boxes and combo boxes.
enum : UINT {
    BN_CLICKED = 0, BN_DOUBLECLICKED = 5, EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300,
    EN_UPDATE = 0x0400, LBN_SELCHANGE = 1, LBN_DBLCLK = 2, CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_EDITCHANGE = 5,
    CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_KILLFOCUS = 4
};
// Notifications sent with WM_NOTIFY (negative codes as unsigned).
enum : UINT {
    NM_CLICK = static_cast<UINT>(-2), NM_DBLCLK = static_cast<UINT>(-3), NM_RCLICK = static_cast<UINT>(-5),
    UDN_DELTAPOS = static_cast<UINT>(-722), TVN_SELCHANGED = static_cast<UINT>(-402),
    TVN_ITEMEXPANDED = static_cast<UINT>(-406), LVN_ITEMCHANGED = static_cast<UINT>(-101)
};
enum : int { IDC_STATIC = -1, IDHELP = 9, AFX_IDC_TAB_CONTROL = 0x3020, ID_APPLY_NOW = 0x3021 };
// The edge dragged (OnSizing) and the kind of a size change (OnSize).
enum : UINT {
    WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
    WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8, SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2
};
// Window and control styles of templates.
enum : DWORD {
    WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000, WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
    WS_THICKFRAME = 0x00040000, WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_POPUP = 0x80000000,
    BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4,
    BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB,
    BS_TYPEMASK = 0xF,
    ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_NUMBER = 0x2000,
    ES_WANTRETURN = 0x1000,
    LBS_NOTIFY = 0x1, LBS_SORT = 0x2, CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_SORT = 0x100,
    SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BITMAP = 0xE,
    TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_CHECKBOXES = 0x100,
    LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4, LVS_NOCOLUMNHEADER = 0x4000,
    UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20
};
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

class CDC;
struct DRAWITEMSTRUCT {
    UINT CtlType = 4;   // ODT_BUTTON
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 1;   // ODA_DRAWENTIRE
    UINT itemState = 0;    // ODS_SELECTED 1, ODS_DISABLED 4, ODS_FOCUS 0x10
    HWND hwndItem = nullptr;
    CDC* pDC = nullptr;    // the device the item is drawn on
    RECT rcItem;
    UINT_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// --- message maps ----------------------------------------------------------------

class CCmdTarget;
class CWnd;

struct AFX_MSGMAP_ENTRY {
    UINT message;   // 0 ends the table
    UINT code;      // the notification (WM_COMMAND, WM_NOTIFY)
    UINT id;        // the control's id; 0 with ON_MESSAGE-like entries
    LRESULT (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*base)();
    const AFX_MSGMAP_ENTRY* entries;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    // Calls the handler of the message in this class's map or a base's;
    // false when none handles it.
    BOOL DispatchMessageMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
public:                                                                                                                \
    static const ::mfc::AFX_MSGMAP* GetThisMessageMap();                                                              \
    const ::mfc::AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

#define BEGIN_MESSAGE_MAP(cls, base)                                                                                   \
    const ::mfc::AFX_MSGMAP* cls::GetThisMessageMap() {                                                               \
        using ThisClass [[maybe_unused]] = cls;                                                                        \
        using TheBaseClass = base;                                                                                     \
        static const ::mfc::AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    {0, 0, 0, nullptr}                                                                                                 \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const ::mfc::AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                                  \
    return &map;                                                                                                       \
    }

// One entry: the handler's body (statements ending in a return) runs with
// self, wParam and lParam.
#define MFC_ENTRY(msg, code, id, ...)                                                                                  \
    {msg, static_cast<::mfc::UINT>(code), static_cast<::mfc::UINT>(id),                                                \
     [](::mfc::CCmdTarget* t, ::mfc::WPARAM wParam, ::mfc::LPARAM lParam) -> ::mfc::LRESULT {                          \
         (void)wParam;                                                                                                 \
         (void)lParam;                                                                                                 \
         auto* self = static_cast<ThisClass*>(t);                                                                      \
         __VA_ARGS__;                                                                                                  \
     }},
#define ON_COMMAND(id, fn) MFC_ENTRY(::mfc::WM_COMMAND, 0, id, self->fn(); return 0)
#define ON_CONTROL(code, id, fn) MFC_ENTRY(::mfc::WM_COMMAND, code, id, self->fn(); return 0)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(::mfc::BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(::mfc::BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(::mfc::EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(::mfc::EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(::mfc::EN_SETFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(::mfc::LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(::mfc::LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(::mfc::CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(::mfc::CBN_EDITCHANGE, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(::mfc::CBN_KILLFOCUS, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(::mfc::CBN_SELENDOK, id, fn)
// Handlers of WM_NOTIFY: void fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, fn)                                                                                        \
    MFC_ENTRY(::mfc::WM_NOTIFY, code, id, ::mfc::LRESULT r = 0; self->fn(reinterpret_cast<::mfc::NMHDR*>(lParam), &r); \
              return r)
// LRESULT fn(WPARAM, LPARAM) for any message.
#define ON_MESSAGE(msg, fn) MFC_ENTRY(msg, 0, 0, return self->fn(wParam, lParam))
#define ON_WM_SIZE()                                                                                                   \
    MFC_ENTRY(::mfc::WM_SIZE, 0, 0,                                                                                    \
              self->OnSize(static_cast<::mfc::UINT>(wParam), ::mfc::LOWORD(static_cast<::mfc::UINT_PTR>(lParam)),      \
                           ::mfc::HIWORD(static_cast<::mfc::UINT_PTR>(lParam)));                                       \
              return 0)
#define ON_WM_SIZING()                                                                                                 \
    MFC_ENTRY(::mfc::WM_SIZING, 0, 0,                                                                                  \
              self->OnSizing(static_cast<::mfc::UINT>(wParam), reinterpret_cast<::mfc::LPRECT>(lParam)); return 0)
#define ON_WM_DRAWITEM()                                                                                               \
    MFC_ENTRY(::mfc::WM_DRAWITEM, 0, 0,                                                                                \
              self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<::mfc::LPDRAWITEMSTRUCT>(lParam)); return 1)
#define ON_WM_DESTROY() MFC_ENTRY(::mfc::WM_DESTROY, 0, 0, self->OnDestroy(); return 0)

// --- dialog templates ------------------------------------------------------------

struct DialogItem {
    int id;
    const char* kind;      // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "msctls_updown32",
                           // "SysTreeView32", "SysListView32"
    const char* caption;
    short x, y, cx, cy;    // dialog units
    DWORD style;
};
struct DialogTemplate {
    UINT id;
    const char* caption;
    short cx, cy;          // dialog units
    const char* font;      // face name; null for the system's
    int pointSize;
    std::vector<DialogItem> items;
    DWORD style = 0;
};

// Registers the template as the holding module's while it lives.
class DialogTemplateRegistration {
public:
    explicit DialogTemplateRegistration(const DialogTemplate* t);
    ~DialogTemplateRegistration();
    DialogTemplateRegistration(const DialogTemplateRegistration&) = delete;
    DialogTemplateRegistration& operator=(const DialogTemplateRegistration&) = delete;

private:
    const DialogTemplate* template_;
};

// The template of that id in the first module of the resource search
// order that has one; null when none.
const DialogTemplate* FindDialogTemplate(UINT id);

// --- windows ---------------------------------------------------------------------

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
    DECLARE_MESSAGE_MAP()
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    // The window's handle. Callers test the object pointer itself: a call
    // through a null pointer is undefined in C++, so no check here could hold.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The framework's object of a window; null for one it does not know.
    static CWnd* FromHandle(HWND h);

    // Runs the message through this window's map; unhandled ones go to
    // DefWindowProc. The parameters are pointer-sized.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A control's notification: WM_COMMAND with its id and code.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The child control of that id (the object made with it); null when none.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return m_nID; }
    CWnd* GetParent() const { return m_pParentWnd; }
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, const char* text);
    UINT GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsWindow() const { return m_hWnd != nullptr; }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    void GetWindowRect(LPRECT r) const;   // on the screen
    void GetClientRect(LPRECT r) const;
    void ScreenToClient(LPRECT r) const;
    void ClientToScreen(LPRECT r) const;
    void SetFocus();
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    virtual BOOL DestroyWindow();
    // Points of dialog units in pixels of this window's font.
    void MapDialogRect(LPRECT r) const;

    // Moves data between the controls and the members (DoDataExchange):
    // saveAndValidate reads the controls; it stops at the first control
    // that fails, which shows its message and keeps the focus, keeps the
    // members read before it, and answers false.
    virtual BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(class CDataExchange* pDX);

    // Called after the window went away.
    virtual void PostNcDestroy() {}
    virtual void OnDestroy() {}
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnSizing(UINT side, LPRECT rect);
    virtual void OnDrawItem(int id, LPDRAWITEMSTRUCT item);

    // Children made from a template or by Create, by id. The window owns
    // the objects it made for them.
    void AdoptChild(int id, std::unique_ptr<CWnd> child);
    // Makes a control that is a child of this window.
    CWnd* CreateControl(const DialogItem& item, int unitX, int unitY);

protected:
    CWnd* m_pParentWnd = nullptr;
    int m_nID = 0;
    DWORD m_dwStyle = 0;
    std::map<int, CWnd*> children_;
    std::vector<std::unique_ptr<CWnd>> owned_;
    std::vector<CWnd*> attached_;   // member objects bound to controls
    friend void AttachWindow(CWnd&, HWND, int, CWnd*);
};

// Attaches an object to a window the framework made (a control of a
// template), so that the object's members act on it.
void AttachWindow(CWnd& object, HWND window, int id, CWnd* parent);

// --- data exchange ---------------------------------------------------------------

// A refusal of data exchange: the message was shown and the control
// focused. UpdateData catches it.
struct CUserException : CException {
    DECLARE_DYNAMIC(CUserException)
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // The control that the next DDV checks.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Focuses the last control prepared and throws CUserException.
    [[noreturn]] void Fail();
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Whole numbers only: "2.5" or "12abc" is refused with "Please enter an integer.".
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
// Reals in the C locale; refused with "Please enter a number.".
void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The index of the checked button of the group that starts at id; -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Storing: the first entry that begins with the text, ignoring case, is
// selected (none: no selection, and the text reads back empty).
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int id, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBString(CDataExchange* pDX, int id, CString& value);
// Binds the object to the control (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min, UINT max);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double min, double max);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float min, float max);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count);

// --- dialogs ---------------------------------------------------------------------

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParent(parent) {}
    ~CDialog() override;

    // Runs the dialog modally; answers the value given to EndDialog, or -1
    // when the dialog cannot be made (no template), leaving nothing behind.
    virtual INT_PTR DoModal();
    // Makes the dialog modeless: a child pane of the parent, or a window of
    // its own without one.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    BOOL IsModalRunning() const { return running_; }
    // Whether EndDialog was called in the current run.
    BOOL IsEnded() const { return ended_; }

    virtual BOOL OnInitDialog();
    // OK reads the controls (UpdateData(TRUE)) and ends the dialog with
    // IDOK only when that succeeds.
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DestroyWindow() override;

    UINT m_nIDHelp = 0;   // the template's id

protected:
    // Makes the window and its controls from the template; false without one.
    BOOL CreateFromTemplate(CWnd* parent, bool child);
    CWnd* m_pParent = nullptr;
    HWND m_hHost = nullptr;   // the window a child dialog is placed in, when not its parent's
    int m_nModalResult = -1;
    bool running_ = false;
    bool ended_ = false;
    friend class CPropertySheet;
};

// The application's main window or the active one, as dialogs' default parent.
CWnd* AfxGetMainWnd();

} // namespace mfc
