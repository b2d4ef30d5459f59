/*
 * Builds, copies, searches, activates, draws and archives a tree of nodes in which a node deletes
 * the children on its list. Work on a branch recurses down the children list, while events,
 * bound-box changes and activation climb the parent pointer. The list, the parent pointers, the
 * active child and the iteration position must agree, so children are added and removed through
 * the node rather than directly on its list. Loading alternates between the two classes: the node
 * prepares its list, and the list makes each child and has it load itself.
 */
#include "glyptra/GObject.h"

#include "glyptra/GDocument.h"
#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace mfc;

// The schema given here stays 0; format changes are versioned by GetSchemaVersion and
// SerializeSchema, which let Serialize branch on the older forms.
IMPLEMENT_SERIAL(CGDObject, CObject, 0)
IMPLEMENT_SERIAL(CGDObjectList, CObList, 0)

// --- the children list ---------------------------------------------------------------

POSITION CGDObjectList::GetObjectPos(const CGDObject* o) const {
    for (POSITION p = GetHeadPosition(); p;) {
        // GetNext moves p on to the following entry, so the position of the entry being compared
        // has to be saved first.
        const POSITION at = p;
        if (GetNext(p) == o) return at;
    }
    return nullptr;
}

void CGDObjectList::Serialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetCount()));
        for (POSITION p = GetHeadPosition(); p;) {
            CGDObject* o = GetNext(p);
            // The class name goes ahead of the object, so that the loader can have the class
            // manager load a missing class before ReadClass has to resolve it.
            ar << CString(o->GetRuntimeClass()->m_lpszClassName);
            ar << static_cast<const CObject*>(o);
        }
        return;
    }
    // Each child takes at least a name's length and a class tag.
    const DWORD n = ar.ReadCount(6);
    for (DWORD i = 0; i < n; ++i) {
        CString name;
        ar >> name;
        if (CGClassManager* manager = GetClassManager())
            if (!manager->FindClass(name)) manager->LoadClass(name);
        // The child is made by hand rather than with ReadObject, because it must know its parent
        // before its own Serialize runs.
        CRuntimeClass* c = ar.ReadClass(RUNTIME_CLASS(CGDObject));
        // Holds the child until it is fully loaded, so an exception from its Serialize frees it
        // instead of leaking it.
        std::unique_ptr<CObject> made(c->CreateObject());
        auto* child = dynamic_cast<CGDObject*>(made.get());
        if (!child) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        // Registered before its contents are read, as the archive numbers objects in the order
        // they were written and the contents may refer back to this child.
        ar.MapObject(child);
        child->SetParent(parent_);
        child->Serialize(ar);
        made.release();
        AddTail(child);
    }
}

// --- nodes ---------------------------------------------------------------------------------

void CGDObject::setUp() {
    // The list has to exist before anything else touches the node: nearly every method, DeleteAll
    // included, follows children_ without a null check.
    children_ = new CGDObjectList;
    children_->SetParent(this);
    SetItemName(name_);
    SetItemTitle(title_);
    CGO::SetID(0);
    CGO::SetDrawLevel(0);
    CGO::SetBoundBox(CGRect(0, 1, 1, 0, 0, 1));
    minSize_ = CGPoint(0, 0, 0);
    wire_ = CGColor(0.0f, 1.0f, 0.0f, 1.0f);
    SetupValidation();
    SetIDRange(1, 64000);
    // Starting at the maximum makes the first GetNextID wrap to the minimum: 64000 + 1 lies above
    // the range, so the first identifier tried is 1.
    lastID_ = maxID_;
}

CGDObject::CGDObject() { setUp(); }

CGDObject::CGDObject(unsigned id, CGDData* data, int level, int drawMode) {
    setUp();
    CGO::SetID(id);
    CGO::SetDrawLevel(level);
    drawMode_ = drawMode;
    if (data) {
        data_ = data;
        data->Link(this);
    }
}

CGDObject::CGDObject(const CGDObject& o)
    : CObject(), CGO(), CGValidation(), CGEventGenerator(), CGEventProcessor(), CGDPropHolder(), CGDMenuHolder(),
      CGClassManagerHolder(), CGDTreeHolder() {
    // The assignment below empties the children list before it copies, so the list must be made
    // first.
    setUp();
    *this = o;
}

