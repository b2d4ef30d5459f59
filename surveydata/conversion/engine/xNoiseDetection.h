// xNoiseDetection: the noise level of a BIN file, from the differences
// between consecutive records: the mean over all columns (FID, co-ordinates
// and distance included) of each column's mean absolute difference between
// neighbouring records of a line. The level goes into the file's header.
#pragma once

#include "core/xPrsFactory.h"
#include "numeric/FloatArray.h"

#include <vector>

class xMData;

class xNoiseDetection : public xPrsFactory {
public:
    xNoiseDetection() = default;
    explicit xNoiseDetection(CBoss* owner) : xPrsFactory(owner) {}

    // The BIN file, open for reading and writing, not owned.
    void SetOutput(xMData* bin) { bin_ = bin; }
    // Whether the file and the sums are set.
    bool IsInitialized() const { return bin_ != nullptr; }
    // Walks every line and writes the level into the header; a stop ends the
    // walk early (the level of what was read is written all the same, and
    // the user is told it is incomplete).
    void Run();
    float GetNoiseLevel() const { return level_; }

private:
    xMData* bin_ = nullptr;
    FloatArray sums_{0, -1};
    float count_ = 0.0001f;
    float level_ = 0.0f;
    std::vector<float> previous_;   // the record before, reused
};
