#include "numeric/xLabelledMatrix.h"

#include "numeric/xNumStr.h"

xLabelledMatrix::xLabelledMatrix(int rows, int cols) : FloatMatrix(rows, cols) { RebuildLabels(); }

xLabelledMatrix::xLabelledMatrix(int firstRow, int lastRow, int firstCol, int lastCol)
    : FloatMatrix(firstRow, lastRow, firstCol, lastCol) {
    RebuildLabels();
}

xLabelledMatrix::xLabelledMatrix(const FloatArray& row) : FloatMatrix(row) { RebuildLabels(); }

xLabelledMatrix::xLabelledMatrix(const xLabelledMatrix& other)
    : FloatMatrix(other), labels_(other.labels_) {}

xLabelledMatrix::~xLabelledMatrix() = default;

void xLabelledMatrix::RebuildLabels() {
    labels_.clear();
    for (int c = GetColFirst(); c <= GetColLast(); ++c) labels_.push_back("Ch" + xNumStr(c, "%2d"));
}

void xLabelledMatrix::Allocate() {
    FloatMatrix::Allocate();
    NotifyShape();
}

void xLabelledMatrix::Fill(float value) {
    FloatMatrix::Fill(value);
    NotifyShape();
}

void xLabelledMatrix::ReadASCII(std::istream& is) {
    FloatMatrix::ReadASCII(is);
    NotifyShape();
}

void xLabelledMatrix::ReadBinary(std::istream& is, bool withBounds) {
    FloatMatrix::ReadBinary(is, withBounds);
    NotifyShape();
}

xLabelledMatrix& xLabelledMatrix::operator+=(float v) {
    FloatMatrix::operator+=(v);
    NotifyShape();
    return *this;
}
xLabelledMatrix& xLabelledMatrix::operator-=(float v) {
    FloatMatrix::operator-=(v);
    NotifyShape();
    return *this;
}
xLabelledMatrix& xLabelledMatrix::operator/=(float v) {
    FloatMatrix::operator/=(v);
    NotifyShape();
    return *this;
}
xLabelledMatrix& xLabelledMatrix::operator*=(float v) {
    FloatMatrix::operator*=(v);
    NotifyShape();
    return *this;
}

FloatMatrix xLabelledMatrix::FlipRows() const {
    FloatMatrix r = FloatMatrix::FlipRows();
    const_cast<xLabelledMatrix*>(this)->NotifyShape();
    return r;
}

FloatMatrix xLabelledMatrix::Transposed() const {
    FloatMatrix r = FloatMatrix::Transposed();
    const_cast<xLabelledMatrix*>(this)->NotifyShape();
    return r;
}

void xLabelledMatrix::Transpose() { NotifyShape(); }
