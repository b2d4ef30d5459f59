/*
 * Reads, checks and writes the common header of the survey files, keeps the column extremes and
 * the counts, and walks through the line records. ReadHeader reads into locals, tests the counts
 * against the file size and then assigns the members. A walk starts with Rewind; StepToNextLine
 * reads the header when the stream stands at 0 and then moves one line record at a time, counting
 * in lineCounter_. The search methods build on that step, and those that fetch records use one
 * cached line object and read the rows straight from the stream.
 */
#include "surveydata/xMFile.h"

#include "numeric/FloatMatrix.h"
#include "surveydata/BinaryIO.h"
#include "surveydata/xMLine.h"
#include "core/xReport.h"

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>

using kst::bin::BinReader;
using kst::bin::BinWriter;

namespace {

constexpr std::int32_t kFirstId = xTRClasf::kFirst;
constexpr std::int32_t kLastId = xTRClasf::kLast;

const char* const kColumnNames[] = {"FID", "East", "North", "Z", "Altitude", "Distance", "Error", "RL",
                                    "IL", "TSC", "ASC", "FitDepth", "M1", "M2", "Permittivity"};

xTRClasf NoComponents() {
    xTRClasf c;
    c.Fill(0);
    return c;
}

} // namespace

// All components start unset and all channel counts at 0.
xMFile::xMFile() : components_(NoComponents()), channels_(kFirstId, kLastId) {
    SetBinary(1);
    channels_.Fill(0);
}

xMFile::~xMFile() = default;

// Codes 0..14 have names; any other code gives empty text.
RWCString xMFile::ColumnName(std::int32_t code) {
    if (code < 0 || code >= static_cast<std::int32_t>(std::size(kColumnNames)))
        return RWCString();
    return RWCString(kColumnNames[code]);
}

// The range is tested first so that IsSet is asked about ids 100..109 only.
bool xMFile::HasComponent(std::int32_t id) const {
    return id >= kFirstId && id <= kLastId && components_.IsSet(id);
}

std::int32_t xMFile::GetNumberOfChannels(std::int32_t id) const {
    return channels_.IsValidIndex(id) ? channels_(id) : 0;
}

std::int32_t xMFile::GetRecordLength() const { return static_cast<std::int32_t>(RecordLength64()); }

// The channel counts are summed without asking which components are set, so an unset component
// must have the count 0. A record with 6 standard columns, two components of 20 channels, no
// per-component or extra items and 6 orientation items has 6 + 40 + 6 = 52 columns.
std::int64_t xMFile::RecordLength64() const {
    std::int64_t n = GetNumberOfStandardItems();
    n += ComponentAreaWidth();
    for (int i = channels_.GetFirst(); i <= channels_.GetLast(); ++i)
        n += channels_(i);
    n += static_cast<std::int64_t>(extraItems_) + orientationItems_;
    return n;
}

std::int32_t xMFile::GetNumberOfColumns() const {
    return GetRecordLength() - extraItems_ - orientationItems_;
}

// The result grows with the record width, since both range arrays hold one float per column. It
// must agree with the bytes that WriteHeader puts out.
std::int32_t xMFile::HeaderSize() const {
    return kFixedSize + min_.GetBinarySize(true) + max_.GetBinarySize(true) +
           components_.GetBinarySize(true);
}

// Measures the stream and stores the result for later checks; -1 stands for no stream.
std::int64_t xMFile::FileSizeNow() {
    std::istream* in = GetInStream();
    knownSize_ = in ? kst::bin::StreamSize(*in) : -1;
    return knownSize_;
}

// The stored size serves as long as it reaches to end; otherwise the file is measured again, as it
// may have grown.
std::int64_t xMFile::KnownFileSize(std::int64_t end) {
    if (knownSize_ >= 0 && knownSize_ >= end)
        return knownSize_;
    return FileSizeNow();
}

// Returns false so that a reader can report and leave in one statement.
bool xMFile::ReadError(const char* cls) {
    kst::ReportError("%s::Error reading header from file < %s >", cls, GetFileName().data());
    return false;
}

