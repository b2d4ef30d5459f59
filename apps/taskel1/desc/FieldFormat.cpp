/*
 * Matches the columns of a sample data file with the fields of a descriptor. The FormatGrid
 * carries the shared state: row 0 holds the name assigned to each column and the rows from 1 on
 * show lines of the sample file. ParseExampleFile fills the grid and adjusts the entered settings,
 * CheckFields judges the names taken from row 0, and StoreFormat turns them into 1-based column
 * positions, which ShowStoredAssignment puts back as names. Names are the only link between these
 * steps, so the spellings in FieldList, kFixed and ChannelOf have to agree. CompletenessProblems
 * stands apart and lists what a descriptor still lacks.
 */
#include "apps/taskel1/desc/FieldFormat.h"

#include "apps/taskel1/desc/DscFile.h"
#include "mfc/cstring.h"
#include "mfc/file.h"
#include "mfc/msgbox.h"
#include "rw/cstring.h"
#include "sysdesc/SampleFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace taskel1 {

namespace {

// The names offered for a column. Each must match a kFixed name letter for letter, except "z
// (ASL)", which has no field there and which StoreFormat keeps as a user item.
const char* const kFixedChoices[] = {"line",     "FID",     "east",   "north",    "z (topo)", "altitude", "z (ASL)",
                                     "Rx_pitch", "Rx_roll", "Rx_yaw", "Tx_pitch", "Tx_roll",  "Tx_yaw"};

// Narrower than IsSpace on purpose of use: records are split at blanks and tabs only, while Trim
// and the clean-up of user names treat every white space character alike.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The cast is needed because isspace is undefined for negative values, which a plain char above
// 127 can have.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The whole number at the start of the text (after blanks), as the C
// library's atoi reads it but held within 32 bits; 0 when there is none.
std::int32_t LeadingNumber(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long v = 0;
    // Holding v at INT32_MAX after each digit keeps the next multiplication far inside 64 bits,
    // however long the digit string is. "99999999999" gives 2147483647, and with a minus sign
    // -2147483647, so the final cast cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<long long>(v * 10 + (*p - '0'), INT32_MAX);
    return static_cast<std::int32_t>(negative ? -v : v);
}

int Axis(char c) { return c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : -1; }

// The combination 1..9 whose label starts the text at pos, 0 for none.
int LabelAt(const std::string& s, std::size_t pos) {
    // Labels are four characters long, as in "TxRx". The length test also keeps compare from
    // throwing when pos lies past the end of the text.
    if (s.size() < pos + 4) return 0;
    for (int k = 1; k <= kCombinations; ++k)
        if (s.compare(pos, 4, CombinationName(k)) == 0) return k;
    return 0;
}

// A channel name: its combination (0 when the text is not one) and its
// number after "[" (-1 when missing).
struct Channel {
    int k = 0;
    int number = -1;
    char kind = 0;   // 'I', 'Q' or 0 (time domain)
};
// Reads "TxRx[12]" as k 1, number 12 in the time domain and "I TzRy[3]" as k 8, number 3, kind 'I'
// in the frequency domain. In the frequency domain a label without the "I " or "Q " in front is
// not a channel, so k stays 0.
Channel ChannelOf(const std::string& s, bool freqDomain) {
    Channel c;
    std::size_t at = 0;
    if (freqDomain) {
        if (s.size() < 2 || (s[0] != 'I' && s[0] != 'Q') || s[1] != ' ') return c;
        c.kind = s[0];
        at = 2;
    }
    c.k = LabelAt(s, at);
    // A label with no digit straight after the bracket still counts as a channel, with number -1.
    // CheckFields can then report it, where k = 0 would let it pass as a user's own name.
    if (c.k && s.size() > at + 5 && s[at + 4] == '[' && std::isdigit(static_cast<unsigned char>(s[at + 5])))
        c.number = LeadingNumber(s.c_str() + at + 5);
    return c;
}

// The fixed fields by their names in the assignment row.
struct Fixed {
    const char* name;
    std::int32_t DescriptorData::*field;
};
// Ties each name to the member that stores its column, so that storing and showing can loop over
// one table. ShowStoredAssignment picks entries by index, so a change of order here has to be
// carried over there.
const Fixed kFixed[] = {
    {"line", &DescriptorData::posLine},         {"FID", &DescriptorData::posFid},
    {"east", &DescriptorData::posX},            {"north", &DescriptorData::posY},
    {"z (topo)", &DescriptorData::posZTopo},    {"altitude", &DescriptorData::posAltitude},
    {"Rx_pitch", &DescriptorData::posRxPitch},  {"Rx_roll", &DescriptorData::posRxRoll},
    {"Rx_yaw", &DescriptorData::posRxYaw},      {"Tx_pitch", &DescriptorData::posTxPitch},
    {"Tx_roll", &DescriptorData::posTxRoll},    {"Tx_yaw", &DescriptorData::posTxYaw},
};

// The reason a file that cannot be opened for reading is refused.
std::string OpenReason(const std::string& path, int cause) {
    switch (cause) {
    case mfc::CFileException::fileNotFound: return "\rdoes not exist";
    case mfc::CFileException::badPath: return "\ris an invalid file name or the drive/path does not exist";
    case mfc::CFileException::tooManyOpenFiles: return "\r- too many files already open";
    // As the file is opened for reading, a read only attribute is no reason for refusal and gets
    // no message of its own here.
    case mfc::CFileException::accessDenied: {
        mfc::CFileStatus st;
        if (!mfc::CFile::GetStatus(path.c_str(), st)) return "\rdoes not exist";
        if (st.m_attribute & mfc::CFile::directory) return "\ris a directory";
        if (st.m_attribute & (mfc::CFile::hidden | mfc::CFile::system | mfc::CFile::volume)) return "\ris a special file";
        return "\rcannot be used (reason unknown)";
    }
    case mfc::CFileException::hardIO: return "\r- hardware error";
    case mfc::CFileException::sharingViolation:
    case mfc::CFileException::lockViolation: return "\ris in use";
    default: return "\rcould not be opened (reason unknown)";
    }
}

} // namespace

