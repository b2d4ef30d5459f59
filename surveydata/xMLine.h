// xMLine: one survey line of a multi-file, a file-backed matrix of records
// (rows) by columns whose rows live in the multi-file itself, with the
// line's number and per-column statistics in a header in front of them.
//
// Line record, little-endian (n = the record length):
//   0    int32 first row (0), int32 last row, int32 first column (0),
//        int32 last column (n - 1)
//   16   int32 line number
//   20   1024-byte line block (reserved; the spline line keeps its record
//        of smoothed pages there)
//   1044 minimum per column (int32 first, int32 last, n floats)
//   ..   maximum per column, same form
//   ..   mean per column, same form, only in files of version 14 and later
//   ..   the records, row after row, n floats each.
//
// xBufMLine writes a changed page back before another replaces it and
// takes records by row; xSplineMLine (xSplineMLine.h) smooths its pages.
#pragma once

#include "numeric/FloatFMatrix.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

class xMFile;
class xMData;

class xMLine : public FloatFMatrix {
public:
    static constexpr int kBlockSize = 1024;
    static constexpr int kFixedSize = 20 + kBlockSize;

    // A line must be made on its multi-file; without one the program ends.
    explicit xMLine(xMFile* file);
    ~xMLine() override;

    // The line header: the matrix header, the line number, the block and
    // the statistics (Write only when the document can write).
    void WriteHeader() override { Write(); }
    int ReadHeader() override { return Read(); }
    int GetHeaderSize() const override { return BinaryStoreSize(); }
    virtual void Write();
    // The line's header block in ASCII: line number, record count and the
    // fiducial, X, Y, Z and altitude ranges between rules.
    void DumpHeader(std::ostream& os) const;
    virtual int Read();
    virtual int BinaryStoreSize() const;

    // Places the line on the record at pos (header read and checked, first
    // page loaded unless loadPage is false); false when the record's
    // statistics do not match its columns.
    bool OpenAt(std::int64_t pos, bool loadPage = true);

    // Sizes the three statistics arrays to n columns, all 0.
    void SetRecordWidth(int n);
    // Folds one record into the line's statistics.
    void UpdateRanges(const FloatArray& record);
    // The fold of UpdateRanges on raw columns: n values v into the minima,
    // maxima and means of k records before (values equal to *dummy skipped
    // when there is one); wide takes the machine's wider vectors when it
    // has them, with the same bits.
    static void FoldRecordValues(const float* v, float* mn, float* mx, float* me, int n, float k,
                                 const float* dummy, bool wide = true);
    // 1: the next folded record starts the statistics afresh.
    void SetState(std::int16_t state) { rangesInit_ = state; }
    // A value that the statistics skip.
    void SetDummyValue(float v);
    void SetMissingValue(float v) { SetDummyValue(v); }
    const float* GetDummyValue() const { return dummy_.get(); }

    std::int32_t GetLineNumber() const { return lineNumber_; }
    xMLine& SetLineNumber(std::int32_t n) {
        lineNumber_ = n;
        return *this;
    }
    // The line number as text.
    RWCString GetLineNumberText() const;
    std::int32_t GetNRecords() const { return GetNRows(); }
    xMFile* GetMData() const { return file_; }
    const FloatArray& GetMinArray() const { return min_; }
    const FloatArray& GetMaxArray() const { return max_; }
    const FloatArray& GetMeanArray() const { return mean_; }
    const FloatArray& GetColumnMinima() const { return min_; }
    const FloatArray& GetColumnMaxima() const { return max_; }
    std::int32_t GetRecordsFolded() const { return folded_; }

    // Statistics: columns 0 fiducial, 1 X, 2 Y, 3 Z, 4 altitude, 5 distance.
    float GetMinFid() const { return StatOf(min_, 0); }
    float GetMaxFid() const { return StatOf(max_, 0); }
    float GetMinX() const { return StatOf(min_, 1); }
    float GetMaxX() const { return StatOf(max_, 1); }
    float GetMinY() const { return StatOf(min_, 2); }
    float GetMaxY() const { return StatOf(max_, 2); }
    float GetMinZ() const { return StatOf(min_, 3); }
    float GetMaxZ() const { return StatOf(max_, 3); }
    float GetMinAltitude() const { return StatOf(min_, 4); }
    float GetMaxAltitude() const { return StatOf(max_, 4); }
    float GetMinDistance() const { return StatOf(min_, 5); }
    float GetStatValue5() const { return StatOf(max_, 5); }

    // Values of the first and last record (0 for an empty line).
    float GetFirstFid() { return EdgeValue(true, 0); }
    float GetLastFid() { return EdgeValue(false, 0); }
    float GetFirstX() { return EdgeValue(true, 1); }
    float GetFirstY() { return EdgeValue(true, 2); }
    float GetLastX() { return EdgeValue(false, 1); }
    float GetLastY() { return EdgeValue(false, 2); }

