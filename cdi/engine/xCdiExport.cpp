/*
 * Turns the lines of a conductivity file into text files. Each export method rewinds the file,
 * reads it line by line into one xMLine, lets a Write method append that line's section to a
 * string and hands the finished string to Put, which picks the path, writes and records it.
 * SetName has to come first, since it settles the folder, the name parts and whether Put asks for
 * each path. The row writers share dmax_, which the section writers set before Elevation uses it.
 * The first false from Put ends an export; files already written stay.
 */
#include "cdi/engine/xCdiExport.h"

#include "core/PathHelpers.h"
#include "core/xDoc.h"
#include "core/xReport.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace kst::cdi {

namespace {

constexpr float kMissing = -32767.0f;

// Longer text is never cut, so an oversized value pushes the rest of its row to the right. The
// width test comes first because the subtraction is unsigned and would wrap. Example: 3 characters
// in a width of 10 get 7 blanks.
void Pad(std::string& out, const char* p, std::size_t n, int width) {
    if (static_cast<int>(n) < width)
        out.append(static_cast<std::size_t>(width) - n, ' ');
    out.append(p, n);
}

} // namespace

void AppendNumber(std::string& out, double v, int width, int decimals) {
    char buf[64];
    std::to_chars_result r = decimals >= 0 ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals)
                                           : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    // Fixed notation of a huge double can need more than the 64 characters: 1e100 with 2 decimals
    // takes 104. to_chars then reports an error and leaves no usable text, so the value is printed
    // as 1e+100 instead.
    if (r.ec != std::errc())
        r.ptr = buf + std::snprintf(buf, sizeof buf, "%g", v);
    Pad(out, buf, static_cast<std::size_t>(r.ptr - buf), width);
}

void AppendInt(std::string& out, long v, int width) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    Pad(out, buf, static_cast<std::size_t>(r.ptr - buf), width);
}

void AppendText(std::string& out, const char* text, int width) { Pad(out, text, std::strlen(text), width); }

std::string HeaderBlock(const xMCond& f) {
    std::string s;
    s += "/";
    AppendText(s, "Version", 13);
    AppendText(s, ": ", 5);
    AppendInt(s, 13, 14);
    s += "/";
    AppendText(s, "Type", 13);
    AppendText(s, ": ", 5);
    AppendText(s, f.IsBackground() ? "Background" : "Full CDI", 14);
    AppendText(s, "Flight", 31);
    AppendText(s, ": ", 5);
    AppendInt(s, f.GetFlight(), 14);
    s += "\n/";
    AppendText(s, "Noise Level", 13);
    AppendText(s, ": ", 5);
    AppendNumber(s, f.GetNoiseLevel(), 14, -1);
    // 31 is 3 + 14 + 14, the separator, upper value and second label of a range line. This label
    // therefore ends at column 64, as Alt_Range and YRange do below it.
    AppendText(s, "No of Lines", 31);
    AppendText(s, ": ", 5);
    AppendInt(s, f.GetNumberOfLines(), 14);
    s += "\n";
    // A pair that opens a line takes the slash and a label of 13, a later pair a label of 14
    // without slash, so both use 14 columns. The caller ends the line.
    auto range = [&](const char* label, int labelWidth, float lo, float hi, bool slash) {
        if (slash)
            s += "/";
        AppendText(s, label, labelWidth);
        AppendText(s, ": ", 5);
        AppendNumber(s, lo, 14, -1);
        s += " - ";
        AppendNumber(s, hi, 14, -1);
    };
    range("FidRange", 13, f.GetMinFiducial(), f.GetMaxFiducial(), true);
    range("Alt_Range", 14, f.GetMinAltitude(), f.GetMaxAltitude(), false);
    s += "\n";
    range("XRange", 13, f.GetMinX(), f.GetMaxX(), true);
    range("YRange", 14, f.GetMinY(), f.GetMaxY(), false);
    s += "\n";
    range("ZRange", 13, f.GetMinTopography(), f.GetMaxZ(), true);
    AppendText(s, "NULL value", 14);
    AppendText(s, ": ", 5);
    AppendText(s, "-32767.000", 14);
    s += "\n";
    return s;
}

