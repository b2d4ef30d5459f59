// CGDTreeHolder: what an object of the library needs to appear as an item
// of an application's tree control: the tree, its item, the image list,
// the property sheet and the window that handles context menus, a
// four-entry image table from the library's icons, and the object's on/off
// state shown as the item's check box.
//
// Stored form: a 32-bit format version (1), type, flags, item name and
// title, show object, show leaf, show branch and (from version 1 on)
// ensure visible.
#pragma once

#include "mfc/archive.h"
#include "mfc/controls.h"
#include "mfc/cstring.h"
#include "mfc/sheet.h"
#include "mfc/wnd.h"

namespace mfc {
class CImageList;
}

// The holder manages its own tree row but does not own the objects it points to; tree, image list
// and sheet must outlive their use here. Set the tree and image list first, then call ExportImages
// and GraftTree.
class CGDTreeHolder {
public:
    // ExportImages loads icon IDI_TREE_FIRST + value for each of these, so the values are tied to
    // the order of the icon resources.
    enum ImageIndex : int { SelectedOn = 0, SelectedOff = 1, ImageOn = 2, ImageOff = 3 };

    CGDTreeHolder();
    CGDTreeHolder(const CGDTreeHolder& o);
    CGDTreeHolder& operator=(const CGDTreeHolder& o);
    virtual ~CGDTreeHolder();

    virtual void Serialize(mfc::CArchive& ar);
    // Changes the flag alone; the check box follows at the next GraftTree.
    virtual void SetShowObject(int v) { showObject_ = v; }
    virtual int GetShowObject() const { return showObject_; }
    // Stores the value without repainting; SwitchTreeState also changes the row's images.
    virtual void SetObjectState(int v) { state_ = v; }
    virtual int GetObjectState() const { return state_; }
    // The Reset functions are virtual, unlike the plain setters below, and ResetAll and
    // RefreshBranch go through them, so an override sees each new link.
    virtual void ResetDocument(void* document) { document_ = document; }
    virtual void ResetTree(mfc::CTreeCtrl* tree) { tree_ = tree; }
    virtual void ResetImgList(mfc::CImageList* list) { images_ = list; }
    virtual void ResetPropSheet(mfc::CPropertySheet* sheet) { sheet_ = sheet; }
    virtual void ResetMenuHandler(mfc::CWnd* handler) { menuHandler_ = handler; }
    virtual void ResetAll(CGDTreeHolder* from);
    virtual void ExportImages(int force);
    virtual void PruneTree(int flag);
    virtual void GraftTree(mfc::HTREEITEM parent, mfc::HTREEITEM after, int graft);
    virtual void RefreshBranch(mfc::HTREEITEM after, int keep);
    virtual void SwitchTreeState(int state);
    virtual void ReleaseTree();
    virtual int ActivateContextMenu(mfc::CPoint) { return 0; }
    virtual CGDTreeHolder* GetTreeSelection(mfc::HTREEITEM) { return nullptr; }
    virtual CGDTreeHolder* GetMouseHit(mfc::CPoint) { return nullptr; }
    virtual void CreatePropertyPages() {}
    virtual void DeletePropertyPages();
    virtual void DownloadDataToPages() {}
    virtual int UploadDataFromPages() { return 0; }
    virtual void RefreshPages() {}
    virtual void ShowModifiedObject() {}

    // The caller owns the result. It is a plain CGDTreeHolder even when called on a derived
    // object, and it has no tree row until grafted.
    CGDTreeHolder* Clone() const { return new CGDTreeHolder(*this); }
    void SetType(unsigned type);
    unsigned GetType() const { return type_; }
    void SetImageIndex(int which, int index);
    int GetImageIndex(int which) const;
    int IsItemValid() const;

    void* GetDocument() const { return document_; }
    void SetDocument(void* d) { document_ = d; }
    mfc::CTreeCtrl* GetTree() const { return tree_; }
    // item_ belongs to the old tree, so prune or release it before switching.
    void SetTree(mfc::CTreeCtrl* t) { tree_ = t; }
    mfc::CImageList* GetImgList() const { return images_; }
    // Does not load images into the new list; ExportImages has to follow.
    void SetImgList(mfc::CImageList* l) { images_ = l; }
    mfc::CPropertySheet* GetTreePropSheet() const { return sheet_; }
    void SetTreePropSheet(mfc::CPropertySheet* s) { sheet_ = s; }
    mfc::CWnd* GetMenuHandler() const { return menuHandler_; }
    void SetMenuHandler(mfc::CWnd* w) { menuHandler_ = w; }
    unsigned GetFlags() const { return flags_; }
    void SetFlags(unsigned f) { flags_ = f; }
    mfc::CString GetItemName() const { return itemName_; }
    void SetItemName(const mfc::CString& n) { itemName_ = n; }
    mfc::CString GetItemTitle() const { return itemTitle_; }
    void SetItemTitle(const mfc::CString& t) { itemTitle_ = t; }
    mfc::HTREEITEM GetItem() const { return item_; }
    void SetItem(mfc::HTREEITEM i) { item_ = i; }
    int GetLeafDefined() const { return defined_; }
    // Together with SetItem this makes a row the holder's own: PruneTree and the destructor will
    // delete it.
    void SetLeafDefined(int d) { defined_ = d; }
    int GetShowLeaf() const { return showLeaf_; }
    void SetShowLeaf(int v) { showLeaf_ = v; }
    int GetShowBranch() const { return showBranch_; }
    void SetShowBranch(int v) { showBranch_ = v; }
    int GetEnsureVisible() const { return ensureVisible_; }
    void SetEnsureVisible(int v) { ensureVisible_ = v; }

protected:
    void applyImages();

private:
    // Raise this when a field is added, and read the field only from that version on, as Serialize
    // does for ensureVisible_.
    int GetSchemaVersion() const { return 1; }
    void* document_ = nullptr;
    mfc::CTreeCtrl* tree_ = nullptr;
    mfc::CImageList* images_ = nullptr;
    mfc::CPropertySheet* sheet_ = nullptr;
    mfc::CWnd* menuHandler_ = nullptr;
    unsigned type_ = 0;
    unsigned flags_ = 0;
    mfc::CString itemName_ = "Base";
    mfc::CString itemTitle_ = "Base";
    int showObject_ = 1;
    int state_ = 1;
    // The holder's own row, or the parent's item while the leaf or branch is hidden; defined_
    // tells which.
    mfc::HTREEITEM item_ = nullptr;
    int defined_ = 0;
    // Either this or showBranch_ at 0 keeps GraftTree from inserting a row.
    int showLeaf_ = 1;
    int showBranch_ = 1;
    int ensureVisible_ = 1;
    int table_[4] = {0, 0, 0, 0};   // by ImageIndex
};
