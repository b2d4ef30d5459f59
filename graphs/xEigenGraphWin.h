// xEigenGraphWin: a graph window that shows the eigenvectors of a singular
// value decomposition of the basis functions as a column of small plots
// against the taus, one per eigenvector, each labelled with its eigenvalue
// relative to the first in parts per million. The wave-basis process opens
// one per component ("Wave Basis: SVD").
//
// The window keeps pointers to the caller's eigenvectors (one row per
// eigenvector, one column per tau, rows from 1), eigenvalues (from 1),
// taus and count of eigenvectors to draw; drawing lowers the count to the
// number of taus when it is larger, in the caller's variable too.
// Ctrl+F12 asks the document to open its tau range window (command
// kOpenTauRangeCmd).
#pragma once

#include "graphs/xGraphWin.h"

#include <cstdint>
#include <vector>

class FloatArray;
class FloatMatrix;
class xPlot;

// Sent to the document by the SVD window's Ctrl+F12.
inline constexpr long kOpenTauRangeCmd = 2160;

class xEigenGraphWin : public xGraphWin {
public:
    static constexpr long kWindowId = 2060;

    xEigenGraphWin(CDocument* doc, const CRect& frame, const RWCString& title,
                   long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xEigenGraphWin() override;

    void SetSource(FloatMatrix* vectors, FloatArray* eigenvalues) {
        source_ = vectors;
        eigenvalues_ = eigenvalues;
    }
    void SetTaus(FloatArray* taus) { taus_ = taus; }
    void SetCount(int* count) { count_ = count; }
    void SetHorizontalUnit(const RWCString& unit) { hUnit_ = unit; }
    const RWCString& GetHorizontalUnit() const { return hUnit_; }

    bool CanPlot() const { return taus_ && eigenvalues_ && source_ && count_; }
    void Plot();
    const std::vector<xPlot*>& GetPlots() const { return plots_; }
    // The label of eigenvalue i: its whole part per million of eigenvalue 1.
    static RWCString RatioLabel(float eigenvalue, float first);

    void Replot() override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN Close() override;

private:
    FloatMatrix* source_ = nullptr;
    FloatArray* eigenvalues_ = nullptr;
    FloatArray* taus_ = nullptr;
    int* count_ = nullptr;
    RWCString hUnit_ = "Units";
    RWCString unit2_ = "Units";
    std::vector<xPlot*> plots_;
};
