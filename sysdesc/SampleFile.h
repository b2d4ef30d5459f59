// Reading a sample of the survey's ASCII data files, for defining their
// data format: the first lines as text to look at, and the first data
// records as numbers. Both read any bytes without trusting them: a line is
// kept only up to a bounded length, however long it runs, and the numbers
// stop at the first token that is not one.
#pragma once

#include "rw/cstring.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class FloatMatrix;

namespace kst::sample {

// At most this many lines of a sample are shown.
inline constexpr int kMaxShownLines = 50;
// A shown line is cut after this many characters.
inline constexpr std::size_t kMaxShownLineLength = 1024;
// The most items per record whose sample values (two records) are held.
inline constexpr std::int32_t kMaxItemsPerRecord = 1 << 20;

// The host path of a sample file name as a descriptor stores it: as
// written when it names a file, otherwise the name's last part in the
// descriptor's folder (empty: none).
std::string SamplePathOnHost(const RWCString& name, const RWCString& descriptorFolder);

// The next line of the stream (it ends at CR, LF, CR LF or the end of the
// stream, which is not part of it), keeping at most maxLength characters
// of it; NULs and other control characters but the tab become blanks.
// False at the end of the stream when no character was left.
bool ReadBoundedLine(std::istream& is, RWCString& line, std::size_t maxLength);

// The first lines of the stream, at most maxLines, each as ReadBoundedLine
// keeps it.
std::vector<RWCString> ReadSampleLines(std::istream& is, int maxLines = kMaxShownLines,
                                       std::size_t maxLength = kMaxShownLineLength);

// Drops commentLines lines (fewer at the end of the stream), then reads
// floats into values row by row and column by column, whatever the line
// ends; an unreadable token or the end of the stream stops the reading and
// the remaining cells keep their contents. Answers how many were read.
long ParseSampleRecords(std::istream& is, std::int32_t commentLines, FloatMatrix& values);

} // namespace kst::sample
