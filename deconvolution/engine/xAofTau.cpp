/*
 * Holds, for each component id, a matrix of sampling windows, a matrix of amplitude coefficients
 * and an array of primary field coefficients, next to one tau array shared by all components, and
 * moves them to and from a text file. The first line of the file decides which reader runs; the
 * readers take their numbers through TableReader, which checks sizes before it allocates. The
 * derived xNormalizedAofTau divides the stored tables in place and keeps the divisors, so the
 * tables must be loaded before Normalize, and its factors are of use only after it.
 */
#include "deconvolution/engine/xAofTau.h"

#include "core/xReport.h"
#include "sysdesc/xTRClasf.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>

namespace {

// The captions are written ahead of each table, but the readers skip that line without comparing
// it. The wording does not affect reading; the presence of exactly one line does.
constexpr const char* kTausCaption = "Taus [sec]";
constexpr const char* kWindowsCaption = "Sampling windows";
constexpr const char* kCoefficientsCaption = "Amplitude Coefficients (sampl. windows --->)";
constexpr const char* kPrimaryCaption = "Primary Field Coefficients (sampl. windows --->)";

// Reads the tables of one file with every bound checked against the bytes
// that remain: a table of n numbers needs at least n bytes. A bound that
// fails the check, or text where a number belongs, fails the stream.
class TableReader {
public:
    // Finds the end of the data by seeking there and back, so the read position is unchanged. On a
    // stream that cannot tell its position end_ stays at -1, Remaining() gives 0 and each table is
    // refused.
    explicit TableReader(std::istream& is) : is_(is) {
        const std::istream::pos_type here = is.tellg();
        if (here != std::istream::pos_type(-1)) {
            is.seekg(0, std::ios::end);
            end_ = is.tellg();
            is.seekg(here);
        }
    }

    // The text form is the first index, the last index, then the values: "1 3 0.5 1 2" fills
    // indexes 1 to 3. The size check comes before the resize, so a damaged bound cannot trigger a
    // huge allocation. If a value fails to parse, the array is left partly filled and the caller
    // must drop it.
    bool Array(FloatArray& a) {
        std::int64_t first = 0, last = 0;
        if (!Bound(first) || !Bound(last)) return false;
        const std::int64_t n = last - first + 1;
        if (n < 1 || n > Remaining()) return Fail();
        a.ResizeBounds(static_cast<int>(first), static_cast<int>(last));
        float* p = a.GetData();
        for (std::int64_t k = 0; k < n; ++k)
            if (!(is_ >> p[k])) return false;
        // Consumes the line break after the last number; otherwise the next Line() would return
        // that empty remainder in place of the caption or component name.
        RestOfLine();
        return true;
    }

    bool Matrix(FloatMatrix& m) {
        std::int64_t fr = 0, lr = 0, fc = 0, lc = 0;
        if (!Bound(fr) || !Bound(lr) || !Bound(fc) || !Bound(lc)) return false;
        const std::int64_t rows = lr - fr + 1, cols = lc - fc + 1;
        // Bound() limits a span to 2^31, so rows * cols is at most 2^62 and fits in 64 bits.
        if (rows < 1 || cols < 1 || rows > Remaining() || cols > Remaining() || rows * cols > Remaining())
            return Fail();
        m.ResizeBounds(static_cast<int>(fr), static_cast<int>(lr), static_cast<int>(fc), static_cast<int>(lc));
        float* p = m.GetData();
        const std::int64_t n = rows * cols;
        for (std::int64_t k = 0; k < n; ++k)
            if (!(is_ >> p[k])) return false;
        RestOfLine();
        return true;
    }