void CGDObject::SetupValidation() {
    CGValidation::SetupValidation();
    AddValidationPoint("Handles");
}

CGDObject& CGDObject::operator=(const CGDObject& o) {
    if (this == &o) return *this;
    CGDTreeHolder::operator=(o);
    dataName_ = o.dataName_;
    if (ownData_ && data_) {
        data_->Unlink(this);
        delete data_;
    }
    data_ = nullptr;
    ownData_ = o.ownData_;
    // An owned item is cloned, since two owners would both delete it; an item that is not owned is
    // shared by pointer.
    data_ = ownData_ && o.data_ ? o.data_->CloneData() : o.data_;
    parent_ = o.parent_;
    drawMode_ = o.drawMode_;
    selected_ = o.selected_;
    active_ = o.active_;
    canActivate_ = o.canActivate_;
    canDelete_ = o.canDelete_;
    canEdit_ = o.canEdit_;
    canMove_ = o.canMove_;
    visible_ = o.visible_;
    drawHandles_ = o.drawHandles_;
    wire_ = o.wire_;
    title_ = o.title_;
    name_ = o.name_;
    CGO::SetID(o.GetID());
    SetMod(o.IsMod());
    CGO::SetBoundBox(o.CGO::GetBoundBox());
    SetMinSize(o.GetMinSize());
    SetupValidation();
    // The active child and the iteration position refer to the old children, which are about to be
    // deleted. Handles are not copied from the source either.
    activeChild_ = nullptr;
    activeHandle_ = nullptr;
    iter_ = nullptr;
    DeleteAll();
    children_->SetParent(this);
    // CloneObject is virtual, so a derived child that overrides it keeps its type. Copies keep the
    // identifiers of their originals.
    for (POSITION p = o.children_->GetHeadPosition(); p;) AddObject(o.children_->GetNext(p)->CloneObject());
    minID_ = o.minID_;
    maxID_ = o.maxID_;
    lastID_ = o.lastID_;
    SetClassManager(o.GetClassManager(), o.IsOwnClassManager());
    return *this;
}

CGDObject::~CGDObject() {
    DeleteAll();
    delete children_;
    children_ = nullptr;
    if (data_) data_->Unlink(this);
    DeleteHandles();
    if (ownData_) delete data_;
    data_ = nullptr;
}

