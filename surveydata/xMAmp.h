// xMAmp: the amplitude multi-file (type "AMP") that the deconvolution
// writes: per record and set component the fitted amplitudes of the taus.
//
// Records: seven standard columns 0 "FID", 1 "X", 2 "Y", 3 "Z",
// 4 "Altitude", 5 "Distance", 6 "Error"; per set component 101..109 its
// per-component items (2 in versions up to 8 and from 12, none in 9..11)
// and 2 x taus + 1 channels; no extra items; the orientation items.
//
// Header extension after the xMData header: the taus (array with bounds),
// two matrices of the fit (with bounds) and the int32 approximation (read
// from version 10).
#pragma once

#include "numeric/FloatMatrix.h"
#include "surveydata/xMData.h"

class xMAmp : public xMData {
public:
    xMAmp();

    void UpdateRanges(xMLine& line) override;
    void WriteHeader() override;
    bool ReadHeader() override;
    std::int32_t GetNumberOfStandardItems() const override { return 7; }
    std::int32_t GetItemsPerComponent() const override;
    std::int32_t HeaderSize() const override;
    // The base block, the approximation's name, " Taus (sec)", the taus in
    // fields of 20, an empty line and 46 "=".
    void WriteAsciiHeader(std::ostream& os) const override;
    // "FID" .. "Error" (columns 0..6), then per set component and channel
    // "A_<component>(t=%3d)".
    void AddStandardItems(std::int32_t option, RWOrdered& list) override;

    // 2 x taus + 1 channels for every set component, no extra items; keeps
    // copies of the taus and both matrices.
    void DefineLayout(const xTRClasf& components, const FloatArray& taus, const FloatMatrix& first,
                      const FloatMatrix& second);

    FloatArray GetTaus() const { return taus_; }
    std::int32_t GetNumberOfTaus() const { return taus_.GetLength(); }
    // Record column of a component's background block: its first channel
    // plus the number of taus.
    std::int32_t GetBackgroundColumn(std::int32_t id) const { return GetFirstChannel(id) + GetNumberOfTaus(); }
    const FloatMatrix& GetFirstMatrix() const { return first_; }
    const FloatMatrix& GetSecondMatrix() const { return second_; }
    // Decay model of the taus: 0 "Exponent", 1 "ThinSheet", 2 "HalfSpace".
    std::int32_t GetApproximation() const { return approximation_; }
    void SetApproximation(std::int32_t a) { approximation_ = a; }
    // The name of an approximation; empty text for any other value.
    static RWCString ApproximationName(std::int32_t a);

private:
    FloatArray taus_;
    FloatMatrix first_{1, 1};
    FloatMatrix second_{1, 1};
    std::int32_t approximation_ = 0;
};
