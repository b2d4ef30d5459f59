#include "cdi/engine/xCondaFactory.h"

#include "cdi/engine/xCdiExport.h"
#include "cdi/engine/xNonFinite.h"

#include "core/FileHelpers.h"
#include "core/xReport.h"
#include "core/xWorkerPool.h"
#include "numeric/xVector3.h"
#include "numeric/xWorldPoint.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xLineAhead.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::int32_t kFirstId = 101;
constexpr std::int32_t kLastId = 109;
constexpr float kMissing = xCondaFactory::kMissing;

inline bool Finite(float v) { return std::isfinite(v); }

// Four floats in one vector register (SSE on x86-64). Every operation on
// them is the IEEE single-precision operation of each element, so a level
// computed four at a time has the bits it has when computed alone.
typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

inline V4 Load4(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

inline V4 Splat4(float x) { return V4{x, x, x, x}; }

inline V4 Abs4(V4 x) {
    I4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= 0x7fffffff;
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

// std::trunc of each element: values of 2^23 and more (and those that are
// not numbers) are whole already; the others go through an integer, which
// drops the sign of a zero (-0.5 gives 0 where std::trunc gives -0).
inline V4 Trunc4(V4 x) {
    const I4 small = Abs4(x) < Splat4(8388608.0f);
    const V4 whole = __builtin_convertvector(__builtin_convertvector(x, I4), V4);
    return small ? whole : x;
}

// Whether any element of a mask is set (its sign bits, in one instruction
// where SSE has it).
inline bool Any4(I4 m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

// The elements of a mask set, as bits 0..3.
inline std::uint32_t Bits4(I4 m) {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return static_cast<std::uint32_t>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}

// Whether every element of a mask is set.
inline bool All4(I4 m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// One past the last of the n values from p on that is not missing (0 when
// all are), looking back from the end four at a time.
inline std::int32_t PresentEnd(const float* p, std::int32_t n) {
    const V4 missing = Splat4(kMissing);
    std::int32_t k = n;
    while (k >= 4 && !Any4(Load4(p + k - 4) != missing))
        k -= 4;
    while (k > 0 && p[k - 1] == kMissing)
        --k;
    return k;
}

// Sets the n values from p on to x, four at a time.
inline void Fill4(float* p, std::int32_t n, float x) {
    const V4 v = Splat4(x);
    std::int32_t k = 0;
    for (; k + 4 <= n; k += 4)
        Store4(p + k, v);
    for (; k < n; ++k)
        p[k] = x;
}

inline void Store4i(std::int32_t* p, I4 v) { std::memcpy(p, &v, sizeof v); }

inline I4 Load4i(const std::int32_t* p) {
    I4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

typedef std::uint32_t U4 __attribute__((vector_size(16)));

// The values of p at four indices.
inline V4 Load4Gather(const float* p, I4 at) { return V4{p[at[0]], p[at[1]], p[at[2]], p[at[3]]}; }

// Of four levels in a row, given which fall below the level before them
// (bits 0..3) and whether the level before the four is a candidate (bit
// 4), which are candidates: those that fall where the level before them is
// not one.
constexpr std::array<std::uint8_t, 32> kCandidates = [] {
    std::array<std::uint8_t, 32> t{};
    for (std::uint32_t m = 0; m < 32; ++m) {
        bool before = (m & 16u) != 0;
        std::uint32_t out = 0;
        for (std::uint32_t j = 0; j < 4; ++j) {
            const bool is = ((m >> j) & 1u) != 0 && !before;
            out |= static_cast<std::uint32_t>(is) << j;
            before = is;
        }
        t[m] = static_cast<std::uint8_t>(out);
    }
    return t;
}();

// Two doubles, and the pairs of floats and integers they convert from and to.
typedef double D2 __attribute__((vector_size(16)));
typedef float F2 __attribute__((vector_size(8)));
typedef std::int32_t I2 __attribute__((vector_size(8)));

// Records per unit of a line's work on the worker threads (fewer towards
// the line's end, down to the least), and units under way per thread:
// enough work ahead that the workers need not wait for the writing thread
// on a busy machine, where it may wait milliseconds for a core, while
// memory stays flat (a few MB at 31 levels).
constexpr std::int32_t kRecordsPerUnit = 64;
constexpr std::int32_t kLeastRecordsPerUnit = 4;
constexpr int kUnitsPerThread = 16;
// The bytes of a page of the output line on the worker threads: small
// enough that full pages are written while the line is under way, leaving
// its end only the last one to write.
constexpr int kWrittenPageBytes = 128 << 10;

} // namespace

xCondaFactory::xCondaFactory(CBoss* owner) : xPrsFactory(owner) {
    scales_.Fill(1.0f);
    weights_.Fill(1.0f);
    spreadFactors_.Fill(1.0f);
}

xCondaFactory::~xCondaFactory() { EndLines(); }

void xCondaFactory::SetConductivities(const FloatArray& classes, std::int32_t count) {
    Changed();
    classes_ = classes;
    nClasses_ = std::clamp<std::int32_t>(count, 1, std::max(1, classes_.GetLast()));
    // Rising classes (no value that is not a number among them) are
    // searched by halving; others are scanned.
    classesRise_ = classes_.GetFirst() <= 1 && classes_.GetLast() >= nClasses_;
    for (std::int32_t j = 1; classesRise_ && j <= nClasses_; ++j)
        classesRise_ = j == 1 ? !std::isnan(classes_(1)) : classes_(j - 1) <= classes_(j);
}

std::int32_t xCondaFactory::LastClassAtOrBelow(float x) const {
    // The largest j in 1..K with c[j] <= x, or 0; the classes rise.
    const float* c = classes_.GetData() - classes_.GetFirst();
    std::int32_t lo = 0, hi = nClasses_;   // c[lo] <= x (lo 0: none yet), c[j] > x for j > hi
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        if (c[mid] <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void xCondaFactory::NoteTableShapes() {
    // A component's amplitude table that never rises with distance lets
    // the fitted distance be found by halving.
    for (std::int32_t c = kFirstId; c <= kLastId; ++c) {
        bool falling = A_.GetNRows() > 0 && A_.GetNCols() == 9;
        for (std::int32_t g = A_.GetRowFirst() + 1; falling && g <= A_.GetRowLast(); ++g)
            falling = Cell(A_, g, c) <= Cell(A_, g - 1, c);
        tableFalls_[c - kFirstId] = falling;
    }
}

void xCondaFactory::MakeTableColumns() {
    if (columnsMadeAt_ == settingsChanges_ || A_.GetNCols() != 9 || D_.GetNCols() != 9)
        return;
    // Each component's column of the amplitude table, then of the gradient
    // table: a record reads a component's cells of neighbouring rows from
    // a few lines of memory instead of one line for every row or two.
    const std::size_t ra = static_cast<std::size_t>(A_.GetNRows()), rd = static_cast<std::size_t>(D_.GetNRows());
    columns_.resize(9 * (ra + rd));
    for (std::size_t c = 0; c < 9; ++c) {
        float* column = columns_.data() + c * (ra + rd);
        for (std::size_t g = 0; g < ra; ++g)
            column[g] = A_.GetData()[g * 9 + c];
        for (std::size_t g = 0; g < rd; ++g)
            column[ra + g] = D_.GetData()[g * 9 + c];
    }
    columnsMadeAt_ = settingsChanges_;
}

const float* xCondaFactory::TableColumns(std::int32_t c) const {
    if (!inRecord_ || columnsMadeAt_ != settingsChanges_)
        return nullptr;
    return columns_.data() + static_cast<std::size_t>(c - kFirstId) * static_cast<std::size_t>(A_.GetNRows() + D_.GetNRows());
}

std::int32_t xCondaFactory::ClampRow(const FloatMatrix& m, double g) {
    const std::int32_t lo = m.GetRowFirst(), hi = m.GetRowLast();
    if (!(g >= lo))
        return lo;
    if (g >= hi)
        return hi;
    return static_cast<std::int32_t>(g);
}

// --- tables ---

bool xCondaFactory::BuildAmplitudeTables(std::int32_t first, std::int32_t last) {
    Changed();
    A_.ResizeBounds(first, last, kFirstId, kLastId);
    I_.ResizeBounds(first, last, kFirstId, kLastId);
    A_.Fill(0.0f);
    I_.Fill(0.0f);
    std::int32_t steps = (last - first) / 50;
    NotifyRange(&steps);
    if (!desc_)
        return false;
    const xTRClasf described = desc_->GetComponents();
    for (std::int32_t c = kFirstId; c <= kLastId; ++c) {
        if (!described.IsSet(c))
            continue;
        BuildAmplitudeTable(c, first, last);
        if (IsStopped()) {
            NoteTableShapes();
            return false;
        }
    }
    NoteTableShapes();
    return true;
}

bool xCondaFactory::BuildAmplitudeTable(std::int32_t c, std::int32_t first, std::int32_t last) {
    Changed();
    const float dx = desc_->GetRxOffsetX(c), dy = desc_->GetRxOffsetY(c), dz = desc_->GetRxOffsetZ(c);
    FloatArray f(1, 3);
    if (!desc_->PrimaryField(c, -dx, -dy, -dz, f)) {
        SetStopped();
        return false;
    }
    float p = std::sqrt(f(1) * f(1) + f(2) * f(2) + f(3) * f(3));
    const RWCString name = xTRClasf::ComponentName(c);
    if (p == 0.0f) {
        kst::ReportError("CDI FACTORY ERROR: Primary Filed(%s) is 0!", name.data());
        p = 1.0f;
    }
    const float sign = desc_->ComponentSign(c);
    const std::int32_t axis = xTRClasf::RxOrientation(c);
    NotifyItem(RWCString("Amp.LUT(") + name + ")");
    for (std::int32_t g = last; g >= first; --g) {
        if (g % 50 == 0)
            NotifyStep();
        if (!desc_->PrimaryField(c, -dx, -dy, 2.0f * static_cast<float>(g) - dz, f))
            continue;
        const float a = sign * f(axis) / p;
        Cell(A_, g, c) = a;
        Cell(I_, g, c) = g == last ? a / 2.0f : (a + Cell(A_, g + 1, c)) / 2.0f + Cell(I_, g + 1, c);
    }
    return true;
}

void xCondaFactory::BuildGradientTable(std::int32_t first, std::int32_t last) {
    Changed();
    if (last - first < 2) {
        D_.ResizeBounds(first, first, kFirstId, kLastId);
        D_.Fill(0.0f);
        return;
    }
    D_.ResizeBounds(first + 1, last - 1, kFirstId, kLastId);
    NotifyItem("Derivatives..");
    std::int32_t steps = (last - first - 2) / 50;
    NotifyRange(&steps);
    for (std::int32_t g = first + 1; g <= last - 1; ++g) {
        if (g % 50 == 0)
            NotifyStep();
        for (std::int32_t c = kFirstId; c <= kLastId; ++c)
            Cell(D_, g, c) = (Cell(A_, g + 1, c) - Cell(A_, g - 1, c)) / 2.0f;
    }
}

// --- preparation ---

void xCondaFactory::BuildTimeSamples() {
    const std::int32_t n = taus_.GetLength();
    const float ta = taus_(firstTau_), tb = taus_(lastTau_);
    const double d = ta / 100.0;
    const double s = std::log10(100.0 * tb / d) / (4.0 * n);
    firstTime_ = 1;
    lastTime_ = 4 * n + 1;
    times_.ResizeBounds(1, lastTime_);
    times_(1) = 0.0f;
    for (std::int32_t i = 2; i <= lastTime_; ++i)
        times_(i) = static_cast<float>(d * std::pow(10.0, i * s));
}

void xCondaFactory::BuildKernels() {
    nUsed_ = lastTau_ - firstTau_ + 1;
    const std::size_t rows = static_cast<std::size_t>(lastTime_ + 1);
    const std::size_t used = static_cast<std::size_t>(nUsed_);
    const float* t = &times_(1) - 1;   // t[i], i = 1..N
    backgroundTau_ = taus_(firstTau_) / 2.0f;
    bgExp_.assign(rows, 0.0f);
    for (std::size_t i = 1; i < rows; ++i)
        bgExp_[i] = std::exp(-t[i] / backgroundTau_);

    expTable_.assign(rows * used, 0.0f);
    for (std::size_t i = 1; i < rows; ++i)
        for (std::size_t j = 0; j < used; ++j)
            expTable_[i * used + j] = std::exp(-t[i] / taus_(firstTau_ + static_cast<std::int32_t>(j)));

    for (auto& v : spreadExp_)
        v.clear();
    for (auto& v : spreadTotal_)
        v.clear();
    if (basisType_ == 0)
        return;
    // The spread bases: every tau stands for a power-law spread of
    // exponentials over a finer log-even grid of taus.
    const std::int32_t n = taus_.GetLength();
    const std::int32_t m = std::max<std::int32_t>(0, extraTaus_);
    std::int32_t nf = n + m * n;
    if (nf % 2)
        ++nf;
    std::vector<float> fine(static_cast<std::size_t>(nf) + 1, 0.0f);
    FillLogSpaced(fine.data() + 1, nf, taus_(taus_.GetFirst()), taus_(taus_.GetLast()));
    const double span = nf > 1 ? std::log10(static_cast<double>(fine[static_cast<std::size_t>(nf)]) / fine[1]) / (nf - 1)
                               : 0.0;
    for (std::int32_t c : components_) {
        const double step = span * spreadFactors_(c);
        auto& e = spreadExp_[c - kFirstId];
        auto& total = spreadTotal_[c - kFirstId];
        e.assign(rows * used, 0.0f);
        total.assign(used, 0.0f);
        for (std::size_t j = 0; j < used; ++j) {
            const std::int32_t jj = firstTau_ + static_cast<std::int32_t>(j) - taus_.GetFirst() + 1;
            const std::int32_t w = (jj - 1) * m + jj;
            for (std::int32_t l = w; l <= nf; ++l) {
                const float q = static_cast<float>(std::pow(10.0, (w - l) * step));
                if (q == 0.0f)
                    break;
                total[j] += q;
                for (std::size_t i = 1; i < rows; ++i)
                    e[i * used + j] += q * std::exp(-t[i] / fine[static_cast<std::size_t>(l)]);
            }
        }
    }
}

bool xCondaFactory::Prepare() {
    Changed();
    if (!input_ || !desc_ || !output_ || !hasTaus_ || !histogram_)
        return false;
    if (taus_.GetLength() < 1 || !taus_.IsValidIndex(firstTau_) || !taus_.IsValidIndex(lastTau_) ||
        lastTau_ < firstTau_ || A_.GetNRows() < 3)
        return false;
    BuildTimeSamples();

    const FloatArray& stored = output_->GetDepths();
    depths_ = stored;
    for (std::int32_t i = depths_.GetFirst(); i <= depths_.GetLast(); ++i)
        depths_(i) = -stored(i);
    profile_.ResizeBounds(stored.GetFirst(), stored.GetLast());

    components_.clear();
    for (std::int32_t c = kFirstId; c <= kLastId; ++c)
        if (input_->HasComponent(c))
            components_.push_back(c);

    float sum = 0.0f;
    for (std::int32_t c = kFirstId; c <= kLastId; ++c) {
        if (!output_->HasComponent(c))
            weights_(c) = 0.0f;
        sum += weights_(c);
    }
    if (sum != 0.0f)
        for (std::int32_t c = kFirstId; c <= kLastId; ++c)
            weights_(c) /= sum;

    timeSpan_ = 0.0f;
    const bool fd = desc_->IsFrequencyDomain();
    for (std::int32_t c = kFirstId; c <= kLastId; ++c) {
        xWorldPoint rx;
        if (desc_->GetRxPosition(rx, c))
            rxHeight_[c - kFirstId] = static_cast<std::int32_t>(rx.GetZ());
        FloatMatrix m(1, 1);
        if (fd) {
            if (desc_->GetFrequencies(m, c)) {
                const std::int32_t row = m.GetRowLast();
                float lowest = std::numeric_limits<float>::max();
                for (std::int32_t j = m.GetColFirst(); j <= m.GetColLast(); ++j)
                    lowest = std::min(lowest, m(row, j));
                timeSpan_ = 1.0f / lowest;
            }
        } else if (desc_->GetWindowsInSeconds(m, c) && m.GetNCols() > 0) {
            const std::int32_t r0 = m.GetRowFirst(), r1 = r0 + 1;
            float s0 = m(r0, m.GetColFirst()), s1 = s0, e0 = m(r1, m.GetColFirst()), e1 = e0;
            for (std::int32_t j = m.GetColFirst(); j <= m.GetColLast(); ++j) {
                s0 = std::min(s0, m(r0, j));
                s1 = std::max(s1, m(r0, j));
                e0 = std::min(e0, m(r1, j));
                e1 = std::max(e1, m(r1, j));
            }
            timeSpan_ = ((e1 - e0) + (s1 - s0)) / 2.0f;
        }
    }

    histogram_->FillRow(histogram_->GetRowFirst(), 0.0f);
    NoteTableShapes();
    NoteHistogramShape();
    angleColumn_ = input_->GetRecordLength();
    BuildKernels();

    amp_.assign(static_cast<std::size_t>(nUsed_), 0.0f);
    damp_.assign(static_cast<std::size_t>(nUsed_), 0.0f);
    const std::size_t rows = static_cast<std::size_t>(lastTime_ + 1);
    resp_.assign(9 * rows, 0.0f);
    dresp_.assign(9 * rows, 0.0f);
    responsesWritten_ = 0;
    const std::int32_t width = output_->GetRecordLength();
    componentRecords_.assign(components_.size(), FloatArray(0, width - 1));
    componentProfiles_.assign(components_.size(), FloatArray(profile_.GetFirst(), profile_.GetLast()));
    componentEnds_.assign(components_.size(), 0);
    const std::size_t levels = static_cast<std::size_t>(std::max(1, profile_.GetLength()));
    slope_.assign(levels, 0.0f);
    curvature_.assign(levels, 0.0f);
    strength_.assign(levels, 0.0f);
    boundary_.assign(levels, 0);
    marked_.assign(levels, 0);
    levelX_.assign(levels, 0.0f);
    levelD_.assign(levels, 0.0f);
    levelT_.assign(levels, 0);
    segments_.assign(4 * (rows + 1), 0.0f);
    lateSegments_ = false;
    walk_.assign(rows + 2, 0.0f);
    levelMetres_.assign(levels, 0.0f);
    levelOffsets_.assign(levels, 0);
    NoteLevels();
    // The class table too, so that copies for the worker threads have it.
    NoteClasses();
    indexErrorReported_ = false;
    return true;
}

void xCondaFactory::NoteLevels() {
    const std::int32_t f = depths_.GetFirst(), L = depths_.GetLast(), n = std::max(0, L - f + 1);
    if (levelMetres_.size() < static_cast<std::size_t>(n))
        levelMetres_.resize(static_cast<std::size_t>(n));
    levelsRise_ = Rises(depths_.GetData(), n);
    levelsApart_ = true;
    metresWhole_ = true;
    // Depths that are whole numbers of metres (at most 2^24 either way),
    // as integers.
    if (levelOffsets_.size() < static_cast<std::size_t>(n))
        levelOffsets_.resize(static_cast<std::size_t>(n));
    levelsWhole_ = true;
    for (std::int32_t k = 0; k < n && levelsWhole_; ++k) {
        const float d = depths_.GetData()[k];
        levelsWhole_ = std::fabs(d) <= 16777216.0f && std::trunc(d) == d;
        if (levelsWhole_)
            levelOffsets_[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(d);
    }
    if (n == 0)
        return;
    // The whole metres between a level and the one above (the first level
    // from the middle of the first two), four levels at a time. They add
    // up exactly, in any grouping, while every one is whole and all of them
    // together stay below 2^24 (a step that is not a number, or infinite,
    // fails the bound).
    const float* depth = depths_.GetData() - f;
    float* e = levelMetres_.data() - f;
    const float top = L > f ? (depth[f] + depth[f + 1]) / 2.0f : depth[f];
    e[f] = std::fabs(std::trunc(depth[f] - top));
    const V4 bound = Splat4(16777216.0f / static_cast<float>(n)), zero = Splat4(0.0f);
    I4 exact = Splat4(e[f]) < bound, apart = zero == zero;
    std::int32_t i = f + 1;
    for (; i + 4 <= L + 1; i += 4) {
        const V4 step = Load4(depth + i) - Load4(depth + i - 1);
        apart &= (step != zero) & (step == step);
        const V4 metres = Abs4(Trunc4(step));
        exact &= metres < bound;
        Store4(e + i, metres);
    }
    bool whole = (exact[0] & exact[1] & exact[2] & exact[3]) != 0;
    bool distinct = (apart[0] & apart[1] & apart[2] & apart[3]) != 0;
    for (; i <= L; ++i) {
        const float step = depth[i] - depth[i - 1];
        distinct = distinct && step != 0.0f && step == step;
        e[i] = std::fabs(std::trunc(step));
        whole = whole && e[i] < bound[0];
    }
    metresWhole_ = whole;
    levelsApart_ = distinct;
}

void xCondaFactory::PrepareResponses() {
    // The time rows and the background tau are fixed for the run; only the
    // responses change per record. Rows no response was written to since
    // they were last cleared hold zeros already.
    const std::size_t rows = static_cast<std::size_t>(lastTime_ + 1);
    for (std::int32_t c = kFirstId; c <= kLastId; ++c)
        if (responsesWritten_ & (1u << (c - kFirstId))) {
            std::fill_n(resp_.begin() + static_cast<std::ptrdiff_t>(RespIndex(c, 0)), rows, 0.0f);
            std::fill_n(dresp_.begin() + static_cast<std::ptrdiff_t>(RespIndex(c, 0)), rows, 0.0f);
        }
    responsesWritten_ = 0;
}

// --- one component ---

std::int32_t xCondaFactory::GetAmplitudeColumn(std::int32_t c) const {
    if (output_ && output_->IsBackground() && input_->HasBackground())
        return input_->GetBackgroundColumn(c);
    return input_->GetFirstChannel(c);
}

float xCondaFactory::GetAmpDepth(const FloatArray& r, const FloatMatrix& table, std::int32_t row,
                                 std::int32_t c) const {
    const std::int32_t L = angleColumn_;
    const float* p = r.GetData();
    const bool angles = r.GetLength() >= L + 6 &&
                        (p[L] != 0.0f || p[L + 1] != 0.0f || p[L + 2] != 0.0f || p[L + 3] != 0.0f ||
                         p[L + 4] != 0.0f || p[L + 5] != 0.0f);
    const std::int32_t axis = xTRClasf::RxOrientation(c);
    if (!angles) {
        if (axis < 1 || axis > 3) {
            ReportBadComponent();
            return 0.0f;
        }
        return Cell(table, row, c);
    }
    const std::int32_t b = xTRClasf::ComponentIdOf(xTRClasf::TxOrientation(c), 1);
    xVector3 v(Cell(table, row, b), Cell(table, row, b + 1), Cell(table, row, b + 2));
    v.Rotate(p[L + 3], p[L + 4], p[L + 5]);
    v.Rotate(p[L], p[L + 1], p[L + 2]);
    switch (axis) {
    case 1: return v.x;
    case 2: return v.y;
    case 3: return v.z;
    default:
        ReportBadComponent();
        return 0.0f;
    }
}

float xCondaFactory::GetInductiveLimit(const FloatArray& r, std::int32_t c) const {
    const float* a = r.GetData() + GetAmplitudeColumn(c) + (firstTau_ - taus_.GetFirst());
    double il = 0.0;
    if (basisType_ == 0) {
        for (std::int32_t j = 0; j < nUsed_; ++j)
            il += a[j];
    } else {
        const auto& total = spreadTotal_[c - kFirstId];
        for (std::int32_t j = 0; j < nUsed_ && j < static_cast<std::int32_t>(total.size()); ++j)
            if (a[j] != 0.0f)
                il += a[j] * total[static_cast<std::size_t>(j)];
    }
    return static_cast<float>(il);
}

float xCondaFactory::GetResistiveLimit(const FloatArray& r, std::int32_t c) const {
    const float* a = r.GetData() + GetAmplitudeColumn(c) + (firstTau_ - taus_.GetFirst());
    const float* tau = &taus_(firstTau_);
    double rl = 0.0;
    if (basisType_ == 0) {
        for (std::int32_t j = 0; j < nUsed_; ++j)
            rl += a[j] * tau[j];
    } else {
        const auto& total = spreadTotal_[c - kFirstId];
        for (std::int32_t j = 0; j < nUsed_ && j < static_cast<std::int32_t>(total.size()); ++j)
            if (a[j] != 0.0f)
                rl += a[j] * total[static_cast<std::size_t>(j)] * tau[j];
    }
    return static_cast<float>(rl);
}

float xCondaFactory::ComputeBackgroundAmplitude(FloatArray& r, std::int32_t c) {
    float il = GetInductiveLimit(r, c);
    const float m = Cell(A_, ClampRow(A_, std::trunc(static_cast<double>(r(4)) + rxHeight_[c - kFirstId] + kHeightMargin)), c);
    // The record's amplitudes stay as they are unless they are cut.
    inductive_ = cut_ ? 0 : c;
    inductiveLimit_ = il;
    if (m > il && predict_) {
        inductive_ = c;
        return m - il;
    }
    if (cut_) {
        float* a = r.GetData() + GetAmplitudeColumn(c) + (firstTau_ - taus_.GetFirst());
        const std::int32_t most = lastTau_ - firstTau_ - 1;
        for (std::int32_t k = 0; k < most && il - m > 0.0f; ++k) {
            const float x = il - m;
            il -= a[k];
            a[k] -= x;
            if (a[k] < 0.0f)
                a[k] = 0.0f;
        }
    }
    return 0.0f;
}

void xCondaFactory::ComputeResponse(FloatArray& r, std::int32_t c) {
    const float b = (cut_ || predict_) ? ComputeBackgroundAmplitude(r, c) / kBackgroundTaus : 0.0f;
    const float* a = r.GetData() + GetAmplitudeColumn(c) + (firstTau_ - taus_.GetFirst());
    const float* tau = &taus_(firstTau_);
    const std::size_t used = static_cast<std::size_t>(nUsed_);
    const std::vector<float>& e = basisType_ == 0 ? expTable_ : spreadExp_[c - kFirstId];
    float* R = &resp_[RespIndex(c, 0)];
    float* dR = &dresp_[RespIndex(c, 0)];
    responsesWritten_ |= 1u << (c - kFirstId);
    // Amplitudes and their derivative factors of the used taus.
    float* amp = amp_.data();
    float* damp = damp_.data();
    const std::size_t n = used;
    for (std::size_t j = 0; j < n; ++j) {
        amp[j] = a[j];
        damp[j] = a[j] / tau[j];
    }
    const float db = b / backgroundTau_;
    for (std::int32_t i = firstTime_; i <= lastTime_; ++i) {
        const float* row = e.data() + static_cast<std::size_t>(i) * used;
        float v = 0.0f, dv = 0.0f;
        if (b != 0.0f) {
            v = b * bgExp_[static_cast<std::size_t>(i)];
            dv = -db * bgExp_[static_cast<std::size_t>(i)];
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (amp[j] == 0.0f)
                continue;
            v += amp[j] * row[j];
            dv -= damp[j] * row[j];
        }
        R[i] = v;
        dR[i] = dv;
    }
}

std::int32_t xCondaFactory::FindResponseCrossing(float x, std::int32_t c) const {
    const float* R = &resp_[RespIndex(c, 0)];
    const float* dR = &dresp_[RespIndex(c, 0)];
    for (std::int32_t t = lastTime_; t > firstTime_; --t) {
        if (dR[t] <= 0.0f) {
            if (R[t] <= x && x < R[t - 1])
                return t;
        } else if (x < R[t] && R[t - 1] <= x) {
            return t;
        }
    }
    return 0;
}

std::int32_t xCondaFactory::FindFittedDistance(float x, std::int32_t c) const {
    if (tableFalls_[c - kFirstId]) {
        // The rows g with x <= A(g) are the first ones up to some p; the
        // scan below would stop at p and answer p - 1. (In a record, the
        // cells are read from the component's column.)
        const float* column = TableColumns(c);
        const float* Ac = column ? column - A_.GetRowFirst() : nullptr;
        auto cell = [&](std::int32_t g) { return Ac ? Ac[g] : Cell(A_, g, c); };
        std::int32_t lo = A_.GetRowFirst() - 1, hi = A_.GetRowLast();
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo + 1) / 2;
            if (x <= cell(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo > A_.GetRowFirst() ? lo - 1 : 0;
    }
    for (std::int32_t g = A_.GetRowLast(); g > A_.GetRowFirst(); --g)
        if (x <= Cell(A_, g, c) && x <= Cell(A_, g - 1, c))
            return g - 1;
    return 0;
}

float xCondaFactory::GetSurfaceConductance(const FloatArray& r, std::int32_t c, float rl) const {
    const std::int32_t e =
        ClampRow(I_, std::trunc(static_cast<double>(I_.GetRowFirst()) + r(4) + rxHeight_[c - kFirstId]));
    const float asc = 2.0f * rl / (kMu0 * Cell(I_, e, c));
    return Finite(asc) ? asc : 0.0f;
}

float xCondaFactory::GetThinSheetConductance(float rl, std::int32_t c, std::int32_t g) const {
    if (g == 0)
        return 0.0f;
    const float tsc = 2.0f * rl / (kMu0 * Cell(I_, ClampRow(I_, g), c));
    return Finite(tsc) ? tsc : 0.0f;
}

void xCondaFactory::ComputeConductanceProfile(const FloatArray& r, std::int32_t c, std::int32_t h) {
    const float factor = static_cast<float>(kConductanceUnit) / kMu0;
    const float limit = timeSpan_ * cutOff_;
    const float* R = &resp_[RespIndex(c, 0)];
    const float* dR = &dresp_[RespIndex(c, 0)];
    const std::int32_t lo = A_.GetRowFirst() + 1, hi = A_.GetRowLast() - 1;
    // A record's component's own profile holds the values of an earlier
    // record: it is cleared where it is read, and only the levels that may
    // have a value are written (the others are missing, which its end says).
    FloatArray& profile = ComponentProfile();
    const bool own = recordComponent_ >= 0;
    float* S = profile.GetData() - profile.GetFirst();
    const float* depth = depths_.GetData() - depths_.GetFirst();
    // A response that never rises, with a slope that is nowhere positive,
    // is crossed where it first reaches down to x (the one time a scan from
    // the end would find). The levels' x change little from one to the
    // next, so the search walks from the last level's time.
    const bool falling = ResponseFalls(R, dR);
    std::int32_t at = lastTime_ + 1;   // R[t] > x before at, R[t] <= x from at on (past the end: none yet)
    auto crossing = [&](float x) -> std::int32_t {
        if (!falling)
            return FindResponseCrossing(x, c);
        if (at > lastTime_ || R[at] <= x) {
            while (at > firstTime_ && R[at - 1] <= x)
                --at;
        } else {
            while (at <= lastTime_ && !(R[at] <= x))
                ++at;
        }
        return at > firstTime_ && at <= lastTime_ ? at : 0;
    };
    // Without rotation angles in the record, a level's amplitude and
    // gradient are the tables' own cells.
    const std::int32_t L = angleColumn_;
    const float* p = r.GetData();
    const std::int32_t axis = xTRClasf::RxOrientation(c);
    const bool plain = axis >= 1 && axis <= 3 &&
                       !(r.GetLength() >= L + 6 && (p[L] != 0.0f || p[L + 1] != 0.0f || p[L + 2] != 0.0f ||
                                                    p[L + 3] != 0.0f || p[L + 4] != 0.0f || p[L + 5] != 0.0f));
    const std::int32_t first = profile.GetFirst(), n = profile.GetLength();
    if (plain && falling && n > 0 && D_.GetRowFirst() <= lo && D_.GetRowLast() >= hi && D_.GetNCols() == 9 &&
        A_.GetNCols() == 9) {
        if (levelX_.size() < static_cast<std::size_t>(n)) {
            levelX_.resize(static_cast<std::size_t>(n));
            levelD_.resize(static_cast<std::size_t>(n));
            levelT_.resize(static_cast<std::size_t>(n));
        }
        // A row's cells: in a record, in the component's columns; else in
        // the tables, nine apart.
        const float* column = TableColumns(c);
        const std::ptrdiff_t step = column ? 1 : 9;
        const float* Ac = column ? column - A_.GetRowFirst()
                                 : A_.GetData() + (c - kFirstId) - static_cast<std::ptrdiff_t>(A_.GetRowFirst()) * 9;
        const float* Dc = column ? column + A_.GetNRows() - D_.GetRowFirst()
                                 : D_.GetData() + (c - kFirstId) - static_cast<std::ptrdiff_t>(D_.GetRowFirst()) * 9;
        const std::int32_t F = firstTime_, N = lastTime_;
        const std::int32_t end = MakeLateSegments(limit);
        if (!inRecord_)
            NoteLevels();
        if (tableFalls_[c - kFirstId] && levelsRise_) {
            // Levels going down from the first take rows that never go up,
            // so amplitudes that never rise and crossings that never go
            // back: the cursor walks forward from the first time. Once it
            // reaches a time whose segment is not a number (at or past the
            // limit, or past the last time), every level below is missing.
            const double hd = static_cast<double>(h), rowLo = lo, rowHi = hi;
            const float* dk = depth + first;
            float* X = levelX_.data();
            float* G = levelD_.data();
            std::int32_t* T = levelT_.data();
            // The first level's time is found by halving (the first time
            // where the response is at or below its amplitude), the others'
            // by stepping from the last; the walk ends at the first level
            // whose amplitude the response at end - 1 is above (its time
            // would be at or past end).
            const float lastValue = R[end - 1];
            std::int32_t k = 0;
            auto walk = [&](auto rowOf) __attribute__((always_inline)) {
                std::ptrdiff_t g = rowOf(0);
                float x = Ac[g * step];
                if (lastValue > x)
                    return;
                std::int32_t cursor = F, hiT = end - 1;   // R[hiT] <= x
                while (cursor < hiT) {
                    const std::int32_t mid = cursor + (hiT - cursor) / 2;
                    if (R[mid] <= x)
                        hiT = mid;
                    else
                        cursor = mid + 1;
                }
                for (;;) {
                    X[k] = x;
                    G[k] = Dc[g * step];
                    T[k] = cursor;
                    if (++k == n)
                        return;
                    g = rowOf(k);
                    x = Ac[g * step];
                    if (lastValue > x)
                        return;
                    while (R[cursor] > x)
                        ++cursor;
                }
            };
            if (levelsWhole_) {
                // Whole depths: the distance is a whole number already.
                const std::int32_t* di = levelOffsets_.data();
                const std::int64_t h64 = h;
                walk([&](std::int32_t j) -> std::ptrdiff_t {
                    return std::min<std::int64_t>(std::max<std::int64_t>(h64 + di[j], lo), hi);
                });
            } else {
                walk([&](std::int32_t j) -> std::ptrdiff_t {
                    const double v = hd + dk[j];
                    return static_cast<std::int32_t>(v >= rowLo ? (v <= rowHi ? v : rowHi) : rowLo);
                });
            }
            if (own)
                Fill4(S + first, k, 0.0f);
            else
                Fill4(S + first + k, n - k, kMissing);
            levelsEnd_ = k;
            if (k > 0)
                ConductancesOfLevels(R, dR, T[0], T[k - 1], k, factor, S + first);
            return;
        }
        if (own)
            Fill4(S + first, n, 0.0f);
        // Every level's row first, four at a time: the whole part of its
        // distance, clamped into lo..hi (clamping the distance first gives
        // the same row; a distance that is not a number takes row lo).
        // Then its cells and crossing, the cursor walking from the deepest
        // level up as above; then the levels' conductances, four at a time
        // (each the same operations on its own values).
        float* X = levelX_.data();
        float* G = levelD_.data();
        std::int32_t* T = levelT_.data();
        const double hd = static_cast<double>(h), rowLo = lo, rowHi = hi;
        const float* dk = depth + first;
        {
            const D2 h2 = {hd, hd}, lo2 = {rowLo, rowLo}, hi2 = {rowHi, rowHi};
            auto rows = [&](F2 d) {
                const D2 v = h2 + __builtin_convertvector(d, D2);
                return __builtin_convertvector(v >= lo2 ? (v <= hi2 ? v : hi2) : lo2, I2);
            };
            std::int32_t k = 0;
            for (; k + 4 <= n; k += 4) {
                const I2 a = rows(F2{dk[k], dk[k + 1]}), b = rows(F2{dk[k + 2], dk[k + 3]});
                Store4i(T + k, I4{a[0], a[1], b[0], b[1]});
            }
            for (; k < n; ++k) {
                const double v = hd + dk[k];
                T[k] = static_cast<std::int32_t>(v >= rowLo ? (v <= rowHi ? v : rowHi) : rowLo);
            }
        }
        // The response from time F - 1 to N + 1: at F - 1 a value that no x
        // reaches, at N + 1 one that every x reaches but one that is not a
        // number (for which the walk up stops at N + 1 all the same).
        if (walk_.size() < static_cast<std::size_t>(N - F + 3))
            walk_.resize(static_cast<std::size_t>(N - F + 3));
        float* Rw = walk_.data() - (F - 1);
        Rw[F - 1] = std::numeric_limits<float>::quiet_NaN();
        std::copy(R + F, R + N + 1, Rw + F);
        Rw[N + 1] = -std::numeric_limits<float>::infinity();
        // The cursor is kept as it stands after each level (F when the
        // response is at or below x from the first time on, N + 1 when
        // it never is): the segments there are not numbers.
        std::int32_t cursor = N + 1, lowest = N + 1;
        for (std::int32_t k = n - 1; k >= 0; --k) {
            const std::ptrdiff_t g = T[k];
            const float x = Ac[g * step];
            X[k] = x;
            G[k] = Dc[g * step];
            if (Rw[cursor] <= x) {
                if (Rw[cursor - 1] <= x) {
                    do
                        --cursor;
                    while (Rw[cursor - 1] <= x);
                    lowest = std::min(lowest, cursor);
                }
            } else {
                while (cursor <= N && !(Rw[cursor] <= x))
                    ++cursor;
            }
            T[k] = cursor;
        }
        if (lowest > N) {
            // No level crosses the response: all are missing.
            for (std::int32_t k = 0; k < n; ++k)
                S[first + k] = kMissing;
            return;
        }
        ConductancesOfLevels(R, dR, lowest, end - 1, n, factor, S + first);
        return;
    }
    if (own)
        Fill4(S + first, n, 0.0f);
    for (std::int32_t i = profile.GetLast(); i >= profile.GetFirst(); --i) {
        if (S[i] == kMissing)
            continue;
        const double gd = std::trunc(static_cast<double>(h) + depth[i]);
        // A distance that is not a number takes row lo, as on the path above.
        const std::int32_t g = !(gd > lo - 1) ? lo : gd >= hi + 1 ? hi : static_cast<std::int32_t>(gd);
        const float x = plain ? Cell(A_, g, c) : GetAmpDepth(r, A_, g, c);
        std::int32_t t = crossing(x);
        if (t == 0 || times_(t) >= limit) {
            S[i] = kMissing;
            continue;
        }
        if (t <= firstTime_)
            t = firstTime_ + 1;
        const float f = (x - R[t]) / (R[t - 1] - R[t]);
        const float y = f * dR[t - 1] + (1.0f - f) * dR[t];
        const float s = (plain ? Cell(D_, g, c) : GetAmpDepth(r, D_, g, c)) / y * factor;
        S[i] = Finite(s) ? s : kMissing;
    }
}

bool xCondaFactory::ResponseFalls(const float* R, const float* dR) const {
    const std::int32_t N = lastTime_;
    std::int32_t t = firstTime_ + 1;
    const V4 zero = Splat4(0.0f);
    I4 falls = zero == zero;
    for (; t + 4 <= N + 1; t += 4)
        falls &= (Load4(dR + t) <= zero) & (Load4(R + t) <= Load4(R + t - 1));
    bool falling = (falls[0] & falls[1] & falls[2] & falls[3]) != 0;
    for (; falling && t <= N; ++t)
        falling = dR[t] <= 0.0f && R[t] <= R[t - 1];
    return falling;
}

std::int32_t xCondaFactory::MakeLateSegments(float limit) {
    // The segments of the times the levels' cursor stood at, four values
    // each: R[t], R[t - 1], R'[t - 1] and R'[t]. A time at or past the
    // limit, the first time and the one past the last (no crossing) hold a
    // segment that is not a number: its conductance is not a number
    // either, so the level is missing, as it is when skipped.
    // The times rise, so those at or past the limit are the last ones:
    // their segments, with those of F and N + 1, are made once for the
    // limit, and a record makes those before them only. (Times that did not
    // rise would be looked at one by one.)
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int32_t F = firstTime_, N = lastTime_;
    if (segments_.size() < 4 * static_cast<std::size_t>(N + 2)) {
        segments_.resize(4 * static_cast<std::size_t>(N + 2));
        lateSegments_ = false;
    }
    if (!lateSegments_ || !(lateLimit_ == limit)) {
        float* seg = segments_.data();
        auto none = [&](std::int32_t t) {
            float* e = seg + 4 * static_cast<std::size_t>(t);
            e[0] = 0.0f;
            e[1] = nan;
            e[2] = 0.0f;
            e[3] = 0.0f;
        };
        std::int32_t late = F + 1;
        while (late <= N && !(times_(late) >= limit))
            ++late;
        bool tail = true;
        for (std::int32_t t = late; t <= N; ++t)
            tail = tail && times_(t) >= limit;
        none(F);
        for (std::int32_t t = late; t <= N + 1; ++t)
            none(t);
        lateSegments_ = true;
        lateLimit_ = limit;
        lateFrom_ = tail ? late : -1;
    }
    return lateFrom_ < 0 ? N + 1 : lateFrom_;
}

bool xCondaFactory::Rises(const float* v, std::int32_t n) {
    // Four neighbours at a time; a value that is not a number fails.
    std::int32_t k = 1;
    I4 rise = Splat4(0.0f) == Splat4(0.0f);
    for (; k + 4 <= n; k += 4)
        rise &= Load4(v + k - 1) <= Load4(v + k);
    bool rises = (rise[0] & rise[1] & rise[2] & rise[3]) != 0;
    for (; rises && k < n; ++k)
        rises = v[k - 1] <= v[k];
    return rises;
}

void xCondaFactory::ConductancesOfLevels(const float* R, const float* dR, std::int32_t tLow, std::int32_t tHigh,
                                         std::int32_t n, float factor, float* S) {
    // The segments of the times tLow..tHigh before the late ones (made by
    // MakeLateSegments for the limit).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int32_t F = firstTime_, N = lastTime_;
    float* seg = segments_.data();
    const std::int32_t end = std::min(tHigh + 1, lateFrom_ < 0 ? N + 1 : lateFrom_);
    for (std::int32_t t = std::max(tLow, F + 1); t < end; ++t) {
        float* e = seg + 4 * static_cast<std::size_t>(t);
        if (lateFrom_ < 0 && times_(t) >= lateLimit_) {
            e[0] = 0.0f;
            e[1] = nan;
            e[2] = 0.0f;
            e[3] = 0.0f;
            continue;
        }
        e[0] = R[t];
        e[1] = R[t - 1];
        e[2] = dR[t - 1];
        e[3] = dR[t];
    }
    const float* X = levelX_.data();
    const float* G = levelD_.data();
    const std::int32_t* T = levelT_.data();
    std::int32_t k = 0;
    const V4 one = Splat4(1.0f), scale = Splat4(factor), missing = Splat4(kMissing), zero = Splat4(0.0f);
    for (; k + 4 <= n; k += 4) {
        const V4 s0 = Load4(seg + 4 * static_cast<std::size_t>(T[k]));
        const V4 s1 = Load4(seg + 4 * static_cast<std::size_t>(T[k + 1]));
        const V4 s2 = Load4(seg + 4 * static_cast<std::size_t>(T[k + 2]));
        const V4 s3 = Load4(seg + 4 * static_cast<std::size_t>(T[k + 3]));
        const V4 a = __builtin_shuffle(s0, s1, I4{0, 4, 1, 5});
        const V4 b = __builtin_shuffle(s2, s3, I4{0, 4, 1, 5});
        const V4 c = __builtin_shuffle(s0, s1, I4{2, 6, 3, 7});
        const V4 d = __builtin_shuffle(s2, s3, I4{2, 6, 3, 7});
        const V4 Rt = __builtin_shuffle(a, b, I4{0, 1, 4, 5});
        const V4 Rp = __builtin_shuffle(a, b, I4{2, 3, 6, 7});
        const V4 dRp = __builtin_shuffle(c, d, I4{0, 1, 4, 5});
        const V4 dRt = __builtin_shuffle(c, d, I4{2, 3, 6, 7});
        const V4 x = Load4(X + k);
        const V4 f = (x - Rt) / (Rp - Rt);
        const V4 y = f * dRp + (one - f) * dRt;
        const V4 s = Load4(G + k) / y * scale;
        const V4 old = Load4(S + k);
        V4 v = (s - s == zero) ? s : missing;
        v = old == missing ? old : v;
        Store4(S + k, v);
    }
    for (; k < n; ++k) {
        if (S[k] == kMissing)
            continue;
        const float* e = seg + 4 * static_cast<std::size_t>(T[k]);
        const float f = (X[k] - e[0]) / (e[1] - e[0]);
        const float y = f * e[2] + (1.0f - f) * e[3];
        const float s = G[k] / y * factor;
        S[k] = Finite(s) ? s : kMissing;
    }
}

bool xCondaFactory::ProcessComponent(FloatArray& r, FloatArray& o, std::int32_t c) {
    const std::int32_t ac = GetAmplitudeColumn(c);
    // Whether every used amplitude is a number and finite (x - x is 0 for
    // those only), four at a time.
    const float* a = r.GetData() + ac + (firstTau_ - taus_.GetFirst()) - r.GetFirst();
    const V4 zero = Splat4(0.0f);
    I4 finites = zero == zero;
    std::int32_t j = 0;
    for (; j + 4 <= nUsed_; j += 4) {
        const V4 v = Load4(a + j);
        finites &= v - v == zero;
    }
    bool finite = All4(finites);
    for (; j < nUsed_; ++j)
        finite = finite && Finite(a[j]);
    const std::int32_t h =
        static_cast<std::int32_t>(std::clamp(std::trunc(static_cast<double>(r(4)) + rxHeight_[c - kFirstId]), -1e9, 1e9));
    if (finite) {
        inductive_ = 0;
        ComputeResponse(r, c);
        const float rl = GetResistiveLimit(r, c);
        const float il = inductive_ == c ? inductiveLimit_ : GetInductiveLimit(r, c);
        const float asc = GetSurfaceConductance(r, c, rl);
        const std::int32_t u = FindFittedDistance(il, c);
        const float tsc = GetThinSheetConductance(rl, c, u);
        o(7) = rl;
        o(8) = il;
        o(10) = asc;
        o(9) = tsc;
        o(11) = static_cast<float>(h - u);
        ComputeConductanceProfile(r, c, h);
    } else {
        // Amplitudes that are not numbers resolve no level.
        o(7) = o(8) = o(9) = o(10) = 0.0f;
        o(11) = static_cast<float>(h);
        ComponentProfile().Fill(kMissing);
    }
    if (input_->GetVersion() > 11) {
        // The two per-component values stored just before the component's
        // first channel, whichever amplitude block is imaged.
        const std::int32_t fc = input_->GetFirstChannel(c);
        const float m1 = r(fc - 1), perm = r(fc - 2);
        o(12) = Finite(m1) ? m1 : 0.0f;
        if (o.GetLast() >= 14)
            o(14) = Finite(perm) ? perm : 0.0f;
    }
    // Events run on the calling thread between records, never on a worker.
    if (!worker_)
        PumpEvents();
    return !IsStopped();
}

// --- the record ---

void xCondaFactory::ApplyTauScaling(FloatArray& r) const {
    for (std::int32_t c : components_) {
        const float s = scales_(c);
        const std::int32_t ac = GetAmplitudeColumn(c);
        float* a = r.GetData() + ac + (firstTau_ - taus_.GetFirst());
        for (std::int32_t j = 0; j < nUsed_; ++j)
            a[j] *= s;
        r(ac - 1) *= s;
    }
}

bool xCondaFactory::ProcessRecord(FloatArray& r, FloatArray& o) {
    const InRecord inRecord(*this);
    firstBlock_ = output_->GetBlockStart(0);
    MakeTableColumns();
    if (tauScaling_)
        ApplyTauScaling(r);
    PrepareResponses();
    if (components_.empty())
        profile_.Fill(0.0f);
    // A component's record takes the items it is given and the ones it
    // gives (0..14); nothing after them is read back from it.
    const std::int32_t head = std::min(o.GetLength(), 15);
    for (std::size_t k = 0; k < components_.size(); ++k) {
        FloatArray& oc = componentRecords_[k];
        std::copy_n(o.GetData(), head, oc.GetData());
        levelsEnd_ = profile_.GetLength();
        // A component's profile is computed into its own, which has the
        // profile's levels (as the run prepared them), or else copied there.
        const bool own = componentProfiles_[k].HasSameBounds(profile_);
        if (own)
            recordComponent_ = static_cast<std::int32_t>(k);
        else
            std::fill_n(profile_.GetData(), profile_.GetLength(), 0.0f);
        const bool going = ProcessComponent(r, oc, components_[k]);
        recordComponent_ = -1;
        if (!going)
            return false;
        componentEnds_[k] = levelsEnd_;
        if (!own)
            std::copy_n(profile_.GetData(), profile_.GetLength(), componentProfiles_[k].GetData());
    }
    CombineComponentItems(o);
    CombineProfiles();
    DiscreteProfile(o);
    LayeredProfile(o);
    WriteConductanceRow(o);
    if (output_->GetNumberOfBlocks() > 2)
        std::copy_n(profile_.GetData(), profile_.GetLength(), o.GetData() + BlockStart(2));
    AccumulateGradientHistogram();
    o(13) = -GetPenetrationDepth();
    o(4) = o(4) + o(3);
    return !IsStopped();
}

void xCondaFactory::CombineComponentItems(FloatArray& o) {
    static constexpr int kItems[] = {7, 8, 10, 9, 12, 11, 14};
    // An output record from 0 that has all the items takes them through its
    // data.
    const bool all = o.GetFirst() == 0 && o.GetLast() >= 14;
    float* out = o.GetData();
    for (std::size_t k = 0; k < components_.size(); ++k) {
        const float w = weights_.GetData()[components_[k] - weights_.GetFirst()];
        const FloatArray& oc = componentRecords_[k];
        const float* in = oc.GetData() - oc.GetFirst();
        if (!all) {
            for (int j : kItems)
                if (j <= o.GetLast())
                    o(j) += w * oc(j);
            continue;
        }
        for (int j : kItems)
            out[j] += w * in[j];
    }
    // The layer area of every component is copied from its record, which
    // took it from o before the component was processed: nothing changes.
}

void xCondaFactory::CombineProfiles() {
    float total = 0.0f;
    for (std::int32_t c : components_)
        total += weights_(c);
    float* S = profile_.GetData();
    const std::int32_t n = profile_.GetLength();
    if (!(total > 0.0f)) {
        std::fill(S, S + n, 0.0f);
        return;
    }
    // The weights and profiles of the components with a level that is not
    // missing, looked up once per record: a missing value adds 0 to the
    // sums, which leaves them as they are (neither sum is ever -0), so a
    // component missing at every level adds nothing.
    std::size_t nc = 0;
    float w[9];
    float* v[9];
    std::int32_t ends[9];
    // Levels where every component is missing are missing (their sums
    // are 0): those after the last level any component has are filled.
    std::int32_t end = 0;
    for (std::size_t k = 0; k < std::min<std::size_t>(components_.size(), 9); ++k) {
        float* values = componentProfiles_[k].GetData();
        const std::int32_t last = inRecord_ ? componentEnds_[k] : PresentEnd(values, n);
        if (last == 0)
            continue;
        ends[nc] = last;
        w[nc] = weights_(components_[k]);
        v[nc] = values;
        ++nc;
        end = std::max(end, last);
    }
    // A component's levels after its end are missing (in a record they are
    // left as an earlier record had them): those read below, to the end of
    // the four levels the end is in, are set so.
    const std::int32_t reach = std::min(n, (end + 3) / 4 * 4);
    for (std::size_t k = 0; k < nc; ++k)
        if (ends[k] < reach)
            Fill4(v[k] + ends[k], reach - ends[k], kMissing);
    // Four levels at a time.
    const V4 missing = Splat4(kMissing), zero = Splat4(0.0f);
    std::int32_t i = 0;
    auto combine = [&](auto count) __attribute__((always_inline)) {
        for (; i + 4 <= n && i < end; i += 4) {
            V4 num = zero, den = zero;
            for (std::size_t k = 0; k < count; ++k) {
                const V4 x = Load4(v[k] + i);
                const I4 present = x != missing;
                num += present ? w[k] * x : zero;
                den += present ? Splat4(w[k]) : zero;
            }
            const V4 s = num / den;
            Store4(S + i, ((num > zero) & (s - s == zero)) ? s : missing);
        }
    };
    if (nc == 1)
        combine(std::integral_constant<std::size_t, 1>{});
    else if (nc == 2)
        combine(std::integral_constant<std::size_t, 2>{});
    else
        combine(nc);
    for (; i < end; ++i) {
        float num = 0.0f, den = 0.0f;
        for (std::size_t k = 0; k < nc; ++k) {
            const float x = v[k][i];
            if (x == kMissing)
                continue;
            num += w[k] * x;
            den += w[k];
        }
        const float s = num / den;
        S[i] = num > 0.0f && Finite(s) ? s : kMissing;
    }
    if (i < n)
        Fill4(S + i, n - i, kMissing);
    // The profiles of the record take the combined one's last level with a
    // value from here.
    if (inRecord_)
        profileEnd_ = PresentEnd(S, std::min(i, n));
}

std::int32_t xCondaFactory::BlockStart(std::int32_t n) const {
    // The blocks follow each other, as wide as the depths.
    return firstBlock_ >= 0 ? firstBlock_ + n * output_->GetNumDepths() : output_->GetBlockStart(n);
}

std::int32_t xCondaFactory::ProfileEnd() const {
    const std::int32_t n = profile_.GetLength();
    return inRecord_ && profileEnd_ >= 0 ? profileEnd_ : PresentEnd(profile_.GetData(), n);
}

std::int32_t xCondaFactory::ClassOf(float x) const {
    const float* c = classes_.GetData() - classes_.GetFirst();
    const std::int32_t K = nClasses_;
    if (classesRise_) {
        // What the scan below finds, for rising classes: the class whose
        // lower edge is the last one at or below x (the top edge itself
        // belongs to the class below it).
        if (x < c[1])
            return 1;
        if (x > c[K])
            return K;
        const std::int32_t p = LastClassAtOrBelow(x);
        if (p == 0)
            return 0;   // not a number
        return p < K ? p : K - 1;
    }
    for (std::int32_t j = K; j >= 2; --j)
        if (x <= c[j] && c[j - 1] <= x)
            return j - 1;
    if (x < c[1])
        return 1;
    if (x > c[K])
        return K;
    return 0;
}

void xCondaFactory::ReportBadComponent() const {
    if (worker_) {
        notes_ |= kNoteBadComponent;
        return;
    }
    kst::ReportError("xCondaFactory::GetAmpDepth(..) incorrect R component. This is a bug.");
}

void xCondaFactory::ReportIndexError() {
    if (worker_) {
        notes_ |= kNoteIndexError;
        return;
    }
    if (indexErrorReported_)
        return;
    indexErrorReported_ = true;
    kst::ReportError("Index < 0");
}

void xCondaFactory::DiscreteProfile(FloatArray& o) {
    const std::int32_t f = depths_.GetFirst(), L = depths_.GetLast();
    if (L < f)
        return;
    const float* S = profile_.GetData() - f;
    const float* c = classes_.GetData() - classes_.GetFirst();
    float* out = o.GetData() + BlockStart(0) - f;
    Fill4(out + f, L - f + 1, kMissing);
    // Nothing is written after the last level that is not missing (P), nor
    // are the metres summed there read.
    const std::int32_t P = f + ProfileEnd() - 1;
    if (P < f)
        return;
    // The whole metres between a level and the one above (see NoteLevels).
    if (!inRecord_)
        NoteLevels();
    const float* e = levelMetres_.data() - f;
    const bool whole = metresWhole_;
    const V4 missing = Splat4(kMissing);
    // Rising classes: a gradient's class from the table of its range (see
    // NoteClasses), as ClassOf finds it.
    const bool table = NoteClasses();
    const std::int32_t K = nClasses_;
    const float* nc = notedClasses_.data();
    const std::uint16_t* below = classesBelow_.data();
    auto classOf = [&](float x) -> std::int32_t {
        if (!table)
            return ClassOf(x);
        if (x < nc[1])
            return 1;
        if (x > nc[K])
            return K;
        if (std::isnan(x))
            return 0;
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        const std::uint32_t key = bits ^ (static_cast<std::uint32_t>(static_cast<std::int32_t>(bits) >> 31) | 0x80000000u);
        std::int32_t j = below[key >> (32 - kKeyBits)];
        j += nc[j + 1] <= x;
        while (nc[j + 1] <= x)
            ++j;
        return j < K ? j : K - 1;
    };
    // The class of the level classed last (0: none yet), its value and the
    // gradients that take it: those above gt, or at or above low and below
    // high (comparisons with a value that is not a number fail).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::int32_t last = 0;
    float value = 0.0f;
    V4 gt = Splat4(nan), low = gt, high = gt;
    auto note = [&](std::int32_t idx) {
        last = idx;
        value = c[idx];
        if (idx == K) {
            // Above the last class (classOf's first answers, with the
            // classes rising).
            gt = Splat4(nc[K]);
            low = high = Splat4(nan);
        } else {
            // At or above its value (any gradient for the first) and below
            // the next class's: the last class at or below it.
            gt = Splat4(nan);
            low = Splat4(idx == 1 ? -std::numeric_limits<float>::infinity() : nc[idx]);
            high = Splat4(nc[idx + 1]);
        }
    };
    const V4 zero = Splat4(0.0f);
    std::int32_t i;
    float acc = 0.0f;
    float m = 0.0f;
    for (i = f; i <= P;) {
        if (S[i] == kMissing) {
            // Four missing levels at once add their metres and nothing else.
            if (whole && i + 4 <= P + 1 && !Any4(Load4(S + i) != missing)) {
                m += (e[i] + e[i + 1]) + (e[i + 2] + e[i + 3]);
                i += 4;
                continue;
            }
        } else if (last != 0 && i + 4 <= P + 1) {
            // Four levels with values that take the class of the level
            // classed last, at once: each one's metres, sum before it and
            // gradient are those of level by level (the sums made in
            // order), and their classes are checked together. Otherwise
            // the levels go one by one up to the next one classed.
            const V4 s = Load4(S + i);
            const V4 metres = V4{m, 0.0f, 0.0f, 0.0f} + Load4(e + i);
            const V4 added = Splat4(value) * metres;
            const float a1 = acc + added[0], a2 = a1 + added[1], a3 = a2 + added[2];
            const V4 before = {acc, a1, a2, a3};
            const V4 x = (s - before) / metres;
            if (All4((s != missing) & (before != missing) & (metres > zero) &
                     ((x > gt) | ((x >= low) & (x < high))))) {
                Store4(out + i, Splat4(value));
                acc = a3 + added[3];
                m = 0.0f;
                i += 4;
                continue;
            }
        }
        m += e[i];
        if (acc != kMissing && m > 0.0f && S[i] != kMissing) {
            const float x = (S[i] - acc) / m;
            const std::int32_t idx = classOf(x);
            if (idx == 0) {
                ReportIndexError();
            } else {
                out[i] = c[idx];
                acc += c[idx] * m;
                m = 0.0f;
                if (table && idx != last)
                    note(idx);
            }
        }
        ++i;
    }
}

bool xCondaFactory::NoteClasses() {
    if (!classesRise_ || nClasses_ < 1)
        return false;
    const std::int32_t K = nClasses_;
    const float* c = classes_.GetData() - classes_.GetFirst();
    // The classes of the last look, when they are the same, have their table.
    if (notedK_ == K && classesNotedAt_ == settingsChanges_)
        return true;
    if (notedK_ == K && std::memcmp(notedClasses_.data() + 1, c + 1, static_cast<std::size_t>(K) * sizeof(float)) == 0) {
        classesNotedAt_ = settingsChanges_;
        return true;
    }
    // The classes 1..K after a value no value is at or above, and per
    // range of floats (the top kKeyBits bits of a key that orders them as
    // floats are ordered) the number of classes at or below its least
    // value, which is at most the number at or below any of its values.
    notedClasses_.assign(static_cast<std::size_t>(K) + 2, 0.0f);
    std::copy(c + 1, c + K + 1, notedClasses_.begin() + 1);
    notedClasses_[static_cast<std::size_t>(K) + 1] = std::numeric_limits<float>::quiet_NaN();
    notedK_ = K;
    classesNotedAt_ = settingsChanges_;
    classesBelow_.resize(std::size_t{1} << kKeyBits);
    for (std::uint32_t b = 0; b < classesBelow_.size(); ++b) {
        const std::uint32_t key = b << (32 - kKeyBits);
        const std::uint32_t bits = (key & 0x80000000u) ? (key & 0x7fffffffu) : ~key;
        float least;
        std::memcpy(&least, &bits, sizeof least);
        classesBelow_[b] = static_cast<std::uint16_t>(std::isnan(least) ? 0 : LastClassAtOrBelow(least));
    }
    return true;
}

std::int32_t xCondaFactory::ClassIndex(float v) const {
    const float* c = classes_.GetData() - classes_.GetFirst();
    const std::int32_t K = nClasses_;
    if (v < c[1])
        return 1;
    if (classesRise_) {
        const std::int32_t p = LastClassAtOrBelow(v);
        return p == 0 ? K : p;   // p 0: not a number
    }
    for (std::int32_t j = 1; j < K; ++j)
        if (c[j] <= v && v < c[j + 1])
            return j;
    return K;
}

void xCondaFactory::LayeredInto(FloatArray& o, std::int32_t field) {
    const std::int32_t f = depths_.GetFirst(), L = depths_.GetLast();
    if (L - f < 1)
        return;
    const float* depth = depths_.GetData() - f;
    const float* S = profile_.GetData() - f;
    float* d = slope_.data() - f;
    float* q = curvature_.data() - f;
    float* strength = strength_.data() - f;
    std::int32_t* boundary = boundary_.data() - f;
    char* marked = marked_.data() - f;
    const V4 missing = Splat4(kMissing), zero = Splat4(0.0f);
    // After the last level that is not missing (P) the slopes and
    // curvatures are 0: they are made up to M = P + 1 only, and past M a
    // level's slope per metre is a zero that adds nothing to a layer's sum
    // where no two levels are at the same depth (a step that is 0 or not a
    // number would make it not a number: then all levels are made).
    if (!inRecord_)
        NoteLevels();
    const std::int32_t P = f + ProfileEnd() - 1;
    const std::int32_t M = levelsApart_ ? std::min(L, P + 1) : L;
    // In one pass, four levels at a time from f + 1, then those left: the
    // slopes; the curvatures (0 at f and f + 1); the candidate boundaries
    // at the local maxima of the curvature; and the slopes per metre, into
    // the curvatures' array (a level's curvature is not read again once
    // the next level's candidacy is known).
    // A candidate is a level whose curvature is below the one before,
    // unless that one was itself a candidate (then it is compared with 0,
    // and the curvatures are never below 0, nor is the peak). Which of four
    // levels are candidates comes from a table, given which fall below the
    // one before them and whether the level before the four was one. A
    // candidate's slot is written for every level and kept only for a
    // candidate (otherwise a later one, or the bottom below, takes it). The
    // peak is the largest curvature of the levels that are not candidates,
    // which is the largest of all (a candidate's is below the one before
    // it, which is not one), the same in any order (one that is not a
    // number adds nothing). The flat levels past M change nothing, after
    // the one at M has ended a rise.
    d[f] = 0.0f;
    q[f] = 0.0f;
    float* w = q;
    std::int32_t k = f;
    std::uint32_t before = 1;   // whether the level before was a candidate: f + 1 is none, with p 0 after it
    V4 peaks = zero;
    V4 dLast = zero, qLast = zero;   // lane 3: the slope and curvature of the level before the four
    I4 curved = I4{0, -1, -1, -1};   // the levels with a curvature of their own (not f + 1)
    const I4 all = zero == zero;
    std::int32_t i = f + 1;
    for (; i + 4 <= M + 1; i += 4) {
        const V4 s1 = Load4(S + i), s0 = Load4(S + i - 1);
        const I4 present = (s1 != missing) & (s0 != missing);
        const V4 slope = present ? s1 - s0 : zero;
        Store4(d + i, slope);
        const V4 slopeBefore = __builtin_shuffle(dLast, slope, I4{3, 4, 5, 6});
        const V4 curvature = (present & curved) ? Abs4(slope - slopeBefore) : zero;
        const V4 curvatureBefore = __builtin_shuffle(qLast, curvature, I4{3, 4, 5, 6});
        const std::uint32_t candidates = kCandidates[(before << 4) | Bits4(curvature < curvatureBefore)];
        peaks = curvature > peaks ? curvature : peaks;
        boundary[k] = i - 1;
        strength[k] = curvatureBefore[0];
        k += candidates & 1u;
        boundary[k] = i;
        strength[k] = curvatureBefore[1];
        k += (candidates >> 1) & 1u;
        boundary[k] = i + 1;
        strength[k] = curvatureBefore[2];
        k += (candidates >> 2) & 1u;
        boundary[k] = i + 2;
        strength[k] = curvatureBefore[3];
        k += candidates >> 3;
        before = candidates >> 3;
        Store4(w + i, slope / (Load4(depth + i) - Load4(depth + i - 1)));
        dLast = slope;
        qLast = curvature;
        curved = all;
    }
    float peak = std::max(std::max(peaks[0], peaks[1]), std::max(peaks[2], peaks[3]));
    float slopeBefore = dLast[3], curvatureBefore = qLast[3];
    for (; i <= M; ++i) {
        const bool present = S[i] != kMissing && S[i - 1] != kMissing;
        const float slope = present ? S[i] - S[i - 1] : 0.0f;
        d[i] = slope;
        const float curvature = present && i > f + 1 ? std::fabs(slope - slopeBefore) : 0.0f;
        const float p = before ? 0.0f : curvatureBefore;
        const bool falls = curvature < p;
        boundary[k] = i - 1;
        strength[k] = p;
        k += falls;
        peak = falls ? peak : std::max(peak, curvature);
        before = falls;
        w[i] = slope / (depth[i] - depth[i - 1]);
        slopeBefore = slope;
        curvatureBefore = curvature;
    }
    k = std::min(k, L);
    strength[k] = peak + 100.0f;
    boundary[k] = L;

    // The bottom and the strongest interior candidates.
    const std::int32_t n = std::min(layers_, k - f);
    std::fill(marked + f, marked + k + 1, 0);
    for (std::int32_t t = 0; t < n; ++t) {
        // The last of the strongest: the last candidate at the largest
        // strength that is a number (the first one's, when that is not a
        // number, is the one nothing is at or above), four at a time.
        std::int32_t best = f;
        const float first = strength[f];
        if (first == first) {
            V4 most = Splat4(first);
            std::int32_t j = f;
            for (; j + 4 <= k + 1; j += 4) {
                const V4 v = Load4(strength + j);
                most = v > most ? v : most;
            }
            float top = std::max(std::max(most[0], most[1]), std::max(most[2], most[3]));
            for (; j <= k; ++j)
                top = strength[j] > top ? strength[j] : top;
            best = k;
            while (!(strength[best] == top))
                --best;
        }
        strength[best] = 0.0f;
        marked[best] = 1;
    }

    const float* c = classes_.GetData() - classes_.GetFirst();
    const float lo = c[1];
    const float hi = classes_(classes_.GetLast());
    float* out = o.GetData() + BlockStart(1);
    // The slopes per metre are summed in order below; a slope of 0 adds
    // nothing (the sum starts at +0 and so is never -0).
    // A layer's levels past M are flat (their slopes are 0).
    const std::int32_t E = M + 1;
    const float flatValue = field < 0 ? lo : static_cast<float>(ClassIndex(lo) << (8 * field));
    std::int32_t start = f + 1;
    for (std::int32_t j = f; j <= k; ++j) {
        if (!marked[j])
            continue;
        const std::int32_t end = boundary[j];
        if (end > start) {
            const std::int32_t made = std::min(end, E);
            double sum = 0.0;
            std::int32_t a = start;
            for (; a + 4 <= made; a += 4) {
                const V4 v = Load4(w + a);
                if (!Any4(v != zero))
                    continue;
                sum += v[0];
                sum += v[1];
                sum += v[2];
                sum += v[3];
            }
            for (; a < made; ++a)
                sum += w[a];
            const float mean = static_cast<float>(sum / (end - start));
            const float value = std::fabs(mean) < lo ? lo : std::fabs(mean) > hi ? hi : mean;
            // A level takes one of two values: the layer's where the slope
            // rises, the lowest class elsewhere.
            const float rising = std::fabs(value);
            V4 up;
            const V4 flat = Splat4(flatValue);   // never below lo itself
            if (field < 0)
                up = Splat4(rising < lo ? kMissing : rising);
            else
                up = Splat4(static_cast<float>(ClassIndex(rising) << (8 * field)));
            float* cell = out - 1 - f;
            for (a = start; a + 4 <= made; a += 4) {
                const V4 v = Load4(d + a) > zero ? up : flat;
                Store4(cell + a, field < 0 ? v : Load4(cell + a) + v);
            }
            for (; a < made; ++a) {
                const float v = d[a] > 0.0f ? up[0] : flat[0];
                cell[a] = field < 0 ? v : cell[a] + v;
            }
            if (field < 0) {
                if (a < end)
                    Fill4(cell + a, end - a, flatValue);
            } else {
                for (; a + 4 <= end; a += 4)
                    Store4(cell + a, Load4(cell + a) + flat);
                for (; a < end; ++a)
                    cell[a] = cell[a] + flatValue;
            }
        }
        start = end;
    }
}

float xCondaFactory::GetPenetrationDepth() {
    const float a = timeSpan_ * static_cast<float>(kConductanceUnit) * cutOff_ / kMu0;
    const std::int32_t f = depths_.GetFirst(), L = depths_.GetLast();
    float result = L >= f ? depths_(L) : 0.0f;
    // The first level (above the last) whose conductance reaches a, four
    // levels at a time.
    const float* depth = depths_.GetData() - f;
    const float* S = profile_.GetData() - profile_.GetFirst();
    // None after the last level with a value.
    const std::int32_t end = std::min(L, f + ProfileEnd());
    const V4 missing = Splat4(kMissing), reach = Splat4(a);
    std::int32_t i = f;
    for (; i + 4 <= end; i += 4) {
        const V4 s = Load4(S + i);
        if (Any4((s != missing) & (s * Load4(depth + i) > reach)))
            break;
    }
    for (; i < end; ++i) {
        const float s = S[i];
        if (s != kMissing && s * depth[i] > a) {
            result = depth[i];
            break;
        }
    }
    penetration_ = result;
    return result;
}

void xCondaFactory::CountInHistogram(float x) {
    FloatMatrix& h = *histogram_;
    if (h.GetNRows() != 2 || h.GetNCols() != 40)
        return;
    CountInShapedHistogram(h, x);
}

void xCondaFactory::CountInShapedHistogram(FloatMatrix& h, float x) {
    const std::int32_t r0 = h.GetRowFirst();
    if (histogramRises_) {
        // The bin is the one after the last edge below x, when x is at or
        // below the next edge (0-based over the 40 columns here).
        float* counts = h.GetData();
        const float* edges = counts + 40;
        std::int32_t lo = -1, hi = 39;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo + 1) / 2;
            if (edges[mid] < x)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo >= 0 && lo < 39 && x <= edges[lo + 1]) {
            if (bins_)
                AddToBin(lo + 1);
            else
                counts[lo + 1] += 1.0f;
        }
        return;
    }
    for (std::int32_t j = h.GetColFirst(); j < h.GetColLast(); ++j) {
        if (h(r0 + 1, j) < x && x <= h(r0 + 1, j + 1)) {
            if (bins_)
                AddToBin(j + 1 - h.GetColFirst());
            else
                h(r0, j + 1) += 1.0f;
            return;
        }
    }
}

void xCondaFactory::AddToBin(std::int32_t offset) { bins_->push_back(offset); }

void xCondaFactory::NoteHistogramShape() {
    // Rising bin edges (the histogram is the caller's, so they are looked
    // at again for every record) let a gradient's bin be found by halving.
    histogramRises_ = false;
    // Only a matrix in memory (not one kept in a file) is read through its
    // data directly.
    if (const FloatMatrix* h = histogram_; h && typeid(*h) == typeid(FloatMatrix) && h->GetNRows() == 2 &&
                                           h->GetNCols() == 40) {
        const float* edges = h->GetData() + 40;
        // The edges of the last look, when they are the same, rise as
        // they did then.
        if (edgesNoted_ && std::memcmp(edges, notedEdges_, 40 * sizeof(float)) == 0) {
            histogramRises_ = notedRise_;
            return;
        }
        histogramRises_ = !std::isnan(edges[0]);
        for (std::int32_t j = 1; histogramRises_ && j < 40; ++j)
            histogramRises_ = edges[j - 1] <= edges[j];
        std::memcpy(notedEdges_, edges, 40 * sizeof(float));
        std::fill(notedEdges_ + 40, notedEdges_ + 44, std::numeric_limits<float>::infinity());
        notedRise_ = histogramRises_;
        edgesNoted_ = true;
        if (histogramRises_) {
            // Per range of values (the top bits of a key that orders them
            // as floats are ordered), the number of edges below its least
            // value, which is at most the number below any of its values.
            edgesBelow_.resize(std::size_t{1} << kKeyBits);
            std::int32_t below = 0;
            for (std::uint32_t b = 0; b < edgesBelow_.size(); ++b) {
                const std::uint32_t key = b << (32 - kKeyBits);
                const std::uint32_t bits = (key & 0x80000000u) ? (key & 0x7fffffffu) : ~key;
                float least;
                std::memcpy(&least, &bits, sizeof least);
                if (std::isnan(least)) {
                    edgesBelow_[b] = 0;
                    continue;
                }
                while (below < 40 && edges[below] < least)
                    ++below;
                edgesBelow_[b] = static_cast<std::uint8_t>(below);
            }
            // Whether no range holds more than one edge past its least
            // value: then one look past the table's number is enough.
            edgesSparse_ = true;
            for (std::size_t b = 0; b + 1 < edgesBelow_.size(); ++b)
                edgesSparse_ = edgesSparse_ && edgesBelow_[b + 1] <= edgesBelow_[b] + 1;
        }
    }
}

void xCondaFactory::AccumulateGradientHistogram() {
    const std::int32_t f = depths_.GetFirst(), L = depths_.GetLast();
    NoteHistogramShape();
    // The histogram's shape is looked at once per record, not per level.
    if (L <= f || !histogram_ || histogram_->GetNRows() != 2 || histogram_->GetNCols() != 40)
        return;
    FloatMatrix& h = *histogram_;
    const float* S = profile_.GetData() - profile_.GetFirst();
    // No pair after the last level that is not missing (P) is counted.
    const std::int32_t P = f + ProfileEnd() - 1;
    // The whole metres between a level and the one above (see NoteLevels).
    if (!inRecord_)
        NoteLevels();
    const float* metres = levelMetres_.data() - f;
    if (!histogramRises_) {
        for (std::int32_t i = f + 1; i <= P; ++i) {
            const float e = metres[i];
            const float s0 = S[i - 1], s1 = S[i];
            if (s0 != kMissing && s1 != kMissing && e > 0.0f)
                CountInShapedHistogram(h, (s1 - s0) / e);
        }
        return;
    }
    // Rising edges: the gradients of the levels four at a time, and the
    // bins of four counted ones at once: the number of edges below a
    // gradient (one that is not a number is below none), counted when it
    // is 1..39. A worker lists the bins in level order; otherwise the
    // record's counts of a bin are added at once where that is exact (whole
    // counts up to 2^24, which adding ones one by one would reach too), the
    // bins being apart.
    float* counts = h.GetData();
    const float* edge = notedEdges_;   // the same, then one no value is below
    const V4 missing = Splat4(kMissing), zero = Splat4(0.0f);
    const std::uint8_t* least = edgesBelow_.data();
    const bool sparse = edgesSparse_;
    // The number of edges below x, 0 for a gradient that is not a number or
    // is not counted: the number below the least value of its range and
    // the next few it is above (mostly none or one: then the first is
    // looked at without a branch).
    auto binsOf = [&](V4 x, I4 counted) __attribute__((always_inline)) {
        I4 bits;
        std::memcpy(&bits, &x, sizeof bits);
        // A key ordering the floats as floats are ordered; its top bits.
        const U4 key = reinterpret_cast<U4>(bits ^ ((bits >> 31) | I4{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}));
        const U4 range = key >> (32 - kKeyBits);
        I4 b = {least[range[0]], least[range[1]], least[range[2]], least[range[3]]};
        b -= Load4Gather(edge, b) < x;
        if (!sparse)
            for (int j = 0; j < 4; ++j)
                while (edge[b[j]] < x[j])
                    ++b[j];
        return (counted & (x == x)) ? b : I4{0, 0, 0, 0};
    };
    // A record's counts per bin, in four tallies (one per place in a group
    // of four levels), so that the counts of one bin in a row do not wait
    // for each other; bin 0 and 40 take those not counted.
    std::int32_t tally[4][44];
    if (!bins_)
        std::memset(tally, 0, sizeof tally);
    auto count = [&](I4 b) __attribute__((always_inline)) {
        if (bins_) {
            for (int j = 0; j < 4; ++j)
                if (b[j] >= 1 && b[j] <= 39)
                    AddToBin(b[j]);
            return;
        }
        ++tally[0][b[0]];
        ++tally[1][b[1]];
        ++tally[2][b[2]];
        ++tally[3][b[3]];
    };
    std::int32_t i = f + 1;
    for (; i + 4 <= P + 1; i += 4) {
        const V4 s0 = Load4(S + i - 1), s1 = Load4(S + i);
        const V4 e = Load4(metres + i);
        const I4 counted = (s0 != missing) & (s1 != missing) & (e > zero);
        if (!Any4(counted))
            continue;
        count(binsOf((s1 - s0) / e, counted));
    }
    if (i <= P) {
        // The last one to three levels, the others not counted.
        float s0[4] = {kMissing, kMissing, kMissing, kMissing}, s1[4] = {kMissing, kMissing, kMissing, kMissing};
        float e[4] = {};
        for (std::int32_t j = 0; i + j <= P; ++j) {
            s0[j] = S[i + j - 1];
            s1[j] = S[i + j];
            e[j] = metres[i + j];
        }
        const V4 a = Load4(s0), b = Load4(s1), m = Load4(e);
        const I4 counted = (a != missing) & (b != missing) & (m > zero);
        if (Any4(counted))
            count(binsOf((b - a) / m, counted));
    }
    if (bins_)
        return;
    // The counts of bins 1..39, four bins at a time where every one counted
    // can take its record's count at once.
    std::int32_t run[40];
    for (std::int32_t b = 0; b < 40; b += 4)
        Store4i(run + b, Load4i(tally[0] + b) + Load4i(tally[1] + b) + Load4i(tally[2] + b) + Load4i(tally[3] + b));
    run[0] = 0;
    const V4 most = Splat4(16777216.0f);
    for (std::int32_t b = 0; b < 40; b += 4) {
        const I4 r = Load4i(run + b);
        const I4 has = r != 0;
        if (!Any4(has))
            continue;
        const V4 n = Load4(counts + b), add = __builtin_convertvector(r, V4);
        const I4 within = (n >= zero) & (n <= most - add);
        const I4 exact = within & (__builtin_convertvector(__builtin_convertvector(within ? n : zero, I4), V4) == n);
        if (All4(exact | ~has)) {
            Store4(counts + b, has ? n + add : n);
            continue;
        }
        for (std::int32_t j = b; j < b + 4; ++j) {
            float& c = counts[j];
            if (run[j] == 0)
                continue;
            if (c >= 0.0f && c <= 16777216.0f - static_cast<float>(run[j]) &&
                c == static_cast<float>(static_cast<std::int32_t>(c))) {
                c += static_cast<float>(run[j]);
            } else {
                for (std::int32_t k = 0; k < run[j]; ++k)
                    c += 1.0f;
            }
        }
    }
}

// --- lines ---

bool xCondaFactory::ProcessLine(xMLine& in, xMLine& out) {
    const RWCString text = RWCString("Line: ") + in.GetLineNumberText();
    WriteConductanceLine(text.data());
    const std::int32_t width = output_->GetRecordLength();
    FloatArray r(0, std::max(0, input_->xMFile::GetRecordLength() - 1));
    // Records shorter than the input's record would keep values of the one
    // before in r: those lines stay on this thread.
    const int threads = kst::WorkerThreads();
    const bool workers = threads > 1 && in.GetNRecords() > kRecordsPerUnit && in.GetNCols() >= r.GetLength();
    // On the worker threads the line is written in smaller pages (the size
    // stays with the line for the next ones, so its buffer serves again).
    if (workers)
        out.SetPageSize(std::max(2, kWrittenPageBytes / std::max(1, width * 4)));
    out.Create(output_->SeekToEnd(), width, 0, 0);
    out.SetState(1);
    out.SetLineNumber(in.GetLineNumber());
    NotifyItem(text);
    FloatArray o(0, width - 1);
    if (workers)
        return ProcessLineOnWorkers(in, out, threads);
    EndLines();
    const std::int32_t standard = std::min(input_->GetNumberOfStandardItems(), width);
    for (std::int32_t row = 0; row < in.GetNRecords(); ++row) {
        const FloatArray* src = in.RowAt(row);
        if (!src)
            break;
        std::copy_n(src->GetData(), std::min(src->GetLength(), r.GetLength()), r.GetData());
        o.Fill(0.0f);
        std::copy_n(r.GetData(), standard, o.GetData());
        if (!ProcessRecord(r, o))
            break;
        // No value that is not a number reaches the file.
        kst::cdi::MissingWhereNotFinite(o.GetData(), width, kMissing);
        out.AppendRow(&o);
        out.UpdateRanges(o);
        NotifyStep();
    }
    output_->UpdateRanges(out);
    out.Flush();
    return !IsStopped();
}

// A unit's records in and out, and what they leave for the writer.
struct xCondaFactory::LineUnits {
    struct Unit {
        std::int32_t first = 0, count = 0;
        std::int32_t size = 0;   // records it was cut for
        std::vector<float> in, out;
        std::string table;
        std::vector<std::size_t> tableEnd;
        std::vector<std::int32_t> bins;
        std::vector<std::size_t> binsEnd;
        std::vector<std::uint32_t> notes;
    };
    std::vector<Unit> slots;
    std::int32_t inWidth = 0, width = 0;
};

std::unique_ptr<xCondaFactory> xCondaFactory::MakeWorker() const {
    return std::unique_ptr<xCondaFactory>(new xCondaFactory(*this));
}

// The workers of the lines: a model copy of the factory (made on the
// calling thread, then left unchanged) with a copy of the histogram (for
// its bin edges; the counts go to the units), and one copy of the model per
// worker, made by the worker itself when it takes its first unit, so that
// the copies are made at once rather than one after the other.
struct xCondaFactory::LineWorkers {
    struct Worker {
        std::unique_ptr<xCondaFactory> factory;
        FloatMatrix histogram{1, 1};
    };
    std::unique_ptr<xCondaFactory> model;
    FloatMatrix histogram{1, 1};
    std::vector<Worker> workers;
    std::uint64_t madeAt = 0;
    std::int32_t inWidth = 0, width = 0;
};

bool xCondaFactory::LineWorkersServe(std::int32_t inWidth, std::int32_t width) const {
    // The copies serve again while nothing they hold has changed: the
    // settings, the records' widths and the histogram's shape and edges
    // (its first row, the counts, is not theirs).
    if (!lineWorkers_ || lineWorkers_.use_count() != 1 || lineWorkers_->madeAt != settingsChanges_ ||
        lineWorkers_->inWidth != inWidth || lineWorkers_->width != width)
        return false;
    const FloatMatrix& h = *histogram_;
    const FloatMatrix& k = lineWorkers_->histogram;
    const std::size_t cells = static_cast<std::size_t>(h.GetNRows()) * static_cast<std::size_t>(h.GetNCols());
    const std::size_t counts = static_cast<std::size_t>(h.GetNCols());
    return k.GetRowFirst() == h.GetRowFirst() && k.GetRowLast() == h.GetRowLast() &&
           k.GetColFirst() == h.GetColFirst() && k.GetColLast() == h.GetColLast() &&
           std::equal(k.GetData() + counts, k.GetData() + cells, h.GetData() + counts,
                      [](float a, float b) { return a == b || (a != a && b != b); });
}

xCondaFactory::LineWorkers& xCondaFactory::KeepLineWorkers(std::int32_t inWidth, std::int32_t width, int threads) {
    if (!LineWorkersServe(inWidth, width)) {
        lineWorkers_.reset();
        const FloatMatrix& h = *histogram_;
        const std::size_t cells = static_cast<std::size_t>(h.GetNRows()) * static_cast<std::size_t>(h.GetNCols());
        auto kept = std::make_shared<LineWorkers>();
        kept->madeAt = settingsChanges_;
        kept->inWidth = inWidth;
        kept->width = width;
        kept->histogram.ResizeBounds(h.GetRowFirst(), h.GetRowLast(), h.GetColFirst(), h.GetColLast());
        std::copy_n(h.GetData(), cells, kept->histogram.GetData());
        std::unique_ptr<xCondaFactory> m = MakeWorker();
        m->worker_ = true;
        m->histogram_ = &kept->histogram;
        m->table_ = nullptr;
        m->lineUnits_.reset();
        m->lineWorkers_.reset();
        m->lineRun_.reset();
        kept->model = std::move(m);
        lineWorkers_ = std::move(kept);
    }
    if (lineWorkers_->workers.size() < static_cast<std::size_t>(threads))
        lineWorkers_->workers.resize(static_cast<std::size_t>(threads));
    return *lineWorkers_;
}

// A line of the run: its units' first records, then its records; its units
// prepared; whether a record could not be read.
struct xCondaFactory::RunLine {
    std::vector<std::int32_t> starts;
    std::int64_t prepared = 0;
    bool ends = false;
    std::int64_t Units() const { return static_cast<std::int64_t>(starts.size()) - 1; }
};

// The lines of a walk on the worker threads: the run is kept from one line
// to the next, and once every unit of the line being written is prepared,
// the two lines after it are read ahead in turn and their units prepared
// too, so that the workers go on computing while the line's last records
// are written, its page and header flushed and the next line read. The
// next call takes the units computed ahead when its line is the first one
// read ahead and nothing has changed since; otherwise the run ends and a
// new one starts.
struct xCondaFactory::LineRun {
    std::vector<LineUnits::Unit>* slots = nullptr;
    LineWorkers* kept = nullptr;
    int threads = 0, ahead = 0;
    std::int32_t inWidth = 0, width = 0, standard = 0;
    bool table = false;
    RunLine current;
    LinesReadAhead<RunLine> linesAhead;   // the lines after it, when the workers take them
    std::unique_ptr<kst::OrderedRun> run;
};

void xCondaFactory::EndLines() {
    if (!lineRun_)
        return;
    lineRun_->run.reset();
    lineRun_.reset();
}

void xCondaFactory::StartLines(int threads, std::int32_t inWidth, std::int32_t width, std::int32_t standard) {
    EndLines();
    auto r = std::make_unique<LineRun>();
    r->threads = threads;
    r->ahead = threads * kUnitsPerThread;
    r->inWidth = inWidth;
    r->width = width;
    r->standard = standard;
    r->table = table_ != nullptr;
    using Unit = LineUnits::Unit;
    r->slots = &kst::KeepLineUnits(lineUnits_, inWidth, width, static_cast<std::size_t>(r->ahead), [&](Unit& u) {
        u.in.assign(static_cast<std::size_t>(kRecordsPerUnit) * inWidth, 0.0f);
        u.out.assign(static_cast<std::size_t>(kRecordsPerUnit) * width, 0.0f);
        u.tableEnd.assign(kRecordsPerUnit, 0);
        u.binsEnd.assign(kRecordsPerUnit, 0);
        u.notes.assign(kRecordsPerUnit, 0);
    });
    r->kept = &KeepLineWorkers(inWidth, width, threads);
    LineRun* run = r.get();
    auto compute = [run](std::int64_t n, int worker) {
        const std::int32_t inWidth = run->inWidth, width = run->width, standard = run->standard;
        Unit& u = (*run->slots)[static_cast<std::size_t>(n % run->ahead)];
        LineWorkers::Worker& w = run->kept->workers[static_cast<std::size_t>(worker)];
        if (!w.factory) {
            const FloatMatrix& h = run->kept->histogram;
            w.factory = run->kept->model->MakeWorker();
            w.histogram.ResizeBounds(h.GetRowFirst(), h.GetRowLast(), h.GetColFirst(), h.GetColLast());
            std::copy_n(h.GetData(), static_cast<std::size_t>(h.GetNRows()) * h.GetNCols(), w.histogram.GetData());
            w.factory->histogram_ = &w.histogram;
        }
        xCondaFactory& f = *w.factory;
        u.table.clear();
        u.bins.clear();
        f.table_ = run->table ? &u.table : nullptr;
        f.bins_ = &u.bins;
        for (std::int32_t k = 0; k < u.count; ++k) {
            // The record is computed in the unit's own buffers (its input
            // is not read again once computed).
            FloatArray r(u.in.data() + static_cast<std::size_t>(k) * inWidth, 0, inWidth - 1);
            FloatArray o(u.out.data() + static_cast<std::size_t>(k) * width, 0, width - 1);
            o.Fill(0.0f);
            std::copy_n(r.GetData(), standard, o.GetData());
            f.notes_ = 0;
            f.ProcessRecord(r, o);
            kst::cdi::MissingWhereNotFinite(o.GetData(), width, kMissing);
            u.tableEnd[static_cast<std::size_t>(k)] = u.table.size();
            u.binsEnd[static_cast<std::size_t>(k)] = u.bins.size();
            u.notes[static_cast<std::size_t>(k)] = f.notes_;
        }
        f.table_ = nullptr;
        f.bins_ = nullptr;
    };
    r->run = std::make_unique<kst::OrderedRun>(threads, r->ahead, compute, true);
    lineRun_ = std::move(r);
}

void xCondaFactory::StartLine(RunLine& line, const xMLine& rows) const {
    line.starts = kst::CutLineIntoUnits(rows.GetNRecords(), lineRun_->threads, kRecordsPerUnit, kLeastRecordsPerUnit);
    line.prepared = 0;
    line.ends = false;
}

void xCondaFactory::PrepareUnit(RunLine& line, xMLine& rows) {
    LineRun& r = *lineRun_;
    const std::int32_t inWidth = r.inWidth;
    LineUnits::Unit& u = (*r.slots)[static_cast<std::size_t>(r.run->Prepared() % r.ahead)];
    const auto n = static_cast<std::size_t>(line.prepared);
    u.first = line.starts[n];
    u.size = line.starts[n + 1] - line.starts[n];
    u.count = 0;
    for (std::int32_t k = 0; !line.ends && k < u.size; ++k) {
        const FloatArray* src = rows.RowAt(u.first + k);
        if (!src) {
            line.ends = true;
            break;
        }
        std::copy_n(src->GetData(), inWidth, u.in.data() + static_cast<std::size_t>(k) * inWidth);
        ++u.count;
    }
    ++line.prepared;
    r.run->Publish();
}

void xCondaFactory::PrepareAhead(xMLine& in) {
    LineRun& r = *lineRun_;
    PrepareLinesAhead(
        *r.run, r.current, r.linesAhead, in,
        [&](const xMLine& line) { return line.GetNRecords() > kRecordsPerUnit && line.GetNCols() >= r.inWidth; },
        [this](RunLine& line, const xMLine& rows) { StartLine(line, rows); },
        [this](RunLine& line, xMLine& rows) { PrepareUnit(line, rows); });
}

bool xCondaFactory::ProcessLineOnWorkers(xMLine& in, xMLine& out, int threads) {
    const std::int32_t width = output_->GetRecordLength();
    const std::int32_t inWidth = std::max(1, input_->xMFile::GetRecordLength());
    const std::int32_t standard = std::min(input_->GetNumberOfStandardItems(), width);
    // The line read ahead, its units under way, when nothing has changed
    // since; else a run of its own.
    LineRun* kept = lineRun_.get();
    if (kept && kept->linesAhead[0].line.IsAt(in) && kept->threads == threads && kept->inWidth == inWidth &&
        kept->width == width && kept->standard == standard && kept->table == (table_ != nullptr) &&
        LineWorkersServe(inWidth, width)) {
        MoveToLineAhead(kept->current, kept->linesAhead);
    } else {
        StartLines(threads, inWidth, width, standard);
        StartLine(lineRun_->current, in);
    }
    LineRun& r = *lineRun_;
    using Unit = LineUnits::Unit;
    std::vector<Unit>& slots = *r.slots;
    FloatMatrix& h = *histogram_;
    // The histogram's counts: its first row, from its first column.
    float* counts = h.GetData();
    auto deliver = [&](Unit& u) {
        std::size_t tableFrom = 0, binsFrom = 0;
        for (std::int32_t k = 0; k < u.count; ++k) {
            // A stop seen before a record leaves it out, as on one thread.
            if (IsStopped())
                return false;
            const std::uint32_t notes = u.notes[static_cast<std::size_t>(k)];
            if (notes & kNoteBadComponent)
                ReportBadComponent();
            if (notes & kNoteIndexError)
                ReportIndexError();
            const std::size_t tableTo = u.tableEnd[static_cast<std::size_t>(k)];
            if (table_ && tableTo > tableFrom)
                table_->append(u.table, tableFrom, tableTo - tableFrom);
            tableFrom = tableTo;
            const std::size_t binsTo = u.binsEnd[static_cast<std::size_t>(k)];
            for (std::size_t b = binsFrom; b < binsTo; ++b)
                counts[u.bins[b]] += 1.0f;
            binsFrom = binsTo;
            // The record is appended and folded from the unit's buffer.
            const FloatArray o(u.out.data() + static_cast<std::size_t>(k) * width, 0, width - 1);
            out.AppendRow(&o);
            out.UpdateRanges(o);
            NotifyStep();
            // The events a record's components ran on one thread.
            PumpEvents();
        }
        return u.count == u.size;
    };
    bool whole = true;
    try {
        for (std::int64_t n = 0; whole && n < r.current.Units(); ++n) {
            PrepareAhead(in);
            const std::int64_t unit = r.run->Next();
            r.run->Take();
            whole = deliver(slots[static_cast<std::size_t>(unit % r.ahead)]);
        }
    } catch (...) {
        EndLines();
        throw;
    }
    // The run stays for the line read ahead only.
    if (!whole || IsStopped() || !r.linesAhead[0].line.Line())
        EndLines();
    output_->UpdateRanges(out);
    out.Flush();
    return !IsStopped();
}

// --- the conductance table ---

void xCondaFactory::WriteConductanceLine(const std::string& text) {
    if (!table_)
        return;
    *table_ += text;
    *table_ += "\n";
}

void xCondaFactory::WriteConductanceRow(const FloatArray& o) {
    if (!table_)
        return;
    kst::cdi::AppendConductanceRow(*table_, o.GetData(), profile_);
}

// --- tau contribution scaling ---

FloatArray xCondaFactory::EstimateTauScaling(std::vector<float>& list, std::int32_t limit) {
    FloatArray scales(kFirstId, kLastId);
    scales.Fill(1.0f);
    input_->Rewind();
    xMLine line(input_);
    if (!input_->ReadNextLine(line))
        return scales;
    NotifyItem("Scaling");
    std::int32_t steps = line.GetNRecords() / 50;
    NotifyRange(&steps);
    double q[9] = {}, p[9] = {};
    const std::int32_t most = (limit == 0 ? line.GetNRecords() : limit) - 1;
    FloatArray r(0, std::max(0, input_->xMFile::GetRecordLength() - 1));
    for (std::int32_t row = 0; row < most && row < line.GetNRecords(); ++row) {
        if (row % 50 == 0)
            NotifyStep();
        const FloatArray* src = line.RowAt(row);
        if (!src)
            break;
        std::copy_n(src->GetData(), std::min(src->GetLength(), r.GetLength()), r.GetData());
        for (std::int32_t c : components_) {
            q[c - kFirstId] += GetInductiveLimit(r, c);
            p[c - kFirstId] += Cell(A_, ClampRow(A_, std::trunc(static_cast<double>(r(4)) + rxHeight_[c - kFirstId] + kHeightMargin)), c);
        }
    }
    for (std::int32_t c : components_) {
        const double pc = p[c - kFirstId];
        const float s = std::fabs(pc) >= 1e-10 ? static_cast<float>(q[c - kFirstId] / pc) : 1.0f;
        scales(c) = s;
        list.push_back(s);
    }
    input_->Rewind();
    return scales;
}
