/*
 * Implements a matrix of doubles with free row and column bounds by binding the MatrixCore
 * template to this class and its messages. The elements sit in one buffer, data_, with nelements_
 * entries, and the rows are DoubleArray views of it. Constructors fix the bounds first and then
 * fill the elements; the destructor gives the storage up through Release. Row and column arguments
 * are indices within the matrix's own bounds, not offsets from zero. Copying elements in bulk, the
 * column mean and the whole-matrix range search are composed here from the members or from other
 * methods.
 */
#include "numeric/DoubleMatrix.h"

#include "numeric/xMatrixCore.h"
#include "core/xReport.h"

#include <algorithm>
#include <cstring>

namespace {
// The messages that name this class; a failed element buffer and a failed
// block of row views report differently.
struct Text {
    static constexpr const char* kNoMemory = "DoubleMatrix: Out of memory!";
    // Kept apart from kNoMemory so that a report shows which of the two allocations failed.
    static constexpr const char* kNoViewMemory = "xDoubleMatrix: Out of memory!";
    static constexpr const char* kProductDimension =
        "DoubleMatrix::operator*() matrix multiplication error.";
    static constexpr const char* kWriteText = "DoubleMatrix: Error writing matrix to ASCII stream.";
    static constexpr const char* kReadText = "DoubleMatrix: Error reading matrix from ASCII stream.";
};
using Core = kst::detail::MatrixCore<DoubleMatrix, Text>;
} // namespace

// Turns counts into inclusive zero-based bounds: 2 rows and 3 columns become rows 0..1 and columns
// 0..2.
DoubleMatrix::DoubleMatrix(int rows, int cols) : DoubleMatrix(0, rows - 1, 0, cols - 1) {}

DoubleMatrix::DoubleMatrix(int firstRow, int lastRow, int firstCol, int lastCol) {
    Core::Construct(*this, firstRow, lastRow, firstCol, lastCol);
}

DoubleMatrix::DoubleMatrix(const DoubleArray& row) : DoubleMatrix(0, 0, row.GetFirst(), row.GetLast()) {
    // The delegated constructor has already set up data_ and nelements_ from the same bounds, so
    // the sizes agree. The test keeps memcpy away from an empty matrix, whose pointer may not be
    // valid.
    if (nelements_ > 0) std::memcpy(data_, row.GetData(), sizeof(double) * nelements_);
}

// Both bases are named because a hand-written copy constructor would otherwise default-construct
// them and lose their state.
DoubleMatrix::DoubleMatrix(const DoubleMatrix& o) : CNotifier(o), RWCollectable(o) {
    Core::ConstructCopy(*this, o);
}

// The bases are copied, since o is an lvalue here, and just the matrix members go through Take.
// Nothing may throw out of this constructor, as noexcept would end the program.
DoubleMatrix::DoubleMatrix(DoubleMatrix&& o) noexcept : CNotifier(o), RWCollectable(o) {
    Core::Take(*this, o);
}

DoubleMatrix::~DoubleMatrix() { Release(); }

DoubleMatrix& DoubleMatrix::operator=(const DoubleMatrix& o) {
    Core::Assign(*this, o);
    return *this;
}

// Copies a flat run of elements and ignores shape and bounds. A 2 by 3 source holding 1 to 6 puts
// 1, 2, 3, 4 into a 2 by 2 matrix, which is not its top left block. If this matrix is the larger
// one, its remaining elements keep their values.
void DoubleMatrix::CopyElementsFrom(const DoubleMatrix& o) {
    const std::ptrdiff_t n = std::min(nelements_, o.nelements_);
    if (n > 0) std::memcpy(data_, o.data_, sizeof(double) * n);
}

void DoubleMatrix::Release() { Core::Release(*this); }
void DoubleMatrix::Allocate() { Core::Allocate(*this); }
void DoubleMatrix::Resize(int rows, int cols) { Core::Resize(*this, rows, cols); }

void DoubleMatrix::ResizeBounds(int firstRow, int lastRow, int firstCol, int lastCol) {
    Core::ResizeBounds(*this, firstRow, lastRow, firstCol, lastCol);
}

void DoubleMatrix::Fill(double value) { Core::Fill(*this, value); }
// The caller gets a pointer to a row of this matrix, so it must not be used after the matrix is
// destroyed. GetRowCopy returns an array by value instead.
DoubleArray* DoubleMatrix::GetRow(int i) { return Core::GetRow(*this, i); }
void DoubleMatrix::SwapRows(int r1, int r2) { Core::SwapRows(*this, r1, r2); }
void DoubleMatrix::SwapColumns(int c1, int c2) { Core::SwapColumns(*this, c1, c2); }

DoubleMatrix& DoubleMatrix::operator+=(double v) { return Core::Add(*this, v); }
DoubleMatrix& DoubleMatrix::operator-=(double v) { return Core::Subtract(*this, v); }
DoubleMatrix& DoubleMatrix::operator*=(double v) { return Core::Multiply(*this, v); }
DoubleMatrix& DoubleMatrix::operator/=(double v) { return Core::Divide(*this, v); }

