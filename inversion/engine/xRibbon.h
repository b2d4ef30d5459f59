// The galvanic ribbon bodies: a thin rectangular conductive ribbon in a
// conductive host, driven galvanically by the electric field the vertical
// transmitter's primary field makes in the host. Their response is the
// resistive limit: per sample the ribbon's cell currents are solved (one
// factorisation of the ribbon's matrix per response) and their field at the
// receiver is reported for the vertical-transmitter components; the other
// components are 0.
//
//   110 "H. Galv. Ribbon, 2L (RL)"  horizontal, two-layer host  9 parameters
//   111 "V. Galv. Ribbon, 2L (RL)"  vertical,   two-layer host  9
//   112 "H Galv. Ribbon, HS (RL)"   horizontal, half-space      9
//   113 "V Galv. Ribbon, HS (RL)"   vertical,   half-space      9
//   116, 117 as 110, 111 with overburden thickness, overburden and
//            basement conductivities                            12
//   118, 119 as 112, 113 with the half-space's conductivity     10
//
// Types 110-113 are kept to read older models; they carry no host and
// compute with their successors' starting host: the half-space 0.1 S/m,
// or an overburden of 50 m with the estimated overburden conductivity over
// a basement of 0.001 S/m.
#pragma once

#include "inversion/engine/xRibbonSolver.h"
#include "inversion/engine/xSCBody.h"

class xRibbon : public xSCPlate {
public:
    // A ribbon of the type (110..113, 116..119).
    xRibbon(Model* model, std::int32_t type);

    // 116 and 117 estimate their overburden conductivity (kept within its
    // range: an estimate outside it gives the range's middle).
    void Init() override;
    void ComputeResponse() override;

    // The overburden conductivity the anomaly suggests.
    float EstimateOverburdenConductivity();

    int GetOrientation() const { return orientation_; }
    int GetHost() const { return host_; }
    const kst::ribbon::RibbonSolve& GetSolve() const { return solve_; }

private:
    void Unusable();

    int orientation_ = kst::ribbon::kHorizontal;
    int host_ = kst::ribbon::kHalfSpace;
    kst::ribbon::RibbonSolve solve_;
    bool reported_ = false;
};
