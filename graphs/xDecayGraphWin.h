// xDecayGraphWin: a graph window that shows a family of curves, one per
// time constant (tau), against time (time-domain systems: one plot) or
// against frequency (frequency-domain systems: an in-phase and a
// quadrature plot, or the total alone), with a legend listing the taus.
// The wave-basis process opens one per component ("Wave Basis: Decays").
//
// The source holds one row per tau; for frequency-domain data its columns
// are the n in-phase values, the n quadrature values and the n totals (n
// the number of horizontal values). The window keeps pointers to the
// caller's source, horizontal values and taus.
#pragma once

#include "graphs/xGraphWin.h"

#include <cstdint>

class FloatArray;
class FloatMatrix;
class xGraphLegend;
class xPlot;

class xDecayGraphWin : public xGraphWin {
public:
    static constexpr long kWindowId = 2050;

    xDecayGraphWin(CDocument* doc, const CRect& frame, const RWCString& title,
                   long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xDecayGraphWin() override;

    void SetSource(FloatMatrix* source) { source_ = source; }
    void SetXValues(FloatArray* values) { xValues_ = values; }
    void SetTaus(FloatArray* taus) { taus_ = taus; }
    void SetFrequencyDomain(std::int16_t flag) { frequencyDomain_ = flag; }
    // The frequency-domain windows show the total alone when set.
    void SetTotalOnly(std::int16_t flag) { totalOnly_ = flag; }
    void SetHorizontalUnit(const RWCString& unit) { hUnit_ = unit; }
    void SetVerticalUnit(const RWCString& unit) { vUnit_ = unit; }
    // The labelling intervals of the axes (0: automatic).
    void SetIntervals(float horizontal, float vertical) {
        hInterval_ = horizontal;
        vInterval_ = vertical;
    }
    const RWCString& GetHorizontalUnit() const { return hUnit_; }
    const RWCString& GetVerticalUnit() const { return vUnit_; }

    bool CanPlot() const { return source_ && xValues_; }
    void Plot();
    void PlotTimeDomain();
    void PlotFrequencyDomain();
    xGraphLegend* GetLegend() const { return legend_; }

    void Replot() override;

private:
    xPlot* MakePlot(const CRect& frame, std::int32_t firstColumn, std::int32_t lastColumn);
    void MakeLegend();

    FloatMatrix* source_ = nullptr;
    FloatArray* xValues_ = nullptr;
    FloatArray* taus_ = nullptr;
    std::int16_t frequencyDomain_ = 0;
    std::int16_t totalOnly_ = 0;
    RWCString hUnit_ = "Units";
    RWCString vUnit_ = "Units";
    float hInterval_ = 0;
    float vInterval_ = 0;
    xGraphLegend* legend_ = nullptr;
};
