/*
 * Reduces one window of a survey line to per-component limit profiles and hands them out as one
 * flat vector for fitting. Init must run first: it reads the file through a temporary row matrix,
 * fills the per-component maps, then derives the line direction and the data vector. Changes of
 * limit type or component selection only rebuild that vector from the maps, while a changed tau
 * range runs Init again. The centroid and moment methods index the vector by sample count, so the
 * vector, the distances and the selection have to stay in step. Raw channel values are read
 * separately, over the window that Init stored.
 */
#include "inversion/engine/xInvProfile.h"

#include "inversion/engine/xRLILMatrix.h"

#include "core/xReport.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

xInvProfile::xInvProfile(std::int32_t limitType, std::int32_t firstTau, std::int32_t lastTau)
    : limitType_(limitType), firstTau_(firstTau), lastTau_(lastTau) {
    components_.Fill(0);
    selected_.Fill(0);
}

xInvProfile::~xInvProfile() = default;

const std::vector<RWCString>& xInvProfile::GetLimitNames() {
    static const std::vector<RWCString> names{"Resistive Limit (RL)", "Inductive Limit (IL)"};
    return names;
}

int xInvProfile::NearestIndex(const FloatArray& a, float v) {
    if (a.GetLength() < 1)
        return a.GetFirst();
    // The result is an offset from the first element, not an index. With values 0, 10, 20, 30, 40
    // at 1..5 and v = 55 the search gives 0; 55 is nearer to 40 than to 0, so p becomes 4 and the
    // result is index 5.
    int p = a.FindNearest(v);
    // The search answers 0 beyond either end: the far end is the last element.
    if (p == 0 && std::fabs(v - a(a.GetLast())) < std::fabs(v - a(a.GetFirst())))
        p = a.GetLength() - 1;
    return a.GetFirst() + p;
}

bool xInvProfile::Init(xMFile& dataFile, std::int32_t lineId, float startFid, float endFid) {
    dataFile_ = &dataFile;
    lineId_ = lineId;
    startFid_ = startFid;
    endFid_ = endFid;
    components_ = dataFile.GetComponents();
    // Each read starts with all of the file's components selected, also when SetTauRange triggers
    // it.
    selected_ = components_;
    if (auto* amp = dynamic_cast<xMAmp*>(&dataFile))
        taus_ = amp->GetTaus();
    else
        taus_.ResizeBounds(1, 0);
    // The ends are clamped before Build uses them. An end of -1 is not clamped but passed on as it
    // is.
    if (taus_.GetLength() > 0) {
        if (firstTau_ != -1)
            firstTau_ = std::clamp(firstTau_, taus_.GetFirst(), taus_.GetLast());
        if (lastTau_ != -1)
            lastTau_ = std::clamp(lastTau_, taus_.GetFirst(), taus_.GetLast());
    }

    xRLILMatrix m;
    if (!m.Build(dataFile, lineId, 1, 1, 1, firstTau_, lastTau_, startFid, endFid)) {
        kst::ReportError("xInvAnom::Init - line %d is not in the amplitude file.", static_cast<int>(lineId));
        return false;
    }
    if (m.GetSkippedValues() > 0)
        kst::ReportWarning("xInvAnom::Init - line %d: %d missing amplitudes were taken as 0.",
                           static_cast<int>(lineId), static_cast<int>(m.GetSkippedValues()));
    // Rows 1 to 5 hold FID, x, y, distance and altitude; the components' rows follow from row 6.
    const int n = m.GetNCols();
    fid_ = m.GetRowCopy(1);
    x_ = m.GetRowCopy(2);
    y_ = m.GetRowCopy(3);
    distance_ = m.GetRowCopy(4);
    // Taken before the loop, because the first step sets distance_(1) itself to 0. Distances then
    // count from the window's first record.
    const float d0 = distance_(1);
    for (int i = 1; i <= n; ++i)
        distance_(i) -= d0;
    meanAltitude_ = m.GetRowCopy(5).Sum() / static_cast<float>(n);

    int u = 0;
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!components_.IsSet(id))
            continue;
        // Three rows per component present, in the order RL, background, IL. u counts only present
        // components: with just 107 and 109 in the file, 107 has rows 6 to 8 and 109 rows 9 to 11.
        const int r = 6 + 3 * u;
        FloatArray rl = m.GetRowCopy(r), bg = m.GetRowCopy(r + 1), il = m.GetRowCopy(r + 2);
        const float a = rl.SumAbsRange(1, n) / static_cast<float>(n);
        const float b = il.SumAbsRange(1, n) / static_cast<float>(n);
        // Mean magnitudes of 200 for RL and 50 for IL give a scale of 4, and dividing by it brings
        // RL to a mean of 50. An all-zero profile on either side leaves the scale at 1, which
        // avoids a division by zero. The background is divided by the same scale so that it stays
        // comparable with RL.
        const float scale = (a != 0.0f && b != 0.0f) ? std::fabs(a / b) : 1.0f;
        rl /= scale;
        bg /= scale;
        rl_[id] = rl;
        il_[id] = il;
        bgRl_[id] = bg;
        scale_[id] = scale;
        ++u;
    }
    // Both calls need the positions, distances and maps filled above.
    ComputeLineDirection();
    RebuildData();
    return true;
}

