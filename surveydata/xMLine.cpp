/*
 * Keeps one survey line's running statistics, its header in the file and access to its paged rows.
 * Read takes the matrix header first, then the line number, the block and the statistics arrays
 * behind it; a failure is noted in readFailed_, which OpenAt clears beforehand and answers from.
 * UpdateRanges folds records in one at a time, and the searches guess a row by interpolation and
 * walk on from there. xBufMLine adds editing: it writes the loaded page back before it loads
 * another for a row outside it.
 */
#include "surveydata/xMLine.h"

#include "numeric/xBCVSpline.h"
#include "core/xDoc.h"
#include "surveydata/BinaryIO.h"
#include "surveydata/xMData.h"
#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>

using kst::bin::BinReader;
using kst::bin::BinWriter;

namespace {

// Puts a guess for a row within first..last; a guess that is not a number
// (equal or damaged fiducials) becomes the first row.
std::int32_t ClampRow(double g, std::int32_t first, std::int32_t last) {
    // Written as a negated comparison so that a NaN lands here too; converting a NaN to an integer
    // below would be undefined.
    if (!(g >= first))
        return first;
    if (g > last)
        return last;
    return static_cast<std::int32_t>(g);
}

// Folds one record of n values into the line's minima, maxima and means
// (see xMLine::UpdateRanges), the k records before it folded. Written once
// and compiled for the base machine and for AVX2, whose wider vectors give
// each column the same operations: a comparison, a product, a sum and a
// quotient, each rounded alone (no fused multiply-add).
template <bool kSkipDummy>
[[gnu::always_inline]] inline void FoldRecord(const float* __restrict v, float* __restrict mn, float* __restrict mx,
                                              float* __restrict me, int n, float k, float d) {
    if constexpr (kSkipDummy) {
        // Values equal to the dummy are skipped; the mean is still weighted
        // by every record folded. Each column's new values are chosen
        // rather than branched to, so this loop vectorises too.
        for (int i = 0; i < n; ++i) {
            const float x = v[i];
            const bool take = !(x == d);
            const float a = mx[i], b = mn[i], m = me[i];
            const float mean = (k * m + x) / (k + 1);
            // A maximum that still holds the dummy, copied in with the first record, gives way to
            // the first real value even when that is smaller. With dummy 9999, a column that reads
            // 9999 and then 5 gets maximum 5. The single & and | evaluate both sides and so avoid
            // branches.
            mx[i] = (take & ((a == d) | (x > a))) ? x : a;
            mn[i] = (take & ((b == d) | !(x >= b))) ? x : b;
            me[i] = take ? mean : m;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const float x = v[i];
            mx[i] = x > mx[i] ? x : mx[i];
            // Not the same as x < mn[i]: when either side is NaN the negated test takes x, so a
            // NaN minimum is replaced by the next value.
            mn[i] = !(x >= mn[i]) ? x : mn[i];
            // Running mean from the old mean and the count k before this record: k = 3, mean 2 and
            // x = 6 give (6 + 6) / 4 = 3.
            me[i] = (k * me[i] + x) / (k + 1);
        }
    }
}

void FoldRecordBase(const float* v, float* mn, float* mx, float* me, int n, float k, const float* dummy) {
    if (dummy)
        FoldRecord<true>(v, mn, mx, me, n, k, *dummy);
    else
        FoldRecord<false>(v, mn, mx, me, n, k, 0.0f);
}

#if defined(__x86_64__)
// The template is forced inline, so its loop is compiled here with AVX2 enabled. Call it only
// after the processor check in FoldRecordValues; without AVX2 the instructions would fault.
__attribute__((target("avx2"))) void FoldRecordAvx2(const float* v, float* mn, float* mx, float* me, int n, float k,
                                                    const float* dummy) {
    if (dummy)
        FoldRecord<true>(v, mn, mx, me, n, k, *dummy);
    else
        FoldRecord<false>(v, mn, mx, me, n, k, 0.0f);
}
#endif

} // namespace

