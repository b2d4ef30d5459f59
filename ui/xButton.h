// xButton: the program's push and toggle button. Its title shows in a child
// text view (one line, or several when the title holds a line break); it
// carries an item state (prompt and description), highlights itself while
// the mouse is over it, reports the item under the mouse (command 1000 with
// the state, or null), and opens a balloon with its description while
// balloon help is on (for 3000 ms).
#pragma once

#include "powerpp/button.h"
#include "ui/xItemState.h"

// Commands and events of the button.
inline constexpr long kItemUnderMouseCmd = 1000;
inline constexpr long kToggleChangedEvent = 20001;
inline constexpr long kEnableEvent = 1215;

class xButton : public CButton {
    PP_DECLARE_TYPE(xButton)
public:
    xButton(CSubview* parent, const CRect& frame, unsigned long glue = NOSTICKY);
    xButton(CSubview* parent, const CPoint& origin, const RWCString& title, unsigned long glue = NOSTICKY);
    xButton(CSubview* parent, const CRect& frame, const CImage& picture, unsigned long glue = NOSTICKY);
    xButton(CSubview* parent, const CPoint& origin, const CImage& picture, unsigned long glue = NOSTICKY);
    ~xButton() override;

    // A copy shares the program-wide balloon flag when the source does and
    // otherwise owns a flag with the source's value. The copy is a view of
    // the same enclosure with the same frame, title, command and state.
    xButton(const xButton& o);
    virtual xButton& operator=(const xButton& o);

    xItemState* GetState() { return &state_; }
    // Gives the button a balloon flag of its own, set to value.
    void SetValue(short value);
    short* GetBalloonSwitch() const { return balloon_; }
    void SetRestoreCursor(short* cursor) { restoreCursor_ = cursor; }
    CView* FindById() const;
    CWindow* GetTip() const { return tip_; }
    const CRect& GetTipFrame() const { return tipFrame_; }

    virtual void BuildTitleView(const RWCString& title);
    virtual void SetEnabledLook(BOOLEAN enable, BOOLEAN redraw);
    virtual void HideTip();
    virtual void ShowTip();
    virtual void PlaceTip(const RWCString& text);
    void CreateTip();
    void DeleteTip();
    void StartTipTimer(long ms);
    void StopTipTimer();

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void DoTimer(long id) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Size(const CRect& frame) override;
    void IndicateIn(BOOLEAN) override {}
    void DoUpAction() override;
    void DoDownAction() override;
    void DoInAction() override;
    void DoOutAction() override;

    // The program-wide "Show Balloon Help" flag (0 at start).
    static short* GetBalloonHelpFlag();
    // The shared balloon timer (0 when none runs).
    static long GetTipTimer();

private:
    void Init();
    void RestoreCursor();
    void DrawHighlight(COLOR c);
    bool BalloonOn() const { return balloon_ && *balloon_ != 0; }

    CWindow* tip_ = nullptr;
    CRect tipFrame_;
    short* balloon_ = nullptr;
    bool ownsBalloon_ = false;
    COLOR titleColor_ = COLOR_BLACK;
    short* restoreCursor_ = nullptr;
    xItemState state_;
};
