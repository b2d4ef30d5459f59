/*
 * Loads the settings text from the start-up folder, holds its values while the program runs and
 * writes them back when the settings object is destroyed. Reader walks the sections in file order,
 * stores each value and records which stretch of the text it came from and which slot it fills. On
 * writing, fileText copies the text as it was read and puts slotText's current values into those
 * stretches, so lines the program does not know survive. Without a file, sectionText supplies
 * every section. One shared object serves the free functions, between CreateSettings and
 * DeleteSettings; LaunchEditor can change the editor command that is saved with it.
 */
#include "core/xIniSettings.h"

#include "core/xWorkerPool.h"

#include "core/FileChoice.h"
#include "core/PathHelpers.h"
#include "core/xDoc.h"
#include "core/xReport.h"
#include "rw/filepath.h"
#include "numeric/xNumStr.h"
#include "rw/regexp.h"
#include "win32/win32.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Numbers in the settings file read as the program's number strings do.
double toFloat(const RWCString& text) { return StringToFloat(text.data()); }
std::int32_t toInt(const RWCString& text) { return StringToInt(text.data()); }

// A word of the file and the value it stands for. The tables serve writing only; Reader compares
// the words itself, so a new word has to be added in both places.
struct Word {
    const char* word;
    std::int32_t value;
};
constexpr Word kColours[] = {{"WHITE", static_cast<std::int32_t>(kIniWhite)},
                             {"BLUE", static_cast<std::int32_t>(kIniBlue)},
                             {"GRAY", static_cast<std::int32_t>(kIniGray)},
                             {"GREEN", static_cast<std::int32_t>(kIniGreen)},
                             {"LTGRAY", static_cast<std::int32_t>(kIniLtGray)}};
// The values have a gap (there is no 3), so slotText searches by value and does not use the value
// as an index.
constexpr Word kOrders[] = {{"LINE_LOCATION_FROM_ORIGIN", 0},
                            {"INCREASING_LINE_NUMBER", 1},
                            {"DECREASING_LINE_NUMBER", 2},
                            {"INCREASING_OFFSET", 4}};

// The keys are both matched on reading and written out as they stand. Changing one character makes
// existing files fail at that key.
const char* kColourKey = "Unresolved Color(WHITE,BLUE,GRAY,GREEN,LTGRAY)=";
const char* kExtensionKey = "Default filename extension for CDI ASCII file (DOC)=";
const char* kInspectKey = "Inspect input for correct amplitudes scale (Yes,No)=";
const char* kDeviationKey = "Acceptable amplitude scale deviation level=";
const char* kDbUserKey = "Geosoft database user=";
const char* kFamilyKey = "Font Family(SYSTEM,COURIER,HELVETICA,TIMES)=";
const char* kStyleKey = "Font Style(NONE,BOLD,ITALIC)=";
const char* kSizeKey = "Font Size=";
const char* kOrderKey =
    "Lines Order(LINE_LOCATION_FROM_ORIGIN,DECREASING_LINE_NUMBER,INCREASING_LINE_NUMBER,INCREASING_OFFSET)=";
const char* kThreadsKey = "Threads=";
const char* kThinKey = "ThinSheet(TxRx,..,TzRz)=";
const char* kHalfKey = "HalfSpace(TxRx,..,TzRz)=";
const char* kTausKey = "Number_of_extra_taus=";

// The settings file as a text document whose body is written by the
// settings object.
class SettingsDoc : public xDoc {
public:
    // The body runs inside Store, when the output stream exists; whatever it captures must live
    // until Store returns.
    explicit SettingsDoc(std::function<void(std::ostream&)> body) : body_(std::move(body)) { SetBinary(0); }
    SettingsDoc() { SetBinary(0); }
    bool Write() override {
        if (body_) body_(*GetStream());
        return true;
    }

private:
    std::function<void(std::ostream&)> body_;
};