void xMLine::FoldRecordValues(const float* v, float* mn, float* mx, float* me, int n, float k, const float* dummy,
                              bool wide) {
#if defined(__x86_64__)
    // Asked once per process, since this runs for every record folded. With wide false the base
    // version runs on any processor.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (wide && avx2) {
        FoldRecordAvx2(v, mn, mx, me, n, k, dummy);
        return;
    }
#endif
    (void)wide;
    FoldRecordBase(v, mn, mx, me, n, k, dummy);
}

// Sizes the statistics to the file's record length as it stands now, so the file's layout has to
// be settled before a line is built on it.
xMLine::xMLine(xMFile* file) : FloatFMatrix(file), file_(file) {
    if (!file)
        kst::ReportFatal("XVT-Power++ Error: #%ld, File:%s, Line:%d", 2500L, "xmline", __LINE__);
    SetRecordWidth(file->xMFile::GetRecordLength());
}

xMLine::~xMLine() = default;

void xMLine::SetRecordWidth(int n) {
    min_.ResizeBounds(0, n - 1);
    max_.ResizeBounds(0, n - 1);
    mean_.ResizeBounds(0, n - 1);
}

void xMLine::SetDummyValue(float v) {
    if (!dummy_)
        dummy_ = std::make_unique<float>();
    *dummy_ = v;
}

RWCString xMLine::GetLineNumberText() const { return RWCString(std::to_string(lineNumber_).c_str()); }

// Below version 14 the mean lives in memory only: it is neither written nor read, and reading a
// line leaves mean_ as it was. BinaryStoreSize, WriteStatistics and ReadStatistics all have to
// follow this one test.
bool xMLine::StoresMean() const { return file_->GetVersion() >= 14; }

int xMLine::BinaryStoreSize() const {
    return kFixedSize + min_.GetBinarySize(true) + max_.GetBinarySize(true) +
           (StoresMean() ? mean_.GetBinarySize(true) : 0);
}

// --- line header ---

void xMLine::WriteStatistics(const char* block) {
    // Collected in memory first, then handed to the document in one write. The order is the one
    // ReadStatistics expects, with the optional mean last so that leaving it out shifts nothing
    // before it.
    BinWriter w;
    w.I32(lineNumber_);
    w.Bytes(block, kBlockSize);
    for (const FloatArray* a : {&min_, &max_, &mean_}) {
        if (a == &mean_ && !StoresMean())
            break;
        w.I32(a->GetFirst());
        w.I32(a->GetLast());
        w.Floats(a->GetData(), static_cast<std::size_t>(a->GetLength()));
    }
    doc_->WriteBytes(w.Data().data(), w.Size());
}

void xMLine::Write() {
    if (!doc_ || !doc_->CanWrite())
        return;
    FloatFMatrix::WriteHeader();
    WriteStatistics(block_);
}

bool xMLine::ReadStatistics(char* block) {
    std::istream* in = doc_ ? doc_->GetInStream() : nullptr;
    const std::int64_t size = file_->KnownFileSize(fileOffset_ + BinaryStoreSize());
    if (!in || size < 0)
        return false;
    // The statistics begin 16 bytes into the line record, behind the matrix header.
    BinReader r(*in, fileOffset_ + 16, size);
    std::int32_t number = 0;
    r.I32(number);
    r.Bytes(block, kBlockSize);
    // Each statistics array covers exactly the line's columns.
    for (FloatArray* a : {&min_, &max_, &mean_}) {
        if (a == &mean_ && !StoresMean())
            break;
        std::int32_t first = 0, last = 0;
        // For a line of 40 columns only the bounds 0..39 pass. ncols_ must therefore be current,
        // which is why Read takes the matrix header first.
        if (!r.Bounds(first, last) || first != 0 || last != ncols_ - 1)
            return false;
        if (a->GetFirst() != first || a->GetLast() != last)
            a->ResizeBounds(first, last);
        r.Floats(a->GetData(), static_cast<std::size_t>(a->GetLength()));
    }
    if (!r.ok())
        return false;
    // The number is taken over only after a complete read. The block and the arrays are filled in
    // place, so after a failure they may hold a mixture of old and new values.
    lineNumber_ = number;
    return true;
}

