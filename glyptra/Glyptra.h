// CGlyptra: the graphics system into which every drawable and attribute
// puts itself. It keeps the drawing state (mode, styles, palette, light,
// view transform, clip region, aspect ratio) and draws nothing: a graphics
// system that draws derives from it and overrides the Put overloads it
// supports; the overloads that receive geometry are empty here.
#pragma once

#include "glyptra/GColor.h"
#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"
#include "glyptra/GRect.h"
#include "glyptra/GStyles.h"
#include "glyptra/GView.h"

#include "mfc/cstring.h"
#include "mfc/region.h"

namespace mfc {
class CDC;
struct HWND__;
using HWND = HWND__*;
}

class CGPicture;
class CGLine;
class CGText;
class CGOLine;
class CGNode;
class CGQuad;
class CGTriangle;
class CGPolygonX;
class CGPolygon;
class CHandleSquare;

enum GlyptraMode : int {};

class CGlyptra {
public:
    CGlyptra() = default;
    // A graphics system that draws derives from this one.
    virtual ~CGlyptra();
    CGlyptra(const CGlyptra&) = delete;
    CGlyptra& operator=(const CGlyptra&) = delete;

    virtual int GetCaps(int) { return 0; }
    virtual int Connect(void* /*device context*/, GlyptraMode) { return 0; }
    virtual void DisConnect() {}
    virtual GlyptraMode GetMode() const { return mode_; }
    virtual void SetMode(GlyptraMode mode) { mode_ = mode; }

    virtual void Put(const CGPicture&) {}
    virtual void Put(const CGStencil&) {}
    virtual void Put(const CGLine&) {}
    virtual void Put(const CGText&) {}
    virtual void Put(const CGOLine&) {}
    virtual void Put(const CGNode&) {}
    virtual void Put(const CGQuad&) {}
    virtual void Put(const CGTriangle&) {}
    virtual void Put(const CGPolygonX&) {}
    virtual void Put(const CGPolygon&) {}
    virtual void Put(const CGMatrix&) {}
    virtual void Put(const CGTexture&) {}
    virtual void Put(const CGColor&) {}
    virtual void Put(const CGSphere&) {}
    virtual void Put(const CGDomain&) {}
    virtual void Put(const CGRect&) {}
    virtual void Put(const CGVector&) {}
    virtual void Put(const CGPoint&) {}
    virtual void Put(const CHandleSquare&) {}
    virtual void Put(const CGLight& light) { light_ = light; }
    virtual void Put(const CGPalette& palette) { palette_.SetHandle(palette.GetHandle()); }
    virtual void Put(const CGTextStyle& style) { textStyle_ = style; }
    virtual void Put(const CGSurfStyle& style) { surfStyle_ = style; }
    virtual void Put(const CGLineStyle& style) { lineStyle_ = style; }
    virtual void Put(const CGPointStyle& style) { pointStyle_ = style; }
    virtual void Put(const CGViewW2F&) {}
    virtual void Put(const CGViewF2P&) {}
    virtual void Put(const CGViewP2D&) {}
    virtual void Put(const CGViewTransform& view) { view_ = view; }
    virtual void Put(const CGCommand&) {}
    virtual void Put(const CGMode& mode) { modeState_ = mode; }
    virtual void Push(const CGViewW2F&) {}
    virtual void Pop(CGViewW2F&) {}
    virtual void Get(CGViewW2F&) {}
    virtual void Push(const CGViewF2P&) {}
    virtual void Pop(CGViewF2P&) {}
    virtual void Get(CGViewF2P&) {}
    virtual void Push(const CGViewP2D&) {}
    virtual void Pop(CGViewP2D&) {}
    virtual void Get(CGViewP2D&) {}
    virtual void Push(const CGViewTransform&) {}
    virtual void Pop(CGViewTransform&) {}
    virtual void Get(CGViewTransform&) {}
    virtual void MulViewTransform(const CGMatrix&) {}
    virtual mfc::CDC* GetDC() { return nullptr; }
    virtual mfc::HWND GetWindow() { return nullptr; }
    virtual mfc::CRgn* GetClipRegion() { return &clip_; }
    // The box carried by the current matrix to a device rectangle, which
    // becomes the clip box and the clip region; none removes the region.
    virtual void SetClipRegion(CGRect* box);
    virtual CGPoint GetResolution(int) { return {1.0, 1.0, 1.0}; }
    virtual CGDomain GetTextDomain(const CGText&, CGTextStyle*, int) { return {}; }
    virtual void PushSelectionID(unsigned) {}
    virtual void PopSelectionID() {}

    void Create(CGSphere sphere, double aspect);
    // The camera on the sphere (rotation order 57) and a frustum from its
    // view angle, near 1 and far 10000; the two distances are not used.
    void Create(CGSphere sphere, double, double, CGPoint angles, double aspect);
    void DefineModelViewTransformation(CGSphere sphere, CGPoint angles, int order);
    // Degrees.
    double FrustumAngle(CGSphere sphere);
    CGRect CalcFrustum(double angle, double aspect, double nearDistance, double farDistance);
    void SetAspectRatio(int width, int height);
    void ChangeSize(int width, int height) { SetAspectRatio(width, height); }
    double GetAspectRatio() const { return aspect_; }
    CGLineStyle GetLineStyle() const { return lineStyle_; }
    CGTextStyle GetTextStyle() const { return textStyle_; }
    CGSurfStyle GetSurfStyle() const { return surfStyle_; }
    CGLight GetLight() const { return light_; }
    const CGPalette& GetPalette() const { return palette_; }
    mfc::CString GetDescriptor() const { return descriptor_; }
    CGViewTransform* GetViewTransform() { return &view_; }
    int IsValid() const { return valid_; }
    const CGMode& GetCurrentMode() const { return modeState_; }

private:
    int GetSchemaVersion() const { return 0; }
    mfc::CString descriptor_;
    int valid_ = 0;
    mfc::CRgn clip_;
    double aspect_ = 0.0;
    GlyptraMode mode_ = GlyptraMode{};
    CGMode modeState_;
    CGPointStyle pointStyle_;
    CGLineStyle lineStyle_;
    CGSurfStyle surfStyle_;
    CGTextStyle textStyle_;
    CGPalette palette_;
    CGLight light_;
    CGViewTransform view_;
};
