// The event pump of the program's long loops (installed with
// kst::SetEventPump): a loop that waits (a paused run) blocks until an
// event has arrived and runs it; any other call runs the pending events
// when 5 ms have passed since they last ran, so that a loop pumping once
// per record spends little of its time pumping while its windows and
// buttons still answer within 5 ms.
#pragma once

#include <chrono>

void ToolkitEventPump(bool wait);
// The same at a given time of the steady clock.
void ToolkitEventPumpAt(bool wait, std::chrono::steady_clock::time_point now);
