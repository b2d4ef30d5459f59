// The toolkit's window system: the application and its event loop, windows
// and their events, drawing, fonts, menus, timers, cursors and the table of
// window-system attributes.
//
// A window is an opaque WINDOW handle. Its owner receives every event through
// an xvt::EventHandler; drawing calls go to the window at once (there is no
// separate paint device: what is drawn stays until it is drawn over, and an
// invalidated area is handed back to the owner as an E_UPDATE event).
#pragma once

#include "xvt/xvt_dm.h"
#include "xvt/xvt_type.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Colours: 0xTTRRGGBB; the tag byte marks a standard colour, 0 a custom one.
inline constexpr COLOR COLOR_RED = 0x01FF0000;
inline constexpr COLOR COLOR_GREEN = 0x0200FF00;
inline constexpr COLOR COLOR_BLUE = 0x030000FF;
inline constexpr COLOR COLOR_CYAN = 0x0400FFFF;
inline constexpr COLOR COLOR_MAGENTA = 0x05FF00FF;
inline constexpr COLOR COLOR_YELLOW = 0x06FFFF00;
inline constexpr COLOR COLOR_BLACK = 0x07000000;
inline constexpr COLOR COLOR_DKGRAY = 0x08404040;
inline constexpr COLOR COLOR_GRAY = 0x09808080;
inline constexpr COLOR COLOR_LTGRAY = 0x0AC0C0C0;
inline constexpr COLOR COLOR_WHITE = 0x0BFFFFFF;
inline constexpr COLOR XVT_MAKE_COLOR(unsigned r, unsigned g, unsigned b) {
    return ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
inline constexpr unsigned XVT_COLOR_GET_RED(COLOR c) { return (c >> 16) & 0xFFu; }
inline constexpr unsigned XVT_COLOR_GET_GREEN(COLOR c) { return (c >> 8) & 0xFFu; }
inline constexpr unsigned XVT_COLOR_GET_BLUE(COLOR c) { return c & 0xFFu; }

// ---------------------------------------------------------------------------
// Window types. A window whose parent is the task window lives inside the
// task window's desktop area; one whose parent is the screen is a separate
// top-level window; modal and balloon windows are always top-level.
using WIN_TYPE = int;
inline constexpr WIN_TYPE W_DOC = 1;      // document window
inline constexpr WIN_TYPE W_BALLOON = 2;  // frameless tip window
inline constexpr WIN_TYPE W_MODAL = 9;    // modal dialog window
inline constexpr WIN_TYPE W_TASK = 100;   // the task window (made by the application)
inline constexpr WIN_TYPE W_SCREEN = 101; // the screen (no drawing)
inline constexpr WIN_TYPE W_PIXMAP = 102; // an offscreen drawing surface (xvt_pmap_create)

// Window attribute bits.
inline constexpr long WSF_SIZE = 0x0001;        // sizeable
inline constexpr long WSF_CLOSE = 0x0002;       // has a close box
inline constexpr long WSF_HSCROLL = 0x0004;     // has a horizontal window scroll bar
inline constexpr long WSF_VSCROLL = 0x0008;     // has a vertical window scroll bar
inline constexpr long WSF_DECORATED = 0x0010;   // has a title bar
inline constexpr long WSF_NO_BORDER = 0x0020;   // frameless
inline constexpr long WSF_ICONIZABLE = 0x0080;
inline constexpr long WSF_MAXIMIZABLE = 0x0100;
inline constexpr long WSF_NO_MENUBAR = 0x0800;  // shows no menu bar

// ---------------------------------------------------------------------------
// Events. The mask bits say which events reach the handler (-1 all, 0 none);
// E_UPDATE is never masked away by the low bits alone, see EM_UPDATE.
enum EVENT_TYPE {
    E_CREATE = 1, E_DESTROY, E_FOCUS, E_SIZE, E_UPDATE, E_CLOSE,
    E_MOUSE_DOWN, E_MOUSE_UP, E_MOUSE_MOVE, E_MOUSE_DBL, E_CHAR,
    E_HSCROLL, E_VSCROLL, E_COMMAND, E_TIMER, E_QUIT
};
using EVENT_MASK = long;
inline constexpr EVENT_MASK EM_NONE = 0;
inline constexpr EVENT_MASK EM_CREATE = 1;
inline constexpr EVENT_MASK EM_DESTROY = 2;
inline constexpr EVENT_MASK EM_FOCUS = 4;
inline constexpr EVENT_MASK EM_SIZE = 8;
inline constexpr EVENT_MASK EM_UPDATE = 16;
inline constexpr EVENT_MASK EM_CLOSE = 32;
inline constexpr EVENT_MASK EM_MOUSE_DOWN = 64;
inline constexpr EVENT_MASK EM_MOUSE_UP = 128;
inline constexpr EVENT_MASK EM_MOUSE_MOVE = 256;
inline constexpr EVENT_MASK EM_MOUSE_DBL = 512;
inline constexpr EVENT_MASK EM_CHAR = 1024;
inline constexpr EVENT_MASK EM_HSCROLL = 2048;
inline constexpr EVENT_MASK EM_VSCROLL = 4096;
inline constexpr EVENT_MASK EM_COMMAND = 8192;
inline constexpr EVENT_MASK EM_TIMER = 16384;
inline constexpr EVENT_MASK EM_ALL = -1;
EVENT_MASK xvt_event_mask_of(EVENT_TYPE t);

// Keys (E_CHAR): printable characters as themselves, and these.
inline constexpr int K_BTAB = 8;      // back-tab (shift+tab)
inline constexpr int K_TAB = 9;
inline constexpr int K_ENTER = 13;
inline constexpr int K_ESC = 27;
inline constexpr int K_DEL = 127;
inline constexpr int K_UP = 301;
inline constexpr int K_DOWN = 302;
inline constexpr int K_LEFT = 303;
inline constexpr int K_RIGHT = 304;
inline constexpr int K_PREV = 305;    // page up
inline constexpr int K_NEXT = 306;    // page down
inline constexpr int K_HOME = 307;
inline constexpr int K_END = 308;
inline constexpr int K_INS = 309;
inline constexpr int K_F1 = 321;      // K_F1 .. K_F12 in order

// Scroll-bar events (E_HSCROLL, E_VSCROLL and native scroll bars).
enum SCROLL_CONTROL { SC_NONE = 0, SC_LINE_UP = 1, SC_LINE_DOWN, SC_PAGE_UP, SC_PAGE_DOWN, SC_THUMB, SC_THUMBTRACK };

struct EVENT {
    EVENT_TYPE type = E_UPDATE;
    // E_MOUSE_*: where (window co-ordinates), button (0 left, 1 right, 2 middle)
    PNT where;
    short button = 0;
    BOOLEAN shift = FALSE;
    BOOLEAN control = FALSE;
    int key = 0;            // E_CHAR
    long tag = 0;           // E_COMMAND: the menu tag
    long timer_id = 0;      // E_TIMER
    RCT rct;                // E_UPDATE: the area to draw; E_SIZE: the new client rectangle
    BOOLEAN active = FALSE; // E_FOCUS
    SCROLL_CONTROL what = SC_NONE; // E_HSCROLL, E_VSCROLL
    short pos = 0;
};

namespace xvt {
// The owner of a window: receives its events.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void OnEvent(WINDOW win, const EVENT& ev) = 0;
};
} // namespace xvt

