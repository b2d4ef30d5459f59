// Colour legends on an axis: the colour axis shows a colour map as a
// picture beside a vertical line with the value range and the ramp names;
// the colour bar lays one box per colour of a list along the axis; the
// colour table is a narrow image of a value ramp with a "mS/m" axis.
#pragma once

#include "graphs/xAxis.h"
#include "graphs/xColorList.h"
#include "graphs/xImage.h"

class xColorAxis : public xAxis {
public:
    xColorAxis(xGraphFrame* parent, const CPoint& viewStart, const CPoint& viewEnd);
    ~xColorAxis() override;
    void SetColorMap(xColorMap* map);
    void Draw(const CRect& clip) override;
    void Arrange(std::int32_t flag) override;
    const CRect& GetBox() const { return box_; }
    XVT_IMAGE GetImage() const { return image_; }
    // The k-th "+"-separated part of the name (the whole name for 0
    // without "+"; empty when there are fewer parts).
    RWCString NamePart(int k) const;

protected:
    void MoveWindowPoints(const CPoint& offset) override;

private:
    CRect box_;
    XVT_IMAGE image_ = nullptr;
    RWCString name_;
};

class xColorBar : public xAxis {
public:
    xColorBar(xGraphFrame* parent, const CPoint& viewStart, const CPoint& viewEnd);
    ~xColorBar() override;
    void SetColorList(xColorList* list);
    void SetColorInherited(short flag);
    void SetShowOutline(short flag) { showOutline_ = flag; }
    void Arrange(std::int32_t flag) override;
    void Draw(const CRect& clip) override;
    void SetZScaleType(std::int32_t type) override;
    std::int32_t GetAxisScaleType(xGraphFrame*) override { return 0; }
    const std::vector<RCT>& GetBoxes() const { return boxes_; }
    const PNT* GetOutline() const { return outline_; }

protected:
    void MoveWindowPoints(const CPoint& offset) override;

private:
    int count_ = 0;
    xColorList* list_ = nullptr;
    std::vector<RCT> boxes_;
    int thickness_ = 9;
    PNT outline_[5];
    short showOutline_ = 0;
    short inherited_ = 0;
};

// (So spelled.)
class xColorTbale_i : public xImage {
public:
    xColorTbale_i(CSubview* enclosure, const CRect& frame);
    ~xColorTbale_i() override;
    void SetColors(const xColorList* list);
    void SetValueRange(const FloatArray& values);
    void SetValueRange(float min, float max);
    void SetZScaleType(std::int32_t type) override;
    const FloatMatrix& GetValues() const { return values_; }

    // The program-wide offset of the "mS/m" title (pixels to the right).
    static short TitleOffset;

private:
    FloatMatrix values_{1, 1};
};
