/*
 * Computes how a decaying exponential of each tau responds to a current waveform of alternating
 * half periods, averaged over the sampling windows, and decomposes the resulting matrix by
 * singular values. BuildWaveBasis drives it: the descriptor's input is taken, checked and turned
 * into waveform_, an optional first stage picks the tau limits, and the final coefficients are
 * computed, with or without primary-field stripping, before the decomposition. The steps hand over
 * through members such as windows_, taus_, coefficients_ and v_, so their order is fixed. Times
 * stay in the descriptor's unit multiplied by timeScale_ until the last step converts them to the
 * unit of the parameters.
 */
#include "deconvolution/engine/xWaveBasisTD.h"

#include "core/FileHelpers.h"
#include "core/xException.h"
#include "deconvolution/engine/xWavFields.h"
#include "numeric/SvdDecomposer.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xEMSysHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kWaveformError = "ERROR: WaveBasis detected that wave form time definition ";
constexpr const char* kTerminate = "Click OK to terminate WaveBasis.";

[[noreturn]] void Throw(const void* origin, const RWCString& text) { throw xException(origin, text); }

// The element of largest magnitude with its sign; on a tie the minimum.
float SignedExtremum(float mn, float mx) { return std::fabs(mx) > std::fabs(mn) ? mx : mn; }

// Points the computation's windows at other windows while an algorithm
// works on them, and back afterwards on every way out.
class WindowSwitch {
public:
    // ComputePrimaryFieldCoefficients reads the windows from the members and not from an argument,
    // hence the switch. Pointer and count change together, and the other matrix has to outlive
    // this object.
    WindowSwitch(FloatMatrix*& windows, std::int32_t& count, FloatMatrix* other)
        : windows_(windows), count_(count), saved_(windows), savedCount_(count) {
        windows_ = other;
        count_ = other->GetNCols();
    }
    ~WindowSwitch() {
        windows_ = saved_;
        count_ = savedCount_;
    }

private:
    FloatMatrix*& windows_;
    std::int32_t& count_;
    FloatMatrix* saved_;
    std::int32_t savedCount_;
};

} // namespace

// The ratio of nominal to real half period. A real half period of 0 gives 0, which CheckTimeScale
// later turns into an exception.
float GetDescriptorTimeScale(const xEMDesc& descriptor) {
    const xEMSysHeader& h = descriptor.GetHeader();
    return h.GetRealHalfPeriod() != 0 ? h.GetNominalHalfPeriod() / h.GetRealHalfPeriod() : 0.0f;
}

xWaveBasisTD::xWaveBasisTD() = default;
xWaveBasisTD::xWaveBasisTD(CBoss* owner) : xPrsFactory(owner) {}
xWaveBasisTD::~xWaveBasisTD() = default;

// u_ and tauWeights_ are not tested: the build creates u_ when it is null, and ComputeTauWeights
// returns at once without a matrix to fill.
bool xWaveBasisTD::IsReady() const {
    return desc_ && params_ && coefficients_ && taus_ && windows_ && singular_ && v_;
}

float xWaveBasisTD::GetHalfPeriod() const { return halfPeriod_; }

// --- caching -------------------------------------------------------------------

void xWaveBasisTD::LoadComponent() {
    FloatMatrix m(1, 1);
    if (desc_->GetWindows(m, component_)) cachedWindows_ = m;
    if (desc_->GetRxPrimaryField(m, component_)) cachedRx_ = m;
    cachedTimeScale_ = GetDescriptorTimeScale(*desc_);
    cachedHalfPeriod_ = desc_->GetHalfPeriod();
    CacheTauParameters();
}

void xWaveBasisTD::CacheTauParameters() {
    cachedLateTau_ = params_->lateTau;
    cachedEarlyTau_ = params_->earlyTau;
    cachedTaus_ = params_->numberOfTaus;
}

bool xWaveBasisTD::TauParametersChanged() const {
    // The limits pass through float unit conversions, so a relative difference up to one millionth
    // counts as equal: for a cached limit of 0.005 that is 5e-9. A cached limit of 0 leaves no
    // tolerance, and the count has to match exactly.
    return std::fabs(cachedLateTau_ - params_->lateTau) > 1e-6f * cachedLateTau_ ||
           std::fabs(cachedEarlyTau_ - params_->earlyTau) > 1e-6f * cachedEarlyTau_ ||
           cachedTaus_ != params_->numberOfTaus;
}

// A fetch that fails counts as a change, so a component without windows or without a receiver
// waveform reports one each time.
bool xWaveBasisTD::HasChanged() {
    FloatMatrix m(1, 1);
    if (!desc_->GetWindows(m, component_) || m != cachedWindows_) return true;
    if (!desc_->GetRxPrimaryField(m, component_) || m != cachedRx_) return true;
    if (desc_->GetHalfPeriod() != cachedHalfPeriod_ || GetDescriptorTimeScale(*desc_) != cachedTimeScale_)
        return true;
    return TauParametersChanged();
}

// --- the component's input ------------------------------------------------------------

void xWaveBasisTD::TakeInput() {
    ComponentInput& in = input_;
    in.hasWindows = desc_->GetWindows(in.windows, component_);
    in.hasRx = desc_->GetRxPrimaryField(in.rx, component_);
    in.halfPeriod = desc_->GetHalfPeriod();
    TakeSystemInput();
}

// The part of the input that the time-domain and frequency builds share. The flag is set last,
// after the callers have stored their own fields, so Input() does not hand out a half-filled
// record.
void xWaveBasisTD::TakeSystemInput() {
    ComponentInput& in = input_;
    in.timeScale = GetDescriptorTimeScale(*desc_);
    in.timeUnit = desc_->GetTimeUnitName();
    in.systemKind = desc_->GetSystemKind();
    in.fileName = desc_->GetFileName();
    inputTaken_ = true;
}

const xWaveBasisTD::ComponentInput& xWaveBasisTD::Input() {
    if (!inputTaken_) TakeInput();
    return input_;
}