void xMFile::WriteError(const char* cls) {
    kst::ReportFatal("%s::Error writing header to file < %s >", cls, GetFileName().data());
}

// While a file is being replaced a failed write is only noted; otherwise it is reported as fatal.
void xMFile::HeaderWriteFailed(const char* cls) {
    if (!IsReplacing())
        WriteError(cls);
    NoteWriteFailure();
}

bool xMFile::WriteOut(const void* p, std::size_t n) {
    std::ostream* out = WriteBytes(p, n);
    if (!out)
        return false;
    // Without the flush an error could stay hidden in the stream's buffer, and the test below
    // would report success too early.
    out->flush();
    return out->good();
}

// --- header ---

std::int32_t xMFile::ReadVersion() {
    xDoc::Rewind();
    std::istream* in = GetInStream();
    std::int64_t size = FileSizeNow();
    if (!in || size < 4)
        return 0;
    BinReader r(*in, 0, size);
    std::int32_t v = 0;
    return r.I32(v) ? v : 0;
}

bool xMFile::ReadHeader() {
    std::int32_t version = ReadVersion();
    readLimit_ = KnownFileSize(0);   // measured by ReadVersion
    std::istream* in = GetInStream();
    if (!in || readLimit_ < 4)
        return ReadError("xMFile");
    if (version < kMinVersion) {
        kst::ReportError("xMFile::Unsupported format of data in %s. Update your data files to version %d.",
                          GetFileName().data(), kWriteVersion);
        return false;
    }

    // Reading starts behind the version, which ReadVersion has already taken from bytes 0..3.
    BinReader r(*in, 4, readLimit_);
    std::int32_t nSet = 0, defaultChannels = 0, flight = 0, nLines = 0, nRecords = 0, extra = 0;
    float noise = 0.0f;
    r.I32(nSet);
    r.I32(defaultChannels);
    r.I32(flight);
    r.I32(nLines);
    r.I32(nRecords);
    r.F32(noise);

    // The header block: a budget of exactly 1020 bytes whatever it holds.
    std::int32_t orientation = 0;
    // With a table for ids 100..109 the block splits into 4 bytes for the extra items, 8 + 40 for
    // the table, 2 for the reserved field and 966 of filler. Before version 7 the filler is 1016
    // bytes.
    std::int64_t budget = kBlockSize;
    r.I32(extra);
    budget -= 4;
    LongArray channels(kFirstId, kLastId);
    channels.Fill(0);
    std::int16_t reservedField = reservedField_;
    if (version >= 7) {
        // The number of orientation items is not stored in the file; it follows from the version
        // and the file type.
        orientation = OrientationItemsOf(version);
        std::int32_t first = 0, last = 0;
        // The channel table and the reserved field must fit in the block.
        if (r.Bounds(first, last) && 8 + 4 * (static_cast<std::int64_t>(last) - first + 1) <= budget - 2 &&
            last >= first) {
            channels.ResizeBounds(first, last);
            r.Ints(&channels(first), static_cast<std::size_t>(channels.GetLength()));
            budget -= channels.GetBinarySize(true);
        } else {
            // The failed state is kept in the reader, so the single test after the last array
            // covers this case too.
            r.Fail();
        }
        r.I16(reservedField);
        budget -= 2;
    }
    // Bytes beyond the budget stay zero. The filler is kept so that WriteHeader can put it back.
    char reserved[kBlockSize] = {};
    if (r.ok())
        r.Bytes(reserved, static_cast<std::size_t>(budget));

    // The ranges carry their own bounds, which need not match the record width; FitRangesToRecord
    // brings them to it.
    FloatArray mn(0, -1), mx(0, -1);
    for (FloatArray* a : {&mn, &mx}) {
        std::int32_t first = 0, last = 0;
        if (!r.Bounds(first, last))
            break;
        a->ResizeBounds(first, last);
        r.Floats(a->GetData(), static_cast<std::size_t>(a->GetLength()));
    }
    xTRClasf components = NoComponents();
    {
        std::int32_t first = 0, last = 0;
        // Other bounds are refused because the component array has one slot for each id 100..109
        // and the floats of the lines follow directly behind it.
        if (r.Bounds(first, last) && first == kFirstId && last == kLastId)
            r.Ints(&components(kFirstId), static_cast<std::size_t>(components.GetLength()));
        else
            r.Fail();
    }
    if (!r.ok())
        return ReadError("xMFile");

    // Version 6 keeps one channel count for every set component.
    if (version == 6)
        for (std::int32_t id = kFirstId + 1; id <= kLastId; ++id)
            if (components.IsSet(id))
                channels(id) = defaultChannels;

    // Counts that no file of this size can hold mark a damaged or foreign
    // file; they are refused before anything is sized by them, and the
    // object keeps its previous header.
    bool sane = nSet >= 0 && nSet <= kLastId - kFirstId + 1 && extra >= 0 && nLines >= 0 && nRecords >= 0;
    for (int i = channels.GetFirst(); sane && i <= channels.GetLast(); ++i)
        sane = channels(i) >= 0;
    if (sane) {
        // The record width as this file type counts it, from the values read.
        auto swapLayout = [&] {
            std::swap(version_, version);
            std::swap(nSetComponents_, nSet);
            std::swap(channels_, channels);
            std::swap(extraItems_, extra);
            std::swap(orientationItems_, orientation);
        };
        swapLayout();
        const std::int64_t width = RecordLength64();
        swapLayout();
        const std::int64_t left = readLimit_ - r.Position();
        // Every line record holds at least its statistics, and every record
        // its row of floats.
        const std::int64_t lineBytes = 1044 + 2 * (8 + 4 * width);
        // The limits are divided, not the counts multiplied, so that large counts cannot overflow.
        // With a width of 52 a line takes at least 1044 + 2 x 216 = 1476 bytes; if 100000 bytes
        // are left and there are 10 lines, 85240 bytes remain for rows of 208, so at most 409
        // records pass. The maximum with 1 avoids a division by zero for an empty record.
        sane = width <= readLimit_ / 4 && nLines <= left / lineBytes &&
               nRecords <= (left - nLines * lineBytes) / std::max<std::int64_t>(1, 4 * width);
    }
    if (!sane)
        return ReadError("xMFile");

    // From here on nothing can fail, so the members change together.
    version_ = version;
    nSetComponents_ = nSet;
    defaultChannels_ = defaultChannels;
    flight_ = flight;
    nLines_ = nLines;
    nRecords_ = nRecords;
    noiseLevel_ = noise;
    extraItems_ = extra;
    orientationItems_ = orientation;
    channels_ = channels;
    reservedField_ = reservedField;
    std::copy(reserved, reserved + kBlockSize, reserved_);
    min_ = mn;
    max_ = mx;
    components_ = components;
    // The line walk continues right behind the header.
    SeekG(static_cast<long>(r.Position()));
    return true;
}

