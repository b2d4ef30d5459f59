/*
 * Parses a DSC text file line by line into a DescriptorData record. ReadDescriptor makes both
 * domain tables exist and starts a Reader, whose Run loop takes a keyword line, fetches the value
 * line below it and passes both to Handle. Later sections rest on earlier ones: the version picks
 * the layout, the waveform type the domain, the last combination box the slot, and the item and
 * window counts bound the position tables. A warning lets the loop go on, while an error throws
 * Stop, which Run turns into false. Settle runs last and fills in the common slot and combination
 * flags.
 */
#include "apps/taskel1/desc/DscFile.h"

#include "mfc/cstring.h"
#include "mfc/file.h"
#include "mfc/msgbox.h"
#include "rw/cstring.h"
#include "sysdesc/SampleFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/stat.h>

namespace taskel1 {

namespace {

// Numbers are read as in the C locale, whatever the user's.
locale_t CLocale() {
    // Made on the first call and kept until the program ends. Under a locale with a decimal comma,
    // strtod would read 0.5 as 0 and leave ".5" to be taken for the next number.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

// Reads numbers one after the other from a line, each where the previous
// one ended; a number not found consumes nothing.
class NumberCursor {
public:
    // Keeps a bare pointer into the string, so the line must outlive the cursor and stay
    // unchanged. That is why callers hold each row in a named local, or use a temporary within a
    // single expression.
    explicit NumberCursor(const std::string& line) : p_(line.c_str()) {}
    bool Real(double& v) {
        char* end = nullptr;
        const double x = strtod_l(p_, &end, CLocale());
        // An end pointer that has not moved means no number was there; v keeps its old value, so a
        // caller can set a default beforehand.
        if (end == p_) return false;
        v = x;
        p_ = end;
        return true;
    }
    // A whole number, held within 32 bits.
    bool Integer(std::int32_t& v) {
        char* end = nullptr;
        errno = 0;
        const long long x = strtoll_l(p_, &end, 10, CLocale());
        if (end == p_) return false;
        // strtoll itself stops at the 64-bit limits, and the clamp brings the result into 32 bits:
        // 5000000000 becomes 2147483647 instead of wrapping to some other index.
        v = static_cast<std::int32_t>(std::clamp<long long>(x, INT32_MIN, INT32_MAX));
        p_ = end;
        return true;
    }
    // What follows the last number read, used to look for a unit in brackets after the values.
    const char* Rest() const { return p_; }

private:
    const char* p_;
};

// Gives 0 when the line does not begin with a number, so a missing value and a written 0 look the
// same to callers.
std::int32_t IntegerOf(const std::string& line) {
    std::int32_t v = 0;
    NumberCursor(line).Integer(v);
    return v;
}

// Only the beginning has to match, so trailing text is ignored and a shortened prefix such as
// "WAVEFORM NORMALI" covers more than one spelling.
bool StartsWithNoCase(const std::string& line, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return line.size() >= n && strncasecmp(line.c_str(), prefix, n) == 0;
}

// Line ends are left out because RawLine has already removed them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The text after the first "[" up to the first "]" after it; found false
// when there is no "[".
std::string Bracketed(const char* text, bool* found = nullptr) {
    const char* open = std::strchr(text, '[');
    if (found) *found = open != nullptr;
    if (!open) return {};
    const char* close = std::strchr(open + 1, ']');
    // Without a closing bracket the rest of the line is taken: "1.0 [msec] x" gives "msec", while
    // "1.0 [msec" gives "msec" as well.
    return close ? std::string(open + 1, close) : std::string(open + 1);
}

// Each value from 1 to 40 is the place of its keyword in kKeywords plus one, so the two lists must
// be changed together. kEnd has to stay beyond the last table entry, or a keyword would be taken
// for the end of the file.
enum Token {
    kUnrecognised = 0, kFileVersion = 1, kSystemName, kVersion, kDefinedBy, kDateDefined, kTimeScaling,
    kWaveformType, kNormalized, kTxWaveform, kPrimaryField, kAmplitude, kSampling, kFrequencies, kTxGeometry,
    kRxGeometry, kDataFormat, kSampleFile, kCommentLines, kItems, kPosLine, kPosFid, kPosXyz, kPosAltitude,
    kPosInPhase, kPosQuadrature, kPosChannel, kGeosoft, kUserItems, kSummary, kFirstBox = 30, kLastBox = 38,
    kBoxRule = 39, kItemBlock = 40, kEnd = 41
};

// Which waveform type a keyword belongs to; kAny is accepted in both.
enum Domain { kAny, kTime, kFreq };
struct Keyword {
    const char* text;
    Domain domain;
};
// Searched from the top, and the first matching prefix wins. The position gives the token: "+
// TyRz" has index 34, hence token 35, which Handle turns into combination 35 - 30 + 1 = 6. An
// entry put in the middle shifts the tokens after it.
const Keyword kKeywords[] = {
    {"FILE FORMAT VER", kAny},
    {"SYSTEM NAME", kAny},
    {"VERSION", kAny},
    {"DEFINED BY", kAny},
    {"DATE DEFINED", kAny},
    {"TIME SCALING", kAny},
    {"WAVEFORM TYPE", kAny},
    {"WAVEFORM NORMALI", kAny},
    {"TRANSMITTER CURRENT WAVEFORM", kTime},
    {"RECEIVER PRIMARY FIELD", kTime},
    {"AMPLITUDE SCALING", kAny},
    {"RECEIVER SAMPLING", kTime},
    {"FREQUENCIES", kFreq},
    {"TRANSMITTER GEOMETRY", kAny},
    {"RECEIVER GEOMETRY", kAny},
    {"DATA FORMAT", kAny},
    {"Sample file name", kAny},
    {"Number of comment lines", kAny},
    {"Number of items", kAny},
    {"Position (index) of line", kAny},
    {"Position (index) of station (FID)", kAny},
    {"Position (index) of xyz coord", kAny},
    {"Position (index) of flight altitude", kAny},
    {"Position (index) of IN PHASE", kFreq},
    {"Position (index) of QUADRATURE", kFreq},
    {"Position (index) of CHANNEL", kTime},
    {"Geosoft format", kAny},
    {"User defined items", kAny},
    {"TxRx  TxRy", kAny},
    {"+ TxRx", kAny},
    {"+ TxRy", kAny},
    {"+ TxRz", kAny},
    {"+ TyRx", kAny},
    {"+ TyRy", kAny},
    {"+ TyRz", kAny},
    {"+ TzRx", kAny},
    {"+ TzRy", kAny},
    {"+ TzRz", kAny},
    {"++++++++", kAny},
    {"----------", kAny},
};

// Thrown to end the reading after an error that was reported.
struct Stop {};

// Holds the state of one pass over one file. It keeps references to the record, path and line
// counter of the caller, so these must outlive it, and the record changes as the lines are read.
class Reader {
public:
    Reader(DescriptorData& d, const std::string& path, std::int32_t& line) : d_(d), path_(path), line_(line) {}
    bool Run();

private:
    // --- lines ---
    int Get() {
        // Characters put back come out last in, first out, before anything more is taken from the
        // buffer.
        if (pushed_ > 0) return back_[--pushed_];
        if (pos_ == len_) {
            // Once the end has been seen the file is not read again, so repeated calls go on
            // giving -1.
            if (eof_) return -1;
            len_ = file_.Read(buffer_, sizeof buffer_);
            pos_ = 0;
            if (len_ == 0) {
                eof_ = true;
                return -1;
            }
        }
        // The cast keeps byte 0xFF at 255, distinct from the -1 that marks the end.
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    // The end marker is not stored, since Get will return it again by itself. At most two
    // characters may be waiting, which is what RawLine needs after CR CR.
    void Unget(int c) {
        if (c >= 0) back_[pushed_++] = c;
    }
    // The next physical line, cut at kMaxLineLength; false at the end.
    bool RawLine(std::string& text);
    // The next line that is not a comment, without its leading blanks; false at the end of the
    // file.
    bool ReadLine(std::string& text);
    int ReadKeyword();
    // The next significant line; at the end "Unexpected EOF".
    std::string NextLine() {
        std::string text;
        if (!ReadLine(text)) Error("Unexpected EOF");
        return text;
    }

    // --- messages ---
    void Report(const std::string& message) {
        const std::string text = mfc::FormatC("%s\nat line %d of %s", message.c_str(), static_cast<int>(line_),
                                              path_.c_str());
        mfc::AfxMessageBox(text.c_str());
    }
    // Does not return, so code after a call may rely on the tested value being there. Run catches
    // the Stop.
    [[noreturn]] void Error(const std::string& message) {
        Report(message);
        throw Stop{};
    }

    // --- sections ---
    void Handle(int token, const std::string& v);
    // From version 8 on, sections belong to a combination box that has to come first. Without one
    // this only warns, and the data goes into slot 0.
    void CombinationCheck() {
        if (d_.version >= 8 && slot_ == 0) Report("Warning: VERSION 8 transmitter/receiver comb. not yet seen");
    }
    void Amplitude(const std::string& v);
    void Windows(const std::string& v);
    void Frequencies(const std::string& v);
    void Geometry(const std::string& v, bool transmitter);
    void PositionTable(int token, const std::string& v);
    void OldUserItems(const std::string& v);
    void ItemBlock(std::string v);
    void SampleFile(const std::string& v);
    void OldPosition(const std::string& v, std::int32_t& field, const char* tooBig, const char* ignored);
    void Settle();
    // A count below 1 is reported and becomes 0, so the caller's row loop simply does not run; the
    // table's heading line is still expected.
    std::int32_t Count(const std::string& v, const char* tooFew) {
        std::int32_t n = IntegerOf(v);
        if (n < 1) {
            Report(tooFew);
            n = std::max(n, 0);
        }
        return n;
    }

    DescriptorData& d_;
    const std::string& path_;
    std::int32_t& line_;
    mfc::CFile file_;
    char buffer_[65536];
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    int back_[2] = {};
    int pushed_ = 0;
    // Slot that receives amplitudes, windows, frequencies and geometry. It stays 0 until a
    // combination box is met and then holds until the next box.
    int slot_ = 0;
    // Window or frequency counts announced by the summary, at index 1 to 9, kept to be compared
    // with the tables that follow.
    std::int32_t summary_[kSlots] = {};
    // Transmitter and receiver axes (x, y, z) named in the geometry sections; Settle turns them
    // into combinations for versions below 8.
    bool txAxis_[3] = {}, rxAxis_[3] = {};
};

// False only when nothing at all is left, so a last line without a line end is still delivered,
// and a file that ends in a line end yields no extra empty line.
bool Reader::RawLine(std::string& text) {
    text.clear();
    int c = Get();
    if (c < 0) return false;
    while (c >= 0 && c != '\n' && c != '\r') {
        // Characters beyond the limit are read but dropped, so the cut line still counts once. A
        // NUL becomes a blank because the number and prefix tests work on C strings and would stop
        // there.
        if (text.size() < kMaxLineLength) text.push_back(c == 0 ? ' ' : static_cast<char>(c));
        c = Get();
    }
    if (c == '\r') {
        // CR, CR LF and CR CR LF end one line; after CR CR without LF the
        // second CR ends the next (empty) line.
        const int next = Get();
        if (next == '\r') {
            const int after = Get();
            if (after != '\n') {
                // Put back in reverse order, so that the CR is read first and then the character
                // after it.
                Unget(after);
                Unget('\r');
            }
        } else if (next != '\n') {
            Unget(next);
        }
    }
    return true;
}

// Skipped comment lines are counted too, which keeps the numbers in messages true to the file. An
// empty line is returned, not skipped, because it may be the value of a text field.
bool Reader::ReadLine(std::string& text) {
    for (;;) {
        if (!RawLine(text)) return false;
        ++line_;
        std::size_t b = 0;
        while (b < text.size() && IsBlank(text[b])) ++b;
        text.erase(0, b);
        // Leading blanks are already gone here, so an indented comment is recognised as well.
        if (!text.empty() && (text[0] == '_' || text[0] == ';' || text[0] == '#')) continue;
        return true;
    }
}

int Reader::ReadKeyword() {
    std::string text;
    if (!ReadLine(text)) return kEnd;
    for (int i = 0; i < static_cast<int>(std::size(kKeywords)); ++i) {
        if (!StartsWithNoCase(text, kKeywords[i].text)) continue;
        const Domain dom = kKeywords[i].domain;
        // A keyword of the other domain is treated as unknown, judged by the waveform type read so
        // far. The WAVEFORM TYPE section must therefore stand before the sections that depend on
        // it.
        if ((dom == kTime && d_.waveformType != 1) || (dom == kFreq && d_.waveformType != 2)) return kUnrecognised;
        return i + 1;
    }
    return kUnrecognised;
}

// A file that does not exist counts as success and leaves the record alone. The end of the file is
// accepted only where a keyword is expected; inside a section NextLine makes it an error. After an
// error Settle is not run.
bool Reader::Run() {
    mfc::CFileException e;
    if (!file_.Open(path_.c_str(), mfc::CFile::modeRead | mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary, &e)) {
        const char* reason = "\rcould not be opened (reason unknown)";
        switch (e.m_cause) {
        case mfc::CFileException::fileNotFound: return true; // a new descriptor under that name
        case mfc::CFileException::badPath: reason = "\ris an invalid file name or the drive/path does not exist"; break;
        case mfc::CFileException::tooManyOpenFiles: reason = "\r- too many files already open"; break;
        // Access denied can have several causes, so the file's status is looked up to give the
        // user a more exact reason.
        case mfc::CFileException::accessDenied: {
            mfc::CFileStatus st;
            if (!mfc::CFile::GetStatus(path_.c_str(), st))
                reason = "\rdoes not exist";
            else if (st.m_attribute & mfc::CFile::directory)
                reason = "\ris a directory";
            else if (st.m_attribute & (mfc::CFile::hidden | mfc::CFile::system | mfc::CFile::volume))
                reason = "\ris a special file";
            else
                reason = "\rcannot be used (reason unknown)";
            break;
        }
        case mfc::CFileException::hardIO: reason = "\r- hardware error"; break;
        case mfc::CFileException::sharingViolation:
        case mfc::CFileException::lockViolation: reason = "\ris in use"; break;
        default: break;
        }
        mfc::AfxMessageBox((path_ + reason).c_str());
        return false;
    }
    line_ = 0;
    try {
        for (int token = ReadKeyword(); token != kEnd; token = ReadKeyword()) {
            if (token == kUnrecognised) {
                // Only this line is dropped. The next one is tried as a keyword in its turn, so
                // the value below an unknown keyword will normally be reported too.
                Report("Warning: unrecognised line ignored");
                continue;
            }
            // These lines stand alone; fetching a value here would swallow the next keyword line.
            if (token == kDataFormat || token == kBoxRule) continue;
            Handle(token, NextLine());
        }
        Settle();
    } catch (const Stop&) {
        // Abort closes the file without throwing, unlike Close, so no second exception can arise
        // here.
        file_.Abort();
        return false;
    } catch (mfc::CFileException* ex) {
        // MFC throws its file exceptions by pointer, and whoever catches one must release it with
        // Delete.
        ex->Delete();
        file_.Abort();
        mfc::AfxMessageBox((path_ + "\r- hardware error").c_str());
        return false;
    }
    file_.Abort();
    return true;
}

// v is the line below the keyword. Sections that span more lines fetch the rest themselves and
// must stop exactly at their last line, or the loop in Run would take data for keywords.
void Reader::Handle(int token, const std::string& v) {
    switch (token) {
    case kFileVersion: {
        double version = 0.0;
        // A line without a number leaves 0, which then falls under the early version warning.
        // Version 5 sets the common flag at once, so that PositionTable sizes its tables from slot
        // 0; 9 up to but not including 10 passes silently.
        NumberCursor(v).Real(version);
        d_.version = version;
        if (version < 5)
            Report("Warning: this early version DSC file may be incompatible");
        else if (version < 6)
            d_.combination[0] = 1;
        else if (version < 9)
            Report("Warning: unknown DSC file version\rmay not be handled correctly");
        else if (version >= 10)
            Report("Warning: DSC file version greater than 9\rand may not be handled correctly");
        break;
    }
    case kSystemName: d_.systemName = v; break;
    case kVersion: d_.systemVersion = v; break;
    case kDefinedBy: d_.definedBy = v; break;
    case kDateDefined: d_.dateDefined = v; break;
    case kTimeScaling: {
        NumberCursor n(v);
        // A number that is not found consumes nothing, so when the first value is missing the
        // second is tried at the same place, fails too, and both become 1.0.
        if (!n.Real(d_.halfPeriodReal)) {
            Report("Warning: first time scaling value not found");
            d_.halfPeriodReal = 1.0;
        }
        if (!n.Real(d_.halfPeriodNominal)) {
            Report("Warning: 2nd time scaling value not found");
            d_.halfPeriodNominal = 1.0;
        }
        bool found = false;
        std::string units = Bracketed(n.Rest(), &found);
        d_.timeUnits = found ? units : "sec";
        break;
    }
    case kWaveformType:
        if (StartsWithNoCase(v, "halfperio")) {
            d_.waveformType = 1;
            if (!d_.pTime) d_.pTime = std::make_unique<TimeDomainData>();
            // Only the half-period form has this extra line, with the time and an optional unit.
            // The unit is checked against the one from TIME SCALING but not stored.
            const std::string next = NextLine();
            NumberCursor n(next);
            if (!n.Real(d_.pTime->halfPeriod)) Error("Halfperiod time not found");
            bool found = false;
            const std::string units = Bracketed(n.Rest(), &found);
            if (found && strcasecmp(units.c_str(), d_.timeUnits.c_str()) != 0)
                Report("Warning: time units don't match those of time scaling");
        } else if (StartsWithNoCase(v, "freq")) {
            d_.waveformType = 2;
            if (!d_.pFreq) d_.pFreq = std::make_unique<FreqDomainData>();
        } else {
            Error("Invalid waveform type");
        }
        break;
    case kNormalized: d_.normalizedBy = v; break;
    case kTxWaveform:
        if (v != "undefined") Error("Transmitter current waveform not supported");
        CombinationCheck();
        break;
    case kPrimaryField:
        CombinationCheck();
        d_.pTime->primaryField = v;
        break;
    case kAmplitude: Amplitude(v); break;
    case kSampling: Windows(v); break;
    case kFrequencies: Frequencies(v); break;
    case kTxGeometry: Geometry(v, true); break;
    case kRxGeometry: Geometry(v, false); break;
    case kSampleFile: SampleFile(v); break;
    case kCommentLines: d_.commentLines = IntegerOf(v); break;
    case kItems: d_.itemsPerRecord = IntegerOf(v); break;
    case kPosLine:
        OldPosition(v, d_.posLine, "Warning: line index too big", "Warning: VERSION 5 line index info ignored");
        break;
    case kPosFid:
        OldPosition(v, d_.posFid, "Warning: FID index too big", "Warning: VERSION 5 FID index info ignored");
        break;
    case kPosXyz:
        // Versions 5 to below 8 give positions in single records like this one, while the dashed
        // item block names them one by one. An index above the number of items per record is set
        // to 0, so that number must have been read before.
        if (d_.version >= 5 && d_.version < 8) {
            NumberCursor n(v);
            if (!n.Integer(d_.posX)) Error("X coord. channel not found");
            if (!n.Integer(d_.posY)) Error("Y coord. channel not found");
            if (!n.Integer(d_.posZTopo)) Error("Z coord. channel not found");
            if (d_.posX > d_.itemsPerRecord) {
                d_.posX = 0;
                Report("Warning: X coord. index too big");
            }
            if (d_.posY > d_.itemsPerRecord) {
                d_.posY = 0;
                Report("Warning: Y coord. index too big");
            }
            if (d_.posZTopo > d_.itemsPerRecord) {
                d_.posZTopo = 0;
                Report("Warning: Z coord. channel too big");
            }
        } else {
            Report("Warning: VERSION 5 xyz index record ignored");
        }
        break;
    case kPosAltitude:
        OldPosition(v, d_.posAltitude, "Warning: altitude field too big",
                    "Warning: VERSION 5 altitude index info ignored");
        break;
    case kPosInPhase:
    case kPosQuadrature:
    case kPosChannel: PositionTable(token, v); break;
    case kGeosoft: d_.geosoft = IntegerOf(v) != 0 ? 1 : 0; break;
    case kUserItems: OldUserItems(v); break;
    case kSummary: {
        if (d_.version < 6) Report("Warning: VERSION 8 transmitter/receiver summary ignored");
        NumberCursor n(v);
        // Nine counts in the order TxRx to TzRz, all of them required; an absent combination needs
        // a written 0.
        for (int k = 1; k <= kCombinations; ++k)
            if (!n.Integer(summary_[k])) Error("T/R window/freq count not found");
        break;
    }
    case kItemBlock: ItemBlock(v); break;
    default:
        if (token >= kFirstBox && token <= kLastBox) {
            if (d_.version < 6) Report("Warning: VERSION 8 transmitter/receiver combination ignored");
            if (v != "++++++++") Report("Warning: ++++++++ expected after transmitter/receiver combination");
            // The nine box tokens follow each other in slot order: token 30 is TxRx and slot 1,
            // token 38 is TzRz and slot 9.
            const int k = token - kFirstBox + 1;
            d_.combination[k] = 1;
            slot_ = k;
        }
        break;
    }
}

// Stores one index from a version 5 to 7 record, using the same limit as the xyz record; in other
// versions the field keeps its value and only the given message appears.
void Reader::OldPosition(const std::string& v, std::int32_t& field, const char* tooBig, const char* ignored) {
    if (d_.version >= 5 && d_.version < 8) {
        field = IntegerOf(v);
        if (field > d_.itemsPerRecord) {
            Report(tooBig);
            field = 0;
        }
    } else {
        Report(ignored);
    }
}

// In the frequency domain the section ends with its two numbers. In the time domain it goes on
// with a point count, a heading that starts with TIME and one row per point, so all of these are
// read here.
void Reader::Amplitude(const std::string& v) {
    CombinationCheck();
    const int s = slot_;
    NumberCursor n(v);
    if (d_.IsFrequencyDomain()) {
        if (!n.Real(d_.pFreq->nominalAmplitude[s])) {
            Report("Warning: nominal amplitude value not found");
            d_.pFreq->nominalAmplitude[s] = 1.0e6;
        }
        if (!n.Real(d_.pFreq->realAmplitude[s])) {
            Report("Warning: real amplitude value not found");
            d_.pFreq->realAmplitude[s] = 1.0;
        }
        return;
    }
    TimeDomainData& t = *d_.pTime;
    if (!n.Real(t.nominalAmplitude[s])) {
        Report("Warning: nominal amplitude value not found");
        t.nominalAmplitude[s] = 1.0;
    }
    if (!n.Real(t.realAmplitude[s])) {
        Report("Warning: real amplitude value not found");
        t.realAmplitude[s] = 1.0;
    }
    // The unit is searched for in the whole line, and without a bracket it becomes empty.
    t.amplitudeUnits[s] = Bracketed(v.c_str());
    const std::int32_t count = Count(NextLine(), "Warning: too few waveform points");
    if (!StartsWithNoCase(NextLine(), "TIME")) Error("Expected waveform points table");
    // The table grows as its lines are read: a count is no promise.
    std::vector<WaveformPoint>& points = t.waveform[s];
    points.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string row = NextLine();
        NumberCursor r(row);
        WaveformPoint p;
        if (!r.Real(p.time)) Error("Waveform time value not found");
        if (!r.Real(p.current)) Error("Waveform current value not found");
        if (!r.Real(p.error)) p.error = 0.0;
        points.push_back(p);
    }
    if (count >= 1) t.waveformName[s] = "Current";
}

// Replaces the windows of the current slot. The row count comes from this section itself; a
// different count in the summary only draws a warning. PositionTable later takes its number of
// rows from the windows stored here.
void Reader::Windows(const std::string& v) {
    CombinationCheck();
    const int s = slot_;
    const std::int32_t count = Count(v, "Warning: too few receiver windows");
    if (d_.version >= 8 && s > 0 && count != summary_[s])
        Report("Warning: window count does not match previous T/R sepc");
    if (!StartsWithNoCase(NextLine(), "START")) Error("Expected receiver windows table");
    std::vector<ReceiverWindow>& windows = d_.pTime->windows[s];
    windows.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string row = NextLine();
        NumberCursor r(row);
        ReceiverWindow w;
        if (!r.Real(w.start)) Error("First window value not found");
        if (!r.Real(w.end)) Error("Second window value not found");
        // The weight is optional and counts as 1 when left out.
        if (!r.Real(w.weight)) w.weight = 1.0;
        windows.push_back(w);
    }
}

// The frequency counterpart of Windows, but the rows follow the count directly, without a heading
// line. A missing second number gives 1.0.
void Reader::Frequencies(const std::string& v) {
    CombinationCheck();
    const int s = slot_;
    const std::int32_t count = Count(v, "Warning: too few frequencies");
    if (d_.version >= 8 && s > 0 && count != summary_[s])
        Report("Warning: frequency count does not match previous T/R sepc");
    std::vector<FrequencyEntry>& list = d_.pFreq->frequencies[s];
    list.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string row = NextLine();
        NumberCursor r(row);
        FrequencyEntry f;
        if (!r.Real(f.frequency)) Error("Frequency value not found");
        if (!r.Real(f.txAngle)) f.txAngle = 1.0;
        list.push_back(f);
    }
    if (count >= 1) d_.pFreq->waveformName[s] = "Current";
}

// The transmitter section of a slot must come before its receiver section, because the receiver is
// stored relative to it: transmitter z 120 and receiver z 70 give rxDZ -50.
void Reader::Geometry(const std::string& v, bool transmitter) {
    CombinationCheck();
    const int s = slot_;
    if (!StartsWithNoCase(v, "moving dipol"))
        Error(transmitter ? "Only moving dipole Tx supported" : "Only moving dipole Rx supported");
    bool* axes = transmitter ? txAxis_ : rxAxis_;
    std::string line = NextLine();
    const char* letters[3] = {"x", "y", "z"};
    // Each axis takes two lines, its letter and a vector that is not used. Any axis may be absent,
    // but those present must come in the order x, y, z, since a letter already passed is not tried
    // again.
    for (int a = 0; a < 3; ++a) {
        if (strcasecmp(line.c_str(), letters[a]) == 0) {
            axes[a] = true;
            NextLine(); // the direction vector
            line = NextLine();
        }
    }
    if (!StartsWithNoCase(line, "XYZ pos")) Error(transmitter ? "Expected Tx coordinates" : "Expected Rx coordinates");
    const std::string values = NextLine();
    NumberCursor n(values);
    double x = 0, y = 0, z = 0;
    if (!n.Real(x)) Error(transmitter ? "Tx X coord. not found" : "Rx X coord. not found");
    if (!n.Real(y)) Error(transmitter ? "Tx Y coord. not found" : "Rx Y coord. not found");
    if (!n.Real(z)) Error(transmitter ? "Tx Z coord. not found" : "Rx Z coord. not found");
    if (transmitter) {
        d_.txX[s] = x;
        d_.txY[s] = y;
        d_.txZ[s] = z;
    } else {
        // The file holds the receiver's absolute position; the record its
        // offset from the transmitter.
        d_.rxDX[s] = x - d_.txX[s];
        d_.rxDY[s] = y - d_.txY[s];
        d_.rxDZ[s] = z - d_.txZ[s];
    }
}

// Fills one table for all nine combinations, one row per window or frequency and one column per
// combination. The windows or frequencies and the items per record must have been read first, as
// they set the number of rows and the largest valid position.
void Reader::PositionTable(int token, const std::string& v) {
    const bool channel = token == kPosChannel;
    if (!StartsWithNoCase(v, "channel") && (channel || !StartsWithNoCase(v, "freq")))
        Error(token == kPosInPhase     ? "Expected in phase positions table"
              : token == kPosQuadrature ? "Expected quadrature positions table"
                                        : "Expected channel positions table");
    const char* kind = token == kPosInPhase ? "in phase" : token == kPosQuadrature ? "quadrature" : "channel";
    auto table = [&](int k) -> std::vector<std::int32_t>& {
        if (token == kPosInPhase) return d_.pFreq->inPhasePos[k - 1];
        if (token == kPosQuadrature) return d_.pFreq->quadraturePos[k - 1];
        return d_.pTime->channelPos[k - 1];
    };
    auto countOf = [&](int slot) {
        return static_cast<std::int32_t>(channel ? d_.pTime->windows[slot].size()
                                                 : d_.pFreq->frequencies[slot].size());
    };
    std::int32_t rows = 0;
    for (int k = 1; k <= kCombinations; ++k) {
        // With the common flag set, all nine tables take the size of slot 0; otherwise each
        // follows its own slot, so an absent combination with no windows gets an empty table.
        // Entries that still fit are kept.
        const std::int32_t n = countOf(d_.combination[0] ? 0 : k);
        table(k).resize(static_cast<std::size_t>(n), 0);
        rows = std::max(rows, n);
    }
    if (d_.combination[0]) rows = countOf(0);
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::string row = NextLine();
        NumberCursor n(row);
        std::int32_t number = 0;
        if (!n.Integer(number)) Error("Channel number not found");
        // A gap forward is accepted: with 5 rows, a 4 where 3 was expected moves r to 4, row 3
        // keeps its entries, and reading goes on with 5. A repeated, smaller or too large number
        // ends the reading.
        if (number != r) {
            Report("Incorrect channel number found");
            if (number > r && number <= rows)
                r = number;
            else
                throw Stop{};
        }
        // The second column is read only to move past it to the nine positions.
        std::int32_t unused = 0;
        if (!n.Integer(unused)) {
            if (token == kPosInPhase) Error("Error in channel positions");
            Report("Error in channel positions");
        }
        for (int k = 1; k <= kCombinations; ++k) {
            std::string name = CombinationName(k);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::int32_t value = 0;
            if (!n.Integer(value)) {
                Report("Error in " + name + " " + kind + " position");
                continue;
            }
            std::vector<std::int32_t>& t = table(k);
            // Tables may differ in length, for example 20 windows for TxRx and 15 for TzRz. The
            // value has to be taken from the row before this test, or the later columns would
            // shift by one.
            if (r > static_cast<std::int32_t>(t.size())) continue;
            if (value < 0 || value > d_.itemsPerRecord) {
                Report(name + " " + kind + " position invalid");
                value = 0;
            }
            // Rows are numbered from 1, table entries from 0.
            t[static_cast<std::size_t>(r - 1)] = value;
        }
    }
}