// Of the fields, automaticDone is left out because it is a result of a build and not an input to
// it.
bool xWaveBasisTD::SameBuildParameters(const xWavFields& a, const xWavFields& b) {
    if (a.numberOfTaus != b.numberOfTaus || a.eigenvectors != b.eigenvectors || a.defined != b.defined ||
        a.automatic != b.automatic || a.earlyError != b.earlyError || a.lateError != b.lateError ||
        a.timeUnit != b.timeUnit || a.stripping != b.stripping || a.approximation != b.approximation ||
        a.total != b.total)
        return false;
    // Bit for bit: a build reads them as they are.
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    // An automatic build overwrites both limits, so differing limits do not make its result
    // differ.
    return a.automatic != 0 || (same(a.earlyTau, b.earlyTau) && same(a.lateTau, b.lateTau));
}

// The tau count that a build leaves in the parameters. BuildFromInput and PassParameters both ask
// here, so the two agree for each derived class that overrides it.
std::int32_t xWaveBasisTD::TausLeft(const xWavFields& p) const {
    std::int32_t n = p.numberOfTaus;
    if (p.automatic) MakeEven(&n);
    return n;
}

// Makes the same changes to p that a build would make to its parameters, without computing a
// basis. The limits go to the units of a run and back; apart from rounding that changes nothing,
// but SameBuildParameters compares bits, so the rounding has to be repeated. Limits of an
// automatic build stay untouched, since they are known only after its first stage.
void xWaveBasisTD::PassParameters(xWavFields& p) {
    const std::int32_t taus = TausLeft(p);
    if (!p.automatic) {
        xWavFields* own = params_;
        // The helpers below read and write through params_, so it points at p while they run.
        params_ = &p;
        try {
            CheckTimeScale();
            TauLimitsFromParameters();
            LeaveTauLimits();
        } catch (const xException&) {
            // The build stops there: it leaves the limits as they are.
        }
        params_ = own;
    }
    p.automaticDone = p.automatic ? 1 : 0;
    p.numberOfTaus = taus;
}

// --- checks and preparation ----------------------------------------------------------

void xWaveBasisTD::CheckInput() {
    const ComponentInput& in = Input();
    // Fetched again for each build, because ConvertUnits rescales windows_ in place at the end of
    // the previous one.
    if (in.hasWindows) *windows_ = in.windows;
    if (!in.hasWindows || windows_->GetNCols() < 1 || windows_->GetNRows() < 2) Throw(this, "No Windows!");
    const int r0 = windows_->GetRowFirst();
    // The first row holds the start of a window and the second its end. Written as a negated
    // comparison, the test also rejects a width that is not a number.
    for (int c = windows_->GetColFirst(); c <= windows_->GetColLast(); ++c)
        if (!((*windows_)(r0 + 1, c) - (*windows_)(r0, c) > 0))
            Throw(this, "One or more sampling windows have negative or zero width. Please correct " +
                            in.fileName + " file.");
    CheckTimeScale();
    if (!u_) u_ = std::make_unique<FloatMatrix>(1, 1);
    numberOfWindows_ = windows_->GetNCols();
}

// Has to run before the tau limits and the half period are computed, as both use timeScale_, and
// before ConvertUnits, which also needs unitFactor_.
void xWaveBasisTD::CheckTimeScale() {
    timeScale_ = Input().timeScale;
    unitFactor_ = TimeUnitFactor(Input().timeUnit, params_->timeUnit);
    // Every time of the run would be divided by it: the run stops here.
    if (timeScale_ == 0 || !std::isfinite(timeScale_))
        Throw(this, "TimeScale factor is zero. WaveForm descriptor is possibly wrong!");
}

// Brings the limits from the parameters' unit into the units of the run. With parameters in
// milliseconds, a descriptor in seconds and a time scale of 2, an early tau of 0.2 becomes 0.2 *
// 0.001 * 2 = 0.0004; LeaveTauLimits turns it back with 1000 / 2.
void xWaveBasisTD::TauLimitsFromParameters() {
    const float f = TimeUnitFactor(params_->timeUnit, Input().timeUnit) * timeScale_;
    earlyLimit_ = f * params_->earlyTau;
    lateLimit_ = f * params_->lateTau;
}

