// A data-binding model holding one float. Setting the value relabels the
// primary controller (event 20002 with the value as "%g" text) and tells
// the dependants (event 20209 with a float value); a provider sets it with
// event 20208; event 20212 makes the dependants that belong to it go (the
// close protocol, sparing the value's originator), and so does destroying a
// bound notifier.
#pragma once

#include "powerpp/tdi.h"

inline constexpr long kFloatRelabelEvent = 20002;
inline constexpr long kFloatSetEvent = 20208;
inline constexpr long kFloatChangedEvent = 20209;
inline constexpr long kCloseAnnounceEvent = 20212;

class xFloatNotifier : public CNotifier {
    PP_DECLARE_TYPE(xFloatNotifier)
public:
    explicit xFloatNotifier(float value = 0.0f) : value_(value) {}
    // A bound notifier closes its dependants' windows when destroyed.
    ~xFloatNotifier() override;

    float GetValue() const { return value_; }
    void SetBound(std::int32_t flag) { bound_ = flag; }
    std::int32_t GetBound() const { return bound_; }
    void SetValue(float value);
    float SetAndGet(float value) {
        SetValue(value);
        return value_;
    }
    // Tells the dependants the value with the event.
    void PostValue(long event);

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

private:
    float value_;
    std::int32_t bound_ = 0;
};
