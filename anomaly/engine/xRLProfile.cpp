/*
 * Turns amplitude records into resistive-limit profile lines kept in a temporary file, and fills
 * anomalies from three records of such a line. Create must succeed first: it checks the taus,
 * derives the weights, opens the file and pairs the columns of both files. LoadLine then hands out
 * the line already held, reopens one at its stored offset, or has ComputeLine pass the amplitude
 * rows through ComputeRecord and append them. These paths share one line object, so a later
 * LoadLine call can replace what an earlier one returned.
 */
#include "anomaly/engine/xRLProfile.h"

#include "anomaly/engine/xAnomaly.h"
#include "core/xPrsFactory.h"
#include "core/xReport.h"
#include "powerpp/application.h"
#include "surveydata/xMAmp.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace kst::rl {

// The sum is truncated, not rounded: taus 0..19 give 20 / 3.333 = 6.0006 and 40 / 3.333 = 12.0012,
// so k1 = 6 and k2 = 12.
void WeightIndices(const FloatArray& taus, std::int32_t& k1, std::int32_t& k2) {
    const std::int32_t first = taus.GetFirst(), n = taus.GetLength();
    k1 = static_cast<std::int32_t>(std::trunc(first + n / 3.333));
    k2 = static_cast<std::int32_t>(std::trunc(first + 2 * n / 3.333));
}

FloatMatrix ComputeWeights(const FloatArray& taus) {
    const std::int32_t first = taus.GetFirst(), last = taus.GetLast();
    if (last < first) return FloatMatrix(1, 1);
    std::int32_t k1 = first, k2 = first;
    WeightIndices(taus, k1, k2);
    // Truncation goes towards zero, so a negative first index can push the result out of range: a
    // single tau at index -1 gives trunc(-0.7) = 0, which the clamp brings back to -1.
    k1 = std::clamp(k1, first, last);
    k2 = std::clamp(k2, first, last);
    FloatMatrix w(1, 2, first, last);
    for (std::int32_t i = first; i <= last; ++i) {
        const float r1 = taus(k1) / taus(i), r2 = taus(k2) / taus(i);
        // At i = k1 the early weight is 1 - exp(-1) = 0.632, at i = k2 the late weight is exp(-1)
        // = 0.368. With positive taus the early weight falls and the late weight rises as tau(i)
        // grows.
        w(1, i) = static_cast<float>(1.0 - std::exp(-static_cast<double>(r1)));
        w(2, i) = static_cast<float>(std::exp(-static_cast<double>(r2)));
    }
    return w;
}

std::int32_t AveragingRecords(std::int32_t records, float averaging, float minX, float maxX, float minY, float maxY) {
    const float dx = maxX - minX, dy = maxY - minY;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const std::int32_t most = std::max<std::int32_t>(1, records);
    // The negated comparisons here and below also catch NaN, which fails an ordered comparison,
    // and yield 1.
    if (!(d > 0.0)) return 1;
    // 200 records, averaging 50 and extents of 300 by 400 give d = 500 and f = 20.
    const double f = std::trunc(static_cast<double>(records) * averaging / d);
    if (!(f >= 1.0)) return 1;
    // Compared as a double before the cast, because a very short line can give a quotient too
    // large for an int32.
    return f >= most ? most : static_cast<std::int32_t>(f);
}

bool TausUsable(const FloatArray& taus) {
    if (taus.GetLength() < 1) return false;
    for (std::int32_t i = taus.GetFirst(); i <= taus.GetLast(); ++i)
        if (!(taus(i) > 0.0f) || !std::isfinite(taus(i))) return false;
    return true;
}

} // namespace kst::rl

