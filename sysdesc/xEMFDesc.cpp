/*
 * Keeps the record layout of a survey's ASCII data files: the positions of the standard items, of
 * the user items and of each component's channels, and reads and writes it as text. Channel
 * positions sit in three matrices of equal width, with component ids as rows and channels as
 * columns; the in-phase/quadrature flag decides whether the channel matrix or the other two apply.
 * A parallel table holds one entry per component, and a flat position list is derived from
 * everything else. Before reading, the version, that flag and the matrix width must already be
 * set, because the text readers take them from the object.
 */
#include "sysdesc/xEMFDesc.h"

#include "sysdesc/DscText.h"
#include "sysdesc/NumAccess.h"

#include "rw/collstr.h"

#include <algorithm>
#include <iomanip>
#include <istream>
#include <ostream>

using dsc::Cell;

namespace {

// The order must match the item constants that index standard_, since Write and ReadVersion9 go
// through both by number. The labels hold no blanks, so ParseItemLine gets each one back as a
// single token.
const char* const kLabels[xEMFDesc::kStandardItems] = {
    "line", "FID", "east", "north", "z_topo", "altitude",
    "Rx_pitch", "Rx_roll", "Rx_yaw", "Tx_pitch", "Tx_roll", "Tx_yaw"};

// Matrix rows are the component ids themselves, 100 to 109. Row 100 is stored, written and read
// like the others, but RebuildItemPositions and FindPositionOutOfRange start at 101.
constexpr std::int32_t kRowFirst = 100;
constexpr std::int32_t kRowLast = 109;

// The readers skip these captions by counting lines and do not compare their text, so what matters
// is that each one stays exactly one line.
const char* const kChannelsCaption = "POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD";
const char* const kInPhaseCaption = "POSITION (INDEX) OF IN PHASE IN EACH DATA RECORD";
const char* const kQuadratureCaption = "POSITION (INDEX) OF QUADRATURE IN EACH DATA RECORD";
const char* const kGeosoftCaption = "Geosoft format (1 yes, 0 no)";
const char* const kSampleCaption = "Sample file name (if available)";
const char* const kCommentCaption = "Number of comment lines at the beginning of each data file";
const char* const kItemsCaption = "Number of items in each data record";

// The cast is unchecked: the list passed in must hold RWCollectableInt objects and nothing else.
std::int32_t IntOf(const RWCollectable* p) {
    return static_cast<const RWCollectableInt*>(p)->value();
}

// Resizes the matrix to columns 1..n, keeping the cells present in both.
void ResizeColumns(FloatMatrix& m, std::int32_t n) {
    // With the bounds already right there is nothing to move, and the copy below is saved.
    if (m.GetColFirst() == 1 && m.GetColLast() == n && m.GetRowFirst() == kRowFirst &&
        m.GetRowLast() == kRowLast)
        return;
    // The old values have to be held in a copy because the matrix is resized and zeroed before
    // they are put back. Going from 3 to 5 columns keeps 1 to 3 and leaves 4 and 5 at zero; going
    // from 5 to 3 drops the last two.
    FloatMatrix old(m);
    m.ResizeBounds(kRowFirst, kRowLast, 1, n);
    m.Fill(0.0f);
    std::int32_t last = std::min(n, old.GetColLast());
    for (std::int32_t r = kRowFirst; r <= kRowLast; ++r)
        for (std::int32_t j = 1; j <= last; ++j) Cell(m, r, j) = Cell(old, r, j);
}

void ClearRow(FloatMatrix& m, std::int32_t r) {
    for (std::int32_t j = m.GetColFirst(); j <= m.GetColLast(); ++j) Cell(m, r, j) = 0.0f;
}

// Different bounds count as different even if the extra cells are all zero, so a 3-column table
// does not equal a 4-column one.
bool SameCells(const FloatMatrix& a, const FloatMatrix& b) {
    if (a.GetRowFirst() != b.GetRowFirst() || a.GetRowLast() != b.GetRowLast() ||
        a.GetColFirst() != b.GetColFirst() || a.GetColLast() != b.GetColLast())
        return false;
    for (std::int32_t r = a.GetRowFirst(); r <= a.GetRowLast(); ++r)
        for (std::int32_t c = a.GetColFirst(); c <= a.GetColLast(); ++c)
            if (Cell(a, r, c) != Cell(b, r, c)) return false;
    return true;
}

// Pads on the right with blanks. Text longer than the width is written whole, not cut, and then no
// blank follows it.
std::ostream& Left(std::ostream& os, const RWCString& text, int width) {
    os << text;
    for (int i = static_cast<int>(text.length()); i < width; ++i) os << ' ';
    return os;
}

std::ostream& LeftInt(std::ostream& os, std::int32_t v, int width) {
    return Left(os, RWCString(std::to_string(v)), width);
}

} // namespace

