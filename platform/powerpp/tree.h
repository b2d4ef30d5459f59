// Tree views: a native tree of items whose children are asked of a tree
// source when an item is first expanded. An item's text holds columns
// separated by the tab set's separator (a blank, a tab and a blank); a
// column whose text names an image of the item's tab set shows the image.
// A click on an item sends the tree's event command (20008) with a
// CTreeEvent: type 0 for the item's own column, type 5 with the column
// number for the other columns.
#pragma once

#include "powerpp/native.h"

#include <memory>
#include <vector>

inline constexpr long TREE_EVENTcmd = 20008;
inline constexpr int TREE_ITEM_EVENT = 0;
inline constexpr int TREE_TAB_EVENT = 5;

// The column layout of item texts: text tabs at pixel positions and images
// known by name.
class CTabSet {
public:
    static const char* GetSeparator() { return " \t "; }
    // A text tab of the type (0 left, 4 right aligned) at the position.
    void AddTab(int type, float position);
    std::size_t GetNumTabs() const { return tabs_.size(); }
    float GetTabPosition(std::size_t i) const { return i < tabs_.size() ? tabs_[i].position : 0.0f; }
    int GetTabType(std::size_t i) const { return i < tabs_.size() ? tabs_[i].type : 0; }
    // Registers an image (not owned) under a name.
    void AddImage(const RWCString& name, const CImage* image);
    const CImage* FindImage(const RWCString& name) const;
    // The text's columns.
    static std::vector<RWCString> Split(const RWCString& text);
    static RWCString Join(const std::vector<RWCString>& columns);

private:
    struct Tab {
        int type;
        float position;
    };
    std::vector<Tab> tabs_;
    std::vector<std::pair<RWCString, const CImage*>> images_;
};

class CTreeView;

class CTreeItem {
public:
    // What an item shows; a child entry of a source starts as a copy of its
    // parent's.
    struct Info {
        RWCString text;
        const CImage* image = nullptr;            // a leaf's picture
        const CImage* collapsedImage = nullptr;   // a closed node's
        const CImage* expandedImage = nullptr;    // an open node's
        float height = -1;
        const CTabSet* tabs = nullptr;
        float value = 0;
        bool terminal = false;   // has no children
    };

    CTreeItem(CTreeView* tree, CTreeItem* parent, const Info& info);
    ~CTreeItem();
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    Info& GetInfo() { return info_; }
    const Info& GetInfo() const { return info_; }
    const RWCString& GetText() const { return info_.text; }
    void SetText(const RWCString& text);
    std::vector<RWCString> GetColumns() const { return CTabSet::Split(info_.text); }
    CTreeItem* GetParent() const { return parent_; }
    std::size_t GetNumChildren() const { return children_.size(); }
    CTreeItem* GetChild(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    bool IsExpanded() const { return expanded_; }
    bool HasAskedChildren() const { return asked_; }

private:
    friend class CTreeView;
    CTreeView* tree_;
    CTreeItem* parent_;
    Info info_;
    std::vector<std::unique_ptr<CTreeItem>> children_;
    bool expanded_ = false;
    bool asked_ = false;
    void* native_ = nullptr;
};

// Gives the children of an item: true with the entries, false for none.
class CTreeSource {
public:
    virtual ~CTreeSource() = default;
    virtual bool GetChildren(CTreeItem& item, std::vector<CTreeItem::Info>& children) = 0;
};

// Orders children by their text (ascending when the setting is 1).
class CTreeStringSorter {
public:
    explicit CTreeStringSorter(int setting = 1) : ascending_(setting == 1) {}
    bool Before(const CTreeItem::Info& a, const CTreeItem::Info& b) const;

private:
    bool ascending_;
};

struct CTreeEvent {
    CTreeItem* item = nullptr;
    int type = TREE_ITEM_EVENT;
    int column = 0;
};

class CTreeView : public CNativeView {
    PP_DECLARE_TYPE(CTreeView)
public:
    CTreeView(CSubview* enclosure, const CRect& frame);
    ~CTreeView() override;

    // The source (not owned) and the text colour.
    void ITreeView(CTreeSource* source, COLOR textColor = COLOR_BLACK);
    CTreeSource* GetSource() const { return source_; }
    // The column headings: the title split at the separator, each without
    // a leading "|".
    void SetTitle(const RWCString& title) override;
    std::vector<RWCString> GetHeadings() const;
    // A new root (the old one goes with its children).
    CTreeItem* SetRoot(const CTreeItem::Info& info);
    CTreeItem* GetRoot() const { return root_.get(); }
    // Removes every item.
    void Clear();
    // Asks the source for the children when it has not yet, and shows them.
    void Expand(CTreeItem* item);
    void Collapse(CTreeItem* item);
    // Shows the item's text and pictures again.
    void InvalidateItem(CTreeItem* item);
    void SortChildren(CTreeItem* item, const CTreeStringSorter& sorter);
    void SetSorter(const CTreeStringSorter* sorter) { sorter_ = sorter; }
    void SetThumbTracking(BOOLEAN on) { thumbTracking_ = on; }
    void SetSelectionPolicy(int p) { selectionPolicy_ = p; }
    void SetExpansionPolicy(int p) { expansionPolicy_ = p; }
    // As the user would: a click in a column of the item.
    void ClickItem(CTreeItem* item, int column = 0);
    // The item's texts and whether a column shows a picture, as displayed.
    RWCString GetDisplayedText(const CTreeItem* item, int column) const;
    bool ShowsPicture(const CTreeItem* item, int column) const;

    struct TreeImpl;

private:
    friend class CTreeItem;
    void Show(CTreeItem* item);
    void Clicked(CTreeItem* item, int column);
    void ItemDestroyed(CTreeItem* item);
    CTreeSource* source_ = nullptr;
    std::unique_ptr<CTreeItem> root_;
    const CTreeStringSorter* sorter_ = nullptr;
    BOOLEAN thumbTracking_ = FALSE;
    int selectionPolicy_ = 0;
    int expansionPolicy_ = 0;
    std::unique_ptr<TreeImpl> tree_;
};

// Static text in a native label.
class NText : public CNativeView {
    PP_DECLARE_TYPE(NText)
public:
    NText(CSubview* enclosure, const CRect& frame, const RWCString& text);
};
