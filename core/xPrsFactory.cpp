/*
 * Combines the steering flags, forwards notices through one helper and pumps events so that the
 * flags can change during a run. The four notices differ only in command and data pointer.
 */
#include "core/xPrsFactory.h"

#include "core/xCommands.h"
#include "core/xEventPump.h"

xPrsFactory& xPrsFactory::operator=(const xPrsFactory& other) {
    CBoss::operator=(other);
    state_ = other.state_;
    owner_ = other.owner_;
    return *this;
}

void xPrsFactory::SetState(std::int32_t mask) {
    mask &= Stop | Pause | StepForward | StepBack | Run | Repeat;
    if (!mask) return;
    // Opposites are cleared before the OR: state Run (0x10) with mask Pause (0x02) becomes 0x00,
    // then 0x02.
    if (mask & Pause) state_ &= ~Run;
    if (mask & Run) state_ &= ~Pause;
    if (mask & StepForward) state_ &= ~StepBack;
    if (mask & StepBack) state_ &= ~StepForward;
    state_ |= mask;
}

void xPrsFactory::notify(long command, void* data) {
    if (owner_) owner_->DoCommand(command, data);
}

void xPrsFactory::NotifyRange(std::int32_t* steps) { notify(kFactoryRangeNotice, steps); }
void xPrsFactory::NotifyStep(std::int32_t* count) { notify(kFactoryStepNotice, count); }
// The pointer is to the caller's string, so a receiver that keeps the text must copy it.
void xPrsFactory::NotifyItem(const RWCString& text) { notify(kFactoryItemNotice, const_cast<RWCString*>(&text)); }
void xPrsFactory::NotifyMessage(const RWCString& text) { notify(kFactoryMessageNotice, const_cast<RWCString*>(&text)); }

void xPrsFactory::PumpEvents(bool wait) { kst::PumpEvents(wait); }

void xPrsFactory::WaitWhilePaused() {
    // The releasing flags stay set here; until the caller clears a step flag, the next call
    // returns at once.
    constexpr std::int32_t release = Stop | StepForward | StepBack | Run | Repeat;
    while (IsSet(Pause) && !(state_ & release)) kst::PumpEvents(true);
}
