/*
 * Computes the matrices that carry a point from the world through the view frustum and the page to
 * the device, and back. Each of the three stages keeps its settings beside a cached matrix, which
 * ComputeMatrix rebuilds when modified_ is set. CGViewTransform::Apply brings the stages up to
 * date and multiplies them into a table indexed by level: 3 is world, 2 page, 1 device. Products
 * read left to right, so the first factor acts on the point first. Loading restores the stage
 * matrices as stored and clears modified_.
 */
#include "glyptra/GView.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include <cmath>

using namespace mfc;

// Takes the cosine side first, then the sine side. Results run from -pi/2 to 3pi/2: (1, -1) gives
// -pi/4, (-1, -1) gives 5pi/4 and (0, -1) gives 3pi/2. With both near zero the answer is 0 instead
// of a division by zero.
double GAngle(double x, double y) {
    if (std::fabs(x) > 0.000001) return std::atan(y / x) + (x < 0 ? kGPi : 0.0);
    if (std::fabs(y) < 0.000001) return 0.0;
    return y < 0 ? kGThreeHalvesPi : kGHalfPi;
}

namespace {
// (0, 1, 0) carried by the inverse of the z-x-z rotation of the angles.
CGVector UpOf(const CGPoint& angles) {
    CGPoint up(0, 1, 0);
    up *= CGMatrix::Rotate(angles, 0).Inverse();
    return {up.x, up.y, up.z};
}
} // namespace

// --- world to frustum -------------------------------------------------------------------

void CGViewW2F::Put(CGlyptra* g) { g->Put(*this); }

void CGViewW2F::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    lookAt_.DoSerialize(ar);
    eye_.DoSerialize(ar);
    up_.DoSerialize(ar);
    viewAngle_.DoSerialize(ar);
    if (ar.IsStoring()) ar << order_ << distance_;
    else ar >> order_ >> distance_;
    matrix_.DoSerialize(ar);
    if (ar.IsLoading()) modified_ = 0;
}

void CGViewW2F::placeEye() {
    const CGPoint& a = viewAngle_;
    // Angle x tilts the eye away from the z axis and angle z turns it around that axis: all angles
    // 0 put it straight along +z, x = pi/2 alone along +y.
    eye_ = lookAt_ + CGPoint(std::sin(a.x) * std::sin(a.z), std::sin(a.x) * std::cos(a.z), std::cos(a.x)) * distance_;
    up_ = UpOf(viewAngle_);
}

void CGViewW2F::Define(CGPoint lookAt, double distance, CGPoint angles, int order) {
    lookAt_ = lookAt;
    viewAngle_ = angles;
    distance_ = distance;
    order_ = order;
    placeEye();
    modified_ = 1;
}

void CGViewW2F::Define(CGPoint lookAt, CGPoint eye, CGVector up) {
    lookAt_ = lookAt;
    eye_ = eye;
    up_ = up;
    modified_ = 1;
}

void CGViewW2F::SetViewAngle(CGPoint angles) {
    viewAngle_ = angles;
    placeEye();
    modified_ = 1;
}

void CGViewW2F::SetLookAtPoint(CGPoint p, int moveBoth) {
    const CGPoint d = p - lookAt_;
    lookAt_ += d;
    // Moving both points by the same step leaves distance and angles valid; moving one changes
    // them.
    if (moveBoth) {
        eye_ += d;
    } else {
        distance_ = (eye_ - lookAt_).Magnitude();
        ComputeViewAngle();
    }
    modified_ = 1;
}

void CGViewW2F::SetEyePosition(CGPoint p, int moveBoth) {
    const CGPoint d = p - eye_;
    eye_ += d;
    if (moveBoth) {
        lookAt_ += d;
    } else {
        distance_ = (eye_ - lookAt_).Magnitude();
        ComputeViewAngle();
    }
    modified_ = 1;
}

void CGViewW2F::SetEyeDistance(double distance, int moveEye) {
    distance_ = distance;
    if (moveEye) {
        // The line of sight stays the same, so the view angles hold. With the eye at z = 10, the
        // look-at point at 0 and distance 4, either the eye goes to 4 or the look-at point to 6.
        CGPoint dir = eye_ - lookAt_;
        dir.Normalize();
        eye_ = lookAt_ + dir * distance;
    } else {
        CGPoint dir = lookAt_ - eye_;
        dir.Normalize();
        lookAt_ = eye_ + dir * distance;
    }
    modified_ = 1;
}

