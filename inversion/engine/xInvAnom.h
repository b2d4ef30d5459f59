// An anomaly made ready for modelling: the profile of its survey line
// around it (see xInvProfile) read from the amplitude file, over three
// times its width centred on it, or over the whole line for a line
// anomaly. It shares the source anomaly's record and model list, so the
// models kept here are the anomaly's in the anomaly list.
#pragma once

#include "inversion/engine/xInvProfile.h"

#include "anomaly/engine/xAnomaly.h"

#include <cstdint>

class Model;
class xMFile;
class xMParams;

class xInvAnom : public xAnomaly, public xInvProfile {
public:
    static constexpr std::int32_t kLineShape = 0x2020000;

    xInvAnom(xAnomaly& anomaly, std::int32_t limitType, std::int32_t firstTau, std::int32_t lastTau);
    ~xInvAnom() override;

    using xInvProfile::GetX;
    using xInvProfile::GetY;
    using xAnomaly::GetLineId;

    // Reads the profile of the data window; false (reported) when the
    // anomaly's line is not in the file.
    bool Init(xMFile& dataFile);
    // The raw channel values of the data window from the survey file.
    bool ReadRawData(xMFile& rawFile);
    // The FIDs of the data window.
    void DataWindow(float& start, float& end) const;

    // A whole-line anomaly: the line shape and FIDs spanning its line
    // (known once Init has read the line).
    bool IsLineAnomaly() const { return spansLine_ && GetShape() == kLineShape; }
    // The same test before any Init, against the line in the file.
    static bool IsLineAnomaly(const xAnomaly& anomaly, xMFile& dataFile);

    // The stored models, shared with the source anomaly.
    int AddModel(Model& model);
    int AddModelRecord(xMParams* record);
    int SetModel(Model& model);
    void RemoveModel(const RWCString& name);
    void RenameModel(const RWCString& name, const RWCString& newName);

    // The background's starting offset and slope: the x and y of the
    // anomaly's point of the component.
    bool GetBackgroundStart(int k, float& offset, float& slope) const override;

private:
    int CountModels() const;
    RWOrdered* ModelList() const;
    xAnomaly& source_;
    bool spansLine_ = false;
};

// A new stored record of the model (the caller owns it).
xMParams* NewModelParams(Model& model);
