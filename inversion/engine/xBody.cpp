/*
 * Holds what the bodies of a model share: a list of parameters found by id, a response kept until
 * something changes, a window of samples around the body's place on the line, and an optional
 * picture. A change of values marks the body and its model stale; the next GetResponse runs the
 * derived class's ComputeResponse into the shared array. The position parameters give a distance
 * along the line, from which the centre sample and then the window follow, so UpdateCentre has to
 * run after a move. Without a model or samples, most position and picture methods do nothing. The
 * background body at the end replaces the window and the response with its own.
 */
#include "inversion/engine/xBody.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xCTdiConnection.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xInvProfile.h"

#include "core/xReport.h"
#include "rw/cstring.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iomanip>
#include <ostream>

using namespace kst::inv;

// The centre sample with kHalfWindow samples on both sides; near the ends of the line the real
// window is shorter.
int GetWindowLength() { return 2 * kHalfWindow + 1; }

namespace {
constexpr COLOR kGrey = 0x09808080;
constexpr COLOR kLightRed = 0x00FF7F7F;
} // namespace

xBody::xBody(Model* model) : response_(1), model_(model) {}

// The copy belongs to no model and has no picture. It is marked out of date, since its response
// was computed for the other body's model, and it has no profile until a model takes it.
xBody::xBody(const xBody& other)
    : CNotifier(other), outOfDate_(1), type_(other.type_), response_(other.response_), model_(nullptr),
      fitError_(other.fitError_), matrix_(other.matrix_), centre_(other.centre_),
      windowFirst_(other.windowFirst_), windowLast_(other.windowLast_) {
    for (const auto& p : other.params_) {
        auto c = p->Clone();
        // Without this the cloned parameter would not be tied to the new body.
        c->SetBody(this);
        params_.push_back(std::move(c));
    }
}

xBody::~xBody() = default;

// Null without a model, which the callers have to test for.
const xInvProfile* xBody::GetProfile() const { return model_ ? model_->GetAnomaly() : nullptr; }

// Only marks: nothing is computed until a response is asked for, so many changes in a row cost one
// computation.
void xBody::ParamChanged() {
    outOfDate_ = 1;
    if (model_)
        model_->SetResponseDirty();
}

void xBody::NotifyModel() {
    if (!model_)
        return;
    CTdiObjectValue v(model_, model_, kParamContext);
    model_->TdiNotify(kParamSet, &v);
}

// The body owns the parameter. The returned pointer stays good while the list grows, since the
// list holds pointers, and ends with RemoveParam.
xTdiBodyParam* xBody::AddParam(std::unique_ptr<xTdiBodyParam> p) {
    p->SetBody(this);
    params_.push_back(std::move(p));
    return params_.back().get();
}

// Gives the first match, so a second parameter with the same id would not be reached. Null when
// there is none.
xTdiBodyParam* xBody::FindParam(std::int32_t id) const {
    for (const auto& p : params_)
        if (p->GetId() == id)
            return p.get();
    return nullptr;
}

// -32767 stands for a parameter the body does not have.
float xBody::GetParamValue(std::int32_t id) const {
    const xTdiBodyParam* p = FindParam(id);
    return p ? p->GetValue() : -32767.0f;
}

// An id the body lacks is passed over silently, so callers can set values without knowing the
// body's type.
void xBody::SetParamValue(std::int32_t id, float value) {
    if (xTdiBodyParam* p = FindParam(id))
        p->SetValueWithRange(value, 0);
}

void xBody::SetParamValueAndRange(std::int32_t id, float value, float a, float b) {
    if (xTdiBodyParam* p = FindParam(id)) {
        // The limits may come in either order: 5 and 2 give the range 2 to 5.
        if (a > b)
            std::swap(a, b);
        p->SetValueWithRange(value, 0);
        p->SetRange(a, b, false);
    }
}

void xBody::SetParamRange(std::int32_t id, float a, float b) {
    if (xTdiBodyParam* p = FindParam(id)) {
        if (a > b)
            std::swap(a, b);
        p->SetRange(a, b, true);
    }
}

void xBody::CopyParamRange(const xBody& other, std::int32_t id) {
    const xTdiBodyParam* o = other.FindParam(id);
    if (xTdiBodyParam* p = FindParam(id); p && o)
        p->SetRange(o->GetLower(), o->GetUpper(), true);
}