DoubleArray DoubleMatrix::GetColumn(int j) const { return Core::GetColumn(*this, j); }
DoubleArray DoubleMatrix::GetRowCopy(int i) const { return DoubleArray((*this)[i]); }

// Takes two corners, row and column of the first and then of the second, unlike GetMinMaxInBlock,
// which takes both rows before both columns. All four are ints, so a mixed-up order still
// compiles.
DoubleMatrix DoubleMatrix::GetSubMatrix(int r1, int c1, int r2, int c2) const {
    return Core::GetSubMatrix(*this, r1, c1, r2, c2);
}

DoubleMatrix DoubleMatrix::FlipRows() const { return Core::FlipRows(*this); }
DoubleMatrix DoubleMatrix::Transposed() const { return Core::Transposed(*this); }
// Changes this matrix itself, while Transposed is const and returns a new one.
void DoubleMatrix::Transpose() { Core::Transpose(*this); }

double DoubleMatrix::Sum() const { return Core::Sum(*this); }
double DoubleMatrix::GetColumnSum(int j) const { return Core::GetColumnSum(*this, j); }
// Divides by the number of all rows, with no dummy to leave values out: 2, 4 and 9 give 15 / 3 =
// 5. The sum is a double, so the division is not cut to an integer. The matrix needs at least one
// row, or the divisor is zero.
double DoubleMatrix::GetColumnMean(int j) const { return GetColumnSum(j) / GetNRows(); }

using kst::detail::Greater;
using kst::detail::Less;

// The comparison object chooses the direction: Less makes the shared search keep the minimum and
// Greater the maximum. The column forms below follow the same pattern, for one column j or for the
// columns j1 to j2.
double DoubleMatrix::GetMin(const double* dummy) const { return Core::Extremum(*this, dummy, Less{}); }
double DoubleMatrix::GetMax(const double* dummy) const {
    return Core::Extremum(*this, dummy, Greater{});
}
double DoubleMatrix::GetColumnMin(int j, const double* dummy) const {
    return Core::ColumnExtremum(*this, j, dummy, Less{});
}
double DoubleMatrix::GetColumnMax(int j, const double* dummy) const {
    return Core::ColumnExtremum(*this, j, dummy, Greater{});
}
double DoubleMatrix::GetColumnsMin(int j1, int j2, const double* dummy) const {
    return Core::ColumnsExtremum(*this, j1, j2, dummy, Less{});
}
double DoubleMatrix::GetColumnsMax(int j1, int j2, const double* dummy) const {
    return Core::ColumnsExtremum(*this, j1, j2, dummy, Greater{});
}

// Both results come back through mn and mx, and the block is given as rows r1, r2 and then columns
// c1, c2.
void DoubleMatrix::GetMinMaxInBlock(double& mn, double& mx, int r1, int r2, int c1, int c2,
                                    const double* dummy) const {
    Core::GetMinMaxInBlock(*this, mn, mx, r1, r2, c1, c2, dummy);
}

// Uses the stored bounds rather than 0 and a count, so it covers the whole matrix even when its
// indices do not start at 0.
void DoubleMatrix::GetMinMax(double& mn, double& mx, const double* dummy) const {
    GetMinMaxInBlock(mn, mx, firstRow_, lastRow_, firstCol_, lastCol_, dummy);
}

bool DoubleMatrix::HasSameBounds(const DoubleMatrix& o) const { return Core::HasSameBounds(*this, o); }
bool DoubleMatrix::HasSameShape(const DoubleMatrix& o) const { return Core::HasSameShape(*this, o); }
bool DoubleMatrix::operator==(const DoubleMatrix& o) const { return Core::Equal(*this, o); }
bool DoubleMatrix::IsEqualShape(const DoubleMatrix& o) const { return Core::EqualShape(*this, o); }

void DoubleMatrix::InsertRow(int, const DoubleArray*) {
    kst::ReportNote("%s", "WARNING: DoubleMatrix::InsertRow() not implemented!");
}
void DoubleMatrix::DeleteRow(int) {
    kst::ReportNote("%s", "WARNING: DoubleMatrix::DeleteRow() not implemented!");
}
void DoubleMatrix::AppendRow(const DoubleArray*) {
    kst::ReportNote("%s", "WARNING: DoubleMatrix::AppendRow() not implemented!");
}

// The inner dimensions must agree, with as many columns in a as rows in b: 2 by 3 times 3 by 4
// gives 2 by 4. Swapping the operands changes the result.
DoubleMatrix operator*(const DoubleMatrix& a, const DoubleMatrix& b) { return Core::Product(a, b); }

// The caller has to remember the withBounds used here and pass the same one to ReadBinary.
void DoubleMatrix::WriteBinary(std::ostream& os, bool withBounds) const {
    Core::WriteBinary(*this, os, withBounds);
}
void DoubleMatrix::ReadBinary(std::istream& is, bool withBounds) {
    Core::ReadBinary(*this, is, withBounds);
}
// The elements in the stream's default format, without a field width.
void DoubleMatrix::WriteASCII(std::ostream& os) const { Core::WriteText(*this, os, 0); }
void DoubleMatrix::ReadASCII(std::istream& is) { Core::ReadText(*this, is); }