// The default applies only to a box with nothing but white space. Text that does not start with a
// number gives 0, so "abc" yields 0 even when def is -1.
std::int32_t BoxNumber(const std::string& text, std::int32_t def) {
    if (Trim(text).empty()) return def;
    return LeadingNumber(text.c_str());
}

// Choices are separated by newlines, with "-" for an unassigned column at the head. In the
// frequency domain a count of 2 for TxRx gives I TxRx[1], Q TxRx[1], I TxRx[2], Q TxRx[2], the
// same sequence NextChannelName steps through. A combination with count 0 adds nothing.
std::string FieldList(bool freqDomain, const std::array<int, kCombinations>& counts) {
    std::string list = "-\n";
    for (const char* f : kFixedChoices) list += std::string(f) + "\n";
    for (int k = 1; k <= kCombinations; ++k) {
        const char* c = CombinationName(k);
        for (int n = 1; n <= counts[static_cast<std::size_t>(k - 1)]; ++n) {
            if (freqDomain) {
                list += mfc::FormatC("I %s[%d]\n", c, n);
                list += mfc::FormatC("Q %s[%d]\n", c, n);
            } else {
                list += mfc::FormatC("%s[%d]\n", c, n);
            }
        }
    }
    return list;
}

// Sets the number of columns but keeps assignments already made. The scan stops at the first
// column with an empty assignment, and everything from there on becomes "-". With three columns
// filled and n = 5, only the fourth and fifth are reset.
void SetUpColumns(FormatGrid& grid, int n, const std::string& fieldList) {
    n = std::clamp(n, 1, kMaxColumns);
    grid.SetColumnCount(n);
    for (int c = 0; c < n; ++c) grid.SetHeading(c, -1, mfc::FormatC("%d", c + 1));
    int first = 0;
    while (first < n && !grid.Text(first, 0).empty()) ++first;
    for (int c = first; c < n; ++c) grid.SetAssignmentCell(c, fieldList, "-");
}

