// The cross-section the inversion window draws its model's bodies in: the
// engine's picture host over a graph port. A plate is a draggable line, a
// prism a draggable outline; pressing a picture and ending a drag are told
// to the section's listener (the window: 20004 and 20006).
#pragma once

#include "inversion/engine/xBodyPicture.h"
#include "inversion/xDragView.h"

#include "graphs/x2DGPort.h"
#include "graphs/xPolygon.h"

#include <functional>
#include <memory>
#include <vector>

class xInvProfile;

class xInvSectionListener {
public:
    virtual ~xInvSectionListener() = default;
    // A press on the picture (20004).
    virtual void PicturePressed(xBodyPicture* picture) = 0;
    // The end of a drag of the picture by (dx, dy) pixels (20006).
    virtual void PictureDragged(xBodyPicture* picture, float dx, float dy) = 0;
};

class xInvSection : public xPictureHost {
public:
    // Pictures lie on the port's virtual frame; the listener may be null.
    xInvSection(x2DGPort* port, xInvSectionListener* listener);
    ~xInvSection() override;

    float GetWidth() const override;
    float GetTop() const override { return kTop; }
    std::unique_ptr<xBodyPicture> CreatePicture(const std::vector<CPoint>& points) override;
    // An indicator on the port at the sample nearest to the point.
    void CreateIndicator(xBody& body, float x, float y) override;

    x2DGPort* GetPort() const { return port_; }
    xInvSectionListener* GetListener() const { return listener_; }
    const std::vector<xIndicatorView*>& GetIndicators() const { return indicators_; }
    void SetProfile(const xInvProfile* profile) { profile_ = profile; }

    // Room left above the surface for a body reaching up to it.
    static constexpr float kTop = 4.0f;

private:
    x2DGPort* port_;
    xInvSectionListener* listener_;
    const xInvProfile* profile_ = nullptr;
    std::vector<xIndicatorView*> indicators_;
};

// The view of a picture, for tests and the window: its points on the
// port's virtual frame and its pen.
class xSectionPicture : public xBodyPicture {
public:
    virtual CShape* GetView() const = 0;
    virtual std::vector<CPoint> GetPoints() const = 0;
    COLOR GetColor() const { return color_; }

protected:
    COLOR color_ = 0x07000000;
};