    RWCString Line() { return GetTextLine(is_); }
    void RestOfLine() { GetTextLine(is_); }
    // Tests fail() and not eof(), so touching the end of the data does not by itself count as an
    // error.
    bool Good() const { return !is_.fail(); }

private:
    bool Bound(std::int64_t& v) {
        long long x = 0;
        if (!(is_ >> x)) return false;
        // Halving the limits keeps a bound within int and the difference of two bounds small: from
        // -1073741824 to 1073741823 is 2^31 elements, which the 64-bit arithmetic of the callers
        // holds.
        if (x < std::numeric_limits<std::int32_t>::min() / 2 || x > std::numeric_limits<std::int32_t>::max() / 2)
            return Fail();
        v = x;
        return true;
    }
    std::int64_t Remaining() const {
        const std::istream::pos_type here = is_.tellg();
        if (here == std::istream::pos_type(-1) || end_ == std::istream::pos_type(-1)) return 0;
        return static_cast<std::int64_t>(end_ - here);
    }
    // Marks the stream itself, so later extractions fail too and Good() reports the refusal at the
    // end of the read. It returns false so that callers can return it directly.
    bool Fail() {
        is_.setstate(std::ios::failbit);
        return false;
    }

    std::istream& is_;
    std::istream::pos_type end_ = std::istream::pos_type(-1);
};

// The map keeps ownership of what is returned; an id without an entry gives null.
template <class T> T* Find(const std::map<std::int32_t, std::unique_ptr<T>>& m, std::int32_t id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second.get();
}

} // namespace

// --- xAofTau -------------------------------------------------------------------

xAofTau::xAofTau() {
    SetFileType("AOT");
    SetBinary(0);
}

xAofTau::xAofTau(const RWCString& descriptorName, const RWCString& descriptorStamp) : xAofTau() {
    SetDescriptor(descriptorName, descriptorStamp);
}

xAofTau::~xAofTau() = default;

void xAofTau::SetDescriptor(const RWCString& name, const RWCString& stamp) {
    descriptorName_ = name;
    descriptorStamp_ = stamp;
}

// Stores a new object under the id and destroys any earlier one, so a pointer obtained from the
// getter before this call must not be used afterwards. The other two setters work the same way.
void xAofTau::SetAmplitudeCoefficients(std::int32_t id, const FloatMatrix& m) {
    coefficients_[id] = std::make_unique<FloatMatrix>(m);
}
void xAofTau::SetSamplingWindows(std::int32_t id, const FloatMatrix& m) { windows_[id] = std::make_unique<FloatMatrix>(m); }
void xAofTau::SetPrimaryFieldCoefficients(std::int32_t id, const FloatArray& a) {
    primary_[id] = std::make_unique<FloatArray>(a);
}
FloatMatrix* xAofTau::GetAmplitudeCoefficients(std::int32_t id) const { return Find(coefficients_, id); }
FloatMatrix* xAofTau::GetSamplingWindows(std::int32_t id) const { return Find(windows_, id); }
FloatArray* xAofTau::GetPrimaryFieldCoefficients(std::int32_t id) const { return Find(primary_, id); }

// A component counts only when all three of its tables exist; WriteTo relies on this before it
// dereferences the getters.
bool xAofTau::HasComponent(std::int32_t id) const {
    return GetAmplitudeCoefficients(id) && GetSamplingWindows(id) && GetPrimaryFieldCoefficients(id);
}

// Taus, descriptor name and stamp, and basis type are kept; only the tables per component go.
void xAofTau::ClearTables() {
    coefficients_.clear();
    windows_.clear();
    primary_.clear();
}

// Copies what the other object has, table by table. Where it has none, the table already held here
// stays, so call ClearTables first if the result must match exactly.
void xAofTau::Assign(const xAofTau& other) {
    descriptorName_ = other.descriptorName_;
    descriptorStamp_ = other.descriptorStamp_;
    taus_ = other.taus_;
    basisType_ = other.basisType_;
    for (std::int32_t id = xTRClasf::kFirst + 1; id <= xTRClasf::kLast; ++id) {
        if (const FloatMatrix* m = other.GetAmplitudeCoefficients(id)) SetAmplitudeCoefficients(id, *m);
        if (const FloatMatrix* w = other.GetSamplingWindows(id)) SetSamplingWindows(id, *w);
        if (const FloatArray* p = other.GetPrimaryFieldCoefficients(id)) SetPrimaryFieldCoefficients(id, *p);
    }
}

// These words are what readComponents turns back into codes. A code outside 0 to 2 gives an empty
// word, which still takes its line in the file and is read back as 0.
RWCString xAofTau::BasisTypeWord(std::int32_t code) {
    switch (code) {
    case 0: return "Exponent";
    case 1: return "ThinSheet";
    case 2: return "HalfSpace";
    default: return "";
    }
}