// Runs in the start-up folder and returns to the current one afterwards.
class InStartupFolder {
public:
    // The order matters: the current folder is saved before the change, and startup_ is asked for
    // after it, when the current folder is the start-up folder.
    InStartupFolder() {
        saved_ = xvt_fsys_get_dir(&dir_) != FALSE;
        xvt_fsys_set_dir_startup();
        xvt_fsys_get_dir(&startup_);
    }
    ~InStartupFolder() {
        // Goes back only when the first query succeeded; otherwise dir_ holds no folder to return
        // to.
        if (saved_) xvt_fsys_set_dir(&dir_);
    }
    // A copy would restore the folder a second time, at the end of its own life.
    InStartupFolder(const InStartupFolder&) = delete;
    InStartupFolder& operator=(const InStartupFolder&) = delete;
    const DIRECTORY& folder() const { return startup_; }

private:
    DIRECTORY dir_;
    DIRECTORY startup_;
    bool saved_ = false;
};

std::unique_ptr<xIniSettings>& settings() {
    static std::unique_ptr<xIniSettings> s;
    return s;
}

} // namespace

// --- reading ------------------------------------------------------------------------

class xIniSettings::Reader {
public:
    // Binds a reference to the input stream, so the document must already be open;
    // xIniSettings::Read checks this first.
    Reader(xDoc& doc, xIniSettings& s) : doc_(doc), in_(*doc.GetInStream()), s_(s) {}

    // The results are ignored on purpose of the walk: a section that fails has reported itself,
    // and the next one searches on from where the stream stands.
    void run() {
        editor();
        projects();
        cdi();
        system();
        approx();
        dynamic();
    }

private:
    // The next non-empty line among at most ten; the position before it is
    // remembered so that a section that fails can give the line back.
    RWCString next() {
        lastLine_ = doc_.TellG();
        RWCString line;
        for (int i = 0; i < 10; ++i) {
            lineStart_ = doc_.TellG();
            line = doc_.ReadLine();
            if (!line.isNull() || in_.fail()) break;
        }
        lineEnd_ = doc_.TellG();
        return line;
    }

    // The last line read was understood and is written back as the slot.
    void took(Slot slot) { s_.understood_.push_back({lineStart_, lineEnd_, slot}); }

    // The sections in their order in the file.
    static int sectionIndex(const char* header) {
        // The index is also the place in sectionFound_ and the case number in sectionText, so the
        // three must keep the same order. findSection uses the answer unchecked; its header must
        // be one of these.
        static const char* const kHeaders[] = {"[EDITOR]", "[PROJECTS]", "[CDI]",
                                               "[SYSTEM]", "[APPROX]",   "[DYNAMIC CONTROLS]"};
        for (int i = 0; i < kSections; ++i)
            if (std::strcmp(kHeaders[i], header) == 0) return i;
        return -1;
    }

    void back(long pos) {
        // The state is cleared first because a seek on a failed stream does nothing.
        doc_.ClearState();
        doc_.SeekG(pos);
    }

    // Searches forward only and skips every line that is not the header, so a missing section uses
    // up the rest of the file. Trailing blanks after the header are accepted, leading ones are
    // not.
    bool findSection(const char* header) {
        for (;;) {
            RWCString line = next();
            if (in_.fail()) {
                kst::ReportError("WARNING: Initialization file is incorrect in %s.", header);
                return false;
            }
            if (strip(line, RWCString::trailing) == header) {
                s_.sectionFound_[sectionIndex(header)] = true;
                return true;
            }
        }
    }

    // The value after the key on the next line; on a missing key the error
    // and the line given back.
    // The line is taken for the slot (none: kept as it is).
    bool key(const char* key, const char* errorFormat, RWCString& value, const Slot* slot) {
        RWCString line = next();
        if (!line.contains(key)) {
            kst::ReportError(errorFormat, key);
            // Giving the line back lets the next search see it, which matters when it is already
            // the next section's header. The caller leaves its section here, so the keys after the
            // missing one keep their values and get no span.
            back(lastLine_);
            return false;
        }
        std::size_t n = std::char_traits<char>::length(key);
        value = line(n, line.length() - std::min(n, line.length()));
        if (slot) took(*slot);
        return true;
    }
    bool key(const char* k, const char* errorFormat, RWCString& value, Slot slot) {
        return key(k, errorFormat, value, &slot);
    }

