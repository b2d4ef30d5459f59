// xPrsFactory: the base of the objects that do a process's numeric work.
// It keeps the steering flags the user sets while a run goes on (stop,
// pause, single steps) and sends progress notices to the owning process
// document.
//
// Notices, sent to the owner's DoCommand only when there is an owner:
//   1207 range   data: std::int32_t* (the number of steps)
//   1205 step    data: std::int32_t* (+1, -1, ...), or null for one step
//   1206 item    data: RWCString* (for example the line being processed)
//   1216 message data: RWCString*
#pragma once

#include "powerpp/boss.h"
#include "rw/cstring.h"

#include <cstdint>

class xPrsFactory : public CBoss {
public:
    // The steering flags.
    static constexpr std::int32_t Stop = 0x01;          // end the run at the next test
    static constexpr std::int32_t Pause = 0x02;         // wait until another flag is set
    static constexpr std::int32_t StepForward = 0x04;   // one step forward, then cleared
    static constexpr std::int32_t StepBack = 0x08;      // one step back, then cleared
    static constexpr std::int32_t Run = 0x10;           // run on without waiting
    static constexpr std::int32_t Repeat = 0x20;        // redo the current step, then cleared

    xPrsFactory() = default;
    // The owner is the process document that receives the notices.
    explicit xPrsFactory(CBoss* owner) : owner_(owner) {}
    xPrsFactory(const xPrsFactory&) = default;
    virtual xPrsFactory& operator=(const xPrsFactory& other);
    ~xPrsFactory() override = default;

    // ORs the flags of the mask in; Pause clears Run and Run clears Pause,
    // StepForward clears StepBack and the other way round. Bits outside the
    // six flags are ignored. Only the factory's step loop clears Stop, the
    // steps and Repeat.
    void SetState(std::int32_t mask);
    std::int32_t GetState() const { return state_; }
    // Clears flags (the step loop's one-shot flags once acted on).
    void ClearState(std::int32_t mask) { state_ &= ~mask; }
    bool IsSet(std::int32_t flag) const { return (state_ & flag) != 0; }
    CBoss* GetProcess() const { return owner_; }

    // Runs pending toolkit events (see core/xEventPump.h).
    void PumpEvents(bool wait = false);
    // The pause of the step loop: while Pause is set and none of Stop,
    // StepForward, StepBack, Run or Repeat is, runs toolkit events, waiting
    // for them. The caller then acts on the flag that ended the wait.
    void WaitWhilePaused();

    void NotifyRange(std::int32_t* steps);
    void NotifyStep(std::int32_t* count = nullptr);
    void NotifyItem(const RWCString& text);
    void NotifyMessage(const RWCString& text);

private:
    void notify(long command, void* data);

    std::int32_t state_ = Run;
    CBoss* owner_ = nullptr;
};
