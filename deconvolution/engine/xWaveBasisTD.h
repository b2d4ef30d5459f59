// The wave-basis computations. xWaveBasisTD builds, for one component of a
// time-domain EM system, the response of a decaying exponential of each
// tau to the system's bipolar periodic primary-field waveform, averaged
// over each receiver window (the amplitude coefficients, taus by windows),
// with the primary field averaged over each window and an SVD of the
// coefficients. It can choose the tau range itself from a trial basis
// (automatic selection) and strip the primary field's share (Geotem,
// Spectrem, Questem). xWaveBasisFD is the frequency-domain basis, and
// xWaveBasisTDExtraTaus the ThinSheet and HalfSpace bases made of weighted
// sums over a finer tau grid.
//
// Times inside a build are in the descriptor's own time values (the half
// period multiplied by the descriptor's time scaling; parameter times by
// the unit factor and the time scaling); ConvertUnits brings taus and
// windows into the parameters' unit at the end.
//
// The process owns every container the computation fills and attaches
// them before the first build. Bad inputs throw xException with the
// message for the user; the parameters' number of taus is left as a
// completed build leaves it on every way out.
//
// A build reads the descriptor only through the component's input, which
// TakeInput copies out of it: a computation whose input is taken builds
// (BuildFromInput) on any thread, touching only its own state, the
// containers and parameters attached to it, and its report sink.
#pragma once

#include "core/xPrsFactory.h"
#include "core/xReport.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class xEMDesc;
struct xWavFields;

// The descriptor's time scaling: the first "TIME SCALING" number divided by
// the second (0 when the second is 0).
float GetDescriptorTimeScale(const xEMDesc& descriptor);

class xWaveBasisTD : public xPrsFactory {
public:
    xWaveBasisTD();
    explicit xWaveBasisTD(CBoss* owner);
    xWaveBasisTD(const xWaveBasisTD&) = delete;
    ~xWaveBasisTD() override;

    // --- what the process attaches ---
    void SetDescriptor(xEMDesc* d) {
        desc_ = d;
        inputTaken_ = false;
    }
    void SetParameters(xWavFields* p) { params_ = p; }
    void SetTaus(FloatArray* a) { taus_ = a; }
    void SetWindows(FloatMatrix* m) { windows_ = m; }
    void SetCoefficients(FloatMatrix* m) { coefficients_ = m; }
    void SetTauWeights(FloatMatrix* m) { tauWeights_ = m; }
    void SetSingularValues(FloatArray* a) { singular_ = a; }
    void SetVMatrix(FloatMatrix* m) { v_ = m; }
    void SetPrimaryFieldCoefficients(FloatArray* a) { primary_ = a; }
    void SetStrippingAlgorithm(std::int32_t code) { stripping_ = code; }
    void SetComponent(std::int32_t id) {
        component_ = id;
        inputTaken_ = false;
    }
    std::int32_t GetComponent() const { return component_; }
    // Where the build's messages and questions go (null: the program's
    // report sink).
    void SetReportSink(kst::ReportSink* sink) { sink_ = sink; }

    // --- the component's input ---
    // What a build reads from the descriptor for the current component.
    struct ComponentInput {
        bool hasWindows = false;   // the windows (frequencies in the frequency domain)
        FloatMatrix windows{1, 1};
        bool hasRx = false;        // the receiver's primary field
        FloatMatrix rx{1, 1};
        float halfPeriod = 0;
        float timeScale = 0;
        RWCString timeUnit;
        float amplitudeScaling = 0;   // frequency domain
        std::int32_t systemKind = 0;
        RWCString fileName;
    };
    // Copies the input out of the descriptor (and the settings the build
    // reads); the steps use it until the descriptor or component changes.
    virtual void TakeInput();
    // The input, taken first when it is not.
    const ComponentInput& Input();