void xWaveBasisTD::PrepareWaveform() {
    const ComponentInput& in = Input();
    const FloatMatrix& rx = in.rx;
    if (!in.hasRx || rx.GetNCols() < 1 || rx.GetNRows() < 2) Throw(this, "No Rx!");
    const int r0 = rx.GetRowFirst(), c0 = rx.GetColFirst(), c1 = rx.GetColLast();
    const int n = c1 - c0 + 1;
    float T = in.halfPeriod * timeScale_;
    const RWCString head = kWaveformError;
    if (!(T > 0))
        Throw(this, head + "half period is not a positive value. Please fix the wave form and try again. " + kTerminate);
    // A half period within a hundred-thousandth of the last point is set equal to it. The exact
    // comparison last == T further down relies on this, and the check for a waveform longer than
    // the half period does not fail over rounding.
    const float last = rx(r0, c1);
    const float ratio = last / T;
    if (ratio > 0.99999f && ratio < 1.00001f) T = last;
    for (int c = c0; c <= c1; ++c)
        if (rx(r0, c) < 0)
            Throw(this, head + "includes negative values. Please ensure that the wave form is defined " +
                            "only for zero or positive time. " + kTerminate);
    // Strictly increasing times are required within the half period, so two points at the same
    // time can arise only where the copied half period meets this one.
    for (int c = c0; c < c1; ++c)
        if (!(rx(r0, c) < rx(r0, c + 1)))
            Throw(this, RWCString(kst::Format("ERROR: WaveBasis detected that starting from time %f wave form is "
                                              "defined for decreasing time. ",
                                              static_cast<double>(rx(r0, c)))
                                      .c_str()) +
                            "Please ensure that time definition in the waveform is strictly increasing " +
                            "and try again. " + kTerminate);
    if (last > T) Throw(this, head + "extends half period. Please fix the wave form and try again. " + kTerminate);
    halfPeriod_ = T;

    // The half period before this one, with the opposite sign, precedes the
    // points. Its last point and the first one of this half period are one
    // point only when they coincide in time and value; a waveform that ends
    // before the half period keeps both (the current runs linearly from one
    // to the other), and one whose current jumps at time 0 keeps both at
    // the same time (a step).
    //
    // When the current changes between this half period's last point and
    // the next half period's first (v1 + vn != 0), that change reaches the
    // windows too: as a step at time 0 when the waveform spans the whole
    // half period, else as the ramp from the last point to the next half
    // period's first point, which follows the points.
    const float t1 = rx(r0, c0), v1 = rx(r0 + 1, c0), vn = rx(r0 + 1, c1);
    const bool whole = t1 == 0 && last == T;
    const bool merged = whole && v1 == -vn;
    const bool ramp = !whole && v1 + vn != 0;
    // The copy takes columns up to 0 and the half period itself takes 1 to n. Points at 0, 5 and
    // 10 with the values 1, 1 and -1 and a half period of 10 are merged: lo is -1, and columns -1
    // and 0 hold the times -10 and -5 with the value -1. The copy of the third point would repeat
    // column 1 and is skipped.
    const int lo = merged ? 2 - n : 1 - n;
    waveform_.ResizeBounds(0, 1, lo, ramp ? n + 1 : n);
    waveform_.Fill(0);
    for (int i = 1; i <= n; ++i) {
        const int c = c0 + i - 1;
        const int before = merged ? i + 1 - n : i - n;
        if (before >= lo && before <= 0) {
            waveform_(0, before) = rx(r0, c) - T;
            waveform_(1, before) = -rx(r0 + 1, c);
        }
        waveform_(0, i) = rx(r0, c);
        waveform_(1, i) = rx(r0 + 1, c);
    }
    if (ramp) {
        waveform_(0, n + 1) = t1 + T;
        waveform_(1, n + 1) = -v1;
    }
    // Counts the points of this half period alone, without the copy before it or the ramp after
    // it; the stripping methods index columns 1 to n with it.
    numberOfWavePoints_ = n;
}

// --- the primary field ---------------------------------------------------------------

float xWaveBasisTD::IntegrateWaveform(float a, float b, int& search) const {
    // Adds up trapezoids between the waveform points inside the interval. For points (0, 0), (2,
    // 4), (4, 0) and the interval 1 to 3, the pieces 1 to 2 and 2 to 3 give 3 each, 6 in total.
    // The search index carries the position from one window to the next, so ascending windows do
    // not scan from the start again.
    const int lo = waveform_.GetColFirst(), hi = waveform_.GetColLast();
    if (hi <= lo || !(b > a)) return 0.0f;
    auto time = [&](int c) { return static_cast<double>(waveform_(0, c)); };
    auto value = [&](int c) { return static_cast<double>(waveform_(1, c)); };
    // The value at x on the last segment that starts at or before x (the
    // first or last segment beyond the ends).
    auto segmentOf = [&](double x) {
        // The walk goes both ways, so a stale or out-of-range hint costs time but not correctness.
        // When x lies on a step, the second loop moves past it to the later segment.
        int k = std::clamp(search, lo, hi - 1);
        while (k > lo && time(k) > x) --k;
        while (k < hi - 1 && time(k + 1) <= x) ++k;
        return k;
    };
    // Outside the points the current keeps its first or last value: the
    // points hold every change of the current.
    auto valueAt = [&](int k, double x) {
        if (x >= time(hi)) return value(hi);
        if (x <= time(lo)) return value(lo);
        const double dt = time(k + 1) - time(k);
        if (dt == 0) return value(k + 1);
        return value(k) + (value(k + 1) - value(k)) * (x - time(k)) / dt;
    };
    // Starting on the later segment means that an interval beginning exactly at a step uses the
    // current after it.
    const int ka = segmentOf(a);
    double x1 = a, y1 = valueAt(ka, a), sum = 0;
    int k = ka + 1;
    for (; k <= hi && time(k) < b; ++k) {
        if (time(k) <= a) continue;
        sum += (time(k) - x1) * (y1 + value(k)) / 2;
        x1 = time(k);
        y1 = value(k);
    }
    search = std::max(lo + 1, std::min(k, hi));
    const int kb = segmentOf(b);
    const double yb = valueAt(kb, b);
    sum += (b - x1) * (y1 + yb) / 2;
    return static_cast<float>(sum);
}

// Stores the mean current in each window, counted from index 0. The loop relies on windows in
// ascending order: once one ends after the last waveform point, the windows behind it keep 0. With
// the last point at 10 and windows 8 to 9, 9 to 11 and 11 to 13, the first two are integrated and
// the third stays 0.
void xWaveBasisTD::ComputePrimaryFieldCoefficients() {
    const FloatMatrix& W = *windows_;
    const int m = W.GetNCols();
    primary_->ResizeBounds(0, std::max(m, 1) - 1);
    primary_->Fill(0);
    if (m < 1) return;
    const int r0 = W.GetRowFirst(), c0 = W.GetColFirst();
    float tmax = waveform_(0, waveform_.GetColFirst());
    for (int c = waveform_.GetColFirst(); c <= waveform_.GetColLast(); ++c) tmax = std::max(tmax, waveform_(0, c));
    if (W(r0, c0) > tmax) return;
    int search = waveform_.GetColFirst();
    float previousEnd = W(r0 + 1, c0);
    for (int i = 0; i < m && previousEnd <= tmax; ++i) {
        const float s = W(r0, c0 + i), e = W(r0 + 1, c0 + i);
        if (e > s) (*primary_)(i) = IntegrateWaveform(s, e, search) / (e - s);
        previousEnd = e;
    }
}

