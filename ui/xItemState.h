// xItemState: the state record of a clickable item: an on/off state shown as
// a one-pixel frame about the item (blue when on, black when off), an
// alternate label, a prompt and a description. xStateRect is a rectangle
// view with such a state that switches on under the mouse.
#pragma once

#include "powerpp/shapes.h"
#include "rw/cstring.h"

class xItemState {
public:
    xItemState() = default;
    xItemState(const xItemState&) = default;
    xItemState& operator=(const xItemState&) = default;

    short GetState() const { return state_; }
    // Stores the state and draws the state frame.
    void SetState(short state);
    // Draws the frame through the geometry's corners directly on the window
    // (nothing without a window).
    void DrawStateFrame() const;

    const RWCString& GetAltLabel() const { return altLabel_; }
    void SetAltLabel(const RWCString& t) { altLabel_ = t; }
    const RWCString& GetPrompt() const { return prompt_; }
    void SetPrompt(const RWCString& t) { prompt_ = t; }
    const RWCString& GetDescription() const { return description_; }
    void SetDescription(const RWCString& t) { description_ = t; }
    const CRect& GetGeometry() const { return geometry_; }
    void SetGeometry(const CRect& r) { geometry_ = r; }
    WINDOW GetWindow() const { return window_; }
    void SetWindow(WINDOW w) { window_ = w; }

private:
    short state_ = 0;
    RWCString altLabel_;
    RWCString prompt_;
    RWCString description_;
    CRect geometry_;
    WINDOW window_ = NULL_WIN;
};

class xStateRect : public CRectangle {
public:
    xStateRect(CSubview* parent, const CRect& frame);
    xItemState& GetItemState() { return state_; }
    // Switches the state on (it is never switched off here).
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

private:
    xItemState state_;
};
