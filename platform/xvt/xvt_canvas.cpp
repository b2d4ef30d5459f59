// Windows' client areas on Qt: the surface shown, Qt's input turned into
// toolkit events, invalid areas and their updates, rectangles.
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

namespace {
// Set at load time, before constructors of static objects run, so records that are themselves
// static are counted correctly.
long gRecords = 0;
} // namespace

XvtWindow::XvtWindow() { ++gRecords; }
XvtWindow::~XvtWindow() { --gRecords; }

long xvt::test::WindowRecords() { return gRecords; }

namespace xvt::qt {

// A handle is a number looked up in a table, not a pointer to the record, so a stale one gives
// null instead of reaching freed memory. The screen has a fixed handle outside the table.
XvtWindow* Get(WINDOW win) {
    const auto h = reinterpret_cast<std::uintptr_t>(win);
    if (!h) return nullptr;
    if (h == kScreenHandle) return &gScreen;
    auto it = gHandles.find(h);
    return it == gHandles.end() ? nullptr : it->second;
}

WINDOW Register(XvtWindow* w) {
    // The counter only goes up and handles are not given back, which is why an old handle cannot
    // come to name a later window.
    gLastHandle += 16;
    w->handle = gLastHandle;
    gHandles.emplace(w->handle, w);
    return HandleOf(w);
}

// Takes the handle out of use at once but keeps the record, because widgets and callers further up
// the stack may still hold a pointer to it. FreeBuried deletes it later.
void Bury(XvtWindow* w) {
    gHandles.erase(w->handle);
    gBuried.push_back(w);
}

void FreeBuried() {
    // A record waits while a widget or a modal loop is left. The widget pointers turn null by
    // themselves when Qt deletes the widget.
    auto waiting = [](XvtWindow* w) { return w->top || w->canvas || w->modal_loop; };
    auto free = std::stable_partition(gBuried.begin(), gBuried.end(), waiting);
    // The finished records leave gBuried before the first delete, so the list holds no dangling
    // pointer while destructors run.
    std::vector<XvtWindow*> done(free, gBuried.end());
    gBuried.erase(free, gBuried.end());
    for (XvtWindow* w : done) delete w;
}

QWidget* CanvasOf(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? static_cast<QWidget*>(w->canvas.data()) : nullptr;
}

QWidget* TopOf(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->top.data() : nullptr;
}

QColor ToQColor(COLOR c) { return QColor(XVT_COLOR_GET_RED(c), XVT_COLOR_GET_GREEN(c), XVT_COLOR_GET_BLUE(c)); }

COLOR FromQColor(const QColor& c) { return XVT_MAKE_COLOR(c.red(), c.green(), c.blue()); }

// Closes the painter that stays open on the surface between drawing calls. This has to happen
// before the surface is replaced, painted by another QPainter or copied out.
void EndPainting(XvtWindow* w) {
    if (w && w->painter) {
        w->painter->end();
        w->painter.reset();
    }
}

// Drops events for windows that are gone, dying or without a handler. Create and destroy pass
// whatever the mask says. The handler may destroy the window, so a caller must look the handle up
// again before it uses the record.
void Dispatch(WINDOW win, const EVENT& ev) {
    XvtWindow* w = Get(win);
    if (!w || !w->alive || !w->handler) return;
    if (ev.type != E_DESTROY && ev.type != E_CREATE && (w->mask & xvt_event_mask_of(ev.type)) == 0) return;
    w->handler->OnEvent(win, ev);
}

// ---------------------------------------------------------------------------
// The client area.
Canvas::Canvas(XvtWindow* w, QWidget* parent) : QWidget(parent), w_(w) {
    // Without tracking Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole exposed area from the surface, so Qt need not erase it first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent* e) {
    w_->repaint_asked = false;
    // Pending updates are drawn into the surface first, so the copy below shows their result.
    RunUpdate();
    EndPainting(w_);
    QPainter p(this);
    p.drawImage(e->rect(), w_->surface, e->rect());
}

void Canvas::resizeEvent(QResizeEvent*) {
    if (!w_->alive) return;
    // At least 1 by 1, because a QImage of no size cannot be painted on.
    QSize s = size().expandedTo(QSize(1, 1));
    if (w_->surface.size() != s) {
        EndPainting(w_);
        QImage img(s, QImage::Format_RGB32);
        img.fill(ToQColor(w_->background));
        if (!w_->surface.isNull()) {
            QPainter p(&img);
            // The old picture stays at the top left and the added area has the background colour
            // until the handler redraws.
            p.drawImage(0, 0, w_->surface);
        }
        w_->surface = img;
    }
    EVENT ev;
    ev.type = E_SIZE;
    xvt_rect_set(&ev.rct, 0, 0, static_cast<short>(width()), static_cast<short>(height()));
    // The handler learns the new size before the whole area is made invalid, so it can lay out
    // first and draw afterwards.
    Dispatch(HandleOf(w_), ev);
    xvt_dwin_invalidate_rect(HandleOf(w_), nullptr);
}

void Canvas::mousePressEvent(QMouseEvent* e) { mouse(E_MOUSE_DOWN, e); }
void Canvas::mouseReleaseEvent(QMouseEvent* e) { mouse(E_MOUSE_UP, e); }
void Canvas::mouseMoveEvent(QMouseEvent* e) { mouse(E_MOUSE_MOVE, e); }
void Canvas::mouseDoubleClickEvent(QMouseEvent* e) { mouse(E_MOUSE_DBL, e); }

void Canvas::closeEvent(QCloseEvent* e) {
    // A top-level window's close box: the owner decides.
    e->ignore();
    if (w_->alive) xvt::test::CloseBox(HandleOf(w_));
}

void Canvas::changeEvent(QEvent* e) {
    // Windows in the desktop get their focus events from OnDesktopActivated; sending them here too
    // would double them.
    if (e->type() == QEvent::ActivationChange && !w_->in_desktop && isWindow() && w_->alive) {
        EVENT ev;
        ev.type = E_FOCUS;
        ev.active = isActiveWindow() ? TRUE : FALSE;
        Dispatch(HandleOf(w_), ev);
    }
    QWidget::changeEvent(e);
}

// While another window has the pointer trapped, the event goes to that window, with the point
// converted through screen coordinates into its own. If that window has no canvas, the event stays
// here.
void Canvas::mouse(EVENT_TYPE t, QMouseEvent* e) {
    WINDOW target = HandleOf(w_);
    QPoint p = e->position().toPoint();
    if (gTrapped && gTrapped != target) {
        if (QWidget* c = CanvasOf(gTrapped)) {
            p = c->mapFromGlobal(e->globalPosition().toPoint());
            target = gTrapped;
        }
    }
    EVENT ev;
    ev.type = t;
    ev.where.h = static_cast<short>(p.x());
    ev.where.v = static_cast<short>(p.y());
    Qt::MouseButton b = e->button();
    // A move has no button of its own, so it reports 0, the same as the left button.
    if (t == E_MOUSE_MOVE) b = Qt::NoButton;
    ev.button = b == Qt::RightButton ? 1 : (b == Qt::MiddleButton ? 2 : 0);
    ev.shift = (e->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE;
    ev.control = (e->modifiers() & Qt::ControlModifier) ? TRUE : FALSE;
    Dispatch(target, ev);
}

// Erases the invalid area, sends E_UPDATE clipped to its bounding box and asks Qt to show the
// result. It is reached from the queued call, from paintEvent, from Picture and from
// xvt_dwin_update; whichever comes first does the work and the others find nothing to do.
void Canvas::RunUpdate() {
    XvtWindow* w = w_;
    // Cleared first, so an area made invalid by the handler can queue another run.
    w->update_queued = false;
    if (!w->alive || w->invalid.isEmpty()) return;
    // A mask without updates keeps the area for when updates come back.
    if ((w->mask & EM_UPDATE) == 0) return;
    // The surface may have shrunk since the area was recorded, so the box is cut to its present
    // size.
    QRect box = w->invalid.boundingRect().intersected(QRect(QPoint(0, 0), w->surface.size()));
    // Emptied before the event is sent; areas added during the handler then survive for the next
    // run.
    w->invalid = QRegion();
    if (box.isEmpty()) return;
    WINDOW win = HandleOf(w);
    {
        // The inner block ends this painter before the handler runs, because the window's own
        // painter will open on the same image.
        if (w->painter) EndPainting(w);
        QPainter p(&w->surface);
        p.fillRect(box, ToQColor(w->background));
    }
    EVENT ev;
    ev.type = E_UPDATE;
    // QRect's right and bottom are the last pixels inside, those of RCT the first outside: a box
    // from 10 with width 20 has right() 29 and gives 30.
    xvt_rect_set(&ev.rct, static_cast<short>(box.left()), static_cast<short>(box.top()),
                 static_cast<short>(box.right() + 1), static_cast<short>(box.bottom() + 1));
    // The program's own clip is put aside for the update and restored after it.
    bool wasClipped = w->clipped;
    RCT oldClip = w->clip;
    xvt_dwin_set_clip(win, &ev.rct);
    Dispatch(win, ev);
    // The handler may have destroyed the window; then neither its clip nor its widget is touched.
    if (Get(win)) {
        if (wasClipped) xvt_dwin_set_clip(win, &oldClip);
        else xvt_dwin_set_clip(win, nullptr);
        EndPainting(w);
        update(box);
    }
}

// Gives the toolkit's key code, or 0 for a key it does not know. Named keys are tested before the
// text, since Return or Escape also carry a control character as text.
int MapKey(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return K_ENTER;
    case Qt::Key_Escape: return K_ESC;
    case Qt::Key_Delete: return K_DEL;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return K_TAB;
    case Qt::Key_Backtab: return K_BTAB;
    case Qt::Key_Up: return K_UP;
    case Qt::Key_Down: return K_DOWN;
    case Qt::Key_Left: return K_LEFT;
    case Qt::Key_Right: return K_RIGHT;
    case Qt::Key_PageUp: return K_PREV;
    case Qt::Key_PageDown: return K_NEXT;
    case Qt::Key_Home: return K_HOME;
    case Qt::Key_End: return K_END;
    case Qt::Key_Insert: return K_INS;
    default: break;
    }
    // Relies on both sets of function keys being consecutive: F5 gives K_F1 + 4.
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) return K_F1 + (e->key() - Qt::Key_F1);
    QString t = e->text();
    // One character from 32 to 255 passes as its Latin-1 code; control characters and longer texts
    // do not.
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 256) return t[0].unicode();
    return 0;
}