// ---------------------------------------------------------------------------
// Drawing tools.
enum PAT_STYLE { PAT_NONE = 0, PAT_HOLLOW = 1, PAT_SOLID = 2, PAT_HORZ, PAT_VERT, PAT_FDIAG, PAT_BDIAG,
                 PAT_CROSS, PAT_DIAGCROSS, PAT_RUBBER };
enum PEN_STYLE { P_SOLID = 0, P_DOT = 1, P_DASH = 2 };
enum DRAW_MODE { M_COPY = 0, M_OR = 1, M_XOR = 2, M_CLEAR = 3, M_NOT_COPY = 4 };
struct CPEN {
    short width = 1;
    int pat = PAT_SOLID;
    int style = P_SOLID;
    COLOR color = COLOR_BLACK;
};
struct CBRUSH {
    int pat = PAT_SOLID;
    COLOR color = COLOR_WHITE;
};
struct DRAW_CTOOLS {
    CPEN pen;
    CBRUSH brush;
    int mode = M_COPY;
    COLOR fore_color = COLOR_BLACK;
    COLOR back_color = COLOR_WHITE;
    BOOLEAN opaque_text = FALSE;
};
// Standard pens for xvt_dwin_set_std_cpen.
enum { TL_PEN_HOLLOW = 0, TL_PEN_BLACK = 1, TL_PEN_WHITE = 2, TL_PEN_RUBBER = 3 };

