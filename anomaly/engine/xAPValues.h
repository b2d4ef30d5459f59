// The three picking values of the Anomaly Picker's parameter record: the
// selection mask (shape, family and resistive-limit time-range bits), the
// lateral averaging distance in metres and the amplitude threshold in
// percent of the strongest anomaly.
#pragma once

#include <cstdint>

struct xAPValues {
    static constexpr std::int32_t kDefaultMask = 0x0FFF0400;
    std::int32_t mask = kDefaultMask;
    float averaging = 1000.0f;
    float threshold = 5.0f;
};

// The mask as the process picks with it: its family bits replaced by the
// family's.
inline std::int32_t ProcessMask(std::int32_t mask, std::int32_t family) { return (mask & ~0x0F000000) | family; }