namespace {

// The elements of an array, each in a field of 20, then a line break.
void AppendRow(std::string& s, const float* v, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        AppendNumber(s, v[i], 20, -1);
    s += "\n";
}

} // namespace

std::string ConductanceTableHeader(const xMCond& f) {
    std::string s = "/Conductance Table\n";
    std::ostringstream header;
    f.WriteAsciiHeader(header);
    s += header.str();
    // The titles use the field widths of AppendConductanceRow: 14 and a tab for columns 0 to 8,
    // then 20 per depth. A width changed in one place has to change in the other.
    s += "/";
    for (int c = 0; c <= 8; ++c) {
        AppendText(s, xMFile::ColumnName(c).data(), 14);
        s += "\t";
    }
    AppendRow(s, f.GetDepths().GetData(), f.GetDepths().GetLength());
    s += "/==============================================\n";
    return s;
}

void AppendConductanceRow(std::string& s, const float* r, const FloatArray& profile) {
    for (int c = 0; c <= 8; ++c) {
        // Precision goes by column: 0 to 5 get two decimals, 6 gets five, and 7 and 8 go to
        // scientific notation, where 0.000123 becomes 1.2300e-04 instead of vanishing in fixed
        // decimals.
        if (c <= 5)
            AppendNumber(s, r[c], 14, 2);
        else if (c == 6)
            AppendNumber(s, r[c], 14, 5);
        else {
            char buf[64];
            // No error check is needed here: a float with four decimals in this notation takes at
            // most 11 characters.
            const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r[c]), std::chars_format::scientific, 4);
            Pad(s, buf, static_cast<std::size_t>(res.ptr - buf), 14);
        }
        s += "\t";
    }
    AppendRow(s, profile.GetData(), profile.GetLength());
}

// --- the depth interpolator ---

xDepthInterpolator::xDepthInterpolator(const xMCond& file)
    : depth_(file.GetDepths().GetData() - file.GetDepths().GetFirst()), first_(file.GetDepths().GetFirst()),
      last_(file.GetDepths().GetLast()), dmax_(file.GetDepths().GetLength() > 0 ? file.GetDepths().GetMax() : 0.0f) {}

float xDepthInterpolator::ValueAtElevation(const float* record, float a) const {
    // A level lies at c + depth_[j], so the largest depth value falls on record[3] itself. depth_
    // was shifted by the first index in the constructor, hence it is subscripted with first_ to
    // last_. The scan below expects the values to fall from first_ to last_.
    const float c = record[3] - dmax_;
    // The empty range is tested first, because the two subscripts after it are valid only when
    // there is a level.
    if (last_ < first_ || c + depth_[last_] > a || c + depth_[first_] < a)
        return kMissing;
    for (std::int32_t j = first_; j < last_; ++j) {
        const float g = c + depth_[j], f = c + depth_[j + 1];
        // An elevation equal to a level belongs to the interval below that level. The strict
        // comparison with f also keeps f - g from being zero.
        if (g >= a && a > f) {
            // One missing neighbour counts as 0, so the value fades out towards the gap; two that
            // are missing or zero give a missing result. Example: 20 at elevation 100 and 10 at 90
            // give 17 at 97, and 14 if the lower one is missing.
            float v = record[column_ + (j - first_)], u = record[column_ + (j - first_) + 1];
            if (v == kMissing)
                v = 0.0f;
            if (u == kMissing)
                u = 0.0f;
            if (v == 0.0f && u == 0.0f)
                return kMissing;
            return v + (u - v) * (a - g) / (f - g);
        }
    }
    return 0.0f;
}

// --- the export ---

xCdiExport::xCdiExport(xMCond& file, bool inAir) : file_(file), inAir_(inAir) {}