void Canvas::keyPressEvent(QKeyEvent* e) {
    int k = MapKey(e);
    if (!k) {
        // Left to Qt, so a parent widget can still act on the key.
        QWidget::keyPressEvent(e);
        return;
    }
    EVENT ev;
    ev.type = E_CHAR;
    ev.key = k;
    ev.shift = (e->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE;
    ev.control = (e->modifiers() & Qt::ControlModifier) ? TRUE : FALSE;
    Dispatch(HandleOf(w_), ev);
}

// However many areas become invalid before the event loop runs, one update is queued for them
// together.
void QueueUpdate(XvtWindow* w) {
    if (w->update_queued || !w->canvas) return;
    w->update_queued = true;
    // A guarded pointer: the canvas may be deleted before the queued call is made.
    QPointer<Canvas> c = w->canvas;
    QMetaObject::invokeMethod(c.data(), [c] {
        if (c) c->RunUpdate();
    }, Qt::QueuedConnection);
}

// Brings the window up to date before the picture is taken. A window without canvas gives its
// outer widget, a pixmap its surface, and an unknown handle a null image.
QImage Picture(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w) return {};
    if (w->canvas) {
        w->canvas->RunUpdate();
        EndPainting(w);
        return w->canvas->grab().toImage();
    }
    if (w->top) return w->top->grab().toImage();
    if (w->pixmap) {
        EndPainting(w);
        return w->surface;
    }
    return {};
}

} // namespace xvt::qt