// The whole header is gathered in memory and written in one piece from the start of the file.
// Derived types call this first and append their sections.
void xMFile::WriteHeader() {
    xDoc::Rewind();
    BinWriter w;
    // A file read at a later version keeps its stored version, so that its
    // header and line records agree with what is written.
    w.I32(version_ > kWriteVersion ? version_ : kWriteVersion);
    w.I32(nSetComponents_);
    w.I32(defaultChannels_);
    w.I32(flight_);
    w.I32(nLines_);
    w.I32(nRecords_);
    w.F32(noiseLevel_);
    w.I32(extraItems_);
    w.I32(channels_.GetFirst());
    w.I32(channels_.GetLast());
    w.Ints(&channels_(channels_.GetFirst()), static_cast<std::size_t>(channels_.GetLength()));
    w.I16(reservedField_);
    // Whatever the size of the channel table, the block must come to 1020 bytes, or the ranges
    // behind it would be read from the wrong place. A table for 100..109 leaves 1020 - 4 - 48 - 2
    // = 966; a table too large for the block is reported as an error.
    const std::int64_t filler = kBlockSize - 4 - channels_.GetBinarySize(true) - 2;
    if (filler < 0)
        WriteError("xMFile");
    w.Bytes(reserved_, static_cast<std::size_t>(filler));
    for (const FloatArray* a : {&min_, &max_}) {
        w.I32(a->GetFirst());
        w.I32(a->GetLast());
        w.Floats(a->GetData(), static_cast<std::size_t>(a->GetLength()));
    }
    w.I32(kFirstId);
    w.I32(kLastId);
    w.Ints(&components_(kFirstId), static_cast<std::size_t>(components_.GetLength()));
    if (!WriteOut(w.Data().data(), w.Size()))
        HeaderWriteFailed("xMFile");
}

