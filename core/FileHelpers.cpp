/*
 * Holds helpers for file status, notes, time units, text lines, even numbers and log-spaced
 * values, none of which builds on another. The status routine turns a specification into a path
 * and asks the system about it; unit conversion looks both names up in one constant table. Only
 * the directory text and the unit names handed to lists outlive a call.
 */
#include "core/FileHelpers.h"

#include "rw/collstr.h"
#include "rw/filepath.h"
#include "rw/ordcltn.h"
#include "core/xReport.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

long FileSpecStat(const FILE_SPEC* fs, int selector) {
    if (!fs || selector < kStatIsFile || selector > kStatType) return -1;
    // Selector 12 returns this buffer's address, so it has to outlive the call; one buffer per
    // thread keeps threads from overwriting each other's text.
    thread_local char dir[1025];
    if (!xvt_fsys_convert_dir_to_str(&fs->dir, dir, sizeof dir)) return -1;
    const std::size_t nameLength = strnlen(fs->name, sizeof fs->name);
    if (std::strlen(dir) + nameLength >= 1024) return -1;
    const std::string path =
        kst::ResolvePath(std::string(dir) + "\\" + std::string(fs->name, nameLength));
    struct stat st;
    // The file is looked up before the selector is, so even the selectors that return 0 or a text
    // answer −1 when it does not exist.
    if (::stat(path.c_str(), &st) != 0) return -1;
    switch (selector) {
    case kStatIsFile: return S_ISREG(st.st_mode) ? 1 : 0;
    case kStatReadable: return ::access(path.c_str(), R_OK) == 0 ? 1 : 0;
    case kStatWritable: return ::access(path.c_str(), W_OK) == 0 ? 1 : 0;
    case kStatExecutable: return ::access(path.c_str(), X_OK) == 0 ? 1 : 0;
    case kStatIsDirectory: return S_ISDIR(st.st_mode) ? 1 : 0;
    case kStatLinks: return static_cast<long>(st.st_nlink);
    case kStatSize: return static_cast<long>(st.st_size);
    case kStatAccessTime: return static_cast<long>(st.st_atime);
    case kStatModifyTime: return static_cast<long>(st.st_mtime);
    case kStatChangeTime: return static_cast<long>(st.st_ctime);
    case kStatZero: return 0;
    case kStatDirText: return reinterpret_cast<long>(dir);
    case kStatName: return reinterpret_cast<long>(fs->name);
    case kStatType: return reinterpret_cast<long>(fs->type);
    }
    return -1;
}

int ShowNoteOK(const char* text) {
    kst::ReportNote("%s", text ? text : "");
    return 0;
}

namespace {

struct TimeUnit {
    const char* name;
    float seconds;         // the from side is single precision
    double secondsDouble;  // the to side double precision
};

// A month is 30 weeks here (210 days), as the program has always counted.
constexpr TimeUnit kTimeUnits[] = {
    {"nSec", 1e-9f, 1e-9},         {"microsec", 1e-6f, 1e-6}, {"mSec", 0.001f, 0.001},
    {"sec", 1.0f, 1.0},            {"min", 60.0f, 60.0},      {"hour", 3600.0f, 3600.0},
    {"day", 86400.0f, 86400.0},    {"week", 604800.0f, 604800.0},
    {"month", 18144000.0f, 18144000.0},
};

const TimeUnit* findUnit(const RWCString& name) {
    for (const auto& u : kTimeUnits)
        if (name == u.name) return &u;
    return nullptr;
}

} // namespace

void FillTimeUnitList(RWOrdered& list) {
    static RWCollectableString names[] = {"nSec", "microsec", "mSec", "sec", "min",
                                          "hour", "day",      "week", "month"};
    for (auto& n : names) list.append(&n);
}

// Divides the seconds of one unit by those of the other: "hour" to "min" is 3600 / 60 = 60.
float TimeUnitFactor(const RWCString& from, const RWCString& to) {
    const TimeUnit* f = findUnit(from);
    const TimeUnit* t = findUnit(to);
    const double seconds = f ? static_cast<double>(f->seconds) : 1.0;
    return static_cast<float>(t ? seconds / t->secondsDouble : seconds);
}

int ReadTextLine(std::istream& in, RWCString* line) {
    // Works on the stream buffer directly (this reads every text line of the
    // program) and leaves the stream's state as istream::get and peek would.
    using traits = std::char_traits<char>;
    // The true keeps leading blanks in the line; a stream already ended or failed stops here with
    // 0.
    const std::istream::sentry ok(in, true);
    if (!ok) return 0;
    std::streambuf* sb = in.rdbuf();
    for (;;) {
        const int c = sb->sbumpc();
        if (c == traits::eof()) {
            // Characters of a last line without a line end are already in line when this answers
            // 0, so a caller that wants them has to look at the text too.
            in.setstate(std::ios::eofbit | std::ios::failbit);
            return 0;
        }
        if (c == 255) return 0;
        if (c == '\n') return 2;
        if (c == '\r') {
            // Only peeked at, since a character other than LF belongs to the next line.
            const int next = sb->sgetc();
            if (next == '\n') {
                sb->sbumpc();
                return 1;
            }
            // The CR still ended a line, so this call answers 3; the end mark makes the next one
            // answer 0.
            if (next == traits::eof()) in.setstate(std::ios::eofbit);
            return 3;
        }
        if (line) *line += static_cast<char>(c);
    }
}

std::int32_t MakeEven(std::int32_t* value) {
    const std::int32_t before = *value;
    // Adding unsigned avoids signed overflow at the largest value; the test is against 0 because
    // −3 % 2 is −1.
    if (before % 2 != 0)
        *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(before) + 1u);
    return before;
}

void FillLogSpaced(float* data, std::int32_t n, float first, float last) {
    if (!data || n <= 0) return;
    const double lo = std::log10(static_cast<double>(first));
    // Handled apart because the step below divides by n − 1.
    if (n == 1) {
        data[0] = first;
        return;
    }
    // From 1 to 100 with n = 3, lo is 0 and step is 1, giving 1, 10 and 100.
    const double step = (std::log10(static_cast<double>(last)) - lo) / (n - 1);
    for (std::int32_t i = 0; i < n; ++i)
        data[i] = static_cast<float>(std::pow(10.0, lo + i * step));
}