// Returns false only when the named file cannot be opened; an empty name is fine and leaves just
// the assignment row. Problems found in the contents are shown to the user but still give true.
// Drawing is suspended throughout, so every return has to resume it first.
bool ParseExampleFile(FormatFields& fields, FormatGrid& grid, const std::string& fieldList,
                      const std::string& descriptorFolder) {
    grid.SuspendDrawing();
    grid.SetRowCount(1);
    int columns = std::clamp<std::int32_t>(BoxNumber(fields.items, 1), 1, kMaxColumns);
    SetUpColumns(grid, columns, fieldList);
    if (fields.fileName.empty()) {
        grid.ResumeDrawing();
        return true;
    }
    const std::string host = kst::sample::SamplePathOnHost(RWCString(fields.fileName), RWCString(descriptorFolder));
    mfc::CFile file;
    mfc::CFileException e;
    std::ifstream in;
    // The CFile supplies the cause of a failed open and the share mode, while the lines are read
    // through the stream. It stays open until the Abort at the end, so writers are denied for the
    // whole read.
    if (file.Open(host.c_str(), mfc::CFile::modeRead | mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary, &e)) {
        in.open(host, std::ios::binary);
        if (!in) e.m_cause = mfc::CFileException::fileNotFound; // gone since it was opened
    }
    if (!in.is_open()) {
        file.Abort();
        mfc::AfxMessageBox((fields.fileName + OpenReason(host, e.m_cause)).c_str(), mfc::MB_OK);
        grid.ResumeDrawing();
        return false;
    }

    // Room is made for the most lines that can be read plus the assignment row; the count is cut
    // back to the lines found after the loop.
    grid.SetRowCount(kMaxExampleLines + 1);
    // Here -1 stands for a blank box, meaning that no number was expected and the one found can be
    // taken without a question.
    const std::int32_t expectedItems = BoxNumber(fields.items, -1);
    const std::int32_t expectedComments = BoxNumber(fields.commentLines, -1);
    std::int32_t comments = 0;
    bool dataSeen = false, forced = false, keptItems = false, headerSeen = false;
    int lineNo = 0;
    std::string problems;
    RWCString raw;
    // Rows are reused from an earlier parse, so cells a line does not fill must be emptied or old
    // text would remain. It reads columns by reference and follows a later change of that number.
    auto clearFrom = [&](int row, int from) {
        for (int c = from; c < columns; ++c) grid.ClearCell(c, row);
    };
    while (lineNo < kMaxExampleLines && kst::sample::ReadBoundedLine(in, raw, kMaxLineLength)) {
        const int row = ++lineNo;
        grid.SetHeading(-1, row, mfc::FormatC("%ld", static_cast<long>(row)));
        std::string line(raw.view());
        std::size_t b = 0;
        while (b < line.size() && IsBlank(line[b])) ++b;
        line.erase(0, b);
        // True only after the user insisted on the expected number of comment lines. Until that
        // number is reached each line counts as a comment, even one that looks like a record or a
        // LINE header.
        const bool commentsDue = forced && comments < expectedComments;
        // A LINE header is neither a comment nor a record: it leaves the comment count alone and
        // does not settle the number of items. It only marks the file as Geosoft.
        if (line.size() >= 5 && strncasecmp(line.c_str(), "LINE", 4) == 0 && line[4] == ' ' && !commentsDue) {
            headerSeen = true;
            clearFrom(row, 1);
            grid.SetLineCell(0, row, line, kBlack);
            continue;
        }
        // A record has to begin with a digit. Other lines, empty ones included, are comments as
        // long as no record has been seen, and are listed as a problem after that.
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || commentsDue) {
            clearFrom(row, 1);
            grid.SetLineCell(0, row, line, kBlue);
            if (dataSeen)
                problems += mfc::FormatC("\rUnexpected characters on line %d", row);
            else
                ++comments;
            continue;
        }
        // The first line that looks like a record ends the comments, so this is where the number
        // found is compared with the number entered. A larger number found is simply taken over; a
        // smaller one is put to the user.
        if (!dataSeen) {
            if (expectedComments == -1) {
                fields.commentLines = mfc::FormatC("%d", static_cast<int>(comments));
            } else if (comments > expectedComments) {
                mfc::AfxMessageBox(mfc::FormatC("%d comment lines found", static_cast<int>(comments)).c_str(), mfc::MB_OK);
                fields.commentLines = mfc::FormatC("%d", static_cast<int>(comments));
            } else if (comments < expectedComments) {
                const std::string q = mfc::FormatC(
                    "Only %d comment lines found,\rrather than expected number of %d.\rUse found number?",
                    static_cast<int>(comments), static_cast<int>(expectedComments));
                if (mfc::AfxMessageBox(q.c_str(), mfc::MB_YESNO) == mfc::IDYES) {
                    fields.commentLines = mfc::FormatC("%d", static_cast<int>(comments));
                } else {
                    // The user keeps the larger number, so this line becomes a comment too. With 5
                    // expected and 3 found, this line is the fourth comment and the next the
                    // fifth; the line after that comes back here with equal counts and passes on
                    // as the first record, unless it is a header or comment itself.
                    forced = true;
                    clearFrom(row, 1);
                    grid.SetLineCell(0, row, line, kBlue);
                    ++comments;
                    continue;
                }
            }
        }
        // The items of the record, split at runs of blanks and tabs.
        std::vector<std::string> items;
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            std::size_t j = i;
            while (j < line.size() && !IsBlank(line[j])) ++j;
            if (j > i) items.emplace_back(line, i, j - i);
            i = j;
        }
        // Only the first record settles the number of columns. Later records are measured against
        // it and never change it.
        if (!dataSeen) {
            int count = static_cast<int>(items.size());
            if (expectedItems != -1 && count != expectedItems) {
                const std::string q = mfc::FormatC(
                    "%d items found, which is not the\rsame as the expected number of %d.\rUse found number?", count,
                    static_cast<int>(expectedItems));
                if (mfc::AfxMessageBox(q.c_str(), mfc::MB_YESNO) != mfc::IDYES) {
                    // The entered number is held to the range the grid allows. keptItems then
                    // silences the message about short records, since the user has already
                    // accepted the difference.
                    count = std::clamp<std::int32_t>(expectedItems, 1, kMaxColumns);
                    keptItems = true;
                }
            }
            // Reached when the box was blank, when the user took the number found, or when the
            // entered number lay outside the allowed range. The box is rewritten so that it agrees
            // with the grid.
            if (count != expectedItems) {
                count = std::clamp(count, 1, kMaxColumns);
                fields.items = mfc::FormatC("%d", count);
                SetUpColumns(grid, count, fieldList);
                // Lines above the first record were cleared only up to the old number of columns.
                // Growing from 3 to 8 leaves columns 4 to 8 of those rows to be emptied here.
                if (count > columns)
                    for (int r = 1; r < row; ++r)
                        for (int c = columns; c < count; ++c) grid.ClearCell(c, r);
                columns = count;
            }
        }
        // Items beyond the last column are not shown and raise no message.
        const int shown = std::min(static_cast<int>(items.size()), columns);
        for (int j = 0; j < shown; ++j) grid.SetLineCell(j, row, items[static_cast<std::size_t>(j)], kBlack);
        if (static_cast<int>(items.size()) < columns) {
            if (!keptItems)
                problems += mfc::FormatC("\rToo few fields (%d) on line %d", static_cast<int>(items.size()), row);
            clearFrom(row, shown);
        }
        dataSeen = true;
    }
    // One more than the lines read, because row 0 is the assignment row.
    grid.SetRowCount(lineNo + 1);
    grid.ResumeDrawing();
    // The file decides over the setting: LINE headers switch Geosoft on and their absence switches
    // it off, with a note to the user whenever the setting changes.
    if (headerSeen != (fields.geosoft != 0)) {
        problems += headerSeen ? "\rGeosoft data format assumed" : "\rNot assuming Geosoft data format";
        fields.geosoft = headerSeen ? 1 : 0;
    }
    if (!problems.empty()) mfc::AfxMessageBox(problems.c_str(), mfc::MB_OK);
    file.Abort();
    return true;
}