void xCdiExport::SetName(const RWCString& given, const RWCString& defaultExtension, const std::string& projectDir,
                         const std::string& defaultBase) {
    ask_ = given.isNull();
    if (ask_) {
        dir_ = projectDir;
        base_ = defaultBase;
        ext_ = defaultExtension.data();
        return;
    }
    // The folder of the name, then base and extension of its file name.
    const std::string path = given.data();
    // Both separators are accepted. The dot is searched only in the part after the last one, so
    // dots in folder names do no harm.
    const std::size_t slash = path.find_last_of("/\\");
    dir_ = slash == std::string::npos ? projectDir : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The first dot splits the name: "out/a.b.xyz" gives folder out, base a and extension b.xyz.
    // Without a dot, substr takes the whole name as base, and a name that ends in its only dot
    // gets the default extension.
    const std::size_t dot = name.find('.');
    base_ = name.substr(0, dot);
    ext_ = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (ext_.empty())
        ext_ = defaultExtension.data();
}

std::string xCdiExport::NameOf(long number) const { return base_ + "-" + std::to_string(number) + "." + ext_; }

std::string xCdiExport::SurveyName() const { return base_ + "." + ext_; }

// In asking mode the full proposed path goes to the chooser and its answer replaces it, folder
// included. An empty answer and a chooser that was never set both return false without a message.
// written_ grows only after a successful write, so it lists the paths really used.
bool xCdiExport::Put(const std::string& name, const std::string& text) {
    std::string path = (std::filesystem::path(dir_.empty() ? "." : dir_) / name).string();
    if (ask_) {
        // Cancelled: the user chose to write nothing more.
        path = choose_ ? choose_(path) : std::string();
        if (path.empty()) return false;
    }
    if (!WriteFileReplacing(path, text.data(), text.size())) {
        kst::ReportError("Cannot write ASCII file <%s>", path.c_str());
        return false;
    }
    written_.push_back(path);
    return true;
}

// Elevation of level i, counted from 0 whatever the first index of the depths is. With r[3] = 300
// and depths 0, -10, -20, level 2 lies at 280; in air, a positive r[11] of 15 lifts it to 295.
// dmax_ has to hold the file's largest depth before the call.
float xCdiExport::Elevation(const float* r, std::int32_t i) const {
    const FloatArray& d = file_.GetDepths();
    float e = r[3] + (d(d.GetFirst() + i) - dmax_);
    if (inAir_ && r[11] > 0.0f)
        e += r[11];
    return e;
}

// Writes records times levels rows, repeating the record's own columns in each, so 100 records
// with 40 levels give 4000 rows. The callers set dmax_ first, and the first row that RowAt cannot
// deliver ends the line.
void xCdiExport::AppendLevelRows(xMLine& line, std::string& s, bool lineNumber) {
    const std::int32_t n = file_.GetNumDepths(), b0 = file_.GetBlockStart(0), b1 = file_.GetBlockStart(1);
    const long number = line.GetLineNumber();
    for (std::int32_t row = 0; row < line.GetNRecords(); ++row) {
        const FloatArray* rec = line.RowAt(row);
        if (!rec)
            break;
        const float* r = rec->GetData();
        for (std::int32_t i = 0; i < n; ++i) {
            if (lineNumber) {
                AppendInt(s, number, 10);
                s += " ";
            }
            // Column 4, the altitude, is left out because the titles of both callers have no
            // column for it.
            for (int c : {0, 1, 2, 3, 5}) {
                AppendNumber(s, r[c], 10, 2);
                s += " ";
            }
            AppendNumber(s, Elevation(r, i), 12, 2);
            s += " ";
            AppendNumber(s, r[b0 + i], 14, 4);
            s += " ";
            AppendNumber(s, r[b1 + i], 14, 4);
            s += "\n";
        }
    }
}

