/*
 * Draws the bodies of an inversion model as draggable shapes on a graph port and tells a listener
 * about presses and finished drags. The section turns a list of points into a picture, which owns
 * one view: a line for two points, an outline for more. A view reports through closures that ask
 * the section for its listener when the event comes. Points are given without the port's scroll
 * offset; the picture adds it on the way to the view and takes it off again when asked for them.
 * Pictures refer to their section, so it has to outlive them.
 */
#include "inversion/xInvSection.h"

#include "inversion/engine/xInvProfile.h"

#include "powerpp/draw.h"

#include <algorithm>
#include <cmath>

namespace {

// The view's frame grown by the thick pen's reach, within its enclosure's
// area (local co-ordinates of the view).
CRect DrawRoom(const CView* v) {
    CRect room = v->GetLocalFrame();
    room.Inflate(4);
    if (const CSubview* e = v->GetEnclosure()) {
        CRect area = e->GetLocalFrame();
        // The enclosure's area is moved by minus this view's corner, so that both rectangles share
        // one origin before they are cut. For a view at (30, 10), a 200 by 100 area runs from
        // (-30, -10) to (170, 90).
        area.Translate(-v->GetFrame().left, -v->GetFrame().top);
        room = CRect(std::max(room.left, area.left), std::max(room.top, area.top), std::min(room.right, area.right),
                     std::min(room.bottom, area.bottom));
    }
    return room;
}

// A line picture: hit near the segment, drawn with its thick pen beyond its
// bare frame.
class LineView : public xDragView {
public:
    LineView(CSubview* enclosure, const CPoint& a, const CPoint& b, std::function<void()> pressed,
             std::function<void(float, float)> dragged)
        : xDragView(enclosure, a, b), pressed_(std::move(pressed)), dragged_(std::move(dragged)) {}
    // Compares squared distances, which needs no root: up to 5 pixels (25 squared) is a hit. On a
    // line from (0, 0) to (100, 0) the point (104, 3) has t held at 1, and 16 + 9 = 25 still hits.
    BOOLEAN HitTest(const CPoint& p) const override {
        if (!IsVisible())
            return FALSE;
        const CPoint a = GetBegin(), b = GetEnd();
        const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // A line of no length takes t = 0, which avoids a division by zero and measures from its
        // begin point.
        float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
        return ex * ex + ey * ey <= 25.0f;
    }
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override {
        // The listener is told first, so its selection is done before the base class handles the
        // same press.
        if (pressed_)
            pressed_();
        xDragView::MouseDown(p, button, shift, control);
    }
    BOOLEAN DoCommand(long command, void* data) override {
        if (command == WIREFRAMEcmd) {
            const xDragFrame* f = GetDragFrame();
            if (f && dragged_)
                dragged_(f->GetOffset().x, f->GetOffset().y);
            return TRUE;
        }
        return xDragView::DoCommand(command, data);
    }
    void Draw(const CRect&) override {
        CDrawingContext dc(this);
        if (!dc.IsValid())
            return;
        dc.SetClip(DrawRoom(this));
        // The end points are in the enclosure's co-ordinates, while drawing starts at the view's
        // own corner.
        const CPoint o = GetFrame().GetTopLeft();
        dc.DrawLine(GetBegin() - o, GetEnd() - o);
    }

private:
    std::function<void()> pressed_;
    std::function<void(float, float)> dragged_;
};

class OutlineView : public xPolygon {
public:
    OutlineView(CSubview* enclosure, const std::vector<CPoint>& points, std::function<void()> pressed,
                std::function<void(float, float)> dragged)
        : xPolygon(enclosure, points), pressed_(std::move(pressed)), dragged_(std::move(dragged)) {}
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override {
        if (pressed_)
            pressed_();
        xPolygon::MouseDown(p, button, shift, control);
    }
    BOOLEAN DoCommand(long command, void* data) override {
        if (command == WIREFRAMEcmd) {
            // The offset is read from the polygon's own kind of wire frame; with another kind, or
            // none, the command ends here without a report.
            auto* f = dynamic_cast<xPolygonWF*>(GetWireFrame());
            if (f && dragged_)
                dragged_(f->GetDragOffset().x, f->GetDragOffset().y);
            return TRUE;
        }
        return xPolygon::DoCommand(command, data);
    }
    void Draw(const CRect&) override {
        CDrawingContext dc(this);
        if (!dc.IsValid() || GetPoints().empty())
            return;
        dc.SetClip(DrawRoom(this));
        const CPoint o = GetFrame().GetTopLeft();
        std::vector<CPoint> local;
        for (const CPoint& q : GetPoints())
            local.push_back(q - o);
        dc.DrawPolyline(local.data(), static_cast<int>(local.size()));
    }

private:
    std::function<void()> pressed_;
    std::function<void(float, float)> dragged_;
};

// The picture of one body: a view on the port that it removes at its end.
class Picture : public xSectionPicture {
public:
    Picture(xInvSection& section, const std::vector<CPoint>& points) : section_(section) {
        x2DGPort* port = section.GetPort();
        // Both closures hold this picture's address. The view that keeps them is deleted in the
        // destructor, so they end with the picture.
        auto pressed = [this] {
            if (section_.GetListener())
                section_.GetListener()->PicturePressed(this);
        };
        auto dragged = [this](float dx, float dy) {
            if (section_.GetListener())
                section_.GetListener()->PictureDragged(this, dx, dy);
        };
        const std::vector<CPoint> shown = Shift(points);
        // The kind of view is settled here for the picture's life; SetPoints only changes the
        // points of the kind chosen.
        if (shown.size() == 2)
            view_ = new LineView(port, shown[0], shown[1], pressed, dragged);
        else
            view_ = new OutlineView(port, shown, pressed, dragged);
        ApplyPen();
    }
    ~Picture() override {
        if (!view_)
            return;
        // The old place is marked for repainting while the view still has its window; the view
        // then leaves its enclosure before it is deleted.
        view_->Invalidate();
        if (CSubview* e = view_->GetEnclosure())
            e->RemoveSubview(view_);
        delete view_;
    }
    void SetPoints(const std::vector<CPoint>& points) override {
        const std::vector<CPoint> shown = Shift(points);
        // A line takes the first two points and ignores more; with fewer than two it stays as it
        // is.
        if (auto* line = dynamic_cast<LineView*>(view_); line && shown.size() >= 2)
            line->SetPoints(shown[0], shown[1]);
        else if (auto* outline = dynamic_cast<OutlineView*>(view_))
            outline->SetPoints(shown.data(), static_cast<int>(shown.size()));
    }
    void SetColor(COLOR color) override {
        color_ = color;
        ApplyPen();
    }
    void Invalidate() override {
        CRect r = view_->GetGlobalFrame();
        // The frame grows by 6 pixels, past the 4 that DrawRoom lets the pen reach outside it.
        r.Inflate(2 + 4);
        if (CWindow* w = view_->GetWindow())
            w->InvalidateLocal(r);
    }
    void MakeDraggable() override {
        view_->SetDragging(TRUE);
        view_->SetSizing(FALSE);
    }
    float GetEnclosureWidth() const override { return section_.GetWidth(); }
    CShape* GetView() const override { return view_; }
    std::vector<CPoint> GetPoints() const override {
        std::vector<CPoint> r;
        const float o = section_.GetPort()->GetScrollOffset();
        if (auto* line = dynamic_cast<LineView*>(view_)) {
            r = {line->GetBegin(), line->GetEnd()};
        } else if (auto* outline = dynamic_cast<OutlineView*>(view_)) {
            r = outline->GetPoints();
        }
        // Undoes Shift: with a scroll offset of 120, a point given at 50 lies at 170 in the view
        // and is returned as 50.
        for (CPoint& p : r)
            p.x -= o;
        return r;
    }

private:
    std::vector<CPoint> Shift(const std::vector<CPoint>& points) const {
        std::vector<CPoint> r = points;
        const float o = section_.GetPort()->GetScrollOffset();
        for (CPoint& p : r)
            p.x += o;
        return r;
    }
    void ApplyPen() {
        CEnvironment env;
        env.SetPenColor(color_);
        env.SetPenWidth(3);
        env.SetPenPattern(PAT_SOLID);
        env.SetBrushPattern(PAT_HOLLOW);
        view_->SetEnvironment(env, FALSE);
    }

