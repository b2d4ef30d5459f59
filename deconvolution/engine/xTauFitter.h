// xTauFitter: the base of the tau fitters of the deconvolution. One fitter
// serves one transmitter/receiver component: it holds the component's basis
// (amplitude coefficients, one row per tau, one column per window), builds
// the linear system of one record and solves it for one amplitude per tau.
//
// The system (equations x variables):
//   rows 1..m      one per window: the weighted basis transposed, plus an
//                  unweighted primary-field column when that term is on;
//   row m + 1      a constraint row, when the constraint value P or the
//                  offset c is not 0: (P x data scale / tau factor(j)) /
//                  image ratio + c per tau (right-hand side P);
//   the rest       n - 1 smoothing rows (alpha at tau j, -alpha x r at tau
//                  j + 1, right-hand side 0) when the smoothing weight alpha
//                  is not 0.
// Subclasses solve it: L1 on a simplex, non-negative least squares, SVD.
//
// Tables are read by position: tau j is the basis's j-th row, window i its
// i-th column, the data and the primary-field coefficients are 1..m, the
// weights the i-th element of the weight array. The caller keeps the basis,
// the tau factors and the amplitude array alive while the fitter uses them.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/tdi.h"

#include <cstdint>
#include <vector>

class xTauFitter : public CNotifier {
public:
    xTauFitter();
    ~xTauFitter() override;
    xTauFitter(const xTauFitter&) = delete;
    xTauFitter& operator=(const xTauFitter&) = delete;

    // Counts from the basis, the system sized, weights copied and the
    // weighted basis built; the design matrix is not filled here.
    virtual void SetBasis(const FloatMatrix& basis, const FloatArray& weights);
    // The right-hand side of one record's data (1..window count).
    virtual void SetData(const FloatArray& data);
    // Must come before SetBasis: the equation count depends on them.
    virtual void SetConstraints(float smoothing, float tauRatio, float constraintValue, float constraintOffset);
    virtual void BuildDesignMatrix();
    // Solves into amplitudes (1..variable count), keeping the reference;
    // answers the solver's outcome code.
    virtual int Fit(FloatArray& amplitudes) = 0;

    void SetWeights(const FloatArray& weights);
    void WeightBasis(const FloatMatrix& basis);
    void SetPrimaryField(const FloatArray& coefficients);
    void SetImageRatio(float v) { imageRatio_ = v; }
    void SetScaling(float dataScale, float primaryScale, const FloatArray* tauNormalization);
    void SetPrimaryFieldTerm(bool on, float subtractionScale);
    void SetTolerance(float v) { tolerance_ = v; }
    void SetReportErrors(bool on) { reportErrors_ = on ? 1 : 0; }

    // Mean absolute residual of the weighted windows against the right-hand
    // side; the primary-field variable does not enter.
    float GetError() const;
    // The fitted decay with the unweighted basis (and the primary-field
    // term), into out(1..window count).
    void GetFittedData(FloatArray& out) const;

    std::int32_t GetNumberOfTaus() const { return nTaus_; }
    std::int32_t GetNumberOfWindows() const { return nWindows_; }
    std::int32_t GetEquationCount() const { return nEquations_; }
    std::int32_t GetVariableCount() const { return nVariables_; }
    const FloatMatrix& GetDesignMatrix() const { return design_; }
    const FloatArray& GetRightHandSide() const { return rhs_; }
    const FloatMatrix& GetWeightedBasis() const { return weighted_; }
    const FloatArray& GetWeights() const { return weights_; }
    float GetImageRatio() const { return imageRatio_; }
    float GetTolerance() const { return tolerance_; }
    bool HasPrimaryFieldTerm() const { return primaryTerm_ != 0; }
    float GetConstraintValue() const { return constraintValue_; }
    float GetConstraintOffset() const { return constraintOffset_; }
    // Changes whenever the design matrix is built or resized, so a solver
    // can keep what it derived from it.
    std::uint64_t GetDesignVersion() const { return designVersion_; }
    // Changes whenever the weighted basis is made again.
    std::uint64_t GetWeightedVersion() const { return weightedVersion_; }

protected:
    // Weighted basis element of tau j, window i (both 1-based).
    float W(int j, int i) const { return weightedData_[(j - 1) * nWindows_ + (i - 1)]; }
    // Right-hand side row k (1-based).
    float& B(int k) { return rhsData_[k - 1]; }
    float B(int k) const { return rhsData_[k - 1]; }
    // Design element (1-based).
    float A(int r, int c) const { return design_.GetData()[(r - 1) * nVariables_ + (c - 1)]; }
    float Primary(int i) const { return primary_.GetData()[i - 1]; }
    // Weight of window i by position; 1 when the array is short.
    float WeightAt(int i) const;
    void ResizeSystem();
    void BindViews();
    // The per-window sums of GetError and GetFittedData, zeroed.
    double* FitSums() const;

    FloatMatrix design_{1, 1};
    FloatArray rhs_;
    const FloatMatrix* basis_ = nullptr;
    FloatMatrix weighted_{1, 1};
    FloatArray primary_;
    FloatArray* amplitudes_ = nullptr;
    FloatArray weights_;
    std::int32_t nTaus_ = 0;
    std::int32_t nWindows_ = 0;
    std::int32_t nEquations_ = 0;
    std::int32_t nVariables_ = 0;
    float tolerance_ = 1e-6f;
    std::int16_t reportErrors_ = 0;
    float imageRatio_ = 0.0f;
    float dataScale_ = 0.0f;
    float primaryScale_ = 0.0f;
    const FloatArray* tauNormalization_ = nullptr;
    std::int16_t primaryTerm_ = 0;
    float primarySubtraction_ = 0.0f;
    float smoothing_ = 0.0f;
    float tauRatio_ = 0.0f;
    float constraintValue_ = 0.0f;
    float constraintOffset_ = 0.0f;

    // Raw views of the weighted basis and the right-hand side.
    float* weightedData_ = nullptr;
    float* rhsData_ = nullptr;
    std::uint64_t designVersion_ = 0;
    std::uint64_t weightedVersion_ = 0;
    mutable std::vector<double> fitSums_;
    std::vector<float> windowWeights_;   // of WeightBasis, by window
};
