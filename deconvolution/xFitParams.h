// xFitParams: the parameters of the Deconvolution (process 703) in the
// project's parameter file, and the error-weighting coefficients of every
// component stored with them.
//
// Record, behind the common part, little-endian without padding:
//   float tolerance, int32 normalisation, int32 algorithm, int16 select
//   lines, int16 primary/mu fit, int32 weighting, float weighting
//   parameter, int16 save in ASCII, the component matrices (count, then per
//   component id, bounds and values), float smoothing, int16 calculate
//   background, float force to surface, float min length, float power law,
//   float primary/mu percent, int32 conditioning.
// Written as version 127; older versions are read by the fields they have
// (see ReadRecord). A record that is damaged or whose values cannot run is
// reported and replaced by the defaults.
#pragma once

#include "deconvolution/engine/xComponentMatrices.h"
#include "shell/xPrsCont.h"

#include <cstdint>

struct xFitValues {
    float tolerance = 1e-4f;
    std::int32_t normalization = 1;   // 1 by the absolute maximum, 2 by the earliest channel, 4 by the primary field
    std::int32_t conditioning = 1;
    std::int32_t algorithm = 128;     // 2, 16, 32, 128 or 2048
    std::int16_t selectLines = 1;
    std::int16_t primaryFit = 0;
    float primaryPercent = 0.1f;
    std::int32_t weighting = 0;       // 0 none, 1 power, 2 noise dependent, 3 user defined
    float weightingParameter = 1.0f;
    std::int16_t saveAscii = 0;
    float smoothing = 0.2f;
    std::int16_t background = 0;
    float forceToSurface = 0.0f;
    float minLength = 0.0f;
    float powerLaw = 0.0f;

    // Whether a run can use the values: a positive finite tolerance and
    // codes of the known sets.
    bool CanRun() const;
    // The first value a run must not take, named as the Fitting Parameters
    // name it ("the smoothing (nan) is not a number from 0 to 0.5"); empty
    // when every value can be used.
    RWCString Problem() const;
};

class xFitRecord : public xPrsParams, public xFitValues {};

class xFitParams : public xPrsCont {
public:
    static constexpr std::int32_t kVersion = 127;
    static constexpr std::int32_t kFixedSize = 52;

    xFitParams();
    ~xFitParams() override;

    xFitRecord* GetFitRecord() const { return static_cast<xFitRecord*>(GetRecord()); }
    xComponentMatrices& GetComponentMatrices() { return matrices_; }
    const xComponentMatrices& GetComponentMatrices() const { return matrices_; }

    void WriteRecord() override;
    void ReadRecord() override;
    std::int32_t GetRecordSize() override;
    std::int32_t EditParameters(std::int32_t startPlane) override;
    std::vector<xParameterRow> GetParameterRows() const override;

    // The defaults: the output name from the parameter file's name, the
    // field defaults, and a row of 1s per component the project's
    // descriptor describes (windows, or in-phase then quadrature positions).
    void SetDefaults(xFitRecord& record);
    // Column labels: "Fq nn (InPh)" .. "Fq nn (Q)" in the frequency domain,
    // "Ch nn" otherwise.
    void LabelComponentMatrices();

    static const char* GetNormalizationName(std::int32_t code);
    static const char* GetWeightingName(std::int32_t code);
    const char* GetAlgorithmState(std::int32_t bit) const;

    // What the Deconvolution leaves for the display: the cumulative error of
    // its last run and the name of the component it monitored.
    static void SetLastCumulativeError(const FloatMatrix& m);
    static const FloatMatrix& GetLastCumulativeError();
    static void SetLastErrorName(const RWCString& name);
    static const RWCString& GetLastErrorName();
    static bool IsFrequencyDomain();

private:
    xComponentMatrices matrices_;
};
