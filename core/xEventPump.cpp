#include "core/xEventPump.h"

namespace kst {

namespace {
EventPump gPump = nullptr;
}

EventPump SetEventPump(EventPump pump) {
    EventPump old = gPump;
    gPump = pump;
    return old;
}

void PumpEvents(bool wait) {
    if (gPump) gPump(wait);
}

} // namespace kst
