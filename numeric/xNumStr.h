// xNumStr: a number or a truth value as text, in one expression, for
// labels, captions, file-name parts, messages and table cells. The format
// argument is a printf format; an empty one means the type's default
// ("%ld", "%d", "%5.2e"). The text is as long as the format makes it.
//
// Beside it: NumberToWord, and the text-to-number conversions with their
// own rounding and failure rule (unreadable text and out-of-range integers
// read as 0).
#pragma once

#include "rw/cstring.h"

#include <cstdint>

class xNumStr : public RWCString {
public:
    // The format with a and b; without a format "%ld" of a alone.
    xNumStr(long a, long b, const RWCString& format = RWCString());
    xNumStr(long a, const RWCString& format = RWCString());
    xNumStr(int a, const RWCString& format = RWCString());
    // x is passed to the format as a double; default "%5.2e".
    xNumStr(float x, const RWCString& format = RWCString());
    // "TRUE" for a non-zero flag, "FALSE" for 0.
    explicit xNumStr(std::int16_t flag);
    virtual ~xNumStr();
};

// "Zero" .. "Six" for 0..6, the decimal digits of any other value.
RWCString NumberToWord(int n);
// The leading number of the text (blanks skipped); 0 when there is none.
double StringToFloat(const char* text);
// StringToFloat rounded to single precision, then truncated toward zero;
// 0 when its magnitude is 2147483647 or more.
long StringToLong(const char* text);
int StringToInt(const char* text);
