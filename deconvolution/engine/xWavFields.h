// The wave-basis parameters that the computations read and set: how the
// taus are chosen, their range and unit, the primary-field stripping and
// the decay model. The parameter record of the wave-basis process
// (xWavRecord) carries them after the common part of every record.
#pragma once

#include "rw/cstring.h"

#include <cstdint>

struct xWavFields {
    static constexpr std::int32_t kMaxTaus = 1000;

    std::int32_t numberOfTaus = 12;
    std::int32_t eigenvectors = 8;        // eigenvectors the SVD window draws
    float earlyTau = 0.0002f;             // in timeUnit
    float lateTau = 0.005f;
    std::int16_t defined = 0;             // set after a dialog run that changed something
    std::int16_t automatic = 1;           // 1 taus chosen from the error levels, 0 by the user
    std::int16_t automaticDone = 0;       // the last build chose the taus itself
    std::int32_t earlyError = 2;          // percent, at least 1
    std::int32_t lateError = 2;
    RWCString timeUnit = "sec";
    std::int16_t stripping = 0;           // 0 none, 1 Geotem, 2 Spectrem, 3 Questem
    std::int32_t approximation = 0;       // 0 Exponent, 1 ThinSheet, 2 HalfSpace
    std::int16_t total = 0;

    void SetDefaults() { *this = xWavFields(); }
    // Empty when a build can use the values; otherwise what is wrong with
    // them, as a sentence.
    RWCString Problem() const;
};
