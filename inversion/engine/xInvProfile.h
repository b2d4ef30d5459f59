// The profile an anomaly is fitted on: the records of a window of one
// survey line of the amplitude file, reduced per Tx/Rx component to the
// resistive limit (RL) and the inductive limit (IL) of every record,
// together with the records' positions. Models compute their responses at
// its samples (1..n) and compare them with its data: the selected
// components' profiles of the current limit type, one after another.
//
// Each component's RL profile is scaled to the mean magnitude of its IL
// profile. Limit types: 0 resistive limit, 1 inductive limit.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/xWorldPoint.h"
#include "rw/cstring.h"
#include "sysdesc/xTRClasf.h"

#include <cstdint>
#include <map>
#include <vector>

class xMFile;

class xInvProfile {
public:
    xInvProfile(std::int32_t limitType = 0, std::int32_t firstTau = -1, std::int32_t lastTau = -1);
    virtual ~xInvProfile();

    // Reads and reduces the records of the line between the two FIDs; false
    // (reported once) when the line is not in the file.
    bool Init(xMFile& dataFile, std::int32_t lineId, float startFid, float endFid);
    // The raw channel values of the window from the survey data file, per
    // selected component (rows channels, columns records); false when the
    // records cannot be read (nothing changes then).
    bool ReadRawData(xMFile& rawFile);

    void SetLimitType(std::int32_t type);
    std::int32_t GetLimitType() const { return limitType_; }
    void SetComponentSelected(std::int32_t id, bool flag);
    bool IsComponentSelected(std::int32_t id) const { return selected_.IsValidIndex(id) && selected_.IsSet(id); }
    // Clamps both ends to the file's tau indices and reads again when they
    // changed.
    void SetTauRange(std::int32_t first, std::int32_t last);
    // The tau range prompts; a cancelled prompt changes nothing.
    void AskEarliestTau();
    void AskLatestTau();
    std::int32_t GetFirstTau() const { return firstTau_; }
    std::int32_t GetLastTau() const { return lastTau_; }
    const FloatArray& GetTaus() const { return taus_; }

    void RebuildData();
    const FloatArray& GetData() const { return data_; }
    // Samples first..last of every selected component, one after another.
    FloatArray GetData(int first, int last) const;
    const FloatArray& GetX() const { return x_; }
    const FloatArray& GetY() const { return y_; }
    const FloatArray& GetDistance() const { return distance_; }
    const FloatArray& GetFid() const { return fid_; }
    // The selected components (only they are set).
    const xTRClasf& GetComponents() const { return selected_; }
    const xTRClasf& GetFileComponents() const { return components_; }
    int GetNComponents() const;
    int GetNSamples() const { return distance_.GetLength(); }
    float GetMeanScale() const;
    const FloatArray& GetScales() const { return scales_; }
    float GetMeanBackgroundRL(std::int32_t id, int first, int last) const;
    const FloatArray* GetRL(std::int32_t id) const;
    const FloatArray* GetIL(std::int32_t id) const;
    const FloatArray* GetBackgroundRL(std::int32_t id) const;
    const FloatMatrix* GetRawData(std::int32_t id) const;
    // The FIDs of the raw records read (one per raw column).
    const FloatArray& GetRawFid() const { return rawFid_; }
    float GetRawMin() const { return rawMin_; }
    float GetRawMax() const { return rawMax_; }
    float GetMeanAltitude() const { return meanAltitude_; }
    float GetSlope() const { return slope_; }
    float GetIntercept() const { return intercept_; }
    // 1 when the line runs more along X than along Y.
    std::int16_t GetDominant() const { return xDominant_; }
    std::int32_t GetLineId() const { return lineId_; }
    float GetWindowStartFid() const { return startFid_; }
    float GetWindowEndFid() const { return endFid_; }

    // The sample whose distance is nearest to the centroid of the absolute
    // data over first..last.
    int GetDataCentroidIndex(int first, int last) const;
    // The same over a response of all components; the point (x, y, 0).
    xWorldPoint GetResponseCentroidPoint(const FloatArray& response, int first, int last) const;
    // Along-line moments 0..order of every selected component over samples
    // first..last of the window data d, which holds each component's
    // samples from dataStart on, component after component. A one-sample
    // window has higher moments 0.
    FloatArray ComputeMoments(int order, const FloatArray& d, int first, int last, int dataStart) const;

    // The index of the element of a (a monotonic array) nearest to v.
    static int NearestIndex(const FloatArray& a, float v);
    static const std::vector<RWCString>& GetLimitNames();

    // The starting offset and slope of component k's background (k from
    // 0 among the selected components); false when there are none.
    virtual bool GetBackgroundStart(int k, float& offset, float& slope) const;

protected:
    void ComputeLineDirection();

    xMFile* dataFile_ = nullptr;
    std::int32_t lineId_ = -32767;
    float startFid_ = -1.0f;
    float endFid_ = -1.0f;
    std::int16_t xDominant_ = 1;
    xTRClasf components_;
    xTRClasf selected_;
    FloatArray x_{1, 0}, y_{1, 0}, distance_{1, 0}, fid_{1, 0};
    std::map<std::int32_t, FloatArray> rl_, il_, bgRl_;
    std::map<std::int32_t, float> scale_;
    std::map<std::int32_t, FloatMatrix> raw_;
    FloatArray rawFid_{1, 0};
    FloatArray data_{1, 0};
    float slope_ = 0.0f;
    float intercept_ = 0.0f;
    float meanAltitude_ = 110.0f;
    FloatArray scales_{1, 0};
    std::int32_t limitType_ = 0;
    std::int32_t firstTau_ = -1;
    std::int32_t lastTau_ = -1;
    FloatArray taus_{1, 0};
    float rawMin_ = 2147483648.0f;
    float rawMax_ = -2147483648.0f;
};