bool xAofTau::Read() {
    std::istream* is = GetInStream();
    return is && ReadFrom(*is, GetFullPath());
}

bool xAofTau::Write() {
    std::ostream* os = GetStream();
    return os && WriteTo(*os);
}

// The order of lines here is the one readComponents follows when it also expects a basis type, so
// a change to one needs the same change in the other.
bool xAofTau::WriteTo(std::ostream& os) const {
    os << kVersionMarker << kVersion << "\n";
    os << descriptorName_ << "\n" << descriptorStamp_ << "\n" << BasisTypeWord(basisType_) << "\n";
    os << kTausCaption << "\n" << taus_;
    for (std::int32_t id = xTRClasf::kFirst + 1; id <= xTRClasf::kLast; ++id) {
        // The reader expects three tables after each component name, so a component lacking one is
        // left out entirely.
        if (!HasComponent(id)) continue;
        os << RWCString(xTRClasf::ComponentName(id)) << "\n";
        os << kWindowsCaption << "\n" << *GetSamplingWindows(id);
        os << kCoefficientsCaption << "\n" << *GetAmplitudeCoefficients(id);
        os << kPrimaryCaption << "\n" << *GetPrimaryFieldCoefficients(id);
    }
    return !os.fail();
}

bool xAofTau::ReadFrom(std::istream& is, const RWCString& fileName) {
    const std::istream::pos_type start = is.tellg();
    const RWCString first = GetTextLine(is);
    const std::string marker = kVersionMarker;
    // The length is tested first because the comparison copies marker.size() characters from the
    // line.
    if (first.length() < marker.size() || std::string(first.data(), marker.size()) != marker) {
        // The oldest form has no marker and its first line already holds table bounds, so the
        // stream goes back to where it started. clear() comes first because reading a short file
        // may have left a fail state, in which seekg does nothing.
        is.clear();
        is.seekg(start == std::istream::pos_type(-1) ? std::istream::pos_type(0) : start);
        return readLegacy(is);
    }
    // Text without a leading number gives 0, which ends in the unsupported branch.
    const int version = std::atoi(first.data() + marker.size());
    switch (version) {
    case 1: return readVersion1(is, fileName);
    case 2: return readComponents(is, fileName, false);
    case 3: return readComponents(is, fileName, true);
    default:
        kst::ReportError("xAofTau::Read() Attempt to read unsupported version of .AOT file. File name <%s>, aVersion.",
                         fileName.data());
        return false;
    }
}

// For the older forms, which hold a single set of tables: each component id receives its own
// object, so normalizing one component later does not divide the table of another.
void xAofTau::storeForAll(const FloatMatrix& windows, const FloatArray& taus, const FloatMatrix& coefficients,
                          const FloatArray& primary) {
    taus_ = taus;
    for (std::int32_t id = xTRClasf::kFirst + 1; id <= xTRClasf::kLast; ++id) {
        SetSamplingWindows(id, windows);
        SetAmplitudeCoefficients(id, coefficients);
        SetPrimaryFieldCoefficients(id, primary);
    }
}

bool xAofTau::readLegacy(std::istream& is) {
    TableReader r(is);
    FloatMatrix windows(1, 1), coefficients(1, 1);
    FloatArray taus, primary;
    // The tables follow each other without captions or descriptor lines. The chain stops at the
    // first failure, and nothing is stored unless all four were read.
    if (r.Matrix(windows) && r.Array(taus) && r.Matrix(coefficients) && r.Array(primary))
        storeForAll(windows, taus, coefficients, primary);
    return r.Good();
}

bool xAofTau::readVersion1(std::istream& is, const RWCString& fileName) {
    TableReader r(is);
    const RWCString name = r.Line();
    // This form carries a descriptor name but no stamp; the null string passed here makes
    // checkDescriptor skip the stamp comparison.
    checkDescriptor(fileName, name, RWCString());
    FloatMatrix windows(1, 1), coefficients(1, 1);
    FloatArray taus, primary;
    r.Line();
    if (!r.Matrix(windows)) return false;
    r.Line();
    if (!r.Array(taus)) return false;
    r.Line();
    if (!r.Matrix(coefficients)) return false;
    r.Line();
    if (!r.Array(primary)) return false;
    storeForAll(windows, taus, coefficients, primary);
    return r.Good();
}