const char* xEMFDesc::StandardLabel(int item) { return kLabels[item]; }
// Class 1 covers the items from the line to the altitude, and 0 the six orientation angles; Write
// gives user items class 2. The class goes into the text, but the reader parses it without storing
// it.
std::int32_t xEMFDesc::StandardClass(int item) { return item <= kAltitude ? 1 : 0; }

// At least one column is made even for n of 0 or less. A new format already has one user item,
// kZASL at position 0, so the user lists do not start empty.
xEMFDesc::xEMFDesc(std::int32_t n)
    : channels_(kRowFirst, kRowLast, 1, std::max(n, 1)),
      quadrature_(kRowFirst, kRowLast, 1, std::max(n, 1)),
      inPhase_(kRowFirst, kRowLast, 1, std::max(n, 1)) {
    channels_.Fill(0.0f);
    quadrature_.Fill(0.0f);
    inPhase_.Fill(0.0f);
    AppendUserItem(kZASL, 0);
}

xEMFDesc::xEMFDesc(const xEMFDesc& o)
    : RWCollectable(o), channels_(o.channels_), quadrature_(o.quadrature_), inPhase_(o.inPhase_) {
    copyFrom(o);
}

xEMFDesc& xEMFDesc::operator=(const xEMFDesc& o) {
    // The self-assignment test is needed: copyFrom clears this object's user items before copying
    // the other's, which would lose them if both were the same object.
    if (this != &o) copyFrom(o);
    return *this;
}

// The lists hold pointers to objects made with new, so their contents have to be destroyed
// explicitly.
xEMFDesc::~xEMFDesc() {
    userTitles_.clearAndDestroy();
    userPositions_.clearAndDestroy();
    itemPositions_.clearAndDestroy();
}

void xEMFDesc::copyFrom(const xEMFDesc& o) {
    title_ = o.title_;
    commentLines_ = o.commentLines_;
    itemsPerRecord_ = o.itemsPerRecord_;
    std::copy(std::begin(o.standard_), std::end(o.standard_), std::begin(standard_));
    channels_ = o.channels_;
    quadrature_ = o.quadrature_;
    inPhase_ = o.inPhase_;
    sampleFile_ = o.sampleFile_;
    version_ = o.version_;
    components_ = o.components_;
    geosoft_ = o.geosoft_;
    inPhaseQuadrature_ = o.inPhaseQuadrature_;
    // Clearing first removes the kZASL item a constructed object starts with; otherwise assignment
    // would leave it in front of the copied items.
    ClearUserItems();
    for (std::size_t i = 0; i < o.GetNumberOfUserItems(); ++i)
        AppendUserItem(o.GetUserTitle(i), o.GetUserPosition(i));
    // Has to come last, since the list is derived from the standard positions, the tables, the
    // component entries and the user items copied above.
    RebuildItemPositions();
}

RWCString xEMFDesc::GetUserTitle(std::size_t i) const {
    return *static_cast<const RWCollectableString*>(userTitles_[i]);
}

std::int32_t xEMFDesc::GetUserPosition(std::size_t i) const { return IntOf(userPositions_[i]); }

// Titles and positions are two parallel lists matched by index. Anything that adds or removes an
// entry must do it in both.
void xEMFDesc::AppendUserItem(const RWCString& title, std::int32_t position) {
    userTitles_.insert(new RWCollectableString(title));
    userPositions_.insert(new RWCollectableInt(position));
}

void xEMFDesc::SetUserPosition(std::size_t i, std::int32_t position) {
    static_cast<RWCollectableInt*>(userPositions_[i])->value(position);
}

void xEMFDesc::RemoveUserItem(std::size_t i) {
    // An index past the end is ignored. removeAt hands back the pointer, which is deleted here
    // because the list gives up the object.
    if (i >= userTitles_.entries()) return;
    delete userTitles_.removeAt(i);
    delete userPositions_.removeAt(i);
}

void xEMFDesc::ClearUserItems() {
    userTitles_.clearAndDestroy();
    userPositions_.clearAndDestroy();
}