// Lists the names in column order and leaves out unassigned columns, so an index in the result is
// not a column number.
std::vector<std::string> AssignedNames(const FormatGrid& grid) {
    std::vector<std::string> names;
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        std::string t = grid.Text(c, 0);
        if (!t.empty() && t != "-") names.push_back(std::move(t));
    }
    return names;
}

// Reports gaps in the numbers 1 to n for one channel prefix. A prefix that no name uses gives an
// empty result, since leaving out a whole combination is allowed. At most two gaps are named: with
// n = 6 and channels 2 and 4 present, the text lists TxRx[1] and TxRx[3], then "..." in place of
// the third.
std::string ListMissing(const std::string& prefix, const std::vector<std::string>& names, int n) {
    bool any = false;
    std::set<std::int32_t> present;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        any = true;
        const std::size_t open = name.find('[');
        if (open != std::string::npos) present.insert(LeadingNumber(name.c_str() + open + 1));
    }
    if (!any) return {};
    std::string list;
    int missing = 0;
    for (int k = 1; k <= n; ++k) {
        if (present.count(k)) continue;
        if (++missing == 3) {
            list += "... ";
            break;
        }
        list += mfc::FormatC("%s[%d] ", prefix.c_str(), k);
    }
    return missing ? "\rERROR: " + list + " missing" : std::string();
}