// --- units and taus ---------------------------------------------------------------

void xWaveBasisTD::ConvertUnits() {
    // Multiplies in place, so it may run once per build, and after each step that compares windows
    // or taus with the waveform. Frequencies are excluded through convertWindows_.
    const float g = unitFactor_ / timeScale_;
    *taus_ *= g;
    if (convertWindows_) *windows_ *= g;
    LeaveTauLimits();
}

void xWaveBasisTD::LeaveTauLimits() {
    const float g = unitFactor_ / timeScale_;
    params_->earlyTau = g * earlyLimit_;
    params_->lateTau = g * lateLimit_;
}

// The bounds of taus_ decide how many values are written, so it has to be resized before this
// call.
void xWaveBasisTD::FillTaus() { FillLogSpaced(*taus_, earlyLimit_, lateLimit_); }

// --- the response routines ----------------------------------------------------------

void xWaveBasisTD::ReportOnce(const std::string& text) {
    // The response routines run for each tau, window and waveform segment, so one bad case would
    // otherwise post the same message many times.
    if (reported_.insert(text).second) Reports().Post(kst::Severity::Error, text);
}

float xWaveBasisTD::SafeExp(double x) {
    if (x < -100) return 0.0f;
    if (x > 100) return 1e30f;
    return static_cast<float>(std::exp(x));
}

namespace {
// Stays in double, because windsamresp subtracts exponentials that can be nearly equal and float
// would lose most of the digits.
double E(double x) {
    if (x < -100) return 0.0;
    if (x > 100) return 1e30;
    return std::exp(x);
}
} // namespace

float xWaveBasisTD::PointResponse(double a, double b, double c) {
    if (c == 0) {
        ReportOnce("square: division by 0");
        return 0.0f;
    }
    return static_cast<float>(E(-a) * b / c);
}

// The mean of e^-x between a and b, scaled by c / d. For a = 0 and b = 1 it is 1 - 0.3679 =
// 0.6321. The absolute value makes the order of a and b irrelevant, and equal ends would divide 0
// by 0, so they go to the point form.
float xWaveBasisTD::IntervalResponse(double a, double b, double c, double d) {
    if (a == b) return PointResponse(a, c, d);
    return static_cast<float>(std::fabs((E(-a) - E(-b)) / (b - a)) * (c / d));
}

// The mean response while the current is still ramping, for a window that coincides with the ramp.
// With L = c - b it is a * d / L * (1 - (1 - e^-L) / L): for L = 1 and a = d = 1 that gives
// 0.3679, and for a very short ramp it approaches one half.
float xWaveBasisTD::RampResponse(double a, double b, double c, double d) {
    if (c == b) return 0.0f;
    const double g = 1.0 / (c - b);
    return static_cast<float>(((E(-(c - b)) - 1) * g + 1) * a * d * g);
}

// The mean of the decay over a window from p1 to p2 and a ramp from p3 to p4, with times divided
// by tau; p5 * p6 is the change of current and p7 the divisor for the history. A window or ramp
// shorter than a hundred-thousandth of the gap between them is treated as a point, because the
// difference of its exponentials would be mostly rounding. A ramp of 0.0002 with a gap of 50 gives
// r34 = 0.4 and takes that path.
float xWaveBasisTD::windsamresp(float p1, float p2, float p3, float p4, float p5, float p6, float p7) {
    const double d21 = double(p2) - p1, d43 = double(p4) - p3, d14 = double(p1) - p4;
    const double A = double(p5) * p6;
    constexpr double K = 100000;
    auto F = [&] {
        if (d21 == 0) return 0.0f;
        return static_cast<float>(
            std::fabs((E(double(p3) - p2) - E(double(p3) - p1) - E(double(p4) - p2) + E(double(p4) - p1)) / d43 / d21) *
            A / p7);
    };
    // Without a gap the ratios below would divide by 0, so the full formula is used directly.
    if (d14 == 0) return F();
    const double r21 = d21 / d14 * K, r34 = d43 / d14 * K;
    if (r21 < 0 || r34 < 0) ReportOnce("windsamresp: r21 or r34 <0");
    if (r21 < 1 && r34 < 1) return PointResponse(d14, A, p7);
    if (r21 < 1) return IntervalResponse(double(p1) - p3, d14, A, p7);
    if (r34 < 1) return IntervalResponse(double(p2) - p4, d14, A, p7);
    return F();
}

// R = 1 + e^(-T/tau) sums the alternating history: a change repeated with opposite sign each half
// period adds up to 1 - q + q^2 ..., which is 1 / (1 + q). A change before the window is therefore
// divided by R, and its copies a half period or more earlier are dropped by the first test, or
// they would count twice.
float xWaveBasisTD::SegmentResponse(float ws, float we, float T, float tau, float R, float t1, float t2, float dI) {
    if (dI == 0 || t1 >= we || t2 <= ws - T) return 0.0f;
    if (t2 == t1) {
        // A step of the current: its response decays from the step on.
        const double a = (double(ws) - t1) / tau, b = (double(we) - t1) / tau;
        if (t1 < ws) {
            if (b == a) return static_cast<float>(dI * E(-a) / R);
            return static_cast<float>(dI * (E(-a) - E(-b)) / (b - a) / R);
        }
        // A step inside the window is not divided by R, since its opposite copy one half period
        // earlier lies after ws - T and is counted as a segment of its own.
        return static_cast<float>(dI * (1 - E(-b)) / (b - a));
    }
    const float a = (ws - t1) / tau, b = (we - t1) / tau, c = (t2 - t1) / tau;
    // The ramp lies across ws - T: only its part after that time counts, the rest being covered by
    // R for the segment one half period later.
    const float s = dI / (t2 - t1);
    if (we - T > t1 && t1 < ws - T)
        return windsamresp(a, b, (ws - T - t1) / tau, c, 1, (t2 - (ws - T)) * s, R);
    if (we - T > t1) return windsamresp(a, b, 0, c, 1, dI, R);
    if (t2 <= ws) return windsamresp(a, b, 0, c, 1, dI, R);
    const float width = we - ws;
    if (t1 < ws && t2 <= we) {
        // The ramp is split at the window start. The part before it acts on the whole window with
        // the history; the part inside is averaged while it ramps and again while it decays,
        // weighted by time. For a ramp from 2 to 6 with dI = 8 and a window from 4 to 8, s is 2,
        // both parts are 4, and the two weights are 2 / 4.
        const float dI1 = (ws - t1) * s, dI2 = dI - dI1;
        return windsamresp(a, b, 0, a, 1, dI1, R) + RampResponse(dI2, a, c, 1) * (t2 - ws) / width +
               windsamresp(c, b, a, c, 1, dI2, 1) * (we - t2) / width;
    }
    if (t1 < ws) {
        // The ramp outlasts the window, so the change after its end is left out.
        const float dI1 = (ws - t1) * s, dI2 = (we - ws) * s;
        return windsamresp(a, b, 0, a, 1, dI1, R) + RampResponse(dI2, a, b, 1);
    }
    if (t2 <= we)
        return windsamresp(c, b, 0, c, 1, dI, 1) * (we - t2) / width + RampResponse(dI, 0, c, 1) * (t2 - t1) / width;
    return RampResponse((we - t1) * s, 0, b, 1) * (we - t1) / width;
}