// Version, channel table and component count stay this file's own, and so do the ranges from
// column 5 on. The new extra item count changes the record length but not the size of the range
// arrays, which FitRangesToRecord can adjust.
void xMFile::CopyHeaderFrom(const xMFile& other) {
    flight_ = other.flight_;
    nLines_ = other.nLines_;
    nRecords_ = other.nRecords_;
    noiseLevel_ = other.noiseLevel_;
    extraItems_ = other.extraItems_;
    for (int i = 0; i < 5; ++i) {
        if (min_.IsValidIndex(i) && other.min_.IsValidIndex(i))
            min_(i) = other.min_(i);
        if (max_.IsValidIndex(i) && other.max_.IsValidIndex(i))
            max_(i) = other.max_(i);
    }
    components_ = other.components_;
}

// Sizes the ranges and sets the flag; their values and both counts are replaced when the next line
// is folded in. The layout must be complete before the call.
void xMFile::ResetRanges() {
    const std::int32_t n = xMFile::GetRecordLength();
    min_.ResizeBounds(0, n - 1);
    max_.ResizeBounds(0, n - 1);
    rangesReset_ = 1;
}

// Brings both ranges to bounds 0..n - 1 and carries over the columns that old and new bounds
// share. Arrays that already fit are left alone.
void xMFile::FitRangesToRecord() {
    const std::int32_t n = xMFile::GetRecordLength();
    for (FloatArray* a : {&min_, &max_}) {
        if (a->GetFirst() == 0 && a->GetLength() == n)
            continue;
        FloatArray sized(0, n - 1);
        for (std::int32_t i = 0; i < n; ++i)
            if (a->IsValidIndex(i))
                sized(i) = (*a)(i);
        *a = sized;
    }
}

void xMFile::UpdateRanges(xMLine& line) { FoldRanges(line, false); }

void xMFile::FoldRanges(const xMLine& line, bool elementwiseReset) {
    const FloatArray& lmin = line.GetMinArray();
    const FloatArray& lmax = line.GetMaxArray();
    // The first line after a reset replaces the extremes instead of being compared with leftover
    // values. Elementwise, the arrays keep their size and take as many columns as all four have;
    // otherwise they also take the line's bounds.
    if (rangesReset_) {
        if (elementwiseReset) {
            const int n = std::min({min_.GetLength(), max_.GetLength(), lmin.GetLength(), lmax.GetLength()});
            std::copy_n(lmin.GetData(), n, min_.GetData());
            std::copy_n(lmax.GetData(), n, max_.GetData());
        } else {
            min_ = lmin;
            max_ = lmax;
        }
        nLines_ = 0;
        nRecords_ = 0;
        rangesReset_ = 0;
    } else {
        const int n = std::min({min_.GetLength(), max_.GetLength(), lmin.GetLength(), lmax.GetLength()});
        float* fmin = min_.GetData();
        float* fmax = max_.GetData();
        const float* pmin = lmin.GetData();
        const float* pmax = lmax.GetData();
        for (int i = 0; i < n; ++i) {
            if (pmax[i] > fmax[i])
                fmax[i] = pmax[i];
            // The negated test is also true when either value is NaN, so a NaN minimum in the file
            // gives way to the next line's minimum.
            if (!(pmin[i] >= fmin[i]))
                fmin[i] = pmin[i];
        }
    }
    ++nLines_;
    nRecords_ += line.GetNRecords();
}

