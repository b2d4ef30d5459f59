// Menu items, submenus and menu bars.
#include "powerpp/menu.h"
#include "powerpp/window.h"

#include <algorithm>

// Holds a window's menus as a tree of items and converts it from and to XVT's MENU_ITEM trees. A
// resource tree becomes nested CSubmenu objects through the tree constructor, and callers then
// find items by tag, depth first, to enable, check or retitle them. These calls change the objects
// only: the window shows the result after Update, which sends a fresh ToTree of the whole bar.
// Submenus delete their items, while the bar deletes just the entries marked as owned. Separators
// carry tag 0 and are passed over when items are matched by tag.
CMenuItem* CMenuItem::Separator() {
    auto* s = new CMenuItem("", 0, 0, 0);
    s->separator_ = true;
    return s;
}

MENU_ITEM CMenuItem::ToTree() const {
    MENU_ITEM m;
    m.tag = tag_;
    m.text = title_.data();
    m.mkey = mnemonic_;
    m.enabled = IsEnabled();
    m.checked = IsChecked();
    m.checkable = IsCheckable();
    m.separator = separator_;
    return m;
}

namespace {
// Packs the state fields back into the bits that CMenuItem::ToTree unpacks: enabled and checked
// but not checkable gives 1 | 2 = 3.
int FlagsOf(const MENU_ITEM& m) {
    return (m.enabled ? MENU_ENABLED : 0) | (m.checked ? MENU_CHECKED : 0) | (m.checkable ? MENU_CHECKABLE : 0);
}
} // namespace

CSubmenu::CSubmenu(const MENU_ITEM& tree)
    : CMenuItem(tree.text.c_str(), tree.tag, static_cast<char>(tree.mkey), FlagsOf(tree)) {
    for (const MENU_ITEM& c : tree.child) {
        if (c.separator) AppendSeparator();
        else if (c.is_submenu || !c.child.empty()) AppendItem(new CSubmenu(c));
        else AppendItem(new CMenuItem(c.text.c_str(), c.tag, static_cast<char>(c.mkey), FlagsOf(c)));
    }
}

CSubmenu::~CSubmenu() {
    for (CMenuItem* i : items_) delete i;
}

void CSubmenu::AppendItem(CMenuItem* item) {
    if (item) items_.push_back(item);
}

void CSubmenu::InsertItemBefore(CMenuItem* item, long beforeTag) {
    if (!item) return;
    // Only this submenu's own items are compared, so a tag in a nested submenu counts as not found
    // and the item goes to the end.
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](CMenuItem* i) { return !i->IsSeparator() && i->GetTag() == beforeTag; });
    items_.insert(it, item);
}

bool CSubmenu::RemoveItem(long tag) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (!(*it)->IsSeparator() && (*it)->GetTag() == tag) {
            delete *it;
            // Erasing invalidates the iterator, so the search has to end here; a second item with
            // the same tag stays.
            items_.erase(it);
            return true;
        }
        // Unlike insertion, removal also goes into nested submenus, each before the next sibling.
        if (CSubmenu* s = (*it)->AsSubmenu(); s && s->RemoveItem(tag)) return true;
    }
    return false;
}

CMenuItem* CSubmenu::FindItem(long tag) const {
    for (CMenuItem* i : items_) {
        if (i->IsSeparator()) continue;
        if (i->GetTag() == tag) return i;
        if (CSubmenu* s = i->AsSubmenu())
            if (CMenuItem* f = s->FindItem(tag)) return f;
    }
    return nullptr;
}

void CSubmenu::UncheckAll() {
    for (CMenuItem* i : items_) i->Uncheck();
}

MENU_ITEM CSubmenu::ToTree() const {
    MENU_ITEM m = CMenuItem::ToTree();
    m.is_submenu = true;
    for (CMenuItem* i : items_) m.child.push_back(i->ToTree());
    return m;
}

// ---------------------------------------------------------------------------
CMenuBar::CMenuBar(CWindow* window, int resourceId) : window_(window), rid_(resourceId) {
    // Top-level separators are dropped; each other node becomes an owned submenu, even one without
    // children.
    if (resourceId)
        for (const MENU_ITEM& m : xvt::GetMenuResource(resourceId))
            if (!m.separator) entries_.push_back({new CSubmenu(m), true});
}

CMenuBar::~CMenuBar() {
    for (Entry& e : entries_)
        if (e.owned) delete e.menu;
}

CSubmenu* CMenuBar::FindSubmenu(long tag) const {
    for (const Entry& e : entries_)
        if (e.menu->GetTag() == tag) return e.menu;
    // A nested match that is a plain item is passed over, and the search goes on in the next
    // entry.
    for (const Entry& e : entries_)
        if (CMenuItem* i = e.menu->FindItem(tag))
            if (CSubmenu* s = i->AsSubmenu()) return s;
    return nullptr;
}

CMenuItem* CMenuBar::FindItem(long tag) const {
    for (const Entry& e : entries_) {
        if (e.menu->GetTag() == tag) return e.menu;
        // Each entry is searched whole before the next, so a nested item of an earlier entry wins
        // over a later entry's own tag, unlike in FindSubmenu.
        if (CMenuItem* i = e.menu->FindItem(tag)) return i;
    }
    return nullptr;
}

void CMenuBar::AppendSubmenu(CSubmenu* s, bool owned) {
    if (s) entries_.push_back({s, owned});
}

void CMenuBar::InsertSubmenuBefore(CSubmenu* s, long beforeTag, bool owned) {
    if (!s) return;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.menu->GetTag() == beforeTag; });
    entries_.insert(it, Entry{s, owned});
}

bool CMenuBar::ReplaceSubmenu(long tag, CSubmenu* s, bool owned) {
    for (Entry& e : entries_) {
        if (e.menu->GetTag() != tag) continue;
        // Putting a submenu in its own place changes only the ownership; going on could delete the
        // very object about to be stored.
        if (e.menu == s) {
            e.owned = owned;
            return true;
        }
        if (e.owned) delete e.menu;
        e = Entry{s, owned};
        return true;
    }
    return false;
}

bool CMenuBar::RemoveSubmenu(long tag) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->menu->GetTag() == tag) {
            if (it->owned) delete it->menu;
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<CSubmenu*> CMenuBar::GetSubmenus() const {
    std::vector<CSubmenu*> r;
    for (const Entry& e : entries_) r.push_back(e.menu);
    return r;
}

bool CMenuBar::EnableItem(long tag, bool on) {
    CMenuItem* i = FindItem(tag);
    if (!i) return false;
    i->Enable(on);
    return true;
}

bool CMenuBar::CheckItem(long tag, bool on) {
    CMenuItem* i = FindItem(tag);
    if (!i) return false;
    i->Check(on);
    return true;
}

bool CMenuBar::SetItemTitle(long tag, const RWCString& title) {
    CMenuItem* i = FindItem(tag);
    if (!i) return false;
    i->SetTitle(title);
    return true;
}

MENU_TREE CMenuBar::ToTree() const {
    MENU_TREE t;
    for (const Entry& e : entries_) t.push_back(e.menu->ToTree());
    return t;
}

void CMenuBar::Update() {
    if (!window_) return;
    // Without a native window the changes stay in the objects, and a later Update sends them all.
    WINDOW w = window_->GetOwnXVTWindow();
    if (!w) return;
    xvt_menu_set_tree(w, ToTree());
    xvt_menu_update(w);
}
