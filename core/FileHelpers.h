// Small helpers shared by many parts of the program: the status of the file
// a specification names, a one-button note, time units, a text-line reader
// for every line-end convention, a log-spaced fill and a step to even.
#pragma once

#include "rw/cstring.h"
#include "xvt/xvt_type.h"

#include <cstdint>
#include <iosfwd>

class RWOrdered;

// What FileSpecStat answers, by selector.
enum FileStatSelector {
    kStatIsFile = 1,       // 1 for a regular file, else 0
    kStatReadable = 2,     // 1 when this user may read it
    kStatWritable = 3,     // 1 when this user may write it
    kStatExecutable = 4,   // 1 when this user may execute it
    kStatIsDirectory = 5,  // 1 for a directory
    kStatLinks = 6,        // number of links
    kStatSize = 7,         // size in bytes
    kStatAccessTime = 8,   // time of last access (seconds since 1970)
    kStatModifyTime = 9,   // time of last modification
    kStatChangeTime = 10,  // time of the last status change ("creation")
    kStatZero = 11,        // 0
    kStatDirText = 12,     // address of the directory as text
    kStatName = 13,        // address of the specification's name
    kStatType = 14,        // address of the specification's type
};

// The status of the file directory + "\" + name of the specification, by
// selector (see FileStatSelector). −1 for a null specification, a selector
// outside 1..14, a directory that cannot be converted to text, a path of
// 1024 characters or more, or a file whose status cannot be read. The
// texts of selectors 12 to 14 stay valid until the next call (12) or as
// long as the specification (13, 14).
long FileSpecStat(const FILE_SPEC* fs, int selector);

// Shows the text as a note with the one button "OK"; answers 0.
int ShowNoteOK(const char* text);

// Appends the nine time-unit names "nSec" .. "month" to the list. The
// strings are shared by the whole program: the list must not delete them.
void FillTimeUnitList(RWOrdered& list);
// The factor that converts a time in unit from into unit to; a name that is
// not a unit counts as one second.
float TimeUnitFactor(const RWCString& from, const RWCString& to);

// Reads one line, appending its characters to line when given (line is not
// cleared). Answers 0 at the end of the stream (or a byte 255), 2 after LF,
// 1 after CR LF, 3 after a CR not followed by LF (that character stays
// unread).
int ReadTextLine(std::istream& in, RWCString* line);

// Adds 1 to an odd value; answers the value it had before.
std::int32_t MakeEven(std::int32_t* value);

// Fills data[0..n−1] with n values from first to last spaced evenly on a
// logarithmic scale; both must be positive. One element gets first.
void FillLogSpaced(float* data, std::int32_t n, float first, float last);
// The same for an index-ranged array whose indices run 1..n.
template <class Array> void FillLogSpaced(Array& a, float first, float last) {
    FillLogSpaced(a.GetData(), a.GetLength(), first, last);
}
