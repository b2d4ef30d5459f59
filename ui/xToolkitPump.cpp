/*
 * Runs toolkit events for long loops, with one time stamp for both kinds of call, so a blocking
 * wait also restarts the 5 ms pause.
 */
#include "ui/xToolkitPump.h"

#include "xvt/xvt_win.h"

namespace {
std::chrono::steady_clock::time_point gLast;
} // namespace

void ToolkitEventPumpAt(bool wait, std::chrono::steady_clock::time_point now) {
    if (wait) xvt::WaitForEvents();
    else if (now - gLast >= std::chrono::milliseconds(5)) xvt_app_process_pending_events();
    else return;
    gLast = now;
}

void ToolkitEventPump(bool wait) { ToolkitEventPumpAt(wait, std::chrono::steady_clock::now()); }
