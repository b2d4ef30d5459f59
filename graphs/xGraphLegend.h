// The legend of curve graphs: a colour box and a label per curve, stacked
// downwards under an optional title, coloured as the curves of an xPlot
// are; entries that do not fit scroll one at a time with two marker strips
// or by dragging.
#pragma once

#include "graphs/xColorList.h"
#include "numeric/FloatArray.h"
#include "powerpp/view.h"

#include <vector>

class xGraphLegend;

// A strip of " ****** " that scrolls the legend when clicked (kind 1 up,
// 0 down).
class xLegendMarker : public CSubview {
public:
    xLegendMarker(xGraphLegend* legend, const CRect& frame, int kind);
    int GetKind() const { return kind_; }
    void Draw(const CRect& clip) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

private:
    int kind_;
};

class xGraphLegend : public CSubview {
public:
    struct Entry {
        CRect box;
        COLOR colour = 0;
        RWCString label;
    };

    xGraphLegend(CSubview* enclosure, const CPoint& origin);
    xGraphLegend(CSubview* enclosure, const CRect& frame);
    ~xGraphLegend() override;

    short SetEntries(const std::vector<RWCString>& labels);
    short SetValues(const FloatArray& values);
    void SetColorList(const xColorList* list);
    xColorList* GetColorList() const;
    int GetMaxLabelWidth() const;
    const CEnvironment* RefreshEnvironment();

    BOOLEAN DoCommand(long id, void* data = nullptr) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    void Size(const CRect& frame) override;
    // The entries' boxes, in window co-ordinates, follow the legend
    // wherever its global origin goes.
    void GlobalFrameChanged() override;
    void SetTitle(const RWCString& text) override;

    void SetOutline(short flag) { outline_ = flag; }
    void SetFrameFlag(short flag) { frame_ = flag; }
    void SetOutlineHook(short flag) { hook_ = flag; }
    int GetNumberOfColours() const { return nColours_; }
    int GetFirstVisible() const { return firstVisible_; }
    int GetLastVisible() const { return lastVisible_; }
    const RWCString& GetFormat() const { return format_; }
    void SetFormat(const RWCString& f) { format_ = f; }
    const CFont& GetFont() const { return font_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    xLegendMarker* GetUpMarker() const { return up_; }
    xLegendMarker* GetDownMarker() const { return down_; }
    int GetTitleHeight() const { return titleHeight_; }

    // The colour of each box's outline when the outline hook is on: the
    // box colour itself.
    virtual COLOR OutlineHook(const Entry& e) const { return e.colour; }

protected:
    void AssignColours();
    void Layout();
    void ShowMarker(int kind);
    void DeleteMarker(xLegendMarker*& m);
    void Scroll(int direction);
    float Pitch() const;

private:
    CFont font_{"courier", 0, 8};
    short outline_ = 0;
    short frame_ = 1;
    short hook_ = 0;
    std::vector<Entry> entries_;
    std::int32_t colourType_ = 0;
    xColorList* list_ = nullptr;
    RWCString format_ = "%6g";
    int nColours_ = 0;
    int firstVisible_ = 0, lastVisible_ = 1;
    xLegendMarker* up_ = nullptr;
    xLegendMarker* down_ = nullptr;
    short dragging_ = 0;
    CPoint dragRef_;
    int titleHeight_ = 0;
    CRect maxFrame_;
    CPoint globalOrigin_;
};