int xMLine::Read() {
    const int pages = FloatFMatrix::ReadHeader();
    // The return value is already used for the result of the matrix header, so a failure travels
    // through the flag instead.
    if (!ReadStatistics(block_))
        readFailed_ = true;
    return pages;
}

bool xMLine::OpenAt(std::int64_t pos, bool loadPage) {
    // Cleared first, or a bad line met earlier would make this one count as failed.
    readFailed_ = false;
    if (loadPage)
        Open(pos, 0);
    else
        PlaceAt(pos, 0);
    return !readFailed_;
}

// --- statistics ---

void xMLine::UpdateRanges(const FloatArray& record) {
    // The first record becomes minimum, maximum and mean alike, so no artificial start values are
    // needed. A column reading 4, 8, 6 then goes through the means 4, (1 * 4 + 8) / 2 = 6 and (2 *
    // 6 + 6) / 3 = 6.
    if (rangesInit_) {
        min_ = record;
        max_ = record;
        mean_ = record;
        folded_ = 1;
        rangesInit_ = 0;
        return;
    }
    // The shortest array sets the count, so a record narrower or wider than the statistics is
    // never read or written past its end.
    const int n = std::min({record.GetLength(), min_.GetLength(), max_.GetLength(), mean_.GetLength()});
    // Distinct arrays (the record is never one of the statistics), so the
    // fold runs on whole vectors of columns.
    FoldRecordValues(record.GetData(), min_.GetData(), max_.GetData(), mean_.GetData(), n,
                     static_cast<float>(folded_), dummy_.get());
    ++folded_;
}

float xMLine::MaxOfMaxima(int firstColumn, int lastColumn) const {
    // Starting from the first column instead of 0 keeps the result right when all maxima are
    // negative: -5 and -2 give -2.
    float m = StatOf(max_, firstColumn);
    for (int c = firstColumn + 1; c <= lastColumn; ++c)
        if (StatOf(max_, c) > m)
            m = StatOf(max_, c);
    return m;
}

float xMLine::MinOfMinima(int firstColumn, int lastColumn) const {
    float m = StatOf(min_, firstColumn);
    for (int c = firstColumn + 1; c <= lastColumn; ++c)
        if (StatOf(min_, c) < m)
            m = StatOf(min_, c);
    return m;
}

float xMLine::GetComponentMax(std::int32_t id) const {
    const auto* data = dynamic_cast<const xMData*>(file_);
    if (!data)
        return 0.0f;
    // The last column is inclusive: a first channel of 10 with 4 channels covers columns 10..13. A
    // file that is not an xMData has no such columns and answers 0 above.
    const std::int32_t first = data->GetFirstChannel(id);
    return MaxOfMaxima(first, first + data->GetNumberOfChannels(id) - 1);
}

float xMLine::GetComponentMin(std::int32_t id) const {
    const auto* data = dynamic_cast<const xMData*>(file_);
    if (!data)
        return 0.0f;
    const std::int32_t first = data->GetFirstChannel(id);
    return MinOfMinima(first, first + data->GetNumberOfChannels(id) - 1);
}

// --- rows ---

FloatArray* xMLine::RowOutsidePage(std::int32_t row) {
    if (row < fileFirstRow_ || row > fileLastRow_)
        return nullptr;
    PageIn(row, false);
    // The qualified call goes to the plain matrix, past any override, because the page has just
    // been brought in.
    return &FloatMatrix::GetRowView(row);
}

float xMLine::ValueAt(std::int32_t row, int column) {
    FloatArray* r = RowAt(row);
    // A missing row or column reads as 0, which a caller cannot tell from a stored 0.
    return r && r->IsValidIndex(column) ? (*r)(column) : 0.0f;
}

float xMLine::EdgeValue(bool first, int column) {
    if (GetNRows() <= 0)
        return 0.0f;
    return ValueAt(first ? GetRowFirst() : GetRowLast(), column);
}