void CGViewW2F::ComputeViewAngle() {
    const CGPoint d = eye_ - lookAt_;
    const double r = d.Magnitude();
    if (r < 0.00001) return;
    const CGPoint v = d * (1.0 / r);
    const double b = std::sqrt(v.x * v.x + v.y * v.y);
    CGPoint angles = viewAngle_;
    // Reverses placeEye: v.z is the cosine of angle x and b its sine. Looking straight along z, b
    // is near 0 and the turn about z cannot be told, so the old value stays.
    angles.x = GAngle(v.z, b);
    if (std::fabs(b) > 0.00001) angles.z = GAngle(v.y / b, v.x / b);
    // The loop overwrites up_, so the trials are measured against this copy. Of the twists -90, 0,
    // 90 and 180 degrees the one with the nearest up vector wins, and up_ snaps to it.
    const CGVector u0 = up_;
    double best = 2.0;
    double twist = angles.y;
    for (int k = -1; k <= 2; ++k) {
        CGPoint trial = angles;
        trial.y = k * kGHalfPi;
        const CGVector u = UpOf(trial);
        const double gap = (u - u0).Magnitude();
        if (gap < best) {
            best = gap;
            twist = trial.y;
            up_ = u;
        }
    }
    angles.y = twist;
    viewAngle_ = angles;
}

void CGViewW2F::ComputeMatrix() {
    if (!modified_) return;
    // Brings the look-at point to the origin, turns, then steps back along z. With zero angles and
    // the eye 10 along +z from the look-at point, the eye ends at the origin and the look-at point
    // at z = -10.
    matrix_ = CGMatrix::Translate(-lookAt_);
    matrix_ *= CGMatrix::Rotate(viewAngle_, order_);
    matrix_ *= CGMatrix::Translate(CGPoint(0, 0, -distance_));
    modified_ = 0;
}

void CGViewW2F::Translate(CGVector v) {
    matrix_ *= CGMatrix::Translate(v);
    distance_ += v.z;
}

void CGViewW2F::Rotate(int flags, double angle) {
    // Takes the distance step out so that the turn is about the look-at point; it is put back
    // afterwards.
    matrix_ *= CGMatrix::Translate(CGPoint(0, 0, distance_));
    static const CGPoint axes[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    CGPoint axis = axes[flags & 3];
    if (flags & 16) {
        // A world axis is carried through the matrix as the difference of two points, which
        // cancels the translation.
        CGPoint a = lookAt_, c = lookAt_ + axis;
        a *= matrix_;
        c *= matrix_;
        axis = c - a;
    }
    matrix_ *= CGMatrix::Rotate(axis, angle);
    matrix_ *= CGMatrix::Translate(CGPoint(0, 0, -distance_));
    if (order_ != 0) return;
    const double* M = matrix_.m;
    CGPoint q(-(M[1] * M[10] + M[4]), M[0] * M[10] - M[5], 0);
    q.Normalize();
    const double s = std::fabs(q.y) >= std::fabs(q.x) ? M[8] / q.y : -M[9] / q.x;
    viewAngle_.x = GAngle(M[10], s);
    viewAngle_.y = GAngle(q.x, q.y);
    viewAngle_.z = GAngle(q.x * M[0] + q.y * M[1], -(q.x * M[4] + q.y * M[5]));
}

// --- frustum to page ------------------------------------------------------------------------

void CGViewF2P::Put(CGlyptra* g) { g->Put(*this); }

void CGViewF2P::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) ar << projection_;
    else ar >> projection_;
    frustum_.DoSerialize(ar);
    page_.DoSerialize(ar);
    matrix_.DoSerialize(ar);
    if (ar.IsLoading()) modified_ = 0;
}

void CGViewF2P::Define(CGRect frustum, CGRect page, int projection) {
    frustum_ = frustum;
    page_ = page;
    projection_ = projection;
    modified_ = 1;
}

