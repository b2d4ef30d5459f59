// CGDObject: the node of a graphics document's object tree. A node owns an
// ordered list of children, knows its parent, carries an identifier unique
// among its siblings, may be linked to a data item, may own drag handles,
// and takes part in validation, events that bubble up to the root, property
// sheets, context menus and tree-control items. It puts itself into the
// graphics system, keeps its bound box consistent with its children and
// stores its whole subtree through an archive.
//
// Stored form (format 2): the version, the CGO part, the tree-holder part,
// the minimum size, title and name, nine 16-bit flags (active, may be
// activated, may be deleted, properties may be edited, may be moved,
// visible, selected, owns its data item, draw handles), draw mode, data
// name, minimum, maximum and last ID, the children, and an owned data item.
// Version 1 has neither tree-holder part nor name; version 0 no IDs either.
#pragma once

#include "glyptra/GData.h"
#include "glyptra/GFID.h"
#include "glyptra/GHandle.h"
#include "glyptra/GPrims.h"
#include "glyptra/GPropHolder.h"
#include "glyptra/GTreeHolder.h"

#include "mfc/collect.h"
#include "mfc/object.h"

class CGDObject;
class CGDocument;
class CGlyptra;

class CGDObjectList : public mfc::CTypedPtrList<mfc::CObList, CGDObject*>, public CGClassManagerHolder {
    DECLARE_SERIAL(CGDObjectList)
public:
    CGDObjectList() : mfc::CTypedPtrList<mfc::CObList, CGDObject*>(10) {}
    CGDObject* GetParent() const { return parent_; }
    void SetParent(CGDObject* p) { parent_ = p; }
    mfc::POSITION GetObjectPos(const CGDObject* o) const;
    // A 32-bit zero, the count, then for each child its class name and the
    // child as an object. Loading asks the class manager to load a class it
    // does not find; children are made by their class and given the parent.
    void Serialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
    CGDObject* parent_ = nullptr;
};

enum enumUpdateType : int { UpdateGrow = 0, UpdateRecalc1 = 1, UpdateRecalc2 = 2, UpdateRecalc3 = 3 };

