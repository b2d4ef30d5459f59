// The window system on Qt: the application, windows and their events,
// menus, timers, cursors and attributes.
#include "xvt/xvt_fdlg.h"
#include "xvt/xvt_qt.h"
#include "xvt/xvt_seam.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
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

int gArgc = 1;
char gArg0[] = "kestrane";
char* gArgvStore[] = {gArg0, nullptr};
char** gArgv = gArgvStore;
QApplication* gOwnApp = nullptr;

struct Files {
    std::vector<std::string> names;
    std::vector<bool> processed;
};
Files gFiles;

bool gDestroyed = false;
long gSeq = 0;

XvtWindow gScreen;
XvtWindow* gTask = nullptr;
QPointer<QMainWindow> gMain;
QPointer<QMdiArea> gArea;
WINDOW gActiveDesktopChild = nullptr;

std::set<XvtWindow*> gLive;
std::vector<XvtWindow*> gOrder;   // creation order, live ones
WINDOW gTrapped = nullptr;
bool gKeepOnTopNext = false;

std::map<long, long> gAttrOverrides;

void RebuildMenuBar();

} // namespace

namespace {
QtMessageHandler gPreviousHandler = nullptr;
// The off-screen platform of tests reports every raise and pointer grab it
// cannot do; those reports say nothing about the program.
void FilterMessages(QtMsgType t, const QMessageLogContext& c, const QString& m) {
    if (m.startsWith("This plugin does not support")) return;
    if (m.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set")) return;
    if (gPreviousHandler) gPreviousHandler(t, c, m);
}
} // namespace

void EnsureApp() {
    gScreen.type = W_SCREEN;
    if (QApplication::instance()) return;
    gPreviousHandler = qInstallMessageHandler(FilterMessages);
    gOwnApp = new QApplication(gArgc, gArgv);
}

XvtWindow* Get(WINDOW win) {
    auto* w = reinterpret_cast<XvtWindow*>(win);
    if (!w) return nullptr;
    if (w == &gScreen) return w;
    return gLive.count(w) ? w : nullptr;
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

void EndPainting(XvtWindow* w) {
    if (w && w->painter) {
        w->painter->end();
        w->painter.reset();
    }
}

void Dispatch(WINDOW win, const EVENT& ev) {
    XvtWindow* w = Get(win);
    if (!w || !w->alive || !w->handler) return;
    if (ev.type != E_DESTROY && ev.type != E_CREATE && (w->mask & xvt_event_mask_of(ev.type)) == 0) return;
    w->handler->OnEvent(win, ev);
}

// ---------------------------------------------------------------------------
// The client area.
Canvas::Canvas(XvtWindow* w, QWidget* parent) : QWidget(parent), w_(w) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent* e) {
    RunUpdate();
    EndPainting(w_);
    QPainter p(this);
    p.drawImage(e->rect(), w_->surface, e->rect());
}

void Canvas::resizeEvent(QResizeEvent*) {
    if (!w_->alive) return;
    QSize s = size().expandedTo(QSize(1, 1));
    if (w_->surface.size() != s) {
        EndPainting(w_);
        QImage img(s, QImage::Format_RGB32);
        img.fill(ToQColor(w_->background));
        if (!w_->surface.isNull()) {
            QPainter p(&img);
            p.drawImage(0, 0, w_->surface);
        }
        w_->surface = img;
    }
    EVENT ev;
    ev.type = E_SIZE;
    xvt_rect_set(&ev.rct, 0, 0, static_cast<short>(width()), static_cast<short>(height()));
    Dispatch(reinterpret_cast<WINDOW>(w_), ev);
    xvt_dwin_invalidate_rect(reinterpret_cast<WINDOW>(w_), nullptr);
}

void Canvas::mousePressEvent(QMouseEvent* e) { mouse(E_MOUSE_DOWN, e); }
void Canvas::mouseReleaseEvent(QMouseEvent* e) { mouse(E_MOUSE_UP, e); }
void Canvas::mouseMoveEvent(QMouseEvent* e) { mouse(E_MOUSE_MOVE, e); }
void Canvas::mouseDoubleClickEvent(QMouseEvent* e) { mouse(E_MOUSE_DBL, e); }

void Canvas::closeEvent(QCloseEvent* e) {
    // A top-level window's close box: the owner decides.
    e->ignore();
    if (w_->alive) xvt::test::CloseBox(reinterpret_cast<WINDOW>(w_));
}

void Canvas::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && !w_->in_desktop && isWindow() && w_->alive) {
        EVENT ev;
        ev.type = E_FOCUS;
        ev.active = isActiveWindow() ? TRUE : FALSE;
        Dispatch(reinterpret_cast<WINDOW>(w_), ev);
    }
    QWidget::changeEvent(e);
}

