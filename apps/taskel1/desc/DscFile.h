// The .DSC file as taskel1 reads and writes it.
//
// The reader is forgiving and line-oriented: any version is read (other
// than 9 and 5 with a warning), every message names its line as
// "%s\nat line %d of %s", messages that begin with "Warning:" let the
// reading go on. The writer always writes version 9 with CR LF line ends,
// through the replacing writer: a failure leaves the old file whole.
// Messages go to the framework's message box (mfc/msgbox.h).
#pragma once

#include "apps/taskel1/desc/DescriptorData.h"

#include <cstdint>
#include <string>

namespace taskel1 {

// Lines are cut after this many characters (the rest of the physical line
// is skipped and it counts as one line).
inline constexpr std::size_t kMaxLineLength = 4095;

// Reads the file over d (callers set up a new descriptor first). True when
// the file was read to its end or does not exist (d untouched); false after
// an error, with d partly filled. line holds the number of the last line
// read.
bool ReadDescriptor(DescriptorData& d, const std::string& path, std::int32_t& line);

// The file's text as WriteDescriptor writes it.
std::string FormatDescriptor(const DescriptorData& d);

// Writes the file; false after the message `File "%s"` with the reason.
bool WriteDescriptor(const DescriptorData& d, const std::string& path);

} // namespace taskel1