// Finds two neighbouring rows whose values enclose value. On true, h belongs to row r - s and h2
// to row r. On false the walk left the line, r is the end row it passed, and h2 may never have
// been set, so callers must not use it.
bool xMLine::WalkTowards(float value, int column, std::int32_t& r, std::int32_t& s, float& h,
                         float& h2) {
    const std::int32_t first = GetRowFirst();
    const std::int32_t last = GetRowLast();
    const float f0 = ValueAt(first, column);
    const float fN = ValueAt(last, column);
    const std::int32_t g =
        fN == f0 ? first : ClampRow(static_cast<double>(last) * (value - f0) / (fN - f0), first, last);
    h = ValueAt(g, column);
    // The sign of the column's overall trend is multiplied in, so falling columns work too: from
    // 10 down to 2, looking for 4 with 6 at the guess, (4 - 6) * (2 - 10) = 16 steps forward.
    s = (value - h) * (fN - f0) >= 0 ? 1 : -1;
    r = g + s;
    for (;;) {
        if (r > last) {
            r = last;
            return false;
        }
        if (r < first) {
            r = first;
            return false;
        }
        h2 = ValueAt(r, column);
        // Not negative exactly when value lies between the two or equals one of them: 20 and 30
        // around 25 give 5 * 5.
        if ((value - h) * (h2 - value) >= 0)
            return true;
        h = h2;
        r += s;
    }
}

// Answers the far row of the enclosing pair, or 0 when fid is outside the line's range or the line
// is empty. With 10, 20, 30, 40 on rows 1..4 and fid 25, the guess is 4 * 15 / 30 = 2 and the
// answer row 3.
std::int32_t xMLine::FindFid(float fid) {
    if (fid > GetMaxFid() || fid < GetMinFid() || GetRowLast() < GetRowFirst())
        return 0;
    std::int32_t r, s;
    float h, h2;
    WalkTowards(fid, 0, r, s, h, h2);
    return r;
}

std::int32_t xMLine::FindNearest(float value, int column) {
    if (GetRowLast() < GetRowFirst())
        return 0;
    std::int32_t r, s;
    float h, h2;
    if (!WalkTowards(value, column, r, s, h, h2))
        return r;
    // A tie goes to the row reached last. With 10, 20, 30, 40 on rows 1..4, the value 22 is
    // enclosed by rows 2 and 3 and gives row 2, as 2 < 8.
    return std::fabs(value - h) < std::fabs(h2 - value) ? r - s : r;
}

std::int32_t xMLine::FindFidExact(float fid) {
    if (fid > GetMaxFid() || fid < GetMinFid())
        return 0;
    const std::int32_t first = GetRowFirst();
    const std::int32_t last = GetRowLast();
    if (last < first)
        return 0;
    const float f0 = ValueAt(first, 0);
    const float fN = ValueAt(last, 0);
    std::int32_t r = fN == f0 ? first : ClampRow(static_cast<double>(last) * (fid - f0) / (fN - f0), first, last);
    const std::int32_t s = (fid - ValueAt(r, 0)) * (fN - f0) >= 0 ? 1 : -1;
    // Only an equal value stops this walk. A fiducial lying between two records is passed over,
    // and the answer is then the end row in the walking direction.
    while (ValueAt(r, 0) != fid) {
        r += s;
        if (r > last)
            return last;
        if (r < first)
            return first;
    }
    return r;
}

void xMLine::ComputeDistances() {
    if (GetNRows() <= 0 || ncols_ < 6)
        return;
    // Distances are straight lines from the first record, not sums along the track: offsets 3 and
    // 4 give 5. The origin is fetched before Rewind because ValueAt may itself change the page.
    const float x0 = ValueAt(GetRowFirst(), 1);
    const float y0 = ValueAt(GetRowFirst(), 2);
    Rewind();
    while (NextPage()) {
        for (std::int32_t r = firstRow_; r <= lastRow_; ++r) {
            // Rows are addressed from the page's start: with 40 columns and a page starting at row
            // 101, row 103 begins at float 80.
            float* row = data_ + static_cast<std::ptrdiff_t>(r - firstRow_) * ncols_;
            const float dx = row[1] - x0;
            const float dy = row[2] - y0;
            row[5] = std::sqrt(dx * dx + dy * dy);
        }
    }
    // The distances were set in the page buffer, so the page still held after the walk has to be
    // written out.
    WritePage();
}

// --- xBufMLine ---

xBufMLine::xBufMLine(xMFile* file) : xMLine(file) {}

