// A small binary survey file written for a test: lines of records of the
// standard columns (fiducial, X, Y, ...) and the channels of one component.
#pragma once

#include "surveydata/tests/Fixtures.h"

#include "testsupport.h"

#include <memory>
#include <vector>

namespace kst::test {

// Column of a record where the channels start.
inline constexpr int kFirstChannelColumn = 12;

// A record: fiducial, X and Y, the distance column 0 and the given channels.
inline std::vector<float> SurveyRow(float fid, float x, float y, const std::vector<float>& channels = {0.0f}) {
    std::vector<float> r(kFirstChannelColumn, 0.0f);
    r[0] = fid;
    r[1] = x;
    r[2] = y;
    r.insert(r.end(), channels.begin(), channels.end());
    return r;
}

// The file "lines.bin" in a folder of its own, of component TzRz (109) with
// the given number of channels, opened for reading.
struct SurveyFile {
    TempDir dir;
    std::unique_ptr<xMData> file = std::make_unique<xMData>();
    explicit SurveyFile(const std::vector<kst::fixture::LineSpec>& lines, int channels = 1) {
        xMData w;
        w.DefineUniformLayout(channels, kst::fixture::Components({109}), 0);
        kst::fixture::WriteFile(w, dir.file("lines.bin"), lines);
        file->OpenPath(dir.file("lines.bin").c_str());
        // Reading a line reads the header with the survey's extents.
        xMLine first(file.get());
        file->ReadNextLine(first);
        file->Rewind();
    }
    // The line of that number (the test fails without it).
    std::unique_ptr<xMLine> Line(std::int32_t number) {
        auto line = std::make_unique<xMLine>(file.get());
        EXPECT_TRUE(file->FindLine(number, *line)) << number;
        return line;
    }
};

} // namespace kst::test
