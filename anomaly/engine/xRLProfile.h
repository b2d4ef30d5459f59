// Resistive-limit (RL) profiles: every record of an amplitude file (AMP)
// turned into four RL values per component: total S, early E, middle
// S - E - L and late L, then a spare 0, behind the six standard values.
//
// With the taus indexed first..last (n of them), k1 = trunc(first +
// n / 3.333) and k2 = trunc(first + 2n / 3.333); the weights are W1(i) =
// 1 - exp(-tau(k1) / tau(i)) and W2(i) = exp(-tau(k2) / tau(i)) (the ratio
// in single precision, the exponential in double, stored as float). For
// a record A and a component whose amplitudes start at column a:
// d(i) = A(a + i - first) tau(i), S = sum d(i), E = sum d(i) W1(i),
// L = sum d(i) W2(i), with single-precision accumulators from 0.
//
// xRLFile keeps the RL lines of one AMP file in a temporary multi-file of
// its own (a unique name made exclusively in the system's temporary
// folder, removed with the object): each line is computed once, on first
// use, and read back afterwards.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBoss;
class xAnomaly;
class xMAmp;

namespace kst::rl {
inline constexpr std::int32_t kValuesPerComponent = 4;
inline constexpr std::int32_t kSpareValues = 1;
// k1 and k2 of the taus' index range.
void WeightIndices(const FloatArray& taus, std::int32_t& k1, std::int32_t& k2);
// Rows 1..2 by the taus' index range.
FloatMatrix ComputeWeights(const FloatArray& taus);
// The averaging records F of a line: trunc(records x averaging /
// sqrt(dx^2 + dy^2)) over the line's X and Y extents, clamped to
// 1..records (1 for a line without extent or a value that is not a
// number).
std::int32_t AveragingRecords(std::int32_t records, float averaging, float minX, float maxX, float minY, float maxY);
// Whether every tau is positive and finite.
bool TausUsable(const FloatArray& taus);
} // namespace kst::rl

// Fills an anomaly from records s, c and e of an RL line: start, centre and
// end positions (columns 1, 2) and fiducials (column 0), then per component
// 101..109 of the RL file, with ch its first channel (the total value), a
// point (background (s + e) / 2, 0, |c - background|).
void SetAnomalyFromRecords(xAnomaly& a, xMLine& line, const xMData& rlFile, std::int32_t s, std::int32_t c,
                           std::int32_t e);

class xRLFile {
public:
    // Over the AMP file (open, its header read); progress notices of the
    // lines computed go to the owner (650 range, 649 steps, 651 status
    // through the factory notices of the process).
    explicit xRLFile(xMAmp& amp, CBoss* owner = nullptr);
    ~xRLFile();
    xRLFile(const xRLFile&) = delete;
    xRLFile& operator=(const xRLFile&) = delete;

    // Makes the file: false after a message naming the AMP file when its
    // taus are not all positive and finite, or when the file cannot be made.
    bool Create();
    bool IsCreated() const { return created_; }
    const std::string& GetPath() const { return path_; }
    xMData& GetFile() { return file_; }
    const FloatMatrix& GetWeights() const { return weights_; }
    const FloatArray& GetTaus() const { return taus_; }

    // One AMP record into an RL record of the file's record length.
    void ComputeRecord(const FloatArray& in, FloatArray& out) const;
    // The RL line of the line number: read back, or computed and appended
    // on first use; null when the AMP file has no such line. The line stays
    // valid until the next call.
    xMLine* LoadLine(std::int32_t lineNumber);
    xMLine* GetLine() { return lineLoaded_ ? line_.get() : nullptr; }
    // Whether the line was computed (or read) before.
    bool HasLine(std::int32_t lineNumber) const { return offsets_.count(lineNumber) != 0; }

private:
    bool ComputeLine(std::int32_t lineNumber);
    xMAmp& amp_;
    CBoss* owner_;
    xMData file_;
    std::string path_;
    bool created_ = false;
    FloatArray taus_;
    FloatMatrix weights_{1, 1};
    // Per component: the AMP's and the RL file's first column.
    std::vector<std::pair<std::int32_t, std::int32_t>> columns_;
    std::int32_t standard_ = 6;
    std::unique_ptr<xMLine> line_;
    std::unique_ptr<xMLine> ampLine_;
    bool lineLoaded_ = false;
    std::map<std::int32_t, std::int64_t> offsets_;
    FloatArray in_;
    FloatArray out_;
};
