/*
 * Lets a float matrix serve as the model behind a table. Requests arrive in DoUpdateModel, which
 * answers through the dependants or through the cell value it was handed. The changing operations
 * run the base version first and announce the shape afterwards, so a dependant that reads back
 * during the event finds the new contents. The label list is separate state that the shape events
 * neither carry nor refresh.
 */
#include "numeric/xLabelledMatrix.h"

#include "numeric/xNumStr.h"

xLabelledMatrix::xLabelledMatrix(int rows, int cols) : FloatMatrix(rows, cols) { RebuildLabels(); }

xLabelledMatrix::xLabelledMatrix(int firstRow, int lastRow, int firstCol, int lastCol)
    : FloatMatrix(firstRow, lastRow, firstCol, lastCol) {
    RebuildLabels();
}

xLabelledMatrix::xLabelledMatrix(const FloatArray& row) : FloatMatrix(row) { RebuildLabels(); }

xLabelledMatrix::xLabelledMatrix(const xLabelledMatrix& other)
    : FloatMatrix(other) {
    // Takes the other matrix's labels as they stand, which may differ from what RebuildLabels
    // would make of the column range.
    labels_.Copy(other.labels_);
}

xLabelledMatrix::~xLabelledMatrix() = default;

void xLabelledMatrix::RebuildLabels() {
    labels_.Clear();
    // Uses the matrix's own column indices: a range 0..2 gives "Ch 0", "Ch 1", "Ch 2", and an
    // empty range leaves no labels.
    for (int c = GetColFirst(); c <= GetColLast(); ++c)
        labels_.Append(new CTdiStringValue("Ch" + xNumStr(c, "%2d"), nullptr, NULLcmd));
    labels_.GoTo(0);
}

void xLabelledMatrix::NotifyShape() {
    // The list is local, so a receiver must not keep its address beyond the notification.
    CTdiListValue shape;
    shape.Append(new CTdiIntegerValue(GetNRows(), nullptr, NULLcmd));
    shape.Append(new CTdiIntegerValue(GetNCols(), nullptr, NULLcmd));
    TdiNotify(kShapeEvent, &shape);
}

float* xLabelledMatrix::CellOf(const CTdiCellValue& cell) {
    const std::int32_t r = cell.GetRow(), c = cell.GetColumn();
    // With rows 1..5, cell row 0 means matrix row 1 and cell row 5 is refused.
    if (r < 0 || r >= GetNRows() || c < 0 || c >= GetNCols()) return nullptr;
    return &(*this)(GetRowFirst() + r, GetColFirst() + c);
}

BOOLEAN xLabelledMatrix::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0) return FloatMatrix::DoUpdateModel(controllerId, event, value);
    auto* cell = PPCanCast<CTdiCellValue>(value) ? static_cast<CTdiCellValue*>(value) : nullptr;
    switch (event) {
    case kShapeEvent:
        NotifyShape();
        return TRUE;
    case kCellRequestEvent:
        if (cell)
            if (float* element = CellOf(*cell)) cell->FromFloat(*element);
        return TRUE;
    case kCellEditedEvent:
        if (cell)
            if (float* element = CellOf(*cell)) *element = cell->ToFloat();
        return TRUE;
    case kColumnLabelsEvent:
        TdiNotify(kColumnLabelsEvent, &labels_);
        // Receivers walk the member list itself and may move its position, so it is rewound for
        // the next reader.
        labels_.GoTo(0);
        return TRUE;
    default:
        return FloatMatrix::DoUpdateModel(controllerId, event, value);
    }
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
    // The cast is needed because NotifyShape is not const; no element changes.
    const_cast<xLabelledMatrix*>(this)->NotifyShape();
    return r;
}

FloatMatrix xLabelledMatrix::Transposed() const {
    FloatMatrix r = FloatMatrix::Transposed();
    const_cast<xLabelledMatrix*>(this)->NotifyShape();
    return r;
}

void xLabelledMatrix::Transpose() { NotifyShape(); }