void SetAnomalyFromRecords(xAnomaly& a, xMLine& line, const xMData& rlFile, std::int32_t s, std::int32_t c,
                           std::int32_t e) {
    float values[3][3] = {};
    std::vector<std::int32_t> channels;
    for (std::int32_t id = 101; id <= 109; ++id)
        if (rlFile.HasComponent(id)) channels.push_back(rlFile.GetFirstChannel(id));
    // Three totals per channel in the order start, centre, end: record k of channel m is at m * 3
    // + k.
    std::vector<float> totals(channels.size() * 3, 0.0f);
    const std::int32_t rows[3] = {s, c, e};
    // All three rows are read before the anomaly is touched, so a missing row leaves it unchanged.
    for (int k = 0; k < 3; ++k) {
        const FloatArray* r = line.RowAt(rows[k]);
        if (!r) return;
        for (int j = 0; j < 3; ++j) values[k][j] = r->IsValidIndex(j) ? (*r)(j) : 0.0f;
        for (std::size_t m = 0; m < channels.size(); ++m)
            totals[m * 3 + static_cast<std::size_t>(k)] = r->IsValidIndex(channels[m]) ? (*r)(channels[m]) : 0.0f;
    }
    a.SetStartXY(values[0][1], values[0][2]);
    a.SetStartFid(values[0][0]);
    a.SetCentreXY(values[1][1], values[1][2]);
    a.SetCentreFid(values[1][0]);
    a.SetEndXY(values[2][1], values[2][2]);
    a.SetEndFid(values[2][0]);
    for (std::size_t m = 0; m < channels.size(); ++m) {
        // Totals of 2, 10 and 4 give a background of 3 and a value of 7; a centre below the
        // background also gives a positive value.
        const float bg = (totals[m * 3] + totals[m * 3 + 2]) * 0.5f;
        a.AddComponentValue(bg, 0.0f, std::fabs(totals[m * 3 + 1] - bg));
    }
}

// --- the RL file ---------------------------------------------------------------------

xRLFile::xRLFile(xMAmp& amp, CBoss* owner) : amp_(amp), owner_(owner) {
    // The profile file is a member of this object, not a document of the
    // application: closing the application must not delete it.
    if (CApplication* app = file_.GetApplication()) app->ForgetDocument(&file_);
}

// The line works on the file, so it goes before the file is closed. An empty path means that
// Create never got as far as making a file.
xRLFile::~xRLFile() {
    line_.reset();
    file_.Close();
    if (!path_.empty()) std::remove(path_.c_str());
}

bool xRLFile::Create() {
    taus_ = amp_.GetTaus();
    if (!kst::rl::TausUsable(taus_)) {
        kst::ReportError("The taus of the amplitude file %s are not all positive numbers: no resistive-limit "
                         "profiles can be made of it.",
                         amp_.GetFileName().data());
        return false;
    }
    weights_ = kst::rl::ComputeWeights(taus_);
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / "kst-aprl-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        kst::ReportError("%s", "Anomaly Picker: Cannot create the resistive-limit profile file.");
        return false;
    }
    ::close(fd);
    // Stored before the steps that can still fail, so the destructor removes the file even when
    // opening it fails.
    path_ = pattern;
    file_.DefineUniformLayout(kst::rl::kValuesPerComponent + kst::rl::kSpareValues, amp_.GetComponents(), 0);
    file_.CopyHeaderFrom(amp_);
    // Set again after the header copy, so that five values per component hold whatever the copy
    // brought along.
    file_.DefineUniformLayout(kst::rl::kValuesPerComponent + kst::rl::kSpareValues, amp_.GetComponents(), 0);
    // Opening makes the file's folder current; the program's stays.
    xvt_fsys_save_dir();
    file_.SetPath(path_.c_str());
    const bool open = file_.OpenForOutput();
    xvt_fsys_restore_dir();
    if (!open) {
        kst::ReportError("%s", "Anomaly Picker: Cannot create the resistive-limit profile file.");
        return false;
    }
    file_.WriteHeader();
    // The smaller count keeps ComputeRecord's copy of the leading values within both records.
    standard_ = std::min(file_.GetNumberOfStandardItems(), amp_.GetNumberOfStandardItems());
    columns_.clear();
    for (std::int32_t id = 101; id <= 109; ++id)
        if (amp_.HasComponent(id)) columns_.emplace_back(amp_.GetFirstChannel(id), file_.GetFirstChannel(id));
    in_.ResizeBounds(0, std::max(0, amp_.xMFile::GetRecordLength() - 1));
    out_.ResizeBounds(0, std::max(0, file_.xMFile::GetRecordLength() - 1));
    line_ = std::make_unique<xMLine>(&file_);
    ampLine_ = std::make_unique<xMLine>(&amp_);
    created_ = true;
    return true;
}

