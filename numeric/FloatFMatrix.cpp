#include "numeric/FloatFMatrix.h"

#include "core/xDoc.h"
#include "core/xReport.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {
void WriteInt(std::ostream& os, std::int32_t v) { os.write(reinterpret_cast<const char*>(&v), 4); }
void ReadInt(std::istream& is, std::int32_t& v) {
    std::int32_t t = v;
    if (is.read(reinterpret_cast<char*>(&t), 4)) v = t;
}
} // namespace

FloatFMatrix::FloatFMatrix(xDoc* doc) : FloatMatrix(1, 1), doc_(doc) { SetRowRange(0, -1); }

FloatFMatrix::FloatFMatrix(xDoc* doc, int pageSize, int rows, int cols)
    : FloatMatrix(pageSize, cols), doc_(doc) {
    Init(doc ? std::max<long>(0, doc->TellP()) : 0, pageSize, rows, cols);
}

FloatFMatrix::FloatFMatrix(int pageSize, int rows, int cols, const char* fileName)
    : FloatMatrix(1, 1) {
    CreateOwnFile(fileName);
    Init(std::max<long>(0, doc_->TellP()), pageSize, rows, cols);
}

FloatFMatrix::FloatFMatrix(const FloatFMatrix& src, const char* fileName) : FloatMatrix(1, 1) {
    CreateOwnFile(fileName);
    Init(std::max<long>(0, doc_->TellP()), src.pageSize_, src.totalRows_, src.ncols_);
    auto& from = const_cast<FloatFMatrix&>(src);
    for (int r = src.fileFirstRow_; r <= src.fileLastRow_; ++r) (*this)[r] = from[r];
}

FloatFMatrix::~FloatFMatrix() {
    if (fileName_) {
        doc_->Close();
        if (temporary_ && std::remove(fileName_->data()) != 0)
            kst::ReportWarning("%s", "FloatFMatrix: Unable to delete temporary file!");
    }
    // ownDoc_ and fileName_ go with the object when it created them.
}

FloatFMatrix& FloatFMatrix::operator=(const FloatFMatrix&) {
    kst::ReportError("%s", "FloatFMatrix: operator= called - Not implemented!");
    return *this;
}

// A temporary file gets a unique name in the system's temporary folder and
// is created exclusively, readable and writable by this user only, so no
// other process can pre-empt or share it; a named file is created or
// emptied. Either way a file that cannot be created ends the program rather
// than letting every write go nowhere.
void FloatFMatrix::CreateOwnFile(const char* fileName) {
    ownDoc_ = std::make_unique<xDoc>();
    doc_ = ownDoc_.get();
    owner_ = 1;
    if (fileName) {
        fileName_ = std::make_unique<RWCString>(fileName);
        doc_->SetPath(*fileName_);
        if (!doc_->OpenForOutput())
            kst::ReportFatal("FloatFMatrix: Unable to create file %s!", fileName);
        return;
    }
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / "kst-fmatrix-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) kst::ReportFatal("%s", "FloatFMatrix: Unable to create temporary file!");
    ::close(fd);
    fileName_ = std::make_unique<RWCString>(pattern);
    temporary_ = 1;
    // Opening makes the file's folder current; a temporary file must not
    // move the program's current folder.
    xvt_fsys_save_dir();
    doc_->SetPath(*fileName_);
    bool ok = doc_->OpenForInput();
    xvt_fsys_restore_dir();
    if (!ok || !doc_->CanWrite()) {
        std::remove(pattern.c_str());
        kst::ReportFatal("%s", "FloatFMatrix: Unable to create temporary file!");
    }
}

int FloatFMatrix::PageRowsFor(int cols) {
    const std::int64_t rowBytes = 4 * std::int64_t(std::max(cols, 1));
    return static_cast<int>(std::max<std::int64_t>(2, kPageBytes / rowBytes));
}

int FloatFMatrix::TakePageSize(int requested, int cols) {
    if (requested != 0) pendingPageSize_ = requested;
    return pendingPageSize_ != 0 ? pendingPageSize_ : PageRowsFor(cols);
}

