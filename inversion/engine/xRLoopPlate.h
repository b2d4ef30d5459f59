// The rectangular loop plate (type 101): a thin dipping rectangular
// conductor replaced by one loop of unit current along its edges; the
// response at a sample is the product of the loop's coupling with the
// transmitter and with the receiver. The loop prism (type 102) averages
// plate responses shifted along the line across its width.
//
// Profile frame, metres: x along the line from the anomaly's first sample,
// y across it, z up; the transmitter of sample S at (distance S, 0, mean
// altitude), the receiver behind it by the mean Tx-Rx separations.
#pragma once

#include "inversion/engine/xBody.h"
#include "numeric/xWorldPoint.h"

#include <array>

class xRLoopPlate : public xBody {
public:
    explicit xRLoopPlate(Model* model);
    void ComputeResponse() override;
    void ShowPicture(xPictureHost& host) override;

    // The field of the loop's unit current at a point (Biot-Savart over the
    // four edges, kept finite on an edge or corner).
    void LoopField(xWorldPoint& H, float x, float y, float z) const;
    void ComputeCorners();
    const std::array<xWorldPoint, 4>& GetCorners() const { return corners_; }
    void MarkChanged() { ParamChanged(); }
    // The largest TzRx and TzRz values of the window and the offset of the
    // larger one's sample from the centre.
    void GetTzPeaks(float& maxTzRx, float& maxTzRz, int& offset);

protected:
    void InitParams();
    // The plate's response into the response array over the window.
    void PlateResponse();

    std::array<xWorldPoint, 4> corners_;
};

class xRLoopPrism : public xRLoopPlate {
public:
    explicit xRLoopPrism(Model* model);
    void ComputeResponse() override;
    void ShowPicture(xPictureHost& host) override;
    // Plate responses averaged over the prism: 2 h + 1 of them.
    int ShiftCount() const;

private:
    std::vector<float> block_;
};