// The write must come before the load, which reuses the window, or changes to the current page
// would be lost. A line of a single page never needs either.
void xBufMLine::EnsureRow(int row) {
    if (pageCount_ > 1 && !InWindow(row)) {
        WritePage();
        LoadPage(row);
    }
}

// The reference points into the loaded page, so use it before asking for a row on another page.
FloatArray& xBufMLine::operator[](int row) {
    EnsureRow(row);
    return FloatMatrix::operator[](row);
}

FloatArray& xBufMLine::GetRowView(int row) {
    EnsureRow(row);
    return FloatMatrix::GetRowView(row);
}

float& xBufMLine::operator()(int row, int column) {
    EnsureRow(row);
    return FloatMatrix::operator()(row, column);
}

FloatArray* xBufMLine::GetRow(int row) {
    if (row < fileFirstRow_ || row > fileLastRow_)
        return nullptr;
    EnsureRow(row);
    return FloatMatrix::GetRow(row);
}

// Reading takes the same path as editing, so it too can write out the current page and load
// another.
FloatArray* xBufMLine::GetRowReadOnly(int row) { return GetRow(row); }

FloatArray* xBufMLine::RowAt(std::int32_t row) { return GetRow(row); }

void xBufMLine::LoadPage(int row) {
    // Pages lie on a fixed grid from the first row: with first row 1 and 100 rows a page, row 250
    // gives index 249 / 100 = 2 and a page starting at row 201.
    const int index = pageSize_ > 0 ? (row - fileFirstRow_) / pageSize_ : 0;
    pageIndex_ = static_cast<float>(index);
    FloatFMatrix::LoadPage(fileFirstRow_ + pageSize_ * index);
    AfterLoad();
}

void xBufMLine::Rewind() {
    pageIndex_ = 0.0f;
    FloatFMatrix::Rewind();
    AfterLoad();
}

void xBufMLine::SetRecord(std::int32_t row, const FloatArray& record) {
    if (row >= fileFirstRow_ && row <= fileLastRow_) {
        FloatArray& dest = (*this)[row];
        // Copies only the columns both have; further columns of the row keep their values.
        std::copy_n(record.GetData(), std::min(dest.GetLength(), record.GetLength()), dest.GetData());
    } else if (row == fileLastRow_ + 1) {
        AppendRow(&record);
    } else {
        // A row beyond the next free one is ignored, and returning here keeps its values out of
        // the statistics.
        return;
    }
    UpdateRanges(record);
}

void xBufMLine::GetRecord(std::int32_t row, FloatArray& record) {
    if (row >= fileFirstRow_ && row <= fileLastRow_)
        record = (*this)[row];
}

// Cells outside the line are ignored. Unlike SetRecord, this does not fold the value into the
// statistics.
void xBufMLine::SetCell(std::int32_t row, std::int32_t column, float value) {
    if (row < fileFirstRow_ || row > fileLastRow_ || column < firstCol_ || column > lastCol_)
        return;
    (*this)(row, column) = value;
}

BOOLEAN xBufMLine::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // A cell event counts as handled even when SetCell ignores its position.
    if (controllerId == 0 && event == kCellSetEvent && PPCanCast<CTdiCellValue>(value)) {
        const auto* cell = static_cast<const CTdiCellValue*>(value);
        SetCell(cell->GetRow(), cell->GetColumn(), cell->ToFloat());
        return TRUE;
    }
    if (controllerId == 0 && (event == kRecordSetEvent || event == kRecordGetEvent)) {
        // A value of another type, or one without a row array, falls through to the base class.
        // For a get event the array is the caller's and is left untouched when the row is outside
        // the line.
        auto* rv = dynamic_cast<xTdiMatrixRowValue*>(value);
        if (rv && rv->GetRow()) {
            if (event == kRecordSetEvent)
                SetRecord(static_cast<std::int32_t>(rv->ToLong()), *rv->GetRow());
            else
                GetRecord(static_cast<std::int32_t>(rv->ToLong()), *rv->GetRow());
            return TRUE;
        }
    }
    return xMLine::DoUpdateModel(controllerId, event, value);
}