void FloatFMatrix::SizePageBuffer(int rows, int cols) {
    // Walking from line to line reuses the buffer instead of allocating
    // (and zeroing) a new one per line.
    if (rows > 0 && AllocatedRows() == rows && ncols_ == cols && firstCol_ == 0) {
        SetRowRange(0, rows - 1);
        return;
    }
    FloatMatrix::Resize(rows, cols);
}

void FloatFMatrix::PlaceInput(std::int64_t pos) {
    doc_->ClearState();
    // Pages read one after the other need no seek, which would also drop
    // what the stream has buffered.
    if (doc_->TellG() != pos) doc_->SeekG(static_cast<long>(pos));
}

// --- placing ---------------------------------------------------------------

void FloatFMatrix::Init(std::int64_t offset, int pageSize, int rows, int cols) {
    fileOffset_ = offset;
    pageSize_ = TakePageSize(pageSize, cols);
    pageIter_ = 0;
    const bool fresh = rows != 0 || cols != 0;
    if (fresh) {
        totalRows_ = rows;
        fileFirstRow_ = 0;
        fileLastRow_ = rows - 1;
        SetColumnRange(0, cols - 1);
        WriteHeader();
    } else {
        ReadHeader();
    }
    if (pageSize_ < 2) pageSize_ = pendingPageSize_ = 2;
    pageCount_ = CountPages();
    SizePageBuffer(pageSize_, ncols_);
    if (fresh)
        Fill(0.0f);
    else
        LoadPage(0);
}

void FloatFMatrix::Open(std::int64_t offset, int pageSize) {
    PlaceAt(offset, pageSize);
    LoadPage(0);
}

void FloatFMatrix::PlaceAt(std::int64_t offset, int pageSize) {
    fileOffset_ = offset;
    pageSize_ = TakePageSize(pageSize, ncols_);
    ReadHeader();
    SizePageBuffer(pageSize_, ncols_);
    // A reused buffer still holds the rows of the matrix before: none of
    // them is this matrix's until a page is loaded.
    SetWindow(fileFirstRow_, fileFirstRow_ - 1);
}

void FloatFMatrix::Create(std::int64_t offset, int cols, int rows, int pageSize) {
    fileOffset_ = offset;
    pageSize_ = TakePageSize(pageSize, cols);
    totalRows_ = rows;
    fileFirstRow_ = 0;
    fileLastRow_ = rows - 1;
    SizePageBuffer(pageSize_, cols);
    SetWindow(0, pageSize_ - 1);
    pageCount_ = CountPages();
    WriteHeader();
    if (pageSize != 0) Fill(0.0f);
}

std::int64_t FloatFMatrix::MoveToNext() {
    fileOffset_ += GetHeaderSize() + std::int64_t(totalRows_) * ncols_ * 4;
    return fileOffset_;
}

void FloatFMatrix::SetShapeLike(const FloatMatrix& other) {
    fileFirstRow_ = other.GetRowFirst();
    fileLastRow_ = other.GetRowLast();
    totalRows_ = fileLastRow_ - fileFirstRow_ + 1;
    const int cols = other.GetColLast() - other.GetColFirst() + 1;
    // The page buffer follows a change of width, so the window never
    // reaches past it.
    if (cols != ncols_) {
        if (pendingPageSize_ == 0) pageSize_ = PageRowsFor(cols);
        SizePageBuffer(std::max(pageSize_, 1), cols);
    }
    SetColumnRange(other.GetColFirst(), other.GetColLast());
    SetWindow(fileFirstRow_, fileFirstRow_ - 1);
}

// --- header ----------------------------------------------------------------

void FloatFMatrix::WriteHeader() {
    if (!doc_ || !doc_->CanWrite()) return;
    doc_->ClearState();
    doc_->SeekP(static_cast<long>(fileOffset_));
    std::ostream& os = *doc_->GetStream();
    WriteInt(os, fileFirstRow_);
    WriteInt(os, fileLastRow_);
    WriteInt(os, firstCol_);
    WriteInt(os, lastCol_);
}