// The first item titled kZASL wins if there are several. A result of 0 means either that there is
// no such item or that its position is unset.
std::int32_t xEMFDesc::GetZASLPosition() const {
    for (std::size_t i = 0; i < userTitles_.entries(); ++i)
        if (GetUserTitle(i) == kZASL) return GetUserPosition(i);
    return 0;
}

// Leaves out only the first kZASL item; a second one with the same title is returned like any
// other. The strings are new copies, which the caller must destroy.
RWOrdered xEMFDesc::GetUserItemTitles() const {
    RWOrdered titles;
    bool skipped = false;
    for (std::size_t i = 0; i < userTitles_.entries(); ++i) {
        RWCString t = GetUserTitle(i);
        if (!skipped && t == kZASL) {
            skipped = true;
            continue;
        }
        titles.insert(new RWCollectableString(t));
    }
    return titles;
}

// The three matrices are resized together because other methods take the column count of channels_
// as valid for all of them.
void xEMFDesc::ResizePositions(std::int32_t n) {
    n = std::max(n, 1);
    ResizeColumns(channels_, n);
    ResizeColumns(quadrature_, n);
    ResizeColumns(inPhase_, n);
}

// The width becomes the largest component entry, so the entries must hold channel counts at this
// point: entries of 3, 5 and 0 give 5 columns, and columns beyond that are dropped. Unlike
// ResizePositions it allows zero columns, a case that firstPositionSet and the readers test for.
void xEMFDesc::FitPositionsToComponents() {
    std::int32_t n = 0;
    for (std::int32_t c = kRowFirst; c <= kRowLast; ++c) n = std::max(n, components_.Entry(c));
    ResizeColumns(channels_, n);
    ResizeColumns(quadrature_, n);
    ResizeColumns(inPhase_, n);
}

void xEMFDesc::ClearPositions(std::int32_t id) {
    // Id 100 stands for the whole table here, whereas ResetComponent with 100 clears just that
    // row. The component entries are left unchanged in both branches.
    if (id == kRowFirst) {
        channels_.Fill(0.0f);
        quadrature_.Fill(0.0f);
        inPhase_.Fill(0.0f);
        return;
    }
    ClearRow(channels_, id);
    ClearRow(quadrature_, id);
    ClearRow(inPhase_, id);
}

void xEMFDesc::ResetComponent(std::int32_t id, std::int32_t count) {
    // The entry is stored as a 16-bit number, so the count must fit in one.
    components_.Entry(id) = static_cast<std::int16_t>(count);
    ClearRow(channels_, id);
    ClearRow(quadrature_, id);
    ClearRow(inPhase_, id);
}

bool xEMFDesc::firstPositionSet(std::int32_t c) const {
    // Without columns there is no cell 1 to look at, so the component counts as not set.
    if (channels_.GetNCols() < 1) return false;
    // In this mode a component needs both of its first positions; one alone does not make it
    // present.
    if (IsInPhaseQuadrature()) return Cell(quadrature_, c, 1) != 0.0f && Cell(inPhase_, c, 1) != 0.0f;
    return Cell(channels_, c, 1) != 0.0f;
}

// Turns the entries into plain presence flags, 1 or 0, derived from the first column. Channel
// counts stored earlier, for example by ResetComponent, are overwritten.
void xEMFDesc::UpdateComponents() {
    for (std::int32_t c = kRowFirst; c <= kRowLast; ++c)
        components_.Entry(c) = firstPositionSet(c) ? 1 : 0;
}

// Tells whether positions depart from a regular run. Plain channels must advance by 1 or repeat,
// so 7, 8, 9 is regular and 7, 9 is random. In-phase and quadrature must each advance by 2, as
// when they alternate in the record: 10, 12 beside 11, 13.
bool xEMFDesc::IsRandomPositioning() const {
    const std::int32_t n = channels_.GetNCols();
    for (std::int32_t c = kRowFirst; c <= kRowLast; ++c) {
        // The entry limits how many columns are compared, and the matrix width limits the entry.
        // With an entry of 0 or 1 there is no pair to compare.
        std::int32_t count = std::min(components_.Entry(c), n);
        for (std::int32_t j = 2; j <= count; ++j) {
            if (IsInPhaseQuadrature()) {
                if (Cell(quadrature_, c, j) - Cell(quadrature_, c, j - 1) != 2.0f) return true;
                if (Cell(inPhase_, c, j) - Cell(inPhase_, c, j - 1) != 2.0f) return true;
            } else {
                float d = Cell(channels_, c, j) - Cell(channels_, c, j - 1);
                if (d != 1.0f && d != 0.0f) return true;
            }
        }
    }
    return false;
}