using namespace xvt::qt;

// ---------------------------------------------------------------------------
EVENT_MASK xvt_event_mask_of(EVENT_TYPE t) {
    switch (t) {
    case E_CREATE: return EM_CREATE;
    case E_DESTROY: return EM_DESTROY;
    case E_FOCUS: return EM_FOCUS;
    case E_SIZE: return EM_SIZE;
    case E_UPDATE: return EM_UPDATE;
    case E_CLOSE: return EM_CLOSE;
    case E_MOUSE_DOWN: return EM_MOUSE_DOWN;
    case E_MOUSE_UP: return EM_MOUSE_UP;
    case E_MOUSE_MOVE: return EM_MOUSE_MOVE;
    case E_MOUSE_DBL: return EM_MOUSE_DBL;
    case E_CHAR: return EM_CHAR;
    case E_HSCROLL: return EM_HSCROLL;
    case E_VSCROLL: return EM_VSCROLL;
    case E_COMMAND: return EM_COMMAND;
    case E_TIMER: return EM_TIMER;
    // A quit is not tied to one bit, so a mask sharing a bit with EM_ALL lets it through.
    case E_QUIT: return EM_ALL;
    }
    return EM_ALL;
}

// ---------------------------------------------------------------------------
RCT* xvt_rect_set(RCT* r, short left, short top, short right, short bottom) {
    if (!r) return r;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    return r;
}

