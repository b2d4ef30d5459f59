// The text exports of a conductivity file: Simple XYZ (a file per line),
// the two Geosoft ASCII layouts (a file per line or per survey) and the
// constant-depth grid (a file per line). Every file starts with the same
// header block; numbers are formatted with std::to_chars into the file's
// text, which is written whole through the shared replacing writer, so a
// failed write leaves no half file and ends the export with an error
// naming the file.
#pragma once

#include "numeric/FloatArray.h"
#include "rw/cstring.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class xMCond;
class xMLine;

namespace kst::cdi {

// Appends v right-aligned in a field of width: fixed-point with the given
// decimals, or (decimals < 0) as printf's %g with 6 significant digits.
void AppendNumber(std::string& out, double v, int width, int decimals);
void AppendInt(std::string& out, long v, int width);
// Text right-aligned in a field of width.
void AppendText(std::string& out, const char* text, int width);

// The header block of every export file.
std::string HeaderBlock(const xMCond& file);
// The conductance table's header: its title, the file's block, the
// column titles with the stored depths, and the rule.
std::string ConductanceTableHeader(const xMCond& file);
// One record of the conductance table: columns 0 to 8, then the profile.
void AppendConductanceRow(std::string& out, const float* record, const FloatArray& profile);

// Grid geometry of a file: step, span, allowance and the elevations.
struct GridGeometry {
    float dmax = 0, span = 0, step = 0, allowance = 0;
    std::int32_t top = 0, bottom = 0;
    std::vector<std::int32_t> elevations;
};

// Samples a block of a record at an elevation: linear between the two
// levels around it, -32767 outside the record's image, 0 exactly at its
// deepest level.
class xDepthInterpolator {
public:
    xDepthInterpolator(const xMCond& file);
    void SetBlockStart(std::int32_t column) { column_ = column; }
    float ValueAtElevation(const float* record, float elevation) const;

private:
    const float* depth_;
    std::int32_t first_, last_;
    std::int32_t column_ = 0;
    float dmax_;
};

class xCdiExport {
public:
    // The file to export and the in-air switch; names: the directory
    // (host path), base and extension of the files.
    xCdiExport(xMCond& file, bool inAir);

    // Splits the given name: base before its first ".", extension after it
    // (the default extension when none); an empty name writes into
    // projectDir and asks for every file, proposing names that start with
    // defaultBase (the result file's base name).
    void SetName(const RWCString& given, const RWCString& defaultExtension, const std::string& projectDir,
                 const std::string& defaultBase = std::string());
    // The save dialog: given the preset name, answers the chosen host path
    // or empty when cancelled. Without one, a file that cannot be named or
    // written ends the export.
    void SetChooser(std::function<std::string(const std::string&)> choose) { choose_ = std::move(choose); }

    bool SimpleXYZ();
    bool GeosoftLines(int layout);
    bool GeosoftSurvey(int layout);
    // The grid: gridTop and gridBottom of the file are set from its Z
    // range when they are unset.
    bool DepthGrid();

    // Sections of one line, appended to out.
    void WriteSimpleXYZLine(xMLine& line, std::string& out);
    void WriteGeosoftRows(xMLine& line, std::string& out);
    void WriteGeosoftDbRows(xMLine& line, std::string& out);
    void WriteDepthGridLine(xMLine& line, std::string& out, const GridGeometry& g);
    GridGeometry MakeGrid() const;

    // The file names written, in order.
    const std::vector<std::string>& GetWritten() const { return written_; }

private:
    // Writes text under name (in the export's folder); false ends the
    // export: a failed write is reported, a cancelled dialog writes and
    // says nothing.
    bool Put(const std::string& name, const std::string& text);
    // A line's file: base-number.extension.
    std::string NameOf(long number) const;
    // The one file of a survey: base.extension, the name as given.
    std::string SurveyName() const;
    float Elevation(const float* r, std::int32_t i) const;
    // One row per record and level: [line number,] FID, X, Y, Z,
    // distance, elevation, discrete and layered conductivity.
    void AppendLevelRows(xMLine& line, std::string& s, bool lineNumber);

    xMCond& file_;
    bool inAir_;
    float dmax_ = 0.0f;
    std::string dir_, base_, ext_;
    bool ask_ = false;
    std::function<std::string(const std::string&)> choose_;
    std::vector<std::string> written_;
};

} // namespace kst::cdi
