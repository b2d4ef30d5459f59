// Line and number helpers shared by the readers and writers of the EM system
// descriptor file (.DSC).
//
// The file is text in the code page of the original files: every byte is
// read and written as it is. Lines are written with CR LF on every platform
// and read up to LF, CR or CR LF. Numbers are written and parsed in the C
// locale, floats in the general format with six significant digits.
#pragma once

#include "rw/cstring.h"

#include <cstdint>
#include <iosfwd>
#include <ios>
#include <locale>
#include <vector>

namespace dsc {

// The line end written into every .DSC line.
inline constexpr const char* kEol = "\r\n";
// The rule line between the sections: 57 underscores.
inline constexpr const char* kRule = "_________________________________________________________";

// Reads the next line, bytes as they are, without its line end. A line ends
// at LF, CR, CR LF or the end of the stream. At the end of the stream, with
// nothing left to read, answers the empty string and fails the stream, so
// that a file cut short is noticed by the reader that wanted the line. A
// failed stream reads nothing.
RWCString ReadLine(std::istream& is);

// Reads and drops n lines.
void SkipLines(std::istream& is, int n);

// The text between the last '[' and the last ']' of a line; "---" when the
// line holds no '[' or nothing lies between.
RWCString BracketText(const RWCString& line);

// Reads a row count of a table: a failed or negative count fails the stream
// and answers false.
bool ReadCount(std::istream& is, std::int32_t& n);

// Reads n rows of `width` floats each into `values` (row after row). Rows
// are collected as they are read, so a count larger than the file holds
// costs no more memory than the file itself; answers false (the stream
// failed) when fewer than n rows could be read.
bool ReadRows(std::istream& is, std::int32_t n, int width, std::vector<float>& values);

// A decimal number read through a float and truncated toward zero; a
// magnitude of 2147483647 or more, an empty text or a text that does not
// begin with a number give 0. Independent of the program's locale.
std::int32_t TextToInt(const RWCString& text);

// Converts a stored position (a float holding a whole number) to an int32,
// truncating toward zero; values that do not fit, and not-a-number, give 0.
std::int32_t PositionToInt(float v);

// While alive, the stream formats and parses numbers in the C locale with
// the default general float format of six significant digits; the previous
// locale and format are restored afterwards.
class StreamFormat {
public:
    explicit StreamFormat(std::ios_base& s);
    ~StreamFormat();
    StreamFormat(const StreamFormat&) = delete;
    StreamFormat& operator=(const StreamFormat&) = delete;

private:
    std::ios_base& s_;
    std::locale locale_;
    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
    std::streamsize width_;
};

} // namespace dsc
