// Wire frames: the rubber band with which the user drags or sizes a view.
//
// A wire frame belongs to one view (its owner). A left mouse down on the
// owner starts tracking: from then on the wire frame sees every mouse event
// of the window (in window co-ordinates) until the button goes up. While
// tracking it draws its band inverted (DrawWireFrame: 1 draws, 0 removes, 2
// forces a draw; drawing the same state twice in a row does nothing), so
// drawing twice leaves the window as it was. When the button goes up the
// band is removed, the owner takes the dragged or sized frame and receives
// the end command with itself as data.
#pragma once

#include "powerpp/shapes.h"
#include "powerpp/window.h"

#include <vector>

// Inverted drawing on a window while it lives: the window's tools with the
// XOR mode, a solid pen of the colour and a hollow brush; the tools are put
// back at the end. Drawing the same figure twice leaves the window as it was.
class CInvertedDrawing {
public:
    CInvertedDrawing(WINDOW win, COLOR pen);
    ~CInvertedDrawing();
    CInvertedDrawing(const CInvertedDrawing&) = delete;
    CInvertedDrawing& operator=(const CInvertedDrawing&) = delete;
    DRAW_CTOOLS& Tools() { return tools_; }
    void Apply();

private:
    WINDOW win_;
    DRAW_CTOOLS saved_;
    DRAW_CTOOLS tools_;
};

// End command of a move or resize: sent to the owner, the owner as data.
inline constexpr long WIREFRAMEcmd = 20006;

class CWireFrame {
public:
    CWireFrame(CView* owner, BOOLEAN flag);
    virtual ~CWireFrame();
    CWireFrame(const CWireFrame&) = delete;
    CWireFrame& operator=(const CWireFrame&) = delete;

    // Sizing, dragging and the grab handles' size.
    void IWireFrame(BOOLEAN sizing, BOOLEAN dragging, float grabWidth, float grabHeight);
    virtual void SetSizing(BOOLEAN on) { sizing_ = on; }
    virtual void SetDragging(BOOLEAN on) { dragging_ = on; }
    BOOLEAN IsSizing() const { return sizing_; }
    BOOLEAN IsDragging() const { return dragging_; }
    CView* GetOwner() const { return owner_; }
    // The commands sent at the end of a move, of a resize, and otherwise.
    void SetCommands(long moved, long sized, long other);
    long GetMoveCommand() const { return moveCmd_; }

    BOOLEAN IsSelected() const { return selected_; }
    // Tracking: between a mouse down that started a drag or resize and the
    // matching mouse up.
    BOOLEAN IsTracking() const { return tracking_; }
    virtual void DoSelect();
    virtual void DoDeselect();

    // The owner's frame (window co-ordinates) and the band being dragged:
    // the frame moved by the drag offsets of each edge.
    CRect GetFrame() const;
    CRect GetDragFrame() const;
    const CRect& GetOffsets() const { return offsets_; }
    const CPoint& GetLastMouse() const { return last_; }
    int GetLastState() const { return lastState_; }
    void SetLastState(int s) { lastState_ = s; }

    // Mouse calls, window co-ordinates.
    virtual void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    virtual void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control);
    // One step of the drag to the mouse point: the offsets follow it.
    virtual void Drag(const CPoint& p);
    virtual void DrawWireFrame(int state);
    virtual void DrawFrameGrabbers();
    // Gives the owner its new frame (enclosure co-ordinates).
    virtual void Size(const CRect& frame);

protected:
    // Starts or ends the window-wide tracking.
    void BeginTracking(const CPoint& p);
    void EndTracking();
    void SetLastMouse(const CPoint& p) { last_ = p; }
    // Draws a rectangle (window co-ordinates) inverted on the owner's window.
    void DrawInverted(const CRect& r) const;

    CView* owner_;
    CRect offsets_;
    CPoint last_;
    int lastState_ = 0;
    // Which edges a resize moves: left, top, right, bottom.
    bool edge_[4] = {false, false, false, false};
    bool resizing_ = false;

private:
    // While tracking, every mouse event of the window comes here.
    class Tracker : public CMouseHandler {
    public:
        explicit Tracker(CWireFrame* wf) : wf_(wf) {}
        BOOLEAN MouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
        BOOLEAN MouseUp(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
        BOOLEAN MouseDouble(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;
        BOOLEAN MouseMove(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;

    private:
        CWireFrame* wf_;
    };
    Tracker tracker_{this};
    CWindow* trackingWindow_ = nullptr;
    BOOLEAN sizing_ = FALSE;
    BOOLEAN dragging_ = FALSE;
    BOOLEAN selected_ = FALSE;
    BOOLEAN tracking_ = FALSE;
    float grabW_ = 6, grabH_ = 6;
    long moveCmd_ = WIREFRAMEcmd, sizeCmd_ = WIREFRAMEcmd, otherCmd_ = NULLcmd;
};

// The wire frame of a polygon: it drags the outline's points, and the
// polygon takes the moved outline at the end.
class CPolygonWF : public CWireFrame {
public:
    CPolygonWF(CPolygon* polygon, BOOLEAN flag);
    // The outline in device points (window co-ordinates).
    std::vector<PNT>& GetOutline() { return outline_; }
    int GetCount() const { return static_cast<int>(outline_.size()); }
    // Takes the polygon's current outline.
    void TakeOutline();
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Drag(const CPoint& p) override;
    void DrawWireFrame(int state) override;

protected:
    CPolygon* polygon_;
    std::vector<PNT> outline_;
};

// The library's sketch pad: a transparent view on which a left mouse drag
// draws a line (sketch type 1) or a rectangle (0); at the button's release
// the pad sends its command, during which the sketch is readable.
class CSketchPad : public CSubview {
    PP_DECLARE_TYPE(CSketchPad)
public:
    CSketchPad(CSubview* enclosure, const CRect& frame);
    virtual void SetSketchType(int type) { type_ = type; }
    int GetSketchType() const { return type_; }
    BOOLEAN IsSketching() const { return sketching_; }
    // The sketch in the pad's local co-ordinates.
    CPoint GetStartPoint() const { return start_; }
    CPoint GetEndPoint() const { return end_; }
    CRect GetSketchedRegion() const;

    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

private:
    void DrawBand() const;
    int type_ = 0;
    BOOLEAN sketching_ = FALSE;
    CPoint start_, end_;
};