// --- line access ---

void xMFile::Rewind() {
    lineCounter_ = 0;
    xDoc::Rewind();
}

// The stored size is tried first, so the file is measured again only when the record does not fit.
// If the size is unchanged a second check could not differ, and the answer is false.
bool xMFile::CheckLineRecord(xMLine& line, std::int64_t pos) {
    if (knownSize_ >= 0 && CheckLineRecordWithin(line, pos, knownSize_))
        return true;
    // The file may have grown since its size was measured.
    const std::int64_t was = knownSize_;
    const std::int64_t size = FileSizeNow();
    return size != was && CheckLineRecordWithin(line, pos, size);
}

bool xMFile::CheckLineRecordWithin(xMLine& line, std::int64_t pos, std::int64_t size) {
    std::istream* in = GetInStream();
    if (!in || size < 0)
        return false;
    BinReader r(*in, pos, size);
    std::int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    if (!r.I32(r0) || !r.I32(r1) || !r.I32(c0) || !r.I32(c1))
        return false;
    // A line record holds rows 0..last of exactly the file's record length,
    // and its statistics and rows lie within the file.
    const std::int64_t rows = static_cast<std::int64_t>(r1) + 1;
    const std::int64_t cols = static_cast<std::int64_t>(c1) + 1;
    if (r0 != 0 || c0 != 0 || rows < 0 || cols != RecordLength64())
        return false;
    // A line made before the header was read takes the file's width now.
    if (line.GetMinArray().GetLength() != cols)
        line.SetRecordWidth(static_cast<int>(cols));
    // The line's header holds statistics per column, so its size is right only after the width has
    // been set above. With 52 columns and 20800 bytes left up to 100 rows fit; zero columns are
    // let through before the division.
    const std::int64_t left = size - pos - line.GetHeaderSize();
    return left >= 0 && (cols == 0 || rows <= left / (4 * cols));
}

bool xMFile::ReadNextLine(xMLine& line) { return StepToNextLine(line, true); }
bool xMFile::PassNextLine(xMLine& line) { return StepToNextLine(line, false); }

// One walk must use the same line object throughout: the first record is found at the stream
// position behind the header, each later one from where that line stands. The counter moves only
// after a record has been opened, and the walk ends when it reaches nLines_.
bool xMFile::StepToNextLine(xMLine& line, bool loadPage) {
    if (!IsOpen() && !OpenForInput())
        return false;
    if (TellG() == 0 && !ReadHeader())
        return false;
    if (lineCounter_ >= nLines_)
        return false;
    const std::int64_t pos = lineCounter_ > 0 ? line.MoveToNext() : TellG();
    if (pos < 0 || !CheckLineRecord(line, pos) || !line.OpenAt(pos, loadPage)) {
        kst::ReportError("xMFile::Error reading line record from file < %s >", GetFileName().data());
        return false;
    }
    ++lineCounter_;
    return true;
}

// When the number is not found the result is false, but the line object has still moved to the
// last record reached.
bool xMFile::FindLine(std::int32_t lineNumber, xMLine& line) {
    Rewind();
    // Lines passed over are read no further than their headers; the line
    // the search ends on has its first page loaded, as a walk leaves it.
    bool placed = false;
    while (StepToNextLine(line, false)) {
        placed = true;
        if (line.GetLineNumber() == lineNumber) {
            line.LoadPage(0);
            return true;
        }
    }
    if (placed)
        line.LoadPage(0);
    return false;
}

// Leaves the rows unloaded. The returned line belongs to this file object and is shared with the
// record methods below, so a later call to one of them moves it.
xMLine* xMFile::PlaceOnLine(std::int32_t lineNumber) {
    xMLine& line = CachedLine();
    Rewind();
    while (StepToNextLine(line, false))
        if (line.GetLineNumber() == lineNumber)
            return &line;
    return nullptr;
}