void Canvas::mouse(EVENT_TYPE t, QMouseEvent* e) {
    WINDOW target = reinterpret_cast<WINDOW>(w_);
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
    if (t == E_MOUSE_MOVE) b = Qt::NoButton;
    ev.button = b == Qt::RightButton ? 1 : (b == Qt::MiddleButton ? 2 : 0);
    ev.shift = (e->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE;
    ev.control = (e->modifiers() & Qt::ControlModifier) ? TRUE : FALSE;
    Dispatch(target, ev);
}

void Canvas::RunUpdate() {
    XvtWindow* w = w_;
    w->update_queued = false;
    if (!w->alive || w->invalid.isEmpty()) return;
    // A mask without updates keeps the area for when updates come back.
    if ((w->mask & EM_UPDATE) == 0) return;
    QRect box = w->invalid.boundingRect().intersected(QRect(QPoint(0, 0), w->surface.size()));
    w->invalid = QRegion();
    if (box.isEmpty()) return;
    WINDOW win = reinterpret_cast<WINDOW>(w);
    {
        if (w->painter) EndPainting(w);
        QPainter p(&w->surface);
        p.fillRect(box, ToQColor(w->background));
    }
    EVENT ev;
    ev.type = E_UPDATE;
    xvt_rect_set(&ev.rct, static_cast<short>(box.left()), static_cast<short>(box.top()),
                 static_cast<short>(box.right() + 1), static_cast<short>(box.bottom() + 1));
    bool wasClipped = w->clipped;
    RCT oldClip = w->clip;
    xvt_dwin_set_clip(win, &ev.rct);
    Dispatch(win, ev);
    if (Get(win)) {
        if (wasClipped) xvt_dwin_set_clip(win, &oldClip);
        else xvt_dwin_set_clip(win, nullptr);
        EndPainting(w);
        update(box);
    }
}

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
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) return K_F1 + (e->key() - Qt::Key_F1);
    QString t = e->text();
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 256) return t[0].unicode();
    return 0;
}

void Canvas::keyPressEvent(QKeyEvent* e) {
    int k = MapKey(e);
    if (!k) {
        QWidget::keyPressEvent(e);
        return;
    }
    EVENT ev;
    ev.type = E_CHAR;
    ev.key = k;
    ev.shift = (e->modifiers() & Qt::ShiftModifier) ? TRUE : FALSE;
    ev.control = (e->modifiers() & Qt::ControlModifier) ? TRUE : FALSE;
    Dispatch(reinterpret_cast<WINDOW>(w_), ev);
}

