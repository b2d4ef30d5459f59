// The view chain: world → frustum (a camera: look-at point, eye, view
// angles, eye distance), frustum → page (an orthographic or perspective
// projection onto a page box) and page → device (box to box, with a device
// clip box). CGViewTransform composes them and keeps the matrices between
// the levels 1 device, 2 page and 3 world.
//
// Stored forms: CGViewW2F 264 bytes, CGViewF2P 244, CGViewP2D 292,
// CGViewTransform 2132 (see DoSerialize); loading a stage marks it up to
// date with its stored matrix.
#pragma once

#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"
#include "glyptra/GRect.h"

// The single-precision π and its half and three halves, as the view
// angles use them.
constexpr double kGPi = 3.1415927410125732;
constexpr double kGHalfPi = 1.5707963705062866;
constexpr double kGThreeHalvesPi = 4.71238911151886;

// The polar angle of (x, y), between -π/2 and 3π/2.
double GAngle(double x, double y);

class CGViewW2F : public CGC {
public:
    CGViewW2F() = default;
    CGViewW2F(const CGViewW2F&) = default;
    CGViewW2F& operator=(const CGViewW2F&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

    void Define(CGPoint lookAt, double distance, CGPoint angles, int order);
    void Define(CGPoint lookAt, CGPoint eye, CGVector up);
    void SetViewAngle(CGPoint angles);
    void SetLookAtPoint(CGPoint p, int moveBoth);
    void SetEyePosition(CGPoint p, int moveBoth);
    void SetEyeDistance(double distance, int moveEye);
    void ComputeViewAngle();
    CGPoint GetViewAngle() const { return viewAngle_; }
    CGPoint GetLookAtPoint() const { return lookAt_; }
    CGPoint GetEyePosition() const { return eye_; }
    CGVector GetUpVector() const { return up_; }
    double GetEyeDistance() const { return distance_; }
    int GetRotationOrder() const { return order_; }
    void Translate(CGVector v);
    void Rotate(int flags, double angle);
    void ComputeMatrix();
    void SetModified(int m) { modified_ = m; }
    int IsModified() const { return modified_; }
    const CGMatrix& GetStageMatrix() const { return matrix_; }

private:
    int GetSchemaVersion() const { return 0; }
    void placeEye();
    int modified_ = 1;
    CGPoint lookAt_;
    CGPoint eye_;
    CGVector up_;
    CGPoint viewAngle_;
    int order_ = 0;
    double distance_ = 0.0;
    CGMatrix matrix_;
};

class CGViewF2P : public CGC {
public:
    CGViewF2P() = default;
    CGViewF2P(const CGViewF2P&) = default;
    CGViewF2P& operator=(const CGViewF2P&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    void Define(CGRect frustum, CGRect page, int projection);
    void ComputeMatrix();
    void SetModified(int m) { modified_ = m; }
    int IsModified() const { return modified_; }
    const CGMatrix& GetStageMatrix() const { return matrix_; }
    CGRect GetFrustum() const { return frustum_; }
    void SetFrustum(const CGRect& f) { frustum_ = f; }
    CGRect GetPage() const { return page_; }
    int GetProjection() const { return projection_; }

private:
    int GetSchemaVersion() const { return 0; }
    int modified_ = 1;
    int projection_ = 0;
    CGRect frustum_;
    CGRect page_;
    CGMatrix matrix_;
};

class CGViewP2D : public CGC {
public:
    CGViewP2D() = default;
    CGViewP2D(const CGViewP2D&) = default;
    CGViewP2D& operator=(const CGViewP2D&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    void Define(CGRect page, CGRect device);
    void Define(CGRect page, CGRect device, CGRect clip);
    void ComputeMatrix();
    void SetModified(int m) { modified_ = m; }
    int IsModified() const { return modified_; }
    const CGMatrix& GetStageMatrix() const { return matrix_; }
    CGRect GetClip() const { return clip_; }
    void SetClip(const CGRect& c) { clip_ = c; }
    CGRect GetDevice() const { return device_; }

private:
    int GetSchemaVersion() const { return 0; }
    int modified_ = 1;
    CGRect page_;
    CGRect device_;
    CGRect clip_;
    CGMatrix matrix_;
};

class CGViewTransform : public CGC {
public:
    CGViewTransform() = default;
    // The stages, both levels and the current matrix; the level table of a
    // copy starts as identities.
    CGViewTransform(const CGViewTransform& o);
    CGViewTransform& operator=(const CGViewTransform& o);

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    // Recomputes the stages, the level table and the current matrix.
    virtual void Apply();
    virtual int GetInputLevel() const { return input_; }
    // A level outside 1..3 changes nothing.
    virtual void SetInputLevel(int level);
    // The matrix from one level to another; the identity for a level
    // outside 1..3.
    virtual CGMatrix GetMatrix(int from, int to) const;
    virtual CGMatrix GetMatrix() const { return current_; }

    CGViewW2F& W2F() { return w2f_; }
    CGViewF2P& F2P() { return f2p_; }
    CGViewP2D& P2D() { return p2d_; }
    int GetOutputLevel() const { return output_; }

private:
    int GetSchemaVersion() const { return 0; }
    CGMatrix& entry(int from, int to) { return levels_[(to - 1) * 3 + (from - 1)]; }
    const CGMatrix& entry(int from, int to) const { return levels_[(to - 1) * 3 + (from - 1)]; }
    CGViewW2F w2f_;
    CGViewF2P f2p_;
    CGViewP2D p2d_;
    int input_ = 3;
    int output_ = 1;
    CGMatrix current_;
    CGMatrix levels_[9];
};
