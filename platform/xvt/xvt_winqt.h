// Private to the .cpp files of the window system on Qt (xvt_app, xvt_canvas,
// xvt_cursor, xvt_menu, xvt_modal, xvt_win): the state they share. Never
// include this from a header that system code includes.
#pragma once

#include "xvt/xvt_qt.h"

#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

class QMenu;

namespace xvt::qt {


inline int gArgc = 1;
inline char gArg0[] = "kestrane";
inline char* gArgvStore[] = {gArg0, nullptr};
inline char** gArgv = gArgvStore;
inline QApplication* gOwnApp = nullptr;

struct Files {
    std::vector<std::string> names;
    std::vector<bool> processed;
};
inline Files gFiles;

inline bool gDestroyed = false;
inline long gSeq = 0;

inline XvtWindow gScreen;
inline XvtWindow* gTask = nullptr;
inline QPointer<QMainWindow> gMain;
inline QPointer<QMdiArea> gArea;
inline WINDOW gActiveDesktopChild = nullptr;

// A WINDOW is a handle, not the address of its record: handles are counted
// up and never given twice, so a handle kept after its window went never
// names a later window, and the record itself can be freed.
// The registries live until the process ends (never destroyed), so the
// records they hold stay reachable to the end.
inline std::unordered_map<std::uintptr_t, XvtWindow*>& gHandles =
    *new std::unordered_map<std::uintptr_t, XvtWindow*>;   // the live windows
inline std::uintptr_t gLastHandle = 0x1000;
inline constexpr std::uintptr_t kScreenHandle = 0x10;
inline std::vector<XvtWindow*> gOrder;   // creation order, live ones
// Destroyed windows whose widgets (which point at the record) are still
// being deleted by the event loop.
inline std::vector<XvtWindow*>& gBuried = *new std::vector<XvtWindow*>;

inline WINDOW HandleOf(const XvtWindow* w) {
    if (!w) return NULL_WIN;
    return reinterpret_cast<WINDOW>(w == &gScreen ? kScreenHandle : w->handle);
}
// Gives a new record its handle and makes it live.
WINDOW Register(XvtWindow* w);
// Takes a destroyed record out of the live ones; it is freed once no
// widget or modal loop refers to it any more (FreeBuried).
void Bury(XvtWindow* w);
void FreeBuried();
inline WINDOW gTrapped = nullptr;
inline bool gKeepOnTopNext = false;

inline std::map<long, long> gAttrOverrides;


// Turns a sub-window's or top-level window's close box into E_CLOSE.
class CloseFilter : public QObject {
public:
    explicit CloseFilter(XvtWindow* w, QObject* parent) : QObject(parent), w_(w) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Close) {
            e->ignore();
            if (Get(HandleOf(w_)) && w_->alive) xvt::test::CloseBox(HandleOf(w_));
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    XvtWindow* w_;
};

// Menus (xvt_menu.cpp).
QString MenuText(const MENU_ITEM& m);
void FillMenu(QMenu* menu, const MENU_TREE& items, WINDOW owner);
// The task window's menu bar shows the active document window's menus.
void RebuildMenuBar();

// Hands the window's invalid area to its owner on the next pass of the
// event loop (xvt_canvas.cpp).
void QueueUpdate(XvtWindow* w);

// The application (xvt_app.cpp): focus moving between desktop windows, and
// the calls posted for the next pass of the event loop.
void OnDesktopActivated(QMdiSubWindow* sub);
inline std::deque<std::pair<void (*)(void*), void*>> gPosted;
void RunPosted();

// Print windows end their print job when destroyed (xvt_print.cpp).
void EndPrintJob(WINDOW win);

} // namespace xvt::qt

namespace xvt::test {
// The virtual clock's step for one pass of the event loop, and the handler
// of modal windows (xvt_timer.cpp).
void AdvanceForPass();
ModalHandler CurrentModalHandler();
} // namespace xvt::test