// True means the caller may go on: either nothing was found or the user chose not to fix it.
// Warnings count as problems too, so a missing altitude alone brings up the question.
bool CheckFields(const std::vector<std::string>& names, bool geosoft, bool freqDomain,
                 const std::array<int, kCombinations>& counts) {
    std::vector<std::string> sorted = names;
    // Sorting puts equal names side by side for the duplicate count and is what binary_search in
    // has() relies on.
    std::sort(sorted.begin(), sorted.end());
    std::string problems;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        if (j - i >= 2)
            problems += mfc::FormatC("\rERROR: Field name \"%s\" used %d times", sorted[i].c_str(), static_cast<int>(j - i));
        i = j;
    }
    auto has = [&](const char* n) { return std::binary_search(sorted.begin(), sorted.end(), std::string(n)); };
    for (const char* required : {"FID", "east", "north"})
        if (!has(required)) problems += mfc::FormatC("\rERROR: The required field \"%s\" was not specified", required);
    // The line field is needed only without Geosoft format, where no LINE headers separate the
    // survey lines.
    if (!geosoft && !has("line")) problems += "\rERROR: The required field \"line\" was not specified";
    if (!has("altitude")) problems += "\rWarning: The field \"Altitude\" was not specified";
    // A typed name that reads as a channel outside the descriptor's
    // channels would have no place to go.
    for (const std::string& name : names) {
        const Channel c = ChannelOf(name, freqDomain);
        if (c.k && (c.number < 1 || c.number > counts[static_cast<std::size_t>(c.k - 1)]))
            problems += mfc::FormatC("\rERROR: Field name \"%s\" names no channel of this descriptor", name.c_str());
    }
    for (const char* kind : freqDomain ? std::vector<const char*>{"I ", "Q "} : std::vector<const char*>{""})
        for (int k = 1; k <= kCombinations; ++k)
            problems += ListMissing(std::string(kind) + CombinationName(k), names, counts[static_cast<std::size_t>(k - 1)]);
    if (problems.empty()) return true;
    const std::string q = "The following problems were found:" + problems + "\r\rDo you wish to fix these problems?";
    return mfc::AfxMessageBox(q.c_str(), mfc::MB_YESNO) != mfc::IDYES;
}

// Gives the name that follows old, or an empty string when there is none. In the time domain
// "TxRx[3]" leads to "TxRx[4]" while the count allows it. In the frequency domain "I TxRx[2]"
// leads to "Q TxRx[2]" and that to "I TxRx[3]", so the number rises only after Q.
std::string NextChannelName(const std::string& old, bool freqDomain, const std::array<int, kCombinations>& counts) {
    if (!freqDomain) {
        if (old.size() < 7 || old[0] != 'T' || old[2] != 'R' || old[4] != '[') return {};
        const int a = Axis(old[1]), b = Axis(old[3]);
        if (a < 0 || b < 0) return {};
        const int k = LeadingNumber(old.c_str() + 5);
        // 3 * a + b is the combination's zero-based place in counts: "TyRz" has a = 1 and b = 2,
        // giving 5. Testing the limit before adding 1 also keeps k + 1 from overflowing.
        if (k >= counts[static_cast<std::size_t>(3 * a + b)]) return {};
        return old.substr(0, 5) + std::to_string(k + 1) + "]";
    }
    if (old.size() < 9) return {};
    const int a = Axis(old[3]), b = Axis(old[5]);
    if (a < 0 || b < 0) return {};
    const bool shape = old[2] == 'T' && old[4] == 'R' && old[6] == '[';
    const int k = LeadingNumber(old.c_str() + 7);
    if (old[0] == 'I') return shape ? "Q " + old.substr(2, 5) + std::to_string(k) + "]" : std::string();
    if (shape && k < counts[static_cast<std::size_t>(3 * a + b)])
        return "I " + old.substr(2, 5) + std::to_string(k + 1) + "]";
    return {};
}

