// Modal windows on Qt: a window runs its own event loop until it goes.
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
void xvt::RunModal(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w) return;
    bool scripted = xvt::test::HasModalHandler();
    // With the seam on and no handler set, nobody would answer the window, so it is destroyed and
    // an exception is thrown instead of waiting.
    if (!scripted && xvt::seam::Enabled()) {
        // The title is copied first, as w must not be used after the destroy.
        std::string title = w->title;
        xvt_vobj_destroy(win);
        throw xvt::seam::UnansweredDialog("unscripted modal window: " + title);
    }
    if (w->top) {
        w->top->setWindowModality(Qt::ApplicationModal);
        w->top->show();
        w->top->raise();
        w->top->activateWindow();
    }
    QueueUpdate(w);
    QEventLoop loop;
    // The loop is a local of this call; the window holds a plain pointer to it, meaningful only
    // while the call runs.
    w->modal_loop = &loop;
    if (scripted) {
        // The script is posted before exec, so that it runs from inside the loop, with the window
        // already up.
        xvt::Post(
            [](void* p) {
                WINDOW mw = static_cast<WINDOW>(p);
                // The window may have gone before the posted call runs, so its handle is looked up
                // again after each step.
                if (!Get(mw)) return;
                xvt::test::ModalHandler h = xvt::test::CurrentModalHandler();
                if (h) h(mw);
                // A script that leaves its window open would wait for ever:
                // the window is asked to close, and then destroyed.
                if (Get(mw)) xvt::test::CloseBox(mw);
                if (Get(mw)) xvt_vobj_destroy(mw);
            },
            win);
    }
    // With the window or the application already gone, nothing would be left to end the loop.
    if (Get(win) && !gDestroyed) loop.exec();
    if (XvtWindow* still = Get(win)) still->modal_loop = nullptr;
    else w->modal_loop = nullptr;
}