int FloatFMatrix::ReadHeader() {
    if (!doc_ || !doc_->GetInStream()) return pageCount_;
    doc_->ClearState();
    doc_->SeekG(static_cast<long>(fileOffset_));
    std::istream& is = *doc_->GetInStream();
    std::int32_t fr = fileFirstRow_, lr = fileLastRow_, fc = firstCol_, lc = lastCol_;
    ReadInt(is, fr);
    ReadInt(is, lr);
    ReadInt(is, fc);
    ReadInt(is, lc);
    fileFirstRow_ = fr;
    fileLastRow_ = lr;
    totalRows_ = lr - fr + 1;
    // The page buffer takes the stored width at once (columns from 0), so
    // no page is ever read into a buffer of another width; a page size not
    // given follows that width.
    if (pendingPageSize_ == 0) pageSize_ = PageRowsFor(lc - fc + 1);
    SizePageBuffer(std::max(pageSize_, 1), lc - fc + 1);
    SetWindow(fileFirstRow_, fileFirstRow_ - 1);
    pageCount_ = CountPages();
    return pageCount_;
}

// --- paging ----------------------------------------------------------------

int FloatFMatrix::CountPages() const {
    if (!doc_) return 1;
    if (totalRows_ <= 0 || pageSize_ <= 0) return 0;
    return totalRows_ / pageSize_ + (totalRows_ % pageSize_ ? 1 : 0);
}

void FloatFMatrix::SetWindow(int first, int last) {
    first = std::max(first, fileFirstRow_);
    last = std::min(last, fileLastRow_);
    // Never more rows than one page, nor than the buffer holds.
    const int room = std::min(pageSize_, AllocatedRows());
    if (last - first + 1 > room) first = last - room + 1;
    if (last < first) last = first - 1;
    SetRowRange(first, last);
}

void FloatFMatrix::LoadRows(int first, int last) {
    SetWindow(first, last);
    if (!doc_ || !doc_->GetInStream()) return;
    PlaceInput(RowPosition(firstRow_));
    FloatMatrix::ReadBinary(*doc_->GetInStream(), false);
}

void FloatFMatrix::LoadPage(int startRow) {
    int first = startRow;
    if (startRow < 0) first = 0;
    if (startRow >= totalRows_) first = totalRows_ - pageSize_;
    int last = first + pageSize_ - 1;
    if (startRow + pageSize_ > totalRows_) last = totalRows_ - 1;
    LoadRows(first, last);
}

void FloatFMatrix::WritePage() {
    if (!doc_ || !doc_->CanWrite()) return;
    doc_->ClearState();
    doc_->SeekP(static_cast<long>(RowPosition(firstRow_)));
    FloatMatrix::WriteBinary(*doc_->GetStream(), false);
}

void FloatFMatrix::PageIn(int row, bool writeBack) {
    if (writeBack) WritePage();
    if (row == lastRow_ + 1)
        LoadPage(row);
    else if (row == firstRow_ - 1)
        LoadPage(row - pageSize_ + 1);
    else
        LoadPage(row - pageSize_ / 2);
}

void FloatFMatrix::Rewind() {
    pageIter_ = 0;
    if (firstRow_ != fileFirstRow_) {
        WritePage();
        LoadPage(0);
    }
}

bool FloatFMatrix::NextPage() {
    if (pageIter_ == 0) {
        pageIter_ = 1;
        return true;
    }
    const int k = pageIter_;
    if (k >= pageCount_) return false;
    WritePage();
    pageIter_ = k + 1;
    LoadPage(pageSize_ * k);
    return true;
}

void FloatFMatrix::Flush() {
    WritePage();
    WriteHeader();
    if (doc_) doc_->Flush();
}

void FloatFMatrix::CheckRow(int row) const {
    if (row < fileFirstRow_ || row > fileLastRow_)
        kst::ReportFatal("%s", "FloatFMatrix: Row index out of range!");
}

void FloatFMatrix::CheckColumn(int col) const {
    if (col < firstCol_ || col > lastCol_)
        kst::ReportFatal("%s", "FloatFMatrix: Column index out of range!");
}