bool xInvProfile::ReadRawData(xMFile& rawFile) {
    // The limits start inverted so that the first value read replaces them; they stay inverted if
    // no component yields a value.
    rawMin_ = 2147483648.0f;
    rawMax_ = -2147483648.0f;
    FloatMatrix m(1, 1);
    if (!rawFile.ReadRecordsBetween(lineId_, startFid_, endFid_, m))
        return false;
    auto* data = dynamic_cast<xMData*>(&rawFile);
    if (!data)
        return false;
    rawFid_.ResizeBounds(1, m.GetNRows());
    for (int r = m.GetRowFirst(); r <= m.GetRowLast(); ++r)
        rawFid_(r - m.GetRowFirst() + 1) = m(r, m.GetColFirst());
    const LongArray counts = rawFile.GetChannelCounts();
    // The widest channel count over all components, selected or not, sets the row count of each
    // matrix. With counts of 20 and 30 both matrices get 30 rows, and the loop below writes only
    // the first 20 of the narrower one.
    std::int32_t widest = 0;
    for (std::int32_t id = 101; id <= 109; ++id)
        if (counts.IsValidIndex(id))
            widest = std::max(widest, counts(id));
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!IsComponentSelected(id) || !rawFile.HasComponent(id) || !counts.IsValidIndex(id))
            continue;
        FloatMatrix c(1, std::max(widest, 1), 1, m.GetNRows());
        const int first = data->GetFirstChannel(id);
        // Records are rows in the file matrix and become columns here. The column test ends the
        // loop when the record matrix has fewer columns than the channel count asks for.
        for (int r = m.GetRowFirst(); r <= m.GetRowLast(); ++r)
            for (int j = 0; j < counts(id) && first + j <= m.GetColLast(); ++j) {
                const float v = m(r, first + j);
                c(j + 1, r - m.GetRowFirst() + 1) = v;
                rawMin_ = std::min(rawMin_, v);
                rawMax_ = std::max(rawMax_, v);
            }
        raw_.insert_or_assign(id, c);
    }
    return true;
}

// Uses only the two end records, so bends between them do not count.
void xInvProfile::ComputeLineDirection() {
    if (x_.GetLength() < 1)
        return;
    const float x1 = x_(x_.GetFirst()), x2 = x_(x_.GetLast());
    const float y1 = y_(y_.GetFirst()), y2 = y_(y_.GetLast());
    if (x1 == x2) {
        // A marker for a line without a finite slope; code using the slope has to test for it
        // before computing with it.
        slope_ = -3276777.0f;
        intercept_ = 0.0f;
    } else {
        slope_ = (y2 - y1) / (x2 - x1);
        intercept_ = y1 - x1 * slope_;
    }
    xDominant_ = std::fabs(y2 - y1) > std::fabs(x2 - x1) ? 0 : 1;
}

int xInvProfile::GetNComponents() const {
    int n = 0;
    for (std::int32_t id = 101; id <= 109; ++id)
        n += selected_.IsSet(id) ? 1 : 0;
    return n;
}

void xInvProfile::RebuildData() {
    const int K = GetNComponents();
    const int n = GetNSamples();
    // Component k (from 0) owns elements k * n + 1 to k * n + n. With n = 100, sample 3 of the
    // second selected component is element 103. The scales follow the same order.
    scales_.ResizeBounds(1, K);
    data_.ResizeBounds(1, K * n);
    int k = 0;
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!selected_.IsSet(id))
            continue;
        // Any limit type other than 1 selects RL.
        const auto& src = limitType_ == 1 ? il_ : rl_;
        auto it = src.find(id);
        if (it != src.end())
            for (int i = 1; i <= n && i <= it->second.GetLength(); ++i)
                data_(k * n + i) = it->second(it->second.GetFirst() + i - 1);
        auto s = scale_.find(id);
        scales_(k + 1) = s != scale_.end() ? s->second : 1.0f;
        ++k;
    }
}