BOOLEAN xvt_rect_has_point(const RCT* r, PNT p) {
    // Left and top are inside, right and bottom outside: with left 10 and right 110, 10 is in and
    // 110 is not.
    return (r && p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom) ? TRUE : FALSE;
}

BOOLEAN xvt_rect_intersect(RCT* res, const RCT* a, const RCT* b) {
    if (!a || !b) return FALSE;
    // Built in a local, so res may be the same rectangle as a or b. Rectangles that only touch,
    // such as 0 to 10 and 10 to 20, count as apart and clear res; a null input leaves res as it
    // was.
    RCT r;
    r.left = std::max(a->left, b->left);
    r.top = std::max(a->top, b->top);
    r.right = std::min(a->right, b->right);
    r.bottom = std::min(a->bottom, b->bottom);
    bool ok = r.left < r.right && r.top < r.bottom;
    if (res) *res = ok ? r : RCT{};
    return ok ? TRUE : FALSE;
}

// Invalidation and update (drawing itself is in xvt_draw.cpp).
void xvt_dwin_invalidate_rect(WINDOW win, const RCT* r) {
    XvtWindow* w = Get(win);
    if (!w || !w->canvas || !w->alive) return;
    QRect all(QPoint(0, 0), w->surface.size());
    // A null rectangle means the whole surface. The area is added to what is already waiting, and
    // parts outside the surface are cut off.
    w->invalid += r ? QRect(r->left, r->top, r->right - r->left, r->bottom - r->top).intersected(all) : all;
    QueueUpdate(w);
}

// Updates now instead of waiting for the event loop; a call already queued will find the area
// empty.
void xvt_dwin_update(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || !w->canvas) return;
    w->canvas->RunUpdate();
}

BOOLEAN xvt_dwin_is_update_needed(WINDOW win) {
    XvtWindow* w = Get(win);
    // Also TRUE while the event mask holds updates back, since the area is kept.
    return (w && !w->invalid.isEmpty()) ? TRUE : FALSE;
}
