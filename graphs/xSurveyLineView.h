// One survey line on a plan map: the line's track as a polyline inside a
// plot, labelled with its line number in small italics. The view follows
// its survey line's selection (blue when selected, black otherwise): a
// click toggles the line through its model, moving over the line with
// Shift held selects it and with Ctrl deselects it, and a double click
// sends the line number to the plot.
//
// Model events: 710 from the line (its state changed) recolours the view;
// 711 to the line asks it to change its state. Commands: 629 (the view's
// command), 631 (double click; 682 with Ctrl), both with a pointer to the
// 32-bit line number; 633 (data: the plot) lays the view out again.
#pragma once

#include "powerpp/view.h"

#include <cstdint>
#include <optional>
#include <vector>

class xGraphFrame;
class xSurveyLine;

inline constexpr long kSurveyLineViewCmd = 629;
inline constexpr long kSurveyLineDoubleCmd = 631;
inline constexpr long kSurveyLineCtrlDoubleCmd = 682;
inline constexpr long kSurveyLineRelayoutCmd = 633;
inline constexpr COLOR kSurveyLineSelectedColor = 0x030000FF;
inline constexpr COLOR kSurveyLineNormalColor = 0x07000000;

class xSurveyLineView : public CSubview {
public:
    // A view in the plot, laid out over the line's track points and bound
    // to the line (not owned), so that the line's selection reaches it.
    xSurveyLineView(xGraphFrame* plot, xSurveyLine* line);
    ~xSurveyLineView() override;

    // Rebuilds the points and the label over the plot's current scales and
    // answers the view's frame (in the plot's co-ordinates): the track's
    // bounding box grown by 15 on every side.
    CRect Layout(xGraphFrame* plot);
    // Sets the selected flag; with redraw, draws the view over its frame.
    virtual void Select(short on, BOOLEAN redraw);
    short IsSelected() const { return selected_; }
    // Whether a point (window co-ordinates) is on the label or within 7
    // units of a segment of the track.
    bool IsNearLine(const CPoint& windowPoint) const;

    std::int32_t GetLineNumber() const { return lineNumber_; }
    xSurveyLine* GetModel() const { return model_; }
    // In window co-ordinates.
    std::vector<CPoint> GetPoints() const;
    CRect GetLabelRect() const;
    CRect GetClipRect() const;
    short IsHovering() const { return hover_; }

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    BOOLEAN HitTest(const CPoint& p) const override;

private:
    // Appends the points where the segment p..q crosses the edges of the
    // rectangle c.
    static void AddCrossings(const CPoint& p, const CPoint& q, const CRect& c, std::vector<CPoint>& out);
    // The label rectangle beside the first point inside clip; none when no
    // point is inside.
    std::optional<CRect> PlaceLabel(const std::vector<CPoint>& pts, const CRect& clip) const;
    // The line is still there (it may go before its views).
    bool HasModel() const;
    // Asks the model to take the state (update 711).
    void SendToModel(bool state);
    CPoint ToWindow(const CPoint& local) const;

    short pressed_ = 0;
    short hover_ = 0;
    CPoint last_{-1, -1};
    CURSOR cursor_ = CURSOR_ARROW;
    COLOR selectedColor_ = kSurveyLineSelectedColor;
    COLOR normalColor_ = kSurveyLineNormalColor;
    // Points, label and clip rectangle are kept in the view's own
    // co-ordinates, so that they move with the view and its enclosures;
    // the accessors give them in window co-ordinates.
    CRect clip_;
    std::vector<CPoint> points_;
    std::int32_t lineNumber_ = 0;
    xSurveyLine* model_ = nullptr;
    short selected_ = 0;
    CRect label_;
    long secondDoubleCommand_ = kSurveyLineCtrlDoubleCmd;
};
