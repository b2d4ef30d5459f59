/*
 * Keeps one matrix per component id, writes and reads them in binary, and derives the window
 * weights of a fit from them. Define copies the user's matrices first, then a builder replaces
 * those of the descriptor's components through Set, so GetFirstRow answers the weights whatever
 * the mode. Assignment merges rather than replaces, so a caller who wants no leftovers calls Clear
 * before Define, as the fit factory does. MakeRecordWeights stores nothing: it works from one
 * record's data and the value Define kept.
 */
#include "deconvolution/engine/xComponentMatrices.h"

#include "core/xReport.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <vector>

namespace {
// The builders walk this id range and Read refuses ids outside it; its nine ids are also the
// largest count Read accepts.
constexpr std::int32_t kFirstId = 101;
constexpr std::int32_t kLastId = 109;

// The bytes go out in the machine's own order, so the little-endian stored form relies on a
// little-endian host.
template <class T> void Put(std::ostream& os, T v) { os.write(reinterpret_cast<const char*>(&v), sizeof v); }

// The number of weights of a component: its windows, or in-phase and
// quadrature positions of every frequency.
int PositionsOf(xEMDesc& d, std::int32_t id) {
    const int n = d.GetNumberOfChannels(id);
    return d.IsFrequencyDomain() ? 2 * n : n;
}
} // namespace

void xComponentMatrices::Set(std::int32_t id, const FloatMatrix& m) {
    auto copy = std::make_unique<xLabelledMatrix>(m.GetRowFirst(), m.GetRowLast(), m.GetColFirst(), m.GetColLast());
    copy->CopyOverlap(m);
    // The copy is complete before the old matrix is released, so m may be the stored matrix
    // itself. Pointers that Find gave out earlier for this id dangle afterwards.
    matrices_[id] = std::move(copy);
}

xLabelledMatrix* xComponentMatrices::Find(std::int32_t id) const {
    auto it = matrices_.find(id);
    return it == matrices_.end() ? nullptr : it->second.get();
}

bool xComponentMatrices::GetFirstRow(std::int32_t id, FloatArray& out) const {
    const xLabelledMatrix* m = Find(id);
    if (!m || m->GetNRows() < 1) return false;
    out = m->GetRowCopy(m->GetRowFirst());
    return true;
}

void xComponentMatrices::Fill(float value) {
    for (auto& [id, m] : matrices_)
        if (id >= kFirstId && id <= kLastId) m->Fill(value);
}

xComponentMatrices& xComponentMatrices::operator=(const xComponentMatrices& other) {
    if (this == &other) return *this;
    for (const auto& [id, m] : other.matrices_) Set(id, *m);
    return *this;
}

void xComponentMatrices::Write(std::ostream& os, bool withBounds) const {
    Put<std::uint32_t>(os, static_cast<std::uint32_t>(matrices_.size()));
    for (const auto& [id, m] : matrices_) {
        Put<std::int32_t>(os, id);
        m->WriteBinary(os, withBounds);
    }
}

std::int64_t xComponentMatrices::StoredSize(bool withBounds) const {
    // Must mirror Write: 4 bytes for the count, then 4 for each id plus the matrix's own size.
    std::int64_t n = 4;
    for (const auto& [id, m] : matrices_) n += 4 + m->GetBinarySize(withBounds);
    return n;
}

xComponentMatrices::ReadResult xComponentMatrices::Read(const ByteReader& read, std::int64_t bytesLeft,
                                                        bool withBounds) {
    std::uint32_t count = 0;
    if (bytesLeft < 4 || !read(&count, 4)) return ReadResult::Damaged;
    bytesLeft -= 4;
    // An empty form is valid and leaves the matrices already held in place.
    if (count == 0) return ReadResult::Read;
    if (count > 9) return ReadResult::Damaged;
    // Everything is read and checked first, so a damaged form changes
    // nothing.
    std::map<std::int32_t, std::unique_ptr<xLabelledMatrix>> got;
    for (std::uint32_t e = 0; e < count; ++e) {
        std::int32_t head[5] = {0, 0, 0, 0, 0};
        // With bounds the head is five int32, 20 bytes; without them it is the id alone.
        const std::size_t headBytes = withBounds ? 20 : 4;
        if (bytesLeft < static_cast<std::int64_t>(headBytes) || !read(head, headBytes)) return ReadResult::Damaged;
        bytesLeft -= static_cast<std::int64_t>(headBytes);
        const std::int32_t id = head[0];
        if (id < kFirstId || id > kLastId) return ReadResult::Damaged;
        std::int32_t fr = 0, lr = 0, fc = 1, lc = 0;
        const xLabelledMatrix* old = Find(id);
        if (withBounds) {
            fr = head[1], lr = head[2], fc = head[3], lc = head[4];
        } else if (old) {
            // A form without bounds carries no shape, so the component must already hold a matrix
            // to lend its own.
            fr = old->GetRowFirst(), lr = old->GetRowLast(), fc = old->GetColFirst(), lc = old->GetColLast();
        } else {
            return ReadResult::Damaged;
        }
        // Widened to 64 bits before subtracting, so extreme bounds cannot overflow. Rows 0..0 and
        // columns 1..10 give 1 x 10, which needs 40 bytes.
        const std::int64_t rows = std::int64_t(lr) - fr + 1, cols = std::int64_t(lc) - fc + 1;
        if (rows < 1 || cols < 1 || rows > bytesLeft || cols > bytesLeft || rows * cols * 4 > bytesLeft)
            return ReadResult::Damaged;
        auto m = std::make_unique<xLabelledMatrix>(fr, lr, fc, lc);
        const std::size_t bytes = static_cast<std::size_t>(rows * cols * 4);
        if (!read(m->GetData(), bytes)) return ReadResult::Damaged;
        bytesLeft -= static_cast<std::int64_t>(bytes);
        m->RebuildLabels();
        // If an id occurs twice, the later matrix wins.
        got[id] = std::move(m);
    }
    // Components that the stored form doesn't name keep their matrices.
    for (auto& [id, m] : got) matrices_[id] = std::move(m);
    return ReadResult::Read;
}

