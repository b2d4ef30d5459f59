#include "inversion/engine/xRLILMatrix.h"

#include "core/xReport.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <cmath>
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

    xMLine line(&dataFile);
    if (!dataFile.FindLine(lineId, line) || line.GetNRecords() < 1)
        return false;

    std::int32_t r1 = line.GetRowFirst(), r2 = line.GetRowLast();
    if (startFid_ != -1.0f || endFid_ != -1.0f) {
        if (startFid_ != -1.0f)
            r1 = RowOfFid(line, startFid_);
        if (endFid_ != -1.0f)
            r2 = RowOfFid(line, endFid_);
    } else {
        startFid_ = line.GetFirstFid();
        endFid_ = line.GetLastFid();
    }
    if (r1 > r2)
        std::swap(r1, r2);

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
    Fill(0.0f);
    auto put = [&](int q, int h, float v) {
        if (transposed_)
            (*this)(q, h) = v;
        else
            (*this)(h, q) = v;
    };

    const int width = line.GetNCols();
    for (std::int32_t r = r1; r <= r2; ++r) {
        const int h = r - r1 + 1;
        const FloatArray* rec = line.RowAt(r);
        if (!rec)
            continue;
        const float* v = rec->GetData();
        put(1, h, v[0]);
        put(2, h, v[1]);
        put(3, h, v[2]);
        put(4, h, v[5]);
        put(5, h, v[4]);
        for (int u = 0; u < nComp; ++u) {
            const int first = map(u);
            float rl = 0.0f, bgRl = 0.0f, il = 0.0f;
            for (int k = firstTau_; nTaus > 0 && k <= lastTau_; ++k) {
                const int ka = first + (k - taus.GetFirst());
                const int kb = ka + nTaus;
                if (ka < 0 || ka >= width)
                    continue;
                float b = (background && kb < width) ? v[kb] : 0.0f;
                if (!Usable(b))
                    b = 0.0f;
                float a = v[ka];
                if (!Usable(a)) {
                    ++skipped_;
                    continue;
                }
                if (subtractBackground_)
                    a -= b;
                rl += a * taus(k);
                bgRl += b * taus(k);
                il += a;
            }
            put(6 + s * u, h, rl);
            put(7 + s * u, h, bgRl);
            if (withIL_)
                put(8 + s * u, h, il);
        }
    }
    return true;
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