FloatArray xBody::GetParamValues() const {
    FloatArray v(1, GetNParams());
    for (int j = 0; j < GetNParams(); ++j)
        v(j + 1) = ParamAt(j)->GetValue();
    return v;
}

// Takes this body's values from a longer array, beginning at start: with start = 4 and three
// parameters it reads elements 4 to 6.
void xBody::SetParamValues(const FloatArray& values, int start, bool notify, int mode) {
    // If the values are exactly the present ones, the kept response stays good and nothing is
    // marked. An array that ends too early counts as different.
    bool same = true;
    for (int j = 0; j < GetNParams() && same; ++j)
        same = values.IsValidIndex(start + j) && values(start + j) == ParamAt(j)->GetValue();
    if (same)
        return;
    for (int j = 0; j < GetNParams(); ++j) {
        // A short array sets as many parameters as it covers and leaves the rest alone.
        if (!values.IsValidIndex(start + j))
            break;
        if (notify)
            ParamAt(j)->SetValueNotify(values(start + j), mode);
        else
            ParamAt(j)->SetValueWithRange(values(start + j), mode);
    }
    ParamChanged();
}

FloatMatrix xBody::GetParamTable() const {
    // Columns are lower, upper, step and value, the order SetParamTable reads back. There is one
    // row even for a body without parameters.
    FloatMatrix t(1, std::max(GetNParams(), 1), 1, 4);
    for (int j = 0; j < GetNParams(); ++j) {
        const xTdiBodyParam* p = ParamAt(j);
        t(j + 1, 1) = p->GetLower();
        t(j + 1, 2) = p->GetUpper();
        t(j + 1, 3) = p->GetStep();
        t(j + 1, 4) = p->GetValue();
    }
    return t;
}

void xBody::SetParamTable(const FloatMatrix& table, bool notify) {
    // Reads from the table's own first row and column, which need not be 1. Parameters beyond its
    // last row keep their settings.
    int row = table.GetRowFirst();
    for (int j = 0; j < GetNParams() && row <= table.GetRowLast(); ++j, ++row) {
        xTdiBodyParam* p = ParamAt(j);
        const int c = table.GetColFirst();
        // The limits go in before the value, so that the value is set against the limits that came
        // with it.
        p->SetRange(table(row, c), table(row, c + 1), true);
        p->SetStep(table(row, c + 2));
        p->SetValueWithRange(table(row, c + 3), 0);
    }
    if (notify)
        NotifyModel();
}

LongArray xBody::GetFreeFlags() const {
    // At least one element, which stays 0 when the body has no parameters.
    LongArray f(1, std::max(GetNParams(), 1));
    f.Fill(0);
    for (int j = 0; j < GetNParams(); ++j)
        f(j + 1) = ParamAt(j)->GetFree();
    return f;
}

void xBody::SetFreeFlags(const LongArray& flags, int start) {
    // 64 bits wide, so adding up the 32-bit flags cannot overflow.
    std::int64_t sum = 0;
    for (int j = 0; j < GetNParams(); ++j) {
        if (!flags.IsValidIndex(start + j))
            break;
        ParamAt(j)->SetFree(static_cast<std::int16_t>(flags(start + j) & 0xFFFF));
        sum += flags(start + j);
    }
    // The colour tells the user the state: light red when the flags read add up to 0, as when
    // nothing is free, and grey otherwise.
    SetPictureColor(sum != 0 ? kGrey : kLightRed);
}

FloatArray xBody::GetSteps() const {
    FloatArray s(1, GetNParams());
    for (int j = 0; j < GetNParams(); ++j)
        s(j + 1) = ParamAt(j)->GetStep();
    return s;
}

void xBody::SetSteps(const FloatArray& steps, int start) {
    for (int j = 0; j < GetNParams(); ++j)
        if (steps.IsValidIndex(start + j))
            ParamAt(j)->SetStep(steps(start + j));
}

// Also true for a body without parameters.
bool xBody::NoneFree() const {
    for (const auto& p : params_)
        if (p->GetFree() != 0)
            return false;
    return true;
}

xBody::ParamList xBody::CloneParams() const {
    ParamList l;
    for (const auto& p : params_)
        l.push_back(p->Clone());
    return l;
}

// Destroys the parameter, so pointers to it from AddParam or FindParam end here.
bool xBody::RemoveParam(std::int32_t id) {
    auto it = std::find_if(params_.begin(), params_.end(), [id](const auto& p) { return p->GetId() == id; });
    if (it == params_.end())
        return false;
    params_.erase(it);
    return true;
}