namespace {

// Turns a sub-window's or top-level window's close box into E_CLOSE.
class CloseFilter : public QObject {
public:
    explicit CloseFilter(XvtWindow* w, QObject* parent) : QObject(parent), w_(w) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            e->ignore();
            if (Get(reinterpret_cast<WINDOW>(w_)) && w_->alive) xvt::test::CloseBox(reinterpret_cast<WINDOW>(w_));
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    XvtWindow* w_;
};

QString MenuText(const MENU_ITEM& m) {
    QString t = QString::fromStdString(m.text);
    t.replace("&", "&&");
    if (m.mkey) {
        int i = t.indexOf(QChar(m.mkey), 0, Qt::CaseInsensitive);
        if (i >= 0) t.insert(i, '&');
    }
    return t;
}

void FillMenu(QMenu* menu, const MENU_TREE& items, WINDOW owner) {
    for (const MENU_ITEM& m : items) {
        if (m.separator) {
            menu->addSeparator();
        } else if (m.is_submenu || !m.child.empty()) {
            QMenu* sub = menu->addMenu(MenuText(m));
            sub->setEnabled(m.enabled);
            FillMenu(sub, m.child, owner);
        } else {
            QAction* a = menu->addAction(MenuText(m));
            a->setEnabled(m.enabled);
            a->setCheckable(m.checkable || m.checked);
            a->setChecked(m.checked);
            long tag = m.tag;
            QObject::connect(a, &QAction::triggered, a, [owner, tag] {
                if (!Get(owner)) return;
                Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
                xvt::test::MenuCommand(owner, tag, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
            });
        }
    }
}

void RebuildMenuBar() {
    if (!gMain || !gTask) return;
    WINDOW owner = reinterpret_cast<WINDOW>(gTask);
    XvtWindow* src = gTask;
    if (XvtWindow* a = Get(gActiveDesktopChild); a && !a->menu.empty() && !(a->attrs & WSF_NO_MENUBAR)) {
        src = a;
        owner = gActiveDesktopChild;
    }
    QMenuBar* bar = gMain->menuBar();
    bar->clear();
    for (const MENU_ITEM& m : src->menu) {
        if (m.separator) continue;
        if (m.is_submenu || !m.child.empty()) {
            QMenu* sub = bar->addMenu(MenuText(m));
            sub->setEnabled(m.enabled);
            FillMenu(sub, m.child, owner);
        } else {
            QAction* a = bar->addAction(MenuText(m));
            a->setEnabled(m.enabled);
            long tag = m.tag;
            QObject::connect(a, &QAction::triggered, a,
                             [owner, tag] { if (Get(owner)) xvt::test::MenuCommand(owner, tag); });
        }
    }
}

void QueueUpdate(XvtWindow* w) {
    if (w->update_queued || !w->canvas) return;
    w->update_queued = true;
    QPointer<Canvas> c = w->canvas;
    QMetaObject::invokeMethod(c.data(), [c] {
        if (c) c->RunUpdate();
    }, Qt::QueuedConnection);
}


void OnDesktopActivated(QMdiSubWindow* sub) {
    WINDOW now = nullptr;
    for (XvtWindow* w : gOrder)
        if (w->in_desktop && w->top == sub) now = reinterpret_cast<WINDOW>(w);
    if (now == gActiveDesktopChild) return;
    WINDOW before = gActiveDesktopChild;
    gActiveDesktopChild = now;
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
std::deque<std::pair<void (*)(void*), void*>> gPosted;

void RunPosted() {
    std::deque<std::pair<void (*)(void*), void*>> batch;
    batch.swap(gPosted);
    for (auto& p : batch) p.first(p.second);
}

} // namespace

QImage Picture(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w) return {};
    if (w->canvas) {
        w->canvas->RunUpdate();
        EndPainting(w);
        return w->canvas->grab().toImage();
    }
    if (w->top) return w->top->grab().toImage();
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
    case E_QUIT: return EM_ALL;
    }
    return EM_ALL;
}

// ---------------------------------------------------------------------------
// Menus.
namespace {
std::map<int, MENU_TREE>& menuResources() {
    static std::map<int, MENU_TREE> m;
    return m;
}
MENU_ITEM Item(long tag, const char* text, char mkey) {
    MENU_ITEM m;
    m.tag = tag;
    m.text = text;
    m.mkey = mkey;
    return m;
}
MENU_ITEM Sep() {
    MENU_ITEM m;
    m.separator = true;
    return m;
}
MENU_ITEM Sub(long tag, const char* text, char mkey, std::vector<MENU_ITEM> items) {
    MENU_ITEM m = Item(tag, text, mkey);
    m.is_submenu = true;
    m.child = std::move(items);
    return m;
}
// The program's standard menu bar.
MENU_TREE StandardMenuBar() {
    return {
        Sub(32000, "File", 'F',
            {Item(32001, "New", 'N'), Item(32002, "Open...", 'O'), Item(32003, "Close", 'C'), Item(32004, "Save", 'S'),
             Item(32005, "Save As...", 'A'), Sep(), Item(32007, "Page Setup...", 'u'), Item(32008, "Print...", 'P'),
             Sep(), Item(32009, "Exit", 'x')}),
        Sub(32025, "Edit", 'E',
            {Item(32026, "Undo", 'U'), Sep(), Item(32027, "Cut", 't'), Item(32028, "Copy", 'C'),
             Item(32029, "Paste", 'P'), Item(32030, "Clear", 'e'), Sep(), Item(32032, "Show Clipboard", 'S')}),
        Sub(32050, "Font", 'o', {Item(32051, "Select Font...", 'F')}),
        Sub(32350, "Style", 'S', {Item(32351, "Plain", 'P'), Item(32352, "Bold", 'B'), Item(32353, "Italic", 'I')}),
        Sub(32450, "Help", 'H', {Item(32452, "Contents", 'C'), Item(32453, "Search...", 'S'), Sep(),
                                 Item(32462, "About Kestrane...", 'A')}),
    };
}
} // namespace

