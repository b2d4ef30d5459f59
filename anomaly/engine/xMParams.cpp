/*
 * Keeps one fitted model: its settings, one vector of parameters, and a code and an error of fit
 * for each body. The bodies' parameters lie one after another in the vector in the order of the
 * bodies, and nothing stores where each begins, so ListBodyPositions works that out from the
 * codes. The two body lists run in parallel and own their elements; AddBody extends both, and
 * Restore refuses lists of different lengths.
 */
#include "anomaly/engine/xMParams.h"

#include "core/xReport.h"
#include "numeric/xWorldPoint.h"
#include "rw/collstr.h"
#include "rw/restore.h"
#include "rw/rwfile.h"

#include <algorithm>

RWDEFINE_COLLECTABLE(xMParams, xMParams::kClassId)

std::int32_t BodyParamCount(std::int32_t code) {
    // An unlisted code counts 0, so the body after it is read from the same offset. The 2 for code
    // 108 plays no part in ListBodyPositions, which treats that code as a background.
    switch (code) {
    case 101: case 103: case 109: case 110: case 111: case 112: case 113: return 9;
    case 102: case 104: case 105: case 118: case 119: return 10;
    case 108: return 2;
    case 116: case 117: return 12;
    default: return 0;
    }
}

bool IsBackgroundBody(std::int32_t code) { return code == 108 || code == 114 || code == 115; }

xMParams::xMParams() = default;

xMParams::xMParams(const xMParams& other)
    : RWCollectable(other),
      name(other.name),
      limitType(other.limitType),
      status(other.status),
      fitFirst(other.fitFirst),
      fitLast(other.fitLast),
      reserved(other.reserved),
      errorOfFit(other.errorOfFit),
      parameters(other.parameters.GetFirst(), other.parameters.GetLast()) {
    // The array was made with the other's bounds above, so the values find a range of the same
    // size.
    parameters = other.parameters;
    CopyLists(other);
}

xMParams& xMParams::operator=(const xMParams& other) {
    // Without this test ClearLists would destroy the very bodies about to be copied.
    if (this == &other) return *this;
    name = other.name;
    limitType = other.limitType;
    status = other.status;
    fitFirst = other.fitFirst;
    fitLast = other.fitLast;
    reserved = other.reserved;
    errorOfFit = other.errorOfFit;
    parameters.ResizeBounds(other.parameters.GetFirst(), other.parameters.GetLast());
    parameters = other.parameters;
    ClearLists();
    CopyLists(other);
    return *this;
}

xMParams::~xMParams() { ClearLists(); }

void xMParams::CopyLists(const xMParams& other) {
    // Appends new number objects, so the lists must be empty beforehand and the two models never
    // share an element.
    for (std::size_t i = 0; i < other.GetNumberOfBodies(); ++i) AddBody(other.GetBodyType(i), other.GetBodyError(i));
}

void xMParams::ClearLists() {
    bodyTypes_.clearAndDestroy();
    bodyErrors_.clearAndDestroy();
}

void xMParams::AddBody(std::int32_t code, float error) {
    bodyTypes_.append(new RWCollectableInt(code));
    bodyErrors_.append(new RWCollectableFloat(error));
}

std::int32_t xMParams::GetBodyType(std::size_t i) const {
    auto* v = static_cast<RWCollectableInt*>(bodyTypes_.at(i));
    return v ? v->value() : 0;
}

float xMParams::GetBodyError(std::size_t i) const {
    auto* v = static_cast<RWCollectableFloat*>(bodyErrors_.at(i));
    return v ? v->value() : kNoError;
}

// Compares bounds and exact values only; names, bodies and errors play no part. A NaN makes two
// vectors differ, even a vector and itself.
bool xMParams::IsSameParameters(const xMParams& other) const {
    if (!parameters.HasSameBounds(other.parameters)) return false;
    for (int i = parameters.GetFirst(); i <= parameters.GetLast(); ++i)
        if (parameters(i) != other.parameters(i)) return false;
    return true;
}

// Appends the first two parameters of each body that is not a background as a point with z 0. True
// means the model has bodies, not that a point was added. The points are new objects, left to the
// list's holder.
bool xMParams::ListBodyPositions(RWOrdered& list) const {
    const std::size_t n = GetNumberOfBodies();
    if (n == 0) return false;
    // What the backgrounds hold is what the other bodies leave of the vector.
    std::int64_t others = 0;
    std::int64_t backgrounds = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t code = GetBodyType(i);
        if (IsBackgroundBody(code))
            ++backgrounds;
        else
            others += BodyParamCount(code);
    }
    // The backgrounds share the rest evenly, a remainder being dropped. Bodies 108 and 101 with
    // bounds 1..11 leave 11 - 9 = 2 for the background, so body 101 has x at element 3 and y at 4.
    const std::int64_t share =
        backgrounds > 0 ? std::max<std::int64_t>(0, (parameters.GetLength() - others) / backgrounds) : 0;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t code = GetBodyType(i);
        if (IsBackgroundBody(code)) {
            offset += share;
            continue;
        }
        const std::int64_t x = parameters.GetFirst() + offset;
        // A vector too short for a body's x and y gives no point for it, and the walk goes on.
        if (x + 1 <= parameters.GetLast() && x >= parameters.GetFirst())
            list.append(new xWorldPointRWC(parameters(static_cast<int>(x)), parameters(static_cast<int>(x + 1)), 0.0f));
        offset += BodyParamCount(code);
    }
    return true;
}