void xCdiExport::WriteSimpleXYZLine(xMLine& line, std::string& s) {
    dmax_ = file_.GetNumDepths() > 0 ? file_.GetDepths().GetMax() : 0.0f;
    s += HeaderBlock(file_);
    s += "/";
    // The slash and a field of 9 fill the 10 columns of the line number below; the other titles
    // repeat the widths in AppendLevelRows.
    AppendText(s, "Line", 9);
    s += " ";
    for (const char* l : {"Fid", "X", "Y", "Z", "Distance"}) {
        AppendText(s, l, 10);
        s += " ";
    }
    AppendText(s, "Depth", 12);
    s += " ";
    AppendText(s, "Descrete Cond", 14);
    s += " ";
    AppendText(s, "Layered Cond", 14);
    s += " \n/";
    // A full row is 108 characters wide: six fields of 11 with their blanks, then 13, 15 and 14.
    // The slash and 107 signs match that.
    s.append(107, '=');
    s += "\n/\n";
    AppendLevelRows(line, s, true);
}

void xCdiExport::WriteGeosoftRows(xMLine& line, std::string& s) {
    dmax_ = file_.GetNumDepths() > 0 ? file_.GetDepths().GetMax() : 0.0f;
    s += "/";
    AppendText(s, "Fid", 9);
    s += " ";
    for (const char* l : {"X", "Y", "Z", "Distance"}) {
        AppendText(s, l, 10);
        s += " ";
    }
    AppendText(s, "Depth", 12);
    s += " ";
    AppendText(s, "Discrete_Cond", 14);
    s += " ";
    AppendText(s, "Layered_Cond", 14);
    s += " \n/";
    s.append(107, '=');
    // The Line row has no slash, so it is data: it carries the number that the rows themselves
    // lack and separates the sections when a survey goes into one file.
    s += "\n/\nLine ";
    AppendInt(s, line.GetLineNumber(), 6);
    s += "\n";
    AppendLevelRows(line, s, false);
}

// One row per record, with the levels side by side: all discrete values, all layered values, then
// the depths. The line number is a column here, so the Line row stays behind a slash. Depths are
// relative to the largest one, without r[3] or the in-air shift, and are therefore the same in
// every row.
void xCdiExport::WriteGeosoftDbRows(xMLine& line, std::string& s) {
    const FloatArray& d = file_.GetDepths();
    const float dmax = d.GetLength() > 0 ? d.GetMax() : 0.0f;
    s += "/";
    AppendText(s, "X", 9);
    s += " ";
    for (const char* l : {"Y", "Z", "Fid", "Line", "Altitude", "Distance"}) {
        AppendText(s, l, 10);
        s += " ";
    }
    char label[64];
    // The outer loop runs over the formats so that the titles come in the order of the two value
    // blocks. Depths 0 and -10 give DC(0) and DC(-10) before the first LC title.
    for (const char* format : {"DC(%g)", "LC(%5g)"})
        for (std::int32_t i = d.GetFirst(); i <= d.GetLast(); ++i) {
            std::snprintf(label, sizeof label, format, static_cast<double>(d(i) - dmax));
            AppendText(s, label, 14);
            s += " ";
        }
    for (std::int32_t i = d.GetFirst(); i <= d.GetLast(); ++i) {
        std::snprintf(label, sizeof label, "d(%g)", static_cast<double>(d(i) - dmax));
        AppendText(s, label, 12);
        s += " ";
    }
    s += "\n/";
    for (std::int32_t k = 0; k < 4 * d.GetLast() + 8; ++k)
        s += "========= ";
    s += "\n/\n/Line ";
    AppendInt(s, line.GetLineNumber(), 6);
    s += "\n";
    const std::int32_t n = file_.GetNumDepths(), b0 = file_.GetBlockStart(0), b1 = file_.GetBlockStart(1);
    for (std::int32_t row = 0; row < line.GetNRecords(); ++row) {
        const FloatArray* rec = line.RowAt(row);
        if (!rec)
            break;
        const float* r = rec->GetData();
        // The order follows the titles X, Y, Z, Fid, not the order of the record's columns.
        for (int c : {1, 2, 3, 0}) {
            AppendNumber(s, r[c], 10, 2);
            s += " ";
        }
        AppendInt(s, line.GetLineNumber(), 10);
        s += " ";
        AppendNumber(s, r[4], 10, 2);
        s += " ";
        AppendNumber(s, r[5], 10, 2);
        for (std::int32_t b : {b0, b1})
            for (std::int32_t i = 0; i < n; ++i) {
                s += " ";
                AppendNumber(s, r[b + i], 14, 4);
            }
        for (std::int32_t i = 0; i < n; ++i) {
            s += " ";
            AppendNumber(s, d(d.GetFirst() + i) - dmax, 12, 4);
        }
        s += "\n";
    }
}

