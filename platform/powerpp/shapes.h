// Drawn views: static text, rectangles and lines.
#pragma once

#include "powerpp/view.h"

#include <vector>

// Text placement.
inline constexpr int PLACE_LEFT = 1;
inline constexpr int PLACE_RIGHT = 2;
inline constexpr int PLACE_CENTER = 3;

// Static text in the view's environment (font, foreground colour; the
// background only when opaque). Lines split at line feeds.
class CText : public CView {
    PP_DECLARE_TYPE(CText)
public:
    // Sized to the text.
    CText(CSubview* enclosure, const CPoint& origin, const RWCString& text);
    CText(CSubview* enclosure, const CRect& frame, const RWCString& text);

    const RWCString& GetText() const { return text_; }
    virtual void SetText(const RWCString& text);
    void SetPlacement(int placement);
    int GetPlacement() const { return placement_; }
    void SetOpaque(BOOLEAN on) { opaque_ = on; }
    BOOLEAN IsOpaque() const { return opaque_; }
    // Sizes the frame to the text (keeping the top-left corner).
    void FitToText();
    // Fits the frame to the text on every SetText.
    void SetAutoSize(BOOLEAN on) { autoSize_ = on; }
    void SetEnvironment(const CEnvironment& env, BOOLEAN redraw = TRUE) override;
    void Draw(const CRect& clip) override;

private:
    RWCString text_;
    int placement_ = PLACE_LEFT;
    BOOLEAN opaque_ = FALSE;
    BOOLEAN autoSize_ = FALSE;
};

// A rectangle outlined with the pen and filled with the brush.
class CRectangle : public CSubview {
    PP_DECLARE_TYPE(CRectangle)
public:
    CRectangle(CSubview* enclosure, const CRect& frame);
    void SetRounded(BOOLEAN on) { rounded_ = on; }
    void Draw(const CRect& clip) override;

private:
    BOOLEAN rounded_ = FALSE;
};

// A picture (an image drawn at the view's top-left corner).
class CPictureView : public CView {
    PP_DECLARE_TYPE(CPictureView)
public:
    CPictureView(CSubview* enclosure, const CRect& frame, const CImage& image);
    const CImage& GetImage() const { return image_; }
    void Draw(const CRect& clip) override;

private:
    CImage image_;
};

// A line from one point to another (enclosure co-ordinates).
class CLine : public CView {
    PP_DECLARE_TYPE(CLine)
public:
    CLine(CSubview* enclosure, const CPoint& from, const CPoint& to);
    void SetPoints(const CPoint& from, const CPoint& to);
    void Draw(const CRect& clip) override;

private:
    CPoint from_, to_;
};
