// Undo and redo. Every document keeps a linear history of operations
// (CGDOperationManager) that owns them; the library gives two bases that
// remember what they act on: a tree node (CGDObjectOperation, found again
// by its full identifier in its document, so a node inside a layer is
// found and a node replaced by another at the same path still is) or a
// data item (CGDDataOperation). Applications derive concrete operations and
// give them Do, UnDo and ReDo. Operations store nothing; the history is not
// stored with its document.
#pragma once

#include "glyptra/GFID.h"

#include "mfc/collect.h"
#include "mfc/object.h"

class CGDData;
class CGDObject;
class CGDocument;
class CGDOperationManager;

class CGDOperation : public mfc::CObject {
    DECLARE_SERIAL(CGDOperation)
public:
    CGDOperation() = default;
    ~CGDOperation() override = default;
    // Hands the operation to its history: 0 in the base.
    virtual int Register() { return 0; }
    virtual int Register(CGDOperationManager* manager);
    virtual void Do() {}
    virtual void UnDo() {}
    virtual void ReDo() {}
};

class CGDObjectOperation : public CGDOperation {
    DECLARE_SERIAL(CGDObjectOperation)
public:
    CGDObjectOperation() = default;
    explicit CGDObjectOperation(CGDObject* node) { SetObject(node); }
    // The node's full identifier and its document.
    void SetObject(CGDObject* node);
    // The node at the stored path of the document, or none.
    CGDObject* GetObject() const;
    // The node's own identifier (the path's last element; 0 for none).
    unsigned GetID() const;
    const GFID& GetFullID() const { return path_; }
    CGDocument* GetDocument() const { return document_; }
    // Through the document's history; 0 without a document.
    int Register() override;

private:
    GFID path_;
    CGDocument* document_ = nullptr;
};

class CGDDataOperation : public CGDOperation {
    DECLARE_SERIAL(CGDDataOperation)
public:
    CGDDataOperation() = default;
    CGDDataOperation(CGDData* data, CGDOperationManager* manager) : data_(data), manager_(manager) {}
    CGDData* GetData() const { return data_; }
    void SetData(CGDData* data) { data_ = data; }
    // Through the manager given; 0 without one.
    int Register() override;

private:
    CGDData* data_ = nullptr;
    CGDOperationManager* manager_ = nullptr;
};

// The history: an empty entry at the head, done operations up to the
// current position, undone ones after it.
class CGDOperationManager {
public:
    CGDOperationManager();
    virtual ~CGDOperationManager();
    CGDOperationManager(const CGDOperationManager&) = delete;
    CGDOperationManager& operator=(const CGDOperationManager&) = delete;

    // Discards the undone operations, appends this one and makes it the
    // current one (it is not performed): 1 when appended. The history
    // owns it from then on.
    virtual int RegisterOperation(CGDOperation* operation);
    // The current operation's Do.
    virtual void Do();
    // The current operation's UnDo, then the one before becomes current.
    virtual void UnDo();
    // The next operation becomes current and performs its ReDo.
    virtual void ReDo();
    int IsUndoable() const;
    int IsRedoable() const;
    int GetCount() const { return list_.GetCount() - 1; }

private:
    mfc::CObList list_;
    mfc::POSITION current_ = nullptr;
};
