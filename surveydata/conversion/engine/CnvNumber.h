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

// The token at p (not blank, p < last): answers where it ends (the first
// white space byte at or after p, or last) and sets ok to what ParseFloat
// answers on it (out as ParseFloat sets it). The usual survey value is read
// as the token is found, in one pass over its bytes.
const char* ParseToken(const char* p, const char* last, float& out, bool& ok);

} // namespace kst::cnv
