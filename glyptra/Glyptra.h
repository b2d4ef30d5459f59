// CGlyptra: the graphics system into which every drawable and attribute
// puts itself. It keeps the drawing state and draws nothing: a graphics
// system that draws derives from it and overrides the Put overloads it
// supports; the overloads that receive geometry are empty here.
#pragma once

#include "glyptra/GColor.h"
#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"

#include "mfc/cstring.h"

enum GlyptraMode : int {};

class CGlyptra {
public:
    CGlyptra() = default;
    virtual ~CGlyptra() = default;
    CGlyptra(const CGlyptra&) = delete;
    CGlyptra& operator=(const CGlyptra&) = delete;

    virtual int GetCaps(int) { return 0; }
    virtual GlyptraMode GetMode() const { return mode_; }
    virtual void SetMode(GlyptraMode mode) { mode_ = mode; }

    virtual void Put(const CGMatrix&) {}
    virtual void Put(const CGColor&) {}
    virtual void Put(const CGVector&) {}
    virtual void Put(const CGPoint&) {}
    virtual void Put(const CGCommand&) {}
    // The current drawing mode takes both modes.
    virtual void Put(const CGMode& mode) { mode_state_ = mode; }

    const mfc::CString& GetDescriptor() const { return descriptor_; }
    int IsValid() const { return valid_; }
    const CGMode& GetCurrentMode() const { return mode_state_; }

private:
    mfc::CString descriptor_;
    int valid_ = 0;
    GlyptraMode mode_ = GlyptraMode{};
    CGMode mode_state_;
};
