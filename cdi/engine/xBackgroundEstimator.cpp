/*
 * Estimates a smooth background curve for each tau channel of one component along a survey line
 * and writes it into the line's own background columns. Calculate checks the data model and finds
 * the columns, then each channel gets two least-squares polynomial fits against position: the
 * first to the amplitudes, the second to that curve clipped to the amplitudes. A fit builds normal
 * equations in m_ and r_, then solves them, so the two steps must run in that order. All steps
 * report through the shared status_, which a stop event can also set.
 */
#include "cdi/engine/xBackgroundEstimator.h"

#include "core/xReport.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"

#include <cmath>

namespace {
constexpr int kDistanceColumn = 5;
// An absolute limit, not one relative to the matrix, so changing the scale applied in XOf also
// changes which lines count as poorly conditioned.
constexpr double kPivotFloor = 1e-10;

// The scaling keeps the power sums manageable: a position of 20000 becomes 20, whose fourth power,
// needed for degree 2, is 160000 instead of 1.6e17.
double XOf(xMLine& line, std::int32_t row) { return static_cast<double>(line(row, kDistanceColumn)) * 0.001; }
} // namespace

xBackgroundEstimator::xBackgroundEstimator(std::int32_t firstOrder, std::int32_t secondOrder)
    : firstOrder_(firstOrder), secondOrder_(secondOrder) {}

RWCString xBackgroundEstimator::ErrorText(std::int32_t status) {
    switch (status) {
    case NoError: return "No errors detected.";
    case BadOrder: return "Invalid polynomial order.";
    case PoorlyConditioned: return "Matrix poorly conditioned.";
    case BadLength: return "Invalid data array length.";
    case NoComponent: return "Data set does not contain required TR orientation.";
    case NoBackground: return "This data file does not store background.";
    case NoAmplitudes: return "This data file does not contain fitting amplitudes.";
    case UserStop: return "Terminated by the User.";
    default: return "Undefined error in background calculation.";
    }
}

bool xBackgroundEstimator::Calculate(xMLine& line, std::int32_t component) {
    // A failure on one line or component does not stop the next; only the
    // user's stop lasts.
    if (status_ != UserStop) status_ = NoError;
    auto* amp = dynamic_cast<xMAmp*>(line.GetMData());
    // The order matters: a failed cast gives null, and the later tests call through amp.
    if (!amp) status_ = NoAmplitudes;
    else if (!amp->HasComponent(component)) status_ = NoComponent;
    else if (!amp->HasBackground()) status_ = NoBackground;
    if (status_ != NoError) {
        if (status_ != UserStop) kst::ReportNote("%s", GetErrorText().data());
        return false;
    }
    const std::int32_t taus = amp->GetNumberOfTaus();
    amplitudeColumn_ = amp->GetFirstChannel(component);
    backgroundColumn_ = amp->GetBackgroundColumn(component);
    // Channels are finished one at a time, so a failure leaves the backgrounds of earlier taus in
    // the line.
    for (std::int32_t f = 0; f < taus; ++f) {
        if (ProcessTau(line, f) != NoError) {
            if (status_ != UserStop) kst::ReportNote("%s", GetErrorText().data());
            return false;
        }
    }
    return true;
}

std::int32_t xBackgroundEstimator::ProcessTau(xMLine& line, std::int32_t f) {
    const std::int32_t ca = amplitudeColumn_ + f;
    const std::int32_t cb = backgroundColumn_ + f;
    const std::int32_t first = line.GetRowFirst();
    const std::int32_t last = line.GetRowLast();
    std::vector<float> p;
    if (FitPolynomial(line, ca, firstOrder_, p) != NoError) return status_;
    for (std::int32_t row = first; row <= last; ++row) {
        if (status_ != NoError) return status_;
        float b = Evaluate(p, XOf(line, row));
        const float a = line(row, ca);
        // Clipping keeps anomalies from lifting the second fit: with a fitted value of 5, an
        // amplitude of 8 stores 5, while an amplitude of 3 stores 3.
        if (a < b) b = a;
        line(row, cb) = b;
    }
    // This fit reads the clipped values from the background column, so all rows must be stored
    // before it starts; if it fails, the column keeps those clipped values.
    if (FitPolynomial(line, cb, secondOrder_, p) != NoError) return status_;
    for (std::int32_t row = first; row <= last; ++row) {
        if (status_ != NoError) return status_;
        line(row, cb) = Evaluate(p, XOf(line, row));
    }
    return status_;
}

