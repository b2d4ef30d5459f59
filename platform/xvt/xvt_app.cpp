// The application on Qt: the task window with its desktop, the event loop,
// posted calls, the files of the command line.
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

namespace xvt::qt {

namespace {
// Holds the handler that was in force before FilterMessages; messages that are not dropped go on
// to it.
QtMessageHandler gPreviousHandler = nullptr;
// The off-screen platform of tests reports every raise and pointer grab it
// cannot do; those reports say nothing about the program.
void FilterMessages(QtMsgType t, const QMessageLogContext& c, const QString& m) {
    // Matched by the start of the text, so the rest of the message may vary.
    if (m.startsWith("This plugin does not support")) return;
    if (m.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set")) return;
    if (gPreviousHandler) gPreviousHandler(t, c, m);
}
} // namespace

// Can be called over and over: once a QApplication exists it only sets the type of the screen
// record again. The message filter goes in before the application is built, so reports made while
// the platform starts are filtered too.
void EnsureApp() {
    gScreen.type = W_SCREEN;
    if (QApplication::instance()) return;
    gPreviousHandler = qInstallMessageHandler(FilterMessages);
    gOwnApp = new QApplication(gArgc, gArgv);
}

// Turns a change of the active desktop child into a pair of E_FOCUS events, first the loss, then
// the gain. When no window of the desktop matches, now stays null and only the loss is sent.
void OnDesktopActivated(QMdiSubWindow* sub) {
    WINDOW now = nullptr;
    for (XvtWindow* w : gOrder)
        if (w->in_desktop && w->top == sub) now = HandleOf(w);
    // Qt may signal the same child again; without this test its handler would see a second focus
    // event with no change.
    if (now == gActiveDesktopChild) return;
    WINDOW before = gActiveDesktopChild;
    // Set before the events go out, so a handler that looks at the active child finds the new one.
    gActiveDesktopChild = now;
    // The former child may have been destroyed meanwhile; its handle then finds no record and no
    // event is sent.
    if (before && Get(before)) {
        EVENT ev;
        ev.type = E_FOCUS;
        ev.active = FALSE;
        Dispatch(before, ev);
    }
    if (now) {
        EVENT ev;
        ev.type = E_FOCUS;
        ev.active = TRUE;
        Dispatch(now, ev);
    }
    RebuildMenuBar();
}

// Posted calls.
void RunPosted() {
    // The queue is emptied before the first call runs, so a call that posts again fills a fresh
    // queue and cannot keep this loop going for ever.
    std::deque<std::pair<void (*)(void*), void*>> batch;
    batch.swap(gPosted);
    for (auto& p : batch) p.first(p.second);
}

} // namespace xvt::qt

using namespace xvt::qt;

// ---------------------------------------------------------------------------
// The application.
bool xvt::AppInit(int argc, char** argv) {
    // The file list is replaced only when arguments are given. Names and processed flags grow
    // together and share an index: for "prog -v a.db b.db" the option is skipped, a.db is 0 and
    // b.db is 1.
    if (argc > 0 && argv) {
        gFiles = {};
        for (int i = 1; i < argc; ++i) {
            if (!argv[i] || argv[i][0] == '-') continue;
            gFiles.names.push_back(argv[i]);
            gFiles.processed.push_back(false);
        }
    }
    EnsureApp();
    // The window system's file dialog and beep serve the layer from now on.
    xvt::SetFileDialogRunner(&xvt::RunQtFileDialog);
    // The beeper stays installed in the dialog code, so it checks that the application still
    // exists when it is called.
    xvt::SetBeeper([] {
        if (QApplication::instance()) QApplication::beep();
    });
    return QApplication::instance() != nullptr;
}

bool xvt::AppInitialized() { return QApplication::instance() != nullptr; }

// Builds the task window on the first call and only alters it later. A null handler or a menu id
// of 0 keeps what is there, while the title is replaced each time, with an empty one for null.
WINDOW xvt::CreateTaskWindow(const char* title, int menubar_rid, xvt::EventHandler* handler) {
    EnsureApp();
    if (!gTask) {
        gTask = new XvtWindow;
        gTask->type = W_TASK;
        gTask->seq = ++gSeq;
        // Must come before HandleOf is of use to others: the handle is given out here.
        Register(gTask);
        auto* mw = new QMainWindow;
        // Closing must not delete the main window, since gMain, gArea and the record go on
        // pointing to it.
        mw->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* area = new QMdiArea(mw);
        area->setBackground(QColor(128, 128, 128));
        mw->setCentralWidget(area);
        gMain = mw;
        gArea = area;
        gTask->top = mw;
        mw->installEventFilter(new CloseFilter(gTask, mw));
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* s) { OnDesktopActivated(s); });
        QScreen* scr = QGuiApplication::primaryScreen();
        QRect g = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
        // Leaves 30 pixels free at the right and 40 at the bottom; the fallback screen of 1024 by
        // 768 gives a window of 994 by 728.
        mw->setGeometry(g.adjusted(0, 0, -30, -40));
        mw->show();
    }
    if (handler) gTask->handler = handler;
    gTask->title = title ? title : "";
    gMain->setWindowTitle(QString::fromStdString(gTask->title));
    if (menubar_rid) gTask->menu = xvt::GetMenuResource(menubar_rid);
    RebuildMenuBar();
    return HandleOf(gTask);
}

