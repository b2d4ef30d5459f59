// The node's mouse hits, its drag handles and its context menu.
#include "glyptra/GObject.h"

#include "glyptra/Glyptra.h"

#include "mfc/dc.h"

using namespace mfc;

namespace {

bool IsViewLevel(int level) { return level >= 1 && level <= 3; }

// The matrices between the node's draw level and the point's: none when
// either is no level of the view transform (a tree without levels), so the
// node is then not hit and has no handle under the point.
struct HitMatrices {
    bool valid = false;
    CGMatrix toPoint;   // node's draw level → point's level
    CGMatrix toNode;    // point's level → node's draw level
};

// Fetches both directions at once: hit tests carry the node's geometry to the point's level, while
// a handle's Activate gets the way back. An invalid result still holds identity matrices, so
// callers must test valid first.
HitMatrices MatricesFor(const CGDObject& node, int level, CGlyptra* glyptra) {
    HitMatrices m;
    const int own = node.GetDrawLevel();
    if (!glyptra || !IsViewLevel(own) || !IsViewLevel(level)) return m;
    const CGViewTransform* view = glyptra->GetViewTransform();
    m.toPoint = view->GetMatrix(own, level);
    m.toNode = view->GetMatrix(level, own);
    m.valid = true;
    return m;
}

// The point's x and y as the menu's integers (0 for what is not finite).
CPoint MenuPoint(const CGPoint& p) {
    POINT d{0, 0};
    if (!ToDevice(p, d)) d = POINT{0, 0};
    return CPoint(d);
}

} // namespace

int CGDObject::IsHit(CGPoint point, CGMatrix m) {
    // The qualified call takes CGO's own box even when a derived class has its own GetBoundBox.
    CGRect box = CGO::GetBoundBox();
    return box.IsHit(point, m);
}

// Offers the event to the active child, then to the children from the list's tail, so that the
// later of two overlapping ones wins, and last to this node. The first to return 1 ends the
// search.
int CGDObject::ProcessHit(CGPoint point, int level, CGlyptra* glyptra, int event, unsigned flags) {
    if (!IsVisible()) return 0;
    if (activeChild_) {
        if (activeChild_->ProcessHit(point, level, glyptra, event, flags)) return 1;
        // Tested again because the call above may have cleared activeChild_. A child that declines
        // loses its active place before the loop below asks it once more.
        if (activeChild_) SetActiveObject(0u);
    }
    for (POSITION p = children_->GetTailPosition(); p;)
        if (children_->GetPrev(p)->ProcessHit(point, level, glyptra, event, flags)) return 1;

    const HitMatrices m = MatricesFor(*this, level, glyptra);
    const int hit = m.valid ? IsHit(point, m.toPoint) : 0;
    // An active node goes on without a hit, because a handle may lie outside its box and a drag
    // may end anywhere.
    if (!hit && !IsActive()) return 0;
    CGHandle* handle = m.valid ? GetHandleHit(point, m.toPoint) : nullptr;

    switch (event) {
    case 1:
    case 3:
        if (!hit && !handle) return 0;
        ActivateObject(this);
        // Activation may have made the handles.
        if (!handle && m.valid) handle = GetHandleHit(point, m.toPoint);
        if (handle) handle->Activate(point, m.toNode, flags);
        SetHandleCursor(handle);
        return 1;
    case 2:
    case 4:
        // Comes before the active test, so a node that was hit but is no longer active still lets
        // go of its handle.
        if (activeHandle_) {
            activeHandle_->DeActivate(point, flags);
            activeHandle_ = nullptr;
        }
        if (!IsActive()) return 0;
        if (event == 4) {
            SetHandleCursor(nullptr);
            // The menu's command may delete this node: nothing of it is
            // touched afterwards.
            MenuPopUp(glyptra ? CWnd::FromHandle(glyptra->GetWindow()) : nullptr, MenuPoint(point),
                      static_cast<LPARAM>(handle ? handle->GetID() : 0), 1);
        }
        return 1;
    case 5:
        if (!hit && !handle) return 0;
        HandleEvent(handle, 5, flags);
        return 1;
    case 7:
        if (!IsActive()) return 0;
        // The active handle keeps the move even when the pointer has left it or is over another
        // handle.
        if (activeHandle_) handle = activeHandle_;
        if (handle && (flags & 1)) handle->MoveTo(point, flags);
        SetHandleCursor(handle);
        return 1;
    default: HandleEvent(handle, event, flags); return 0;
    }
}