// Matches by id rather than by place, so the list may come from a body with other parameters; ids
// not found here are skipped.
void xBody::CopyValuesFrom(const ParamList& list, bool notify) {
    for (const auto& o : list)
        if (xTdiBodyParam* p = FindParam(o->GetId()))
            p->SetValueWithRange(o->GetValue(), 0);
    if (notify)
        NotifyModel();
}

void xBody::CopyParamsFrom(const ParamList& list, bool notify) {
    for (const auto& o : list)
        if (xTdiBodyParam* p = FindParam(o->GetId())) {
            // Limits first, so that the value below is set against the new ones.
            p->SetRange(o->GetLower(), o->GetUpper(), false);
            p->SetStep(o->GetStep());
            if (notify)
                p->SetValueNotify(o->GetValue(), 0);
            else
                p->SetValueWithRange(o->GetValue(), 0);
        }
    if (notify)
        NotifyModel();
}

// Does nothing while the kept response is good. Otherwise it sizes the array for the profile,
// which is empty without one, and lets the derived class fill it.
void xBody::CalcResponse() {
    if (!outOfDate_)
        return;
    const xInvProfile* a = GetProfile();
    const int n = a ? a->GetNSamples() : 0;
    const int m = a ? a->GetNComponents() : 0;
    try {
        // One block of n values per component: 41 samples and 2 components give 1 to 82. An array
        // that already fits is only cleared, because a ComputeResponse may write just a part of
        // it, as the background's does.
        if (response_.GetFirst() == 1 && response_.GetLast() == n * m)
            response_.Fill(0.0f);
        else
            response_.ResizeBounds(1, n * m);
        ++computeCount_;
        ComputeResponse();
    } catch (const RWCString& s) {
        kst::ReportError("%s", s.data());
    } catch (const std::exception& e) {
        kst::ReportError("xBody::CalcResponse - %s", e.what());
    }
    // Cleared after a failure too, so that a body that cannot be computed reports once per change
    // and not at every request.
    outOfDate_ = 0;
}

// Refers to the body's own array, which the next computation overwrites; a caller that needs the
// old values has to copy them.
const FloatArray& xBody::GetResponse() {
    CalcResponse();
    return response_;
}

void xBody::Dump(std::ostream& os) const {
    os << "\n     BODY : " << Model::sGetBodyName(static_cast<std::int32_t>(type_)).data() << "\n\n";
    for (const auto& p : params_)
        os << std::setw(20) << Model::sGetParamName(p->GetId()).data() << "   :   " << p->ValueText().data() << "\n";
}

float xBody::DistanceAlongLine() const {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return 0.0f;
    // The straight distance from the first sample to parameters 1 and 2: offsets of 30 and 40 give
    // 50. It equals the distance along the line while the body lies on it, and cannot be negative.
    const float dx = GetParamValue(1) - a->GetX()(a->GetX().GetFirst());
    const float dy = GetParamValue(2) - a->GetY()(a->GetY().GetFirst());
    return std::sqrt(dx * dx + dy * dy);
}

float xBody::ValueAtBody() const {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return -32767.0f;
    // The value at the nearest sample; nothing is interpolated.
    return a->GetFid()(xInvProfile::NearestIndex(a->GetDistance(), DistanceAlongLine()));
}

void xBody::WindowAroundCentre() {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return;
    const FloatArray& d = a->GetDistance();
    // The centre is brought into the line first, so that the window below cannot turn out empty.
    // At an end the window is cut, not moved inward: a centre on the first sample keeps the right
    // half.
    centre_ = std::clamp(centre_, d.GetFirst(), d.GetLast());
    windowFirst_ = std::max(centre_ - kHalfWindow, d.GetFirst());
    windowLast_ = std::min(centre_ + kHalfWindow, d.GetLast());
}

void xBody::UpdateCentre() {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return;
    const FloatArray& d = a->GetDistance();
    const float along = DistanceAlongLine();
    // A centre whose distance still matches exactly is kept. Where several samples share a
    // distance, the one already chosen stays.
    if (!d.IsValidIndex(centre_) || d(centre_) != along)
        centre_ = xInvProfile::NearestIndex(d, along);
    WindowAroundCentre();
}

void xBody::CentreAndBoundPosition() {
    UpdateCentre();
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return;
    // On a line that runs towards smaller X the first sample has the larger value; SetParamRange
    // puts the two in order.
    SetParamRange(1, a->GetX()(windowFirst_), a->GetX()(windowLast_));
    SetParamRange(2, a->GetY()(windowFirst_), a->GetY()(windowLast_));
}