    // Largest line maximum / smallest line minimum over a component's
    // channel columns (first column and count from the survey data file).
    float GetComponentMax(std::int32_t id) const;
    float GetComponentMin(std::int32_t id) const;
    // The same over a block of columns (a conductivity file's block of a
    // component: its start and width).
    float GetComponentMax(std::int32_t blockStart, std::int32_t blockWidth) const {
        return MaxOfMaxima(blockStart, blockStart + blockWidth - 1);
    }
    float GetComponentMin(std::int32_t blockStart, std::int32_t blockWidth) const {
        return MinOfMinima(blockStart, blockStart + blockWidth - 1);
    }
    // Over the inclusive column range of the maximum or minimum array.
    float MaxOfMaxima(int firstColumn, int lastColumn) const;
    float MinOfMinima(int firstColumn, int lastColumn) const;

    // Row searches: the row that closes the first bracket holding fid (0
    // outside the line's fiducial range); the row nearest to a value of a
    // column; the row holding exactly fid.
    std::int32_t FindFid(float fid);
    std::int32_t FindNearest(float value, int column);
    std::int32_t FindFidExact(float fid);

    // Column 5 becomes every record's distance from the first record.
    void ComputeDistances();

    // The row for reading, or null outside the line. Reading never writes
    // a page back; walking on from the page in memory loads the next page
    // whole.
    virtual FloatArray* RowAt(std::int32_t row) {
        // A row of the page in memory costs no call.
        return InWindow(row) ? &ViewAt(row - firstRow_) : RowOutsidePage(row);
    }

protected:
    static float StatOf(const FloatArray& a, int i) { return a.IsValidIndex(i) ? a(i) : 0.0f; }
    float EdgeValue(bool first, int column);
    // Walks a monotonic column from the interpolated guess towards value.
    // Answers false with row already the answer (an edge of the line), or
    // true with row the first record past value, step the walk's direction
    // and before/at the column's values behind and at row.
    bool WalkTowards(float value, int column, std::int32_t& row, std::int32_t& step, float& before,
                     float& at);
    // Whether the line record stores the mean array (files of version 14
    // and later); the spline line stores none.
    virtual bool StoresMean() const;
    float ValueAt(std::int32_t row, int column);
    // RowAt for a row outside the page in memory.
    FloatArray* RowOutsidePage(std::int32_t row);
    // Writes the line number, the block and the statistics behind the
    // matrix header.
    void WriteStatistics(const char* block);
    // Reads them; false when the statistics do not match the line's
    // columns or the file ends.
    bool ReadStatistics(char* block);

    std::int32_t lineNumber_ = 0;
    FloatArray min_;
    FloatArray max_;
    FloatArray mean_;
    std::int32_t folded_ = 0;
    xMFile* file_ = nullptr;
    std::unique_ptr<float> dummy_;
    char block_[kBlockSize] = {};
    std::int16_t rangesInit_ = 1;
    // The last Read found statistics that do not match the record.
    bool readFailed_ = false;
};

// A line whose changed pages are written back to the file and which takes
// records by row.
class xBufMLine : public xMLine {
public:
    // Model notifications that carry a row index and a record.
    static constexpr long kRecordSetEvent = 20205;
    static constexpr long kRecordGetEvent = 20206;
    // Model notification that sets one cell: a table-cell value names the
    // row and column and holds the number.
    static constexpr long kCellSetEvent = 20201;

    explicit xBufMLine(xMFile* file);

    // Row access: a row outside the page in memory first writes the page
    // back, then loads the page that holds it.
    using xMLine::operator[];
    using xMLine::operator();
    FloatArray& operator[](int row) override;
    FloatArray& GetRowView(int row) override;
    float& operator()(int row, int column) override;
    FloatArray* GetRow(int row) override;
    FloatArray* GetRowReadOnly(int row) override;
    void Rewind() override;
    // Pages start at whole multiples of the page size from the first row.
    void LoadPage(int row) override;

    // A row inside the line is replaced, the row after the last is
    // appended, any other row is ignored; an accepted record is folded into
    // the statistics.
    virtual void SetRecord(std::int32_t row, const FloatArray& record);
    // Copies a row inside the line into record; nothing otherwise.
    virtual void GetRecord(std::int32_t row, FloatArray& record);
    // Sets one cell inside the line; ignores any other.
    void SetCell(std::int32_t row, std::int32_t column, float value);
    // By model notification (first argument 0): 20201 with a table-cell
    // value stores its number in its row and column (SetCell, so a cell
    // outside the line is ignored); 20205 with a row value (row index and
    // record) calls SetRecord, 20206 GetRecord; every other notification
    // goes to the base.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    FloatArray* RowAt(std::int32_t row) override;
    float GetPageIndex() const { return pageIndex_; }

protected:
    // Runs after every page load; nothing here.
    virtual void AfterLoad() {}
    // Writes the page back and loads the one holding row when it is not in
    // memory.
    void EnsureRow(int row);

    float pageIndex_ = 0.0f;
};
