// Toolkit windows on Qt: creation, destruction, titles, frames, visibility,
// data and attributes.
#include "xvt/xvt_winqt.h"

#include "xvt/xvt_fdlg.h"
#include "xvt/xvt_seam.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

using namespace xvt::qt;

// ---------------------------------------------------------------------------
// Windows.
WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title, int menubar_rid, WINDOW parent, long attrs,
                      EVENT_MASK mask, xvt::EventHandler* handler, long app_data) {
    // Creation runs in a fixed order: fill the record and register its handle, build the widgets,
    // make the surface, send E_CREATE, then show the window. The handler can therefore already
    // draw, measure and look up the window during E_CREATE.
    EnsureApp();
    FreeBuried();
    auto* w = new XvtWindow;
    w->type = type;
    w->attrs = attrs;
    w->mask = mask;
    w->handler = handler;
    w->data = app_data;
    w->parent = parent;
    w->title = title ? title : "";
    w->seq = ++gSeq;
    w->background = type == W_DOC ? COLOR_WHITE : COLOR_LTGRAY;
    w->tools.back_color = w->background;
    if (menubar_rid) w->menu = xvt::GetMenuResource(menubar_rid);
    // From here on the window is known by its handle. A WINDOW is not the record's address, so it
    // has to go through Get before use.
    WINDOW win = Register(w);
    gOrder.push_back(w);

    RCT r = rct ? *rct : RCT{0, 0, 100, 100};
    // The rectangle gives the client area, not the frame. An empty or reversed one becomes 1 pixel
    // wide or high.
    QRect qr(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    WINDOW task = HandleOf(gTask);
    // Only a document window directly under the task window, with a desktop area present, becomes
    // a sub-window; all others become top-level widgets.
    bool desktop = (type == W_DOC) && parent && parent == task && gArea;
    // ATTR_KEEP_ON_TOP holds for one creation. It is cleared here even when the window lands on
    // the desktop, where it has no effect, so that it cannot pass to a later window.
    bool keepOnTop = gKeepOnTopNext;
    gKeepOnTopNext = false;
    QString qtitle = QString::fromStdString(w->title);
    if (desktop) {
        w->in_desktop = true;
        auto* canvas = new Canvas(w, nullptr);
        auto* sub = new QMdiSubWindow;
        sub->setWidget(canvas);
        // Closing must not delete the widgets by itself: the record still points to them, and
        // xvt_vobj_destroy takes them down.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        Qt::WindowFlags f = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (attrs & WSF_ICONIZABLE) f |= Qt::WindowMinimizeButtonHint;
        if (attrs & (WSF_MAXIMIZABLE | WSF_SIZE)) f |= Qt::WindowMaximizeButtonHint;
        sub->setWindowFlags(f);
        sub->setWindowTitle(qtitle);
        // No toolkit's logo in the title bar: a blank icon.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        sub->setWindowIcon(QIcon(blank));
        gArea->addSubWindow(sub);
        sub->installEventFilter(new CloseFilter(w, sub));
        w->top = sub;
        w->canvas = canvas;
        QMargins m = sub->contentsMargins();
        // The frame is widened by its margins so that the client area gets the requested place and
        // size. With margins of 4, 26, 4 and 4, a 100 x 50 client area at (10, 40) gives a 108 x
        // 80 frame at (6, 14).
        sub->setGeometry(qr.adjusted(-m.left(), -m.top(), m.right(), m.bottom()));
        canvas->resize(qr.size());
    } else {
        QWidget* parentWidget = nullptr;
        QPoint origin(0, 0);
        // Under an ordinary window the rectangle counts from the parent's client area, so its
        // screen position is added below. Under the screen, the task window or no parent it is
        // taken as screen co-ordinates.
        if (XvtWindow* pw = Get(parent); pw && pw != &gScreen && pw != gTask && pw->canvas) {
            parentWidget = pw->canvas->window();
            origin = pw->canvas->mapToGlobal(QPoint(0, 0));
        }
        auto* canvas = new Canvas(w, parentWidget);
        Qt::WindowFlags f;
        if (type == W_BALLOON) f = Qt::ToolTip | Qt::FramelessWindowHint;
        else if (type == W_MODAL) f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        else f = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (attrs & WSF_NO_BORDER) f |= Qt::FramelessWindowHint;
        if (keepOnTop) f |= Qt::WindowStaysOnTopHint;
        // The window flags keep a canvas with a parent widget a window of its own; without them Qt
        // would embed it in the parent.
        canvas->setWindowFlags(f);
        canvas->setWindowTitle(qtitle);
        if (type == W_MODAL) canvas->setWindowModality(Qt::ApplicationModal);
        canvas->setGeometry(qr.translated(origin));
        w->top = canvas;
        w->canvas = canvas;
    }
    QSize s = w->canvas->size().expandedTo(QSize(1, 1));
    w->surface = QImage(s, QImage::Format_RGB32);
    w->surface.fill(ToQColor(w->background));
    // The whole client area starts out invalid, so the first E_UPDATE covers all of it.
    w->invalid = QRegion(QRect(QPoint(0, 0), s));

    EVENT ev;
    ev.type = E_CREATE;
    Dispatch(win, ev);
    // The handler may have destroyed the window during E_CREATE, so the handle is checked before
    // the widgets are touched. A modal window is not shown here. The handle is returned in either
    // case, and callers can test it with xvt_vobj_is_valid.
    if (Get(win) && type != W_MODAL) {
        w->top->show();
        if (desktop) {
            // A new document window becomes the active one, and comes to
            // the front with the desktop that holds it.
            gArea->setActiveSubWindow(static_cast<QMdiSubWindow*>(w->top.data()));
            if (gMain && gMain->isVisible()) gMain->raise();
        }
    }
    // Checked again, because showing and activating can run handlers too.
    if (Get(win)) QueueUpdate(w);
    return win;
}

// A pixmap is a record with a surface but no canvas or frame. It gets no E_CREATE, and functions
// that need a widget do nothing for it.
WINDOW xvt_pmap_create(WINDOW parent, short width, short height) {
    if (width < 1 || height < 1) return NULL_WIN;
    EnsureApp();
    FreeBuried();
    auto* w = new XvtWindow;
    w->type = W_PIXMAP;
    w->parent = parent;
    w->pixmap = true;
    w->seq = ++gSeq;
    w->background = COLOR_WHITE;
    w->tools.back_color = w->background;
    w->surface = QImage(width, height, QImage::Format_RGB32);
    // A null image means the surface could not be made. The record is not registered yet, so
    // deleting it leaves no handle behind.
    if (w->surface.isNull()) {
        delete w;
        return NULL_WIN;
    }
    w->surface.fill(Qt::white);
    w->recorder = gPixmapRecorder;
    WINDOW win = Register(w);
    gOrder.push_back(w);
    return win;
}

void xvt_pmap_set_scale(WINDOW pmap, double sx, double sy) {
    XvtWindow* w = Get(pmap);
    // Written as !(sx > 0) so that a NaN is refused along with zero and negative scales.
    if (!w || !w->pixmap || !(sx > 0) || !(sy > 0)) return;
    w->draw_sx = sx;
    w->draw_sy = sy;
}

// The order matters: the owner hears E_DESTROY while the window can still be looked up, then
// output, timers and pointer trap end, and the widgets go last. Calls for an unknown handle, the
// screen or the task window do nothing.
void xvt_vobj_destroy(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || w == &gScreen || !w->alive) return;
    if (w == gTask) return;   // the task window goes with the application
    EVENT ev;
    ev.type = E_DESTROY;
    Dispatch(win, ev);
    if (w->print_painter || w->print_size.isValid()) xvt::qt::EndPrintJob(win);
    w->alive = false;
    // The painter has to finish before the surface it paints on is released below.
    EndPainting(w);
    // Works on a copy of the list, since xvt_timer_destroy erases from the map behind it.
    std::vector<xvt::test::TimerInfo> timers = xvt::test::Timers();
    for (auto& t : timers)
        if (t.win == win) xvt_timer_destroy(t.id);
    if (gTrapped == win) xvt_win_release_pointer();
    Bury(w);
    gOrder.erase(std::remove(gOrder.begin(), gOrder.end(), w), gOrder.end());
    if (w->top) {
        w->top->hide();
        if (w->in_desktop && gArea) gArea->removeSubWindow(w->top);
        // Deleted later, because the call may come from an event handler of these same widgets.
        w->top->deleteLater();
    }
    w->surface = QImage();
    // Lets the modal loop waiting on this window return to its caller.
    if (w->modal_loop) w->modal_loop->quit();
    // Runs after the sub-window has left the area, so the area's active sub-window is a remaining
    // one. It takes over as the active child, and the menu bar is rebuilt to match.
    if (gActiveDesktopChild == win) {
        gActiveDesktopChild = nullptr;
        if (gArea) {
            if (QMdiSubWindow* s = gArea->activeSubWindow()) OnDesktopActivated(s);
        }
        RebuildMenuBar();
    }
    // The record is freed once its widgets are gone (FreeBuried); its
    // handle is never given again, so Get() finds nothing for it.
}

