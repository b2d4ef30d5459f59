// The shapes of the program's anomaly family, as far as the survey
// counters need them: how many there are, the code of each in the family's
// order, and whether an anomaly type matches a shape. The anomaly family
// (anomaly/engine/xAnmFamily.h) installs itself here at program start.
#pragma once

#include <cstdint>

class xShapeFamily {
public:
    virtual ~xShapeFamily() = default;
    virtual std::int32_t GetNumberOfShapes() const = 0;
    // The shape code of index i; 0 outside the family.
    virtual std::int32_t ShapeCode(std::int32_t i) const = 0;
    // Whether the code has a shape of the mask (see xAnmFamily::Matches).
    virtual bool Matches(std::int32_t mask, std::int32_t code) const = 0;
};

// The installed family (none: anomalies match no shape). Answers the
// previous one.
xShapeFamily* SetShapeFamily(xShapeFamily* family);
xShapeFamily* GetShapeFamily();

// The position of the first shape of the installed family that the type
// matches; -1 when none does or no family is installed.
std::int32_t ShapeIndexOf(std::int32_t anomalyType);
