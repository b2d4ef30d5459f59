// Drawing: CDC over a Qt painter (or the screen's capabilities alone),
// CClientDC, pens and brushes; popup menus; cursors and icons.
#pragma once

#include "mfc/gdi.h"
#include "mfc/wnd.h"

#include <memory>

namespace mfc {

enum : int { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90 };
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };
enum : int { MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5 };

class CGdiObject : public CObject {
public:
    BOOL DeleteObject() { created_ = false; return TRUE; }
    BOOL IsCreated() const { return created_; }

protected:
    bool created_ = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour) {
        style_ = style;
        width_ = width;
        colour_ = colour;
        created_ = true;
        return TRUE;
    }
    int style_ = PS_SOLID, width_ = 1;
    COLORREF colour_ = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour) {
        colour_ = colour;
        created_ = true;
        return TRUE;
    }
    COLORREF colour_ = 0;
};

class CDC : public CObject {
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The screen's capabilities: dots per inch, size in pixels and in mm.
    int GetDeviceCaps(int index) const;
    int SetMapMode(int mode);
    int GetMapMode() const { return mapMode_; }
    // Device points to logical ones in the map mode (y grows upwards in
    // the metric and English modes).
    void DPtoLP(LPPOINT points, int count = 1) const;
    void DPtoLP(LPRECT rect) const;
    void LPtoDP(LPPOINT points, int count = 1) const;
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(LPCRECT r) { Rectangle(r->left, r->top, r->right, r->bottom); }
    void Polygon(const POINT* points, int count);
    void TextOut(int x, int y, const char* text);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);

    // Draws with the painter (a QPainter) while it is attached.
    void AttachPainter(void* painter);
    void* Painter() const { return painter_; }

private:
    void* painter_ = nullptr;
    int mapMode_ = MM_TEXT;
    CPen* pen_ = nullptr;
    CBrush* brush_ = nullptr;
    CPoint at_;
    COLORREF text_ = 0, back_ = 0xFFFFFF;
};

// Drawing on a window's client area: records nothing for a window not shown.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window) : m_pWnd(window) {}
    CWnd* m_pWnd;
};

// --- menus --------------------------------------------------------------------------

enum : UINT { MF_STRING = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_SEPARATOR = 0x800,
              MF_BYCOMMAND = 0x0, MF_BYPOSITION = 0x400 };
enum : UINT { TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_RETURNCMD = 0x100, TPM_NONOTIFY = 0x80 };

class CMenu : public CObject {
public:
    CMenu();
    ~CMenu() override;
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    // A submenu is appended with MF_POPUP and its CMenu as the id.
    BOOL AppendMenu(UINT flags, CMenu* submenu, const char* text) {
        return AppendMenu(flags | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text);
    }
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    // Shows the menu at the screen point; with TPM_RETURNCMD answers the
    // chosen command (0 when dismissed), else sends it to the window.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* window, LPCRECT ignored = nullptr);
    BOOL DestroyMenu();
    struct Item {
        UINT flags;
        UINT_PTR id;
        CString text;
    };
    const std::vector<Item>& Items() const { return items_; }

private:
    std::vector<Item> items_;
    bool created_ = false;
};

// --- cursors and icons --------------------------------------------------------------

// System cursors by name: "arrow", "wait", "cross", "ibeam", "size", "sizenwse",
// "sizenesw", "sizewe", "sizens", "no", "hand", "appstarting"; null for others.
HCURSOR LoadStandardCursor(const char* name);
HCURSOR SetCursor(HCURSOR cursor);
// An icon or picture of a module, registered by the module as a PNG or BMP
// file's bytes under an id.
struct PictureResource {
    UINT id;
    const unsigned char* bytes;
    std::size_t size;
};
class PictureRegistration {
public:
    explicit PictureRegistration(const PictureResource* p);
    ~PictureRegistration();
    PictureRegistration(const PictureRegistration&) = delete;
    PictureRegistration& operator=(const PictureRegistration&) = delete;

private:
    const PictureResource* picture_;
};
// The icon of that id in the module (null: the resource search order);
// null when there is none.
HICON LoadIcon(HINSTANCE module, UINT id);
BOOL DestroyIcon(HICON icon);

} // namespace mfc
