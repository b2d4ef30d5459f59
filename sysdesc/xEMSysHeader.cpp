/*
 * Reads and writes the header section of a .DSC file as caption lines followed by value lines, and
 * turns its time unit into seconds for the time scaling. The waveform type steers both directions:
 * it decides whether a half-period line follows, so reading takes the type before it reaches that
 * line. Unit lookup runs from word to table index to seconds, and the list of unit words shares
 * its order with that table. Reading relies on the fixed order of the captions; only the last one
 * is compared with its expected text.
 */
#include "sysdesc/xEMSysHeader.h"

#include "sysdesc/DscText.h"

#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "core/xReport.h"

#include <cctype>
#include <istream>
#include <iterator>
#include <string_view>
#include <ostream>

namespace {

const char* const kFrequencyDomain = "frequency domain";
const char* const kNormalizedCaption = "WAVEFORM NORMALIZED BY";

// The rows of kUnits must stand in the order of TimeUnitWords(), because TimeUnitIndex returns a
// row number that callers use as an index into that list. A unit added to one belongs at the same
// place in the other.
struct UnitSeconds {
    const char* word;
    double seconds;
};
// A "month" is thirty weeks in the stored files' convention.
const UnitSeconds kUnits[] = {
    {"nSec", 1e-9}, {"microsec", 1e-6}, {"mSec", 1e-3},  {"sec", 1.0},           {"min", 60.0},
    {"hour", 3600.0}, {"day", 86400.0}, {"week", 604800.0}, {"month", 18144000.0},
};

const RWOrdered& MakeList(std::initializer_list<const char*> words) {
    auto* list = new RWOrdered; // process-wide, lives until the program ends
    for (const char* w : words) list->insert(new RWCollectableString(w));
    return *list;
}

} // namespace

const RWOrdered& xEMSysHeader::TimeUnitWords() {
    static const RWOrdered& l = MakeList(
        {"nSec", "microsec", "mSec", "sec", "min", "hour", "day", "week", "month"});
    return l;
}
const RWOrdered& xEMSysHeader::WaveformTypeWords() {
    static const RWOrdered& l = MakeList({"transient", "halfperiod", kFrequencyDomain});
    return l;
}
const RWOrdered& xEMSysHeader::AmplitudeKindWords() {
    static const RWOrdered& l =
        MakeList({"undefined", "nominal", "averaged", "calibrated", "other"});
    return l;
}
const RWOrdered& xEMSysHeader::NormalizationWords() {
    static const RWOrdered& l = MakeList({"total field", "component"});
    return l;
}

xEMSysHeader::xEMSysHeader() = default;
xEMSysHeader::xEMSysHeader(const xEMSysHeader& o) = default;
xEMSysHeader::~xEMSysHeader() = default;

// Unlike the copy constructor, which also takes the two amplitude kinds, this leaves the target's
// own kinds in place.
xEMSysHeader& xEMSysHeader::operator=(const xEMSysHeader& o) {
    if (this == &o) return *this;
    realHalfPeriod_ = o.realHalfPeriod_;
    nominalHalfPeriod_ = o.nominalHalfPeriod_;
    halfPeriodCopy_ = o.halfPeriodCopy_;
    timeUnit_ = o.timeUnit_;
    waveformType_ = o.waveformType_;
    normalization_ = o.normalization_;
    systemName_ = o.systemName_;
    version_ = o.version_;
    definedBy_ = o.definedBy_;
    dateDefined_ = o.dateDefined_;
    return *this;
}

bool xEMSysHeader::IsFrequencyDomain() const { return waveformType_ == kFrequencyDomain; }

bool xEMSysHeader::IsNormalizedByComponent() const {
    return !IsFrequencyDomain() && normalization_ == "component";
}

int xEMSysHeader::TimeUnitIndex(const RWCString& unit) {
    const std::string_view word = unit.view();
    // The length check comes first so that b[i] stays in range. The casts matter because tolower
    // is undefined for a negative char, which "\xB5" is where char is signed.
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    // "\xB5sec": the micro sign as one byte, as code page 1252 has it.
    if (same(word, "\xB5sec")) return 1;
    for (std::size_t i = 0; i < std::size(kUnits); ++i)
        if (same(word, kUnits[i].word)) return static_cast<int>(i);
    return -1;
}

double xEMSysHeader::SecondsPerUnit(const RWCString& unit) {
    const int i = TimeUnitIndex(unit);
    return i < 0 ? 1.0 : kUnits[i].seconds;
}

float xEMSysHeader::TimeFactor() const {
    // With nominal half period 1, real half period 12.5 and unit "mSec" this is 1 / (0.001 x 12.5)
    // = 80 nominal units per second.
    return static_cast<float>(nominalHalfPeriod_ /
                              (SecondsPerUnit(timeUnit_) * static_cast<double>(realHalfPeriod_)));
}

std::ostream& operator<<(std::ostream& os, const xEMSysHeader& h) {
    dsc::StreamFormat fmt(os);
    const char* eol = dsc::kEol;
    os << "SYSTEM NAME" << eol << h.systemName_ << eol;
    os << "VERSION" << eol << h.version_ << eol;
    os << "DEFINED BY" << eol << h.definedBy_ << eol;
    os << "DATE DEFINED" << eol << h.dateDefined_ << eol;
    os << "TIME SCALING" << eol;
    os << h.nominalHalfPeriod_ << "  " << h.realHalfPeriod_ << "   [" << h.timeUnit_ << "]" << eol;
    os << "WAVEFORM TYPE" << eol << h.waveformType_ << eol;
    if (!h.IsFrequencyDomain())
        os << h.halfPeriodCopy_ << "   [" << h.timeUnit_ << "]" << eol;
    os << kNormalizedCaption << eol << h.normalization_ << eol;
    return os;
}

std::istream& operator>>(std::istream& is, xEMSysHeader& h) {
    dsc::StreamFormat fmt(is);
    dsc::ReadLine(is); // "SYSTEM NAME"
    // The pointers follow the order of the texts in the file. The loop's last caption read is
    // "TIME SCALING", which leaves the stream at the two numbers.
    RWCString* texts[] = {&h.systemName_, &h.version_, &h.definedBy_, &h.dateDefined_};
    for (RWCString* t : texts) {
        *t = dsc::ReadLine(is);
        dsc::ReadLine(is); // the next caption
    }
    is >> h.nominalHalfPeriod_ >> h.realHalfPeriod_;
    h.timeUnit_ = dsc::BracketText(dsc::ReadLine(is));
    dsc::ReadLine(is); // "WAVEFORM TYPE"
    h.waveformType_ = dsc::ReadLine(is);
    if (!h.IsFrequencyDomain()) {
        // The stored number is read only to move past it; the real half period takes its place
        // below, in the frequency domain too.
        float copy = 0.0f;
        is >> copy;
        dsc::ReadLine(is);
    }
    h.halfPeriodCopy_ = h.realHalfPeriod_;
    // A header written before the normalisation existed goes on with the
    // next section: its first line is given back to the stream.
    std::istream::pos_type before = is.tellg();
    RWCString caption = dsc::ReadLine(is);
    if (!is) return is;
    // Without the caption the normalisation keeps the value it had before the read, which is
    // "total field" in a fresh header.
    if (caption != kNormalizedCaption) {
        kst::ReportNote("Old system descriptor, will be updated to support waveform normalization.");
        if (before != std::istream::pos_type(-1)) is.seekg(before);
    } else {
        h.normalization_ = dsc::ReadLine(is);
    }
    return is;
}