std::int32_t xBackgroundEstimator::FitPolynomial(xMLine& line, std::int32_t column, std::int32_t degree,
                                                 std::vector<float>& coefficients) {
    if (BuildNormalEquations(line, column, degree) != NoError) return status_;
    return SolveNormalEquations(degree, coefficients);
}

void xBackgroundEstimator::Progress(std::int32_t row) {
    if (row % 100 == 0 && HasDependents()) {
        CTdiStringValue v("Update PrgBar", this);
        TdiNotify(kProgressEvent, &v);
    }
}

std::int32_t xBackgroundEstimator::BuildNormalEquations(xMLine& line, std::int32_t column, std::int32_t degree) {
    const std::int32_t n = line.GetNRecords();
    if (degree < 1 || n < degree) {
        status_ = BadOrder;
        return status_;
    }
    // A polynomial of degree d has d + 1 coefficients; degree 2 needs a 3 by 3 matrix and the sums
    // s[0] to s[4].
    const int size = degree + 1;
    // s[k] = sum of x^k for k = 0..2 degree; r[q] = sum of y x^q.
    std::vector<double> s(2 * static_cast<std::size_t>(degree) + 1, 0.0);
    r_.assign(size, 0.0);
    for (std::int32_t row = line.GetRowFirst(); row <= line.GetRowLast(); ++row) {
        if (status_ != NoError) return status_;
        Progress(row);
        const double x = XOf(line, row);
        const double y = line(row, column);
        double xp = 1.0;
        for (int k = 0; k <= 2 * degree; ++k) {
            s[k] += xp;
            if (k <= degree) r_[k] += y * xp;
            xp *= x;
        }
    }
    m_.assign(static_cast<std::size_t>(size) * size, 0.0);
    for (int k = 0; k < size; ++k)
        for (int l = 0; l < size; ++l) m_[k * size + l] = s[k + l];
    // Returning status_ rather than NoError also reports a stop that arrived while the last row
    // was being summed.
    return status_;
}

std::int32_t xBackgroundEstimator::SolveNormalEquations(std::int32_t degree, std::vector<float>& coefficients) {
    const int size = degree + 1;
    // Gaussian elimination without row exchanges.
    for (int i = 0; i < size; ++i) {
        const double pivot = m_[i * size + i];
        // Too few distinct positions end here: three rows all at x = 2 with degree 1 give rows (3,
        // 6) and (6, 12), and the second pivot becomes 12 - 6 * 2 = 0.
        if (std::fabs(pivot) < kPivotFloor) {
            status_ = PoorlyConditioned;
            return status_;
        }
        r_[i] /= pivot;
        for (int l = i; l < size; ++l) m_[i * size + l] /= pivot;
        for (int j = i + 1; j < size; ++j) {
            if (status_ != NoError) return status_;
            // Copied first because the loop's first step sets this very element to zero.
            const double f = m_[j * size + i];
            for (int l = i; l < size; ++l) m_[j * size + l] -= f * m_[i * size + l];
            r_[j] -= f * r_[i];
        }
    }
    std::vector<double> a(size, 0.0);
    // The pivots were scaled to 1, so solving from the highest power down needs no division.
    for (int q = degree; q >= 0; --q) {
        double v = r_[q];
        for (int l = q + 1; l <= degree; ++l) v -= m_[q * size + l] * a[l];
        a[q] = v;
    }
    coefficients.assign(size, 0.0f);
    for (int q = 0; q < size; ++q) coefficients[q] = static_cast<float>(a[q]);
    return status_;
}

float xBackgroundEstimator::Evaluate(const std::vector<float>& coefficients, double x) {
    double v = 0.0;
    double xp = 1.0;
    // Coefficients run from the constant term upwards: 1, 2, 3 at x = 2 gives 1 + 4 + 12 = 17.
    for (float c : coefficients) {
        v += c * xp;
        xp *= x;
    }
    return static_cast<float>(v);
}

BOOLEAN xBackgroundEstimator::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (event == kStopEvent) {
        // Only the status is set here; the row and elimination loops test it and return early.
        status_ = UserStop;
        return TRUE;
    }
    return CNotifier::DoUpdateModel(controllerId, event, value);
}