bool xBody::ClipWindowToModel() {
    if (!model_)
        return false;
    const int first = model_->GetFitFirst(), last = model_->GetFitLast();
    // Windows that merely touch at one end sample count as apart, and then the old window is left
    // as it was. Otherwise the window is worked out again from the centre, not from an earlier
    // clipped one.
    if (centre_ + kHalfWindow > first && centre_ - kHalfWindow < last) {
        windowFirst_ = std::max(first, centre_ - kHalfWindow);
        windowLast_ = std::min(centre_ + kHalfWindow, last);
        return true;
    }
    return false;
}

bool xBody::UpdateWindow() {
    // The centre has to be current first, since the clipping starts from it.
    UpdateCentre();
    return ClipWindowToModel();
}

void xBody::ShiftCentre(int k) {
    UpdateCentre();
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return;
    // A positive k moves towards the start of the line: centre 10 and k = 3 give 7. The next call
    // brings the centre back into the line, so the reads of X and Y below stay within the samples.
    centre_ -= k;
    WindowAroundCentre();
    SetParamValue(1, a->GetX()(centre_));
    SetParamValue(2, a->GetY()(centre_));
}

// Puts the body at the fraction f of the line, 0 at the first sample and 1 at the last. With X
// from 100 to 500, f = 0.25 gives X = 200.
void xBody::MoveAlongLine(float f, bool notify) {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return;
    const FloatArray& X = a->GetX();
    const FloatArray& Y = a->GetY();
    const float x0 = X(X.GetFirst()), x1 = X(X.GetLast()), y0 = Y(Y.GetFirst()), y1 = Y(Y.GetLast());
    // The leading coordinate moves (the other follows it along the line);
    // on a diagonal line that is X, as the anomaly tells.
    const bool alongY = std::fabs(y1 - y0) > std::fabs(x1 - x0) ||
                        (std::fabs(y1 - y0) == std::fabs(x1 - x0) && a->GetDominant() == 0);
    const std::int32_t id = alongY ? 2 : 1;
    const float v = alongY ? y0 + (y1 - y0) * f : x0 + (x1 - x0) * f;
    if (xTdiBodyParam* p = FindParam(id)) {
        if (notify)
            p->SetValueNotify(v, 0);
        else
            p->SetValueWithRange(v, 0);
    }
}

void xBody::DragHorizontally(float pixels) {
    const xInvProfile* a = GetProfile();
    if (!a || !picture_ || a->GetNSamples() < 1)
        return;
    const FloatArray& d = a->GetDistance();
    const float span = std::fabs(d(d.GetLast()) - d(d.GetFirst()));
    // Pixels per unit of distance: a width of 500 over a line of 2000 gives 0.25, so a drag of 20
    // pixels moves the body by 80.
    const float s = picture_->GetEnclosureWidth() / span;
    // Tested after the division: a line of no length leaves s infinite or not a number, and
    // neither gets past here.
    if (!(span > 0.0f) || !std::isfinite(s) || s == 0.0f)
        return;
    centre_ = xInvProfile::NearestIndex(d, DistanceAlongLine() + pixels / s);
    WindowAroundCentre();
    const FloatArray& X = a->GetX();
    const FloatArray& Y = a->GetY();
    // The ranges follow the window before the value is set, so the new position lies within its
    // limits.
    SetParamRange(1, X(windowFirst_), X(windowLast_));
    SetParamRange(2, Y(windowFirst_), Y(windowLast_));
    if (std::fabs(X(X.GetLast()) - X(X.GetFirst())) > std::fabs(Y(Y.GetLast()) - Y(Y.GetFirst()))) {
        if (xTdiBodyParam* p = FindParam(1))
            p->SetValueNotify(X(centre_), 0);
    } else if (xTdiBodyParam* p = FindParam(2)) {
        p->SetValueNotify(Y(centre_), 0);
    }
    NotifyModel();
}