void xvt_win_set_handler(WINDOW win, xvt::EventHandler* handler) {
    if (XvtWindow* w = Get(win)) w->handler = handler;
}

BOOLEAN xvt_vobj_is_valid(WINDOW win) { return Get(win) ? TRUE : FALSE; }

WIN_TYPE xvt_vobj_get_type(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->type : 0;
}

WINDOW xvt_vobj_get_parent(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->parent : NULL_WIN;
}

long xvt_vobj_get_attrs(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->attrs : 0;
}

void xvt_vobj_set_title(WINDOW win, const char* title) {
    XvtWindow* w = Get(win);
    if (!w) return;
    w->title = title ? title : "";
    if (w->top) w->top->setWindowTitle(QString::fromStdString(w->title));
}

std::string xvt_vobj_get_title(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->title : std::string();
}

// The rectangle starts at 0, 0 and is emptied first, so an unknown window yields an empty one. A
// null r is handed straight back.
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* r) {
    if (!r) return r;
    *r = RCT{};
    XvtWindow* w = Get(win);
    if (!w) return r;
    if (w == &gScreen) {
        xvt_rect_set(r, 0, 0, static_cast<short>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)),
                     static_cast<short>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT)));
    } else if (w == gTask) {
        // The viewport is the part of the desktop where sub-windows lie, so the menu bar and the
        // main window's frame are not counted.
        QSize s = gArea ? gArea->viewport()->size() : QSize();
        xvt_rect_set(r, 0, 0, static_cast<short>(s.width()), static_cast<short>(s.height()));
    } else if (w->print_size.isValid()) {
        // Page sizes can exceed 16 bits: a page 40000 pixels wide is reported as 32767 instead of
        // wrapping to a negative number.
        xvt_rect_set(r, 0, 0, static_cast<short>(std::min(w->print_size.width(), 32767)),
                     static_cast<short>(std::min(w->print_size.height(), 32767)));
    } else if (w->canvas) {
        xvt_rect_set(r, 0, 0, static_cast<short>(w->canvas->width()), static_cast<short>(w->canvas->height()));
    } else if (w->pixmap) {
        xvt_rect_set(r, 0, 0, static_cast<short>(w->surface.width()), static_cast<short>(w->surface.height()));
    }
    return r;
}

