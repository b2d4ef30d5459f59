// Writing multi-files the way the system's writers do (header first, one
// line record after another at the end of the file, the header again with
// the final statistics), and small helpers shared by the tests.
#pragma once

#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kst::fixture {

using Rows = std::vector<std::vector<float>>;

struct LineSpec {
    std::int32_t number;
    Rows rows;
};

inline FloatArray Record(const std::vector<float>& v) {
    FloatArray a(0, static_cast<int>(v.size()) - 1);
    std::copy(v.begin(), v.end(), a.GetData());
    return a;
}

// Appends one line record at the end of the open file and folds it into
// the header's statistics.
inline void AppendLine(xMFile& f, const LineSpec& spec, const float* dummy = nullptr, int pageSize = 0) {
    xMLine line(&f);
    if (dummy)
        line.SetDummyValue(*dummy);
    line.Create(f.SeekToEnd(), f.xMFile::GetRecordLength(), 0, pageSize);
    line.SetLineNumber(spec.number);
    line.SetState(1);
    for (const auto& r : spec.rows) {
        FloatArray rec = Record(r);
        line.UpdateRanges(rec);
        line.AppendRow(&rec);
    }
    line.Flush();
    f.UpdateRanges(line);
}

// Creates the file at path with the layout already defined on f, writes
// every line and the final header, and closes it.
inline void WriteFile(xMFile& f, const std::string& path, const std::vector<LineSpec>& lines, int pageSize = 0) {
    f.SetPath(path.c_str());
    f.OpenForOutput();
    f.WriteHeader();
    for (const auto& l : lines)
        AppendLine(f, l, nullptr, pageSize);
    f.WriteHeader();
    f.Flush();
    f.Close();
}

inline xTRClasf Components(const std::vector<std::int32_t>& ids) {
    xTRClasf c;
    c.Fill(0);
    for (auto id : ids)
        c.Entry(id) = 1;
    return c;
}

// Per-column minimum and maximum of rows, computed plainly.
inline std::vector<float> ColumnMin(const Rows& rows) {
    std::vector<float> m = rows.front();
    for (const auto& r : rows)
        for (std::size_t i = 0; i < r.size(); ++i)
            m[i] = std::min(m[i], r[i]);
    return m;
}
inline std::vector<float> ColumnMax(const Rows& rows) {
    std::vector<float> m = rows.front();
    for (const auto& r : rows)
        for (std::size_t i = 0; i < r.size(); ++i)
            m[i] = std::max(m[i], r[i]);
    return m;
}

inline std::vector<float> Values(const FloatArray& a) { return {a.GetData(), a.GetData() + a.GetLength()}; }

} // namespace kst::fixture