// Reads the forms with one block per component. A block is stored only after its three tables were
// read, but taus and earlier blocks stay stored if a later one fails and the result is false.
// Components the file does not mention keep the tables they had.
bool xAofTau::readComponents(std::istream& is, const RWCString& fileName, bool withType) {
    TableReader r(is);
    const RWCString name = r.Line();
    const RWCString stamp = r.Line();
    checkDescriptor(fileName, name, stamp);
    if (withType) {
        const RWCString word = r.Line();
        // Any word other than these two, "Exponent" included, gives 0. Without withType the basis
        // type is left as it was.
        basisType_ = word == "ThinSheet" ? 1 : word == "HalfSpace" ? 2 : 0;
    }
    r.Line();
    FloatArray taus;
    if (!r.Array(taus)) return false;
    taus_ = taus;
    for (RWCString component = r.Line(); r.Good(); component = r.Line()) {
        const std::int32_t id = xTRClasf::ComponentId(component);
        // A line that names no component in range ends the reading without failing the stream, so
        // the blocks read before it still count as a success.
        if (id <= xTRClasf::kFirst || id > xTRClasf::kLast) break;
        FloatMatrix windows(1, 1), coefficients(1, 1);
        FloatArray primary;
        r.Line();
        if (!r.Matrix(windows)) break;
        r.Line();
        if (!r.Matrix(coefficients)) break;
        r.Line();
        if (!r.Array(primary)) break;
        SetSamplingWindows(id, windows);
        SetAmplitudeCoefficients(id, coefficients);
        SetPrimaryFieldCoefficients(id, primary);
        // Stops at the end of the data before the loop asks for another component name.
        if (is.peek() == std::char_traits<char>::eof()) break;
    }
    return r.Good();
}

// Only warns; the tables are read either way. A different name hides a different stamp, since the
// stamps of two different descriptors say nothing about a modification.
void xAofTau::checkDescriptor(const RWCString& fileName, const RWCString& name, const RWCString& stamp) const {
    if (name != descriptorName_) {
        kst::ReportWarning("File <%s> was created using descriptor file <%s>. The presently selected descriptor file "
                           "is <%s>. Your fate is in your hands.",
                           fileName.data(), name.data(), descriptorName_.data());
    } else if (!stamp.isNull() && stamp != descriptorStamp_) {
        kst::ReportWarning("Descriptor file <%s> has been modified since initiallly used to create Wave Basis oputput "
                           "file <%s>. Select OK to continue.",
                           descriptorName_.data(), fileName.data());
    }
}

// --- xNormalizedAofTau -------------------------------------------------------------

xNormalizedAofTau::xNormalizedAofTau() : scales_(xTRClasf::kFirst + 1, xTRClasf::kLast) {}
xNormalizedAofTau::~xNormalizedAofTau() = default;

// Changes the held tables and rebuilds all factors and scales. A second call works on tables that
// are already divided and replaces the first divisors, so the original values can then no longer
// be recovered from the factors. Components without amplitude coefficients get no factors and keep
// scale 0.
void xNormalizedAofTau::Normalize(int mode) {
    factors_.clear();
    scales_.Fill(0.0f);
    for (std::int32_t id = xTRClasf::kFirst + 1; id <= xTRClasf::kLast; ++id) {
        FloatMatrix* m = GetAmplitudeCoefficients(id);
        if (!m) continue;
        FloatArray* p = GetPrimaryFieldCoefficients(id);
        FloatArray none;
        auto& n = factors_[id] = std::make_unique<FloatArray>();
        // NormalizeBasisFunctions takes the component name for its warning from this member, so it
        // has to be set before the call.
        component_ = id;
        // With no primary field array an empty one is passed, which leads to a scale of 1 in the
        // modes that normalize.
        NormalizeBasisFunctions(mode, *m, p ? *p : none, *n, scales_(id));
    }
    component_ = 100;
}