void xBody::DragVertically(float pixels) {
    const xInvProfile* a = GetProfile();
    if (!a || !picture_ || a->GetNSamples() < 1)
        return;
    const FloatArray& d = a->GetDistance();
    const float span = std::fabs(d(d.GetLast()) - d(d.GetFirst()));
    // Uses the horizontal scale for depth as well, as the width section does, so the picture keeps
    // its proportions while it is dragged.
    const float s = picture_->GetEnclosureWidth() / span;
    if (!(span > 0.0f) || !std::isfinite(s) || s == 0.0f)
        return;
    if (xTdiBodyParam* p = FindParam(3)) {
        // Downward pixels add depth. The result is held at the parameter's limits rather than
        // refused.
        const float v = std::clamp(p->GetValue() + pixels / s, p->GetLower(), p->GetUpper());
        p->SetValueNotify(v, 0);
    }
    NotifyModel();
}

void xBody::NormaliseDip() {
    const float dip = GetParamValue(4);
    // Written this way round so that a dip that is not a number also returns.
    if (!(dip > 180.0f))
        return;
    const xInvProfile* a = GetProfile();
    const float w = GetParamValue(5);
    // Read before anything is set, so that the notifications below cannot alter the starting
    // point.
    const float along = DistanceAlongLine();
    const float dipN = dip - 180.0f;
    if (xTdiBodyParam* p = FindParam(4))
        p->SetValueNotify(dipN, 0);
    const float rad = dipN * kInvPi / 180.0f;
    if (xTdiBodyParam* p = FindParam(3))
        p->SetValueNotify(p->GetValue() - std::sin(rad) * w, 0);
    if (!a || a->GetNSamples() < 1)
        return;
    const float L = a->GetDistance()(a->GetDistance().GetLast());
    // MoveAlongLine wants a fraction of the line: from 500 on a line of 2000, with the 86.6 above,
    // (500 - 86.6) / 2000 is about 0.207.
    if (L != 0.0f)
        MoveAlongLine((along - std::cos(rad) * w) / L, true);
}

void xBody::DeletePicture() {
    if (!picture_)
        return;
    // Done while the picture still exists, since it is the picture that marks its area for
    // redrawing.
    InvalidatePicture();
    picture_.reset();
}

void xBody::SetPictureColor(COLOR color) {
    if (!picture_)
        return;
    picture_->SetColor(color);
    InvalidatePicture();
}

void xBody::MakePictureDraggable() {
    if (picture_)
        picture_->MakeDraggable();
}

void xBody::InvalidatePicture() {
    if (picture_)
        picture_->Invalidate();
}

// Gives the pixels per unit of distance in s. On false s is left as it was, so the caller must not
// draw with it.
bool xBody::PictureScale(const xPictureHost& host, float& s) const {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return false;
    const FloatArray& d = a->GetDistance();
    const float range = d.GetMax() - d.GetMin();
    if (!(range > 0.0f))
        return false;
    s = host.GetWidth() / range;
    return true;
}

// Draws the plate from the side as a slanted four-sided figure. The upper edge has the width of
// parameter 12, centred on the body at its depth, and the sides run down the dip for the length of
// parameter 5. With that length 100, dip 30 and s = 0.5, the lower edge lies 43.3 pixels across
// and 25 down.
void xBody::ShowWidthSection(xPictureHost& host) {
    float s = 0.0f;
    if (!PictureScale(host, s))
        return;
    const float top = host.GetTop();
    const float dip = GetParamValue(4) * kInvPi / 180.0f;
    const float E = GetParamValue(5), W = GetParamValue(12), x0 = DistanceAlongLine();
    const float ex = E * std::cos(dip) * s, ey = E * std::sin(dip) * s;
    const CPoint p0((x0 - W / 2) * s, GetParamValue(3) * s + top);
    const CPoint p3((x0 + W / 2) * s, GetParamValue(3) * s + top);
    const CPoint p1(p0.x + ex, p0.y + ey), p2(p3.x + ex, p3.y + ey);
    // The first point is repeated to close the outline.
    PlacePicture(host, {p0, p1, p2, p3, p0});
}

// The first call creates the picture and gives it its colour and dragging; later calls just move
// it. A host may return no picture, and the next call then tries again.
void xBody::PlacePicture(xPictureHost& host, const std::vector<CPoint>& points) {
    if (!picture_) {
        picture_ = host.CreatePicture(points);
        if (!picture_)
            return;
        SetPictureColor(kGrey);
        MakePictureDraggable();
        return;
    }
    // Marked both before and after the move, so that the old place is redrawn as well as the new
    // one.
    InvalidatePicture();
    picture_->SetPoints(points);
    InvalidatePicture();
}