// Gives the client area's place within its parent, without title bar or border;
// xvt_vobj_get_outer_rect adds those. The result is in the co-ordinates xvt_vobj_move takes.
RCT* xvt_vobj_get_frame_rect(WINDOW win, RCT* r) {
    if (!r) return r;
    *r = RCT{};
    XvtWindow* w = Get(win);
    if (!w) return r;
    if (w == &gScreen) return xvt_vobj_get_client_rect(win, r);
    if (w == gTask) {
        QRect g = gMain ? gMain->geometry() : QRect();
        // One is added because QRect's right and bottom are inclusive: left 10 and width 100 give
        // right() 109, and an RCT needs 110.
        xvt_rect_set(r, g.left(), g.top(), g.right() + 1, g.bottom() + 1);
        return r;
    }
    if (w->pixmap) {
        xvt_rect_set(r, 0, 0, static_cast<short>(w->surface.width()), static_cast<short>(w->surface.height()));
        return r;
    }
    if (!w->canvas) return r;
    QRect g;
    if (w->in_desktop) {
        // The canvas's offset inside its frame plus the frame's place on the desktop.
        QPoint tl = w->canvas->mapTo(w->top, QPoint(0, 0)) + w->top->pos();
        g = QRect(tl, w->canvas->size());
    } else {
        // The client area's place: a top-level window's pos() is that of
        // its frame, its geometry that of the client area it was given.
        g = w->canvas->geometry();
        // Undoes the shift by the parent's client origin that creation and xvt_vobj_move apply.
        if (XvtWindow* pw = Get(w->parent); pw && pw != &gScreen && pw != gTask && pw->canvas)
            g.translate(-pw->canvas->mapToGlobal(QPoint(0, 0)));
    }
    xvt_rect_set(r, static_cast<short>(g.left()), static_cast<short>(g.top()), static_cast<short>(g.right() + 1),
                 static_cast<short>(g.bottom() + 1));
    return r;
}

RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* r) {
    if (!r) return r;
    XvtWindow* w = Get(win);
    xvt_vobj_get_frame_rect(win, r);
    if (!w || !w->top || w == gTask || w == &gScreen) return r;
    if (w->in_desktop) {
        QRect g = w->top->geometry();
        xvt_rect_set(r, g.left(), g.top(), g.right() + 1, g.bottom() + 1);
    } else {
        QMargins m(0, 0, 0, 0);
        if (!(w->type == W_BALLOON || (w->attrs & WSF_NO_BORDER))) {
            // The frame of a top-level window is reckoned from the attributes, not measured. With
            // title 22 and frame 4, a client area with left 100 and top 100 gets an outer left of
            // 96 and top of 74.
            long t = xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT), f = xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT);
            m = QMargins(f, t + f, f, f);
        }
        r->left = static_cast<short>(r->left - m.left());
        r->top = static_cast<short>(r->top - m.top());
        r->right = static_cast<short>(r->right + m.right());
        r->bottom = static_cast<short>(r->bottom + m.bottom());
    }
    return r;
}

// Takes the client area's rectangle in the same co-ordinates as xvt_win_create, including the
// widening by the frame's margins and the 1-pixel minimum.
void xvt_vobj_move(WINDOW win, const RCT* r) {
    XvtWindow* w = Get(win);
    if (!w || !r || w == &gScreen) return;
    QRect qr(r->left, r->top, std::max(1, r->right - r->left), std::max(1, r->bottom - r->top));
    if (w == gTask) {
        if (gMain) gMain->setGeometry(qr);
        return;
    }
    if (!w->canvas) return;
    if (w->in_desktop) {
        QMargins m = w->top->contentsMargins();
        w->top->setGeometry(qr.adjusted(-m.left(), -m.top(), m.right(), m.bottom()));
        w->canvas->resize(qr.size());
    } else {
        if (XvtWindow* pw = Get(w->parent); pw && pw != &gScreen && pw != gTask && pw->canvas)
            qr.translate(pw->canvas->mapToGlobal(QPoint(0, 0)));
        w->canvas->setGeometry(qr);
    }
}

void xvt_vobj_set_visible(WINDOW win, BOOLEAN on) {
    XvtWindow* w = Get(win);
    if (!w || !w->top || w == &gScreen) return;
    w->top->setVisible(on);
    // Queues an update on showing, so that the owner is asked to draw any area still invalid.
    if (on && w->canvas) QueueUpdate(w);
}

BOOLEAN xvt_vobj_is_visible(WINDOW win) {
    XvtWindow* w = Get(win);
    return (w && w->top && w->top->isVisible()) ? TRUE : FALSE;
}

