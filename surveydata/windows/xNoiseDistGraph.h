// xNoiseDistGraph: the "Cumulative Residual" graph beside a converted
// line's section: every record's smoothing residuals scattered as single
// pixels, one per channel, at a random place across the channel's unit
// width, so that the cloud shows how the residuals spread per channel.
//
// Points are (channel + u, residual, 10) with u = r / 32767 for r from a
// generator of 0..32767 (seedable); the value axis runs 0..20, so every
// point takes the colour list's middle colour. A point is set only inside
// the image, never on its first row or column.
#pragma once

#include "graphs/xImage.h"

#include <cstdint>
#include <random>
#include <vector>

class FloatArray;

class xNoiseDistGraph : public xImage {
public:
    xNoiseDistGraph(CSubview* parent, const CRect& frame, const xWorldRect& world);
    ~xNoiseDistGraph() override;

    // The channels plotted; sets the value axis to 0..20.
    void SetChannelRange(std::int32_t first, std::int32_t last);
    // One record's residuals, indexed by channel.
    void AddNoise(const FloatArray& values);
    void PlotPoint(const xWorldPoint& p);
    // The jitter's generator starts again from the seed.
    void Seed(unsigned seed) { random_.seed(seed); }
    // The next jitter number, 0..32767.
    int NextRandom() { return static_cast<int>(random_() % 32768u); }

    // Keeps the points when the plot (and so the image) changes size.
    void Arrange(std::int32_t flag) override;
    // The frame and the image of the points (there is no data set).
    void Draw(const CRect& clip) override;

private:
    bool EnsureImage();

    std::int32_t first_ = 0;
    std::int32_t last_ = -1;
    std::minstd_rand random_;
    std::vector<xWorldPoint> points_;
};
