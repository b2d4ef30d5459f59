// Cursors, the pointer trap, event masks of windows and the busy cursor on
// Qt.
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
namespace {
// Unknown numbers fall back to the arrow, so a program's own cursor ids need no entry here.
Qt::CursorShape CursorShape(CURSOR c) {
    switch (c) {
    case CURSOR_ZOOM: return Qt::CrossCursor;
    case CURSOR_CROSS: return Qt::CrossCursor;
    case CURSOR_IBEAM: return Qt::IBeamCursor;
    case CURSOR_WAIT: return Qt::WaitCursor;
    case CURSOR_HOT: return Qt::PointingHandCursor;
    case 5151: return Qt::SplitHCursor;
    // The hand cursors of the export designer (102 is CURSOR_HOT).
    case 106: return Qt::OpenHandCursor;
    case 107: return Qt::ForbiddenCursor;
    case 108: return Qt::ClosedHandCursor;
    default: return Qt::ArrowCursor;
    }
}
// True while one override cursor is set. Qt stacks these cursors, so each one set needs exactly
// one restore.
bool gBusy = false;
} // namespace

void xvt_win_set_cursor(WINDOW win, CURSOR c) {
    XvtWindow* w = Get(win);
    if (!w) return;
    // Kept in the record even without a canvas, so xvt_win_get_cursor gives back what was set.
    w->cursor = c;
    if (w->canvas) w->canvas->setCursor(QCursor(CursorShape(c)));
}

CURSOR xvt_win_get_cursor(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->cursor : CURSOR_ARROW;
}

EVENT_MASK xvt_win_get_event_mask(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->mask : EM_NONE;
}

void xvt_win_set_event_mask(WINDOW win, EVENT_MASK mask) {
    XvtWindow* w = Get(win);
    if (!w) return;
    w->mask = mask;
    // Areas made invalid while updates were masked out are still waiting; nothing else would bring
    // them up when the mask allows them again.
    if ((mask & EM_UPDATE) && !w->invalid.isEmpty()) QueueUpdate(w);
}

void xvt_win_trap_pointer(WINDOW win) {
    // Another window's grab is given up first, even if win then proves unknown and no trap is set.
    if (gTrapped && gTrapped != win) xvt_win_release_pointer();
    if (!Get(win)) return;
    gTrapped = win;
    // Qt lets only a visible widget grab the mouse. Otherwise gTrapped alone still sends the
    // events of the program's other canvases to this window.
    if (QWidget* c = CanvasOf(win); c && c->isVisible()) c->grabMouse();
}

void xvt_win_release_pointer() {
    // If the trapped window is gone there is no canvas to release, but the trap is still cleared.
    if (QWidget* c = CanvasOf(gTrapped)) c->releaseMouse();
    gTrapped = nullptr;
}

WINDOW xvt_win_get_trapped() { return gTrapped; }

void xvt_win_dispatch_event(WINDOW win, const EVENT* ev) {
    // Goes through the same mask and liveness tests as events from Qt.
    if (ev) Dispatch(win, *ev);
}


void xvt_scr_set_busy_cursor() {
    EnsureApp();
    if (gBusy) return;
    gBusy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The timer fires when the event loop next runs, so the busy cursor lasts as long as the
    // present work and needs no call to end it. Repeated calls before then change nothing.
    QTimer::singleShot(0, [] {
        if (gBusy) {
            gBusy = false;
            QApplication::restoreOverrideCursor();
        }
    });
}
