// xLabelledMatrix: a float matrix that a table shows, with one column label
// per column ("Ch" and the column index in "%2d": "Ch 1", "Ch12", "Ch100").
// The labels are built by the constructors and by RebuildLabels only; other
// operations leave them, also when the column range changes.
//
// The matrix is the model of a data-bound table: it answers the table's
// requests for its shape (20101), a cell's value (20200) and the column
// labels (20203), takes edited cells (20201), and announces its shape
// (rows, columns) through NotifyShape whenever its own operations change
// its contents. Cells are addressed by 0-based positions from the first
// row and first column.
#pragma once

#include "numeric/FloatMatrix.h"
#include "powerpp/tdi.h"

class xLabelledMatrix : public FloatMatrix {
public:
    // Table events: the shape (asked for and announced, a list of the row
    // and column counts), a cell asked for, a cell edited, the column labels
    // (asked for and sent, a list of string values).
    static constexpr long kShapeEvent = 20101;
    static constexpr long kCellRequestEvent = 20200;
    static constexpr long kCellEditedEvent = 20201;
    static constexpr long kColumnLabelsEvent = 20203;

    xLabelledMatrix(int rows, int cols);
    xLabelledMatrix(int firstRow, int lastRow, int firstCol, int lastCol);
    explicit xLabelledMatrix(const FloatArray& row);
    xLabelledMatrix(const xLabelledMatrix& other);
    ~xLabelledMatrix() override;

    // One string value per column, in column order.
    CTdiListValue* GetLabels() { return &labels_; }
    const CTdiListValue* GetLabels() const { return &labels_; }
    // Labels the columns firstCol..lastCol afresh; the list is left on its
    // first entry, where a table starts reading column labels.
    void RebuildLabels();

    // Tells the dependants the shape: event 20101 with a list of two
    // integer values, the number of rows, then of columns.
    virtual void NotifyShape();

    // The table's requests (first argument 0): 20101 announces the shape;
    // 20200 writes the cell a cell value names into it; 20201 stores the
    // cell value's number into that cell; 20203 sends the column labels.
    // These four are consumed, also when the cell lies outside the matrix
    // or the value is no cell value (nothing is done then); any other call
    // goes to the base.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    // The FloatMatrix operation, then NotifyShape.
    void Allocate() override;
    void Fill(float value) override;
    void ReadASCII(std::istream& is) override;
    void ReadBinary(std::istream& is, bool withBounds) override;
    virtual xLabelledMatrix& operator+=(float v);
    virtual xLabelledMatrix& operator-=(float v);
    virtual xLabelledMatrix& operator/=(float v);
    virtual xLabelledMatrix& operator*=(float v);
    // Plain matrices (no labels); this matrix announces its unchanged shape.
    FloatMatrix FlipRows() const override;
    FloatMatrix Transposed() const override;
    // Announces the shape and changes nothing: the labels would no longer
    // fit a transposed matrix.
    void Transpose() override;

private:
    // The element a cell value names, null outside the matrix.
    float* CellOf(const CTdiCellValue& cell);

    CTdiListValue labels_;
};