// Creates the parameters 1 and 2. On a profile one coordinate leads and the other is linked to it,
// which keeps the body on the line; without a profile the two stand alone with a wide range.
void xBody::InitPosition() {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1) {
        AddParam(std::make_unique<xTdiLinkedBodyParam>(this, 1, 0.0f, 0.0f, 10000000.0f, 0.1f, 1, 0));
        AddParam(std::make_unique<xTdiLinkedBodyParam>(this, 2, 0.0f, 0.0f, 10000000.0f, 0.1f, 1, 0));
        return;
    }
    const FloatArray& X = a->GetX();
    const FloatArray& Y = a->GetY();
    const float x0 = X(X.GetFirst()), x1 = X(X.GetLast()), y0 = Y(Y.GetFirst()), y1 = Y(Y.GetLast());
    const bool xLeads = a->GetDominant() != 0;
    // X is added before Y whichever of them leads, so their order in the list, and in the value
    // arrays, is the same on all lines.
    auto* px = static_cast<xTdiLinkedBodyParam*>(AddParam(std::make_unique<xTdiLinkedBodyParam>(
        this, 1, 0.0f, std::min(x0, x1), std::max(x0, x1), 0.1f, xLeads ? 1 : 0, xLeads ? 0 : 1)));
    auto* py = static_cast<xTdiLinkedBodyParam*>(AddParam(std::make_unique<xTdiLinkedBodyParam>(
        this, 2, 0.0f, std::min(y0, y1), std::max(y0, y1), 0.1f, xLeads ? 0 : 1, xLeads ? 1 : 0)));
    // The roles depend on the line: where X dominates Y follows it, otherwise X follows Y.
    xTdiLinkedBodyParam* following = xLeads ? py : px;
    xTdiLinkedBodyParam* leading = xLeads ? px : py;
    // A line of constant X keeps its X (and a point its Y): the link k = 0.
    if (x0 == x1)
        following->SetLink(0.0f, xLeads ? y0 : x0);
    else
        following->SetLink(a->GetSlope(), a->GetIntercept());
    // Connected last, when the follower already has its slope and intercept.
    xCTdiConnection(leading, following);
}

// --- background ---

xBgBody::xBgBody(Model* model) : xBody(model) {
    type_ = 108;
    Init();
}

void xBgBody::Init() {
    // Emptied first, so that calling this again starts over instead of adding a second set with
    // the same ids.
    params_.clear();
    const xInvProfile* a = GetProfile();
    if (!a)
        return;
    const int K = a->GetNComponents();
    for (int k = 0; k < K; ++k) {
        float offset = 0.0f, slope = 0.0f;
        a->GetBackgroundStart(k, offset, slope);
        // Two ids per component, offset even and slope odd: the second component, k = 1, has 102
        // and 103. Both start from the profile's own estimate.
        AddParam(std::make_unique<xTdiBodyParam>(this, 100 + 2 * k, offset, -10.0f, 10.0f, 0.1f, 1, 1));
        AddParam(std::make_unique<xTdiBodyParam>(this, 101 + 2 * k, slope, -1.0f, 1.0f, 0.1f, 1, 1));
    }
}

// The background has no place on the line, so its window is the whole line instead of a stretch
// around a centre.
bool xBgBody::UpdateWindow() {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return false;
    windowFirst_ = a->GetDistance().GetFirst();
    windowLast_ = a->GetDistance().GetLast();
    // The model's fit range is taken over only when it lies wholly within the line; otherwise the
    // whole line stays.
    if (model_ && model_->GetFitFirst() >= windowFirst_ && model_->GetFitLast() <= windowLast_) {
        windowFirst_ = model_->GetFitFirst();
        windowLast_ = model_->GetFitLast();
    }
    return windowFirst_ <= windowLast_;
}

// Writes a straight line for each component: offset 2 and slope 0.01 give 5 at distance 300.
void xBgBody::ComputeResponse() {
    const xInvProfile* a = GetProfile();
    if (!a)
        return;
    const int n = a->GetNSamples();
    const FloatArray& D = a->GetDistance();
    const int K = a->GetNComponents();
    for (int k = 0; k < K; ++k) {
        const float off = GetParamValue(100 + 2 * k);
        const float slope = GetParamValue(101 + 2 * k);
        // Samples outside the window keep the 0 they were cleared to, so UpdateWindow has to have
        // run first. The bounds 1 and n keep a window from another profile from writing into a
        // neighbouring component's block.
        for (int i = std::max(windowFirst_, 1); i <= windowLast_ && i <= n; ++i)
            response_(k * n + i) = slope * D(i) + off;
    }
}
