// Hand-built multi-file images of any version, field by field in the order
// of the file layout, for reading tests and damaged-file tests.
#pragma once

#include "Fixtures.h"
#include "Golden.h"

#include <cstdint>
#include <vector>

namespace kst::layout {

using golden::Bytes;

struct BinHeader {
    std::int32_t version = 13;
    std::int32_t setComponents = 1;
    std::int32_t defaultChannels = 0;
    std::int32_t flight = 0;
    std::int32_t lines = 0;
    std::int32_t records = 0;
    float noise = 0.0f;
    std::int32_t extra = 0;
    std::int32_t channelsFirstId = 100;
    std::vector<std::int32_t> channels = std::vector<std::int32_t>(10, 0);   // ids from channelsFirstId
    std::vector<float> min, max;                                             // per column, from 0
    std::vector<std::int32_t> components = std::vector<std::int32_t>(10, 0); // ids 100..109
    std::vector<std::int32_t> firstColumns = std::vector<std::int32_t>(10, 0);
    std::vector<float> mean;            // version 14 and later
    std::int32_t extraField = 1;        // version 14 and later
};

// The xMFile header, then the BIN extension.
inline Bytes Header(const BinHeader& h) {
    Bytes b;
    b.i32(h.version).i32(h.setComponents).i32(h.defaultChannels).i32(h.flight).i32(h.lines).i32(h.records).f32(h.noise);
    // The 1020-byte block.
    b.i32(h.extra);
    if (h.version >= 7) {
        b.longs(h.channelsFirstId, h.channels).i16(0);
        b.zeros(1020 - 4 - (8 + 4 * h.channels.size()) - 2);
    } else {
        b.zeros(1016);
    }
    b.floats(0, h.min).floats(0, h.max).longs(100, h.components);
    for (auto c : h.firstColumns)
        b.i32(c);
    if (h.version >= 14)
        b.floats(0, h.mean).i32(h.extraField);
    return b;
}

// One line record: matrix header, line number, an empty block, minimum and
// maximum (and the mean when asked), then the rows.
inline Bytes Line(std::int32_t number, const fixture::Rows& rows, std::size_t width, bool withMean = false) {
    Bytes b;
    b.i32(0).i32(static_cast<std::int32_t>(rows.size()) - 1).i32(0).i32(static_cast<std::int32_t>(width) - 1);
    b.i32(number).zeros(1024);
    std::vector<float> mn(width, 0.0f), mx(width, 0.0f), me(width, 0.0f);
    if (!rows.empty()) {
        mn = fixture::ColumnMin(rows);
        mx = fixture::ColumnMax(rows);
        for (std::size_t i = 0; i < width; ++i) {
            float s = 0;
            for (const auto& r : rows)
                s += r[i];
            me[i] = s / static_cast<float>(rows.size());
        }
    }
    b.floats(0, mn).floats(0, mx);
    if (withMean)
        b.floats(0, me);
    for (const auto& r : rows)
        for (float x : r)
            b.f32(x);
    return b;
}

} // namespace kst::layout
