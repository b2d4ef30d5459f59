#include "inversion/engine/xRLILMatrix.h"

#include "core/xReport.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

xRLILMatrix::xRLILMatrix() : FloatMatrix(1, 1) {}

xRLILMatrix::~xRLILMatrix() = default;

namespace {
// The row of the record nearest to fid, the line's ends beyond its range.
std::int32_t RowOfFid(xMLine& line, float fid) {
    const float lo = line.GetMinFid(), hi = line.GetMaxFid();
    if (fid <= lo || fid >= hi) {
        const bool ascending = line.GetLastFid() >= line.GetFirstFid();
        const bool low = fid <= lo;
        return low == ascending ? line.GetRowFirst() : line.GetRowLast();
    }
    return std::clamp(line.FindNearest(fid, 0), line.GetRowFirst(), line.GetRowLast());
}

bool Usable(float v) { return std::isfinite(v) && v != -32767.0f; }

// Records summed one block after the other, each pass over a block's
// records finding them in the cache.
constexpr int kBlock = 64;

// Four floats, or four lanes of a comparison, in one machine vector.
typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Mask4 __attribute__((vector_size(16)));

Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sums over n taus of amplitudes a (and background values b, when
// WithB), for a record without missing values; false, the sums not to be
// used, when the record may have one. A missing value (-32767) is found by
// comparison, and a non-finite one makes a sum non-finite.
//
// Each sum adds its terms one after the other in tau order, as the
// value-by-value sums below do, so both give the same bits. Four taus at a
// time, the differences and products are taken on whole vectors and the RL
// and background RL sums run side by side in the two low lanes of one
// vector: lane 0 adds a product of RL, lane 1 the same tau's product of the
// background (lanes 2 and 3 are not used).
template <bool WithB, bool Subtract, bool WithIL>
bool Sums(const float* a, const float* b, const float* tau, int n, float& rl, float& bgRl, float& il) {
    const Float4 missing4 = {-32767.0f, -32767.0f, -32767.0f, -32767.0f};
    Mask4 missing = {0, 0, 0, 0};
    Float4 rg = {0.0f, 0.0f, 0.0f, 0.0f};
    float l = 0.0f;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 av = Load4(a + i), tv = Load4(tau + i);
        const Float4 bv = WithB ? Load4(b + i) : Float4{0.0f, 0.0f, 0.0f, 0.0f};
        missing |= av == missing4;
        if (WithB)
            missing |= bv == missing4;
        const Float4 d = Subtract ? av - bv : av;
        const Float4 p = d * tv, q = bv * tv;
        // (p0 q0 p1 q1) and (p2 q2 p3 q3): the terms of taus i, i + 1 in
        // lanes 0-1 and 2-3 of the first, i + 2, i + 3 of the second.
        const Float4 lo = __builtin_shufflevector(p, q, 0, 4, 1, 5);
        const Float4 hi = __builtin_shufflevector(p, q, 2, 6, 3, 7);
        rg += lo;
        rg += __builtin_shufflevector(lo, lo, 2, 3, 2, 3);
        rg += hi;
        rg += __builtin_shufflevector(hi, hi, 2, 3, 2, 3);
        if (WithIL) {
            l += d[0];
            l += d[1];
            l += d[2];
            l += d[3];
        }
    }
    float r = rg[0], g = rg[1];
    int low = missing[0] | missing[1] | missing[2] | missing[3];
    for (; i < n; ++i) {
        const float bv = WithB ? b[i] : 0.0f;
        float av = a[i];
        low |= av == -32767.0f || bv == -32767.0f;
        if (Subtract)
            av -= bv;
        r += av * tau[i];
        g += bv * tau[i];
        if (WithIL)
            l += av;
    }
    if (low || !std::isfinite(r) || !std::isfinite(g) || (WithIL && !std::isfinite(l)))
        return false;
    rl = r;
    bgRl = g;
    il = l;
    return true;
}

// The same for two components over the same taus, each with its
// background values (at + nTaus of its amplitudes), without IL: out holds
// RL and background RL of the first, then of the second. tau4 holds each
// tau four times. The four sums run side by side in the four lanes of one
// vector, each in tau order: four taus at a time, the differences a - b are
// taken on whole vectors and turned with the background values into one
// vector per tau, (a - b, b) of the first and of the second, which is
// multiplied by the tau and added. A missing value is counted by
// comparison, and a non-finite one shows as a non-finite sum.
template <bool Subtract>
bool SumsPair(const float* a0, const float* a1, int nTaus, const Float4* tau4, int n, float out[4]) {
    const float* b0 = a0 + nTaus;
    const float* b1 = a1 + nTaus;
    const Float4 missing4 = {-32767.0f, -32767.0f, -32767.0f, -32767.0f};
    Mask4 missing = {0, 0, 0, 0};
    Float4 sums = {0.0f, 0.0f, 0.0f, 0.0f};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Float4 x0 = Load4(a0 + i), y0 = Load4(b0 + i), x1 = Load4(a1 + i), y1 = Load4(b1 + i);
        // Counted (a lane's count goes down by one per hit) rather than
        // or-ed, which compiles to fewer instructions.
        missing += (x0 == missing4) | (y0 == missing4) | (x1 == missing4) | (y1 == missing4);
        const Float4 d0 = Subtract ? x0 - y0 : x0, d1 = Subtract ? x1 - y1 : x1;
        // (d0 y0 d0 y0) of taus i, i + 1 and (d1 y1 d1 y1) likewise; then
        // taus i + 2, i + 3.
        const Float4 lo0 = __builtin_shufflevector(d0, y0, 0, 4, 1, 5);
        const Float4 lo1 = __builtin_shufflevector(d1, y1, 0, 4, 1, 5);
        const Float4 hi0 = __builtin_shufflevector(d0, y0, 2, 6, 3, 7);
        const Float4 hi1 = __builtin_shufflevector(d1, y1, 2, 6, 3, 7);
        sums += __builtin_shufflevector(lo0, lo1, 0, 1, 4, 5) * tau4[i];
        sums += __builtin_shufflevector(lo0, lo1, 2, 3, 6, 7) * tau4[i + 1];
        sums += __builtin_shufflevector(hi0, hi1, 0, 1, 4, 5) * tau4[i + 2];
        sums += __builtin_shufflevector(hi0, hi1, 2, 3, 6, 7) * tau4[i + 3];
    }
    for (; i < n; ++i) {
        const Float4 raw = {a0[i], b0[i], a1[i], b1[i]};
        const Float4 terms = {Subtract ? a0[i] - b0[i] : a0[i], b0[i], Subtract ? a1[i] - b1[i] : a1[i], b1[i]};
        missing += raw == missing4;
        sums += terms * tau4[i];
    }
    // s - s is 0 for a finite s, NaN otherwise.
    const Float4 zero = sums - sums;
    const Mask4 bad = missing | (zero != zero);
    if (bad[0] | bad[1] | bad[2] | bad[3])
        return false;
    out[0] = sums[0];
    out[1] = sums[1];
    out[2] = sums[2];
    out[3] = sums[3];
    return true;
}

