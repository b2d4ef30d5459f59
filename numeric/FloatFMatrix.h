// FloatFMatrix: a float matrix whose rows live in a binary file, of which
// one page of consecutive rows is held in memory. The page is an ordinary
// FloatMatrix buffer (row views and all), so every FloatMatrix operation on
// the buffer works on the current page; the inherited row range is the
// page window, in row indices of the whole matrix.
//
// File form of one matrix, at its file offset (little-endian):
//   0   int32 first row (always 0), int32 last row,
//       int32 first column, int32 last column
//   16  the header extension of a derived class (GetHeaderSize() in all)
//   ..  the rows, row r at offset + header size + r * columns * 4.
// Several matrices may follow one another in one file; MoveToNext gives the
// header position of the next.
//
// The matrix works on a file document owned by the caller, or on a file of
// its own: a named file, or a temporary file created safely (unique name,
// exclusive creation, owner-only access) and removed on destruction.
// Failing to create a file of its own ends the program with a message, so
// rows are never written into nothing.
//
// Unless a page size is given, a page holds about kPageBytes of rows for
// the matrix's width, so a walk through the rows reads and writes the file
// in large blocks.
//
// Its source is built into kst_numeric_file, which links the document layer.
#pragma once

#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <cstdint>
#include <memory>

class xDoc;

class FloatFMatrix : public FloatMatrix {
public:
    // The bytes of rows a page holds when no page size is given.
    static constexpr int kPageBytes = 1 << 20;
    // Rows of a page of about kPageBytes for cols columns (at least 2).
    static int PageRowsFor(int cols);

    // On the caller's document; nothing is read or written until Open or
    // Create.
    explicit FloatFMatrix(xDoc* doc);
    // On the caller's document: a new rows x cols matrix at the document's
    // current position, zero-filled in the file.
    FloatFMatrix(xDoc* doc, int pageSize, int rows, int cols);
    // In a file of its own: the named file (replaced when it exists), or a
    // temporary file when fileName is null.
    FloatFMatrix(int pageSize, int rows, int cols, const char* fileName);
    // A copy of every row of src in a file of its own.
    FloatFMatrix(const FloatFMatrix& src, const char* fileName);
    FloatFMatrix(const FloatFMatrix& src) : FloatFMatrix(src, nullptr) {}
    ~FloatFMatrix() override;
    // Not supported: posts an error and leaves the matrix unchanged.
    FloatFMatrix& operator=(const FloatFMatrix& other);

    // --- placing a matrix in the file ---
    // A new matrix (rows or cols not 0: header written, zero-filled) or the
    // existing one at offset (header read, first page loaded). A page size
    // of 0 keeps the current one (none given: chosen from the width); below
    // 2 becomes 2.
    void Init(std::int64_t offset, int pageSize, int rows, int cols);
    // The matrix already in the file at offset; its first page is loaded.
    void Open(std::int64_t offset, int pageSize);
    // Starts a new matrix: header written; zero-filled unless pageSize is 0
    // (the usual call, followed by AppendRow for every record and Flush).
    void Create(std::int64_t offset, int cols, int rows, int pageSize);
    // Advances to the header position of the next matrix in the file.
    std::int64_t MoveToNext();
    // Takes the row and column ranges of other (no file access).
    void SetShapeLike(const FloatMatrix& other);

    // --- own virtual operations ---
    // Null outside the rows; loads a page holding the row (see PageIn)
    // without writing the current one back.
    virtual FloatArray* GetRowReadOnly(int row) {
        // A row of the page in memory costs no call.
        return InWindow(row) ? &ViewAt(row - firstRow_) : RowReadOnlyOutsidePage(row);
    }
    // The whole matrix on standard output, page by page.
    virtual void Dump();
    using FloatMatrix::Dump;
    // Page iterator to 0; loads the first page when it is not in memory.
    virtual void Rewind();
    // Takes effect at the next Init, Open or Create; 0 chooses the page
    // size from the width again.
    virtual void SetPageSize(int n) { pendingPageSize_ = n; }
    virtual void WriteHeader();
    // Reads the header; answers the page count.
    virtual int ReadHeader();
    virtual int GetHeaderSize() const { return 16; }
    // Loads the page starting at startRow, moved to lie inside the matrix.
    virtual void LoadPage(int startRow);