// ---------------------------------------------------------------------------
// Fonts: a family ("system", "helvetica", "courier", "times", "fixed"), style
// bits and a size in points.
struct XvtFont;
using XVT_FNTID = XvtFont*;
inline constexpr XVT_FNTID NULL_FNTID = nullptr;
inline constexpr unsigned XVT_FS_NONE = 0;
inline constexpr unsigned XVT_FS_BOLD = 1;
inline constexpr unsigned XVT_FS_ITALIC = 2;
inline constexpr unsigned XVT_FS_UNDERLINE = 4;
inline constexpr unsigned XVT_FS_STRIKEOUT = 8;
inline constexpr unsigned XVT_FS_WIDE = 16;   // drawn as plain text

XVT_FNTID xvt_font_create();
XVT_FNTID xvt_font_create_desc(const char* family, unsigned style, long size);
void xvt_font_destroy(XVT_FNTID f);
void xvt_font_copy(XVT_FNTID dst, XVT_FNTID src);
void xvt_font_set_family(XVT_FNTID f, const char* family);
std::string xvt_font_get_family(XVT_FNTID f);
void xvt_font_set_size(XVT_FNTID f, long size);
long xvt_font_get_size(XVT_FNTID f);
void xvt_font_set_style(XVT_FNTID f, unsigned style);
unsigned xvt_font_get_style(XVT_FNTID f);
void xvt_font_get_metrics(XVT_FNTID f, int* leading, int* ascent, int* descent);
int xvt_font_get_text_width(XVT_FNTID f, const char* text, int len);
// The standard font of the toolkit (family "system", 9 points at start).
XVT_FNTID xvt_font_get_std();

// ---------------------------------------------------------------------------
// Menus: a tree of items. A window shows the tree given to it; choosing an
// item sends E_COMMAND with its tag.
struct MENU_ITEM {
    long tag = 0;
    std::string text;
    short mkey = 0;           // mnemonic character
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
    bool separator = false;
    std::vector<MENU_ITEM> child;   // a submenu when not empty (or when is_submenu)
    bool is_submenu = false;
};
using MENU_TREE = std::vector<MENU_ITEM>;
void xvt_menu_set_tree(WINDOW win, const MENU_TREE& tree);
MENU_TREE xvt_menu_get_tree(WINDOW win);
// Shows the tree set last (menus are shown again only on update).
void xvt_menu_update(WINDOW win);

namespace xvt {
// Menu-bar resources by id; 9001 is the program's standard menu bar.
void RegisterMenuResource(int rid, const MENU_TREE& tree);
MENU_TREE GetMenuResource(int rid);
bool HasMenuResource(int rid);
} // namespace xvt

// ---------------------------------------------------------------------------
// The application.
namespace xvt {
// Prepares the window system (idempotent): argc/argv are kept for the
// command-line files. Answers whether a window system could be opened.
bool AppInit(int argc, char** argv);
bool AppInitialized();
// Creates the task window (once): title and menu-bar resource.
WINDOW CreateTaskWindow(const char* title, int menubar_rid, xvt::EventHandler* handler);
// Runs the event loop until xvt_app_destroy (returns at once when the
// application was destroyed before).
void AppRun();
// Posts a call to run on the next pass of the event loop.
void Post(void (*fn)(void*), void* data);
// As xvt_app_process_pending_events, but first blocks until at least one
// event has arrived (a loop that waits for the user without spinning).
void WaitForEvents();
// Runs a modal window: shows it and processes events until it is destroyed.
void RunModal(WINDOW win);
bool AppDestroyed();
// Undoes AppDestroyed, so that a later run starts again (tests).
void ResetAppDestroyed();
} // namespace xvt

void xvt_app_destroy();
void xvt_app_process_pending_events();
int xvt_app_get_files_count();
// The i-th (0-based) command-line file; FALSE when there is none.
BOOLEAN xvt_app_get_file(int i, FILE_SPEC* fs);
void xvt_app_set_file_processed(int i);

// ---------------------------------------------------------------------------
// Windows.
WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title, int menubar_rid, WINDOW parent,
                      long attrs, EVENT_MASK mask, xvt::EventHandler* handler, long app_data);