// Builds the flat list in a fixed order: standard items, the channels of each present component,
// then user items. In this file copyFrom and operator>> call it; after other changes the list
// stays as it was until it is rebuilt.
void xEMFDesc::RebuildItemPositions() {
    itemPositions_.clearAndDestroy();
    for (std::int32_t p : standard_) itemPositions_.insert(new RWCollectableInt(p));
    const std::int32_t n = channels_.GetNCols();
    for (std::int32_t c = kRowFirst + 1; c <= kRowLast; ++c) {
        if (components_.Entry(c) == 0) continue;
        // Every matrix column is listed, whatever the component's entry says. In
        // in-phase/quadrature mode the two alternate, quadrature first, so one component with 2
        // columns adds four positions.
        for (std::int32_t j = 1; j <= n; ++j) {
            if (IsInPhaseQuadrature()) {
                itemPositions_.insert(new RWCollectableInt(dsc::PositionToInt(Cell(quadrature_, c, j))));
                itemPositions_.insert(new RWCollectableInt(dsc::PositionToInt(Cell(inPhase_, c, j))));
            } else {
                itemPositions_.insert(new RWCollectableInt(dsc::PositionToInt(Cell(channels_, c, j))));
            }
        }
    }
    for (std::size_t i = 0; i < userPositions_.entries(); ++i)
        itemPositions_.insert(new RWCollectableInt(GetUserPosition(i)));
}

// Adds cell by cell, which merges two formats when each component is filled in only one of them: 0
// plus 12 gives 12, but 5 plus 12 gives 17. The component entries are not updated here.
void xEMFDesc::AddPositions(const xEMFDesc& o) {
    FloatMatrix* mine[] = {&channels_, &inPhase_, &quadrature_};
    const FloatMatrix* theirs[] = {&o.channels_, &o.inPhase_, &o.quadrature_};
    for (int k = 0; k < 3; ++k) {
        // This widens all three matrices, so the later rounds normally find the width already
        // sufficient.
        if (mine[k]->GetNCols() < theirs[k]->GetNCols()) ResizePositions(theirs[k]->GetNCols());
        std::int32_t last = std::min(mine[k]->GetColLast(), theirs[k]->GetColLast());
        for (std::int32_t r = kRowFirst; r <= kRowLast; ++r)
            for (std::int32_t j = 1; j <= last; ++j) Cell(*mine[k], r, j) += Cell(*theirs[k], r, j);
    }
}

// Gives each present component the number of channels that come before it. With entries of 3, 2
// and 4 for 101, 107 and 109 the offsets are 0, 3 and 5. Absent components also hold 0, so the
// offset alone does not show presence.
LongArray xEMFDesc::GetComponentOffsets() const {
    LongArray offsets(kRowFirst, kRowLast);
    offsets.Fill(0);
    std::int32_t running = 0;
    for (std::int32_t c = kRowFirst; c <= kRowLast; ++c) {
        if (!firstPositionSet(c)) continue;
        dsc::Ref(offsets(c)) = running;
        running += components_.Entry(c);
    }
    return offsets;
}

// Takes over the rows of a transmitter axis that the other format has and this one lacks entirely.
// An axis present here with even one receiver is left alone.
void xEMFDesc::CopyMissingTransmitters(const xEMFDesc& o) {
    if (GetNumberOfColumns() < o.GetNumberOfColumns()) ResizePositions(o.GetNumberOfColumns());
    for (std::int32_t t = 1; t <= 3; ++t) {
        if (!o.components_.HasTxComponent(t) || components_.HasTxComponent(t)) continue;
        for (std::int32_t r = 1; r <= 3; ++r) {
            if (!o.components_.HasRxComponent(r)) continue;
            std::int32_t c = xTRClasf::ComponentIdOf(t, r);
            for (std::int32_t j = 1; j <= o.GetNumberOfColumns(); ++j) {
                Cell(channels_, c, j) = Cell(o.channels_, c, j);
                Cell(quadrature_, c, j) = Cell(o.quadrature_, c, j);
                Cell(inPhase_, c, j) = Cell(o.inPhase_, c, j);
            }
        }
    }
    // Deferred until after the loop, so the test for missing axes sees this format's entries as
    // they were at the start.
    UpdateComponents();
}