    bool editor() {
        RWCString v;
        if (!findSection("[EDITOR]")) return false;
        if (!key("Name=", "WARNING: Initialization file is incorrect in [EDITOR]\n%s.", v, Slot::Name)) return false;
        // The command lives in a static of its own, not in the settings object; without this line
        // in the file its built-in value stays.
        EditorCommand() = v;
        return true;
    }

    bool projects() {
        if (!findSection("[PROJECTS]")) return false;
        // The list is written back right after the header, in place of the
        // entries that were read.
        s_.understood_.push_back({lineEnd_, lineEnd_, Slot::Projects});
        RWCRegexp entry("Project[1-9]=");
        for (;;) {
            // A file that ends right after the entries is a complete list, not an error.
            if (!in_.good()) return true;
            long here = doc_.TellG();
            RWCString line = next();
            if (in_.fail()) return false;
            if (line.contains("[")) {
                // The header of the next section ends the list and is given back so that cdi() can
                // find it.
                back(here);
                return true;
            }
            std::size_t len = 0;
            // len receives the length of the matched text: for "Project1=C:\a.prj" it is 9, and
            // the path is what follows from there.
            if (entry.index(line, &len) == RW_NPOS) {
                kst::ReportError("WARNING: Initialization file is incorrect in [PROJECTS]\nProject#=.");
                back(lastLine_);
                return false;
            }
            // The list is kept at five entries, also when the file holds more.
            if (s_.projects_.entries() < kMaxProjects)
                s_.projects_.insert(new RWCollectableString(line(len, line.length() - std::min(len, line.length()))));
            // Entries beyond the limit are dropped as well, so the next write removes them from
            // the file.
            took(Slot::DropLine);
        }
    }

    bool cdi() {
        const char* err = "WARNING: Initialization file is incorrect in [CDI]\n%s.";
        RWCString v;
        if (!findSection("[CDI]")) return false;
        if (!key(kColourKey, err, v, Slot::Colour)) return false;
        // Blue stands for any word not matched exactly below, and the next write then puts BLUE in
        // the file.
        s_.unresolvedColor_ = kIniBlue;
        if (v == "WHITE") s_.unresolvedColor_ = kIniWhite;
        else if (v == "GRAY") s_.unresolvedColor_ = kIniGray;
        else if (v == "LTGRAY") s_.unresolvedColor_ = kIniLtGray;
        else if (v == "GREEN") s_.unresolvedColor_ = kIniGreen;
        if (!key(kExtensionKey, err, v, Slot::Extension)) return false;
        s_.cdiExtension_ = v;
        if (!key(kInspectKey, err, v, Slot::Inspect)) return false;
        // Case does not matter here, unlike for the other words; anything but "yes" switches the
        // inspection off.
        s_.inspectAmplitudes_ = toLower(v) == "yes" ? 1 : 0;
        if (!key(kDeviationKey, err, v, Slot::Deviation)) return false;
        s_.deviationLevel_ = static_cast<float>(toFloat(v));
        // The database user came later: a file without it is not at fault,
        // the key is written after the deviation level.
        const long after = lineEnd_;
        const long here = doc_.TellG();
        RWCString line = next();
        if (!in_.fail() && line.contains(kDbUserKey)) {
            const std::size_t n = std::char_traits<char>::length(kDbUserKey);
            const RWCString user = strip(line(n, line.length() - n), RWCString::trailing);
            s_.databaseUser_ = user.isNull() ? RWCString("SUPER") : user;
            took(Slot::DbUser);
        } else {
            // Also clears the failure when the file ended here. The empty span that follows
            // replaces nothing and only adds the line.
            back(here);
            s_.understood_.push_back({after, after, Slot::DbUser});
        }
        return true;
    }

