// What a body draws in the inversion window's section view, seen from the
// engine: the window implements both interfaces; without a host nothing is
// drawn.
#pragma once

#include "powerpp/geometry.h"
#include "xvt/xvt_type.h"

#include <memory>
#include <vector>

class xBody;

// One body's picture: a line (two points) or a closed polygon.
class xBodyPicture {
public:
    virtual ~xBodyPicture() = default;
    virtual void SetPoints(const std::vector<CPoint>& points) = 0;
    // Pen of the colour, width 3, solid; not redrawn at once.
    virtual void SetColor(COLOR color) = 0;
    // Invalidates the picture's frame enlarged by 2 on every side.
    virtual void Invalidate() = 0;
    // Dragging on, sizing off.
    virtual void MakeDraggable() = 0;
    // Width in pixels of the view the picture lies in.
    virtual float GetEnclosureWidth() const = 0;
};

// The section view pictures and indicators are made in.
class xPictureHost {
public:
    virtual ~xPictureHost() = default;
    virtual float GetWidth() const = 0;
    virtual float GetTop() const = 0;
    virtual std::unique_ptr<xBodyPicture> CreatePicture(const std::vector<CPoint>& points) = 0;
    // A small indicator of the body at world X and Y, bound to the body.
    virtual void CreateIndicator(xBody& body, float x, float y) = 0;
};
