// One number formatted with a printf-style format given at run time (the
// formats of bound fields and tables, "%10.4f", "%3d", "%g"). The number is
// passed as the type the format's conversion asks for, so a whole-number
// format given a float, or a float format given a whole number, prints the
// number instead of reading the wrong argument. A format without a number
// conversion (or with more than one) prints its text.
#pragma once

#include "rw/cstring.h"

RWCString FormatNumber(const RWCString& format, long value);
RWCString FormatNumber(const RWCString& format, double value);
