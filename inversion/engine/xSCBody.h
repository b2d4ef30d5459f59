// The surface-current bodies: inductive-limit responses from currents
// induced on a body's surface. The surface is covered with planar cells;
// every cell is coupled with every other one (the coupling matrix, normal
// field of cell j at the centre of cell i), and for each sample and
// transmitter axis the cell currents that cancel the transmitter's flux
// through the cells are solved from one singular value decomposition of
// that matrix; their fields at the receiver give the body's 3 x 3 matrix.
//
//   103 "Surf. Current Plate (IL)"     xSCPlate     rectangles on a plate
//   104 "Surf. Current Prism (IL)"     xSCPrism     rectangles on six faces
//   105 "Surf. Current Rhomboid (IL)"  xSCRhomboid  quadrilaterals on a
//                                                   prism with level faces
//
// Frame, parameters and response layout are the loop plate's; the
// conductance is carried but does not enter the response. Singular values
// below 1e-6 of the largest are dropped: the cell fields are single
// precision, and coincident sheets (a thin prism) make the matrix
// rank-deficient.
#pragma once

#include "inversion/engine/xRLoopPlate.h"
#include "inversion/engine/xSCCell.h"

#include "matclass/matrix.h"
#include "matclass/svd.h"

#include <memory>
#include <vector>

class xSCBody : public xRLoopPlate {
public:
    using CellList = std::vector<std::unique_ptr<xSCAbstractCell>>;

    explicit xSCBody(Model* model);
    ~xSCBody() override;

    void ComputeResponse() override;
    // Rebuilds the cells from the current parameters and requested count.
    virtual void MakeCells() = 0;
    // Fills and decomposes the coupling matrix; false when an entry is not
    // finite or the decomposition failed.
    virtual bool BuildCoupling();

    // The cell count asked for; below 1 keeps the count. Marks the body
    // and its model out of date.
    void SetCellCount(int n);
    int GetRequestedCells() const { return requestedCells_; }
    int GetCellCount() const { return cellCount_; }
    const CellList& GetCells() const { return cells_; }
    const matrix& GetCoupling() const { return coupling_; }
    svdDec& GetDecomposition() { return decomposition_; }

    // Entry i: normal_i . the unit transmitter dipole's field (along the
    // axis, at T) at centre_i.
    void PrimaryCoupling(int axis, const xWorldPoint& T, matrix& column) const;
    // The cell currents of the transmitter dipole along the axis at T.
    bool SolveCurrents(int axis, const xWorldPoint& T, matrix& currents);
    // 3 x cellCount: column j is cell j's field at X.
    void CellFields(const xWorldPoint& X, matrix& fields) const;
    // Row axis of the body's 3 x 3 matrix: the fields at R of the currents
    // the transmitter at T induces.
    void ComputeCouplingRow(int axis, const xWorldPoint& T, const xWorldPoint& R);

protected:
    // Sets cell i (0-based) to the value, reusing its storage when it holds
    // a cell of the same shape.
    template <class Cell> void PutCell(std::size_t i, const Cell& cell) {
        if (i < cells_.size()) {
            if (auto* c = dynamic_cast<Cell*>(cells_[i].get())) {
                *c = cell;
                return;
            }
            cells_[i] = std::make_unique<Cell>(cell);
            return;
        }
        cells_.push_back(std::make_unique<Cell>(cell));
    }
    // Sets the count and drops any cells beyond it.
    void SetCells(int count);
    // The response is 0 and the body says once that it cannot be computed.
    void Unusable();

    int cellCount_ = 0;
    int requestedCells_ = 10;
    CellList cells_;
    matrix coupling_;
    svdDec decomposition_;

private:
    matrix primary_, currents_, fields_;
    bool reported_ = false;
};

class xSCPlate : public xSCBody {
public:
    explicit xSCPlate(Model* model);
    void MakeCells() override;
    int GetNL() const { return nL_; }
    int GetNE() const { return nE_; }

protected:
    int nL_ = 0, nE_ = 0;
};

class xSCPrism : public xSCPlate {
public:
    explicit xSCPrism(Model* model);
    void MakeCells() override;
    void ShowPicture(xPictureHost& host) override;
    int GetNW() const { return nW_; }

protected:
    void InitParams();
    int nW_ = 0;
};

class xSCRhomboid : public xSCBody {
public:
    explicit xSCRhomboid(Model* model);
    void MakeCells() override;
    void ShowPicture(xPictureHost& host) override;
    int GetNW() const { return nW_; }
    int GetNL() const { return nL_; }
    int GetNE() const { return nE_; }

private:
    int nW_ = 0, nL_ = 0, nE_ = 0;
};
