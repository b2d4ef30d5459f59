// What a graph window asks of the process document it belongs to: the
// document's display parameters (the map scale of sections, the labelling
// intervals of their axes and how high a section is), which a window may
// change when the user answers its prompt, the project's raw survey data
// and the domain of its EM system. A document that shows graph windows implements it; a window of
// any other document keeps display parameters of its own.
#pragma once

#include <cstdint>

class xMFile;

struct xGraphDisplayParams {
    std::int32_t scaleDenominator = 50000;   // N of the map scale 1:N
    std::int32_t horizontalInterval = 0;     // labelling intervals, 0 = automatic
    std::int32_t verticalInterval = 0;
    std::int32_t heightMode = 0;             // 0 by plots per screen, 1 by vertical scale
    float plotsPerScreen = 1.0f;
    float verticalScale = 10000.0f;
};

class xGraphDocumentLink {
public:
    virtual ~xGraphDocumentLink() = default;
    virtual xGraphDisplayParams GetDisplayParams() const = 0;
    virtual void SetDisplayParams(const xGraphDisplayParams& params) = 0;
    // The project's raw data file, opened and positioned at its first
    // line (the caller owns it); null after the document warned.
    virtual xMFile* OpenRawDataFile() = 0;
    // Whether the project's EM system works in the frequency domain.
    virtual bool IsFrequencyDomain() const = 0;
};