// The position counts from 0: position 2 passes two lines by their headers and loads the third. A
// negative position gives false.
bool xMFile::ReadLineAt(std::int32_t position, xMLine& line) {
    Rewind();
    for (std::int32_t i = 0; i < position; ++i)
        if (!StepToNextLine(line, false))
            return false;
    return position >= 0 && ReadNextLine(line);
}

xMLine& xMFile::CachedLine() {
    if (!cachedLine_)
        cachedLine_ = std::make_unique<xMLine>(this);
    return *cachedLine_;
}

std::int32_t xMFile::CountRecordsBetween(std::int32_t lineNumber, float fid1, float fid2) {
    xMLine& line = CachedLine();
    if (!FindLine(lineNumber, line))
        return 0;
    // Both end rows count and their order does not matter: rows 10 and 14 give 5, equal rows give
    // 1. A line that is not found gives 0.
    return std::abs(line.FindFid(fid2) - line.FindFid(fid1)) + 1;
}

// The matrix keeps its first row index and takes its columns from the line. For a matrix starting
// at row 1, rows 20 and 10 give rows 1..11 in ascending order.
bool xMFile::ReadRows(xMLine& line, std::int32_t r1, std::int32_t r2, FloatMatrix& m) {
    const std::int32_t lo = std::min(r1, r2);
    const std::int32_t hi = std::max(r1, r2);
    const std::int32_t first = m.GetRowFirst();
    m.ResizeBounds(first, first + (hi - lo), line.GetColFirst(), line.GetColLast());
    return ReadLineRows(line, lo, hi, m.GetData());
}

// The start is counted back from the end of the line record: with last row 99 and 52 columns, row
// 10 begins 90 x 208 = 18720 bytes before it. The reader's limit is that end, so a read cannot run
// on into the next record. The caller provides room for all rows from r1 to r2, with r1 not above
// r2.
bool xMFile::ReadLineRows(const xMLine& line, std::int32_t r1, std::int32_t r2, float* p) {
    const std::int64_t rowBytes = 4 * static_cast<std::int64_t>(line.GetNCols());
    const std::int64_t end = line.GetFileOffset() + line.GetHeaderSize() + line.GetNRows() * rowBytes;
    const std::int64_t pos = end - (line.GetRowLast() - r1 + 1) * rowBytes;
    std::istream* in = GetInStream();
    if (!in)
        return false;
    BinReader r(*in, pos, end);
    return r.Floats(p, static_cast<std::size_t>(r2 - r1 + 1) * static_cast<std::size_t>(line.GetNCols()));
}

bool xMFile::ReadRecordsBetween(std::int32_t lineNumber, float fid1, float fid2, FloatMatrix& m) {
    xMLine& line = CachedLine();
    if (!FindLine(lineNumber, line))
        return false;
    const std::int32_t r1 = line.FindFid(fid1);
    const std::int32_t r2 = line.FindFid(fid2);
    // Two fiducials that lead to the same row count as no range, and the matrix is left as it was.
    if (r1 == r2)
        return false;
    return ReadRows(line, r1, r2, m);
}

bool xMFile::ReadRecordsAround(std::int32_t lineNumber, float fid, std::int32_t count, FloatMatrix& m) {
    xMLine& line = CachedLine();
    if (!FindLine(lineNumber, line))
        return false;
    const std::int32_t c = line.FindFid(fid);
    // The window is the found row with half the count on either side, so counts 4 and 5 both ask
    // for 5 rows. It is cut at the ends of the line: row 1 with count 4 gives rows 0..3 if the
    // line starts at 0. A window of a single row, as with count 1, gives false.
    const std::int32_t h = count / 2;
    std::int32_t start = c - h;
    std::int32_t end = c + h;
    if (start <= line.GetRowFirst())
        start = line.GetRowFirst();
    if (end >= line.GetRowLast())
        end = line.GetRowLast();
    if (start >= end)
        return false;
    return ReadRows(line, start, end, m);
}
