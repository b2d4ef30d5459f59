// xAnmFamily: the program's anomaly family, a set of shape codes and a
// number of time ranges. Shapes (code 0): UserDef, Peak, Trough, XOver,
// ~XOver, four time ranges; Models (0x1000000): UserDef, VPlate, CurLine,
// Sphere, one; Bodies (0x2000000): UserDef, Bodies, one. The shape code of
// index k is 0x10000 for k = 0 (UserDef, in every family, no family bits),
// else (0x10000 << k) + the family code; the time-range bit of index i is
// 1024 << i. One instance serves the program (TheAnmFamily), made with the
// Bodies family; it walks its shapes and time ranges for its users, who
// each restart the walk.
#pragma once

#include "powerpp/tdi.h"
#include "surveydata/xShapeFamily.h"

#include <cstdint>

class xAnmFamily : public CNotifier, public xShapeFamily {
public:
    static constexpr std::int32_t kShapes = 0;
    static constexpr std::int32_t kModels = 0x1000000;
    static constexpr std::int32_t kBodies = 0x2000000;

    explicit xAnmFamily(std::int32_t family = kBodies) : family_(family) {}

    // Sets the family and restarts both walks.
    void SetFamily(std::int32_t code);
    std::int32_t GetFamily() const { return family_; }
    void Reset() { shapeIndex_ = timeRangeIndex_ = 0; }
    // Set an index; answer the previous one.
    std::int32_t SetIndex(std::int32_t i);
    std::int32_t SetTimeRangeIndex(std::int32_t i);
    // The shape code at the walk's index, which then advances; 0 at the end.
    std::int32_t Next();
    std::int32_t NextTimeRange();
    std::int32_t ShapeCode(std::int32_t i) const override;
    std::int32_t TimeRangeCode(std::int32_t i) const;
    // 5, 4 or 2; for an unknown family "Unknown anomaly family" and 0.
    std::int32_t GetNumberOfShapes() const override;
    std::int32_t GetNumberOfTimeRanges() const;
    // The families agree (or the code is UserDef) and the shape bytes of
    // mask and code have a bit in common.
    bool Matches(std::int32_t mask, std::int32_t code) const override;

private:
    std::int32_t family_;
    std::int32_t shapeIndex_ = 0;
    std::int32_t timeRangeIndex_ = 0;
};

// The program's family; made (Bodies) and installed as the survey
// counters' shape family on first use.
xAnmFamily& TheAnmFamily();

// The display name of one flag value of the anomaly type word ("Blank",
// "Total ", "Peak     ", "Bodies " ...; "Unknown" for any other value).
RWCString AnomalyTypeName(std::int32_t value);