// --- row and element access -----------------------------------------------

FloatArray& FloatFMatrix::GetRowView(int row) {
    if (pageCount_ > 1 && !InWindow(row)) PageIn(row, false);
    return FloatMatrix::GetRowView(row);
}

FloatArray& FloatFMatrix::operator[](int row) {
    if (pageCount_ > 1 && !InWindow(row)) PageIn(row, true);
    return FloatMatrix::operator[](row);
}

const FloatArray& FloatFMatrix::operator[](int row) const {
    return (*const_cast<FloatFMatrix*>(this))[row];
}

FloatArray* FloatFMatrix::GetRow(int row) {
    if (row < fileFirstRow_ || row > fileLastRow_) return nullptr;
    if (!InWindow(row)) PageIn(row, true);
    return FloatMatrix::GetRow(row);
}

FloatArray* FloatFMatrix::RowReadOnlyOutsidePage(int row) {
    if (row < fileFirstRow_ || row > fileLastRow_) return nullptr;
    PageIn(row, false);
    return FloatMatrix::GetRow(row);
}

float& FloatFMatrix::operator()(int row, int col) {
    if (!InWindow(row)) PageIn(row, true);
    return data_[std::ptrdiff_t(row - firstRow_) * ncols_ + (col - firstCol_)];
}

const float& FloatFMatrix::operator()(int row, int col) const {
    return (*const_cast<FloatFMatrix*>(this))(row, col);
}

// --- whole-matrix operations ------------------------------------------------

void FloatFMatrix::Fill(float value) {
    SetWindow(fileFirstRow_, fileFirstRow_ + pageSize_ - 1);
    FloatMatrix::Fill(value);
    if (!doc_ || !doc_->CanWrite()) return;
    doc_->ClearState();
    doc_->SeekP(static_cast<long>(RowPosition(0)));
    std::ostream& os = *doc_->GetStream();
    const int full = totalRows_ / pageSize_;
    const int rest = totalRows_ % pageSize_;
    const auto pageBytes = static_cast<std::streamsize>(sizeof(float) * nelements_);
    const auto rowBytes = static_cast<std::streamsize>(sizeof(float) * ncols_);
    for (int p = 0; p < full; ++p) os.write(reinterpret_cast<const char*>(data_), pageBytes);
    for (int r = 0; r < rest; ++r) os.write(reinterpret_cast<const char*>(data_), rowBytes);
    os.flush();
}

void FloatFMatrix::AppendRow(const FloatArray* row) {
    if (!(firstRow_ + pageSize_ - 1 > fileLastRow_)) {
        WritePage();
        // The next page starts at the last row; when it is in memory it
        // is moved to the top of the buffer rather than read back.
        if (InWindow(fileLastRow_) && ncols_ > 0) {
            const float* last = data_ + std::ptrdiff_t(fileLastRow_ - firstRow_) * ncols_;
            std::memmove(data_, last, sizeof(float) * ncols_);
            SetWindow(fileLastRow_, fileLastRow_);
        } else {
            LoadRows(fileLastRow_, fileLastRow_);
        }
    }
    ++fileLastRow_;
    ++totalRows_;
    SetWindow(firstRow_, fileLastRow_);
    // The page count is counted again (a division) only when the new row
    // leaves the pages it had: n pages of s rows hold r rows while
    // (n - 1) s < r <= n s.
    const std::int64_t pages = pageCount_, size = pageSize_, rows = totalRows_;
    if (!doc_ || size <= 0 || !((pages - 1) * size < rows && rows <= pages * size))
        pageCount_ = CountPages();
    // The new row takes the record's values by position; without a record
    // it starts at zero rather than with whatever the buffer held. It is
    // the last row of the window, in the buffer already.
    float* p = data_ + std::ptrdiff_t(fileLastRow_ - firstRow_) * ncols_;
    const int n = ncols_;
    if (row && row->GetLength() > 0) {
        const int k = std::min(n, row->GetLength());
        std::memcpy(p, row->GetData(), sizeof(float) * k);
        std::fill(p + k, p + n, 0.0f);
    } else {
        std::fill(p, p + n, 0.0f);
    }
}