// Fills one row per tau and one column per window of W, which need not be windows_: the stripping
// methods and SvdAnalysis pass finer ones. It refills taus_ from the current limits and needs
// waveform_ and halfPeriod_ from PrepareWaveform.
void xWaveBasisTD::ComputeBasis(const FloatMatrix& W, FloatMatrix& C, int) {
    const int m = W.GetNCols();
    std::int32_t N = params_->numberOfTaus;
    const float T = halfPeriod_;
    taus_->ResizeBounds(1, N);
    C.ResizeBounds(1, N, 1, m);
    C.Fill(0);
    FillTaus();
    NotifyRange(&N);
    NotifyItem(stepCaption_);
    const int r0 = W.GetRowFirst(), c0 = W.GetColFirst();
    const int lo = waveform_.GetColFirst(), hi = waveform_.GetColLast();
    // Points into the rows of waveform_, counted from 0 at column lo, so waveform_ must not be
    // resized while the loops run.
    const float* times = &waveform_(0, lo);
    const float* values = &waveform_(1, lo);
    const int segments = hi - lo;
    constexpr double K = 100000;
    for (int i = 1; i <= N; ++i) {
        NotifyStep();
        const float tau = (*taus_)(i);
        const float R = 1 + SafeExp(-double(T) / tau);
        for (int j = 0; j < m; ++j) {
            const float ws = W(r0, c0 + j), we = W(r0 + 1, c0 + j);
            // E(−(ws − t)/τ) of the last waveform point used: consecutive
            // ramps share a point, so each needs one exponential.
            int known = -1;
            double gKnown = 0;
            auto g = [&](int k) {
                if (k != known) {
                    known = k;
                    gKnown = E(-(double(ws) - times[k]) / tau);
                }
                return gKnown;
            };
            // The window's part of the double integral, (1 − e^(−d21))/d21.
            const double inv = 1.0 / tau;
            const double d21 = (double(we) - ws) * inv;
            // expm1 keeps the digits for windows much shorter than tau, where 1 - exp(-d21) would
            // cancel. For d21 = 0.5 the factor is 0.3935 / 0.5 = 0.787.
            const double window = d21 > 0 ? -std::expm1(-d21) / d21 : 0.0;
            float S = 0;
            for (int k = 0; k < segments; ++k) {
                const float t1 = times[k], t2 = times[k + 1], dI = values[k + 1] - values[k];
                if (dI == 0 || t1 >= we || t2 <= ws - T) continue;
                // A ramp counted over the whole window with the alternating
                // history (the second and third rows of the segment table)
                // whose window and ramp are both long against their gap:
                // windsamresp's double integral, its exponentials factored.
                if (t2 > t1 && t2 < ws && d21 > 0 && !(we - T > t1 && t1 < ws - T)) {
                    const double d43 = (double(t2) - t1) * inv, d14 = (double(ws) - t2) * inv;
                    // The same limits as r21 and r34 in windsamresp, multiplied out to avoid a
                    // division. Ramps or windows too short for them go to SegmentResponse, which
                    // picks the point or interval form.
                    if (d21 * K >= d14 && d43 * K >= d14) {
                        S += static_cast<float>(std::fabs((g(k + 1) - g(k)) * window / d43) * dI / R);
                        continue;
                    }
                }
                S += SegmentResponse(ws, we, T, tau, R, t1, t2, dI);
            }
            C(i, j + 1) = S;
        }
    }
}

// --- the decomposition and the automatic selection ----------------------------------

int xWaveBasisTD::DecomposeBasis() {
    // The matrix is decomposed transposed, windows as rows and taus as columns, and padded with
    // zero rows so that there are at least as many rows as columns. With 12 taus and 8 windows,
    // rows 9 to 12 of U stay 0 on input.
    FloatMatrix& C = *coefficients_;
    const int t = C.GetNRows(), m = C.GetNCols(), p = std::max(m, t);
    if (!u_) u_ = std::make_unique<FloatMatrix>(1, 1);
    v_->ResizeBounds(1, t, 1, t);
    v_->Fill(0);
    singular_->ResizeBounds(1, t);
    singular_->Fill(0);
    u_->ResizeBounds(1, p, 1, t);
    u_->Fill(0);
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < m; ++j) (*u_)(j + 1, i + 1) = C(C.GetRowFirst() + i, C.GetColFirst() + j);
    SvdDecomposer().svdcmp(*u_, p, t, *singular_, *v_);
    OrderSingularValues();
    // Values under a hundred-thousandth of the largest are set to exactly 0, which
    // SingularValueIndex takes as the end of the usable ones.
    const float largest = singular_->GetMax();
    for (int i = 1; i <= t; ++i)
        if ((*singular_)(i) < 1e-5f * largest) (*singular_)(i) = 0;
    return p;
}