void xvt::RegisterMenuResource(int rid, const MENU_TREE& tree) { menuResources()[rid] = tree; }

MENU_TREE xvt::GetMenuResource(int rid) {
    auto& m = menuResources();
    auto it = m.find(rid);
    if (it != m.end()) return it->second;
    if (rid == 9001) return StandardMenuBar();
    return {};
}

bool xvt::HasMenuResource(int rid) { return menuResources().count(rid) || rid == 9001; }

void xvt_menu_set_tree(WINDOW win, const MENU_TREE& tree) {
    if (XvtWindow* w = Get(win)) w->menu = tree;
}

MENU_TREE xvt_menu_get_tree(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->menu : MENU_TREE{};
}

void xvt_menu_update(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w) return;
    if (w == gTask || win == gActiveDesktopChild) RebuildMenuBar();
}

// ---------------------------------------------------------------------------
// The application.
bool xvt::AppInit(int argc, char** argv) {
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
    xvt::SetBeeper([] {
        if (QApplication::instance()) QApplication::beep();
    });
    return QApplication::instance() != nullptr;
}

bool xvt::AppInitialized() { return QApplication::instance() != nullptr; }

WINDOW xvt::CreateTaskWindow(const char* title, int menubar_rid, xvt::EventHandler* handler) {
    EnsureApp();
    if (!gTask) {
        gTask = new XvtWindow;
        gTask->type = W_TASK;
        gTask->seq = ++gSeq;
        gLive.insert(gTask);
        auto* mw = new QMainWindow;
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
        mw->setGeometry(g.adjusted(0, 0, -30, -40));
        mw->show();
    }
    if (handler) gTask->handler = handler;
    gTask->title = title ? title : "";
    gMain->setWindowTitle(QString::fromStdString(gTask->title));
    if (menubar_rid) gTask->menu = xvt::GetMenuResource(menubar_rid);
    RebuildMenuBar();
    return reinterpret_cast<WINDOW>(gTask);
}

void xvt::AppRun() {
    EnsureApp();
    if (gDestroyed) return;
    if (gMain) gMain->show();
    QApplication::exec();
}

void xvt::Post(void (*fn)(void*), void* data) {
    EnsureApp();
    gPosted.emplace_back(fn, data);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { RunPosted(); }, Qt::QueuedConnection);
}

bool xvt::AppDestroyed() { return gDestroyed; }
void xvt::ResetAppDestroyed() {
    // Ending the application tells Qt to leave every event loop, and new
    // loops (a modal window's) would return at once until the application's
    // own loop runs again: it runs for one pass.
    if (gDestroyed && QCoreApplication::instance()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        QApplication::exec();
    }
    gDestroyed = false;
}

void xvt_app_destroy() {
    gDestroyed = true;
    for (XvtWindow* w : std::vector<XvtWindow*>(gOrder))
        if (w->modal_loop) w->modal_loop->quit();
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

namespace xvt::test {
void AdvanceForPass();
ModalHandler CurrentModalHandler();
}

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
    std::strncpy(fs->dir.path, dir.c_str(), sizeof(fs->dir.path) - 1);
    std::strncpy(fs->name, name.c_str(), sizeof(fs->name) - 1);
    if (!ext.empty()) std::strncpy(fs->type, ext.c_str() + 1, sizeof(fs->type) - 1);
    std::strncpy(fs->creator, "????", sizeof(fs->creator) - 1);
    return TRUE;
}

void xvt_app_set_file_processed(int i) {
    if (i >= 0 && i < static_cast<int>(gFiles.processed.size())) gFiles.processed[i] = true;
}

