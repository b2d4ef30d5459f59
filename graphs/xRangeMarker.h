// Range markers: small arrows above a graph port that the user drags
// sideways to pick a sample; a left and a right marker keep at least 50
// pixels apart and tell each other (and the window) their sample index.
#pragma once

#include "graphs/x2DGPort.h"
#include "graphs/xPolygon.h"

#include <memory>

// Notifications of the markers' sample indices.
inline constexpr long kRightMarkerEvent = 12998;
inline constexpr long kLeftMarkerEvent = 12999;
inline constexpr long kRightMarkerScrolledEvent = 12997;
inline constexpr int kLeftMarker = 1;
inline constexpr int kRightMarker = 2;

class xRangeMarker : public CLine {
public:
    xRangeMarker(x2DGPort* port, int side);
    ~xRangeMarker() override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    int GetSampleIndex();
    float GetPosition() const { return position_; }
    int GetSide() const { return side_; }
    x2DGPort* GetPort() const { return port_; }

private:
    int side_;
    x2DGPort* port_;
    float position_ = 0;
    std::unique_ptr<CTdiConnection> connection_;
};

class xRangeMarkerFrame : public xTrackWireFrame {
public:
    xRangeMarkerFrame(xRangeMarker* marker, BOOLEAN flag) : xTrackWireFrame(marker, flag), marker_(marker) {}
    void DrawWireFrame(int state) override;

private:
    xRangeMarker* marker_;
};

// The name other windows know the marker by.
using xGraphMarkerView = xRangeMarker;