// The title, the version and the user item titles are not compared; HasSameTitles covers the last.
// Only the tables that the in-phase/quadrature flag selects count, so leftovers in the unused ones
// make no difference.
bool xEMFDesc::operator==(const xEMFDesc& o) const {
    if (this == &o) return true;
    if (sampleFile_ != o.sampleFile_) return false;
    if (commentLines_ != o.commentLines_ || itemsPerRecord_ != o.itemsPerRecord_) return false;
    if (!std::equal(std::begin(standard_), std::end(standard_), std::begin(o.standard_)))
        return false;
    if (inPhaseQuadrature_ != o.inPhaseQuadrature_) return false;
    if (IsInPhaseQuadrature()) {
        if (!SameCells(quadrature_, o.quadrature_) || !SameCells(inPhase_, o.inPhase_)) return false;
    } else if (!SameCells(channels_, o.channels_)) {
        return false;
    }
    for (std::int32_t c = kRowFirst; c <= kRowLast; ++c)
        if (components_.Entry(c) != o.components_.Entry(c)) return false;
    if (geosoft_ != o.geosoft_) return false;
    // If either side has no user items, the lists count as equal; they are compared only when both
    // have some.
    if (userPositions_.isEmpty() || o.userPositions_.isEmpty()) return true;
    if (userPositions_.entries() != o.userPositions_.entries()) return false;
    for (std::size_t i = 0; i < userPositions_.entries(); ++i)
        if (GetUserPosition(i) != o.GetUserPosition(i)) return false;
    return true;
}

// Follows the same rule as operator==: an empty list matches anything, otherwise titles must agree
// in number and order.
bool xEMFDesc::HasSameTitles(const xEMFDesc& o) const {
    if (userTitles_.isEmpty() || o.userTitles_.isEmpty()) return true;
    if (userTitles_.entries() != o.userTitles_.entries()) return false;
    for (std::size_t i = 0; i < userTitles_.entries(); ++i)
        if (GetUserTitle(i) != o.GetUserTitle(i)) return false;
    return true;
}

// Reports the first offender only, in the order standard items, user items, channel tables.
// Position 0 is in range: with 20 items per record, 0 and 20 pass while -1 and 21 are reported.
// The outputs are untouched when the answer is false.
bool xEMFDesc::FindPositionOutOfRange(RWCString& label, std::int32_t& position) const {
    auto outside = [this](std::int32_t p) { return p < 0 || p > itemsPerRecord_; };
    for (int i = 0; i < kStandardItems; ++i) {
        if (outside(standard_[i])) {
            label = kLabels[i];
            position = standard_[i];
            return true;
        }
    }
    for (std::size_t i = 0; i < userPositions_.entries(); ++i) {
        if (outside(GetUserPosition(i))) {
            label = GetUserTitle(i);
            position = GetUserPosition(i);
            return true;
        }
    }
    // Just the tables in use are checked; the second slot stays null for plain channels and is
    // skipped.
    const FloatMatrix* used[2] = {&channels_, nullptr};
    if (IsInPhaseQuadrature()) used[0] = &inPhase_, used[1] = &quadrature_;
    for (const FloatMatrix* m : used) {
        if (!m) continue;
        for (std::int32_t c = kRowFirst + 1; c <= kRowLast; ++c) {
            if (components_.Entry(c) == 0) continue;
            for (std::int32_t j = m->GetColFirst(); j <= m->GetColLast(); ++j) {
                float v = Cell(*m, c, j);
                if (v < 0.0f || v > static_cast<float>(itemsPerRecord_)) {
                    // The label joins the component name and the channel number, such as "TxRx 3".
                    label = xTRClasf::ComponentName(c) + " " + RWCString(std::to_string(j));
                    position = dsc::PositionToInt(v);
                    return true;
                }
            }
        }
    }
    return false;
}

// ------------------------------------------------------------------ text form

void xEMFDesc::WritePositionTable(std::ostream& os, const FloatMatrix& m) {
    dsc::StreamFormat fmt(os);
    const RWOrdered& names = xTRClasf::ComponentNames();
    for (std::size_t i = 0; i < names.entries(); ++i)
        os << std::setw(6) << *static_cast<const RWCollectableString*>(names[i]);
    os << dsc::kEol;
    for (std::int32_t j = m.GetColFirst(); j <= m.GetColLast(); ++j) {
        // Each line is one channel, with the components across, so the matrix appears transposed.
        // setw holds for a single output only and is therefore repeated for each number.
        os << std::setw(6) << j;
        for (std::int32_t c = kRowFirst; c <= kRowLast; ++c)
            os << std::setw(6) << dsc::PositionToInt(Cell(m, c, j));
        os << dsc::kEol;
    }
}

