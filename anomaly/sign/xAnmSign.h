// xAnmSign: a small state symbol view (an anomaly's mark, a list row's
// check). Its state is a 16-bit value; SendSelectCommand tells the objects
// bound to it (event 702) with the state as a boolean. It takes 703 and 710
// (a bound check model or selectable item changed) as its new state and
// redraws.
//
// xAnmSignItem: the kind used in list boxes: a check box drawn at its
// position; a click toggles it, tells its dependants and sends its command.
#pragma once

#include "powerpp/view.h"

#include <cstdint>

inline constexpr long kSignSelectEvent = 702;

class xAnmSign : public CView {
    PP_DECLARE_TYPE(xAnmSign)
public:
    xAnmSign(CSubview* enclosure, const CRect& frame);
    ~xAnmSign() override;

    void SetState(std::int16_t state);
    std::int16_t GetState() const { return state_; }
    void SendSelectCommand();
    // 703 and 710 with a boolean: the state, then a redraw.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

private:
    std::int16_t state_ = 0;
};

class xAnmSignItem : public xAnmSign {
    PP_DECLARE_TYPE(xAnmSignItem)
public:
    static constexpr float kSize = 12;
    xAnmSignItem(CSubview* enclosure, const CPoint& position);
    void Draw(const CRect& clip) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
};