void xRLFile::ComputeRecord(const FloatArray& in, FloatArray& out) const {
    out.Fill(0.0f);
    // The pointers are shifted by each array's first index so that they take the arrays' own
    // indices. Nothing checks bounds here: both records must span the columns paired in Create.
    const float* A = in.GetData() - in.GetFirst();
    float* o = out.GetData() - out.GetFirst();
    for (std::int32_t j = 0; j < standard_; ++j) o[j] = A[j];
    const std::int32_t first = taus_.GetFirst(), last = taus_.GetLast();
    const float* tau = taus_.GetData() - first;
    const float* w1 = weights_[1].GetData() - weights_.GetColFirst();
    const float* w2 = weights_[2].GetData() - weights_.GetColFirst();
    for (const auto& [a, b] : columns_) {
        float S = 0.0f, E = 0.0f, L = 0.0f;
        for (std::int32_t i = first; i <= last; ++i) {
            const float d = A[a + i - first] * tau[i];
            S += d;
            E += d * w1[i];
            L += d * w2[i];
        }
        o[b] = S;
        o[b + 1] = E;
        // The middle part weighs each term with exp(-tau(k1) / tau(i)) - exp(-tau(k2) / tau(i)),
        // apart from rounding. S = 10, E = 6 and L = 3 leave 1.
        o[b + 2] = S - E - L;
        o[b + 3] = L;
        o[b + 4] = 0.0f;
    }
}

bool xRLFile::ComputeLine(std::int32_t lineNumber) {
    if (!amp_.FindLine(lineNumber, *ampLine_)) return false;
    xPrsFactory notices(owner_);
    std::int32_t records = ampLine_->GetNRecords();
    notices.NotifyRange(&records);
    notices.NotifyItem(RWCString("Creating RL(line ") + ampLine_->GetLineNumberText() + ")");
    const std::int32_t width = file_.xMFile::GetRecordLength();
    // The end of the file is taken before the line is created there; LoadLine later reopens the
    // line at this offset.
    const std::int64_t offset = file_.SeekToEnd();
    line_->Create(offset, width, 0, 0);
    line_->SetState(1);
    line_->SetLineNumber(lineNumber);
    const std::int32_t inWidth = in_.GetLength();
    std::int32_t batch = 0;
    for (std::int32_t row = ampLine_->GetRowFirst(); row <= ampLine_->GetRowLast(); ++row) {
        const FloatArray* src = ampLine_->RowAt(row);
        if (!src) break;
        std::copy_n(src->GetData(), std::min(src->GetLength(), inWidth), in_.GetData());
        ComputeRecord(in_, out_);
        line_->UpdateRanges(out_);
        line_->AppendRow(&out_);
        // Progress goes out in batches: 600 records are reported as 256, 256 and, after the loop,
        // 88.
        if (++batch == 256) {
            notices.NotifyStep(&batch);
            batch = 0;
        }
    }
    if (batch) notices.NotifyStep(&batch);
    line_->Flush();
    file_.UpdateRanges(*line_);
    notices.NotifyRange(&records);
    notices.NotifyItem("");
    offsets_[lineNumber] = offset;
    return line_->OpenAt(offset);
}

xMLine* xRLFile::LoadLine(std::int32_t lineNumber) {
    if (!created_) return nullptr;
    if (lineLoaded_ && line_->GetLineNumber() == lineNumber) return line_.get();
    // Cleared before the shared line object is reused, so that after a failure GetLine returns
    // null and not a half-loaded line.
    lineLoaded_ = false;
    auto it = offsets_.find(lineNumber);
    const bool ok = it != offsets_.end() ? line_->OpenAt(it->second) : ComputeLine(lineNumber);
    if (!ok) return nullptr;
    lineLoaded_ = true;
    return line_.get();
}