namespace {

// The element of largest magnitude with its sign; on a tie the minimum.
float SignedExtremum(float mn, float mx) { return std::fabs(mx) > std::fabs(mn) ? mx : mn; }

} // namespace

// Modes 1 and 3 divide the whole matrix by one number, mode 2 divides each row by its own. N
// receives one divisor per row in both cases, and P is divided separately with its divisor
// returned in scale. Other modes leave M and P untouched.
void xNormalizedAofTau::NormalizeBasisFunctions(int mode, FloatMatrix& M, FloatArray& P, FloatArray& N, float& scale) {
    N.ResizeBounds(M.GetRowFirst(), M.GetRowLast());
    const RWCString name = RWCString(xTRClasf::ComponentName(component_));
    if (mode == 1 || mode == 3) {
        float mn = 0, mx = 0;
        M.GetMinMax(mn, mx);
        // Keeping the sign turns the largest element into +1: with minimum -4 and maximum 3 the
        // divisor is -4, so -4 becomes 1 and 3 becomes -0.75.
        const float e = SignedExtremum(mn, mx);
        if (e != 0.0f) {
            N.Fill(e);
            M /= e;
        } else {
            // A matrix of zeros is left as it is, and factor 1 records that nothing was divided.
            N.Fill(1.0f);
        }
        const float s = P.GetLength() > 0 ? SignedExtremum(P.GetMin(), P.GetMax()) : 0.0f;
        if (s != 0.0f) {
            scale = s;
            P /= s;
        } else {
            scale = 1.0f;
        }
    } else if (mode == 2) {
        // Each row is scaled by the size of its first-window value, with one sign shared by all
        // rows. First-window values -2, 1 and 0 sum to -1, so the factors are -2, -1 and 1, and
        // the column becomes 1, -1 and 0. The relative signs of the rows survive.
        const int c = M.GetColFirst();
        float sum = 0;
        for (int i = M.GetRowFirst(); i <= M.GetRowLast(); ++i) {
            N(i) = std::fabs(M(i, c));
            sum += M(i, c);
        }
        // A sum of exactly 0 takes the negative sign.
        const float sign = sum > 0 ? 1.0f : -1.0f;
        bool reported = false;
        for (int i = M.GetRowFirst(); i <= M.GetRowLast(); ++i) {
            if (N(i) == 0.0f) {
                N(i) = 1.0f;
                // Reported once per call, so the tau named is the first such row; later ones are
                // handled the same way silently.
                if (!reported)
                    kst::ReportWarning("xNormalizedAofTau::NormalizeBasisFunctions() : the amplitude coefficients of "
                                       "component %s are 0 in the first window for tau %d; such rows are left as "
                                       "they are.",
                                       name.data(), i);
                reported = true;
                continue;
            }
            N(i) *= sign;
            M[i] /= N(i);
        }
        // This mode uses the element at index 1, not the extremum. If that index does not exist or
        // holds 0, P stays as it is and scale becomes 1.
        const float s = P.IsValidIndex(1) ? P(1) : 0.0f;
        if (s != 0.0f) {
            scale = s;
            P /= s;
        } else {
            scale = 1.0f;
        }
    } else if (mode == 4) {
        kst::ReportError("xNormalizedAofTau::NormalizeBasisFunctions() : AofTau matrix is already normalized by "
                         "Primary Field");
    }
}

// Null until Normalize has handled the component. The next Normalize frees the array, so the
// pointer must not be kept across calls.
FloatArray* xNormalizedAofTau::GetNormalization(std::int32_t id) const { return Find(factors_, id); }

// Gives 0 both for an id out of range and for a component that has not been normalized, so check
// for 0 before dividing by it.
float xNormalizedAofTau::GetComponentScale(std::int32_t id) const {
    return scales_.IsValidIndex(id) ? scales_(id) : 0.0f;
}

// Falls back to 1, unlike the component scale, so a caller can multiply or divide by the result
// without testing whether the component or tau exists.
float xNormalizedAofTau::GetNormalizationFactor(std::int32_t id, int tau) const {
    const FloatArray* n = GetNormalization(id);
    if (!n || !n->IsValidIndex(tau)) return 1.0f;
    return (*n)(tau);
}