namespace {
// Trees nest no deeper than this when they are loaded: a deeper one is a
// damaged archive, not a reason to exhaust the stack.
constexpr int kMaxLoadDepth = 1000;
// Counted per thread, so loads running in different threads do not use up each other's depth.
thread_local int loadDepth = 0;

struct DepthGuard {
    explicit DepthGuard(CArchive& ar) {
        if (++loadDepth > kMaxLoadDepth) {
            // A constructor that throws gets no destructor call, so the count is taken back here;
            // otherwise each rejected load would lower the limit for the next one.
            --loadDepth;
            AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
        }
    }
    ~DepthGuard() { --loadDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
} // namespace

void CGDObject::Serialize(CArchive& ar) {
    std::optional<DepthGuard> depth;
    // Only loading is limited. The guard lives to the end of the method and so spans the
    // children's nested calls: the 1000th level still loads, the 1001st throws.
    if (ar.IsLoading()) depth.emplace(ar);
    const int version = SerializeSchema(ar, GetSchemaVersion());
    CGO::DoSerialize(ar);
    if (ar.IsStoring()) {
        CGDTreeHolder::Serialize(ar);
        minSize_.DoSerialize(ar);
        ar << title_ << name_;
        // The order of these nine flags is the stored format; the loading branch picks them out by
        // index, so both lists must change together and under a new version.
        for (int flag : {active_, canActivate_, canDelete_, canEdit_, canMove_, visible_, selected_, ownData_, drawHandles_})
            ar << static_cast<WORD>(flag);
        ar << drawMode_ << dataName_ << minID_ << maxID_ << lastID_;
        children_->Serialize(ar);
        if (ownData_) ar << static_cast<const CObject*>(data_);
        return;
    }
    if (version >= 2) CGDTreeHolder::Serialize(ar);
    minSize_.DoSerialize(ar);
    ar >> title_;
    if (version >= 2) ar >> name_;
    WORD flags[9];
    for (WORD& f : flags) ar >> f;
    active_ = flags[0];
    canActivate_ = flags[1];
    canDelete_ = flags[2];
    canEdit_ = flags[3];
    canMove_ = flags[4];
    visible_ = flags[5];
    selected_ = flags[6];
    ownData_ = flags[7];
    drawHandles_ = flags[8];
    ar >> drawMode_ >> dataName_;
    if (version > 0) {
        UINT lo = 0, hi = 0, last = 0;
        ar >> lo >> hi >> last;
        minID_ = lo;
        maxID_ = hi;
        lastID_ = last;
    }
    // The list needs the class manager to find the children's classes and the parent to hand on to
    // them, so both are set before it loads. The 0 leaves ownership of the manager with others.
    children_->SetClassManager(GetClassManager(), 0);
    children_->SetParent(this);
    children_->Serialize(ar);
    if (data_) data_->Unlink(this);
    data_ = nullptr;
    // Only an owned item is in the archive. Otherwise the node comes back without data, and
    // dataName_ is all that remains of the connection.
    if (ownData_) {
        CObject* item = ar.ReadObject(RUNTIME_CLASS(CGDData));
        data_ = static_cast<CGDData*>(item);
        if (data_) data_->Link(this);
    }
    modified_ = 0;
    activeHandle_ = nullptr;
    handles_.RemoveAll();
    iter_ = nullptr;
    // The stored active flag is read but dropped, because handles and the parent's active child
    // are set up only by SetActive. Left at 1, it would make a later SetActive(1) return at once
    // without doing that work.
    active_ = 0;
    // Runs when this node's children and data are in place. A child's Create runs earlier, before
    // its parent's data item has been read.
    Create();
}

void CGDObject::Select(int s) {
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->Select(s);
    selected_ = s;
}

void CGDObject::SetDrawMode(int m) {
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->SetDrawMode(m);
    drawMode_ = m;
}

void CGDObject::SetData(CGDData* data) {
    // Without this test an owned item passed in again would be deleted and then linked. ownData_
    // is not changed here, so it applies to the new item as well.
    if (data == data_) return;
    if (data_) {
        data_->Unlink(this);
        if (ownData_) delete data_;
    }
    data_ = data;
    if (data_) data_->Link(this);
}

void CGDObject::SetParent(CGDObject* parent) {
    parent_ = parent;
    // This is what makes events bubble: OnEvent and the node's own events go to the destination
    // set here. A root gets none.
    SetEventDestination(parent ? static_cast<CGEventProcessor*>(parent) : nullptr);
}

// Searches depth first and asks each child virtually, so a derived class can answer with a node
// other than the one searched for.
CGDObject* CGDObject::ReturnController(CGDObject* node) {
    if (node == this) return this;
    for (POSITION p = children_->GetHeadPosition(); p;)
        if (CGDObject* c = children_->GetNext(p)->ReturnController(node)) return c;
    return nullptr;
}

// The node takes ownership of the child. Identifiers are not checked for duplicates, and GetObject
// finds the first match. The iteration position moves to the new child, so GetNextObject(0) would
// return it next.
void CGDObject::AddObject(CGDObject* child) {
    if (!child) return;
    iter_ = children_->AddTail(child);
    child->SetParent(this);
    child->UpdateBoundBox(nullptr, UpdateGrow);
}

int CGDObject::DeleteObject(unsigned id) {
    CGDObject* child = GetObject(id);
    if (!child || !child->GetParent() || !child->CanDelete()) return 0;
    child->OnDelete();
    const bool wasActive = child->IsActive() != 0;
    const POSITION at = children_->GetObjectPos(child);
    // Removing the entry would leave iter_ pointing at a freed position.
    if (iter_ == at) iter_ = nullptr;
    children_->RemoveAt(at);
    // The child is off the list but still alive, because SetActiveObject may call SetActive(0) on
    // it as the current active node. That is why the delete comes after this step.
    if (wasActive) {
        if (!children_->IsEmpty()) SetActiveObject(children_->GetHead()->GetID());
        else SetActiveObject(0u);
    }
    if (activeChild_ == child) activeChild_ = nullptr;
    delete child;
    // Recalculation is needed because a box can only shrink by being rebuilt. The type makes every
    // ancestor rebuild too.
    UpdateBoundBox(nullptr, UpdateRecalc2);
    return 1;
}

int CGDObject::DeleteObject(const GFID& id) {
    CGDObject* node = GetObject(id);
    if (!node || !node->GetParent()) return 0;
    // Goes through the parent, so that the CanDelete check, OnDelete and the clean-up of the other
    // overload apply. A root has no parent and is refused.
    return node->GetParent()->DeleteObject(node->GetID());
}

int CGDObject::DelActiveObject() {
    CGDObject* node = GetActiveObject(1);
    if (!node || !node->GetParent()) return 0;
    return node->GetParent()->DeleteObject(node->GetID());
}

// Clears the list without asking CanDelete, calling OnDelete or updating the bound box; each
// child's destructor removes its own subtree.
void CGDObject::DeleteAll() {
    while (!children_->IsEmpty()) {
        CGDObject* c = children_->RemoveHead();
        if (activeChild_ == c) activeChild_ = nullptr;
        delete c;
    }
    iter_ = nullptr;
}

CGDObject* CGDObject::GetObject(unsigned id) const {
    for (POSITION p = children_->GetHeadPosition(); p;) {
        CGDObject* c = children_->GetNext(p);
        if (c->GetID() == id) return c;
    }
    return nullptr;
}

CGDObject* CGDObject::GetObjectByTitle(const CString& title) const {
    for (POSITION p = children_->GetHeadPosition(); p;) {
        CGDObject* c = children_->GetNext(p);
        if (c->GetTitle() == title) return c;
    }
    return nullptr;
}

// The path may start at any ancestor, as the part before this node's own identifier is skipped.
// For node 5 the path 1, 5, 8 gives its child 8, and the path 5 gives the node itself; a path
// without 5 gives null.
CGDObject* CGDObject::GetObject(const GFID& id) {
    int at = -1;
    for (int i = 0; i < id.GetSize(); ++i)
        if (id[i] == GetID()) {
            at = i;
            break;
        }
    if (at < 0) return nullptr;
    CGDObject* node = this;
    for (int i = at + 1; i < id.GetSize() && node; ++i) node = node->GetObject(static_cast<unsigned>(id[i]));
    return node;
}

CGDObject* CGDObject::GetActiveObject(int deepest) const {
    CGDObject* a = activeChild_;
    if (!deepest) return a;
    while (a && a->activeChild_) a = a->activeChild_;
    return a;
}

GFID CGDObject::GetFullID() const {
    std::vector<DWORD> chain;
    for (const CGDObject* n = this; n; n = n->GetParent()) chain.push_back(n->GetID());
    GFID id;
    // The chain was gathered from this node upwards, so it is reversed to put the root first, the
    // order GetObject follows.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) id.Add(*it);
    return id;
}

CGDObject* CGDObject::GetNextObject(int restart) {
    if (children_->IsEmpty()) return nullptr;
    if (restart) iter_ = children_->GetHeadPosition();
    if (!iter_) return nullptr;
    // iter_ already stands past the child returned, so the caller may delete that child and go on
    // with the walk.
    return children_->GetNext(iter_);
}

CGDocument* CGDObject::GetDocument() {
    CGDObject* n = this;
    while (n->GetParent()) n = n->GetParent();
    // Null when the root of the tree is not a document, as in a branch that has not been added to
    // one.
    return dynamic_cast<CGDocument*>(n);
}

// The search starts after the last identifier given, so a freed one is not reused until the range
// wraps: with 7 given last, 8 is tried next even if 3 is free. 0 means that none was found.
unsigned CGDObject::GetNextID() {
    const unsigned lo = GetMinID(), hi = GetMaxID();
    // A range whose minimum lies above its maximum has no identifier to give.
    if (lo > hi) {
        SetLastID(lo);
        return 0;
    }
    // Compares before adding, so a maximum at the top of the unsigned range cannot overflow.
    auto next = [lo, hi](unsigned c) { return c >= hi ? lo : c + 1; };
    unsigned candidate = GetLastID() + 1;
    if (candidate > hi || candidate < lo) candidate = lo;
    // Bounds the search, which would otherwise circle for ever in a range that is fully in use.
    unsigned tries = hi - lo;
    while (IsIDInUse(candidate) && tries > 0) {
        candidate = next(candidate);
        --tries;
    }
    if (tries == 0 || candidate == 0) {
        SetLastID(lo);
        return 0;
    }
    SetLastID(candidate);
    return candidate;
}

void CGDObject::SetActive(int active) {
    if (!canActivate_ || (active != 0) == (active_ != 0)) return;
    if (active) {
        // Set before the parent is told, since the parent's SetActiveObject activates the parent
        // in turn and the calls climb to the root. Listeners get the event when the handles have
        // been created and the parent informed.
        active_ = active;
        CreateHandles();
        if (parent_) parent_->SetActiveObject(this);
        FireEvent(2, "", 1);
        return;
    }
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->SetActive(0);
    if (parent_) parent_->SetActiveObject(static_cast<CGDObject*>(nullptr));
    FireEvent(2, "", 0);
    DeleteHandles();
    // Cleared last on purpose. Each child deactivated above calls this node's
    // SetActiveObject(nullptr), which calls SetActive(1); with the flag still set that returns at
    // once, but with it cleared the node would be activated again.
    active_ = 0;
}

void CGDObject::SetActiveObject(CGDObject* node) {
    // A null node only clears the active child; this node itself stays or becomes active.
    activeChild_ = node;
    SetActive(1);
}

void CGDObject::SetActiveObject(unsigned id) {
    CGDObject* current = activeChild_;
    // Without an active child here, the nearest ancestor that has one supplies the node to
    // deactivate, so activation can move over from another branch.
    for (CGDObject* n = parent_; !current && n; n = n->GetParent()) current = n->activeChild_;
    CGDObject* target = GetObject(id);
    if (target == current) return;
    if (target && !target->CanActivate()) return;
    // The old branch is switched off before the target is switched on, because deactivating clears
    // the active child of its parent. An identifier that matches no child ends here, with nothing
    // activated.
    if (current) current->SetActive(0);
    if (target) {
        target->SetActive(1);
        SetActiveObject(target);
    }
}

void CGDObject::ActivateObject(CGDObject* node) {
    if (!node) {
        SetActiveObject(0u);
    } else if (!node->IsActive()) {
        if (CGDObject* parent = node->GetParent()) {
            // Clears the present active branch first, then activates the node by its identifier. A
            // node without a parent is not activated, but the event below is still fired.
            parent->SetActiveObject(0u);
            parent->SetActiveObject(node->GetID());
        }
    }
    FireEvent(7, "", 0);
}

// With a null rect the node rebuilds its box from its children, whatever the type. The type then
// decides for the ancestors: UpdateGrow merges the passed box into theirs, which is cheaper but
// never shrinks them, and the other types rebuild.
void CGDObject::UpdateBoundBox(CGRect* rect, enumUpdateType type) {
    if (!rect) {
        CalcBoundBox();
    } else if (type == UpdateGrow) {
        CGRect box = CGO::GetBoundBox();
        box |= *rect;
        CGO::SetBoundBox(box);
    } else if (type == UpdateRecalc1 || type == UpdateRecalc2 || type == UpdateRecalc3) {
        CalcBoundBox();
    }
    if (parent_) {
        CGRect copy = CGO::GetBoundBox();
        parent_->UpdateBoundBox(&copy, type);
    }
}

void CGDObject::CalcBoundBox() {
    // A node without children keeps the box it was given, so a leaf's own extent survives a
    // recalculation.
    if (children_->IsEmpty()) return;
    CGRect box;
    box.SetValid(0);
    for (POSITION p = children_->GetHeadPosition(); p;) box |= children_->GetNext(p)->CGO::GetBoundBox();
    CGO::SetBoundBox(box);
}

void CGDObject::Move(CGPoint offset) {
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->Move(offset);
}

void CGDObject::DeleteHandles() {
    while (!handles_.IsEmpty()) delete handles_.RemoveHead();
    activeHandle_ = nullptr;
}

void CGDObject::Put(CGlyptra* glyptra) {
    if (!visible_ || !glyptra) return;
    // Nested nodes push in turn, so the stack holds the chain of identifiers from the first node
    // drawn to the current one. Push and pop must stay paired; a return between them would spoil
    // the chain for what is drawn next.
    glyptra->PushSelectionID(GetID());
    for (POSITION p = children_->GetHeadPosition(); p;) {
        CGDObject* c = children_->GetNext(p);
        if (c->IsVisible()) c->Put(glyptra);
    }
    glyptra->PopSelectionID();
}

int CGDObject::GetDrawLevel() const {
    // Level 0 means inherit: with 0 here, 0 in the parent and 3 in the grandparent the result is
    // 3. A node therefore cannot override an ancestor's level with 0.
    if (const int own = CGO::GetDrawLevel()) return own;
    return parent_ ? parent_->GetDrawLevel() : 0;
}

void CGDObject::Invalidate() {
    CGValidation::Invalidate();
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->Invalidate();
}

void CGDObject::Validate() {
    CGValidation::Validate();
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->Validate();
}

void CGDObject::ResetValidation() {
    CGValidation::ResetValidation();
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->ResetValidation();
}

// An invalid node anywhere below makes this one invalid too; the answer is worked out on each call
// and not stored in the ancestors.
BOOL CGDObject::IsValid() const {
    if (!CGValidation::IsValid()) return FALSE;
    for (POSITION p = children_->GetHeadPosition(); p;)
        if (!children_->GetNext(p)->IsValid()) return FALSE;
    return TRUE;
}

void CGDObject::OnEvent(int code, CGEventGenerator* generator, const CString& text, LPARAM data) {
    // The original generator is passed on unchanged, so a receiver further up still sees which
    // node fired the event.
    if (CGEventProcessor* destination = GetEventDestination()) destination->OnEvent(code, generator, text, data);
}

// --- the branch in a tree control ------------------------------------------------------

#define GLYPTRA_EACH_CHILD(call)                                                                                       \
    for (POSITION p = children_->GetHeadPosition(); p;) children_->GetNext(p)->call

// Like the other Reset methods below, hands one pointer to the node and then to its whole branch.
// A child added later does not receive it from AddObject.
void CGDObject::ResetDocument(void* d) {
    CGDTreeHolder::ResetDocument(d);
    GLYPTRA_EACH_CHILD(ResetDocument(d));
}
void CGDObject::ResetTree(CTreeCtrl* t) {
    CGDTreeHolder::ResetTree(t);
    GLYPTRA_EACH_CHILD(ResetTree(t));
}
void CGDObject::ResetImgList(CImageList* l) {
    CGDTreeHolder::ResetImgList(l);
    GLYPTRA_EACH_CHILD(ResetImgList(l));
}
void CGDObject::ResetPropSheet(CPropertySheet* s) {
    CGDTreeHolder::ResetPropSheet(s);
    GLYPTRA_EACH_CHILD(ResetPropSheet(s));
}
void CGDObject::ResetMenuHandler(CWnd* w) {
    CGDTreeHolder::ResetMenuHandler(w);
    GLYPTRA_EACH_CHILD(ResetMenuHandler(w));
}
void CGDObject::ExportImages(int force) {
    CGDTreeHolder::ExportImages(force);
    if (children_) GLYPTRA_EACH_CHILD(ExportImages(force));
}
void CGDObject::PruneTree(int flag) {
    // Children go before the node, the reverse of GraftTree, so that their items are dealt with
    // while the parent's item is still there.
    if (children_) GLYPTRA_EACH_CHILD(PruneTree(1));
    CGDTreeHolder::PruneTree(flag);
}
void CGDObject::GraftTree(HTREEITEM parent, HTREEITEM after, int graft) {
    CGDTreeHolder::GraftTree(parent, after, graft);
    // The node's own item must exist first, as the children are hung under it. TVI_LAST keeps them
    // in list order.
    GLYPTRA_EACH_CHILD(GraftTree(GetItem(), TVI_LAST, 1));
}
void CGDObject::SwitchTreeState(int state) {
    CGDTreeHolder::SwitchTreeState(state);
    // Children receive the state this node ended up with, not the one requested.
    GLYPTRA_EACH_CHILD(SwitchTreeState(GetObjectState()));
}
void CGDObject::ReleaseTree() {
    CGDTreeHolder::ReleaseTree();
    GLYPTRA_EACH_CHILD(ReleaseTree());
}
CGDTreeHolder* CGDObject::GetTreeSelection(HTREEITEM item) {
    // The test for a null item keeps it from matching a node that has no tree item of its own.
    if (item && item == GetItem() && IsItemValid()) return this;
    for (POSITION p = children_->GetHeadPosition(); p;)
        if (CGDTreeHolder* hit = children_->GetNext(p)->GetTreeSelection(item)) return hit;
    return nullptr;
}
