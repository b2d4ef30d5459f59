// Two small picture views. xBitmapView holds a numbered series of pictures
// read from the start-up folder and shows them one after the other on a
// timer; xLogoView draws instead an animated trail of small arcs along two
// straight segments (the start-up window lays it over its logo). A bitmap
// view paints only on its timer's ticks, never on a repaint of its window.
// Every live bitmap view is in one list, so a window that hosts several can
// pass its timer events to all of them (BroadcastTimer).
#pragma once

#include "powerpp/draw.h"
#include "powerpp/view.h"

#include <array>
#include <cstdint>
#include <vector>

class xBitmapView : public CSubview {
    PP_DECLARE_TYPE(xBitmapView)
public:
    static constexpr int kMaxImages = 20;

    xBitmapView(CSubview* parent, const CRect& frame);
    ~xBitmapView() override;

    // Hands the timer id to every live bitmap view, in the order they were made.
    static void BroadcastTimer(long id);
    static const std::vector<xBitmapView*>& Views();

    // Reads the pictures base0.BMP .. base9.BMP (first..last, one digit)
    // from the start-up folder and starts the animation (50 ms).
    void LoadSeries(const RWCString& base, std::int32_t first, std::int32_t last);
    void StartTimer(long milliseconds);
    void StopTimer();
    long GetTimer() const { return timer_; }

    // Ticks of the view's own timer step the series while it is visible.
    void DoTimer(long id) override;
    // Draws nothing: pictures appear on the timer's ticks.
    void Draw(const CRect& clip) override;
    virtual void ShowImage(std::int32_t index);

    void SetFirst(std::int32_t index) { first_ = index; }
    void SetLast(std::int32_t index) { last_ = index; }
    std::int32_t GetFirst() const { return first_; }
    std::int32_t GetLast() const { return last_; }
    std::int32_t GetCurrent() const { return current_; }
    const CImage* GetImage(std::int32_t index) const;
    // Points given in the view's co-ordinates, kept in the window's.
    void SetStartPoint(const CPoint& p) { start_ = ToWindow(p); }
    void SetMiddlePoint(const CPoint& p) { middle_ = ToWindow(p); }
    void SetEndPoint(const CPoint& p) { end_ = ToWindow(p); }

protected:
    CPoint ToWindow(const CPoint& p) const { return p + GetGlobalOrigin(); }
    // The window-co-ordinate point in the view's own co-ordinates.
    CPoint ToLocal(const CPoint& p) const { return p - frame0_.GetTopLeft(); }

    CRect frame0_;   // the global frame at construction
    std::int32_t current_ = 0;
    std::int32_t last_ = -1;
    std::int32_t first_ = 0;
    std::array<CImage*, kMaxImages> images_{};
    long timer_ = 0;
    std::int32_t step_ = 1;
    CPoint start_, middle_, end_;   // used by the logo's trail
};

class xLogoView : public xBitmapView {
    PP_DECLARE_TYPE(xLogoView)
public:
    xLogoView(CSubview* parent, const CRect& frame);
    ~xLogoView() override;

    // Wipes the trail frame on the screen and draws the frame index.
    void ShowImage(std::int32_t index) override;
    std::int32_t GetShown() const { return shown_; }

private:
    void DrawTrail(CDrawingContext& dc, std::int32_t n) const;
    void DrawSegment(CDrawingContext& dc, const CPoint& from, const CPoint& to, std::int32_t n) const;

    std::int32_t shown_ = 0;
};