// Returns true when white space in a user's name had to be replaced, so the caller can tell the
// user. Both pTime and pFreq must be set whatever the domain, because the tables of both are
// reset.
bool StoreFormat(const FormatFields& fields, const FormatGrid& grid, bool freqDomain, DescriptorData& d) {
    d.sampleFileName = fields.fileName;
    d.commentLines = BoxNumber(fields.commentLines, 0);
    d.itemsPerRecord = BoxNumber(fields.items, 0);
    // A blank box ends up as ten items, the same default the column loop uses below.
    if (d.itemsPerRecord == 0) d.itemsPerRecord = 10;
    d.geosoft = fields.geosoft ? 1 : 0;
    // Position 0 means that no column holds the field. Without this reset, a field removed from
    // the row would keep its old column.
    for (const Fixed& f : kFixed) d.*f.field = 0;
    d.userItems.clear();
    // Every position is assigned afresh from the row.
    for (int k = 0; k < kCombinations; ++k) {
        // Only the values are cleared; the tables keep their sizes. They must already have an
        // entry for each channel, because channels beyond the size are dropped below.
        for (auto* t : {&d.pTime->channelPos[k], &d.pFreq->inPhasePos[k], &d.pFreq->quadraturePos[k]})
            std::fill(t->begin(), t->end(), 0);
    }
    const int columns = std::min<std::int32_t>(BoxNumber(fields.items, 10), kMaxColumns);
    bool replaced = false;
    for (int c = 0; c < columns; ++c) {
        const std::string text = c < grid.ColumnCount() ? grid.Text(c, 0) : std::string();
        const std::int32_t position = c + 1;
        bool done = false;
        for (const Fixed& f : kFixed)
            if (text == f.name) {
                // If a fixed name appears twice, the later column overwrites the earlier one.
                d.*f.field = position;
                done = true;
                break;
            }
        if (done) continue;
        const Channel ch = ChannelOf(text, freqDomain);
        if (ch.k) {
            std::vector<std::int32_t>& table = !freqDomain      ? d.pTime->channelPos[ch.k - 1]
                                               : ch.kind == 'I' ? d.pFreq->inPhasePos[ch.k - 1]
                                                                : d.pFreq->quadraturePos[ch.k - 1];
            if (ch.number >= 1 && ch.number <= static_cast<int>(table.size()))
                table[static_cast<std::size_t>(ch.number - 1)] = position;
            // Text that starts with a channel label ends here even if its number is missing or out
            // of range, so it never turns into a user item.
            continue;
        }
        std::string name = Trim(text);
        if (name.empty() || name == "-") continue;
        if (name == "z (ASL)") {
            // Stored without the blank, the spelling FormatDescriptor looks for before it adds its
            // own zero entry. ShowStoredAssignment turns it back into "z (ASL)".
            d.userItems.push_back({"z(ASL)", position});
            continue;
        }
        // The descriptor writes name and position on one line with blanks between them, so a blank
        // inside a name would look like another item. "my field" becomes "my_field".
        for (char& ch2 : name)
            if (IsSpace(ch2)) {
                ch2 = '_';
                replaced = true;
            }
        d.userItems.push_back({name, position});
    }
    return replaced;
}

