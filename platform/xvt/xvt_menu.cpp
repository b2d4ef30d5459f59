// Menus on Qt: menu-bar resources, window menus and the task window's
// menu bar.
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

// Turns menu trees into Qt menus and sends a chosen item to xvt::test::MenuCommand as the owner's
// handle and the item's tag. Trees come from resources registered by number or from the built-in
// standard bar, and each window keeps its own copy. Storing a tree does not change the screen:
// xvt_menu_update must follow, and it rebuilds the one menu bar of the main window. That bar shows
// the active desktop child's menu if it has one, else the task window's.
QString MenuText(const MENU_ITEM& m) {
    QString t = QString::fromStdString(m.text);
    // Literal ampersands are doubled before the mnemonic's single one goes in; the other way
    // round, the mnemonic would be doubled too. "R&D" with key 'D' becomes "R&&&D".
    t.replace("&", "&&");
    if (m.mkey) {
        // The first match in either case is taken: "Save As..." with 'A' becomes "S&ave As...". A
        // key that is not in the text gives no mnemonic.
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
            // A checked item is made checkable even without the flag, since Qt shows a check only
            // on a checkable action.
            a->setCheckable(m.checkable || m.checked);
            a->setChecked(m.checked);
            // The tag is copied because the action can fire long after the tree that m belongs to
            // is gone.
            long tag = m.tag;
            QObject::connect(a, &QAction::triggered, a, [owner, tag] {
                // The handle is captured rather than a window pointer, so a command for a window
                // that has since been destroyed is dropped.
                if (!Get(owner)) return;
                Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
                xvt::test::MenuCommand(owner, tag, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
            });
        }
    }
}

void RebuildMenuBar() {
    if (!gMain || !gTask) return;
    WINDOW owner = HandleOf(gTask);
    XvtWindow* src = gTask;
    // A child without a menu of its own, or with WSF_NO_MENUBAR, leaves the task window's menu in
    // place.
    if (XvtWindow* a = Get(gActiveDesktopChild); a && !a->menu.empty() && !(a->attrs & WSF_NO_MENUBAR)) {
        src = a;
        owner = gActiveDesktopChild;
    }
    QMenuBar* bar = gMain->menuBar();
    bar->clear();
    for (const MENU_ITEM& m : src->menu) {
        // Separators count only inside menus; at the top level of the bar they are skipped.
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

} // namespace xvt::qt

using namespace xvt::qt;

// ---------------------------------------------------------------------------
// Menus.
namespace {
// The map is made at first use, so registering works even from another file's static initialisers.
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
    // Each mnemonic is used once within its menu: on the bar File has 'F', so Font goes by 'o'.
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
    // Registered trees are searched first, so registering 9001 replaces the standard bar. An
    // unknown number gives an empty tree, which HasMenuResource tells apart from a registered
    // empty one.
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
    // Other windows do not supply the bar at this moment, so their changes need no rebuild.
    if (w == gTask || win == gActiveDesktopChild) RebuildMenuBar();
}