void xWaveBasisTD::OrderSingularValues() {
    FloatArray& w = *singular_;
    for (int i = w.GetFirst(); i < w.GetLast(); ++i) {
        if (!(w(i) < w(i + 1))) continue;
        // A singular value, its row of V and its column of U share one index and have to move
        // together; SelectTauRange looks up rows of V by the index of the value.
        std::swap(w(i), w(i + 1));
        v_->SwapRows(i, i + 1);
        // U keeps its left singular vectors as columns.
        if (u_) u_->SwapColumns(i, i + 1);
    }
}

int xWaveBasisTD::SingularValueIndex(int level, int n) const {
    const FloatArray& w = *singular_;
    // The level is in percent: 2 gives a = 0.02.
    const float a = static_cast<float>(level * 10000) * 1e-6f;
    const float w1 = w(1);
    for (int i = 1;; ++i) {
        // Returns n when no value falls under the threshold, and the index before the first 0
        // otherwise. That test comes before the division by w1, so a row of zeros ends at 1
        // without dividing.
        if (i >= n) return n;
        if (w(i + 1) == 0) return i;
        if ((w(i) - w(i + 1)) * 0.5f / w1 + w(i) < a) return i;
    }
}

// Picks the limits from two vectors of V, one for each error level. From the long end the scan
// passes taus whose entry is at most a tenth of the vector's largest, then steps back by one as a
// margin; the short end works the same way. If taus 5 to 25 of 32 stand out in both vectors, the
// limits are taus 4 and 26. It reads taus_ of the first stage, so it has to run before they are
// refilled.
void xWaveBasisTD::SelectTauRange() {
    const int n = coefficients_->GetNRows();
    const int k1 = SingularValueIndex(params_->earlyError, n);
    const int k2 = SingularValueIndex(params_->lateError, n);
    const FloatMatrix& V = *v_;
    float m1 = 0, m2 = 0;
    for (int r = 1; r <= n; ++r) {
        m1 = std::max(m1, std::fabs(V(k1, r)));
        m2 = std::max(m2, std::fabs(V(k2, r)));
    }
    int r = n;
    while (r != 0 && std::fabs(V(k2, r)) / m2 <= 0.1f) --r;
    if (r < n) ++r;
    lateLimit_ = (*taus_)(r);
    r = 1;
    while (r != n && std::fabs(V(k1, r)) / m1 <= 0.1f) ++r;
    if (r > 1) --r;
    earlyLimit_ = (*taus_)(r);
}

// The first row is the first vector of V times the running sum of the second, both scaled so that
// their largest magnitude becomes +1, with negative products cut to 0. The scaling removes the
// arbitrary sign of a singular vector. The second row holds the taus, converted here to the
// parameters' unit because ConvertUnits has not run yet.
void xWaveBasisTD::ComputeTauWeights() {
    if (!tauWeights_ || !v_) return;
    const FloatMatrix& V = *v_;
    const int p = V.GetRowFirst(), c0 = V.GetColFirst(), c1 = V.GetColLast();
    if (V.GetNRows() < 2) return;
    FloatMatrix& tw = *tauWeights_;
    tw.ResizeBounds(p, p + 1, c0, c1);
    FloatArray q(c0, c1);
    float sum = 0;
    for (int r = c0; r <= c1; ++r) {
        sum += V(p + 1, r);
        q(r) = sum;
        tw(p, r) = V(p, r);
        tw(p + 1, r) = (*taus_)(r)*unitFactor_ / timeScale_;
    }
    float mn = 0, mx = 0;
    tw.GetMinMaxInBlock(mn, mx, p, p, c0, c1);
    if (const float e = SignedExtremum(mn, mx); e != 0) tw[p] /= e;
    if (const float e = SignedExtremum(q.GetMin(), q.GetMax()); e != 0) q /= e;
    for (int r = c0; r <= c1; ++r) tw(p, r) = std::max(0.0f, tw(p, r) * q(r));
}

// Builds a trial basis of 32 taus from 1e-8 to 0.1 seconds, seven decades, and narrows the limits
// from its decomposition. The count stays at 32 and coefficients_, v_ and singular_ hold the
// trial, so the caller has to reset the count and compute them again.
void xWaveBasisTD::RunAutomaticStage() {
    if (!params_->automatic) return;
    const float toDescriptor = TimeUnitFactor("sec", Input().timeUnit);
    earlyLimit_ = toDescriptor * 1e-8f * timeScale_;
    lateLimit_ = toDescriptor * 0.1f * timeScale_;
    params_->numberOfTaus = 32;
    SetCaptions("Auto Tau Selection", "Stage First");
    ComputeBasis(*windows_, *coefficients_, 1);
    DecomposeBasis();
    ComputeTauWeights();
    SelectTauRange();
}