FloatFMatrix& FloatFMatrix::operator+=(float v) {
    Rewind();
    while (NextPage()) FloatMatrix::operator+=(v);
    return *this;
}
FloatFMatrix& FloatFMatrix::operator-=(float v) {
    Rewind();
    while (NextPage()) FloatMatrix::operator-=(v);
    return *this;
}
FloatFMatrix& FloatFMatrix::operator*=(float v) {
    Rewind();
    while (NextPage()) FloatMatrix::operator*=(v);
    return *this;
}
FloatFMatrix& FloatFMatrix::operator/=(float v) {
    Rewind();
    while (NextPage()) FloatMatrix::operator/=(v);
    return *this;
}

// Runs the page iterator and combines the page results: without a dummy the
// result starts at `start` of the first page and takes every better page
// result; with one it starts as the dummy, ignores page results equal to
// it, and takes any other when still the dummy or better.
template <class Better, class PageResult, class Start>
float FloatFMatrix::CombinePages(const float* dummy, Better better, PageResult page,
                                 Start start) const {
    auto* self = const_cast<FloatFMatrix*>(this);
    self->Rewind();
    float r = dummy ? *dummy : 0.0f;
    bool first = true;
    while (self->NextPage()) {
        if (nelements_ <= 0) continue;
        const float p = page();
        if (dummy) {
            if (p != *dummy && (r == *dummy || better(p, r))) r = p;
        } else {
            if (first) r = start();
            first = false;
            if (better(p, r)) r = p;
        }
    }
    return r;
}

float FloatFMatrix::GetMin(const float* dummy) const {
    return CombinePages(
        dummy, kst::detail::Less{}, [&] { return FloatMatrix::GetMin(dummy); },
        [&] { return data_[0]; });
}
float FloatFMatrix::GetMax(const float* dummy) const {
    return CombinePages(
        dummy, kst::detail::Greater{}, [&] { return FloatMatrix::GetMax(dummy); },
        [&] { return data_[0]; });
}
float FloatFMatrix::GetColumnMin(int j, const float* dummy) const {
    return CombinePages(
        dummy, kst::detail::Less{}, [&] { return FloatMatrix::GetColumnMin(j, dummy); },
        [&] { return data_[j - firstCol_]; });
}
float FloatFMatrix::GetColumnMax(int j, const float* dummy) const {
    return CombinePages(
        dummy, kst::detail::Greater{}, [&] { return FloatMatrix::GetColumnMax(j, dummy); },
        [&] { return data_[j - firstCol_]; });
}
float FloatFMatrix::GetColumnsMin(int j1, int j2, const float* dummy) const {
    return CombinePages(
        dummy, kst::detail::Less{}, [&] { return FloatMatrix::GetColumnsMin(j1, j2, dummy); },
        [&] { return data_[j1 - firstCol_]; });
}
float FloatFMatrix::GetColumnsMax(int j1, int j2, const float* dummy) const {
    return CombinePages(
        dummy, kst::detail::Greater{}, [&] { return FloatMatrix::GetColumnsMax(j1, j2, dummy); },
        [&] { return data_[j1 - firstCol_]; });
}

void FloatFMatrix::ReverseRows() {
    FloatFMatrix copy(*this, nullptr);
    for (int i = fileFirstRow_; i <= fileLastRow_; ++i)
        (*this)[i] = copy[fileLastRow_ - (i - fileFirstRow_)];
}

void FloatFMatrix::Dump() {
    const char* banner = "=========================FloatFMatrix===========================";
    std::cout << "\n" << banner << "\n";
    for (int i = 0; i < totalRows_; ++i) {
        std::cout << "\n[" << i << "] ";
        const FloatArray& row = (*this)[i];
        const float* p = row.GetData();
        for (int c = 0; c < ncols_; ++c) std::cout << std::setw(14) << p[c];
    }
    std::cout << "\n\n" << banner << "\n\n";
}