void CGViewF2P::ComputeMatrix() {
    if (!modified_) return;
    const double l = frustum_.left, r = frustum_.right, t = frustum_.top, b = frustum_.bottom, n = frustum_.near_,
                 f = frustum_.far_;
    CGMatrix p;
    for (double& v : p.m) v = 0;
    // Here near_ and far_ are z coordinates: with -1 and -3, after the division by w = -z, depth
    // -1 lands on 1 and depth -3 on -1.
    if (projection_ == 1) {
        p.m[0] = -2 * n / (r - l);
        p.m[5] = -2 * n / (t - b);
        p.m[8] = (r + l) / (r - l);
        p.m[9] = (t + b) / (t - b);
        p.m[10] = (f + n) / (f - n);
        p.m[11] = -1;
        p.m[14] = -2 * f * n / (f - n);
        p.m[15] = 0;
    } else if (projection_ == 0) {
        p.m[0] = 2 / (r - l);
        p.m[5] = 2 / (t - b);
        p.m[10] = -2 / (f - n);
        p.m[12] = -(r + l) / (r - l);
        p.m[13] = -(t + b) / (t - b);
        p.m[14] = -(f + n) / (f - n);
        p.m[15] = 1;
    } else {
        // Any other projection value keeps the previous matrix.
        modified_ = 0;
        return;
    }
    const CGRect cube(-1, 1, 1, -1, 1, -1);
    // Dividing rectangles gives the matrix that carries the second onto the first, here the cube
    // onto the page.
    p *= page_ / cube;
    matrix_ = p;
    modified_ = 0;
}

// --- page to device ---------------------------------------------------------------------------

void CGViewP2D::Put(CGlyptra* g) { g->Put(*this); }

void CGViewP2D::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    page_.DoSerialize(ar);
    device_.DoSerialize(ar);
    clip_.DoSerialize(ar);
    matrix_.DoSerialize(ar);
    if (ar.IsLoading()) modified_ = 0;
}

void CGViewP2D::Define(CGRect page, CGRect device) { Define(page, device, device); }

void CGViewP2D::Define(CGRect page, CGRect device, CGRect clip) {
    page_ = page;
    device_ = device;
    clip_ = clip;
    modified_ = 1;
}

void CGViewP2D::ComputeMatrix() {
    if (!modified_) return;
    matrix_ = device_ / page_;
    modified_ = 0;
}

// --- the whole chain ----------------------------------------------------------------------------

CGViewTransform::CGViewTransform(const CGViewTransform& o)
    : CGC(o), w2f_(o.w2f_), f2p_(o.f2p_), p2d_(o.p2d_), input_(o.input_), output_(o.output_), current_(o.current_) {}

CGViewTransform& CGViewTransform::operator=(const CGViewTransform& o) {
    if (this == &o) return *this;
    w2f_ = o.w2f_;
    f2p_ = o.f2p_;
    p2d_ = o.p2d_;
    input_ = o.input_;
    output_ = o.output_;
    current_ = o.current_;
    return *this;
}

void CGViewTransform::Put(CGlyptra* g) { g->Put(*this); }

void CGViewTransform::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) ar << input_ << output_;
    else ar >> input_ >> output_;
    w2f_.DoSerialize(ar);
    f2p_.DoSerialize(ar);
    p2d_.DoSerialize(ar);
    current_.DoSerialize(ar);
    for (CGMatrix& m : levels_) m.DoSerialize(ar);
}

void CGViewTransform::Apply() {
    w2f_.ComputeMatrix();
    f2p_.ComputeMatrix();
    p2d_.ComputeMatrix();
    entry(2, 1) = p2d_.GetStageMatrix();
    CGMatrix wp = w2f_.GetStageMatrix();
    wp *= f2p_.GetStageMatrix();
    entry(3, 2) = wp;
    CGMatrix wd = wp;
    wd *= p2d_.GetStageMatrix();
    entry(3, 1) = wd;
    // The ways back are inverses of the finished products, so they must come after them. Entries
    // from a level to itself are not written here.
    entry(1, 2) = entry(2, 1).Inverse();
    entry(2, 3) = entry(3, 2).Inverse();
    entry(1, 3) = entry(3, 1).Inverse();
    current_ = GetMatrix(input_, 1);
}

void CGViewTransform::SetInputLevel(int level) {
    if (level < 1 || level > 3 || level == input_) return;
    input_ = level;
    // The matrix comes from the table as it stands, so changed stages show up only after Apply.
    current_ = GetMatrix(level, output_);
}

CGMatrix CGViewTransform::GetMatrix(int from, int to) const {
    // Levels outside 1 to 3 get a default-constructed matrix instead of a read past the table.
    if (from < 1 || from > 3 || to < 1 || to > 3) return {};
    return entry(from, to);
}
