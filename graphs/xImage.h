// The colour image: a block of a FloatMatrix painted cell by cell, through
// the value (Z) range onto the colour list, into an off-screen image of the
// plot rectangle's size, which is drawn into the window on every redraw.
#pragma once

#include "graphs/xGraph.h"
#include "xvt/xvt_image.h"

class xColorMap;

class xImage : public xGraph {
    PP_DECLARE_TYPE(xImage)
public:
    xImage();
    xImage(CSubview* enclosure, const CRect& plotRect, const xWorldRect& world);
    xImage(xGraph* parent, const xWorldRect& world);
    xImage(const xImage& other);
    xImage& operator=(const xImage& other);
    ~xImage() override;

    void Draw(const CRect& clip) override;
    void SetOrigin(const CPoint& offset) override;
    void SetZScaleType(std::int32_t type) override;
    CRect WorldRectToPlot(const xWorldRect& r) const override;
    void Arrange(std::int32_t flag) override;
    void SetDataSet(FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
                    short curvesInRows) override;

    virtual void DrawImage(const CRect& clip);
    virtual void RenderByRows(std::int32_t sampleStep, std::int32_t curveStep);
    virtual void RenderByColumns(std::int32_t sampleStep, std::int32_t curveStep);
    virtual float GetOffsetValue(std::int32_t row);

    void RenderImage();
    void CreateNativeImage();
    void SetPalette();
    std::int32_t GetColorType();
    XVT_IMAGE GetNativeImage() const { return image_; }
    short IsImageValid() const { return valid_; }
    std::int32_t GetSampleStepFactor() const { return sampleFactor_; }
    void SetCurveStepFactor(std::int32_t f) { curveFactor_ = f < 1 ? 1 : f; }
    void SetOffsetColumn(std::int32_t c) { offsetColumn_ = c; }
    const CRect& GetImageRect() const { return imageRect_; }
    // The colour of a value: its index through the value range, or the
    // unresolved colour outside the list and for missing values. With a
    // colour map the value is a packed class code and gets the map's colour
    // for it; a code outside the map's levels, or with none, is unresolved.
    COLOR ColourOf(float value, const xColorList* list) const;

    static COLOR UnresolvedColour();

protected:
    // ColourOf with the list's colour map (null: the list is none) found
    // once by the caller instead of once per cell.
    COLOR ColourOf(float value, const xColorList* list, const xColorMap* map) const;
    void InitImage();
    void Fill(const CRect& cell, COLOR c, short iw, short ih);

    XVT_IMAGE image_ = nullptr;
    short valid_ = 0;
    std::int32_t offsetColumn_ = 0;
    std::int32_t curveFactor_ = 1;
    std::int32_t sampleFactor_ = 4;
    CRect imageRect_;
};