// The same search, but the handle is reported to the caller and this node opens no menu. Children
// are asked through the overload without handleOut, so it stays null when one of them takes the
// event.
int CGDObject::ProcessHit(CGPoint point, int level, CGlyptra* glyptra, int event, CGHandle*& handleOut,
                          unsigned flags) {
    handleOut = nullptr;
    if (!IsVisible()) return 0;
    if (activeChild_) {
        if (activeChild_->ProcessHit(point, level, glyptra, event, flags)) return 1;
        if (activeChild_) SetActiveObject(0u);
    }
    for (POSITION p = children_->GetTailPosition(); p;)
        if (children_->GetPrev(p)->ProcessHit(point, level, glyptra, event, flags)) return 1;

    const HitMatrices m = MatricesFor(*this, level, glyptra);
    const int hit = m.valid ? IsHit(point, m.toPoint) : 0;
    if (!hit && !IsActive()) return 0;
    CGHandle* handle = m.valid ? GetHandleHit(point, m.toPoint) : nullptr;

    switch (event) {
    case 1:
        if (!hit && !handle) return 0;
        ActivateObject(this);
        if (!handle && m.valid) handle = GetHandleHit(point, m.toPoint);
        if (handle) handle->Activate(point, m.toNode, flags);
        else activeHandle_ = nullptr;
        handleOut = handle;
        SetHandleCursor(handle);
        return 1;
    case 2:
        if (activeHandle_) {
            activeHandle_->DeActivate(point, flags);
            activeHandle_ = nullptr;
        }
        return 0;
    case 5:
        if (!hit && !handle) return 0;
        HandleEvent(handle, 5, flags);
        return 1;
    case 7:
        // Declines the move when no handle is under the point. activeHandle_ is not consulted
        // here, so a handle moves only while it is both active and under the pointer.
        if (!handle) return 0;
        SetHandleCursor(handle);
        handleOut = handle;
        if (handle->IsActive() && (flags & 1)) handle->MoveTo(point, flags);
        return 1;
    default: HandleEvent(handle, event, flags); return 0;
    }
}

// Follows a path of identifiers instead of testing geometry; path[0] stands for this node and is
// not compared. With path 1, 4, 9 and depth 3, this node activates itself and hands 4, 9 to child
// 4, which hands 9 with depth 1 to its child 9, where the event is handled.
int CGDObject::ProcessHit(CGPoint point, CWnd* window, int event, const unsigned* path, int depth, unsigned flags) {
    ActivateObject(this);
    if (depth > 1 && path) {
        CGDObject* next = nullptr;
        for (POSITION p = children_->GetHeadPosition(); p;) {
            CGDObject* c = children_->GetNext(p);
            // The loop runs to the end, so of several visible children with the same identifier
            // the last one is taken.
            if (c->IsVisible() && c->GetID() == path[1]) next = c;
        }
        if (next) return next->ProcessHit(point, window, event, path + 1, depth - 1, flags);
    }
    // Reached at the path's end or when no visible child matches path[1]. The unmatched identifier
    // then takes the place that the handle's has in a hit test.
    if (event == 4) MenuPopUp(window, MenuPoint(point), depth > 1 && path ? static_cast<LPARAM>(path[1]) : 0, 1);
    return 1;
}

// --- handles -------------------------------------------------------------------------

CGHandle* CGDObject::GetHandle(unsigned long id) const {
    if (!IsActive() || handles_.IsEmpty()) return nullptr;
    for (POSITION p = handles_.GetHeadPosition(); p;) {
        CGHandle* h = handles_.GetNext(p);
        if (h->GetID() == id) return h;
    }
    return nullptr;
}