void xvt_vobj_destroy(WINDOW win);
// Gives the window its event handler (events before this are not delivered).
void xvt_win_set_handler(WINDOW win, xvt::EventHandler* handler);
BOOLEAN xvt_vobj_is_valid(WINDOW win);
// An offscreen pixmap: a window with a white surface of the size and no
// widget. Every xvt_dwin_* call, the drawing record and PixelAt work on it;
// xvt_vobj_destroy releases it. Null for a size below 1.
WINDOW xvt_pmap_create(WINDOW parent, short width, short height);
// Scales every later drawing call on the pixmap by (sx, sy) about its
// corner, clips included: views laid out in larger units draw reduced.
void xvt_pmap_set_scale(WINDOW pmap, double sx, double sy);
WIN_TYPE xvt_vobj_get_type(WINDOW win);
WINDOW xvt_vobj_get_parent(WINDOW win);
long xvt_vobj_get_attrs(WINDOW win);   // the attribute bits given at creation
void xvt_vobj_set_title(WINDOW win, const char* title);
std::string xvt_vobj_get_title(WINDOW win);
// Client rectangle: (0, 0, width, height).
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* r);
// Outer rectangle (frame included) in the parent's co-ordinates.
RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* r);
// The client rectangle in the parent's co-ordinates.
RCT* xvt_vobj_get_frame_rect(WINDOW win, RCT* r);
// Places the client rectangle in the parent's co-ordinates.
void xvt_vobj_move(WINDOW win, const RCT* r);
void xvt_vobj_set_visible(WINDOW win, BOOLEAN on);
BOOLEAN xvt_vobj_is_visible(WINDOW win);
void xvt_vobj_set_enabled(WINDOW win, BOOLEAN on);
void xvt_vobj_raise(WINDOW win);
long xvt_vobj_get_data(WINDOW win);
void xvt_vobj_set_data(WINDOW win, long data);
// Window-system attributes by number (window NULL_WIN): see ATTR_*.
long xvt_vobj_get_attr(WINDOW win, long attr);
void xvt_vobj_set_attr(WINDOW win, long attr, long value);

inline constexpr long ATTR_CTL_BUTTON_HEIGHT = 200;
inline constexpr long ATTR_CTL_EDIT_TEXT_HEIGHT = 202;
inline constexpr long ATTR_CTL_HORZ_SBAR_HEIGHT = 203;
inline constexpr long ATTR_CTL_VERT_SBAR_WIDTH = 204;
inline constexpr long ATTR_CTL_RADIO_HEIGHT = 205;
inline constexpr long ATTR_CTL_STATIC_TEXT_HEIGHT = 206;
inline constexpr long ATTR_SCREEN_WINDOW = 300;
inline constexpr long ATTR_TASK_WINDOW = 301;
inline constexpr long ATTR_SCREEN_HEIGHT = 400;
inline constexpr long ATTR_SCREEN_WIDTH = 401;
inline constexpr long ATTR_SCREEN_HRES = 402;
inline constexpr long ATTR_SCREEN_VRES = 403;
inline constexpr long ATTR_PRINTER_HRES = 406;
inline constexpr long ATTR_PRINTER_VRES = 407;
inline constexpr long ATTR_CTL_MARGIN = 502;
inline constexpr long ATTR_TITLE_HEIGHT = 506;
inline constexpr long ATTR_FRAME_HEIGHT = 507;
inline constexpr long ATTR_NATIVE_WINDOW = 602;
inline constexpr long ATTR_KEEP_ON_TOP = 10018;   // the next window created stays on top

using CURSOR = int;
inline constexpr CURSOR CURSOR_ARROW = 0;
inline constexpr CURSOR CURSOR_ZOOM = 1;
inline constexpr CURSOR CURSOR_CROSS = 2;
inline constexpr CURSOR CURSOR_IBEAM = 3;
inline constexpr CURSOR CURSOR_WAIT = 4;
inline constexpr CURSOR CURSOR_HOT = 102;       // pointing hand
void xvt_win_set_cursor(WINDOW win, CURSOR c);
CURSOR xvt_win_get_cursor(WINDOW win);
EVENT_MASK xvt_win_get_event_mask(WINDOW win);
void xvt_win_set_event_mask(WINDOW win, EVENT_MASK mask);
// Mouse capture: every mouse event goes to this window until released.
void xvt_win_trap_pointer(WINDOW win);
void xvt_win_release_pointer();
WINDOW xvt_win_get_trapped();
// Hands an event to the window's handler as the window system would
// (honouring the event mask).
void xvt_win_dispatch_event(WINDOW win, const EVENT* ev);

