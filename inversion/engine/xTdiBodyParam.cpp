/*
 * Carries a body parameter's edits from the views to the body and reports the result back as
 * events. An edit enters through DoUpdateModel, is checked by RangeCheck, passes through the
 * virtual SetValueNotify and SetValueWithRange to ApplyValue, and leaves through Send. The linked
 * variant also passes its value on to a partner, and the conductance variant replaces the setters
 * by a formula fed from dimension events.
 */
#include "inversion/engine/xTdiBodyParam.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xBody.h"
#include "inversion/engine/xDipole.h"

#include "core/xReport.h"
#include "numeric/LongArray.h"

using namespace kst::inv;

xTdiBodyParam::xTdiBodyParam(xBody* body, std::int32_t id, float value, float lower, float upper, float step,
                             std::int16_t free, std::int16_t locked)
    : body_(body), id_(id), value_(value), lower_(lower), upper_(upper), step_(step), free_(free), locked_(locked) {}

xTdiBodyParam::~xTdiBodyParam() = default;

std::unique_ptr<xTdiBodyParam> xTdiBodyParam::Clone() const { return std::make_unique<xTdiBodyParam>(*this); }

// Names this object as the originator, which is how the conductance variant tells strike length
// from depth extent.
void xTdiBodyParam::Send(long event) {
    CTdiFloatValue v(value_, this, kParamContext);
    TdiNotify(event, &v);
}

// Changes the value silently: neither the body nor the views hear of it. With check, 5 in a new
// range of 10 to 20 becomes 15.
void xTdiBodyParam::SetRange(float lower, float upper, bool check) {
    lower_ = lower;
    upper_ = upper;
    if (check && (value_ < lower_ || value_ > upper_))
        value_ = (lower_ + upper_) / 2.0f;
}

// The width is taken before either limit moves: for 0 to 100, v = 150 sets the upper limit to 160.
void xTdiBodyParam::ExtendRange(float v) {
    const float width = upper_ - lower_;
    if (v < lower_)
        lower_ = v - 0.1f * width;
    else if (v > upper_)
        upper_ = v + 0.1f * width;
}

// The result is passed on as the mode of SetValueNotify. Returning 0 for a legal value is harmless
// there, as mode 0 alters just values outside the range.
int xTdiBodyParam::RangeCheck(float v) {
    if (v >= lower_ && v <= upper_)
        return 0;
    const RWCString name = Model::sGetParamName(id_);
    const int answer = kst::Ask("Adjust Value", "Extend Range", nullptr,
                                "Specified value of << %s >> falls outside of its legal range. Do you want to "
                                "extend the legal range for << %s >> parameter or adjust the value so it fits "
                                "within the existing range?",
                                name.data(), name.data());
    return answer == 1 ? 1 : 0;
}

RWCString xTdiBodyParam::ValueText() const { return CTdiFloatValue(value_).ToString(); }

int xTdiBodyParam::ApplyValue(float v, int mode) {
    // Compared before the range rule, so a rejected value still counts as a change: at 50 in a
    // range of 0 to 100, setting 150 in mode 0 gives 50 again, tells the body and returns 1.
    if (v == value_)
        return 0;
    if (mode == 1)
        ExtendRange(v);
    else if (v < lower_ || v > upper_)
        v = (lower_ + upper_) / 2.0f;
    value_ = v;
    if (body_)
        body_->ParamChanged();
    // Sent after value_ is stored, since the event carries the current value to its listeners.
    if (id_ == 6 || id_ == 5)
        Send(kDimensionChanged);
    return 1;
}

int xTdiBodyParam::SetValueWithRange(float v, int mode) { return ApplyValue(v, mode); }

void xTdiBodyParam::SetValueNotify(float v, int mode) {
    if (SetValueWithRange(v, mode)) {
        if (id_ == 3)
            Send(kDepthToTopChanged);
        Send(kParamSet);
    }
    // Sent even without a change, so a view showing a rejected entry gets the valid number back.
    Send(kParamChanged);
}

