// The values of a CDI run as the process's parameter record keeps them
// (the record's own fields behind the common part), with their defaults,
// and the log spacing of the discrete conductivities.
#pragma once

#include "numeric/FloatArray.h"
#include "rw/cstring.h"
#include "sysdesc/xTRClasf.h"

#include <cstdint>

// ASCII output codes: 10 plus the position of the "Save ASCII" choice.
enum xCdiOutput : std::int32_t {
    kCdiUserDefined = 10,
    kCdiGeosoftLine = 11,
    kCdiSimpleXyz = 12,
    kCdiDepthGrid = 13,
    kCdiNoOutput = 14,
    kCdiGeosoftSurvey = 15,
    kCdiDbLine = 16,
    kCdiDbSurvey = 17,
    kCdiDatabase = 18,
};

// Modes of the CDI process.
enum xCdiMode : std::int32_t {
    kCdiDrawExisting = 0,
    kCdiProcess = 1,
    kCdiDrawCross = 2,
    kCdiProcessCross = 3,
};

struct xCondaValues {
    static constexpr int kMaxConductivities = 250;

    xCondaValues() : xCondaValues(NoDefaults{}) {}

    // Every field to its default (the conductivities log-spaced from 1 to
    // 1000 mS/m over 250 classes).
    void SetDefaults();

    std::int32_t maxAltitude = 500;
    std::int32_t maxDepth = 300;
    std::int32_t depthResolution = 10;
    float cutOff = 1.0f;
    std::int16_t useAllTaus = 1;
    std::int32_t firstTau = 1;
    std::int32_t lastTau = 1;
    std::int32_t mode = kCdiProcess;
    std::int16_t forceToSurface = 0;
    std::int16_t shortTauCut = 0;
    std::int16_t shortTauPredict = 1;
    std::int32_t asciiOutput = kCdiGeosoftLine;
    // 0x1 discrete, 0x2 layered, 0x4 conductivities graph, 0x8 fitted
    // depth graph; 0x10 << k entry k of the graph list.
    std::uint32_t graphSelection = 1;
    std::int32_t layers = 3;
    std::int32_t nConductivities = kMaxConductivities;
    FloatArray conductivities{1, kMaxConductivities};
    FloatArray weights{101, 109};
    std::int16_t manualSelection = 0;
    std::int16_t penetration = 1;
    // 0x1 layer boundaries (components), 0x2 (total).
    std::uint32_t layerBoundaries = 0;
    xTRClasf crossComponents;
    std::int32_t logDepths = 0;
    std::int16_t defineAutomatically = 1;
    std::int16_t topography = 0;
    std::int16_t altitude = 0;
    RWCString asciiPath;
    std::int32_t background = 0;      // 0 "Full CDI", 1 "Background"
    std::int32_t conductorsInAir = 0; // 0 "Force to surface", 1 "Allow in air"

private:
    struct NoDefaults {};
    explicit xCondaValues(NoDefaults);
};

// Sets every element to 0, then count elements from the lower bound
// log-evenly from first to last (first alone when count is 1).
void FillLogSpacedN(FloatArray& a, float first, float last, std::int32_t count);
// FillLogSpacedN unless element 1 already equals first and element count
// equals last.
void EnsureLogSpaced(FloatArray& a, float first, float last, std::int32_t count);

// The depth levels of an image of maxDepth metres at resolution metres:
// 0, resolution, ... down to the deepest whole step, or the 17 fixed
// levels 1 .. 2000 m of the cross-component log scale.
FloatArray MakeDepthLevels(std::int32_t maxDepth, std::int32_t resolution, bool logScale);
