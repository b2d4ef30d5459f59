/*
 * Checks the settings in a fixed order and returns a message for the first that breaks its rule,
 * or an empty string when all pass.
 */
#include "deconvolution/engine/xWavFields.h"

#include "core/xReport.h"

#include <cmath>

RWCString xWavFields::Problem() const {
    if (numberOfTaus < 2 || numberOfTaus > kMaxTaus)
        return kst::Format("The number of taus (%d) must lie between 2 and %d.", numberOfTaus, kMaxTaus).c_str();
    // NaN compares false with everything and infinity is above 0, so the sign tests alone would
    // let both through.
    if (!std::isfinite(earlyTau) || !std::isfinite(lateTau) || earlyTau <= 0 || lateTau <= 0)
        return kst::Format("The tau limits (%g and %g) must be positive numbers.", earlyTau, lateTau).c_str();
    if (approximation < 0 || approximation > 2)
        return kst::Format("The approximation code (%d) is none of Exponent, ThinSheet, HalfSpace.", approximation)
            .c_str();
    if (stripping < 0 || stripping > 4)
        return kst::Format("The primary field stripping code (%d) is none of No stripping, Geotem, Spectrem, Questem.",
                           stripping)
            .c_str();
    return RWCString();
}
