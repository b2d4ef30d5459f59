// CButton: a drawn push or toggle button. A press traps the pointer; the
// release inside the button runs DoUpAction, which toggles a togglable
// button and sends the command. Entering and leaving (ENTERcmd, LEAVEcmd)
// run DoInAction and DoOutAction.
#pragma once

#include "powerpp/shapes.h"

class CButton : public CSubview {
    PP_DECLARE_TYPE(CButton)
public:
    CButton(CSubview* enclosure, const CRect& frame, unsigned long glue = NOSTICKY);
    // Sized from the title (the toolkit's button height).
    CButton(CSubview* enclosure, const CPoint& origin, const RWCString& title, unsigned long glue = NOSTICKY);
    CButton(CSubview* enclosure, const CRect& frame, const CImage& picture, unsigned long glue = NOSTICKY);
    CButton(CSubview* enclosure, const CPoint& origin, const CImage& picture, unsigned long glue = NOSTICKY);

    virtual BOOLEAN IsTogglable() const { return togglable_; }
    void SetTogglable(BOOLEAN on) { togglable_ = on; }
    virtual short GetToggleState() const { return toggle_; }
    void SetToggleState(short s, BOOLEAN redraw = TRUE);
    bool IsPressed() const { return pressed_; }
    void SetPressed(bool on, bool redraw = true);
    bool IsMouseIn() const { return in_; }
    // The bevel's width at the top and left, in pixels.
    CPoint GetTopLeftBorderPixels() const { return {2, 2}; }
    const CImage* GetPicture() const { return picture_.IsValid() ? &picture_ : nullptr; }
    void SetTitle(const RWCString& t) override;
    // The button's own enabled state: a disabled button is drawn grey and
    // does not act, but still hears the mouse enter and leave.
    void SetEnabled(BOOLEAN on, BOOLEAN redraw) override;
    BOOLEAN IsEnabled() const { return enabled_ && CView::IsEnabled(); }

    virtual void DoUpAction();
    virtual void DoDownAction();
    virtual void DoInAction();
    virtual void DoOutAction();
    // Shows whether the pressed pointer is inside.
    virtual void IndicateIn(BOOLEAN in);
    // The release of a press.
    virtual void DoUp();

    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void Draw(const CRect& clip) override;

protected:
    // Whether the button draws its own title (a subclass may show it in a
    // view of its own).
    void SetDrawsTitle(bool on) { drawsTitle_ = on; }

private:
    CImage picture_;
    BOOLEAN togglable_ = FALSE;
    short toggle_ = 0;
    bool pressed_ = false;
    bool tracking_ = false;
    bool in_ = false;
    bool drawsTitle_ = true;
    BOOLEAN enabled_ = TRUE;
};