// ---------------------------------------------------------------------------
// Windows.
WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title, int menubar_rid, WINDOW parent, long attrs,
                      EVENT_MASK mask, xvt::EventHandler* handler, long app_data) {
    EnsureApp();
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
    gLive.insert(w);
    gOrder.push_back(w);
    WINDOW win = reinterpret_cast<WINDOW>(w);

    RCT r = rct ? *rct : RCT{0, 0, 100, 100};
    QRect qr(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    WINDOW task = reinterpret_cast<WINDOW>(gTask);
    bool desktop = (type == W_DOC) && parent && parent == task && gArea;
    bool keepOnTop = gKeepOnTopNext;
    gKeepOnTopNext = false;
    QString qtitle = QString::fromStdString(w->title);
    if (desktop) {
        w->in_desktop = true;
        auto* canvas = new Canvas(w, nullptr);
        auto* sub = new QMdiSubWindow;
        sub->setWidget(canvas);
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
        sub->setGeometry(qr.adjusted(-m.left(), -m.top(), m.right(), m.bottom()));
        canvas->resize(qr.size());
    } else {
        QWidget* parentWidget = nullptr;
        QPoint origin(0, 0);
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
    w->invalid = QRegion(QRect(QPoint(0, 0), s));

    EVENT ev;
    ev.type = E_CREATE;
    Dispatch(win, ev);
    if (Get(win) && type != W_MODAL) {
        w->top->show();
        if (desktop) {
            // A new document window becomes the active one.
            gArea->setActiveSubWindow(static_cast<QMdiSubWindow*>(w->top.data()));
        }
    }
    if (Get(win)) QueueUpdate(w);
    return win;
}

namespace xvt::qt {
void EndPrintJob(WINDOW win);
}

void xvt_vobj_destroy(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || w == &gScreen || !w->alive) return;
    if (w == gTask) return;   // the task window goes with the application
    EVENT ev;
    ev.type = E_DESTROY;
    Dispatch(win, ev);
    if (w->print_painter) xvt::qt::EndPrintJob(win);
    w->alive = false;
    EndPainting(w);
    std::vector<xvt::test::TimerInfo> timers = xvt::test::Timers();
    for (auto& t : timers)
        if (t.win == win) xvt_timer_destroy(t.id);
    if (gTrapped == win) xvt_win_release_pointer();
    gLive.erase(w);
    gOrder.erase(std::remove(gOrder.begin(), gOrder.end(), w), gOrder.end());
    if (w->top) {
        w->top->hide();
        if (w->in_desktop && gArea) gArea->removeSubWindow(w->top);
        w->top->deleteLater();
    }
    w->surface = QImage();
    if (w->modal_loop) w->modal_loop->quit();
    if (gActiveDesktopChild == win) {
        gActiveDesktopChild = nullptr;
        if (gArea) {
            if (QMdiSubWindow* s = gArea->activeSubWindow()) OnDesktopActivated(s);
        }
        RebuildMenuBar();
    }
    // The record stays allocated so that a stale handle never matches a new
    // window; Get() no longer finds it.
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

RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* r) {
    if (!r) return r;
    *r = RCT{};
    XvtWindow* w = Get(win);
    if (!w) return r;
    if (w == &gScreen) {
        xvt_rect_set(r, 0, 0, static_cast<short>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH)),
                     static_cast<short>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT)));
    } else if (w == gTask) {
        QSize s = gArea ? gArea->viewport()->size() : QSize();
        xvt_rect_set(r, 0, 0, static_cast<short>(s.width()), static_cast<short>(s.height()));
    } else if (w->print_size.isValid()) {
        xvt_rect_set(r, 0, 0, static_cast<short>(std::min(w->print_size.width(), 32767)),
                     static_cast<short>(std::min(w->print_size.height(), 32767)));
    } else if (w->canvas) {
        xvt_rect_set(r, 0, 0, static_cast<short>(w->canvas->width()), static_cast<short>(w->canvas->height()));
    }
    return r;
}