bool xCdiExport::SimpleXYZ() {
    xMLine line(&file_);
    // Any earlier pass leaves the file at its end, where ReadNextLine would find nothing.
    file_.Rewind();
    std::string text;
    while (file_.ReadNextLine(line)) {
        text.clear();
        WriteSimpleXYZLine(line, text);
        if (!Put(NameOf(line.GetLineNumber()), text))
            return false;
    }
    return true;
}

bool xCdiExport::GeosoftLines(int layout) {
    xMLine line(&file_);
    file_.Rewind();
    std::string text;
    while (file_.ReadNextLine(line)) {
        // The assignment drops the previous line's text and starts each file with its own header
        // block.
        text = HeaderBlock(file_);
        if (layout == 1)
            WriteGeosoftRows(line, text);
        else if (layout == 2)
            WriteGeosoftDbRows(line, text);
        else
            kst::ReportError("Unknown type of geosoft format.");
        if (!Put(NameOf(line.GetLineNumber()), text))
            return false;
    }
    return true;
}

bool xCdiExport::GeosoftSurvey(int layout) {
    xMLine line(&file_);
    file_.Rewind();
    // One header serves the whole survey. The sections of all lines gather in memory and are
    // written by a single Put, so the user is asked for a name once at most.
    std::string text = HeaderBlock(file_);
    while (file_.ReadNextLine(line)) {
        if (layout == 1)
            WriteGeosoftRows(line, text);
        else if (layout == 2)
            WriteGeosoftDbRows(line, text);
        else
            kst::ReportError("Unknown type of geosoft format.");
    }
    return Put(SurveyName(), text);
}

GridGeometry xCdiExport::MakeGrid() const {
    GridGeometry g;
    const FloatArray& d = file_.GetDepths();
    const std::int32_t n = d.GetLength();
    g.dmax = n > 0 ? d.GetMax() : 0.0f;
    g.span = n > 0 ? std::fabs(d(d.GetLast()) - d(d.GetFirst())) : 0.0f;
    // The mean spacing of the levels: 41 levels from 0 to -400 give span 400 and step 10. A single
    // level gives step 0 and so no elevations.
    g.step = n > 1 ? g.span / static_cast<float>(n - 1) : 0.0f;
    g.top = file_.GetGridTop();
    g.bottom = file_.GetGridBottom();
    const FloatArray& mx = file_.GetColumnMaxima();
    g.allowance = inAir_ && mx.IsValidIndex(11) ? std::min(mx(11), 50.0f) : 0.0f;
    // Elevations are cut to whole metres, towards zero. With a step below 1 a negative one would
    // stand still (-5 - 0.5 = -5.5 becomes -5) and the loop would never end. The empty list tells
    // DepthGrid that no grid is possible.
    if (g.step < 1.0f)
        return g;
    // The grid goes one span below the bottom, so that a record at the bottom elevation still
    // shows its deepest levels. Top 500, bottom 450, span 20 and step 10 give 500, 490 down to
    // 430, 8 elevations. Cutting makes fractional steps uneven: 2.5 from 100 gives 97, 94, 91.
    for (std::int32_t z = static_cast<std::int32_t>(g.top + g.allowance); z >= g.bottom - g.span;
         z = static_cast<std::int32_t>(static_cast<float>(z) - g.step))
        g.elevations.push_back(z);
    return g;
}