    // --- the build ---
    // TakeInput, LoadComponent, BuildFromInput.
    void BuildWaveBasis();
    // The build from the taken input.
    virtual void BuildFromInput();
    // Whether a build reads the same parameters from a as from b: every
    // field but automaticDone (which a build only writes), and the tau
    // limits only when the build does not choose them itself.
    static bool SameBuildParameters(const xWavFields& a, const xWavFields& b);
    // The count of taus a build leaves in the parameters p.
    virtual std::int32_t TausLeft(const xWavFields& p) const;
    // What a build of the taken input leaves in the parameters p as far as
    // it does not depend on the basis: the count of taus, the flag of an
    // automatic build and, when p gives the tau limits, those limits
    // brought into the descriptor's times and back. An automatic build's
    // limits come from its basis: they stay as they are.
    void PassParameters(xWavFields& p);
    virtual bool IsReady() const;
    // True when the current component needs its own build.
    virtual bool HasChanged();
    virtual void LoadComponent();
    // Taus (log-spaced between the tau limits) and the coefficients of the
    // windows W (row 0 starts, row 1 ends) into C (taus by 1..m).
    virtual void ComputeBasis(const FloatMatrix& W, FloatMatrix& C, int flag);
    // Row 1: the share of each tau's response the windows see; row 2: the taus.
    virtual void SvdAnalysis(FloatMatrix& M);
    virtual void CheckInput();

    // --- steps, open for the tests ---
    void PrepareWaveform();
    const FloatMatrix& GetWaveform() const { return waveform_; }
    void ComputePrimaryFieldCoefficients();
    float IntegrateWaveform(float a, float b, int& search) const;
    void ConvertUnits();
    void FillTaus();
    int DecomposeBasis();
    void OrderSingularValues();
    int SingularValueIndex(int level, int n) const;
    void SelectTauRange();
    void ComputeTauWeights();
    bool StripPrimaryField(int code);
    bool StripGeotem();
    bool StripSpectrem();
    bool StripQuestem();
    void ProjectOutPrimaryField(FloatMatrix& B) const;
    void ResampleToWindows(FloatMatrix& result, const FloatMatrix& W, const FloatMatrix& B, const FloatMatrix& P) const;
    static float OverlapLength(float a, float b, float c, float d);
    void SetTauLimits(float early, float late) {
        earlyLimit_ = early;
        lateLimit_ = late;
    }
    float GetEarlyTauLimit() const { return earlyLimit_; }
    float GetLateTauLimit() const { return lateLimit_; }
    float GetTimeScale() const { return timeScale_; }
    float GetHalfPeriod() const;
    const FloatMatrix* GetUMatrix() const { return u_.get(); }

    // --- the response routines ---
    static float SafeExp(double x);
    float PointResponse(double a, double b, double c);
    float IntervalResponse(double a, double b, double c, double d);
    static float RampResponse(double a, double b, double c, double d);
    float windsamresp(float p1, float p2, float p3, float p4, float p5, float p6, float p7);
    // The window average over [ws, we] of the response to one segment of the
    // waveform (a ramp from t1 to t2 changing the current by dI, or a step
    // when t1 = t2), with the alternating history of earlier half periods.
    float SegmentResponse(float ws, float we, float T, float tau, float R, float t1, float t2, float dI);

protected:
    // Copies what every kind of build reads of the system as a whole (time
    // scale and unit, system kind, file name) and marks the input taken.
    void TakeSystemInput();

    // Sets the parameters' number of taus to what a completed build leaves,
    // on every way out of the build.
    class TauCountOnExit {
    public:
        TauCountOnExit(std::int32_t& count, std::int32_t value) : count_(count), value_(value) {}
        ~TauCountOnExit() { count_ = value_; }

    private:
        std::int32_t& count_;
        std::int32_t value_;
    };

