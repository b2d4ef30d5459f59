// The Inverter's work on survey lines and models, apart from its windows:
//
// - Pick makes one line anomaly per line (type 0x2020000, time range
//   Total, FIDs spanning the line), filters the line's resistive-limit
//   profile with a bank of box filters, picks its peaks and seeds a loop
//   plate (101) under each accepted one, with the depth and dip whose test
//   plate's TzRx/TzRz peaks best match the data's (a table of 6 depths by
//   5 dips computed for each line), and keeps the model with the anomaly.
// - Invert fits each picked body of a line's model with every body type of
//   the parameter set, one inversion each, and keeps per body the type with
//   the smallest error of fit.
// - The inversions the inversion window asks for: on the model response, on
//   body moments, and body by body.
//
// Long loops run pending events; a run stops at its next test once the
// running flag is cleared (the process's Stop, the window's Abort).
#pragma once

#include "inversion/engine/xInverter.h"
#include "inversion/engine/xRLILMatrix.h"

#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class Model;
class xAnmList;
class xAPAnomaly;
class xBody;
class xEMDesc;
class xInvAnom;
class xMFile;

// The parameters the Inverter reads.
struct xInvValues {
    std::int32_t firstTau = -1;
    std::int32_t lastTau = -1;
    std::int32_t invertOn = 0;
    std::int32_t maxIterations = 25;
    float convergence = 1.0f;
    float removalThreshold = 50.0f;
    float pickDistance = 1000.0f;
    float amplitudeThreshold = 100.0f;
    std::vector<std::int32_t> bodyTypes{101};
};

// What the engine asks of the process it works for.
class xInvEngineHost {
public:
    virtual ~xInvEngineHost() = default;
    // Takes a new anomaly into the anomaly list and tells the windows (660).
    virtual void AddAnomaly(xAPAnomaly* anomaly) = 0;
    // The anomaly marks on the survey lines are placed again.
    virtual void PlaceAnomaliesOnLines() {}
    // Progress: the range (1207), the caption (1206), one step (1205).
    virtual void ProgressRange(std::int32_t) {}
    virtual void ProgressCaption(const RWCString&) {}
    virtual void ProgressStep() {}
    // The running-process name is set while a window inversion runs.
    virtual void SetBusy(bool) {}
};

class xInvEngine {
public:
    static constexpr std::int32_t kLineShape = 0x2020000;
    static constexpr std::int32_t kTotalRange = 1024;
    static constexpr int kLeading = 5;
    static constexpr int kPage = 500;
    static constexpr std::int32_t kPlateType = 101;
    enum class Kind { Marquardt, Moments };

    xInvEngine(xAnmList& list, xInvEngineHost& host);
    ~xInvEngine();
    xInvEngine(const xInvEngine&) = delete;
    xInvEngine& operator=(const xInvEngine&) = delete;

    // The amplitude file; xzAvailable follows its components 107 and 109.
    void SetDataFile(xMFile* file);
    void SetDescription(xEMDesc* description) { description_ = description; }
    void SetValues(const xInvValues& values) { values_ = values; }
    const xInvValues& GetValues() const { return values_; }

    // 1 while a Pick or Invert run is active; 0 stops every loop at its
    // next test.
    std::int16_t IsRunning() const { return running_; }
    void SetRunning(std::int16_t r) { running_ = r; }
    bool IsXZAvailable() const { return xzAvailable_ != 0; }

    // --- picking ---
    // The first anomaly of the list with the line shape on the line, or null.
    xAPAnomaly* FindLineAnomaly(std::int32_t lineId) const;
    // A new line anomaly for the line (after asking to replace an earlier
    // one); false when none was added.
    bool PrepareLineAnomaly(std::int32_t lineId);
    // The line's RL matrix and picking window; false for a line that cannot
    // be read or that has no sample spacing (a note names it).
    bool BuildLineMatrix(std::int32_t lineId, std::int32_t firstTau, std::int32_t lastTau);
    void BuildLookupTable(xInvAnom& invAnomaly);
    void PickPeaks(std::int32_t lineId, Model& model);
    std::unique_ptr<xBody> CreatePlate(Model& model, float fid, float x, float y);
    void SetStartParameters(xBody& body, float fid);
    static bool IsNewPosition(const Model& model, const xBody& body);
    void PickLine(std::int32_t lineId);
    static float Misfit(float a, float b, float c, float d);

    // --- inverting ---
    // One template per body type of the parameter set that makes a body.
    void CreateTemplates(Model& model);
    // The template with the smallest error of fit among the first count
    // (all: -1); the first on a tie; null without any.
    xBody* BestTemplate(int count = -1) const;
    void InvertModel(Model& model);
    void InvertLine(std::int32_t lineId);
    // Commands 10050/10067 and 10065 of the inversion window.
    void RunWindowInversion(xInvWindowLink& window, Kind kind);
    void RunBodyByBody(xInvWindowLink& window);
    void InvertBodiesSeparately(Model& model);

    xInverter* GetInverter() const { return inverter_.get(); }
    const xRLILMatrix& GetLineMatrix() const { return lineMatrix_; }
    std::int32_t GetPickWindow() const { return pickWindow_; }
    const FloatMatrix& GetStartTable() const { return startTable_; }
    const FloatMatrix& GetZTable() const { return zTable_; }
    const FloatMatrix& GetShiftTable() const { return shiftTable_; }
    const std::vector<std::unique_ptr<xBody>>& GetTemplates() const { return templates_; }

    // A copy of a body of any type for a model: its parameters, free flags
    // and error of fit.
    static std::unique_ptr<xBody> CopyBody(const xBody& body, Model* model);

private:
    // The inverter's data: the model's anomaly data over its fit window.
    void SetInverterData(Model& model);
    // Removes the line anomaly and destroys it.
    void DropAnomaly(xAPAnomaly* anomaly);

    xAnmList& list_;
    xInvEngineHost& host_;
    xMFile* dataFile_ = nullptr;
    xEMDesc* description_ = nullptr;
    xInvValues values_;
    xRLILMatrix lineMatrix_;
    std::int32_t pickWindow_ = -32767;
    std::int16_t running_ = 0;
    std::unique_ptr<xInverter> inverter_;
    std::vector<std::unique_ptr<xBody>> templates_;
    std::int16_t xzAvailable_ = 0;
    FloatMatrix startTable_{0, 6, 0, 5};
    FloatMatrix zTable_{1, 6, 1, 5};
    FloatMatrix shiftTable_{1, 6, 1, 5};
};
