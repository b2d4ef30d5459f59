// The number reader of the ASCII survey files: one whitespace-free token is
// a number exactly when C-locale stream extraction of a float would read
// the whole token (a leading '+' or '-', digits with at most one '.', an
// optional exponent). "nan", "inf", hexadecimal and glued tokens
// ("12.5abc", "1,5") are refused, and so is a value beyond the float range;
// a value below it reads as a signed zero, as the stream gives it. The bits
// of an accepted value equal the stream's.
#pragma once

namespace kst::cnv {

bool ParseFloat(const char* first, const char* last, float& out);

} // namespace kst::cnv