// Fills row 1 of M with the summed absolute response inside the sampling windows divided by that
// over the receiver waveform, each weighted by width, and row 2 with the taus. A zero denominator
// gives 0.
void xWaveBasisTD::SvdAnalysis(FloatMatrix& M) {
    const int N = params_->numberOfTaus;
    M.ResizeBounds(1, 2, 1, N);
    M.Fill(0);
    FloatMatrix rx(1, 1);
    if (!desc_->GetRxPrimaryField(rx, component_) || rx.GetNCols() < 1) {
        kst::ReportNote("No Rx!");
        return;
    }
    const int q = rx.GetNCols(), r0 = rx.GetRowFirst(), c0 = rx.GetColFirst();
    FloatMatrix D(0, 1, 1, q);
    for (int r = 1; r < q; ++r) {
        D(0, r) = rx(r0, c0 + r - 1);
        D(1, r) = rx(r0, c0 + r);
    }
    // The last point has no successor, so its window borrows the width of the first: points at 0,
    // 1 and 3 give 0 to 1, 1 to 3 and 3 to 4. A single point gives a window of width 0.
    D(0, q) = rx(r0, c0 + q - 1);
    D(1, q) = D(0, q) + (q > 1 ? D(1, 1) - D(0, 1) : 0);
    const std::int16_t automatic = params_->automatic;
    params_->automatic = 0;
    SetCaptions("SVD Analysis", "");
    FloatMatrix P(1, 1);
    try {
        ComputeBasis(D, P, 0);
    } catch (...) {
        params_->automatic = automatic;
        throw;
    }
    params_->automatic = automatic;
    const FloatMatrix& C = *coefficients_;
    const FloatMatrix& W = *windows_;
    for (int o = 1; o <= N && o <= P.GetRowLast(); ++o) {
        double s1 = 0, s2 = 0;
        for (int r = 1; r <= q; ++r) s1 += std::fabs(P(o, r)) * (D(1, r) - D(0, r));
        if (o >= C.GetRowFirst() && o <= C.GetRowLast())
            for (int u = 0; u < C.GetNCols() && u < W.GetNCols(); ++u)
                s2 += std::fabs(C(o, C.GetColFirst() + u)) *
                      (W(W.GetRowFirst() + 1, W.GetColFirst() + u) - W(W.GetRowFirst(), W.GetColFirst() + u));
        M(1, o) = s1 != 0 ? static_cast<float>(s2 / s1) : 0.0f;
        M(2, o) = (*taus_)(o);
    }
}

// --- the build ---------------------------------------------------------------------

void xWaveBasisTD::FinishBuild() {
    params_->automaticDone = params_->automatic ? 1 : 0;
    ConvertUnits();
    // Later components compare with the parameters as this build left them.
    CacheTauParameters();
}

// The stripping methods write coefficients_ themselves. When one returns false, because the user
// declined or the code is unknown, the plain basis is computed instead.
void xWaveBasisTD::BuildCoefficients() {
    SetCaptions("Building WBF", "Stage Last");
    if (stripping_ == 0 || stripping_ == 4 || !StripPrimaryField(stripping_))
        ComputeBasis(*windows_, *coefficients_, 1);
}

// LoadComponent records the parameters before the build alters them; FinishBuild records the tau
// values again as the build left them.
void xWaveBasisTD::BuildWaveBasis() {
    TakeInput();
    LoadComponent();
    BuildFromInput();
}

void xWaveBasisTD::BuildFromInput() {
    // CheckInput has to come before the limits and the waveform, as it sets the time scale. The
    // primary field is computed after the coefficients, because stripping may leave primary_
    // filled for its fine windows, and FinishBuild comes last because it changes the units.
    StartBuild();
    std::int32_t n = params_->numberOfTaus;
    MakeEven(&n);
    TauCountOnExit restore(params_->numberOfTaus, TausLeft(*params_));
    CheckInput();
    // An automatic build chooses its limits itself.
    if (!params_->automatic) TauLimitsFromParameters();
    PrepareWaveform();
    if (params_->automatic) {
        RunAutomaticStage();
        params_->numberOfTaus = n;
    }
    BuildCoefficients();
    DecomposeBasis();
    ComputePrimaryFieldCoefficients();
    FinishBuild();
}

// --- primary-field stripping -----------------------------------------------------------

bool xWaveBasisTD::ConfirmSystem(int kind, const char* middle) {
    if (Input().systemKind == kind) return true;
    const std::string question =
        std::string("Requested primary field stripping algorithm should be applied ") + middle +
        "Do you want to proceed anyway?";
    return Reports().Ask(question, "Yes", "No", nullptr) == 0;
}

bool xWaveBasisTD::StripPrimaryField(int code) {
    switch (code) {
    case 1: return StripGeotem();
    case 2: return StripSpectrem();
    case 3: return StripQuestem();
    case 0: return false;
    default: Reports().Post(kst::Severity::Error, "Cannot define EM system type. No stripping performed."); return false;
    }
}

FloatMatrix xWaveBasisTD::PointWindows() const {
    // Makes one window per waveform point, ending at that point and starting at the one before;
    // the first starts at column 0, the end of the preceding half period. For merged points at 0,
    // 5 and 10 the windows are -5 to 0, 0 to 5 and 5 to 10.
    const int n = numberOfWavePoints_;
    FloatMatrix P(0, 1, 1, n);
    for (int q = 1; q <= n; ++q) {
        P(0, q) = waveform_(0, q - 1);
        P(1, q) = waveform_(0, q);
    }
    return P;
}

bool xWaveBasisTD::StripGeotem() {
    if (!ConfirmSystem(1, "to GEOTEM systems. Descriptor file does not define used system as Geotem. ")) return false;
    // The basis and the primary field are computed on the same fine windows, the field's share is
    // removed from each row there, and the result is averaged back onto the sampling windows. With
    // fewer waveform points than windows, 350 equal slices replace the point windows, which would
    // be too coarse.
    const int n = numberOfWavePoints_, m = numberOfWindows_;
    FloatMatrix P(1, 1);
    if (n < m) {
        const float first = waveform_(0, 1), last = waveform_(0, n);
        const float d = (last - first) / 350;
        P.ResizeBounds(0, 1, 1, 350);
        for (int i = 1; i <= 350; ++i) {
            P(0, i) = first + (i - 1) * d;
            P(1, i) = first + i * d;
        }
    } else {
        P = PointWindows();
    }
    FloatMatrix B(1, 1);
    ComputeBasis(P, B, 1);
    {
        WindowSwitch fine(windows_, numberOfWindows_, &P);
        ComputePrimaryFieldCoefficients();
    }
    ProjectOutPrimaryField(B);
    FloatMatrix result(1, 1);
    ResampleToWindows(result, *windows_, B, P);
    *coefficients_ = result;
    return true;
}

