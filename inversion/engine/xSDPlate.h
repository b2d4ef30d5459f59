// The spectral decomposition plate (type 109, "Spectral Decomp. Plate"): a
// thin rectangular plate whose eddy currents are expanded in sine modes of
// a stream function, sin(p pi u / E) sin(q pi v / L) with u down the dip
// and v along the strike. The modes' mutual inductances Lm and resistances
// Rm give decay modes (Lm a = lambda Rm a) with time constants
// tau = 100 mu0 lambda; the response at a sample is the sum of the decay
// modes the transmitter excites and the receiver sees, evaluated at the
// centres of the system's measurement windows and reduced to one value:
// the first window's (inductive limit) or the sum over the windows weighted
// by their widths (resistive limit), as the model's limit type says.
//
// Parameters, frame and picture are the loop plate's; the conductance does
// not enter the response. The mode matrices depend on the depth extent and
// strike length only and are kept until one of them changes.
//
// The decay modes are a = Dinv v for the eigenvectors v of
// S = Dinv Lm Dinv (D = sqrt Rm), so that each mode carries its own
// current rather than one weighted by its resistance.
#pragma once

#include "inversion/engine/xRLoopPlate.h"

#include "matclass/matrix.h"
#include "matclass/svd.h"

#include <vector>

// The integral over s of the hat 1 - |s - c| / f, restricted to [0, A],
// times sin(n pi s / A); 0 with "error in intHM" on standard output for a
// hat outside [0, A] or overhanging both of its ends.
double intHM(double A, double f, double c, int n);

class xSDPlate : public xRLoopPlate {
public:
    explicit xSDPlate(Model* model);

    void ComputeResponse() override;
    bool UpdateWindow() override;

    // Reads the measurement windows of the vertical-transmitter components
    // (TzRz, then TzRx, then TzRy) from the model's descriptor; warns when
    // there are none.
    void InitTimesArray();
    // Windows in seconds, one per column: start in the first row, end in
    // the last. False (and no windows) when there are none or one is not of
    // positive width.
    bool SetWindows(const FloatMatrix& windows);
    void SetGrid(int nx, int ny);

    const FloatArray& GetTimes() const { return times_; }
    const FloatArray& GetWidths() const { return widths_; }
    int GetNModes() const { return nModes_; }
    int GetNSub() const { return nSub_; }
    long GetModeBuildCount() const { return modeBuilds_; }

    // The mode matrices of the current depth extent and strike length.
    void BuildModeMatrices();
    // The normal field, in the plate, of a unit current around a rectangle
    // with edges at x1, x2, y1, y2 relative to the point (with 1/4 pi).
    static double CellLoopHz(double x1, double x2, double y1, double y2);
    // tx and rx of the sub-cells for the transmitter axis at T and the
    // receiver at R (the sub-cell centres of the last PlaceSubcells).
    void SubcellCouplings(int axis, const xWorldPoint& T, const xWorldPoint& R);
    // Sub-cell centres and the normal of the plate's current position.
    void PlaceSubcells();

    const matrix& GetRm() const { return Rm_; }
    const matrix& GetLm() const { return Lm_; }
    const matrix& GetS() const { return S_; }
    const matrix& GetU() const { return U_; }
    const matrix& GetV() const { return V_; }
    const matrix& GetLambda() const { return lambda_; }
    const matrix& GetDV() const { return DV_; }
    const matrix& GetP() const { return P_; }
    const matrix& GetPhi() const { return Phi_; }
    const matrix& GetTx() const { return tx_; }
    const matrix& GetRx() const { return rx_; }
    const matrix& GetCrx() const { return crx_; }
    const matrix& GetCtx() const { return ctx_; }
    const matrix& GetTau() const { return tau_; }

private:
    void ProjectModes();
    void Unusable(const char* why);

    FloatArray times_{1, 0}, widths_{1, 0};
    FloatArray relDist_{1, 0};
    int nx_ = 3, ny_ = 3, nModes_ = 9, nSubU_ = 15, nSubV_ = 15, nSub_ = 225;
    std::int16_t modesDirty_ = 1;
    float cachedExtent_ = -1.0f, cachedLength_ = -1.0f;
    matrix Rm_, Lm_, P_, D_, Dinv_, S_, U_, lambda_, V_, Phi_, DV_, tx_, rx_, crx_, ctx_, tau_;
    svdDec svd_;
    long modeBuilds_ = 0;
    // Per response: sub-cell centres, the plate's normal, the weight of
    // each mode over the windows.
    std::vector<xWorldPoint> subcells_;
    xWorldPoint normal_;
    std::vector<double> modeWeight_;
    std::int32_t limitType_ = -1;
    bool reported_ = false;
};
