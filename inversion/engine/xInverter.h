// The inverters that fit a model's free parameters to the data of an
// anomaly prepared for inversion.
//
// xInverter holds what every inverter needs: the model, the data to fit
// (laid out like the model's window response), the stopping rules and the
// iteration counter, and reports each iteration to the inversion window
// when it runs for one. The window is reached through xInvWindowLink.
//
// xMrqInverter fits by Levenberg-Marquardt: a damped Gauss-Newton step on
// the mean squared misfit over the fit window, forward-difference
// derivatives, a damping factor that grows tenfold after a worse step and
// shrinks tenfold after a better one, and a Gauss-Jordan solver. Between
// steps it runs pending events, during which the window's Abort may set the
// model's status to 6; the loop ends as soon as the status is no longer 1
// (1 Inverting, 2 Converged, 4 Exceeded Max Iterations, 5 Failed, 6
// Aborted). Whatever ends it, the model is left at the last accepted point
// and evaluated there.
//
// xMrqMomentsInverter fits along-line moments (orders 0..9 per component)
// of the profile instead of the profile, for a model with exactly one free
// body, which it first moves so that the response's centroid lies over the
// data's.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"
#include "numeric/xWorldPoint.h"
#include "rw/cstring.h"

#include <cstdint>

class Model;
class xInvProfile;

// What an inverter and the inversions started from the window need of the
// inversion window.
class xInvWindowLink {
public:
    virtual ~xInvWindowLink() = default;
    // "Status : " + the text, "Iteration : " + the count.
    virtual void ShowStatus(const RWCString& status) = 0;
    virtual void ShowIteration(int iteration) = 0;
    // The model's new parameters are drawn: bodies and response curves.
    virtual void RedrawBodies() = 0;
    virtual void RefillCurves() = 0;
    virtual void DoEnable() = 0;
    virtual void DoDisable() = 0;
    // Activates the window and brings it to the front.
    virtual void BringToFront() {}
    virtual float GetTolerance() const = 0;
    virtual std::int32_t GetMaxIterations() const = 0;
    // 1: invert on the model response, 0: on body moments.
    virtual std::int16_t GetInvertOnResponse() const = 0;
    virtual Model* GetCurrentModel() = 0;
    virtual xInvProfile* GetInvAnomaly() = 0;
};

class xInverter {
public:
    // For the window: its current model, its tolerance / 1000000 and its
    // iteration limit.
    explicit xInverter(xInvWindowLink* window);
    xInverter(Model* model, float tolerance, std::int32_t maxIterations);
    virtual ~xInverter();
    xInverter(const xInverter&) = delete;
    xInverter& operator=(const xInverter&) = delete;

    // A copy of the data and its smallest and largest values.
    virtual void SetData(const FloatArray& data);
    virtual void Invert() = 0;
    // After an iteration: the window shows the status and the count, the
    // model publishes its error of fit and, unless quiet, the window draws
    // the model's parameters.
    virtual void Report();

    // Takes the model and copies of its parameters and free flags. A null
    // model ends the program.
    void SetModelPtr(Model* model);
    void SetQuiet(std::int16_t flag) { quiet_ = flag; }
    std::int16_t GetQuiet() const { return quiet_; }
    Model* GetModel() const { return model_; }
    const FloatArray& GetData() const { return data_; }
    float GetDataMin() const { return dataMin_; }
    float GetDataMax() const { return dataMax_; }
    std::int32_t GetIteration() const { return iteration_; }
    std::int32_t GetMaxIterations() const { return maxIterations_; }
    float GetTolerance() const { return tolerance_; }
    xInvWindowLink* GetWindow() const { return window_; }
    // The parameter vector the next step starts from (the last accepted).
    const FloatArray& GetParameterVector() const { return parameters_; }

protected:
    Model* model_ = nullptr;
    FloatArray data_{1, 0};
    float dataMin_ = 0.0f;
    float dataMax_ = 0.0f;
    float sigma_ = 1.0f;
    FloatArray parameters_{1, 0};
    LongArray freeFlags_{1, 1};
    std::int32_t iteration_ = 0;
    std::int32_t maxIterations_ = 0;
    float tolerance_ = 0.0f;
    xInvWindowLink* window_ = nullptr;
    std::int16_t quiet_ = 0;
};

class xMrqInverter : public xInverter {
public:
    explicit xMrqInverter(xInvWindowLink* window);
    xMrqInverter(Model* model, float tolerance, std::int32_t maxIterations);

    // The caller sets the model's status to 1 first.
    void Invert() override;

    // The normal equations of the free parameters at the model's current
    // parameters, and the mean squared misfit.
    virtual void mrqcof(const LongArray& ia, int ma, FloatMatrix& alpha, FloatArray& beta, float& chiSquare);
    // One Marquardt step; with lambda < 0 it initialises first.
    virtual void mrqmin(int& mfit, FloatArray& a, FloatMatrix& alpha, FloatMatrix& covar, float& ochisq,
                        FloatArray& atry, FloatArray& beta, FloatArray& da, FloatMatrix& oneda);

    // Solves a x = b in place for m right-hand sides by Gauss-Jordan
    // elimination with full pivoting (1-based; a becomes its inverse, b the
    // solutions). Throws the RWCString "gaussj: Singular Matrix-1" when a
    // column is chosen as pivot twice; a zero pivot becomes 1e-20.
    static void gaussj(FloatMatrix& a, int n, FloatMatrix& b, int m);
    // Spreads the mfit x mfit covariance of the free parameters over the
    // ma x ma matrix, zeros for fixed parameters.
    static void covsrt(FloatMatrix& covar, int ma, const LongArray& ia, int mfit);
    static void Swap(float& x, float& y) {
        const float t = x;
        x = y;
        y = t;
    }

    float GetLambda() const { return lambda_; }
    float GetPreviousLambda() const { return previousLambda_; }
    float GetChiSquare() const { return chiSquare_; }
    float GetFitRatio() const { return fitRatio_; }
    // chiSquare over the span of the data; chiSquare itself for flat data.
    float Ratio(float chiSquare) const;

protected:
    float lambda_ = -1.0f;
    float previousLambda_ = -1.0f;
    float chiSquare_ = 1.0f;
    float fitRatio_ = 1.0f;

private:
    // The model back at the parameter vector and its response computed.
    void SettleAtAccepted();
};

class xMrqMomentsInverter : public xMrqInverter {
public:
    explicit xMrqMomentsInverter(xInvWindowLink* window);
    xMrqMomentsInverter(Model* model, float tolerance, std::int32_t maxIterations);

    // The moments of the profile (the model's fit-window data) over a
    // window made symmetric about the data's centroid.
    void SetData(const FloatArray& profile) override;
    void mrqcof(const LongArray& ia, int ma, FloatMatrix& alpha, FloatArray& beta, float& chiSquare) override;
    void mrqmin(int& mfit, FloatArray& a, FloatMatrix& alpha, FloatMatrix& covar, float& ochisq, FloatArray& atry,
                FloatArray& beta, FloatArray& da, FloatMatrix& oneda) override;

    static constexpr int kOrder = 9;
    const xWorldPoint& GetDataCentre() const { return dataCentre_; }
    int GetMomentFirst() const { return momentFirst_; }
    int GetMomentLast() const { return momentLast_; }

private:
    xInvProfile* Profile() const;
    xWorldPoint dataCentre_;
    std::int32_t momentFirst_ = 0;
    std::int32_t momentLast_ = 0;
    FloatMatrix moments_{1, 1};
};