    bool system() {
        const char* err = "WARNING: Initialization file is incorrect in [Font]\n%s.";
        RWCString v;
        if (!findSection("[SYSTEM]")) return false;
        if (!key(kFamilyKey, err, v, Slot::Family)) return false;
        // An unknown family counts as the system font. The names kept here are lower case;
        // slotText turns them back into the file's words.
        s_.font_.SetFamily("system");
        if (v == "TIMES") s_.font_.SetFamily("times");
        else if (v == "HELVETICA") s_.font_.SetFamily("helvetica");
        else if (v == "COURIER") s_.font_.SetFamily("courier");
        if (!key(kStyleKey, err, v, Slot::Style)) return false;
        s_.font_.SetStyle(v == "BOLD" ? 1 : (v == "ITALIC" ? 2 : 0));
        if (!key(kSizeKey, err, v, Slot::Size)) return false;
        std::int32_t size = toInt(v);
        // A size outside 4 to 19 becomes 12, so "Font Size=24" reads as 12 and is written back as
        // 12.
        s_.font_.SetSize(size >= 4 && size <= 19 ? size : 12);
        if (!key(kOrderKey, "WARNING: Initialization file is incorrect in [Line Order]\n%s.", v, Slot::Order)) return false;
        // 0 is LINE_LOCATION_FROM_ORIGIN, which therefore needs no test of its own and also serves
        // for unknown words.
        s_.linesOrder_ = 0;
        if (v == "DECREASING_LINE_NUMBER") s_.linesOrder_ = 2;
        else if (v == "INCREASING_LINE_NUMBER") s_.linesOrder_ = 1;
        else if (v == "INCREASING_OFFSET") s_.linesOrder_ = 4;
        // The number of threads the steps compute on may follow; the line
        // is kept as it is, without it the machine's cores are used.
        s_.threads_ = 0;
        const long here = doc_.TellG();
        RWCString line = next();
        if (!in_.fail() && line.contains(kThreadsKey)) {
            const std::size_t n = std::char_traits<char>::length(kThreadsKey);
            s_.threads_ = std::max<std::int32_t>(0, toInt(line(n, line.length() - n)));
        } else {
            // The line belongs to whatever comes next, usually a blank line or [APPROX], and is
            // read again by the next search.
            back(here);
        }
        // Reached only when the four keys above were read; otherwise the worker pool keeps the
        // setting it had. A negative number has become 0 by now.
        kst::SetWorkerThreadsSetting(s_.threads_);
        return true;
    }

    bool coefficients(FloatArray& a, Slot slot) {
        const long begin = doc_.TellG();
        // Reads by white space, not by line, so the nine numbers may be spread over several lines.
        for (int id = 101; id <= 109; ++id) in_ >> a(id);
        if (!in_.good()) return false;
        // The span ends right after the ninth number. The line break behind it stays in the text,
        // which is why slotText writes these rows without one.
        s_.understood_.push_back({begin, doc_.TellG(), slot});
        return true;
    }

    bool approx() {
        const char* err = "WARNING: Initialization file is incorrect in [APPROX]\n%s.";
        RWCString v;
        if (!findSection("[APPROX]")) return false;
        // The null slot leaves the key line untouched; only the row of numbers on the lines after
        // it is replaced.
        if (!key(kThinKey, err, v, nullptr) || !coefficients(s_.thinSheet_, Slot::ThinRow)) return false;
        if (!key(kHalfKey, err, v, nullptr) || !coefficients(s_.halfSpace_, Slot::HalfRow)) return false;
        if (!key(kTausKey, err, v, Slot::Taus)) return false;
        s_.extraTaus_ = toInt(v);
        return in_.good();
    }

    bool dynamic() {
        const char* err = "WARNING: Initialization file is incorrect in [DYNAMIC CONTROLS]\n%s.";
        RWCString v;
        if (!findSection("[DYNAMIC CONTROLS]")) return false;
        if (!key("Title=", err, v, Slot::Title)) return false;
        s_.user_.title = v;
        // An empty title means there is no user command: the Command line is not looked for and
        // stays in the file as it is.
        if (v.isNull()) return true;
        if (!key("Command=", err, v, Slot::Command)) return false;
        s_.user_.command = v;
        return in_.good();
    }

    xDoc& doc_;
    std::istream& in_;
    xIniSettings& s_;
    // The positions set by next(): where the skipped blank lines began, where the line itself
    // begins, and the place after its end. With a one-byte blank line at 100 and "Name=x" plus its
    // line break at 101, they are 100, 101 and 108.
    long lastLine_ = 0;
    long lineStart_ = 0;
    long lineEnd_ = 0;
};

// --- the settings object ------------------------------------------------------

