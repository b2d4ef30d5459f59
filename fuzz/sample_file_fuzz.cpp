// Fuzz target: a sample of the survey's ASCII data files as the data format
// card reads it: its first lines for the sample view, then two records of
// numbers after the comment lines. The first two bytes choose the number
// of comment lines and of items per record; the rest is the file. A crash,
// a hang, a line longer than the shown bound or more values than the two
// records hold is a finding.
#include "fuzz/QuietBackend.h"
#include "numeric/FloatMatrix.h"
#include "sysdesc/SampleFile.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kst::fuzz::InstallQuietBackend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int comments = data[0] % 40;
    const int items = 1 + data[1] % 300;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::istringstream shown(text);
    const auto lines = kst::sample::ReadSampleLines(shown);
    if (lines.size() > static_cast<std::size_t>(kst::sample::kMaxShownLines)) std::abort();
    for (const RWCString& line : lines)
        if (line.length() > kst::sample::kMaxShownLineLength) std::abort();

    FloatMatrix values(2, items);
    values.Fill(0.0f);
    std::istringstream records(text);
    const long read = kst::sample::ParseSampleRecords(records, comments, values);
    if (read < 0 || read > 2L * items) std::abort();
    return 0;
}