void xEMFDesc::Write(std::ostream& os) const {
    dsc::StreamFormat fmt(os);
    const char* eol = dsc::kEol;
    os << title_ << eol;
    os << kGeosoftCaption << eol << std::setw(6) << geosoft_ << eol;
    os << kSampleCaption << eol << sampleFile_ << eol;
    os << kCommentCaption << eol << std::setw(6) << commentLines_ << eol;
    os << kItemsCaption << eol << std::setw(6) << itemsPerRecord_ << eol;
    if (IsInPhaseQuadrature()) {
        os << kInPhaseCaption << eol << "freq ";
        WritePositionTable(os, inPhase_);
        os << kQuadratureCaption << eol << "freq ";
        WritePositionTable(os, quadrature_);
    } else {
        os << kChannelsCaption << eol << "channel ";
        WritePositionTable(os, channels_);
    }
    os << kRuleLine << eol;
    // Items are written in index order with label, position and class. The altitude at position 6
    // gives "altitude", six blanks, "6", three blanks and "1".
    for (int i = 0; i < kStandardItems; ++i) {
        Left(os, kLabels[i], 14);
        LeftInt(os, standard_[i], 4);
        LeftInt(os, StandardClass(i), 4) << eol;
    }
    for (std::size_t i = 0; i < userTitles_.entries(); ++i) {
        // A title of 14 characters or more keeps one blank before its
        // position, so that the line still splits into its fields.
        RWCString title = GetUserTitle(i);
        Left(os, title.length() >= 14 ? title + " " : title, 14);
        LeftInt(os, GetUserPosition(i), 4);
        LeftInt(os, 2, 4) << eol;
    }
    os << kRuleLine << eol;
}

// The older layout has a caption line before each value or group of values, in the exact order
// that ReadLegacy expects. The tables come before the Geosoft flag and the user items here.
void xEMFDesc::WriteLegacy(std::ostream& os) const {
    dsc::StreamFormat fmt(os);
    const char* eol = dsc::kEol;
    os << title_ << eol << kSampleCaption << eol << sampleFile_ << eol;
    os << kCommentCaption << eol << commentLines_ << eol;
    os << kItemsCaption << eol << itemsPerRecord_ << eol;
    os << "Position (index) of line label in each data record (starting from 1)" << eol
       << standard_[kLine] << eol;
    os << "Position (index) of station (FID) label in each data record" << eol << standard_[kFID]
       << eol;
    os << "Position (index) of xyz coordinates in each data record" << eol << standard_[kEast] << ' '
       << standard_[kNorth] << ' ' << standard_[kZTopo] << eol;
    os << "Position (index) of flight altitude in each data record" << eol
       << standard_[kAltitude] << eol;
    os << "Position (index) of RECEIVER orientation angles (pitch, roll, yaw)  in each data record"
       << eol << std::setw(5) << standard_[kRxPitch] << std::setw(5) << standard_[kRxRoll]
       << std::setw(5) << standard_[kRxYaw] << eol;
    os << "Position (index) of TRANSMITTER orientation angles (pitch, roll, yaw)  in each data "
          "record"
       << eol << std::setw(5) << standard_[kTxPitch] << std::setw(5) << standard_[kTxRoll]
       << std::setw(5) << standard_[kTxYaw] << eol;
    if (IsInPhaseQuadrature()) {
        os << kInPhaseCaption << eol << "freq ";
        WritePositionTable(os, inPhase_);
        os << kQuadratureCaption << eol << "freq ";
        WritePositionTable(os, quadrature_);
    } else {
        os << kChannelsCaption << eol << "channel ";
        WritePositionTable(os, channels_);
    }
    os << kGeosoftCaption << eol << geosoft_ << eol;
    os << kUserItemsCaption << eol << userTitles_.entries() << eol;
    for (std::size_t i = 0; i < userTitles_.entries(); ++i) {
        Left(os, GetUserTitle(i), 20) << "   " << GetUserPosition(i) << eol;
    }
}