// The same for `records` records one after the other (next floats apart),
// on machines with 256-bit vectors: two records at a time, the first's
// four sums in the low half of one vector and the second's in the high
// half, each lane adding the same terms in the same order as above. out
// gets four sums per record; bad[k] is set, record k's sums not to be
// used, when it may have a missing or non-finite value.
typedef float Float8 __attribute__((vector_size(32)));
typedef std::int32_t Mask8 __attribute__((vector_size(32)));

template <bool Subtract>
__attribute__((target("avx2"))) void SumsPairOfRecords(const float* a0, const float* a1, std::ptrdiff_t next,
                                                       int records, int nTaus, const float* tau, int n, float* out,
                                                       unsigned char* bad) {
    const float m = -32767.0f;
    const Float8 missing8 = {m, m, m, m, m, m, m, m};
    for (int k = 0; k < records; k += 2) {
        const float* p0 = a0 + k * next;
        const float* p1 = a1 + k * next;
        // The last of an odd number of records fills both halves.
        const std::ptrdiff_t second = k + 1 < records ? next : 0;
        Mask8 missing = {};
        Float8 sums = {};
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            // Four taus of one record in the low half, of the next in the
            // high half.
            Float4 lo, hi;
            std::memcpy(&lo, p0 + i, 16);
            std::memcpy(&hi, p0 + second + i, 16);
            const Float8 x0 = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
            std::memcpy(&lo, p0 + nTaus + i, 16);
            std::memcpy(&hi, p0 + second + nTaus + i, 16);
            const Float8 y0 = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
            std::memcpy(&lo, p1 + i, 16);
            std::memcpy(&hi, p1 + second + i, 16);
            const Float8 x1 = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
            std::memcpy(&lo, p1 + nTaus + i, 16);
            std::memcpy(&hi, p1 + second + nTaus + i, 16);
            const Float8 y1 = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
            missing += (x0 == missing8) | (y0 == missing8) | (x1 == missing8) | (y1 == missing8);
            const Float8 d0 = Subtract ? x0 - y0 : x0, d1 = Subtract ? x1 - y1 : x1;
            // Within each half, as in SumsPair.
            const Float8 lo0 = __builtin_shufflevector(d0, y0, 0, 8, 1, 9, 4, 12, 5, 13);
            const Float8 lo1 = __builtin_shufflevector(d1, y1, 0, 8, 1, 9, 4, 12, 5, 13);
            const Float8 hi0 = __builtin_shufflevector(d0, y0, 2, 10, 3, 11, 6, 14, 7, 15);
            const Float8 hi1 = __builtin_shufflevector(d1, y1, 2, 10, 3, 11, 6, 14, 7, 15);
            const float t0 = tau[i], t1 = tau[i + 1], t2 = tau[i + 2], t3 = tau[i + 3];
            sums += __builtin_shufflevector(lo0, lo1, 0, 1, 8, 9, 4, 5, 12, 13) * Float8{t0, t0, t0, t0, t0, t0, t0, t0};
            sums += __builtin_shufflevector(lo0, lo1, 2, 3, 10, 11, 6, 7, 14, 15) * Float8{t1, t1, t1, t1, t1, t1, t1, t1};
            sums += __builtin_shufflevector(hi0, hi1, 0, 1, 8, 9, 4, 5, 12, 13) * Float8{t2, t2, t2, t2, t2, t2, t2, t2};
            sums += __builtin_shufflevector(hi0, hi1, 2, 3, 10, 11, 6, 7, 14, 15) * Float8{t3, t3, t3, t3, t3, t3, t3, t3};
        }
        for (; i < n; ++i) {
            const float t = tau[i];
            for (int j = 0; j < 2; ++j) {
                const float* c0 = p0 + j * second;
                const float* c1 = p1 + j * second;
                const float* e0 = c0 + nTaus;
                const float* e1 = c1 + nTaus;
                if (c0[i] == m || e0[i] == m || c1[i] == m || e1[i] == m)
                    missing[4 * j] = -1;
                sums[4 * j] += (Subtract ? c0[i] - e0[i] : c0[i]) * t;
                sums[4 * j + 1] += e0[i] * t;
                sums[4 * j + 2] += (Subtract ? c1[i] - e1[i] : c1[i]) * t;
                sums[4 * j + 3] += e1[i] * t;
            }
        }
        const Float8 zero = sums - sums;
        const Mask8 no = missing | (zero != zero);
        bad[k] = (no[0] | no[1] | no[2] | no[3]) != 0;
        std::memcpy(out + 4 * k, &sums, 16);
        if (second) {
            bad[k + 1] = (no[4] | no[5] | no[6] | no[7]) != 0;
            const Float4 high = __builtin_shufflevector(sums, sums, 4, 5, 6, 7);
            std::memcpy(out + 4 * k + 4, &high, 16);
        }
    }
}

