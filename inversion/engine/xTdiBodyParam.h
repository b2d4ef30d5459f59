// A body parameter's value: a notifier carrying one float with its legal
// range, its derivative step and whether the inversion may change it. The
// views of the inversion window bind to it; the model reads and writes it
// as a slice of its flat parameter vector.
//
// Events it sends, each with a float value of context 20003: 10027 value
// changed, 10030 value set, 10031 depth to top changed, 10032 strike length
// or depth extent changed, 13001 free flags changed, 13002 made free. It
// hears 10026 (a view edited the value), 10028 (make fixed) and 10029
// (make free); the linked variant also 13003 and the conductance variant
// 10032.
#pragma once

#include "powerpp/tdi.h"

#include <cstdint>
#include <memory>

class xBody;

namespace kst::inv {
inline constexpr long kParamEdited = 10026;
inline constexpr long kParamChanged = 10027;
inline constexpr long kParamMakeFixed = 10028;
inline constexpr long kParamMakeFree = 10029;
inline constexpr long kParamSet = 10030;
inline constexpr long kDepthToTopChanged = 10031;
inline constexpr long kDimensionChanged = 10032;
inline constexpr long kFreeFlagsChanged = 13001;
inline constexpr long kParamMadeFree = 13002;
inline constexpr long kLinkedViewValue = 13003;
inline constexpr long kParamContext = 20003;
// The slope a line of constant X is given.
inline constexpr float kVerticalSlope = -3276777.0f;
} // namespace kst::inv

class xTdiBodyParam : public CNotifier {
public:
    xTdiBodyParam(xBody* body, std::int32_t id, float value, float lower, float upper, float step,
                  std::int16_t free, std::int16_t locked);
    ~xTdiBodyParam() override;

    virtual std::unique_ptr<xTdiBodyParam> Clone() const;
    // Sets v (mode 1 widens the range to it, any other mode puts a value
    // outside the range at its middle) and tells the body; 0 when v is the
    // value already.
    virtual int SetValueWithRange(float v, int mode);
    // SetValueWithRange, then tells the views (10031, 10030 on a change;
    // 10027 always).
    virtual void SetValueNotify(float v, int mode);
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    float GetValue() const { return value_; }
    std::int32_t GetId() const { return id_; }
    float GetLower() const { return lower_; }
    float GetUpper() const { return upper_; }
    float GetStep() const { return step_; }
    void SetStep(float s) { step_ = s; }
    bool IsFree() const { return free_ != 0; }
    std::int16_t GetFree() const { return free_; }
    void SetFree(std::int16_t f) { free_ = f; }
    std::int16_t GetLocked() const { return locked_; }
    void SetLocked(std::int16_t l) { locked_ = l; }
    xBody* GetBody() const { return body_; }
    void SetBody(xBody* b) { body_ = b; }

    // With check, a value outside the new range moves to its middle.
    void SetRange(float lower, float upper, bool check);
    // Widens the range by a tenth of its width beyond v.
    void ExtendRange(float v);
    // 0 inside the range; outside it asks whether to extend the range (1)
    // or adjust the value (0).
    int RangeCheck(float v);
    // The value text of a dump.
    RWCString ValueText() const;

    // Sends the event with the current value.
    void Send(long event);

protected:
    // The plain setter: no range rule, nobody told.
    void SetRaw(float v) { value_ = v; }
    // The range rule of mode, the value, the body told, 10032 for the
    // dimensions; the common part of the setters.
    int ApplyValue(float v, int mode);

    xBody* body_;
    std::int32_t id_;
    float value_;
    float lower_;
    float upper_;
    float step_;
    std::int16_t free_;
    std::int16_t locked_;
};

// A position parameter bound to the flight line: a view value v sent with
// 13003 becomes (v - c) / k for X (id 1) and v k + c for every other id.
// A line of constant X is the link k = 0: X then stays at c.
class xTdiLinkedBodyParam : public xTdiBodyParam {
public:
    using xTdiBodyParam::xTdiBodyParam;
    std::unique_ptr<xTdiBodyParam> Clone() const override;
    void SetValueNotify(float v, int mode) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void SetLink(float k, float c) {
        k_ = k;
        c_ = c;
    }
    float GetK() const { return k_; }
    float GetC() const { return c_; }
    // The value a leading value v gives this parameter.
    float Follow(float v) const;

private:
    float k_ = 0.0f;
    float c_ = 0.0f;
};

// A conductance taken from a time constant: 10 tau / (mu0 L) with L the
// smaller of strike length and depth extent. Edits and the inversion
// cannot set it.
class xTdiConductanceBodyParam : public xTdiBodyParam {
public:
    using xTdiBodyParam::xTdiBodyParam;
    std::unique_ptr<xTdiBodyParam> Clone() const override;
    int SetValueWithRange(float v, int mode) override;
    void SetValueNotify(float v, int mode) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void SetDimensions(float timeConstant, float strikeLength, float depthExtent);
    float GetTimeConstant() const { return timeConstant_; }

private:
    void Recompute();
    float timeConstant_ = 0.0f;
    float strikeLength_ = 0.0f;
    float depthExtent_ = 0.0f;
};
