// Drag handles: the grips an active tree node shows on itself. A handle
// keeps its position in the node's model co-ordinates, is drawn as a small
// square in device space (CHandleSquare), tests mouse hits in device
// space, turns mouse motion into model steps through the matrix it was
// given when the drag began, and reports every step to its node, which may
// accept or refuse it. Handle number 1 stands for its node as a whole and
// is never drawn. Handles are not stored.
#pragma once

#include "glyptra/GPrims.h"

#include "mfc/geometry.h"
#include "mfc/wnd.h"

class CGDObject;
class CGlyptra;

// What a handle puts into the graphics system to be drawn.
class CHandleSquare {
public:
    CHandleSquare() : position_(0, 0, 0) {}
    CHandleSquare(const CGPoint& position, int size, int selected, int selectedSize)
        : position_(position), size_(size), selSize_(selectedSize), selected_(selected) {}

    const CGPoint& GetPosition() const { return position_; }
    void SetPosition(const CGPoint& p) { position_ = p; }
    int GetDim() const { return size_; }
    void SetDim(int d) { size_ = d; }
    int GetSelDim() const { return selSize_; }
    void SetSelDim(int d) { selSize_ = d; }
    int GetIsSelected() const { return selected_; }
    void SetIsSelected(int s) { selected_ = s; }

private:
    CGPoint position_;
    int size_ = 4;
    int selSize_ = 0;
    int selected_ = 0;
};

class CHandlePicture {
public:
    CHandlePicture& operator=(const CHandlePicture&) = default;
};

class CGHandle : public CGO {
public:
    // The number, the node, a system cursor's name or a cursor, the position
    // in the node's model co-ordinates, the size, the selected flag and the
    // selected size. The draw level is the node's; the hit tolerance is the
    // size plus 2.
    CGHandle(unsigned long id, CGDObject* node, const char* cursorName, const CGPoint& position, int size = 4,
             int selected = 0, int selectedSize = 0);
    CGHandle(unsigned long id, CGDObject* node, mfc::HCURSOR cursor, const CGPoint& position, int size = 4,
             int selected = 0, int selectedSize = 0);
    CGHandle(const CGHandle&) = default;
    CGHandle& operator=(const CGHandle&) = default;
    // Nodes delete their handles through this class.
    ~CGHandle() override = default;

    // A square at the handle's position, at the node's draw level; handle 1
    // is never drawn, nor a handle whose draw level is no level of the view.
    void Put(CGlyptra* glyptra) override;
    // Handles are not stored.
    void DoSerialize(mfc::CArchive&) override {}

    virtual void SetCursor(mfc::HCURSOR cursor) { cursor_ = cursor; }
    // Shows the handle's cursor, or the system cursor it names.
    virtual void SetCursor();
    // The node's HandleEvent with this handle.
    virtual void Notify(int event, unsigned flags);
    virtual void ValidateMove(int accepted) { moveAccepted_ = accepted; }
    // Begins a drag: m carries the mouse's level to the node's draw level.
    virtual void Activate(CGPoint point, const CGMatrix& m, unsigned flags);
    virtual void DeActivate(CGPoint point, unsigned flags);
    // One drag step, offered to the node, which may refuse it.
    virtual void MoveTo(CGPoint point, unsigned flags);
    // The square test at a device point, for every handle.
    virtual int IsHit(mfc::CPoint devicePoint, const CGMatrix& m);
    // m carries the node's draw level to the point's; handle 1 is hit where
    // its node is.
    virtual int IsHit(CGPoint point, const CGMatrix& m);

    CGDObject* GetObject() const { return node_; }
    CGPoint& GetPosition() { return position_; }
    void SetPosition(const CGPoint& p) { position_ = p; }
    const CGPoint& GetCurrPos() const { return current_; }
    CGPoint GetDeltaPos() const { return current_ - accepted_; }
    int IsValidMove() const { return moveAccepted_; }
    int IsActive() const { return active_; }
    int GetTolerance() const { return tolerance_; }
    mfc::CPoint GetDevicePosition() const { return {deviceX_, deviceY_}; }
    int GetDim() const { return size_; }
    void SetDim(int d) { size_ = d; }
    int GetSelDim() const { return selSize_; }
    void SetSelDim(int d) { selSize_ = d; }
    void ToggleSelection() { SetIsSelected(GetIsSelected() == 0 ? 1 : 0); }

private:
    // The handle's position carried by m, truncated to device pixels;
    // false when it is not finite.
    bool computeDevicePosition(const CGMatrix& m);
    int squareHit(mfc::POINT p) const;

    mfc::HCURSOR cursor_ = nullptr;
    CGDObject* node_ = nullptr;
    CGPoint position_;
    CGPoint current_;
    CGPoint accepted_;
    int deviceX_ = 0, deviceY_ = 0;
    int tolerance_ = 6;
    CGMatrix drag_;
    CGPoint pointer_, previous_, grab_;
    const char* cursorName_ = nullptr;
    int active_ = 0;
    int size_ = 4;
    int selSize_ = 0;
    int moveAccepted_ = 1;
};
