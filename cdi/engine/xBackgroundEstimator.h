// xBackgroundEstimator: the background of every tau amplitude along one
// line of an amplitude (AMP) file, for one component: a polynomial in the
// along-line distance that lies at or below the amplitudes, written into
// the component's background columns of the same records.
//
// Per tau: a least-squares polynomial of the first order through the
// amplitudes against x (column 5, the distance in metres, / 1000), clipped
// to the amplitudes from above; then a polynomial of the second order
// through the clipped values, whose values become the background.
//
// The estimator is a notifier so that a progress dialog can be bound to it
// both ways: it sends 20205 "Update PrgBar" every 100th record of each pass
// of the sums, and 20212 from a bound object (the dialog's Stop) sets the
// status 8, which ends the work at the next record.
#pragma once

#include "powerpp/tdi.h"
#include "rw/cstring.h"

#include <cstdint>
#include <vector>

class xMLine;

class xBackgroundEstimator : public CNotifier {
public:
    enum Status : std::int32_t {
        NoError = 0,
        BadOrder = 1,
        PoorlyConditioned = 3,
        BadLength = 4,
        NoComponent = 5,
        NoBackground = 6,
        NoAmplitudes = 7,
        UserStop = 8,
    };
    static constexpr long kProgressEvent = 20205;
    static constexpr long kStopEvent = 20212;

    xBackgroundEstimator(std::int32_t firstOrder, std::int32_t secondOrder);

    // The background of every tau of the component on the line (in place).
    // False with the status telling why; a failure other than a user stop
    // is also shown as a note. Each call starts afresh unless the user has
    // stopped the work.
    bool Calculate(xMLine& line, std::int32_t component);
    RWCString GetErrorText() const { return ErrorText(status_); }
    static RWCString ErrorText(std::int32_t status);
    std::int32_t GetStatus() const { return status_; }
    std::int32_t GetFirstOrder() const { return firstOrder_; }
    std::int32_t GetSecondOrder() const { return secondOrder_; }

    // One tau (0-based index f): both fits; answers the status.
    std::int32_t ProcessTau(xMLine& line, std::int32_t f);
    // Least-squares polynomial of the degree through column k against x:
    // coefficients 0..degree; answers the status.
    std::int32_t FitPolynomial(xMLine& line, std::int32_t column, std::int32_t degree,
                               std::vector<float>& coefficients);
    static float Evaluate(const std::vector<float>& coefficients, double x);

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

private:
    std::int32_t BuildNormalEquations(xMLine& line, std::int32_t column, std::int32_t degree);
    std::int32_t SolveNormalEquations(std::int32_t degree, std::vector<float>& coefficients);
    void Progress(std::int32_t row);

    std::int32_t firstOrder_;
    std::int32_t secondOrder_;
    std::int32_t status_ = NoError;
    std::int32_t amplitudeColumn_ = 0;
    std::int32_t backgroundColumn_ = 0;
    // The normal equations of the current fit, (degree + 1)^2 and degree + 1.
    std::vector<double> m_;
    std::vector<double> r_;
};