// Reads as many lines as the matrix has columns, so the matrix must be sized beforehand. The
// leading channel number is read and dropped: lines are taken in order, not by their number.
void xEMFDesc::readTable(std::istream& is, FloatMatrix& m) {
    for (std::int32_t j = m.GetColFirst(); j <= m.GetColLast() && is; ++j) {
        std::int32_t column = 0;
        is >> column;
        for (std::int32_t c = kRowFirst; c <= kRowLast && is; ++c) is >> Cell(m, c, j);
    }
}

void xEMFDesc::readPositionTables(std::istream& is) {
    const bool anyRows = channels_.GetNCols() > 0;
    dsc::SkipLines(is, 2); // caption, table header
    readTable(is, channels_);
    if (IsInPhaseQuadrature()) {
        // The first table is always read into channels_. In this mode it was the in-phase one, so
        // it is moved over and the channel matrix is zeroed.
        inPhase_ = channels_;
        channels_.Fill(0.0f);
        // Reading numbers stops before the end of the last table line, which has to be consumed
        // before the next caption. With no rows the header skip already ended the line, and
        // another read would swallow the caption.
        if (anyRows) dsc::ReadLine(is);
        dsc::SkipLines(is, 2);
        readTable(is, quadrature_);
    }
}

// Depends strictly on the line order of Write. After each number an extra ReadLine finishes its
// line; without it the next caption read would get only the empty remainder.
void xEMFDesc::ReadVersion9(std::istream& is) {
    dsc::StreamFormat fmt(is);
    title_ = dsc::ReadLine(is);
    dsc::ReadLine(is);
    is >> geosoft_;
    dsc::ReadLine(is);
    dsc::ReadLine(is);
    sampleFile_ = dsc::ReadLine(is);
    dsc::ReadLine(is);
    is >> commentLines_;
    dsc::ReadLine(is);
    dsc::ReadLine(is);
    is >> itemsPerRecord_;
    dsc::ReadLine(is);
    readPositionTables(is);
    // Finishes the last table line, which exists only when there are columns; otherwise this would
    // consume the rule line.
    if (channels_.GetNCols() > 0) dsc::ReadLine(is);
    dsc::ReadLine(is); // rule
    RWCString title;
    std::int32_t position = 0, itemClass = 0;
    for (int i = 0; i < kStandardItems; ++i) {
        // Standard items are assigned by their order in the text; the parsed label is not compared
        // with the expected one.
        ParseItemLine(dsc::ReadLine(is), title, position, itemClass);
        standard_[i] = position;
    }
    // User items end at the rule line; a section cut short before it ends at
    // the end of the stream, which is then failed.
    ClearUserItems();
    while (is) {
        RWCString line = dsc::ReadLine(is);
        if (!is || line == kRuleLine) break;
        ParseItemLine(line, title, position, itemClass);
        AppendUserItem(title, position);
    }
}