    // --- FloatMatrix operations over the whole file matrix ---
    void Fill(float value) override;
    FloatArray& GetRowView(int row) override;
    FloatArray& operator[](int row) override;
    const FloatArray& operator[](int row) const override;
    float& operator()(int row, int col) override;
    const float& operator()(int row, int col) const override;
    FloatArray* GetRow(int row) override;
    void AppendRow(const FloatArray* row = nullptr) override;
    int GetNRows() const override { return totalRows_; }
    int GetRowFirst() const override { return fileFirstRow_; }
    int GetRowLast() const override { return fileLastRow_; }
    float GetMin(const float* dummy = nullptr) const override;
    float GetMax(const float* dummy = nullptr) const override;
    float GetColumnMin(int j, const float* dummy = nullptr) const override;
    float GetColumnMax(int j, const float* dummy = nullptr) const override;
    float GetColumnsMin(int j1, int j2, const float* dummy = nullptr) const override;
    float GetColumnsMax(int j1, int j2, const float* dummy = nullptr) const override;
    FloatFMatrix& operator+=(float v);
    FloatFMatrix& operator-=(float v);
    FloatFMatrix& operator*=(float v);
    FloatFMatrix& operator/=(float v);
    // Reverses the order of the rows in place, through a temporary copy.
    void ReverseRows();

    // --- paging ---
    // End the program for a row or column outside the matrix.
    void CheckRow(int row) const;
    void CheckColumn(int col) const;
    // The window first..last, clamped to the rows and to one page.
    void SetWindow(int first, int last);
    // Sets the window and reads its rows.
    void LoadRows(int first, int last);
    // Writes the window back (when the document can write).
    void WritePage();
    // The page iterator: true while there is a page to process.
    bool NextPage();
    // The page and the header written, the output flushed.
    void Flush();
    int CountPages() const;

    int GetPageSize() const { return pageSize_; }
    int GetPageCount() const { return pageCount_; }
    std::int64_t GetFileOffset() const { return fileOffset_; }
    xDoc* GetDocument() const { return doc_; }
    // The file this matrix created, empty on a caller's document.
    RWCString GetOwnFileName() const { return fileName_ ? *fileName_ : RWCString(); }
    bool IsTemporary() const { return temporary_ != 0; }

protected:
    bool InWindow(int row) const { return row >= firstRow_ && row <= lastRow_; }
    // File position of a row.
    std::int64_t RowPosition(int row) const {
        return fileOffset_ + GetHeaderSize() + std::int64_t(row) * ncols_ * 4;
    }
    // Writes the current page back (when asked) and loads a page holding
    // row: a step just past the window continues the walk with the page
    // that starts (or, backwards, ends) at row, so a walk reads every row
    // once; a jump loads the page centred on row.
    void PageIn(int row, bool writeBack);
    // GetRowReadOnly for a row outside the page in memory.
    FloatArray* RowReadOnlyOutsidePage(int row);
    // Open without loading a page: the header read and the page buffer
    // sized, the window empty.
    void PlaceAt(std::int64_t offset, int pageSize);

    std::int32_t totalRows_ = 0;
    std::int32_t fileFirstRow_ = 0;
    std::int32_t fileLastRow_ = -1;
    std::int32_t pageIter_ = 0;
    std::int32_t pageCount_ = 0;
    std::int32_t pageSize_ = 2;
    std::int64_t fileOffset_ = 0;
    xDoc* doc_ = nullptr;

private:
    // The file of its own: created (fatal on failure) and opened.
    void CreateOwnFile(const char* fileName);
    // Takes a requested page size (0: keep the pending one) and answers
    // the page size for cols columns.
    int TakePageSize(int requested, int cols);
    // A page buffer of pageSize_ rows by cols columns; the one in memory is
    // kept when it already has that shape.
    void SizePageBuffer(int rows, int cols);
    // Positions the input (or output) at pos unless it is already there.
    void PlaceInput(std::int64_t pos);
    template <class Better, class PageResult, class Start>
    float CombinePages(const float* dummy, Better better, PageResult page, Start start) const;

    std::int32_t pendingPageSize_ = 0;   // 0: from the width
    std::unique_ptr<RWCString> fileName_;
    std::unique_ptr<xDoc> ownDoc_;
    std::int16_t temporary_ = 0;
    std::int16_t owner_ = 0;
};