// Each line is split from its end: "Mag 12" gives the name "Mag" and position 12, with the single
// character before the digits dropped. A line without final digits is kept whole as a name with
// position 0, and an item out of range is kept too, each with a warning.
void Reader::OldUserItems(const std::string& v) {
    if (d_.version < 5 || d_.version >= 8) Report("Warning: VERSION 5 style user index info");
    std::int32_t count = IntegerOf(v);
    if (count < 0) count = 0;
    d_.userItems.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::string line = NextLine();
        while (!line.empty() && IsBlank(line.back())) line.pop_back();
        std::size_t digits = line.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits - 1]))) --digits;
        UserItem item;
        if (digits == line.size()) {
            item.name = Trim(line);
            d_.userItems.push_back(item);
            Report("Warning: Invalid user defined value");
            continue;
        }
        // The name stands before the character in front of the digits.
        if (digits == 0) Error("Empty user defined item");
        item.name = Trim(line.substr(0, digits - 1));
        if (item.name.empty()) Error("Empty user defined item");
        NumberCursor(line.substr(digits)).Integer(item.position);
        d_.userItems.push_back(item);
        if (item.position > d_.itemsPerRecord || item.position < 1) Report("Warning: Invalid user defined value");
    }
}

// v starts as the first line below the opening dashes and is replaced by each next line until the
// closing dashes; without them the end of the file is an error. Columns count from the first
// character that is not blank.
void Reader::ItemBlock(std::string v) {
    while (v.compare(0, 10, "----------") != 0) {
        // The name fills 13 columns and the position follows; a longer
        // name (no blank in its 14th column) runs to its first blank.
        std::size_t nameEnd = std::min<std::size_t>(13, v.size());
        // "magnetometer_1 12" has a 1 in its 14th column, so the name runs on to the blank and the
        // position is 12, where a cut at column 13 would have read 1.
        if (v.size() > 13 && !IsBlank(v[13])) {
            nameEnd = 13;
            while (nameEnd < v.size() && !IsBlank(v[nameEnd])) ++nameEnd;
        }
        const std::string name = Trim(v.substr(0, nameEnd));
        std::int32_t position = 0;
        NumberCursor(v.substr(nameEnd)).Integer(position);
        // The whole entry is dropped, so neither a standard field nor the user list receives it.
        if (position > d_.itemsPerRecord) {
            Report("Warning: line index too big");
        } else {
            struct Field {
                const char* name;
                std::int32_t* field;
            };
            const Field fields[] = {
                {"line", &d_.posLine},         {"FID", &d_.posFid},           {"east", &d_.posX},
                {"north", &d_.posY},           {"z_topo", &d_.posZTopo},      {"altitude", &d_.posAltitude},
                {"Rx_pitch", &d_.posRxPitch},  {"Rx_roll", &d_.posRxRoll},    {"Rx_yaw", &d_.posRxYaw},
                {"Tx_pitch", &d_.posTxPitch},  {"Tx_roll", &d_.posTxRoll},    {"Tx_yaw", &d_.posTxYaw},
            };
            bool known = false;
            // Names must match exactly, including case: "FID" sets posFid, while "fid" becomes a
            // user item.
            for (const Field& f : fields)
                if (name == f.name) {
                    *f.field = position;
                    known = true;
                    break;
                }
            if (!known) d_.userItems.push_back(UserItem{name, position});
        }
        v = NextLine();
    }
}