RWspace xMParams::binaryStoreSize() const {
    RWspace s = RWCollectable::binaryStoreSize() + name.binaryStoreSize() + parameters.recursiveStoreSize() +
                bodyTypes_.binaryStoreSize() + bodyErrors_.binaryStoreSize();
    // The 24 bytes are the six values saveGuts writes between the name and the parameters.
    return s + 24;
}

void xMParams::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    // Restore reads in exactly this order, so a change here needs the same change there.
    name.saveOn(f);
    f.Write(limitType);
    f.Write(status);
    f.Write(fitFirst);
    f.Write(fitLast);
    f.Write(reserved);
    f.Write(errorOfFit);
    parameters.recursiveSaveOn(f);
    bodyTypes_.saveGuts(f);
    bodyErrors_.saveGuts(f);
}

namespace {
// An owned list of n stored numbers of the class; false on damage.
template <class T> bool RestoreNumbers(RWFile& f, RWClassID id, RWOrdered& list) {
    std::int32_t n = 0;
    // Each stored number takes at least 6 bytes, a 2-byte tag and 4 of data, so the count is held
    // against the bytes left.
    if (!f.Read(n) || n < 0 || static_cast<std::int64_t>(n) * 6 > f.Size() - f.CurOffset()) {
        f.SetError();
        return false;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        RWCollectable* p = rwRestoreOwned(f, id);
        // Elements read before the failure stay in the list, for the caller to destroy.
        if (!p) return false;
        list.append(p);
    }
    return true;
}
} // namespace

bool xMParams::Restore(RWFile& f, float fileVersion) {
    // Works on the model itself, so after a failure it may hold a mix of old and new fields;
    // xAnomaly::RestoreFields destroys such a model.
    ClearLists();
    RWCollectable::restoreGuts(f);
    name.restoreFrom(f);
    if (f.Error()) return false;
    if (!(f.Read(limitType) && f.Read(status) && f.Read(fitFirst) && f.Read(fitLast) && f.Read(reserved) &&
          f.Read(errorOfFit)))
        return false;
    // The parameter array's head is checked against the bytes left before
    // the array sizes itself.
    const long at = f.CurOffset();
    std::uint16_t tag = 0;
    std::int32_t n = 0, first = 0, last = -1;
    std::int16_t owns = 0;
    if (!(f.Read(tag) && f.Read(n) && f.Read(first) && f.Read(last) && f.Read(owns))) return false;
    // Taken in 64 bits, as last - first could overflow 32. A count of 0 with the range 1..1000000
    // has a span of 1000000 and is refused; 0..-1 has span 0 and passes.
    const std::int64_t span = static_cast<std::int64_t>(last) - first + 1;
    // An empty array must have the empty range first..first - 1: another
    // range would size the array whatever its count says.
    const bool sized = n >= 0 && span == n;
    if (tag != parameters.isA() || !sized || static_cast<std::int64_t>(n) * 4 > f.Size() - f.CurOffset()) {
        f.SetError();
        return false;
    }
    // Back to the tag, since rwRestoreInto reads the array from its beginning.
    f.SeekTo(at);
    if (!rwRestoreInto(f, parameters)) return false;
    RWOrdered types;
    if (!RestoreNumbers<RWCollectableInt>(f, RWID_COLLECTABLE_INT, types)) {
        types.clearAndDestroy();
        return false;
    }
    // Ownership passes to the member list; the local one only held the pointers until all were
    // read.
    for (RWCollectable* p : types) bodyTypes_.append(p);
    // Files of this version have no error list after the codes, so each body gets kNoError to keep
    // the lists equally long.
    if (fileVersion == 3.3f) {
        for (std::size_t i = 0; i < bodyTypes_.entries(); ++i) bodyErrors_.append(new RWCollectableFloat(kNoError));
        return true;
    }
    RWOrdered errors;
    // The lists are matched by index, so a differing number of errors counts as damage and the
    // codes already taken are dropped too.
    if (!RestoreNumbers<RWCollectableFloat>(f, RWID_COLLECTABLE_FLOAT, errors) ||
        errors.entries() != bodyTypes_.entries()) {
        errors.clearAndDestroy();
        ClearLists();
        f.SetError();
        return false;
    }
    for (RWCollectable* p : errors) bodyErrors_.append(p);
    return true;
}

void xMParams::Write(std::ostream&) const { kst::ReportWarning("%s", "xMParams::Write(ostream& theStream) not implemented."); }