void xEMFDesc::ReadLegacy(std::istream& is) {
    dsc::StreamFormat fmt(is);
    title_ = dsc::ReadLine(is);
    dsc::ReadLine(is);
    sampleFile_ = dsc::ReadLine(is);
    // Handles one caption line followed by one to three numbers on a line, then consumes the rest
    // of that line.
    auto valueLine = [&is](std::int32_t* a, std::int32_t* b = nullptr, std::int32_t* c = nullptr) {
        dsc::ReadLine(is); // caption
        is >> *a;
        if (b) is >> *b;
        if (c) is >> *c;
        dsc::ReadLine(is);
    };
    valueLine(&commentLines_);
    valueLine(&itemsPerRecord_);
    valueLine(&standard_[kLine]);
    valueLine(&standard_[kFID]);
    valueLine(&standard_[kEast], &standard_[kNorth], &standard_[kZTopo]);
    valueLine(&standard_[kAltitude]);
    // The version 5 layout has no angle lines; reading them would consume the table. The angles
    // then keep the values they had.
    if (version_ > 5) {
        valueLine(&standard_[kRxPitch], &standard_[kRxRoll], &standard_[kRxYaw]);
        valueLine(&standard_[kTxPitch], &standard_[kTxRoll], &standard_[kTxYaw]);
    }
    readPositionTables(is);
    // Everything up to here must be present. The Geosoft flag and the user
    // items were added to the layout later: a file without them reads
    // without error.
    const bool required = static_cast<bool>(is);
    if (is) {
        if (channels_.GetNCols() > 0) dsc::ReadLine(is);
        dsc::ReadLine(is); // Geosoft caption
        if (is) {
            is >> geosoft_;
        } else {
            geosoft_ = 0;
            // Clearing the stream lets the missing flag pass as 0. The user item reads below will
            // fail again at the end of the file and are dealt with there.
            is.clear();
        }
    }
    ClearUserItems();
    // Finishes the line of the Geosoft number, so that the next read gets the user item caption.
    dsc::ReadLine(is);
    RWCString line = dsc::ReadLine(is);
    if (is && line == kUserItemsCaption) {
        std::int32_t count = 0;
        is >> count;
        dsc::ReadLine(is);
        for (std::int32_t i = 0; i < count && is; ++i) {
            line = dsc::ReadLine(is);
            if (!is) break;
            // The title ends at the first blank and the rest, trimmed, is the position.
            // WriteLegacy pads "mag" to 20 characters and adds three blanks, so with position 12
            // this yields "mag" and "12".
            std::size_t blank = line.first(' ');
            RWCString title = blank == RW_NPOS ? line : line(0, blank);
            RWCString rest = blank == RW_NPOS ? RWCString() : line(blank, line.length() - blank);
            AppendUserItem(title, dsc::TextToInt(strip(rest, RWCString::both, ' ')));
        }
    } else if (required) {
        // Without the caption the section counts as absent and the failure is cleared, but only if
        // the required part was read. An earlier failure stays on the stream for the caller to
        // see.
        is.clear();
    }
    bool hasZASL = false;
    for (std::size_t i = 0; i < userTitles_.entries(); ++i)
        if (GetUserTitle(i) == kZASL) hasZASL = true;
    // Adds the item when the file has none, so that a format read from the older layout has it
    // just like a newly constructed one.
    if (!hasZASL) AppendUserItem(kZASL, 0);
}

bool xEMFDesc::ReadSequential(std::istream& is, std::int32_t kind) {
    dsc::StreamFormat fmt(is);
    std::int32_t v[7] = {};
    std::int32_t first = 0, second = 0;
    for (std::int32_t& x : v) is >> x;
    is >> first >> second;
    // Nothing is stored until all nine numbers have been read, so a failed read leaves the format
    // unchanged.
    if (!is) return false;
    commentLines_ = v[0];
    itemsPerRecord_ = v[1];
    standard_[kLine] = v[2];
    standard_[kFID] = v[3];
    standard_[kEast] = v[4];
    standard_[kNorth] = v[5];
    standard_[kZTopo] = v[6];
    // Kind 1 fills row 107, kind 2 row 108 and any other kind row 109. Positions count up from the
    // first one: a start of 8 with 3 columns gives 8, 9, 10. The other rows keep their positions.
    std::int32_t row = kind == 1 ? 107 : (kind == 2 ? 108 : 109);
    for (std::int32_t j = channels_.GetColFirst(); j <= channels_.GetColLast(); ++j)
        Cell(channels_, row, j) = static_cast<float>(first + (j - channels_.GetColFirst()));
    UpdateComponents();
    return true;
}

// Splits at blanks, tabs and line ends into at most three tokens and ignores what follows. If the
// line has fewer, the missing ones are converted as empty strings.
void xEMFDesc::ParseItemLine(const RWCString& line, RWCString& title, std::int32_t& position,
                             std::int32_t& itemClass) {
    RWCString tokens[3];
    int n = 0;
    std::size_t i = 0;
    const std::size_t len = line.length();
    while (n < 3 && i < len) {
        while (i < len && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
        std::size_t start = i;
        while (i < len && line[i] != ' ' && line[i] != '\t' && line[i] != '\n') ++i;
        // Trailing blanks leave an empty piece at the end of the line, which must not count as a
        // token.
        if (i > start) tokens[n++] = line(start, i - start);
    }
    title = tokens[0];
    position = dsc::TextToInt(tokens[1]);
    itemClass = dsc::TextToInt(tokens[2]);
}

std::ostream& operator<<(std::ostream& os, const xEMFDesc& f) {
    f.Write(os);
    return os;
}

std::istream& operator>>(std::istream& is, xEMFDesc& f) {
    // The version must have been set before this call, as it is not part of this text. Any value
    // other than 9 is read as the older layout.
    if (f.version_ == 9)
        f.ReadVersion9(is);
    else
        f.ReadLegacy(is);
    // The readers fill the tables and items directly, so the derived list is brought up to date
    // here; calling a reader on its own leaves it stale.
    f.RebuildItemPositions();
    return is;
}
