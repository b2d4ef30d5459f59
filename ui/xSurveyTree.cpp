// The survey tree.
#include "ui/xSurveyTree.h"

#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <sys/stat.h>

PP_DEFINE_TYPE(xSurveyTree, 23132, "xSurveyTree", CSubview::TypeInfo())

namespace {
constexpr float kHeaderHeight = 20;

// One set of pictures serves all the trees; uses counts the trees holding it.
struct SharedPictures {
    std::unique_ptr<CImage> file, open, closed;
    int uses = 0;
};
SharedPictures& Shared() {
    static SharedPictures p;
    return p;
}

bool FileExists(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0;
}

// The picture from the current folder, or a blank one.
std::unique_ptr<CImage> PictureOrBlank(const char* name) {
    // A missing or unreadable file yields a blank picture instead of null, so the tree items have
    // an image to point to.
    if (FileExists(name)) {
        auto image = std::make_unique<CImage>(name);
        if (image->IsValid()) return image;
    }
    return std::make_unique<CImage>(20, 10, XVT_IMAGE_CL8);
}

void AcquirePictures() {
    SharedPictures& p = Shared();
    // Only the first tree loads the pictures; later ones just raise the count.
    if (p.uses++ > 0) return;
    // The files are looked up in the startup folder, and the caller's current folder is put back
    // afterwards.
    xvt_fsys_save_dir();
    xvt_fsys_set_dir_startup();
    p.file = PictureOrBlank("file.bmp");
    p.open = PictureOrBlank("open.bmp");
    p.closed = PictureOrBlank("closed.bmp");
    xvt_fsys_restore_dir();
}

void ReleasePictures() {
    SharedPictures& p = Shared();
    // With two trees the first release lowers the count to 1 and returns; the second reaches 0 and
    // frees the pictures. A release at 0 does nothing, so the count cannot go negative.
    if (p.uses == 0 || --p.uses > 0) return;
    p.file.reset();
    p.open.reset();
    p.closed.reset();
}

} // namespace

// Null while no tree holds the pictures. The pointer stays owned by the shared set and must not be
// used after the last tree is gone.
const CImage* xSurveyTree::GetFilePicture() { return Shared().file.get(); }
const CImage* xSurveyTree::GetOpenPicture() { return Shared().open.get(); }
const CImage* xSurveyTree::GetClosedPicture() { return Shared().closed.get(); }
int xSurveyTree::GetPictureUseCount() { return Shared().uses; }

xSurveyTree::xSurveyTree(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {
    // Balanced by ReleasePictures in the destructor; an unmatched call would keep the pictures
    // loaded or free them too early for another tree.
    AcquirePictures();
    const CRect f = GetLocalFrame();
    auto* header = new CRectangle(this, CRect(f.left, f.top, f.right, f.top + kHeaderHeight));
    header->SetGlue(0xFF00FF00);
    CRect inner = header->GetLocalFrame();
    inner.Inflate(-2);
    header_ = new NText(header, inner, "");
    header_->SetGlue(ALLSTICKY);
    CreateTreeView();
}

xSurveyTree::~xSurveyTree() {
    // The tree view goes first: its items use the pictures.
    delete tree_;
    tree_ = nullptr;
    ReleasePictures();
}

// Replaces any earlier view with one below the header. While source_ is null, as during
// construction, the new view is left without a source until SetSource supplies it.
void xSurveyTree::CreateTreeView() {
    delete tree_;
    CRect r = GetLocalFrame();
    r.top += kHeaderHeight;
    tree_ = new CTreeView(this, r);
    tree_->SetEnvironment(CEnvironment(), FALSE);   // white brush, black pen
    if (source_) tree_->ITreeView(source_, COLOR_BLACK);
}

void xSurveyTree::SetSource(CTreeSource* source) {
    // Kept as well as passed on, so that CreateTreeView can give it to a new view.
    source_ = source;
    if (tree_) tree_->ITreeView(source, COLOR_BLACK);
}

// Sets up the pictures, the tabs and then the root that refers to them. A missing check picture is
// reported but does not stop the setup, and the answer is 1 in either case.
short xSurveyTree::Initialize(long, const RWCString& rootText, long) {
    xvt_fsys_save_dir();
    xvt_fsys_set_dir_startup();
    // Pictures already loaded are kept, so a repeated call loads only what is absent.
    if (!check_) {
        if (FileExists("check.bmp")) check_ = std::make_unique<CImage>("check.bmp");
        else xvt_dm_post_error("Cannont open file <check.bmp>");
    }
    if (!uncheck_) {
        if (FileExists("uncheck.bmp")) uncheck_ = std::make_unique<CImage>("uncheck.bmp");
        else xvt_dm_post_error("Cannont open file <uncheck.bmp>");
    }
    xvt_fsys_restore_dir();
    // Built once and owned here; the root item gets only a plain pointer to it, so the set must
    // outlive the tree's use of it.
    if (!tabs_) {
        tabs_ = std::make_unique<CTabSet>();
        tabs_->AddTab(0, 180);
        tabs_->AddTab(4, 250);
        tabs_->AddImage("check", check_.get());
        tabs_->AddImage("uncheck", uncheck_.get());
    }
    if (tree_) {
        const RWCString sep = CTabSet::GetSeparator();
        tree_->SetTitle("Survey" + sep + "|  Size" + sep + "|  Selected");
        tree_->SetGlue(ALLSTICKY);
        CTreeItem::Info root;
        root.text = rootText;
        root.image = GetFilePicture();
        root.collapsedImage = GetClosedPicture();
        root.expandedImage = GetOpenPicture();
        root.height = -1;
        root.tabs = tabs_.get();
        tree_->SetSorter(&sorter_);
        // SetRoot answers the new root item, which is expanded at once so that its children show
        // from the start.
        tree_->Expand(tree_->SetRoot(root));
        tree_->SetThumbTracking(TRUE);
        tree_->SetSelectionPolicy(0);
        tree_->SetExpansionPolicy(2);
    }
    Invalidate();
    return 1;
}

// Turns the tree view's events into this class's own commands and hands them to the base class
// with the item as data. Events without an item, and tab events in columns other than 2, end here.
BOOLEAN xSurveyTree::DoCommand(long command, void* data) {
    if (command != TREE_EVENTcmd) return CSubview::DoCommand(command, data);
    auto* ev = static_cast<CTreeEvent*>(data);
    if (!ev || !ev->item) return TRUE;
    if (ev->type == TREE_ITEM_EVENT) {
        CSubview::DoCommand(kTreeItemSelectedCmd, ev->item);
    } else if (ev->type == TREE_TAB_EVENT && ev->column == 2) {
        CSubview::DoCommand(kTreeItemCheckCmd, ev->item);
        // Redrawn after the command has been handled, so that the item shows a state the handler
        // may have changed.
        if (tree_) tree_->InvalidateItem(ev->item);
    }
    return TRUE;
}