    xInvSection& section_;
    CShape* view_ = nullptr;
};

} // namespace

xInvSection::xInvSection(x2DGPort* port, xInvSectionListener* listener) : port_(port), listener_(listener) {}

xInvSection::~xInvSection() = default;

// The virtual width is the whole scrollable picture, not just its visible part.
float xInvSection::GetWidth() const { return port_ ? port_->GetVirtualFrame().Width() : 0.0f; }

std::unique_ptr<xBodyPicture> xInvSection::CreatePicture(const std::vector<CPoint>& points) {
    if (!port_ || points.size() < 2)
        return nullptr;
    return std::make_unique<Picture>(*this, points);
}

// Finds the sample with the smallest squared distance to the point and marks that sample's
// distance along the profile, at the top of the port's y range. Without a profile x itself is
// used.
void xInvSection::CreateIndicator(xBody&, float x, float y) {
    if (!port_)
        return;
    float along = x;
    if (profile_ && profile_->GetNSamples() > 0) {
        const FloatArray& X = profile_->GetX();
        const FloatArray& Y = profile_->GetY();
        int best = X.GetFirst();
        // A negative value means that no sample has been measured yet; on a tie the earlier sample
        // stays.
        float bestD = -1;
        for (int i = X.GetFirst(); i <= X.GetLast(); ++i) {
            const float d = (X(i) - x) * (X(i) - x) + (Y(i) - y) * (Y(i) - y);
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = i;
            }
        }
        along = profile_->GetDistance()(best);
    }
    float lo = 0, hi = 0;
    port_->GetYRange(lo, hi);
    indicators_.push_back(new xIndicatorView(port_, xWorldPoint(along, hi, 0.0f)));
}
