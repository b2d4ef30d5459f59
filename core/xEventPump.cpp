#include "core/xEventPump.h"

#include <atomic>
#include <thread>

namespace kst {

namespace {
std::atomic<EventPump> gPump{nullptr};
// The thread that installed the pump: the toolkit's, the only one whose
// events it runs.
std::atomic<std::thread::id> gPumpThread{};
}

EventPump SetEventPump(EventPump pump) {
    gPumpThread.store(std::this_thread::get_id());
    return gPump.exchange(pump);
}

void PumpEvents(bool wait) {
    // A worker thread computing records runs no events.
    if (std::this_thread::get_id() != gPumpThread.load()) return;
    if (EventPump pump = gPump.load()) pump(wait);
}

} // namespace kst