class CGDObject : public mfc::CObject,
                  public CGO,
                  public CGValidation,
                  public CGEventGenerator,
                  public CGEventProcessor,
                  public CGDPropHolder,
                  public CGDMenuHolder,
                  public CGClassManagerHolder,
                  public CGDTreeHolder {
    DECLARE_SERIAL(CGDObject)
public:
    CGDObject();
    CGDObject(unsigned id, CGDData* data, int level, int drawMode);
    CGDObject(const CGDObject& o);
    CGDObject& operator=(const CGDObject& o);
    ~CGDObject() override;

    void Serialize(mfc::CArchive& ar) override;

    virtual CGDObject* CloneObject() const { return new CGDObject(*this); }
    virtual int IsVisible() const { return visible_; }
    virtual void SetVisible(int v) { visible_ = v; }
    virtual int IsSelected() const { return selected_; }
    // The children first, then the node.
    virtual void Select(int s);
    virtual void SetDLLInstance(mfc::HINSTANCE h) { dll_ = h; }
    virtual mfc::HINSTANCE GetDLLInstance() const { return dll_; }
    // Unlinks the item it replaces (and deletes it when the node owns it);
    // the same item again changes nothing.
    virtual void SetData(CGDData* data);
    virtual CGDData* GetData() const { return data_; }
    virtual void SetOwnData(int own) { ownData_ = own; }
    virtual int GetOwnData() const { return ownData_; }
    virtual mfc::CString GetDataName() const { return dataName_; }
    virtual void SetDataName(const mfc::CString& n) { dataName_ = n; }
    virtual int GetDrawMode() const { return drawMode_; }
    virtual void SetDrawMode(int m);
    virtual CGPoint GetMinSize() const { return minSize_; }
    virtual void SetMinSize(const CGPoint& p) { minSize_ = p; }
    virtual void SetParent(CGDObject* parent);
    virtual CGDObject* GetParent() const { return parent_; }
    virtual CGDObject* ReturnController(CGDObject* node);
    virtual void AddObject(CGDObject* child);
    virtual int DeleteObject(const GFID& id);
    virtual int DeleteObject(unsigned id);
    virtual void SetActive(int active);
    virtual int CanContain(CGDObject*) { return 1; }
    virtual void ActivateObject(CGDObject* node);
    virtual void ActivateObject() { ActivateObject(this); }
    virtual void SetActiveObject(CGDObject* node);
    virtual void SetActiveObject(unsigned id);
    virtual int DelActiveObject();
    virtual int CanDelete() const { return canDelete_; }
    virtual int CanMove() const { return canMove_; }
    virtual int CanEditProperties() const { return canEdit_; }
    virtual void EnableDelete(int v) { canDelete_ = v; }
    virtual void EnableMove(int v) { canMove_ = v; }
    virtual void EnableEditProperties(int v) { canEdit_ = v; }
    virtual void Create() {}
    virtual void OnDelete() {}
    virtual void ProcessSelection(unsigned long) {}
    virtual void UpdateBoundBox(CGRect* rect, enumUpdateType type);
    // The base node moves its children only.
    virtual void Move(CGPoint offset);
    // The bound box's own hit test; m carries the node's draw level to the
    // point's.
    virtual int IsHit(CGPoint point, CGMatrix m);
    // Mouse events (1 left down, 2 left up, 3 right down, 4 right up, 5
    // double click, 7 move, others passed to HandleEvent; bit 0 of the
    // flags: the left button is held) at a point of the view's level,
    // offered to the active branch, then to the children from the topmost
    // down, then to this node: 1 when the hit was consumed. The handle form
    // also answers the handle that took the event.
    virtual int ProcessHit(CGPoint point, int level, CGlyptra* glyptra, int event, CGHandle*& handle, unsigned flags);
    virtual int ProcessHit(CGPoint point, int level, CGlyptra* glyptra, int event, unsigned flags);
    // A pick's chain of identifiers (this node's first), routed down it.
    virtual int ProcessHit(CGPoint point, mfc::CWnd* window, int event, const unsigned* path, int depth, unsigned flags);
    virtual void CreateHandles() {}
    virtual void DeleteHandles();
    virtual int GetHandleCount() const { return handles_.GetCount(); }
    // The active node's first handle with that number, or none.
    virtual CGHandle* GetHandle(unsigned long id) const;
    virtual CGHandle* GetActiveHandle() const { return activeHandle_; }
    // The handles of an active node that draws them, into a graphics system
    // in mode 1.
    virtual void PutHandles(CGlyptra* glyptra);
    // The topmost handle hit (m carries the node's draw level to the
    // point's), or none.
    virtual CGHandle* GetHandleHit(CGPoint point, CGMatrix m);
    virtual int UpdateHandle(CGHandle* handle);
    // A double click on handle 1 opens the properties; the base node
    // ignores everything else.
    virtual void HandleEvent(CGHandle* handle, int event, unsigned flags);
    virtual int GetPPIndex1() const { return pp1_; }
    virtual int GetPPIndex2() const { return pp2_; }
    virtual void SetPPRange(int a, int b) {
        pp1_ = a;
        pp2_ = b;
    }
    virtual void SetPPIndex1(int i) { pp1_ = i; }
    virtual void SetPPIndex2(int i) { pp2_ = i; }
    virtual int IsMod() const { return modified_; }
    virtual void SetMod(int m) { modified_ = m; }
    virtual int GetDrawHandles() const { return drawHandles_; }
    virtual void SetDrawHandles(int d) { drawHandles_ = d; }
    // The next free identifier among the children, or 0.
    virtual unsigned GetNextID();
    virtual void SetLastID(unsigned id) { lastID_ = id; }
    virtual unsigned GetLastID() const { return lastID_; }
    virtual unsigned GetMinID() const { return minID_; }
    virtual unsigned GetMaxID() const { return maxID_; }
    virtual int IsIDInUse(unsigned id) const { return GetObject(id) != nullptr; }
    virtual void SetIDRange(unsigned min, unsigned max) {
        minID_ = min;
        maxID_ = max;
    }

    // CGO
    void Put(CGlyptra* glyptra) override;
    int GetDrawLevel() const override;
    void CalcBoundBox() override;
    // CGValidation
    void SetupValidation() override;
    void Invalidate() override;
    void Validate() override;
    void ResetValidation() override;
    mfc::BOOL IsValid() const override;
    // CGEventProcessor: forwarded to the node's own destination.
    void OnEvent(int code, CGEventGenerator* generator, const mfc::CString& text, mfc::LPARAM data) override;
    // CGDTreeHolder: the branch.
    void ResetDocument(void* document) override;
    void ResetTree(mfc::CTreeCtrl* tree) override;
    void ResetImgList(mfc::CImageList* list) override;
    void ResetPropSheet(mfc::CPropertySheet* sheet) override;
    void ResetMenuHandler(mfc::CWnd* handler) override;
    void ExportImages(int force) override;
    void PruneTree(int flag) override;
    void GraftTree(mfc::HTREEITEM parent, mfc::HTREEITEM after, int graft) override;
    void SwitchTreeState(int state) override;
    void ReleaseTree() override;
    CGDTreeHolder* GetTreeSelection(mfc::HTREEITEM item) override;
    void ShowModifiedObject() override { FireEvent(1, "", 0); }
    // CGDMenuHolder: "Delete" (10), the properties (11) and the ancestors'
    // properties (4096 more per level); a command of 4096 or more goes to
    // the parent, 4096 less.
    void ComposeMenu(mfc::CMenu* menu, mfc::LPARAM param) override;
    void ComposeMenuExt(mfc::CMenu* menu, mfc::LPARAM param, unsigned level) override;
    int ProcessMenu(unsigned command, mfc::LPARAM param) override;

    CGDObjectList* GetObjectList() const { return children_; }
    CGDocument* GetDocument();
    int GetObjectCount() const { return children_->GetCount(); }
    CGDObject* GetObject(unsigned id) const;
    CGDObject* GetObjectByTitle(const mfc::CString& title) const;
    CGDObject* GetObject(const GFID& id);
    CGDObject* GetObject(mfc::POSITION p) const { return p ? children_->GetAt(p) : nullptr; }
    CGDObject* GetActiveObject(int deepest = 0) const;
    GFID GetFullID() const;
    CGDObject* GetNextObject(int restart);
    void DeleteAll();
    void SetActiveHandle(CGHandle* h) { activeHandle_ = h; }
    int IsActive() const { return active_; }
    int CanActivate() const { return canActivate_; }
    void EnableActivation(int v) { canActivate_ = v; }
    mfc::CString GetTitle() const { return title_; }
    void SetTitle(const mfc::CString& t) { title_ = t; }
    mfc::CString GetName() const { return name_; }
    void SetName(const mfc::CString& n) { name_ = n; }
    const CGColor& GetWireColor() const { return wire_; }
    void SetWireColor(const CGColor& c) { wire_ = c; }
    // Adds a handle the node owns.
    void AddHandle(CGHandle* h) { handles_.AddTail(h); }
    void UnselectAllHandles();
    void UpdateHandles();
    // The handle's cursor, or the arrow without one.
    void SetHandleCursor(CGHandle* handle);

    using CGO::GetID;
    using CGO::SetID;

protected:
    // The parent pointer alone, without the event destination.
    void SetParentPointer(CGDObject* parent) { parent_ = parent; }
    void SetActiveFlag(int a) { active_ = a; }
    void SetSelectedFlag(int s) { selected_ = s; }

private:
    int GetSchemaVersion() const { return 2; }
    void setUp();

    int visible_ = 1;
    int drawMode_ = 0;
    int selected_ = 0;
    int active_ = 0;
    int canActivate_ = 1;
    int canDelete_ = 1;
    int canEdit_ = 1;
    int canMove_ = 1;
    CGDData* data_ = nullptr;
    int ownData_ = 0;
    int modified_ = 1;
    CGHandle* activeHandle_ = nullptr;
    CGColor wire_;
    int drawHandles_ = 1;
    mfc::HINSTANCE dll_ = nullptr;
    CGDObjectList* children_ = nullptr;
    CGDObject* parent_ = nullptr;
    mfc::CString title_ = "CGDObject";
    mfc::CString name_ = "CGDObject";
    CGDObject* activeChild_ = nullptr;
    mfc::CString dataName_;
    CGPoint minSize_;
    mfc::CList<CGHandle*, CGHandle*> handles_;
    int pp1_ = 0, pp2_ = 0;
    mfc::POSITION iter_ = nullptr;
    unsigned minID_ = 1, maxID_ = 64000, lastID_ = 64000;
};
