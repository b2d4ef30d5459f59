// The event pump: long loops of window-free code (a factory walking lines,
// a paused step loop) run pending toolkit events through it, so that
// windows and the Stop button stay live. The program installs the toolkit's
// pump; without one, pumping does nothing. Only the thread that installed
// the pump runs it: on a worker thread, pumping does nothing.
#pragma once

namespace kst {

// wait: block until at least one event has arrived (a paused loop that
// must not spin a core), otherwise return once the pending ones ran.
using EventPump = void (*)(bool wait);

// Installs the pump (null: none); answers the previous one.
EventPump SetEventPump(EventPump pump);
void PumpEvents(bool wait = false);

} // namespace kst