BOOLEAN xTdiBodyParam::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // A locked parameter leaves its edits and free or fixed requests to the base class.
    if (locked_ != 0 || controllerId != 0)
        return CNotifier::DoUpdateModel(controllerId, event, value);
    switch (event) {
    case kParamEdited:
        if (auto* f = dynamic_cast<CTdiFloatValue*>(value)) {
            const float v = f->ToFloat();
            SetValueNotify(v, RangeCheck(v));
        }
        return TRUE;
    case kParamMakeFixed: {
        if (!free_)
            return TRUE;
        // Cleared before the flags are gathered, so that the test asks what would remain free
        // afterwards. If nothing would, or there is no body to ask, the flag is put back.
        free_ = 0;
        bool anyFree = false;
        if (body_ && body_->GetModel()) {
            const LongArray flags = body_->GetModel()->GetFreeFlags();
            for (int i = flags.GetFirst(); i <= flags.GetLast(); ++i)
                anyFree = anyFree || flags(i) != 0;
        } else if (body_) {
            anyFree = !body_->NoneFree();
        }
        if (anyFree) {
            Send(kFreeFlagsChanged);
        } else {
            kst::ReportNote("At least one model parameter has to remain free at all times.");
            free_ = 1;
            // Tells the views to return to the free state, as they may already show the parameter
            // as fixed.
            Send(kParamMakeFree);
        }
        return TRUE;
    }
    case kParamMakeFree:
        if (!free_) {
            free_ = 1;
            Send(kParamMadeFree);
        }
        return TRUE;
    default:
        return CNotifier::DoUpdateModel(controllerId, event, value);
    }
}

// --- linked ---

std::unique_ptr<xTdiBodyParam> xTdiLinkedBodyParam::Clone() const {
    return std::make_unique<xTdiLinkedBodyParam>(*this);
}

// The two branches are inverse to each other. With k = 2 and c = 10, X = 20 gives 50 for the other
// coordinate, and 50 gives X = 20 back.
float xTdiLinkedBodyParam::Follow(float v) const {
    if (id_ == 1)
        return k_ == 0.0f ? c_ : (v - c_) / k_;
    return v * k_ + c_;
}

void xTdiLinkedBodyParam::SetValueNotify(float v, int mode) {
    if (SetValueWithRange(v, mode)) {
        // The partner is told before this parameter reports its own new value.
        Send(kLinkedViewValue);
        Send(kParamSet);
    }
    Send(kParamChanged);
}

BOOLEAN xTdiLinkedBodyParam::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // Handled ahead of the base class, so a locked parameter still follows its partner.
    if (event == kLinkedViewValue && controllerId == 0) {
        if (auto* f = dynamic_cast<CTdiFloatValue*>(value)) {
            // Uses SetValueWithRange instead of SetValueNotify, so 13003 is not sent on and two
            // linked parameters cannot bounce a value between them. Mode 0 puts a followed value
            // outside the range at its middle without asking.
            if (SetValueWithRange(Follow(f->ToFloat()), 0))
                Send(kParamSet);
            Send(kParamChanged);
        }
        return TRUE;
    }
    return xTdiBodyParam::DoUpdateModel(controllerId, event, value);
}

// --- conductance ---

std::unique_ptr<xTdiBodyParam> xTdiConductanceBodyParam::Clone() const {
    return std::make_unique<xTdiConductanceBodyParam>(*this);
}

// Reports success but leaves the value alone; it changes through Recompute.
int xTdiConductanceBodyParam::SetValueWithRange(float, int) { return 1; }

void xTdiConductanceBodyParam::SetValueNotify(float, int) {}

void xTdiConductanceBodyParam::SetDimensions(float timeConstant, float strikeLength, float depthExtent) {
    timeConstant_ = timeConstant;
    strikeLength_ = strikeLength;
    depthExtent_ = depthExtent;
    Recompute();
}

// A zero dimension keeps the previous value and avoids the division. With strike length 200 and
// depth extent 100, L is 100; cutting the strike length to 50 halves L and doubles the result.
// SetRaw bypasses the range and sends nothing, so callers must notify.
void xTdiConductanceBodyParam::Recompute() {
    const float L = strikeLength_ < depthExtent_ ? strikeLength_ : depthExtent_;
    if (L == 0.0f)
        return;
    const double mu0 = 4.0 * static_cast<double>(kInvPi) * 1e-7;
    SetRaw(static_cast<float>(10.0 * timeConstant_ / (mu0 * L)));
}

BOOLEAN xTdiConductanceBodyParam::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (event == kDimensionChanged && controllerId == 0) {
        if (auto* f = dynamic_cast<CTdiFloatValue*>(value)) {
            // The event does not say which dimension changed, so the sender's id decides. Any
            // other originator leaves both lengths as they are.
            if (auto* sender = dynamic_cast<xTdiBodyParam*>(f->GetOriginator())) {
                if (sender->GetId() == 6)
                    strikeLength_ = f->ToFloat();
                else if (sender->GetId() == 5)
                    depthExtent_ = f->ToFloat();
                if (sender->GetId() == 6 || sender->GetId() == 5)
                    Recompute();
            }
        }
        Send(kParamChanged);
        return TRUE;
    }
    return xTdiBodyParam::DoUpdateModel(controllerId, event, value);
}
