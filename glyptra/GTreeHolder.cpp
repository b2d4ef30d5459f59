/*
 * Keeps one row of a tree control in step with an object: it inserts and deletes the row and picks
 * its images from the on/off state. ExportImages puts four icons into the image list and notes
 * their indices in table_, where GraftTree and applyImages read them. item_ and defined_ together
 * say whether the holder has a row of its own, and code that touches an existing row asks
 * IsItemValid first. RefreshBranch runs the whole cycle: export, prune, graft.
 */
#include "glyptra/GTreeHolder.h"

#include "glyptra/GResources.h"
#include "glyptra/GSerial.h"
#include "glyptra/GlyptraDLL.h"

#include "mfc/app.h"
#include "mfc/dc.h"

using namespace mfc;

CGDTreeHolder::CGDTreeHolder() {
    CWinApp* app = AfxGetApp();
    menuHandler_ = app ? app->m_pMainWnd : nullptr;
}

CGDTreeHolder::CGDTreeHolder(const CGDTreeHolder& o) { *this = o; }

CGDTreeHolder& CGDTreeHolder::operator=(const CGDTreeHolder& o) {
    if (this == &o) return *this;
    document_ = o.document_;
    tree_ = o.tree_;
    images_ = o.images_;
    sheet_ = o.sheet_;
    menuHandler_ = o.menuHandler_;
    type_ = o.type_;
    flags_ = o.flags_;
    itemName_ = o.itemName_;
    itemTitle_ = o.itemTitle_;
    showObject_ = o.showObject_;
    showLeaf_ = o.showLeaf_;
    showBranch_ = o.showBranch_;
    ensureVisible_ = o.ensureVisible_;
    // A copy takes neither row nor image entries from its source; otherwise two holders would
    // delete the same row. item_ is cleared before SetType, which then finds no row to repaint.
    for (int& e : table_) e = 0;
    state_ = 1;
    item_ = nullptr;
    defined_ = 0;
    SetType(type_);
    return *this;
}

// By now the derived part is gone, so this class's own version is named. The tree control must
// still exist, unless ReleaseTree has dropped the row.
CGDTreeHolder::~CGDTreeHolder() { CGDTreeHolder::PruneTree(1); }

void CGDTreeHolder::Serialize(CArchive& ar) {
    const int schema = SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar << type_ << flags_ << itemName_ << itemTitle_ << showObject_ << showLeaf_ << showBranch_ << ensureVisible_;
        return;
    }
    UINT type = 0, flags = 0;
    ar >> type >> flags >> itemName_ >> itemTitle_ >> showObject_ >> showLeaf_ >> showBranch_;
    // Version 0 data has no such value; the member then keeps what it had.
    if (schema > 0) ar >> ensureVisible_;
    flags_ = flags;
    for (int& e : table_) e = 0;
    SetType(type);
}

void CGDTreeHolder::SetImageIndex(int which, int index) {
    if (which >= 0 && which <= 3) table_[which] = index;
}

int CGDTreeHolder::GetImageIndex(int which) const { return which >= 0 && which <= 3 ? table_[which] : table_[ImageOn]; }

int CGDTreeHolder::IsItemValid() const { return defined_ && item_ && item_ != TVI_ROOT ? 1 : 0; }

void CGDTreeHolder::applyImages() {
    if (!tree_ || !IsItemValid()) return;
    if (state_) tree_->SetItemImage(item_, table_[ImageOn], table_[SelectedOn]);
    else tree_->SetItemImage(item_, table_[ImageOff], table_[SelectedOff]);
}

void CGDTreeHolder::SetType(unsigned type) {
    type_ = type;
    ExportImages(0);
    applyImages();
}

void CGDTreeHolder::ResetAll(CGDTreeHolder* from) {
    if (!from) return;
    ResetDocument(from->document_);
    ResetTree(from->tree_);
    ResetImgList(from->images_);
    ResetPropSheet(from->sheet_);
    ResetMenuHandler(from->menuHandler_);
}

void CGDTreeHolder::ExportImages(int force) {
    if (!images_) return;
    CGlyptraResourceScope resources;
    for (int k = 0; k < 4; ++k) {
        HICON icon = LoadIcon(GlyptraInstance(), IDI_TREE_FIRST + static_cast<UINT>(k));
        int& entry = table_[k];
        // An entry of 0 counts as not yet exported. With 10 images in the list, a first call adds
        // 10 to 13 and a second replaces those four in place; force adds new ones each time.
        if (!force && entry != 0 && entry < images_->GetImageCount()) entry = images_->Replace(entry, icon);
        else entry = images_->Add(icon);
        if (entry < 0) entry = 0;
        DestroyIcon(icon);
    }
}

void CGDTreeHolder::PruneTree(int flag) {
    if (!tree_ || !flag || !IsItemValid()) return;
    tree_->DeleteItem(item_);
    item_ = nullptr;
    defined_ = 0;
}

void CGDTreeHolder::GraftTree(HTREEITEM parent, HTREEITEM after, int graft) {
    if (!tree_) return;
    if (!parent) parent = TVI_ROOT;
    if (!graft) return;
    // A hidden holder passes on its parent's item, so children can be grafted under it. defined_
    // is not set on this path, which keeps PruneTree from deleting the parent.
    item_ = parent;
    if (!showLeaf_ || !showBranch_) return;
    const bool on = GetShowObject() != 0;
    item_ = tree_->InsertItem(itemTitle_, on ? table_[ImageOn] : table_[ImageOff],
                              on ? table_[SelectedOn] : table_[SelectedOff], parent, after ? after : TVI_LAST);
    tree_->SetCheck(item_, GetShowObject());
    if (ensureVisible_) tree_->EnsureVisible(item_);
    defined_ = 1;
}

void CGDTreeHolder::RefreshBranch(HTREEITEM after, int keep) {
    if (!tree_) return;
    ResetDocument(document_);
    ResetTree(tree_);
    ResetImgList(images_);
    ResetPropSheet(sheet_);
    ResetMenuHandler(menuHandler_);
    ExportImages(0);
    // The parent has to be read before PruneTree deletes the row.
    HTREEITEM parent = IsItemValid() ? tree_->GetParentItem(item_) : nullptr;
    PruneTree(1);
    GraftTree(parent, after, keep == 0 ? 1 : 0);
}

void CGDTreeHolder::SwitchTreeState(int state) {
    // State 1 with show object 0 still gives 0, and so the off images.
    state_ = state && GetShowObject() ? 1 : 0;
    applyImages();
}

void CGDTreeHolder::ReleaseTree() {
    item_ = nullptr;
    defined_ = 0;
}

void CGDTreeHolder::DeletePropertyPages() {
    if (!sheet_) return;
    while (sheet_->GetPageCount() > 0) sheet_->RemovePage(sheet_->GetPageCount() - 1);
}