void xInvProfile::SetLimitType(std::int32_t type) {
    if (type == limitType_)
        return;
    limitType_ = type;
    RebuildData();
}

void xInvProfile::SetComponentSelected(std::int32_t id, bool flag) {
    // A component the file lacks cannot be selected; the index is tested first because IsSet is
    // then asked about it.
    if (!components_.IsValidIndex(id) || !components_.IsSet(id))
        return;
    if (selected_.IsSet(id) == flag)
        return;
    selected_.Entry(id) = flag ? 1 : 0;
    RebuildData();
}

void xInvProfile::SetTauRange(std::int32_t first, std::int32_t last) {
    // An end outside the file's range, -1 included, becomes the file's own first or last tau.
    // Before the first Init there are no taus, so the values are only stored and Init clamps them.
    if (taus_.GetLength() > 0) {
        if (first < taus_.GetFirst() || first > taus_.GetLast())
            first = taus_.GetFirst();
        if (last < taus_.GetFirst() || last > taus_.GetLast())
            last = taus_.GetLast();
    }
    if (first == firstTau_ && last == lastTau_)
        return;
    firstTau_ = first;
    lastTau_ = last;
    if (dataFile_)
        Init(*dataFile_, lineId_, startFid_, endFid_);
}

namespace {
// The prompt's answer as an integer (text that is no number reads as 0);
// false when cancelled.
bool PromptInteger(const std::string& message, int current, int& value) {
    // One byte more than the length passed to the prompt, zeroed so that the text stays
    // terminated.
    char buf[101] = {};
    const std::string deflt = std::to_string(current);
    if (!xvt_dm_post_string_prompt(message.c_str(), deflt.c_str(), buf, 100))
        return false;
    value = std::atoi(buf);
    return true;
}
} // namespace

void xInvProfile::AskEarliestTau() {
    if (taus_.GetLength() < 1)
        return;
    if (firstTau_ == -1)
        firstTau_ = taus_.GetFirst();
    if (lastTau_ == -1)
        lastTau_ = taus_.GetLast();
    const int lowest = taus_.GetFirst();
    // Keeps the two ends at least 2 indices apart: with taus 1..20 and a latest tau of 10, the
    // earliest may be 1..8.
    const int highest = std::min(lastTau_ - 2, taus_.GetLast() - 2);
    int v = 0;
    if (!PromptInteger(kst::Format("Earliest tau to be used in IL/RL calculation (currently %d), allowed range "
                                   "%d..%d :",
                                   firstTau_, lowest, highest),
                       firstTau_, v))
        return;
    // An answer outside the range selects the file's first tau, not the current one.
    if (v < lowest || v > highest)
        v = taus_.GetFirst();
    SetTauRange(v, lastTau_);
}

void xInvProfile::AskLatestTau() {
    if (taus_.GetLength() < 1)
        return;
    if (firstTau_ == -1)
        firstTau_ = taus_.GetFirst();
    if (lastTau_ == -1)
        lastTau_ = taus_.GetLast();
    // The mirror of the earliest-tau limit: with taus 1..20 and an earliest tau of 5, the latest
    // may be 7..20.
    const int lowest = std::max(firstTau_ + 2, taus_.GetFirst() + 2);
    const int highest = taus_.GetLast();
    int v = 0;
    if (!PromptInteger(kst::Format("Latest tau to be used in IL/RL calculation (currently %d), allowed range "
                                   "%d..%d :",
                                   lastTau_, lowest, highest),
                       lastTau_, v))
        return;
    if (v < lowest || v > highest)
        v = taus_.GetLast();
    SetTauRange(firstTau_, v);
}

FloatArray xInvProfile::GetData(int first, int last) const {
    if (first == data_.GetFirst() && last == data_.GetLast())
        return data_;
    const int n = GetNSamples(), K = GetNComponents(), w = last - first + 1;
    FloatArray r(1, K * std::max(w, 0));
    // The result is packed to the window width. For n = 100 and samples 11..20, w is 10 and
    // element 11 of the result is data element 111, the second component's sample 11.
    for (int k = 0; k < K; ++k)
        for (int j = first; j <= last; ++j)
            r(k * w + j - first + 1) = data_(k * n + j);
    return r;
}

float xInvProfile::GetMeanScale() const {
    if (scales_.GetLength() < 1)
        return 0.0f;
    return scales_.Sum() / static_cast<float>(scales_.GetLength());
}

