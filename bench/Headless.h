// What the window benchmarks share: the window system switched to its
// offscreen platform before the program makes its first window (unless
// QT_QPA_PLATFORM names another), and the first message a benchmark's work
// posted to the dialog seam.
#pragma once

#include "xvt/xvt_seam.h"

#include <cstdlib>
#include <string>

namespace kst::bench {

// Set while the program starts, before main, in every benchmark that
// includes this header.
inline const bool kHeadless = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// The first message posted, or empty.
inline std::string FirstMessage() {
    const auto& posted = xvt::seam::PostedMessages();
    return posted.empty() ? std::string() : posted.front().text;
}

} // namespace kst::bench
