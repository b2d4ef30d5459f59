// Fuzz target: a table of numbers as pasted through the clipboard into the
// System Description window's grids. A crash, a hang, more numbers than the
// bound or a number that is not finite is a finding.
#include "core/NumberTable.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMost = 4500;
    std::vector<float> numbers;
    kst::ParseNumberTable(std::string_view(reinterpret_cast<const char*>(data), size), numbers, kMost);
    if (numbers.size() > kMost) std::abort();
    for (float v : numbers)
        if (!std::isfinite(v)) std::abort();
    return 0;
}