xIniSettings::xIniSettings() : thinSheet_(101, 109), halfSpace_(101, 109) {
    // These defaults come before Read, so that they hold when there is no file and give way to the
    // rows of a file that has them.
    thinSheet_(107) = 4.0f;
    thinSheet_(109) = 3.0f;
    halfSpace_(107) = 2.5f;
    halfSpace_(109) = 1.5f;
    Read();
}

xIniSettings::~xIniSettings() {
    // Written before the list is emptied, since slotText still needs the entries. The list holds
    // plain pointers, so its objects have to be destroyed explicitly.
    Write();
    projects_.clearAndDestroy();
}

// Leaves one of three states for the writing side: no file (both flags false), a file that could
// not be opened (unreadable_), or a file whose text is held (haveFile_).
bool xIniSettings::Read() {
    InStartupFolder where;
    SettingsDoc doc;
    doc.SetFile(fileName_, &where.folder(), RWCString());
    haveFile_ = unreadable_ = false;
    original_.clear();
    understood_.clear();
    std::fill(std::begin(sectionFound_), std::end(sectionFound_), false);
    struct stat st{};
    // Asked before opening because OpenForInput warns about a missing file, which is normal on a
    // first start.
    if (::stat(kst::ResolvePath(doc.GetFullPath().str()).c_str(), &st) != 0) return false;   // none yet
    // One that is there but cannot be read has been reported by name; it
    // is not replaced by the defaults.
    if (!doc.OpenForInput() || !doc.GetInStream()) {
        unreadable_ = true;
        return false;
    }
    Reader(doc, *this).run();
    // The reader stops anywhere, often at the end with a failed stream, so the state is cleared
    // before going back to 0.
    doc.ClearState();
    doc.SeekG(0);
    // The spans are positions in this text, so it is taken whole from position 0; the buffer
    // iterator, unlike >>, skips no white space.
    original_.assign(std::istreambuf_iterator<char>(*doc.GetInStream()), std::istreambuf_iterator<char>());
    doc.Close();
    haveFile_ = true;
    return true;
}

// Gives the text that replaces a span. Slots for whole lines end with a line break because their
// spans include it.
std::string xIniSettings::slotText(Slot slot) const {
    std::ostringstream os;
    switch (slot) {
    case Slot::Name: os << "Name=" << EditorCommand() << "\n"; break;
    case Slot::Projects: {
        int i = 0;
        for (RWCollectable* p : projects_) {
            auto* s = dynamic_cast<RWCollectableString*>(p);
            if (!s) continue;
            // Numbers are given afresh in list order, so after a reordering the first entry is
            // again Project1.
            os << "Project" << kst::Format("%1d=", ++i) << static_cast<const RWCString&>(*s) << "\n";
        }
        break;
    }
    // The empty text removes the line from the file.
    case Slot::DropLine: break;
    case Slot::Colour: {
        // Used when the colour matches no entry of the table.
        const char* colour = "WHITE";
        for (const Word& w : kColours)
            if (static_cast<COLOR>(w.value) == unresolvedColor_) colour = w.word;
        os << kColourKey << colour << "\n";
        break;
    }
    case Slot::Extension: os << kExtensionKey << cdiExtension_ << "\n"; break;
    case Slot::Inspect: os << kInspectKey << (inspectAmplitudes_ ? "Yes" : "No") << "\n"; break;
    // The stream writes six significant digits by default, so 0.1234567 goes out as 0.123457; the
    // coefficient rows are written the same way.
    case Slot::Deviation: os << kDeviationKey << deviationLevel_ << "\n"; break;
    case Slot::DbUser: os << kDbUserKey << databaseUser_ << "\n"; break;
    case Slot::Family: {
        const RWCString& f = font_.GetFamily();
        os << kFamilyKey
           << (f == "times" ? "TIMES" : f == "helvetica" ? "HELVETICA" : f == "courier" ? "COURIER" : "SYSTEM") << "\n";
        break;
    }
    case Slot::Style:
        os << kStyleKey << (font_.GetStyle() == 0 ? "NONE" : font_.GetStyle() == 2 ? "ITALIC" : "BOLD") << "\n";
        break;
    case Slot::Size: os << kSizeKey << font_.GetSize() << "\n"; break;
    case Slot::Order: {
        // An order outside the table leaves the value empty, which reads back as 0.
        const char* order = "";
        for (const Word& w : kOrders)
            if (w.value == linesOrder_) order = w.word;
        os << kOrderKey << order << "\n";
        break;
    }
    case Slot::ThinRow:
    case Slot::HalfRow: {
        const FloatArray& a = slot == Slot::ThinRow ? thinSheet_ : halfSpace_;
        for (int id = 101; id <= 109; ++id) os << (id > 101 ? " " : "") << a(id);
        break;
    }
    case Slot::Taus: os << kTausKey << extraTaus_ << "\n"; break;
    case Slot::Title: os << "Title=" << user_.title << "\n"; break;
    case Slot::Command: os << "Command=" << user_.command << "\n"; break;
    }
    return os.str();
}