RCT* xvt_vobj_get_frame_rect(WINDOW win, RCT* r) {
    if (!r) return r;
    *r = RCT{};
    XvtWindow* w = Get(win);
    if (!w) return r;
    if (w == &gScreen) return xvt_vobj_get_client_rect(win, r);
    if (w == gTask) {
        QRect g = gMain ? gMain->geometry() : QRect();
        xvt_rect_set(r, g.left(), g.top(), g.right() + 1, g.bottom() + 1);
        return r;
    }
    if (!w->canvas) return r;
    QRect g;
    if (w->in_desktop) {
        QPoint tl = w->canvas->mapTo(w->top, QPoint(0, 0)) + w->top->pos();
        g = QRect(tl, w->canvas->size());
    } else {
        g = QRect(w->canvas->pos(), w->canvas->size());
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
    if (on && w->canvas) QueueUpdate(w);
}

BOOLEAN xvt_vobj_is_visible(WINDOW win) {
    XvtWindow* w = Get(win);
    return (w && w->top && w->top->isVisible()) ? TRUE : FALSE;
}

void xvt_vobj_set_enabled(WINDOW win, BOOLEAN on) {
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

long xvt_vobj_get_attr(WINDOW win, long attr) {
    (void)win;
    auto it = gAttrOverrides.find(attr);
    if (it != gAttrOverrides.end()) return it->second;
    switch (attr) {
    case ATTR_CTL_BUTTON_HEIGHT: return 24;
    case ATTR_CTL_EDIT_TEXT_HEIGHT: return 22;
    case ATTR_CTL_HORZ_SBAR_HEIGHT: return 16;
    case ATTR_CTL_VERT_SBAR_WIDTH: return 16;
    case ATTR_CTL_STATIC_TEXT_HEIGHT: return 18;
    case ATTR_SCREEN_WINDOW: return reinterpret_cast<long>(&gScreen);
    case ATTR_TASK_WINDOW:
        if (!gTask) xvt::CreateTaskWindow("Kestrane", 0, nullptr);
        return reinterpret_cast<long>(gTask);
    case ATTR_SCREEN_HEIGHT:
    case ATTR_SCREEN_WIDTH: {
        EnsureApp();
        QScreen* s = QGuiApplication::primaryScreen();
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
    if (attr == ATTR_KEEP_ON_TOP) {
        gKeepOnTopNext = value != 0;
        return;
    }
    gAttrOverrides[attr] = value;
}

namespace xvt::test {
void ClearAttrOverrides() { gAttrOverrides.clear(); }
} // namespace xvt::test

// ---------------------------------------------------------------------------
namespace {
Qt::CursorShape CursorShape(CURSOR c) {
    switch (c) {
    case CURSOR_ZOOM: return Qt::CrossCursor;
    case CURSOR_CROSS: return Qt::CrossCursor;
    case CURSOR_IBEAM: return Qt::IBeamCursor;
    case CURSOR_WAIT: return Qt::WaitCursor;
    case CURSOR_HOT: return Qt::PointingHandCursor;
    case 5151: return Qt::SplitHCursor;
    default: return Qt::ArrowCursor;
    }
}
bool gBusy = false;
} // namespace

void xvt_win_set_cursor(WINDOW win, CURSOR c) {
    XvtWindow* w = Get(win);
    if (!w) return;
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
    if ((mask & EM_UPDATE) && !w->invalid.isEmpty()) QueueUpdate(w);
}

void xvt_win_trap_pointer(WINDOW win) {
    if (gTrapped && gTrapped != win) xvt_win_release_pointer();
    if (!Get(win)) return;
    gTrapped = win;
    if (QWidget* c = CanvasOf(win); c && c->isVisible()) c->grabMouse();
}

void xvt_win_release_pointer() {
    if (QWidget* c = CanvasOf(gTrapped)) c->releaseMouse();
    gTrapped = nullptr;
}

WINDOW xvt_win_get_trapped() { return gTrapped; }

void xvt_win_dispatch_event(WINDOW win, const EVENT* ev) {
    if (ev) Dispatch(win, *ev);
}


void xvt_scr_set_busy_cursor() {
    EnsureApp();
    if (gBusy) return;
    gBusy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, [] {
        if (gBusy) {
            gBusy = false;
            QApplication::restoreOverrideCursor();
        }
    });
}

// ---------------------------------------------------------------------------
void xvt::RunModal(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w) return;
    bool scripted = xvt::test::HasModalHandler();
    if (!scripted && xvt::seam::Enabled()) {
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
    w->modal_loop = &loop;
    if (scripted) {
        xvt::Post(
            [](void* p) {
                WINDOW mw = static_cast<WINDOW>(p);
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
    if (Get(win) && !gDestroyed) loop.exec();
    if (XvtWindow* still = Get(win)) still->modal_loop = nullptr;
    else w->modal_loop = nullptr;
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
    return (r && p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom) ? TRUE : FALSE;
}

BOOLEAN xvt_rect_intersect(RCT* res, const RCT* a, const RCT* b) {
    if (!a || !b) return FALSE;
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
    w->invalid += r ? QRect(r->left, r->top, r->right - r->left, r->bottom - r->top).intersected(all) : all;
    QueueUpdate(w);
}

void xvt_dwin_update(WINDOW win) {
    XvtWindow* w = Get(win);
    if (!w || !w->canvas) return;
    w->canvas->RunUpdate();
}

BOOLEAN xvt_dwin_is_update_needed(WINDOW win) {
    XvtWindow* w = Get(win);
    return (w && !w->invalid.isEmpty()) ? TRUE : FALSE;
}

std::vector<WINDOW> xvt_test_windows() {
    std::vector<WINDOW> r;
    for (XvtWindow* w : gOrder) r.push_back(reinterpret_cast<WINDOW>(w));
    return r;
}