// The same for a record with missing values or a background block that
// ends inside the range (background values for the first withB taus only):
// a missing amplitude is skipped and counted, a missing background value
// is 0.
void SumsOfUsable(const float* a, const float* b, const float* tau, int n, int withB, bool subtract, float& rl,
                  float& bgRl, float& il, std::int32_t& skipped) {
    for (int i = 0; i < n; ++i) {
        float bv = i < withB ? b[i] : 0.0f;
        if (!Usable(bv))
            bv = 0.0f;
        float av = a[i];
        if (!Usable(av)) {
            ++skipped;
            continue;
        }
        if (subtract)
            av -= bv;
        rl += av * tau[i];
        bgRl += bv * tau[i];
        il += av;
    }
}
} // namespace

bool xRLILMatrix::Build(xMFile& dataFile, std::int32_t lineId, std::int16_t withIL, std::int16_t subtractBackground,
                        std::int16_t transposed, std::int32_t firstTau, std::int32_t lastTau, float startFid,
                        float endFid) {
    components_ = std::make_unique<xTRClasf>(dataFile.GetComponents());
    lineId_ = lineId;
    withIL_ = withIL ? 1 : 0;
    transposed_ = transposed ? 1 : 0;
    firstTau_ = firstTau;
    lastTau_ = lastTau;
    startFid_ = startFid;
    endFid_ = endFid;
    subtractBackground_ = (subtractBackground == 1 && dataFile.HasBackground()) ? 1 : 0;
    skipped_ = 0;

    // The file's own line object, placed by the line's header; the records
    // of the range are then read a part of about 512 kB at a time into a
    // buffer this matrix keeps (so they are read without allocating once a
    // part fits), each part summed while it is still in the cache.
    extent_ = LineExtent{};
    xMLine* placed = dataFile.PlaceOnLine(lineId);
    if (!placed || placed->GetNRecords() < 1)
        return false;
    xMLine& line = *placed;
    extent_ = LineExtent{line.GetMinX(), line.GetMaxX(), line.GetMinY(), line.GetMaxY(), line.GetNRecords()};

    std::int32_t r1 = line.GetRowFirst(), r2 = line.GetRowLast();
    const bool wholeLine = startFid_ == -1.0f && endFid_ == -1.0f;
    if (!wholeLine) {
        if (startFid_ != -1.0f)
            r1 = RowOfFid(line, startFid_);
        if (endFid_ != -1.0f)
            r2 = RowOfFid(line, endFid_);
    }
    if (r1 > r2)
        std::swap(r1, r2);
    const int width = line.GetNCols();
    // Records per part: whole blocks of the sums below.
    const std::int32_t part = std::max<std::int32_t>(kBlock, (512 * 1024 / std::max(1, 4 * width)) / kBlock * kBlock);
    const std::size_t size = static_cast<std::size_t>(std::min(r2 - r1 + 1, part)) * static_cast<std::size_t>(width);
    if (records_.size() < size)
        records_.resize(size);
    if (!dataFile.ReadLineRows(line, r1, std::min(r2, r1 + part - 1), records_.data()))
        return false;
    if (wholeLine)
        startFid_ = records_[0];

    auto* amp = dynamic_cast<xMAmp*>(&dataFile);
    const FloatArray taus = amp ? amp->GetTaus() : FloatArray(0, -1);
    const int nTaus = taus.GetLength();
    if (nTaus > 0) {
        if (firstTau_ == -1 || lastTau_ == -1) {
            firstTau_ = taus.GetFirst();
            lastTau_ = taus.GetLast();
        }
        firstTau_ = std::clamp(firstTau_, taus.GetFirst(), taus.GetLast());
        lastTau_ = std::clamp(lastTau_, taus.GetFirst(), taus.GetLast());
    }
    const bool background = dataFile.HasBackground();

    const LongArray map = amp ? amp->GetSetComponentMap() : LongArray(0);
    const int nComp = amp ? map.GetLength() : 0;
    const int s = QuantitiesPerComponent();
    const int nq = s * nComp + 5;
    const int nRec = r2 - r1 + 1;
    if (transposed_)
        ResizeBounds(1, nq, 1, nRec);
    else
        ResizeBounds(1, nRec, 1, nq);
    // Every cell is written below, so the cells are not cleared first.
    // Cell (q, h) of the contiguous storage, whichever way the matrix lies.
    float* cells = GetData();

    // Per component, the taus of the range whose amplitude lies in the
    // record, and of those the ones whose background value does too; the
    // tau values of the range one after the other, and each four times in a
    // vector.
    struct Span {
        int first = 0, kLo = 0, kHi = -1, bHi = -1;
        // Summed with the next component in one pass: both over the same
        // taus with their background values, without IL.
        bool pairNext = false;
    };
    std::vector<Span> spans(static_cast<std::size_t>(nComp));
    std::vector<float> tau;
    std::vector<Float4> tau4;
    if (nTaus > 0) {
        for (int k = firstTau_; k <= lastTau_; ++k) {
            tau.push_back(taus(k));
            tau4.push_back(Float4{taus(k), taus(k), taus(k), taus(k)});
        }
        const int t0 = taus.GetFirst();
        for (int u = 0; u < nComp; ++u) {
            Span& sp = spans[static_cast<std::size_t>(u)];
            sp.first = map(u);
            // ka = first + k - t0 within 0..width - 1; kb = ka + nTaus too.
            sp.kLo = std::max(firstTau_, t0 - sp.first);
            sp.kHi = std::min(lastTau_, t0 - sp.first + width - 1);
            sp.bHi = background ? std::min(sp.kHi, t0 - sp.first + width - 1 - nTaus) : sp.kLo - 1;
        }
        for (int u = 0; u + 1 < nComp; ++u) {
            Span& sp = spans[static_cast<std::size_t>(u)];
            const Span& next = spans[static_cast<std::size_t>(u) + 1];
            sp.pairNext = !withIL_ && sp.kHi >= sp.kLo && sp.bHi == sp.kHi && next.kLo == sp.kLo &&
                          next.kHi == sp.kHi && next.bHi == next.kHi;
        }
    }
    const int t0 = nTaus > 0 ? taus.GetFirst() : 0;
    // Whether this machine has 256-bit vectors (asked once).
    static const bool wide = __builtin_cpu_supports("avx2");

    // The records' cells, the matrix's layout known to the compiler: a
    // record's cells lie one after the other unless transposed.
    bool failed = false;
    auto fill = [&](auto transposedLayout) {
        constexpr bool kTransposed = decltype(transposedLayout)::value;
        const std::ptrdiff_t qStride = kTransposed ? nRec : 1, hStride = kTransposed ? 1 : nq;
        auto put = [&](int q, int h, float v) { cells[(q - 1) * qStride + (h - 1) * hStride] = v; };
        // One component of record h (values v) by itself: on whole vectors,
        // or value by value when a value may be missing.
        auto component = [&](int h, const float* v, int u) {
            const Span& sp = spans[static_cast<std::size_t>(u)];
            const int n = sp.kHi - sp.kLo + 1;
            float rl = 0.0f, bgRl = 0.0f, il = 0.0f;
            if (n > 0) {
                const float* a = v + sp.first + (sp.kLo - t0);
                const float* t = tau.data() + (sp.kLo - firstTau_);
                const bool withB = sp.bHi == sp.kHi;
                const bool subtract = subtractBackground_ != 0;
                bool done = false;
                if (withB && withIL_)
                    done = subtract ? Sums<true, true, true>(a, a + nTaus, t, n, rl, bgRl, il)
                                    : Sums<true, false, true>(a, a + nTaus, t, n, rl, bgRl, il);
                else if (withB)
                    done = subtract ? Sums<true, true, false>(a, a + nTaus, t, n, rl, bgRl, il)
                                    : Sums<true, false, false>(a, a + nTaus, t, n, rl, bgRl, il);
                else if (sp.bHi < sp.kLo)
                    done = withIL_ ? Sums<false, false, true>(a, nullptr, t, n, rl, bgRl, il)
                                   : Sums<false, false, false>(a, nullptr, t, n, rl, bgRl, il);
                if (!done)
                    SumsOfUsable(a, a + nTaus, t, n, sp.bHi - sp.kLo + 1, subtractBackground_ != 0, rl, bgRl, il,
                                 skipped_);
            }
            put(6 + s * u, h, rl);
            put(7 + s * u, h, bgRl);
            if (withIL_)
                put(8 + s * u, h, il);
        };
        // Records in blocks small enough to stay in the cache from one pass
        // over them to the next: their leading cells, then each component,
        // a pair of components over the whole block at once (on 256-bit
        // vectors when the machine has them); a record that may miss a
        // value in a pair has each of the two summed by itself.
        float out[4 * kBlock];
        unsigned char bad[kBlock];
        std::int32_t partFirst = r1;
        for (std::int32_t r = r1; r <= r2; r += kBlock) {
            const int count = static_cast<int>(std::min<std::int32_t>(kBlock, r2 - r + 1));
            const int h0 = r - r1 + 1;
            if (r >= partFirst + part) {
                partFirst = r;
                if (!dataFile.ReadLineRows(line, r, std::min(r2, r + part - 1), records_.data())) {
                    failed = true;
                    return;
                }
            }
            const float* v0 = records_.data() + static_cast<std::ptrdiff_t>(r - partFirst) * width;
            if (wholeLine && r + count - 1 == r2)
                endFid_ = v0[static_cast<std::ptrdiff_t>(count - 1) * width];
            auto record = [&](int k) { return v0 + static_cast<std::ptrdiff_t>(k) * width; };
            for (int k = 0; k < count; ++k) {
                const float* v = record(k);
                put(1, h0 + k, v[0]);
                put(2, h0 + k, v[1]);
                put(3, h0 + k, v[2]);
                put(4, h0 + k, v[5]);
                put(5, h0 + k, v[4]);
            }
            for (int u = 0; u < nComp; ++u) {
                const Span& sp = spans[static_cast<std::size_t>(u)];
                if (!sp.pairNext) {
                    for (int k = 0; k < count; ++k)
                        component(h0 + k, record(k), u);
                    continue;
                }
                const int n = sp.kHi - sp.kLo + 1;
                const std::ptrdiff_t off0 = sp.first + (sp.kLo - t0);
                const std::ptrdiff_t off1 = spans[static_cast<std::size_t>(u) + 1].first + (sp.kLo - t0);
                if (wide) {
                    const float* t = tau.data() + (sp.kLo - firstTau_);
                    subtractBackground_
                        ? SumsPairOfRecords<true>(v0 + off0, v0 + off1, width, count, nTaus, t, n, out, bad)
                        : SumsPairOfRecords<false>(v0 + off0, v0 + off1, width, count, nTaus, t, n, out, bad);
                } else {
                    const Float4* t = tau4.data() + (sp.kLo - firstTau_);
                    for (int k = 0; k < count; ++k) {
                        const float* v = record(k);
                        bad[k] = subtractBackground_ ? !SumsPair<true>(v + off0, v + off1, nTaus, t, n, out + 4 * k)
                                                     : !SumsPair<false>(v + off0, v + off1, nTaus, t, n, out + 4 * k);
                    }
                }
                for (int k = 0; k < count; ++k) {
                    if (!bad[k]) {
                        put(6 + s * u, h0 + k, out[4 * k]);
                        put(7 + s * u, h0 + k, out[4 * k + 1]);
                        put(6 + s * (u + 1), h0 + k, out[4 * k + 2]);
                        put(7 + s * (u + 1), h0 + k, out[4 * k + 3]);
                    } else {
                        component(h0 + k, record(k), u);
                        component(h0 + k, record(k), u + 1);
                    }
                }
                ++u;
            }
        }
    };
    if (transposed_)
        fill(std::true_type{});
    else
        fill(std::false_type{});
    return !failed;
}

void xRLILMatrix::GetXZRatio(float fid, float& x, float& z) const {
    if (withIL_ || transposed_) {
        kst::ReportNote("xRLILMatrix::GetXZRatio() not implemented for transposed and/or IL containing RLILMatrices.");
        return;
    }
    if (!components_ || GetNRows() < 1)
        return;
    const int r = FindRowInColumn(fid, 1);
    const int lo = std::max(GetRowFirst(), r - 15), hi = std::min(GetRowLast(), r + 15);
    int u = 0;
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!components_->IsSet(id))
            continue;
        if (id == 107 || id == 109) {
            const int q = 6 + 2 * u;
            float m = (*this)(r, q);
            for (int row = lo; row <= hi; ++row)
                if ((*this)(row, q) > m)
                    m = (*this)(row, q);
            (id == 107 ? x : z) = m;
        }
        ++u;
    }
}
