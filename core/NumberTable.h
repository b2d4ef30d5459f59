// A table of numbers as text, such as a grid pasted through the clipboard:
// numbers separated by blanks, tabs and line ends, read in order. Only
// finite numbers within the float range are numbers of a table: "nan",
// "inf", 1e39 and any token that is not wholly a number make the text
// illegal.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kst {

enum class NumberTableResult {
    kComplete,   // every number was read
    kTruncated,  // the most numbers were read; the reading stopped there
    kIllegal,    // a token is no number (numbers holds those before it)
};

// Appends the text's numbers to numbers, at most maxNumbers of them.
NumberTableResult ParseNumberTable(std::string_view text, std::vector<float>& numbers, std::size_t maxNumbers);

} // namespace kst