// ---------------------------------------------------------------------------
// Drawing on a window (integer window co-ordinates).
void xvt_dwin_set_draw_ctools(WINDOW win, const DRAW_CTOOLS* t);
DRAW_CTOOLS* xvt_dwin_get_draw_ctools(WINDOW win, DRAW_CTOOLS* t);
DRAW_CTOOLS* xvt_app_get_default_ctools(DRAW_CTOOLS* t);
void xvt_dwin_set_cpen(WINDOW win, const CPEN* p);
void xvt_dwin_set_cbrush(WINDOW win, const CBRUSH* b);
void xvt_dwin_set_std_cpen(WINDOW win, int which);
void xvt_dwin_set_draw_mode(WINDOW win, int mode);
void xvt_dwin_set_fore_color(WINDOW win, COLOR c);
void xvt_dwin_set_back_color(WINDOW win, COLOR c);
void xvt_dwin_set_opaque_text(WINDOW win, BOOLEAN on);
// Clipping to a rectangle; null removes the clip.
void xvt_dwin_set_clip(WINDOW win, const RCT* r);
RCT* xvt_dwin_get_clip(WINDOW win, RCT* r);   // null when unclipped
void xvt_dwin_set_font(WINDOW win, XVT_FNTID f);
// The window's current font (owned by the window).
XVT_FNTID xvt_dwin_get_font(WINDOW win);
int xvt_dwin_get_text_width(WINDOW win, const char* text, int len);
// The size of the window's current font, and a new size for it.
long xvt_dwin_get_font_size(WINDOW win);
void xvt_dwin_set_font_size(WINDOW win, long size);
void xvt_dwin_get_font_metrics(WINDOW win, int* leading, int* ascent, int* descent);

void xvt_dwin_draw_set_pos(WINDOW win, PNT p);
PNT xvt_dwin_get_pos(WINDOW win);
void xvt_dwin_draw_line(WINDOW win, PNT p);
void xvt_dwin_draw_polyline(WINDOW win, const PNT* pts, int n);
void xvt_dwin_draw_polygon(WINDOW win, const PNT* pts, int n);
void xvt_dwin_draw_rect(WINDOW win, const RCT* r);
void xvt_dwin_draw_roundrect(WINDOW win, const RCT* r, int oval_width, int oval_height);
void xvt_dwin_draw_oval(WINDOW win, const RCT* r);
// An arc of the ellipse in r, from start to start+sweep degrees
// (counter-clockwise from three o'clock).
void xvt_dwin_draw_arc(WINDOW win, const RCT* r, double start_deg, double sweep_deg);
// Text with its baseline at y.
void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* text, int len);
// Moves the pixels of r by (dh, dv) and invalidates the uncovered area.
void xvt_dwin_scroll_rect(WINDOW win, const RCT* r, int dh, int dv);
// Queues an E_UPDATE of the rectangle (null: the whole window).
void xvt_dwin_invalidate_rect(WINDOW win, const RCT* r);
// Runs the pending E_UPDATE at once.
void xvt_dwin_update(WINDOW win);
BOOLEAN xvt_dwin_is_update_needed(WINDOW win);

// ---------------------------------------------------------------------------
// Timers: periodic E_TIMER events to a window until destroyed.
long xvt_timer_create(WINDOW win, long interval_ms);
void xvt_timer_destroy(long id);

// ---------------------------------------------------------------------------
// The wait cursor until the event loop next waits for input.
void xvt_scr_set_busy_cursor();

// Rectangle helpers.
RCT* xvt_rect_set(RCT* r, short left, short top, short right, short bottom);
BOOLEAN xvt_rect_has_point(const RCT* r, PNT p);
BOOLEAN xvt_rect_intersect(RCT* res, const RCT* a, const RCT* b);

namespace xvt {
// Makes the message dialogs of xvt_dm.h windowed (Qt message boxes); the
// test seam, when on, still takes precedence.
void InstallWindowedDialogs();
} // namespace xvt
