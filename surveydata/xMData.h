// xMData: the binary survey data file (type "BIN"). Its records start with
// six standard columns, 0 "FID", 1 "East", 2 "North", 3 "Z", 4 "Altitude",
// 5 "Distance"; then each set component's channels (ids 101..109), the
// extra items and the six orientation angles.
//
// Header extension after the xMFile header: the first column of each
// component as ten int32 for ids 100..109 (no bounds); from version 14 also
// the mean per column (with bounds) and one int32 extra field. A version 13
// BIN header is therefore 1152 + 8 x record length bytes.
#pragma once

#include "surveydata/xMFile.h"

class xMData : public xMFile {
public:
    xMData();

    void UpdateRanges(xMLine& line) override;
    void WriteHeader() override;
    bool ReadHeader() override;
    std::int32_t GetNumberOfStandardItems() const override { return 6; }
    std::int32_t HeaderSize() const override;
    virtual std::int32_t GetExtraField() const { return extraField_; }

    // Sets the layout of a new file: channel counts per component id, the
    // components present, the number of extra items. Components' first
    // columns follow from the standard and per-component items.
    void DefineLayout(const LongArray& channels, const xTRClasf& components, std::int32_t extraItems);
    // The same channel count for every set component 101..109.
    void DefineUniformLayout(std::int32_t channels, const xTRClasf& components, std::int32_t extraItems);
    void SetUpFrom(const xMFile& other);

    // Record column of a component's first channel; 0 for an unset one.
    std::int32_t GetFirstChannel(std::int32_t id) const;
    // The record length without the orientation items: the converter
    // writes the six orientation angles from this column on.
    std::int32_t GetRecordLength() const { return GetNumberOfColumns() + GetNumberOfExtraItems(); }
    // Largest per-column maximum / smallest minimum over a component's channels.
    float GetComponentMax(std::int32_t id) const;
    float GetComponentMin(std::int32_t id) const;
    // The first columns of the set components in id order (0..k-1); an
    // empty array when no component is set.
    LongArray GetSetComponentMap() const;
    const FloatArray& GetMeanArray() const { return mean_; }

protected:
    LongArray firstColumn_;
    FloatArray mean_;
    std::int32_t extraField_ = 1;
};