void xvt::AppRun() {
    EnsureApp();
    // An application ended before its loop began must not start one, as the exit call had no loop
    // to stop.
    if (gDestroyed) return;
    if (gMain) gMain->show();
    QApplication::exec();
}

void xvt::Post(void (*fn)(void*), void* data) {
    EnsureApp();
    gPosted.emplace_back(fn, data);
    // Each post queues its own run. The first run takes the whole batch and the later ones may
    // find nothing, which is harmless.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { RunPosted(); }, Qt::QueuedConnection);
}

bool xvt::AppDestroyed() { return gDestroyed; }
void xvt::ResetAppDestroyed() {
    // Ending the application tells Qt to leave every event loop, and new
    // loops (a modal window's) would return at once until the application's
    // own loop runs again: it runs for one pass.
    if (gDestroyed && QCoreApplication::instance()) {
        // Queued so that it arrives inside the loop started next and ends it; called directly it
        // would come before that loop exists.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        QApplication::exec();
    }
    gDestroyed = false;
}

void xvt_app_destroy() {
    // Set before the loops are told to quit, so code that goes on after a modal loop can see that
    // the application has ended.
    gDestroyed = true;
    // Modal loops can be nested, so each window's loop is told to quit. The copy keeps the walk
    // independent of changes to gOrder.
    for (XvtWindow* w : std::vector<XvtWindow*>(gOrder))
        if (w->modal_loop) w->modal_loop->quit();
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}


// Posted calls run before the wait, which could otherwise hold them back, and again after it for
// those posted by the events just handled.
void xvt::WaitForEvents() {
    EnsureApp();
    RunPosted();
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // processEvents leaves deferred deletions alone when called outside a running loop, so they
    // are sent by hand; otherwise given-up widgets would pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunPosted();
    xvt::test::AdvanceForPass();
}

// The same pass as WaitForEvents, except that it returns at once when nothing is pending.
void xvt_app_process_pending_events() {
    EnsureApp();
    RunPosted();
    QApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunPosted();
    xvt::test::AdvanceForPass();
}

int xvt_app_get_files_count() { return static_cast<int>(gFiles.names.size()); }

BOOLEAN xvt_app_get_file(int i, FILE_SPEC* fs) {
    if (i < 0 || i >= static_cast<int>(gFiles.names.size()) || !fs) return FALSE;
    *fs = FILE_SPEC{};
    std::filesystem::path p(gFiles.names[i]);
    std::string dir = p.parent_path().string();
    std::string name = p.filename().string();
    std::string ext = p.extension().string();
    // The record was cleared above and one byte less than the field is copied, so a name that is
    // too long is cut and still ends in zero. "/data/a.txt" gives dir "/data", name "a.txt" and
    // type "txt", without the dot.
    std::strncpy(fs->dir.path, dir.c_str(), sizeof(fs->dir.path) - 1);
    std::strncpy(fs->name, name.c_str(), sizeof(fs->name) - 1);
    if (!ext.empty()) std::strncpy(fs->type, ext.c_str() + 1, sizeof(fs->type) - 1);
    std::strncpy(fs->creator, "????", sizeof(fs->creator) - 1);
    return TRUE;
}

void xvt_app_set_file_processed(int i) {
    if (i >= 0 && i < static_cast<int>(gFiles.processed.size())) gFiles.processed[i] = true;
}