xComponentMatrices::ReadResult xComponentMatrices::Read(std::istream& is, std::int64_t bytesLeft, bool withBounds) {
    // A short read sets the stream's fail state, which turns into false here and Damaged in the
    // caller.
    return Read([&is](void* p, std::size_t n) { return static_cast<bool>(is.read(static_cast<char*>(p), n)); },
                bytesLeft, withBounds);
}

// --- error weighting -------------------------------------------------------

void xErrorWeighting::Define(const xComponentMatrices& matrices, std::int32_t mode, float value, xEMDesc* descriptor) {
    xComponentMatrices::operator=(matrices);
    // Mode and value are set before the builders run, because BuildPowerWeights takes its exponent
    // from value_.
    mode_ = mode;
    value_ = value;
    if (!descriptor) return;
    if (mode == Power)
        BuildPowerWeights(*descriptor);
    else if (mode != UserDefined)
        BuildUnitWeights(*descriptor);
}

void xErrorWeighting::BuildPowerWeights(xEMDesc& d) {
    const xTRClasf comps = d.GetComponents();
    const float p = value_;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        if (!comps.IsSet(id)) continue;
        std::vector<double> w;
        if (d.IsFrequencyDomain()) {
            FloatArray f;
            // A component whose frequencies or windows can't be had is skipped and keeps whatever
            // matrix Define copied.
            if (!d.GetFrequencyArray(f, id)) continue;
            const int nf = f.GetLength();
            w.assign(2 * static_cast<std::size_t>(nf), 0.0);
            for (int j = 0; j < nf; ++j) {
                const double fj = f.GetData()[j];
                // A frequency of 0 gets weight 0 instead of a division by zero.
                const double v = fj != 0.0 ? std::pow(1.0 / fj, p) : 0.0;
                // In-phase and quadrature share the weight: with nf = 3, frequency 0 fills w[0]
                // and w[3].
                w[j] = w[j + nf] = v;
            }
        } else {
            FloatMatrix win(1, 1);
            if (!d.GetWindows(win, id) || win.GetNRows() < 2) continue;
            const int r0 = win.GetRowFirst();
            for (int c = win.GetColFirst(); c <= win.GetColLast(); ++c)
                w.push_back(std::pow(std::fabs(double(win(r0 + 1, c)) - win(r0, c)), p));
        }
        double mx = 0.0;
        // Infinities, such as a zero-width window under a negative exponent, are left out of the
        // maximum, or they would scale every finite weight to 0.
        for (double v : w)
            if (std::isfinite(v) && v > mx) mx = v;
        if (mx > 0.0) {
            // With p = 1, window widths of 1, 2 and 4 ms become 0.25, 0.5 and 1.
            for (double& v : w) v = std::isfinite(v) ? v / mx : 0.0;
        } else {
            kst::ReportMessage("Creating error weighting function for Deconvolution: Max=0 has been detected.\n"
                               "No weighting will be used ...");
            for (double& v : w) v = 1.0;
        }
        FloatMatrix m(0, 0, 1, static_cast<int>(w.size()));
        for (std::size_t j = 0; j < w.size(); ++j) m(0, static_cast<int>(j) + 1) = static_cast<float>(w[j]);
        Set(id, m);
    }
}

void xErrorWeighting::BuildUnitWeights(xEMDesc& d) {
    const xTRClasf comps = d.GetComponents();
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        if (!comps.IsSet(id)) continue;
        const int n = PositionsOf(d, id);
        if (n < 1) continue;
        FloatMatrix m(0, 0, 1, n);
        m.Fill(1.0f);
        Set(id, m);
    }
}

void xErrorWeighting::MakeRecordWeights(const FloatArray& data, float a, float b, FloatArray& out) const {
    // Resized before the data pointers are taken, since both arrays are then walked by the same
    // offset.
    if (!out.HasSameBounds(data)) out.ResizeBounds(data.GetFirst(), data.GetLast());
    const double ratio = double(a) / b;
    // A ratio near zero, or one that is not a number, falls back to a tiny threshold, so the
    // divisions by s below stay defined.
    const double s = std::fabs(ratio) >= 1e-10 ? ratio * value_ : 1e-10;
    const float* d = data.GetData();
    float* w = out.GetData();
    const int n = data.GetLength();
    double mx = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = d[i];
        // Written as a negated comparison so that NaN also gets weight 0.
        if (!(v >= 1e-10)) {
            w[i] = 0.0f;
            continue;
        }
        // q is at least 1 for a positive s, so weights peak at the threshold: v = s gives 0.707,
        // while v = 2s and v = s/2 both give 0.447.
        const double q = std::fabs(v) < s ? s / v : v / s;
        w[i] = static_cast<float>(std::sqrt(1.0 / (q * q + 1.0)));
        mx = std::max(mx, double(w[i]));
    }
    for (int i = 0; i < n; ++i) w[i] = mx > 0.0 ? static_cast<float>(w[i] / mx) : 1.0f;
}
