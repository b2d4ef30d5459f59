/*
 * Keeps one designer for the whole program, which SetPatternDesigner swaps and RunPatternDesigner
 * calls, answering kNotCreated while none is installed.
 */
#include "surveydata/export/xPatternDesigner.h"

#include <utility>

namespace {
// Made on the first call, so a designer can be installed even during static initialisation.
xPatternDesigner& Installed() {
    static xPatternDesigner designer;
    return designer;
}
} // namespace

xPatternDesigner SetPatternDesigner(xPatternDesigner designer) {
    return std::exchange(Installed(), std::move(designer));
}

xDesignerOutcome RunPatternDesigner(RWOrdered& source, RWOrdered& sink) {
    const xPatternDesigner& d = Installed();
    return d ? d(source, sink) : xDesignerOutcome::kNotCreated;
}
