/*
 * Sets up the camera, frustum and clip region of a graphics system. The camera has to be defined
 * on the sphere first, because the view angle is computed from the eye distance it leaves in the
 * view transform; the frustum then follows from that angle.
 */
#include "glyptra/Glyptra.h"

#include <algorithm>
#include <cmath>

using namespace mfc;

CGlyptra::~CGlyptra() { clip_.DeleteObject(); }

void CGlyptra::SetClipRegion(CGRect* box) {
    // The old region goes first, since CreateRectRgn needs an object with no region attached.
    clip_.DeleteObject();
    if (!box) return;
    CGPoint a(box->left, box->top, 0), b(box->right, box->bottom, 0);
    const CGMatrix m = view_.GetMatrix();
    a *= m;
    b *= m;
    POINT pa, pb;
    // A corner that has no device point leaves no clip region.
    if (!ToDevice(a, pa) || !ToDevice(b, pb)) return;
    // The matrix may swap the corners, for example when y runs the other way, so they are put in
    // order again.
    const LONG l = std::min(pa.x, pb.x), r = std::max(pa.x, pb.x), t = std::min(pa.y, pb.y), btm = std::max(pa.y, pb.y);
    CGRect clip(l, t, r, btm, 0, 0);
    view_.P2D().SetClip(clip);
    clip_.CreateRectRgn(l, t, r, btm);
}

void CGlyptra::Create(CGSphere sphere, double aspect) { Create(sphere, 1.0, 1000.0, CGPoint(0, 0, 0), aspect); }

void CGlyptra::Create(CGSphere sphere, double, double, CGPoint angles, double aspect) {
    DefineModelViewTransformation(sphere, angles, 57);
    const double angle = FrustumAngle(sphere);
    view_.F2P().SetFrustum(CalcFrustum(angle, aspect, 1.0, 10000.0));
}

void CGlyptra::DefineModelViewTransformation(CGSphere sphere, CGPoint angles, int order) {
    view_.W2F().Define(sphere.GetCenter(), 2 * sphere.GetRadius(), angles, order);
    view_.W2F().ComputeMatrix();
}

double CGlyptra::FrustumAngle(CGSphere sphere) {
    // An eye distance of two radii gives a ratio of 0.5 and an angle of about 53.13 degrees.
    return 2.0 * std::atan2(sphere.GetRadius() / view_.W2F().GetEyeDistance(), 1.0) * 180.0 * 0.31830987732601135;
}

CGRect CGlyptra::CalcFrustum(double angle, double aspect, double nearDistance, double farDistance) {
    const double t = std::tan(angle * 0.017453293005625408);
    const double halfHeight = t * nearDistance, halfWidth = t * aspect * nearDistance;
    return CGRect(-halfWidth, halfHeight, halfWidth, -halfHeight, nearDistance, farDistance);
}

void CGlyptra::SetAspectRatio(int width, int height) {
    // 800 by 600 gives 1.333; a zero height gives the width itself instead of dividing by zero.
    aspect_ = height == 0 ? static_cast<double>(width) : static_cast<double>(width) / height;
}