// The complete text of a section, for a new file or one that lacks it. The case numbers follow
// sectionIndex. No Threads line is written, so it exists only where someone has added it.
std::string xIniSettings::sectionText(int section) const {
    switch (section) {
    case 0: return "[EDITOR]\n" + slotText(Slot::Name) + "\n";
    case 1: return "[PROJECTS]\n" + slotText(Slot::Projects) + "\n";
    case 2:
        return "[CDI]\n" + slotText(Slot::Colour) + slotText(Slot::Extension) + slotText(Slot::Inspect) +
               slotText(Slot::Deviation) + slotText(Slot::DbUser) + "\n";
    case 3:
        return "[SYSTEM]\n" + slotText(Slot::Family) + slotText(Slot::Style) + slotText(Slot::Size) +
               slotText(Slot::Order) + "\n";
    case 4:
        // The rows carry no line break of their own, so it is added here.
        return std::string("[APPROX]\n") + kThinKey + "\n" + slotText(Slot::ThinRow) + "\n" + kHalfKey + "\n" +
               slotText(Slot::HalfRow) + "\n" + slotText(Slot::Taus);
    default: return "[DYNAMIC CONTROLS]\n" + slotText(Slot::Title) + slotText(Slot::Command) + "\n";
    }
}

std::string xIniSettings::fileText() const {
    std::string out;
    if (!haveFile_) {
        for (int i = 0; i < kSections; ++i) out += sectionText(i);
        return out;
    }
    // What was understood takes the current values; everything between
    // stays as it was.
    std::size_t at = 0;
    // The spans were recorded in file order, and the loop relies on it. Take "[PROJECTS]" with its
    // break (11 bytes), then "Project1=a" (bytes 11 to 22), and a list that is now b, a. Span
    // 11-11 inserts Project1=b and Project2=a, span 11-22 drops the old line, and copying goes on
    // from 22.
    for (const Span& span : understood_) {
        // Negative positions count as 0 and those past the end as the end; append would throw on a
        // start beyond the text.
        const std::size_t begin = std::min(static_cast<std::size_t>(std::max(span.begin, 0L)), original_.size());
        const std::size_t end = std::min(static_cast<std::size_t>(std::max(span.end, 0L)), original_.size());
        // A span that overlaps one already replaced, or runs backwards, is left out. One that
        // starts exactly at the last end is allowed, as the project list needs.
        if (begin < at || end < begin) continue;
        out.append(original_, at, begin - at);
        out += slotText(span.slot);
        at = end;
    }
    out.append(original_, at, std::string::npos);
    // Sections the file lacks are added at its end; one that is there
    // where the reader did not look for it stays as it is.
    for (int i = 0; i < kSections; ++i) {
        if (sectionFound_[i]) continue;
        const std::string section = sectionText(i);
        // The first line of the section text is its header, searched for anywhere in the text that
        // was read.
        const std::string header = section.substr(0, section.find('\n'));
        if (original_.find(header) != std::string::npos) continue;
        // Keeps an added header from being joined to a last line that has no line break.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += '\n';
        out += section;
    }
    return out;
}

bool xIniSettings::Write() {
    // A file that is there but could not be opened is left alone; writing would replace it by
    // defaults.
    if (unreadable_) return false;
    InStartupFolder where;
    // The text is built only when Store calls the body. It starts from the text of the last Read,
    // so changes made to the file by others since then are overwritten.
    SettingsDoc doc([this](std::ostream& os) { os << fileText(); });
    doc.SetFile(fileName_, &where.folder(), RWCString());
    return doc.Store();
}

