/*
 * Draws a node's handles, tests them for hits and turns a drag into model steps. A hit test stores
 * the handle's device position, which Activate needs to start the drag; MoveTo then offers steps
 * to the node until DeActivate ends it. The handle tracks the drag in current_ and accepted_ and
 * leaves position_ alone.
 */
#include "glyptra/GHandle.h"

#include "glyptra/GObject.h"
#include "glyptra/Glyptra.h"

#include "mfc/dc.h"

using namespace mfc;

namespace {
bool IsViewLevel(int level) { return level >= 1 && level <= 3; }
} // namespace

// Only the name's pointer is kept, so the string must outlive the handle. Without a node the level
// is 0, which Put refuses to draw.
CGHandle::CGHandle(unsigned long id, CGDObject* node, const char* cursorName, const CGPoint& position, int size,
                   int selected, int selectedSize)
    : CGO(static_cast<unsigned>(id), node ? node->GetDrawLevel() : 0), node_(node), position_(position),
      tolerance_(size + 2), cursorName_(cursorName), size_(size), selSize_(selectedSize) {
    SetIsSelected(selected);
}

CGHandle::CGHandle(unsigned long id, CGDObject* node, HCURSOR cursor, const CGPoint& position, int size, int selected,
                   int selectedSize)
    : CGO(static_cast<unsigned>(id), node ? node->GetDrawLevel() : 0), cursor_(cursor), node_(node),
      position_(position), tolerance_(size + 2), size_(size), selSize_(selectedSize) {
    SetIsSelected(selected);
}

void CGHandle::Put(CGlyptra* glyptra) {
    if (!glyptra || GetID() == 1 || !IsViewLevel(GetDrawLevel())) return;
    CGViewTransform* view = glyptra->GetViewTransform();
    const int previous = view->GetInputLevel();
    // The view is shared, so its input level is put back after drawing.
    view->SetInputLevel(GetDrawLevel());
    glyptra->Put(CHandleSquare(position_, size_, GetIsSelected(), selSize_));
    view->SetInputLevel(previous);
}

void CGHandle::SetCursor() {
    if (cursor_) {
        mfc::SetCursor(cursor_);
        return;
    }
    if (HCURSOR system = LoadStandardCursor(cursorName_ ? cursorName_ : "arrow")) mfc::SetCursor(system);
}

void CGHandle::Notify(int event, unsigned flags) {
    if (node_) node_->HandleEvent(this, event, flags);
}

void CGHandle::Activate(CGPoint point, const CGMatrix& m, unsigned flags) {
    drag_ = m;
    // The offset from handle to mouse keeps the handle from jumping: pressed at (103, 52) with the
    // handle at (100, 50), it is (3, 2).
    grab_ = CGPoint(point.x - deviceX_, point.y - deviceY_, 0);
    pointer_ = CGPoint(deviceX_, deviceY_, 0);
    previous_ = pointer_;
    current_ = position_;
    accepted_ = position_;
    active_ = 1;
    if (node_) node_->SetActiveHandle(this);
    Notify(1, flags);
}

void CGHandle::MoveTo(CGPoint point, unsigned flags) {
    pointer_ = point - grab_;
    CGPoint now = pointer_;
    now *= drag_;
    CGPoint before = previous_;
    before *= drag_;
    // Both points are transformed before subtracting, so a translation in drag_ cancels out.
    const CGPoint step = now - before;
    current_ += step;
    // The node may call ValidateMove during this call, so the verdict is read only afterwards. Its
    // last value stays in force until changed.
    Notify(7, flags);
    if (IsValidMove()) {
        accepted_ = current_;
        previous_ = pointer_;
    } else {
        // previous_ stays at the last accepted pointer, so the next step also covers the refused
        // motion.
        current_ -= step;
    }
}

void CGHandle::DeActivate(CGPoint, unsigned flags) {
    if (!active_) return;
    active_ = 0;
    if (node_) node_->SetActiveHandle(nullptr);
    Notify(2, flags);
}

bool CGHandle::computeDevicePosition(const CGMatrix& m) {
    CGPoint p = position_;
    p *= m;
    POINT d;
    if (!ToDevice(p, d)) return false;
    deviceX_ = d.x;
    deviceY_ = d.y;
    return true;
}

int CGHandle::squareHit(POINT p) const {
    // PtInRect leaves out the right and bottom edges: with tolerance 6 at x = 100, pixels 94 to
    // 105 hit.
    const CRect square(deviceX_ - tolerance_, deviceY_ - tolerance_, deviceX_ + tolerance_, deviceY_ + tolerance_);
    return square.PtInRect(p) ? 1 : 0;
}

int CGHandle::IsHit(CPoint devicePoint, const CGMatrix& m) {
    if (!computeDevicePosition(m)) return 0;
    return squareHit(devicePoint);
}

int CGHandle::IsHit(CGPoint point, const CGMatrix& m) {
    // Needed for handle 1 too, because Activate reads the stored device position.
    if (!computeDevicePosition(m)) return 0;
    if (GetID() == 1) return node_ ? node_->IsHit(point, m) : 0;
    POINT p;
    if (!ToDevice(point, p)) return 0;
    return squareHit(p);
}
