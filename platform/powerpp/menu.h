// Menus: a menu bar holds submenus, which hold items and submenus. Items are
// found, enabled, checked and retitled by tag; the bar shows its state on its
// window when Update is called.
#pragma once

#include "rw/cstring.h"
#include "xvt/xvt_win.h"

#include <vector>

class CWindow;
class CSubmenu;

// Item flags.
inline constexpr int MENU_ENABLED = 1;
inline constexpr int MENU_CHECKED = 2;
inline constexpr int MENU_CHECKABLE = 4;

class CMenuItem {
public:
    CMenuItem(const RWCString& title, long tag, char mnemonic = 0, int flags = MENU_ENABLED)
        : title_(title), tag_(tag), mnemonic_(mnemonic), flags_(flags) {}
    virtual ~CMenuItem() = default;
    // The library's separator item.
    static CMenuItem* Separator();

    const RWCString& GetTitle() const { return title_; }
    void SetTitle(const RWCString& t) { title_ = t; }
    long GetTag() const { return tag_; }
    char GetMnemonic() const { return mnemonic_; }
    int GetFlags() const { return flags_; }
    bool IsEnabled() const { return flags_ & MENU_ENABLED; }
    bool IsChecked() const { return flags_ & MENU_CHECKED; }
    bool IsCheckable() const { return flags_ & MENU_CHECKABLE; }
    bool IsSeparator() const { return separator_; }
    void Enable(bool on = true) { flags_ = on ? (flags_ | MENU_ENABLED) : (flags_ & ~MENU_ENABLED); }
    void Disable() { Enable(false); }
    void Check(bool on = true) { flags_ = on ? (flags_ | MENU_CHECKED) : (flags_ & ~MENU_CHECKED); }
    void Uncheck() { Check(false); }

    virtual CSubmenu* AsSubmenu() { return nullptr; }
    virtual MENU_ITEM ToTree() const;

protected:
    RWCString title_;
    long tag_;
    char mnemonic_;
    int flags_;
    bool separator_ = false;
};

class CSubmenu : public CMenuItem {
public:
    CSubmenu(const RWCString& title, long tag, char mnemonic = 0, int flags = MENU_ENABLED)
        : CMenuItem(title, tag, mnemonic, flags) {}
    // Builds the submenu from a menu tree (the items are owned).
    explicit CSubmenu(const MENU_ITEM& tree);
    ~CSubmenu() override;
    CSubmenu(const CSubmenu&) = delete;
    CSubmenu& operator=(const CSubmenu&) = delete;

    CSubmenu* AsSubmenu() override { return this; }
    // Items are owned by the submenu.
    void AppendItem(CMenuItem* item);
    void AppendSeparator() { AppendItem(CMenuItem::Separator()); }
    // Inserts before the item with the tag (appends when there is none).
    void InsertItemBefore(CMenuItem* item, long beforeTag);
    // Removes (and deletes) the item with the tag; false when none.
    bool RemoveItem(long tag);
    // The item with the tag here or in nested submenus.
    CMenuItem* FindItem(long tag) const;
    const std::vector<CMenuItem*>& GetItems() const { return items_; }
    void UncheckAll();
    MENU_ITEM ToTree() const override;

private:
    std::vector<CMenuItem*> items_;
};

class CMenuBar {
public:
    // The bar of a window, built from a menu-bar resource (0: empty).
    CMenuBar(CWindow* window, int resourceId);
    ~CMenuBar();
    CMenuBar(const CMenuBar&) = delete;
    CMenuBar& operator=(const CMenuBar&) = delete;

    CWindow* GetWindow() const { return window_; }
    int GetResourceId() const { return rid_; }

    // Submenus at the top level or nested, by tag.
    CSubmenu* FindSubmenu(long tag) const;
    CMenuItem* FindItem(long tag) const;
    bool HasItem(long tag) const { return FindItem(tag) != nullptr; }
    // Top-level submenus. A bar deletes the submenus it owns; a shared
    // submenu (owned = false) is only referred to.
    void AppendSubmenu(CSubmenu* s, bool owned = true);
    // Inserts before the top-level submenu with the tag (appends when none).
    void InsertSubmenuBefore(CSubmenu* s, long beforeTag, bool owned = true);
    // Puts s in the place of the top-level submenu with the tag; false
    // (nothing changes) when there is none.
    bool ReplaceSubmenu(long tag, CSubmenu* s, bool owned = true);
    // Takes out the top-level submenu with the tag, deleting it when owned.
    bool RemoveSubmenu(long tag);
    std::vector<CSubmenu*> GetSubmenus() const;

    bool EnableItem(long tag, bool on = true);
    bool CheckItem(long tag, bool on = true);
    bool SetItemTitle(long tag, const RWCString& title);

    MENU_TREE ToTree() const;
    // Shows the bar's state on its window.
    void Update();

private:
    struct Entry {
        CSubmenu* menu;
        bool owned;
    };
    CWindow* window_;
    int rid_;
    std::vector<Entry> entries_;
};
