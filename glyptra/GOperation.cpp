/*
 * Keeps an undo history as one list with a current position, together with the operations that
 * enter it. Registering puts an operation at that position without running it; UnDo then steps
 * back and ReDo forward, each calling the operation it passes. Operations on a node hold its path
 * and look the node up at each request.
 */
#include "glyptra/GOperation.h"

#include "glyptra/GDocument.h"
#include "glyptra/GObject.h"

using namespace mfc;

IMPLEMENT_SERIAL(CGDOperation, CObject, 0)
IMPLEMENT_SERIAL(CGDObjectOperation, CGDOperation, 0)
IMPLEMENT_SERIAL(CGDDataOperation, CGDOperation, 0)

int CGDOperation::Register(CGDOperationManager* manager) { return manager ? manager->RegisterOperation(this) : 0; }

void CGDObjectOperation::SetObject(CGDObject* node) {
    if (!node) {
        path_ = GFID();
        document_ = nullptr;
        return;
    }
    path_ = node->GetFullID();
    document_ = node->GetDocument();
}

CGDObject* CGDObjectOperation::GetObject() const {
    if (!document_ || path_.GetSize() == 0) return nullptr;
    return document_->GetObject(path_);
}

unsigned CGDObjectOperation::GetID() const {
    return path_.GetSize() ? static_cast<unsigned>(path_[path_.GetSize() - 1]) : 0;
}

int CGDObjectOperation::Register() {
    return document_ ? CGDOperation::Register(document_->GetOperationManager()) : 0;
}

int CGDDataOperation::Register() { return manager_ ? CGDOperation::Register(manager_) : 0; }

CGDOperationManager::CGDOperationManager() : list_(10) {
    list_.RemoveAll();
    // The null entry gives current_ a position even when nothing is registered, so UnDo can step
    // back past the first operation.
    current_ = list_.AddTail(static_cast<CObject*>(nullptr));
}

CGDOperationManager::~CGDOperationManager() {
    while (!list_.IsEmpty()) delete list_.RemoveHead();
    current_ = nullptr;
}

// With A, B and C registered and two of them undone, current_ is at A; registering D deletes C and
// B and leaves A, D.
int CGDOperationManager::RegisterOperation(CGDOperation* operation) {
    while (list_.GetTailPosition() != current_) delete list_.RemoveTail();
    const POSITION added = list_.AddTail(operation);
    current_ = added;
    return added ? 1 : 0;
}

void CGDOperationManager::Do() {
    if (auto* op = static_cast<CGDOperation*>(list_.GetAt(current_))) op->Do();
}

void CGDOperationManager::UnDo() {
    if (current_ == list_.GetHeadPosition()) return;
    POSITION p = current_;
    auto* op = static_cast<CGDOperation*>(list_.GetPrev(p));
    // Moved before the call, so the history already counts the operation as undone while its UnDo
    // runs.
    current_ = p;
    if (op) op->UnDo();
}

void CGDOperationManager::ReDo() {
    if (current_ == list_.GetTailPosition()) return;
    POSITION p = current_;
    // Only advances p; the entry GetNext returns is the one being left.
    list_.GetNext(p);
    current_ = p;
    if (auto* op = static_cast<CGDOperation*>(list_.GetAt(current_))) op->ReDo();
}

int CGDOperationManager::IsUndoable() const { return current_ != list_.GetHeadPosition() ? 1 : 0; }

int CGDOperationManager::IsRedoable() const { return current_ != list_.GetTailPosition() ? 1 : 0; }
