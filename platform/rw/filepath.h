// Resolving file names written on another system.
//
// Project files, settings and parameter files written on Windows name paths
// with "\" and without regard to case. Every place that opens, tests or
// removes a file by name passes the name through ResolvePath first, so both
// separators work and a name that differs from the file on disk only in
// case still finds it. It lives at the bottom of the platform layer so that
// RWFile and everything above can use it.
#pragma once

#include <string>
#include <string_view>

namespace kst {

// The path with every "\" turned into "/". When that names nothing, each
// component that does not exist as written is looked up in its folder
// without regard to (ASCII) case; the first match in byte order wins. From
// the first component that cannot be found on, the rest is kept as written,
// so a file about to be created keeps its name in a resolved folder. A path
// that exists as written is returned unchanged apart from the separators.
std::string ResolvePath(std::string_view path);

// True for "\" and "/", the two separators a path may use.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace kst