// Searches against the order in which PutHandles draws, so the handle drawn last is found first.
CGHandle* CGDObject::GetHandleHit(CGPoint point, CGMatrix m) {
    for (POSITION p = handles_.GetTailPosition(); p;) {
        CGHandle* h = handles_.GetPrev(p);
        if (h->IsHit(point, m)) return h;
    }
    return nullptr;
}

void CGDObject::PutHandles(CGlyptra* glyptra) {
    if (!glyptra || glyptra->GetMode() != 1 || !GetDrawHandles() || !IsActive() || handles_.IsEmpty()) return;
    for (POSITION p = handles_.GetHeadPosition(); p;) handles_.GetNext(p)->Put(glyptra);
}

// Keeps the handle on the node's own draw level, which lets ProcessHit use one matrix for the node
// and its handles.
int CGDObject::UpdateHandle(CGHandle* handle) {
    if (handle) handle->SetDrawLevel(GetDrawLevel());
    return 0;
}

void CGDObject::UpdateHandles() {
    for (POSITION p = handles_.GetHeadPosition(); p;) UpdateHandle(handles_.GetNext(p));
}

void CGDObject::UnselectAllHandles() {
    for (POSITION p = handles_.GetHeadPosition(); p;) handles_.GetNext(p)->SetIsSelected(0);
}

void CGDObject::SetHandleCursor(CGHandle* handle) {
    if (handle) handle->SetCursor();
    else if (HCURSOR arrow = LoadStandardCursor("arrow")) mfc::SetCursor(arrow);
}

// Acts only for event 5 on the handle with identifier 1. An inactive node first asks its parent to
// make it the active one, and event 1 is fired only when EditProperties returns non-zero.
void CGDObject::HandleEvent(CGHandle* handle, int event, unsigned) {
    if (event != 5 || !handle || handle->GetID() != 1) return;
    if (!IsActive() && parent_) parent_->SetActiveObject(GetID());
    if (EditProperties(1)) FireEvent(1, "", 0);
}

// --- the context menu ------------------------------------------------------------------

namespace {
// A command is level × 4096 plus the entry's number, the level counting the steps up to the
// ancestor meant. The grandparent's properties are 2 × 4096 + 11 = 8203; ProcessMenu takes off
// 4096 per step, giving 4107 and then 11. Entry numbers must therefore stay below 4096.
constexpr UINT kDelete = 10, kProperties = 11, kLevelStep = 4096;
}

// Deletion is offered for this node alone; ancestors add only their properties.
void CGDObject::ComposeMenu(CMenu* menu, LPARAM param) {
    if (!menu) return;
    if (CanDelete()) {
        menu->AppendMenu(MF_STRING, kDelete, "Delete");
        menu->AppendMenu(MF_SEPARATOR);
    }
    if (CanEditProperties() && !CGDTreeHolder::GetDocument())
        menu->AppendMenu(MF_STRING, kProperties, static_cast<const char*>(GetPropSheetTitle() + " Properties"));
    if (parent_) parent_->ComposeMenuExt(menu, param, 1);
}

void CGDObject::ComposeMenuExt(CMenu* menu, LPARAM param, unsigned level) {
    if (!menu) return;
    if (CanEditProperties() && !CGDTreeHolder::GetDocument())
        menu->AppendMenu(MF_STRING, level * kLevelStep + kProperties, static_cast<const char*>(GetPropSheetTitle() + " Properties"));
    if (parent_) parent_->ComposeMenuExt(menu, param, level + 1);
}

int CGDObject::ProcessMenu(unsigned command, LPARAM param) {
    if (command == kDelete) {
        // The identifier outlives the node, which the document deletes.
        const GFID id = GetFullID();
        // The receiver gets the address of a local, valid only until FireEvent returns.
        FireEvent(5, "", reinterpret_cast<LPARAM>(&id));
        return 1;
    }
    if (command == kProperties) {
        if (EditProperties(1)) FireEvent(1, "", 0);
        return 1;
    }
    if (command >= kLevelStep) return parent_ ? parent_->ProcessMenu(command - kLevelStep, param) : 0;
    return 0;
}