// The mean is of the scaled background, in the units of the scaled RL profile; first and last are
// sample numbers from 1.
float xInvProfile::GetMeanBackgroundRL(std::int32_t id, int first, int last) const {
    auto it = bgRl_.find(id);
    if (it == bgRl_.end() || last < first)
        return 0.0f;
    return it->second.SumRange(first, last) / static_cast<float>(last - first + 1);
}

// The pointer leads into the map's own entry, so a later Init changes what it shows. It is null
// for a component that was never read.
const FloatArray* xInvProfile::GetRL(std::int32_t id) const {
    auto it = rl_.find(id);
    return it == rl_.end() ? nullptr : &it->second;
}
const FloatArray* xInvProfile::GetIL(std::int32_t id) const {
    auto it = il_.find(id);
    return it == il_.end() ? nullptr : &it->second;
}
const FloatArray* xInvProfile::GetBackgroundRL(std::int32_t id) const {
    auto it = bgRl_.find(id);
    return it == bgRl_.end() ? nullptr : &it->second;
}
const FloatMatrix* xInvProfile::GetRawData(std::int32_t id) const {
    auto it = raw_.find(id);
    return it == raw_.end() ? nullptr : &it->second;
}

int xInvProfile::GetDataCentroidIndex(int first, int last) const {
    const int n = GetNSamples(), K = GetNComponents();
    float s1 = 0.0f, s0 = 0.0f;
    for (int k = 0; k < K; ++k)
        for (int j = first; j <= last; ++j) {
            const float d = data_(k * n + j);
            s1 += std::fabs(d * distance_(j));
            s0 += std::fabs(d);
        }
    // Distances 0, 10, 20 with data 1, -1, 2 give 50 / 4 = 12.5, so sample 2 is chosen. If the
    // data are all zero the middle sample stands in, rounded up: 3 for samples 1..4.
    const float c = s0 != 0.0f ? s1 / s0 : distance_((first + last + 1) / 2);
    return NearestIndex(distance_, c);
}

xWorldPoint xInvProfile::GetResponseCentroidPoint(const FloatArray& response, int first, int last) const {
    const int n = GetNSamples();
    // The component count comes from the response's length, so the response must cover all n
    // samples per component, not just first..last.
    const int K = n > 0 ? response.GetLength() / n : 0;
    float s1 = 0.0f, s0 = 0.0f;
    for (int k = 0; k < K; ++k)
        for (int j = first; j <= last; ++j) {
            const float d = response(response.GetFirst() + k * n + j - 1);
            s1 += std::fabs(d * distance_(j));
            s0 += std::fabs(d);
        }
    const float c = s0 != 0.0f ? s1 / s0 : distance_((first + last + 1) / 2);
    const int i = NearestIndex(distance_, c);
    return xWorldPoint(x_(i), y_(i), 0.0f);
}

FloatArray xInvProfile::ComputeMoments(int order, const FloatArray& d, int first, int last, int dataStart) const {
    const int K = GetNComponents();
    const int m1 = order + 1;
    // Moment i of component k is at k * (order + 1) + i, counted from 0: for order 2 the second
    // component has elements 3 to 5.
    FloatArray q(0, m1 * K - 1);
    if (K < 1 || last < first)
        return q;
    const int centre = (first + last + 1) / 2;
    const float L = distance_(last) - distance_(centre);
    // The width comes from d itself, so d may hold the whole profile or just a window. dataStart
    // must be the sample number of each component's first element, since the test below only
    // guards the ends of the whole array.
    const int width = d.GetLength() / K;
    for (int k = 0; k < K; ++k) {
        const int r = k * m1;
        for (int j = first; j <= last; ++j) {
            const int at = d.GetFirst() + k * width + (j - dataStart);
            if (at < d.GetFirst() || at > d.GetLast())
                continue;
            q(r) += d(at);
            const float t = distance_(j) - distance_(centre);
            // For samples 1..5 spaced 10 apart the centre is 3 and L is 20, so sample 1 has t =
            // -20, div = 25 and a factor of -0.8. In a one-sample window div is 0 and the higher
            // moments are skipped.
            const float div = std::fabs(t) / 4.0f + L;
            for (int i = 1; i <= order; ++i)
                if (div != 0.0f)
                    q(r + i) = q(r + i) + t * q(r + i - 1) / div;
        }
    }
    return q;
}

// The base profile offers no start values and leaves both outputs untouched, so callers must check
// the result before using them.
bool xInvProfile::GetBackgroundStart(int, float&, float&) const { return false; }
