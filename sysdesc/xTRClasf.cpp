/*
 * Translates between component ids, names, axis numbers and colours by position in constant
 * tables: an id indexes them as id minus 100, an axis number directly. On top of that static
 * vocabulary, each object keeps ten presence entries in its LongArray base, and the queries and
 * the text input and output all reach them through Entry. The one other piece of state is the
 * cursor, which UpdateCount rewinds and NextComponent advances, so a walk must begin with
 * UpdateCount unless the object is fresh.
 */
#include "sysdesc/xTRClasf.h"

#include "sysdesc/DscText.h"
#include "sysdesc/NumAccess.h"

#include "rw/ordcltn.h"
#include "core/xReport.h"

#include <iomanip>
#include <istream>
#include <ostream>

namespace {

// The order carries meaning: after the placeholder come three groups of three, the transmitter
// axis choosing the group and the receiver axis the place in it. ComponentIdOf and the Has...
// tests compute with this layout.
const char* const kNames[] = {"????", "TxRx", "TxRy", "TxRz", "TyRx",
                              "TyRy", "TyRz", "TzRx", "TzRy", "TzRz"};
const char* const kAxes[] = {"undefined", "x", "y", "z", "t"};
const COLOR kUndefinedColor = 0x0BFFFFFF;
const COLOR kColors[] = {kUndefinedColor, 0x00FF00, 0xFF9900, 0xFF00FF, 0xCCCC00,
                         0x9999FF,        0x00FFFF, 0xFF0000, 0xFFCCCC, 0x0000FF};

RWOrdered* MakeList(const char* const* words, int n) {
    auto* list = new RWOrdered; // process-wide, lives until the program ends
    for (int i = 0; i < n; ++i) list->insert(new RWCollectableString(words[i]));
    return list;
}

bool InRange(std::int32_t id) { return id >= xTRClasf::kFirst && id <= xTRClasf::kLast; }

} // namespace

const RWOrdered& xTRClasf::ComponentNames() {
    // Built once, on the first call, and shared from then on; the 10 has to match the length of
    // kNames.
    static const RWOrdered* list = MakeList(kNames, 10);
    return *list;
}

const RWOrdered& xTRClasf::AxisNames() {
    static const RWOrdered* list = MakeList(kAxes, 5);
    return *list;
}

RWCollectableString xTRClasf::ComponentName(std::int32_t id) {
    // The id must lie in 100..109, as nothing here checks it.
    return *static_cast<const RWCollectableString*>(ComponentNames()[id - kFirst]);
}

RWCString xTRClasf::ComponentNameIn(const RWCString& text) {
    for (const char* name : kNames)
        if (text.contains(name)) return RWCString(name);
    return RWCString();
}

std::int32_t xTRClasf::ComponentId(const RWCString& name) {
    for (int i = 0; i < 10; ++i)
        if (name == kNames[i]) return kFirst + i;
    return kFirst;
}

RWCollectableString xTRClasf::AxisName(std::int32_t axis) {
    return *static_cast<const RWCollectableString*>(AxisNames()[axis]);
}

std::int32_t xTRClasf::AxisId(const RWCString& word) {
    RWCString lower = toLower(word);
    // Starts at 1, so the word "undefined" ends in 0 just as an unknown word does.
    for (int i = 1; i < 5; ++i)
        if (lower == kAxes[i]) return i;
    return 0;
}

std::int32_t xTRClasf::TxOrientation(std::int32_t id) {
    switch (id) {
    case 100: return 4;
    case 101: case 102: case 103: return 1;
    case 107: case 108: case 109: return 3;
    // Reached by 104..106, and also by ids outside the table.
    default: return 2;
    }
}

std::int32_t xTRClasf::RxOrientation(std::int32_t id) {
    switch (id) {
    case 100: return 4;
    case 101: case 104: case 107: return 1;
    case 103: case 106: case 109: return 3;
    default: return 2;
    }
}

std::int32_t xTRClasf::ComponentIdOf(std::int32_t t, std::int32_t r) {
    if (t < 1 || t > 3 || r < 1 || r > 3) return kFirst;
    // For t = 3 and r = 2 this gives 100 + 6 + 2 = 108, "TzRy".
    return kFirst + 3 * (t - 1) + r;
}

COLOR xTRClasf::ComponentColor(std::int32_t id) {
    if (id <= kFirst || id > kLast) return kUndefinedColor;
    return kColors[id - kFirst];
}

