// xLabelledMatrix: a float matrix that a table shows, with one column label
// per column ("Ch" and the column index in "%2d": "Ch 1", "Ch12", "Ch100").
// The labels are built by the constructors and by RebuildLabels only; other
// operations leave them, also when the column range changes. Every
// operation that changes its contents announces the shape (rows, columns)
// through NotifyShape.
//
// This is the matrix's data side. The table side (answering a table's
// shape, cell and label requests, taking edited cells, and sending the
// shape notice) joins when the data-binding layer is there: NotifyShape is
// the hook it fills, and the label list becomes the binding layer's list
// value.
#pragma once

#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <vector>

class xLabelledMatrix : public FloatMatrix {
public:
    xLabelledMatrix(int rows, int cols);
    xLabelledMatrix(int firstRow, int lastRow, int firstCol, int lastCol);
    explicit xLabelledMatrix(const FloatArray& row);
    xLabelledMatrix(const xLabelledMatrix& other);
    ~xLabelledMatrix() override;

    const std::vector<RWCString>& GetLabels() const { return labels_; }
    void RebuildLabels();

    // Announces the shape (rows, then columns) to the bound table.
    virtual void NotifyShape() {}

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
    std::vector<RWCString> labels_;
};