bool xWaveBasisTD::StripSpectrem() {
    if (!ConfirmSystem(2, "to SPECTREM systems. Descriptor file does not define used system as SPECTREM. "))
        return false;
    const FloatMatrix& W = *windows_;
    const int m = W.GetNCols(), r0 = W.GetRowFirst(), c0 = W.GetColFirst();
    FloatMatrix D(0, 1, 1, m + 1);
    for (int k = 0; k < m; ++k) {
        D(0, k + 1) = W(r0, c0 + k);
        D(1, k + 1) = W(r0 + 1, c0 + k);
    }
    // An extra window runs from the start of the last one to the end of the half period. Its
    // response is subtracted from each window of the same tau: values of 0.5 and 0.2 with 0.05 in
    // the extra window become 0.45 and 0.15.
    D(0, m + 1) = W(r0, c0 + m - 1);
    D(1, m + 1) = halfPeriod_;
    FloatMatrix B(1, 1);
    ComputeBasis(D, B, 1);
    const int N = B.GetNRows();
    coefficients_->ResizeBounds(1, N, 1, m);
    for (int i = 1; i <= N; ++i)
        for (int k = 1; k <= m; ++k) (*coefficients_)(i, k) = B(i, k) - B(i, m + 1);
    return true;
}

bool xWaveBasisTD::StripQuestem() {
    if (!ConfirmSystem(3, "to QUESTEM systems. Descriptor file does not define used system as Questem. "))
        return false;
    const int n = numberOfWavePoints_;
    FloatMatrix P = PointWindows();
    FloatMatrix B(1, 1);
    ComputeBasis(P, B, 1);
    {
        WindowSwitch fine(windows_, numberOfWindows_, &P);
        ComputePrimaryFieldCoefficients();
    }
    // Waveform and basis rows are each reduced to an amplitude by summing them against a sine and
    // a cosine over half a cycle, and the waveform scaled by b / p is subtracted from the row. For
    // n = 2, a waveform (3, 4) has p = 5 and a row (6, 8) has b = 10, so twice the waveform is
    // removed and 0 remains. A waveform with no amplitude leaves the rows as they are.
    const double h = 3.1415926 / n;
    double A = 0, A2 = 0;
    for (int l = 1; l <= n; ++l) {
        A += waveform_(1, l) * std::sin(l * h);
        A2 += waveform_(1, l) * std::cos(l * h);
    }
    const double p = std::sqrt(A * A + A2 * A2);
    for (int k = B.GetRowFirst(); k <= B.GetRowLast(); ++k) {
        double G = 0, G2 = 0;
        for (int l = 1; l <= n; ++l) {
            G += B(k, l) * std::sin(l * h);
            G2 += B(k, l) * std::cos(l * h);
        }
        const double b = std::sqrt(G * G + G2 * G2);
        if (std::fabs(p) > 1e-20)
            for (int l = 1; l <= n; ++l) B(k, l) -= static_cast<float>(b / p * waveform_(1, l));
    }
    FloatMatrix result(1, 1);
    ResampleToWindows(result, *windows_, B, P);
    *coefficients_ = result;
    return true;
}

// Subtracts from each row its projection on the primary field, which leaves the row orthogonal to
// it. For f = (1, 1) and a row (3, 1), g is 4 / 2 = 2 and the row becomes (1, -1). A field of
// zeros would divide by 0 and changes nothing.
void xWaveBasisTD::ProjectOutPrimaryField(FloatMatrix& B) const {
    const FloatArray& f = *primary_;
    const int n = std::min(f.GetLength(), B.GetNCols());
    double S = 0;
    for (int k = 0; k < n; ++k) S += double(f(f.GetFirst() + k)) * f(f.GetFirst() + k);
    if (!(S > 0)) return;
    for (int r = B.GetRowFirst(); r <= B.GetRowLast(); ++r) {
        double dot = 0;
        for (int k = 0; k < n; ++k) dot += double(B(r, B.GetColFirst() + k)) * f(f.GetFirst() + k);
        const double g = dot / S;
        for (int k = 0; k < n; ++k) B(r, B.GetColFirst() + k) -= static_cast<float>(g * f(f.GetFirst() + k));
    }
}

// Empty or reversed intervals and intervals that merely touch give 0, so ResampleToWindows skips
// them.
float xWaveBasisTD::OverlapLength(float a, float b, float c, float d) {
    if (a >= b || c >= d) return 0.0f;
    const float lo = std::max(a, c), hi = std::min(b, d);
    return lo > hi ? 0.0f : hi - lo;
}

void xWaveBasisTD::ResampleToWindows(FloatMatrix& result, const FloatMatrix& W, const FloatMatrix& B,
                                     const FloatMatrix& P) const {
    // Averages the fine columns over each window, weighted by overlap. Fine windows 0 to 2 with
    // the value 4 and 2 to 4 with 10 give a window from 1 to 4 the value (1 * 4 + 2 * 10) / 3 = 8.
    // Dividing by the overlap found, not by the window's width, keeps a partly covered window from
    // being pulled towards 0.
    const int N = B.GetNRows(), m = W.GetNCols(), f = P.GetNCols();
    const int wr = W.GetRowFirst(), wc = W.GetColFirst(), pr = P.GetRowFirst(), pc = P.GetColFirst();
    result.ResizeBounds(1, N, 1, m);
    result.Fill(0);
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < N; ++i) {
            double sum = 0, weight = 0;
            for (int k = 0; k < f; ++k) {
                const float o = OverlapLength(P(pr, pc + k), P(pr + 1, pc + k), W(wr, wc + j), W(wr + 1, wc + j));
                if (o == 0) continue;
                sum += double(o) * B(B.GetRowFirst() + i, B.GetColFirst() + k);
                weight += o;
            }
            // A window that no fine window overlaps gets 0.
            result(i + 1, j + 1) = weight > 0 ? static_cast<float>(sum / weight) : 0.0f;
        }
    }
}