void xCdiExport::WriteDepthGridLine(xMLine& line, std::string& s, const GridGeometry& g) {
    const std::size_t L = g.elevations.size();
    s += HeaderBlock(file_);
    s += "/";
    AppendText(s, " ", 9);
    s += " ";
    for (int k = 0; k < 4; ++k) {
        AppendText(s, " ", 10);
        s += " ";
    }
    // The elevations are printed twice, once over the discrete run and once over the layered run;
    // the blank fields before them stand over the five leading columns.
    for (int run = 0; run < 2; ++run)
        for (std::int32_t z : g.elevations) {
            AppendNumber(s, z, 14, -1);
            s += " ";
        }
    s += "\n/";
    AppendText(s, "Fid", 9);
    s += " ";
    for (const char* l : {"X", "Y", "Z", "Distance"}) {
        AppendText(s, l, 10);
        s += " ";
    }
    for (const char* l : {"Discrete", "Layered"})
        for (std::size_t k = 0; k < L; ++k) {
            AppendText(s, l, 14);
            s += " ";
        }
    s += "\n/========= ========== ========== ========== ========== ";
    for (std::size_t k = 0; k < 2 * L; ++k)
        s += "============== ";
    s += "\nLine ";
    AppendInt(s, line.GetLineNumber(), 6);
    s += "\n";
    xDepthInterpolator sample(file_);
    for (std::int32_t row = 0; row < line.GetNRecords(); ++row) {
        const FloatArray* rec = line.RowAt(row);
        if (!rec)
            break;
        const float* r = rec->GetData();
        for (int c : {0, 1, 2, 3, 5}) {
            AppendNumber(s, r[c], 10, 2);
            s += " ";
        }
        // Exactly L cells per run, one under each elevation of the header:
        // null cells above the image (fitted depth at least 0, at most the
        // allowance), the sampled cells, then null cells to the end.
        const float fd = std::min(std::max(r[11], 0.0f), g.allowance);
        for (std::int32_t block = 0; block < 2; ++block) {
            sample.SetBlockStart(file_.GetBlockStart(block));
            std::size_t cells = 0;
            // Counting the cells keeps each run at L, even if the two loops below together take
            // more steps than the list of elevations has entries.
            auto cell = [&](float v) {
                if (cells < L) {
                    AppendNumber(s, v, 14, 2);
                    s += " ";
                    ++cells;
                }
            };
            // Null cells push the samples down the columns to match the record's shift. With top
            // 500, allowance 50, step 10 and r[11] = 20, the cells for 50, 40 and 30 are null, and
            // the value sampled at 500 stands under 520, just as Elevation adds r[11]. Without the
            // in-air switch the allowance is 0 and no cell is skipped.
            for (std::int32_t z = static_cast<std::int32_t>(g.allowance); static_cast<float>(z) > fd;
                 z = static_cast<std::int32_t>(static_cast<float>(z) - g.step))
                cell(kMissing);
            for (std::int32_t z = g.top; z >= g.bottom - g.span; z = static_cast<std::int32_t>(static_cast<float>(z) - g.step))
                cell(sample.ValueAtElevation(r, static_cast<float>(z)));
            while (cells < L)
                cell(kMissing);
        }
        s += "\n";
    }
}

bool xCdiExport::DepthGrid() {
    // -32767 marks a limit as unset. The limits found here are stored in the file object, so a
    // later grid from it reuses them, and they must be set before MakeGrid reads them.
    if (file_.GetGridTop() == -32767)
        file_.SetGridTop(static_cast<std::int32_t>(file_.GetMaxZ()));
    if (file_.GetGridBottom() == -32767)
        file_.SetGridBottom(static_cast<std::int32_t>(file_.GetMinTopography()));
    // The geometry is worked out once for the whole file, so the grids of all lines have the same
    // elevation columns.
    const GridGeometry g = MakeGrid();
    if (g.elevations.empty()) {
        kst::ReportError("Cannot build a constant depths grid: the CDI file needs depth levels at least 1 m apart.");
        return false;
    }
    xMLine line(&file_);
    file_.Rewind();
    std::string text;
    while (file_.ReadNextLine(line)) {
        text.clear();
        WriteDepthGridLine(line, text, g);
        if (!Put(NameOf(line.GetLineNumber()), text))
            return false;
    }
    return true;
}

} // namespace kst::cdi