// The reverse of StoreFormat. Positions outside 1 to n, including the 0 of an unassigned field,
// are skipped. Where two entries claim the same column the later call comes last, so the order of
// the loops matters.
void ShowStoredAssignment(const DescriptorData& d, bool freqDomain, bool shared, int n, FormatGrid& grid) {
    auto show = [&](std::int32_t p, const std::string& label) {
        if (p >= 1 && p <= n) grid.SetAssignmentText(p - 1, label);
    };
    const Fixed* order[] = {&kFixed[0], &kFixed[1], &kFixed[5], &kFixed[2], &kFixed[3], &kFixed[4],
                            &kFixed[6], &kFixed[7], &kFixed[8], &kFixed[9], &kFixed[10], &kFixed[11]};
    for (const Fixed* f : order) show(d.*f->field, f->name);
    for (const UserItem& u : d.userItems) show(u.position, u.name == "z(ASL)" ? "z (ASL)" : u.name);
    // A position table may be shorter than the list of windows or frequencies; the entries it
    // lacks read as unassigned.
    auto entry = [](const std::vector<std::int32_t>& t, std::size_t i) { return i < t.size() ? t[i] : 0; };
    auto label = [](const char* prefix, int k, std::size_t i) {
        return mfc::FormatC("%s%s[%d]", prefix, CombinationName(k), static_cast<int>(i + 1));
    };
    if (!freqDomain) {
        const auto& pos = d.pTime->channelPos;
        // Slot 0 holds the windows common to all combinations when shared is set, and slots 1 to 9
        // hold those of single combinations otherwise. The position tables stay per combination in
        // both cases, indexed by k - 1.
        if (!shared) {
            for (int k = 1; k <= kCombinations; ++k)
                if (d.combination[k])
                    for (std::size_t i = 0; i < d.pTime->windows[k].size(); ++i) show(entry(pos[k - 1], i), label("", k, i));
        } else {
            for (std::size_t i = 0; i < d.pTime->windows[0].size(); ++i)
                for (int k = 1; k <= kCombinations; ++k)
                    if (d.combination[k]) show(entry(pos[k - 1], i), label("", k, i));
        }
        return;
    }
    const FreqDomainData& f = *d.pFreq;
    if (!shared) {
        for (int k = 1; k <= kCombinations; ++k)
            for (std::size_t i = 0; i < f.frequencies[k].size(); ++i) show(entry(f.inPhasePos[k - 1], i), label("I ", k, i));
        for (int k = 1; k <= kCombinations; ++k)
            for (std::size_t i = 0; i < f.frequencies[k].size(); ++i)
                show(entry(f.quadraturePos[k - 1], i), label("Q ", k, i));
    } else {
        for (std::size_t i = 0; i < f.frequencies[0].size(); ++i)
            for (int k = 1; k <= kCombinations; ++k)
                if (d.combination[k]) {
                    show(entry(f.inPhasePos[k - 1], i), label("I ", k, i));
                    show(entry(f.quadraturePos[k - 1], i), label("Q ", k, i));
                }
    }
}

// Returns the gaps as lines that each begin with "\r", or an empty string when nothing is missing.
// With a shared waveform only the name in slot 0 is tested; otherwise each checked combination is
// tested by itself.
std::string CompletenessProblems(const DescriptorData& d, const CompletenessInput& in) {
    std::string list;
    bool skip = false;
    if (in.shared && !in.freqDomain && d.pTime->waveformName[0].empty()) {
        list += "\rThere is no time domain waveform defined";
        skip = true;
    } else if (in.shared && in.freqDomain && d.pFreq->waveformName[0].empty()) {
        list += "\rThere is no frequency domain waveform defined";
        skip = true;
    }
    if (!skip && !in.shared) {
        if (!in.freqDomain) {
            // The checked array counts from 0 and the data slots from 1. A waveform needs at least
            // two points to be complete, while a single window is enough.
            for (int k = 1; k <= kCombinations; ++k)
                if (in.checked[static_cast<std::size_t>(k - 1)] && d.pTime->waveform[k].size() < 2)
                    list += std::string("\r") + CombinationName(k) + " waveform is not complete";
            for (int k = 1; k <= kCombinations; ++k)
                if (in.checked[static_cast<std::size_t>(k - 1)] && d.pTime->windows[k].empty())
                    list += std::string("\rno windows for ") + CombinationName(k);
        } else {
            for (int k = 1; k <= kCombinations; ++k)
                if (in.checked[static_cast<std::size_t>(k - 1)] && d.pFreq->frequencies[k].empty())
                    list += std::string("\rno frequencies for ") + CombinationName(k);
        }
    }
    if (!in.hasDataFormat) list += "\rThere is no data format defined";
    if (std::none_of(in.checked.begin(), in.checked.end(), [](int c) { return c != 0; }))
        list += "\rThere are no transmitter/receiver combinations selected";
    // Only a geometry made up entirely of zeros counts as unspecified; one value other than zero
    // is enough to pass.
    if (std::all_of(in.geometry.begin(), in.geometry.end(), [](double v) { return v == 0.0; }))
        list += "\rThe receiver location has not been specified (Geometry page)";
    return list;
}

} // namespace taskel1