void xIniSettings::AddRecentProject(const RWCString& path) {
    RWCollectableString probe(path);
    // Compares by text, so the probe on the stack finds an equal entry; it is never put into the
    // list.
    std::size_t at = projects_.index(&probe);
    if (at != RW_NPOS) {
        // The same object moves to the front, so nothing is created or deleted and the list keeps
        // its length.
        projects_.insertAt(0, projects_.removeAt(at));
        return;
    }
    projects_.insertAt(0, new RWCollectableString(path));
    // removeLast hands the object back, so it is deleted here. With a limit of five, adding f to
    // a, b, c, d, e gives f, a, b, c, d. One removal is enough because reading observes the limit
    // too.
    if (projects_.entries() > kMaxProjects) delete projects_.removeLast();
}

void xIniSettings::RunUserCommand(const RWCString& title) {
    // A title other than the stored one does nothing.
    if (title == user_.title) LaunchEditor(user_.command);
}

// --- the one object -------------------------------------------------------------

xIniSettings* GetSettings() { return settings().get(); }

void CreateSettings() {
    // A second call keeps the existing object. The constructor reads the file, and until it
    // returns GetSettings still answers null.
    if (!settings()) settings() = std::make_unique<xIniSettings>();
}

// Destroying the object writes the file; afterwards GetSettings and GetRecentProjects answer null
// until CreateSettings runs again.
void DeleteSettings() { settings().reset(); }

// The list belongs to the settings object, so the pointer must not be kept past DeleteSettings.
RWOrdered* GetRecentProjects() { return settings() ? &settings()->GetRecentProjects() : nullptr; }

void AddRecentProject(const RWCString& path) {
    if (settings()) settings()->AddRecentProject(path);
}

void AddRecentProjectSpec(const FILE_SPEC& spec) {
    char dir[513];
    // When the folder cannot be turned into text, the bare file name is recorded.
    RWCString path = xvt_fsys_convert_dir_to_str(&spec.dir, dir, sizeof dir) ? RWCString(dir) + "\\" : RWCString();
    AddRecentProject(path + spec.name);
}

// Answers a reference through which the reader and LaunchEditor set the command; slotText saves it
// as the Name line.
RWCString& EditorCommand() {
    static RWCString command = "taskel400.exe ";
    return command;
}

// --- starting programs ------------------------------------------------------------

void LaunchEditor(const RWCString& command, const RWCString& argument) {
    std::vector<std::string> argv = kst::win32::SplitCommandLine(command.view());
    // Added after the splitting, so an argument with blanks stays one word.
    if (!argument.isNull()) argv.push_back(argument.str());
    // An empty command is treated like a program that was not found, which leads to the question
    // below.
    unsigned r = argv.empty() ? kst::win32::kFileNotFound : kst::win32::StartProgram(argv);
    // Only a missing program or path goes on to the selection; a start that worked, or failed for
    // another reason, ends here.
    if (r != kst::win32::kFileNotFound && r != kst::win32::kPathNotFound) return;

    xvt_scr_beep();
    if (kst::Ask("Yes", "No", nullptr, "Select the module to execute?") != 0) return;
    FILE_SPEC fs;
    xvt_fsys_get_default_dir(&fs.dir);
    SetFileSpecType(&fs, "EXE");
    if (kst::ChooseFile(&fs, "Module Selection", true) != kFileDialogChosen) return;
    char dir[1025];
    RWCString path = xvt_fsys_convert_dir_to_str(&fs.dir, dir, sizeof dir) ? RWCString(dir) : RWCString();
    AddTrailingBackslash(path);
    path += fs.name;
    // A path with blanks is quoted so that it stays one word of the command.
    bool blanks = path.contains(" ") || path.contains("\t");
    // The choice becomes the editor command for later calls and is saved with the settings. C:\My
    // Tools\ed.exe is stored inside quotes, since SplitCommandLine would otherwise cut it at the
    // blank.
    EditorCommand() = (blanks ? "\"" + path + "\"" : path) + " ";
    // Passed as a ready list of one word, so the path needs no quotes here.
    kst::win32::StartProgram({path.str()});
}