// An empty name leaves the stored one as it is. The path found for this computer serves only the
// check below; the record keeps the text as written in the file.
void Reader::SampleFile(const std::string& v) {
    if (v.empty()) return;
    // The name is looked up as written, else beside the descriptor; a name
    // that names no file here is kept all the same (the survey's files may
    // live on another computer).
    std::string folder;
    const std::size_t slash = path_.find_last_of("/\\");
    if (slash != std::string::npos) folder = path_.substr(0, slash);
    const std::string host = kst::sample::SamplePathOnHost(RWCString(v), RWCString(folder));
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0)
        Report("Warning: data format sample file does not exist");
    else if (S_ISDIR(st.st_mode))
        Report("Warning: data format sample file is a directory");
    else if (!S_ISREG(st.st_mode))
        Report("Warning: data format sample file is a special file");
    d_.sampleFileName = v;
}

// From version 8 on, the first combination present is copied to slot 0 and the others are compared
// with it. If all agree, the common flag is set, which also happens with a single combination or
// none. Older files hold their data in slot 0, and it is copied out to the combinations their axes
// form.
void Reader::Settle() {
    const bool freq = d_.IsFrequencyDomain();
    if (d_.version >= 8) {
        bool first = true, same = true;
        for (int k = 1; k <= kCombinations; ++k) {
            if (!d_.combination[k]) continue;
            if (first) {
                CopySlot(d_, k, 0, freq);
                first = false;
            } else if (!SameSlot(d_, k, 0, freq)) {
                same = false;
            }
        }
        if (same) d_.combination[0] = 1;
        return;
    }
    d_.combination[0] = 1;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (txAxis_[a] && rxAxis_[b]) {
                // Gives the slot order TxRx to TzRz: transmitter z (2) with receiver x (0) is 3 *
                // 2 + 0 + 1 = 7, TzRx.
                const int k = 3 * a + b + 1;
                d_.combination[k] = 1;
                CopySlot(d_, 0, k, freq);
            }
}

} // namespace

bool ReadDescriptor(DescriptorData& d, const std::string& path, std::int32_t& line) {
    // Both tables are created whatever the file's domain, since the reader uses them without
    // testing for null and the waveform type is not yet known.
    if (!d.pTime) d.pTime = std::make_unique<TimeDomainData>();
    if (!d.pFreq) d.pFreq = std::make_unique<FreqDomainData>();
    // Allocated on the heap because the reader carries a 64 KB buffer, which would be a heavy load
    // on the stack.
    auto reader = std::make_unique<Reader>(d, path, line);
    return reader->Run();
}

} // namespace taskel1