    // Runs the automatic first stage (32 taus from 10 ns to 100 ms, then the
    // tau limits from the SVD) when the parameters ask for it.
    void RunAutomaticStage();
    // The tau limits from the parameters' range.
    void TauLimitsFromParameters();
    // Time scaling and unit factor; a zero time scaling stops the run.
    void CheckTimeScale();
    void CacheTauParameters();
    bool TauParametersChanged() const;
    // The coefficients of the final taus, stripped when the parameters ask.
    void BuildCoefficients();
    // The selection-done flag, the units, the cached tau parameters.
    void FinishBuild();
    // The tau limits into the parameters, in their unit.
    void LeaveTauLimits();
    // One window between each two consecutive waveform points.
    FloatMatrix PointWindows() const;
    // The builds's start: a new run of once-only messages.
    void StartBuild() { reported_.clear(); }
    // The build's reports: each distinct error once a build.
    kst::ReportSink& Reports() const { return sink_ ? *sink_ : kst::GetReportSink(); }
    void ReportOnce(const std::string& text);
    void SetCaptions(const char* stage, const char* step) {
        stageCaption_ = stage;
        stepCaption_ = step;
    }
    // The answer to the system-kind question of a stripping algorithm.
    bool ConfirmSystem(int kind, const char* question);

    xEMDesc* desc_ = nullptr;
    xWavFields* params_ = nullptr;
    FloatArray* taus_ = nullptr;
    FloatMatrix* windows_ = nullptr;
    FloatMatrix* coefficients_ = nullptr;
    FloatMatrix* tauWeights_ = nullptr;
    FloatArray* singular_ = nullptr;
    FloatMatrix* v_ = nullptr;
    std::unique_ptr<FloatMatrix> u_;
    FloatMatrix waveform_{1, 1};
    FloatMatrix cachedRx_{1, 1};
    FloatMatrix cachedWindows_{1, 1};
    float cachedTimeScale_ = 0;
    float cachedHalfPeriod_ = 0;
    float cachedLateTau_ = 0;
    float cachedEarlyTau_ = 0;
    std::int32_t cachedTaus_ = 0;
    std::int32_t numberOfWindows_ = 0;
    float lateLimit_ = 0;
    float earlyLimit_ = 0;
    float timeScale_ = 1;
    float unitFactor_ = 1;
    std::int32_t numberOfWavePoints_ = 0;
    RWCString stageCaption_;
    RWCString stepCaption_;
    FloatArray* primary_ = nullptr;
    std::int32_t stripping_ = 0;
    std::int32_t component_ = 100;
    float halfPeriod_ = 0;          // T in internal units, snapped to the waveform's end
    bool convertWindows_ = true;    // the frequency domain keeps its frequencies in Hz
    ComponentInput input_;
    bool inputTaken_ = false;
    kst::ReportSink* sink_ = nullptr;
    std::set<std::string> reported_;
};

class xWaveBasisFD : public xWaveBasisTD {
public:
    xWaveBasisFD() = default;
    explicit xWaveBasisFD(CBoss* owner) : xWaveBasisTD(owner) {}

    void TakeInput() override;
    void BuildFromInput() override;
    std::int32_t TausLeft(const xWavFields& p) const override;
    bool HasChanged() override;
    void LoadComponent() override;
    // In-phase A·x²/(1 + x²) in columns 1..nF and quadrature A·x/(1 + x²) in
    // nF + 1..2nF, x = ωτ; the primary field −max|in-phase| in the first half.
    void ComputeBasis(const FloatMatrix& F, FloatMatrix& C, int flag) override;
    void SvdAnalysis(FloatMatrix&) override {}
    void CheckInput() override;
};

class xWaveBasisTDExtraTaus : public xWaveBasisTD {
public:
    xWaveBasisTDExtraTaus();
    explicit xWaveBasisTDExtraTaus(CBoss* owner);

    // The input with the settings of the extra taus.
    void TakeInput() override;
    void BuildFromInput() override;
    std::int32_t TausLeft(const xWavFields& p) const override;
    // Reduces the fine-grid basis to n0 taus: final tau j sums fine rows from
    // (j − 1)·E + j on with weights falling as the tau ratio to the power of
    // −exponent, until a weight falls below 1e-5.
    void CombineExtraTaus(int n0);
    void SetExtraTaus(int e) { extraTaus_ = e; }
    FloatArray& GetExponents() { return exponents_; }
    // The extra-tau count and the exponents of the parameters' basis type
    // from the settings (their defaults without a settings file).
    void LoadSettings();

private:
    FloatArray exponents_;
    int extraTaus_ = 2;
};