xTRClasf::xTRClasf() : LongArray(kFirst, kLast) {
    Fill(0);
    Entry(109) = 1;
}

xTRClasf::xTRClasf(const xTRClasf& o) : LongArray(o), cursor_(o.cursor_) {}

xTRClasf& xTRClasf::operator=(const xTRClasf& o) {
    if (this != &o) {
        // The base takes over the entries; the cursor goes along, so the copy continues a walk
        // where the source stood.
        LongArray::operator=(o);
        cursor_ = o.cursor_;
    }
    return *this;
}

xTRClasf::~xTRClasf() = default;

std::int32_t& xTRClasf::Entry(std::int32_t id) { return dsc::Ref((*this)(id)); }

std::int32_t xTRClasf::Entry(std::int32_t id) const {
    return dsc::Ref(const_cast<xTRClasf&>(*this)(id));
}

bool xTRClasf::HasTxComponent(std::int32_t axis) const {
    if (axis >= 1 && axis <= 3) {
        // Axis 2 gives 104, so 104, 105 and 106 are tested: one group of the name list.
        std::int32_t first = kFirst + 3 * (axis - 1) + 1;
        return IsSet(first) || IsSet(first + 1) || IsSet(first + 2);
    }
    if (axis == 4) return IsSet(kFirst);
    kst::ReportWarning("xTRClasf::HasTxComponent()  Unknown component.");
    return false;
}

bool xTRClasf::HasRxComponent(std::int32_t axis) const {
    // A receiver axis recurs every three ids; axis 2 tests 102, 105 and 108.
    if (axis >= 1 && axis <= 3) return IsSet(kFirst + axis) || IsSet(kFirst + axis + 3) ||
                                       IsSet(kFirst + axis + 6);
    if (axis == 4) return IsSet(kFirst);
    kst::ReportWarning("xTRClasf::HasRxComponent()  Unknown component.");
    return false;
}

bool xTRClasf::NextComponent(std::int32_t& id) {
    while (cursor_ <= kLast) {
        // The cursor moves on before the test, so the next call resumes behind the id just
        // returned. Once past 109 it stays there, and further calls answer false until
        // UpdateCount.
        std::int32_t c = cursor_++;
        if (InRange(c) && IsSet(c)) {
            id = c;
            return true;
        }
    }
    return false;
}

std::int32_t xTRClasf::OtherComponent(std::int32_t id) const {
    for (std::int32_t c = kFirst + 1; c <= kLast; ++c)
        if (c != id && IsSet(c)) return c;
    return kFirst;
}

std::int32_t xTRClasf::SelectedIndex(std::int32_t id) const {
    // The range test comes first so that IsSet never sees an id outside the table.
    if (!InRange(id) || id == kFirst || !IsSet(id)) return -1;
    std::int32_t index = 0;
    for (std::int32_t c = kFirst + 1; c < id; ++c)
        if (IsSet(c)) ++index;
    // With 101, 105 and 109 present, 105 gives 1 and 109 gives 2.
    return index;
}

RWOrdered xTRClasf::SelectedNames() const {
    RWOrdered list;
    for (std::int32_t c = kFirst + 1; c <= kLast; ++c)
        if (IsSet(c)) list.insert(ComponentNames()[c - kFirst]);
    return list;
}

std::int32_t xTRClasf::GetNumberOfComponents() const {
    std::int32_t n = 0;
    // Unlike SelectedNames this includes entry 100, so the two counts differ when that entry is
    // set.
    for (std::int32_t c = kFirst; c <= kLast; ++c)
        if (IsSet(c)) ++n;
    return n;
}

void xTRClasf::WriteTo(std::ostream& os) const {
    dsc::StreamFormat fmt(os);
    for (std::int32_t c = kFirst + 1; c <= kLast; ++c) os << std::setw(6) << kNames[c - kFirst];
    os << dsc::kEol;
    for (std::int32_t c = kFirst + 1; c <= kLast; ++c) os << std::setw(6) << Entry(c);
    os << dsc::kEol;
}

void xTRClasf::ReadFrom(std::istream& is) {
    dsc::StreamFormat fmt(is);
    dsc::ReadLine(is);
    for (std::int32_t c = kFirst + 1; c <= kLast; ++c) {
        std::int32_t v = 0;
        // Entries read before a failure are already replaced; the remaining ones keep their old
        // values.
        if (!(is >> v)) break;
        Entry(c) = v;
    }
    dsc::ReadLine(is);
}