void xvt_vobj_set_enabled(WINDOW win, BOOLEAN on) {
    // Acts on the frame widget, and Qt passes the state on to the controls inside it.
    if (QWidget* t = TopOf(win)) t->setEnabled(on);
}

void xvt_vobj_raise(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || !w->top) return;
    if (w->in_desktop && gArea) {
        gArea->setActiveSubWindow(static_cast<QMdiSubWindow*>(w->top.data()));
        // Offscreen and before the first show the area may not report the
        // activation; make sure the owner hears of it.
        if (gActiveDesktopChild != win) OnDesktopActivated(static_cast<QMdiSubWindow*>(w->top.data()));
    }
    w->top->raise();
    if (!w->in_desktop) w->top->activateWindow();
}

long xvt_vobj_get_data(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->data : 0;
}

void xvt_vobj_set_data(WINDOW win, long data) {
    if (XvtWindow* w = Get(win)) w->data = data;
}

// An override wins over everything below, fixed sizes included. The window matters only for
// ATTR_NATIVE_WINDOW; the other values hold for the whole system.
long xvt_vobj_get_attr(WINDOW win, long attr) {
    (void)win;
    auto it = gAttrOverrides.find(attr);
    if (it != gAttrOverrides.end()) return it->second;
    switch (attr) {
    case ATTR_CTL_BUTTON_HEIGHT: return 24;
    case ATTR_CTL_EDIT_TEXT_HEIGHT: return 22;
    case ATTR_CTL_HORZ_SBAR_HEIGHT: return 16;
    case ATTR_CTL_VERT_SBAR_WIDTH: return 16;
    case ATTR_CTL_RADIO_HEIGHT: return 20;
    case ATTR_CTL_STATIC_TEXT_HEIGHT: return 18;
    // The handle travels as a long, and callers cast it back to a WINDOW.
    case ATTR_SCREEN_WINDOW: return reinterpret_cast<long>(HandleOf(&gScreen));
    case ATTR_TASK_WINDOW:
        // Asking for the task window creates it when there is none yet.
        if (!gTask) xvt::CreateTaskWindow("Kestrane", 0, nullptr);
        return reinterpret_cast<long>(HandleOf(gTask));
    case ATTR_SCREEN_HEIGHT:
    case ATTR_SCREEN_WIDTH: {
        EnsureApp();
        QScreen* s = QGuiApplication::primaryScreen();
        // Stands in when Qt reports no screen.
        QSize sz = s ? s->size() : QSize(1024, 768);
        return attr == ATTR_SCREEN_WIDTH ? sz.width() : sz.height();
    }
    case ATTR_SCREEN_HRES:
    case ATTR_SCREEN_VRES: return 96;
    case ATTR_PRINTER_HRES:
    case ATTR_PRINTER_VRES: return 600;
    case ATTR_CTL_MARGIN: return 3;
    case ATTR_TITLE_HEIGHT: return 22;
    case ATTR_FRAME_HEIGHT: return 4;
    case ATTR_NATIVE_WINDOW: {
        QWidget* c = CanvasOf(win);
        return c ? static_cast<long>(c->winId()) : 0;
    }
    case ATTR_KEEP_ON_TOP: return gKeepOnTopNext ? 1 : 0;
    default: return 0;
    }
}

void xvt_vobj_set_attr(WINDOW win, long attr, long value) {
    (void)win;
    // Kept apart from the overrides, as it is a one-time request for the next window;
    // ClearAttrOverrides does not reset it.
    if (attr == ATTR_KEEP_ON_TOP) {
        gKeepOnTopNext = value != 0;
        return;
    }
    gAttrOverrides[attr] = value;
}

namespace xvt::test {
void ClearAttrOverrides() { gAttrOverrides.clear(); }
} // namespace xvt::test

std::vector<WINDOW> xvt_test_windows() {
    // Handles are collected instead of record pointers, so an entry whose window is destroyed
    // later can still be tested with Get.
    std::vector<WINDOW> r;
    for (XvtWindow* w : gOrder) r.push_back(HandleOf(w));
    return r;
}
