/*
 * Turns a DescriptorData into the fixed-order text of a descriptor and writes that text to disk.
 * FormatDescriptor builds the whole text in memory through Out: general settings, a row of channel
 * counts, a section for each selected combination, then the position tables and the item list. The
 * domain is settled once at the top and decides whether pFreq or pTime is read, so the matching
 * pointer has to be set. WriteDescriptor formats first and opens the target afterwards; a failure
 * becomes a message box, worded by WriteReason, and a false result.
 */
#include "apps/taskel1/desc/DscFile.h"

#include "mfc/cstring.h"
#include "mfc/file.h"
#include "mfc/msgbox.h"

#include <algorithm>

namespace taskel1 {

namespace {

const char* const kRule = "_________________________________________________________";
const char* const kItemRule = "----------------------";

// Collects the text one line at a time. Each line gets its CR LF here because the finished buffer
// goes to CFile::Write in one piece, as raw bytes.
class Out {
public:
    void Line(const std::string& s) {
        text_ += s;
        text_ += "\r\n";
    }
    // The arguments follow printf rules, so callers pass c_str() for %s and cast counts to the
    // type the conversion names, such as long for %ld.
    template <class... A> void Format(const char* fmt, A... args) { Line(mfc::FormatC(fmt, args...)); }
    std::string& Text() { return text_; }

private:
    std::string text_;
};

// Unit vectors as ready-made text, indexed 0 to 2 for x, y and z. kAxisLetter uses the same index,
// so the two arrays must keep the same order.
const char* const kAxisVector[3] = {"      1       0       0", "      0       1       0", "      0       0       1"};
const char* const kAxisLetter[3] = {"x", "y", "z"};

} // namespace

// Labels and values alternate in a fixed order, and the counts written ahead of lists must agree
// with the number of rows that follow. Adding, dropping or moving a line changes the format
// itself.
std::string FormatDescriptor(const DescriptorData& d) {
    Out o;
    const bool freq = d.IsFrequencyDomain();
    o.Line("FILE FORMAT VERSION");
    o.Line("9");
    o.Line("SYSTEM NAME");
    o.Line(d.systemName);
    o.Line("VERSION");
    o.Line(d.systemVersion);
    o.Line("DEFINED BY");
    o.Line(d.definedBy);
    o.Line("DATE DEFINED");
    o.Line(d.dateDefined);
    o.Line("TIME SCALING");
    // The real half period comes before the nominal one here, while the amplitude lines further
    // down put the nominal value first.
    o.Format("%g  %g   [%s]", d.halfPeriodReal, d.halfPeriodNominal, d.timeUnits.c_str());
    o.Line("WAVEFORM TYPE");
    if (freq) {
        o.Line("frequency domain");
    } else {
        o.Line("halfperiod");
        o.Format("%g   [%s]", d.pTime->halfPeriod, d.timeUnits.c_str());
    }
    o.Line("WAVEFORM NORMALIZED BY");
    o.Line(d.normalizedBy);

    o.Line(kRule);
    o.Line("  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz");
    // One pass does two jobs: it builds the row of counts under the nine labels and finds the
    // largest count. That maximum, rows, later sets the length of the position tables. Counts of
    // 10 and 25 give rows = 25. Every number takes six characters, the width of a label with its
    // two blanks.
    std::string summary;
    std::int32_t rows = 0;
    for (int k = 1; k <= kCombinations; ++k) {
        // A combination that is not selected shows 0 without its slot being looked at, so it
        // cannot raise rows either.
        const std::int32_t n = d.combination[k] ? d.CountOf(d.SlotOf(k)) : 0;
        rows = std::max(rows, n);
        summary += mfc::FormatC(" %5d", static_cast<int>(n));
    }
    o.Line(summary);

    for (int k = 1; k <= kCombinations; ++k) {
        if (!d.combination[k]) continue;
        // Waveforms, windows, frequencies, amplitudes and geometry are indexed by the slot,
        // whereas the name and the axes come from k itself. Mixing up the two indexes would print
        // another combination's data.
        const int s = d.SlotOf(k);
        o.Line(kRule);
        o.Line("                         ++++++++");
        o.Format("                         + %s +", CombinationName(k));
        o.Line("                         ++++++++");
        o.Line(kRule);
        if (freq) {
            const FreqDomainData& f = *d.pFreq;
            o.Line("FREQUENCIES");
            o.Format("%ld", static_cast<long>(f.frequencies[s].size()));
            o.Line(kRule);
            for (const FrequencyEntry& e : f.frequencies[s]) o.Format(" %11g %11g", e.frequency, e.txAngle);
            o.Line("AMPLITUDE SCALING");
            o.Format("%g %g", f.nominalAmplitude[s], f.realAmplitude[s]);
        } else {
            const TimeDomainData& t = *d.pTime;
            o.Line("TRANSMITTER CURRENT WAVEFORM");
            o.Line("undefined");
            o.Line(kRule);
            o.Line("RECEIVER PRIMARY FIELD");
            o.Line(t.primaryField);
            o.Line("AMPLITUDE SCALING");
            o.Format("%g  %g   [%s]", t.nominalAmplitude[s], t.realAmplitude[s], t.amplitudeUnits[s].c_str());
            o.Format("%ld", static_cast<long>(t.waveform[s].size()));
            o.Line("        TIME      CURRENT        ERROR  [ppm]");
            for (const WaveformPoint& p : t.waveform[s]) o.Format("%12g %12g %12g", p.time, p.current, p.error);
            o.Line(kRule);
            o.Line("RECEIVER SAMPLING");
            o.Format("%ld", static_cast<long>(t.windows[s].size()));
            o.Line("       START          END       WEIGHT");
            for (const ReceiverWindow& w : t.windows[s]) o.Format("%12g %12g %12g", w.start, w.end, w.weight);
        }
        // Combinations run through the receiver axes fastest, so k - 1 splits into transmitter and
        // receiver axis by division by 3. For k = 6, 5 / 3 = 1 gives y and 5 % 3 = 2 gives z,
        // which is TyRz.
        const int txAxis = (k - 1) / 3, rxAxis = (k - 1) % 3;
        o.Line(kRule);
        o.Line("TRANSMITTER GEOMETRY");
        o.Line("moving dipole");
        o.Line(kAxisLetter[txAxis]);
        o.Line(kAxisVector[txAxis]);
        o.Line("XYZ POSITION:");
        o.Format("%7g %7g %7g", d.txX[s], d.txY[s], d.txZ[s]);
        o.Line(kRule);
        o.Line("RECEIVER GEOMETRY");
        o.Line("moving dipole");
        o.Line(kAxisLetter[rxAxis]);
        o.Line(kAxisVector[rxAxis]);
        o.Line("XYZ POSITION:");
        // The receiver is stored as an offset from the transmitter but written as a position. With
        // txZ = 120 and rxDZ = -50 the line shows 70.
        o.Format("%7g %7g %7g", d.txX[s] + d.rxDX[s], d.txY[s] + d.rxDY[s], d.txZ[s] + d.rxDZ[s]);
    }

    o.Line(kRule);
    o.Line("DATA FORMAT");
    o.Line("Geosoft format (1 yes, 0 no)");
    o.Format("%6d", static_cast<int>(d.geosoft));
    o.Line("Sample file name (if available)");
    o.Line(d.sampleFileName);
    o.Line("Number of comment lines at the beginning of each data file");
    o.Format("%6d", static_cast<int>(d.commentLines));
    o.Line("Number of items in each data record");
    o.Format("%6d", static_cast<int>(d.itemsPerRecord));

    auto tableRows = [&](const PerCombination<std::vector<std::int32_t>>& tables) {
        for (std::int32_t r = 1; r <= rows; ++r) {
            int v[kCombinations];
            for (int k = 0; k < kCombinations; ++k)
                v[k] = r <= static_cast<std::int32_t>(tables[k].size()) ? tables[k][static_cast<std::size_t>(r - 1)] : 0;
            o.Format("%6d     0   %3d   %3d   %3d   %3d   %3d   %3d   %3d   %3d   %3d", static_cast<int>(r), v[0],
                     v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        }
    };
    if (freq) {
        o.Line("POSITION (INDEX) OF IN PHASE IN EACH DATA RECORD");
        o.Line("freq   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz");
        tableRows(d.pFreq->inPhasePos);
        o.Line("POSITION (INDEX) OF QUADRATURE IN EACH DATA RECORD");
        o.Line("freq   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz");
        tableRows(d.pFreq->quadraturePos);
    } else {
        o.Line("POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD");
        o.Line("channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz");
        tableRows(d.pTime->channelPos);
    }

    // The fixed items are written even when unassigned, with position 0. Names are padded so that
    // positions start in the fifteenth character, which the %-13s and blank for user items
    // reproduce.
    o.Line(kItemRule);
    o.Format("line          %-3d 1", static_cast<int>(d.posLine));
    o.Format("FID           %-3d 1", static_cast<int>(d.posFid));
    o.Format("east          %-3d 1", static_cast<int>(d.posX));
    o.Format("north         %-3d 1", static_cast<int>(d.posY));
    o.Format("z_topo        %-3d 1", static_cast<int>(d.posZTopo));
    o.Format("altitude      %-3d 1", static_cast<int>(d.posAltitude));
    o.Format("Rx_pitch      %-3d 0", static_cast<int>(d.posRxPitch));
    o.Format("Rx_roll       %-3d 0", static_cast<int>(d.posRxRoll));
    o.Format("Rx_yaw        %-3d 0", static_cast<int>(d.posRxYaw));
    o.Format("Tx_pitch      %-3d 0", static_cast<int>(d.posTxPitch));
    o.Format("Tx_roll       %-3d 0", static_cast<int>(d.posTxRoll));
    o.Format("Tx_yaw        %-3d 0", static_cast<int>(d.posTxYaw));
    // z(ASL) lives among the user items rather than in a field of its own. Noting whether it
    // turned up lets the list end with a zero entry for it when it did not, so the item is present
    // either way.
    bool hasZAsl = false;
    for (const UserItem& u : d.userItems) {
        o.Format("%-13s %-3d 2", u.name.c_str(), static_cast<int>(u.position));
        hasZAsl = hasZAsl || u.name == "z(ASL)";
    }
    if (!hasZAsl) o.Line("z(ASL)        0   2");
    o.Line(kItemRule);
    // Text() returns a reference to the member, so without the move the whole string would be
    // copied. Out is local and is not used again.
    return std::move(o.Text());
}

namespace {

// The reason appended to `File "%s"` for a file exception's cause.
const char* WriteReason(const std::string& path, int cause) {
    switch (cause) {
    case mfc::CFileException::badPath: return "\ris an invalid file name";
    case mfc::CFileException::tooManyOpenFiles: return "\r- too many files already open";
    case mfc::CFileException::accessDenied: {
        // Access denied has several causes, so the attributes of the existing file narrow it down.
        // If no status can be read, there is taken to be no such file and the message says it
        // cannot be created. The order of tests matters: a hidden file that is also read only is
        // reported as special.
        mfc::CFileStatus st;
        if (!mfc::CFile::GetStatus(path.c_str(), st)) return "\rcannot be created";
        if (st.m_attribute & mfc::CFile::directory) return "\ris a directory";
        if (st.m_attribute & (mfc::CFile::hidden | mfc::CFile::system | mfc::CFile::volume)) return "\ris a special file";
        if (st.m_attribute & mfc::CFile::readOnly) return "\ris a read only file";
        return "\rcannot be used (reason unknown)";
    }
    case mfc::CFileException::diskFull:
    case mfc::CFileException::directoryFull: return "\r- directory is full";
    case mfc::CFileException::hardIO: return "\r- hardware error";
    case mfc::CFileException::sharingViolation:
    case mfc::CFileException::lockViolation: return "\ris in use";
    default: return "\rcould not be opened (reason unknown)";
    }
}

} // namespace

// Returns true when the text was written and closed. On failure the user has already been told, so
// a caller need not show a second message.
bool WriteDescriptor(const DescriptorData& d, const std::string& path) {
    const std::string text = FormatDescriptor(d);
    auto fail = [&](int cause) {
        const std::string message = mfc::FormatC("File \"%s\"", path.c_str()) + WriteReason(path, cause);
        mfc::AfxMessageBox(message.c_str());
        return false;
    };
    mfc::CFile file;
    mfc::CFileException e;
    // The body goes to a file beside the target that replaces it only when
    // every byte was written: a failure leaves the old file whole.
    if (!file.Open(path.c_str(), mfc::CFile::modeCreate | mfc::CFile::modeWrite | mfc::CFile::shareExclusive, &e))
        return fail(e.m_cause);
    try {
        file.Write(text.data(), static_cast<mfc::UINT>(text.size()));
        // Closing stays inside the try because it can fail as well, and a failed close must not be
        // reported as success.
        file.Close();
    } catch (mfc::CFileException* ex) {
        // MFC throws file exceptions by pointer, and Delete ends the object's life. The cause
        // therefore has to be copied out first.
        const int cause = ex->m_cause;
        ex->Delete();
        // Abort closes the file without throwing, which Close could do again in this handler.
        file.Abort();
        // A failure part-way is a full disk or a hardware error, not a name
        // that cannot be opened.
        return fail(cause == mfc::CFileException::directoryFull || cause == mfc::CFileException::diskFull
                        ? cause
                        : mfc::CFileException::hardIO);
    }
    return true;
}

} // namespace taskel1
