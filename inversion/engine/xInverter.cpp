/*
 * Fits a model's free parameters by repeated damped least-squares steps, either to the data
 * themselves or to their moments. SetData comes before Invert, which starts from the model's
 * current vector and calls mrqmin until the status leaves 1. mrqmin solves the damped equations
 * with gaussj, puts the trial point into the model and has mrqcof evaluate it; the moments class
 * overrides these two and hands its step on to the base. lambda_, chiSquare_ and parameters_ carry
 * the state from one step to the next.
 */
#include "inversion/engine/xInverter.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvProfile.h"

#include "core/xEventPump.h"
#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

// --- the base -------------------------------------------------------------------

xInverter::xInverter(xInvWindowLink* window) : window_(window) {
    // SetModelPtr comes first: a null window gives it a null model, which ends the program there,
    // so the two lines below can use window.
    SetModelPtr(window ? window->GetCurrentModel() : nullptr);
    tolerance_ = window->GetTolerance() / 1000000.0f;
    maxIterations_ = window->GetMaxIterations();
}

xInverter::xInverter(Model* model, float tolerance, std::int32_t maxIterations)
    : maxIterations_(maxIterations), tolerance_(tolerance) {
    SetModelPtr(model);
}

xInverter::~xInverter() = default;

void xInverter::SetModelPtr(Model* model) {
    if (!model)
        kst::ReportFatal("%s", "xInverter::SetModelPtr() Model pointer set to NULL!");
    model_ = model;
    parameters_ = FloatArray(model->GetParameters());
    freeFlags_ = LongArray(model->GetFreeFlags());
}

void xInverter::SetData(const FloatArray& data) {
    data_ = data;
    // Empty data get 0 for both limits without a call to GetMin or GetMax, and Ratio then sees a
    // span of 0.
    if (data_.GetLength() > 0) {
        dataMin_ = data_.GetMin();
        dataMax_ = data_.GetMax();
    } else {
        dataMin_ = dataMax_ = 0.0f;
    }
}

void xInverter::Report() {
    if (!window_)
        return;
    window_->ShowStatus(model_->GetStatusName());
    window_->ShowIteration(iteration_);
    model_->ErrorOfFit();
    model_->NotifyErrorOfFit();
    if (quiet_ == 0) {
        // After a rejected step the model still holds the trial point, so that is what gets drawn.
        // p is a copy, so nothing SetParameters does to the model's vector can change its
        // argument.
        const FloatArray p(model_->GetParameters());
        model_->SetParameters(p, false, 0);
        window_->RedrawBodies();
        window_->RefillCurves();
    }
}

// --- Levenberg-Marquardt ---------------------------------------------------------

xMrqInverter::xMrqInverter(xInvWindowLink* window) : xInverter(window) {}

xMrqInverter::xMrqInverter(Model* model, float tolerance, std::int32_t maxIterations)
    : xInverter(model, tolerance, maxIterations) {}

float xMrqInverter::Ratio(float chiSquare) const {
    // A misfit of 2 on data from -3 to 5 gives 2 / 8 = 0.25; the tolerance test in Invert compares
    // such ratios.
    const float span = dataMax_ - dataMin_;
    // Flat data have no span to measure the misfit against: the misfit
    // itself is compared.
    if (span == 0.0f || !std::isfinite(span))
        return chiSquare;
    return chiSquare / span;
}

void xMrqInverter::SettleAtAccepted() {
    // A vector whose length no longer matches the model is not put back. The response is computed
    // either way, so it belongs to the parameters the model then holds.
    if (parameters_.GetLength() == model_->GetNParams())
        model_->SetParameters(parameters_, true, 0);
    model_->CalcResponse();
}

void xMrqInverter::Invert() {
    // The vector and flags of the model as it stands now: an inverter may
    // run again on a model changed since it was made.
    parameters_ = FloatArray(model_->GetParameters());
    freeFlags_ = LongArray(model_->GetFreeFlags());
    const int n = parameters_.GetLength();
    // At least one cell, so the work arrays have valid bounds even for a model without parameters.
    const int size = std::max(n, 1);
    FloatMatrix alpha(1, size, 1, size), covar(1, size, 1, size), oneda(1, size, 1, 1);
    FloatArray atry(1, size), beta(1, size), da(1, size);
    int mfit = 0;
    float ochisq = 0.0f;

    // A negative lambda_ makes the first mrqmin call set up its work arrays and equations.
    lambda_ = -1.0f;
    chiSquare_ = model_->MeanSquaredMisfit();
    model_->ResetDerivativeMemory();
    std::int64_t freeSum = 0;
    for (int i = freeFlags_.GetFirst(); i <= freeFlags_.GetLast(); ++i)
        freeSum += freeFlags_(i);
    // The loop tests its condition last, so one pass runs even with nothing free; the base mrqmin
    // then returns without a step and status 2 ends the loop.
    if (freeSum == 0 || n == 0)
        model_->SetStatus(2);
    iteration_ = 0;
    Report();
    try {
        do {
            fitRatio_ = Ratio(chiSquare_);
            previousLambda_ = lambda_;
            try {
                mrqmin(mfit, parameters_, alpha, covar, ochisq, atry, beta, da, oneda);
            } catch (const RWCString& s) {
                kst::ReportWarning("%s", s.data());
                model_->SetStatus(5);
            }
            // Tested before the count goes up: with a limit of 20, passes run for iteration_ 0 to
            // 20, which is 21 calls of mrqmin.
            if (iteration_ == maxIterations_)
                model_->SetStatus(4);
            ++iteration_;
            const float newRatio = Ratio(chiSquare_);
            // The tolerance is an absolute change of the ratio: 0.5000 to 0.4995 converges at
            // 0.001. A rejected step restores chiSquare_, so the ratios are equal and the strict
            // comparison keeps it from counting as convergence. A lambda_ still at -1 means mrqmin
            // returned before initialising.
            if (std::fabs(fitRatio_ - newRatio) < tolerance_ && newRatio < fitRatio_ && lambda_ != -1.0f)
                model_->SetStatus(2);
            Report();
            kst::PumpEvents();
        } while (model_->GetStatus() == 1);
    } catch (...) {
        // The exception still reaches the caller, but with the model back at the accepted point
        // instead of a trial.
        SettleAtAccepted();
        throw;
    }
    // A rejected last step (the iteration limit, an abort, a singular
    // matrix) left the trial point in the model: back to the last accepted.
    SettleAtAccepted();
}

// alpha, beta and ochisq belong to the accepted point a and must survive between calls, while
// covar and da are scratch. After a rejected trial the next call therefore only damps the same
// alpha more strongly and solves again, without new derivatives at a.
void xMrqInverter::mrqmin(int& mfit, FloatArray& a, FloatMatrix& alpha, FloatMatrix& covar, float& ochisq,
                          FloatArray& atry, FloatArray& beta, FloatArray& da, FloatMatrix& oneda) {
    const LongArray& ia = freeFlags_;
    const int ma = a.GetLength();
    if (ma == 0)
        return;
    if (lambda_ < 0.0f) {
        atry.ResizeBounds(1, ma);
        beta.ResizeBounds(1, ma);
        da.ResizeBounds(1, ma);
        atry.Fill(0.0f);
        beta.Fill(0.0f);
        da.Fill(0.0f);
        mfit = 0;
        for (int j = 1; j <= ma; ++j)
            if (ia.IsValidIndex(j) && ia(j) != 0)
                ++mfit;
        oneda.ResizeBounds(1, std::max(mfit, 1), 1, 1);
        oneda.Fill(0.0f);
        lambda_ = 0.001f;
        mrqcof(ia, ma, alpha, beta, chiSquare_);
        ochisq = chiSquare_;
        for (int j = 1; j <= ma; ++j)
            atry(j) = a(j);
    }
    if (mfit == 0) {
        // Nothing free: the model stays where it is.
        return;
    }
    auto isFree = [&](int l) { return ia.IsValidIndex(l) && ia(l) != 0; };
    // mrqcof has already packed alpha, so j and k count free parameters only: flags 1, 0, 1 fill
    // rows and columns 1 and 2. Only the diagonal is damped; an entry of 4 becomes 4.004 at
    // lambda_ 0.001.
    for (int j = 0, l = 1; l <= ma; ++l) {
        if (!isFree(l))
            continue;
        ++j;
        for (int k = 0, m = 1; m <= ma; ++m) {
            if (!isFree(m))
                continue;
            ++k;
            covar(j, k) = alpha(j, k);
        }
        covar(j, j) = alpha(j, j) * (1.0f + lambda_);
        oneda(j, 1) = beta(j);
    }
    gaussj(covar, mfit, oneda, 1);
    for (int j = 1; j <= mfit; ++j)
        da(j) = oneda(j, 1);
    // At exactly 0 no damping was added, so covar now holds the plain inverse of alpha. It is
    // spread over all parameters, the model goes to a, and no step is taken.
    if (lambda_ == 0.0f) {
        covsrt(covar, ma, ia, mfit);
        model_->SetParameters(a, true, 0);
        return;
    }
    // Unpacks the step: with flags 1, 0, 1, da(1) goes to parameter 1 and da(2) to parameter 3.
    for (int j = 0, l = 1; l <= ma; ++l) {
        if (isFree(l))
            atry(l) = a(l) + da(++j);
        else
            atry(l) = a(l);
    }
    model_->SetParameters(atry, true, 0);
    // The trial point as the bodies took it (a value out of range went to
    // the middle of the range).
    const FloatArray& taken = model_->GetParameters();
    for (int l = 1; l <= ma; ++l)
        atry(l) = taken(taken.GetFirst() + l - 1);
    // The trial's equations go into covar and da, leaving alpha and beta intact in case the trial
    // is rejected.
    mrqcof(ia, ma, covar, da, chiSquare_);
    // An equal misfit counts as worse, and so does NaN, since the comparison is then false. From
    // 0.001 a better step takes lambda_ to 0.0001, a worse one to 0.01.
    if (chiSquare_ < ochisq) {
        lambda_ *= 0.1f;
        ochisq = chiSquare_;
        for (int j = 1; j <= mfit; ++j) {
            for (int k = 1; k <= mfit; ++k)
                alpha(j, k) = covar(j, k);
            beta(j) = da(j);
        }
        for (int l = 1; l <= ma; ++l)
            if (isFree(l))
                a(l) = atry(l);
    } else {
        lambda_ *= 10.0f;
        // Puts back the accepted misfit for Invert's test. The model itself stays at the trial
        // until the next step or SettleAtAccepted.
        chiSquare_ = ochisq;
    }
}

// Sums products of derivatives into alpha and residual times derivative into beta, both packed to
// the free parameters in index order. It reads the model as it stands, so the caller sets the
// parameters first.
void xMrqInverter::mrqcof(const LongArray& ia, int ma, FloatMatrix& alpha, FloatArray& beta, float& chiSquare) {
    std::vector<int> freeIndex;
    for (int l = 1; l <= ma; ++l)
        if (ia.IsValidIndex(l) && ia(l) != 0)
            freeIndex.push_back(l);
    const int mfit = static_cast<int>(freeIndex.size());
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= j; ++k)
            alpha(j, k) = 0.0f;
        beta(j) = 0.0f;
    }
    chiSquare = 0.0f;
    const float weight = 1.0f / (sigma_ * sigma_);
    model_->ComputeDerivatives();
    const FloatArray ymod = model_->GetWindowResponse();
    const FloatMatrix& J = model_->GetJacobian();
    // The data and the response are compared where both exist.
    const int first = std::max({data_.GetFirst(), ymod.GetFirst(), J.GetRowFirst()});
    const int last = std::min({data_.GetLast(), ymod.GetLast(), J.GetRowLast()});
    std::vector<float> dyda(static_cast<std::size_t>(mfit));
    for (int i = first; i <= last; ++i) {
        for (int j = 0; j < mfit; ++j)
            dyda[static_cast<std::size_t>(j)] = J(i, freeIndex[static_cast<std::size_t>(j)]);
        const float dy = data_(i) - ymod(i);
        for (int j = 0; j < mfit; ++j) {
            const float wt = dyda[static_cast<std::size_t>(j)] * weight;
            for (int k = 0; k <= j; ++k)
                alpha(j + 1, k + 1) += wt * dyda[static_cast<std::size_t>(k)];
            beta(j + 1) += dy * wt;
        }
        chiSquare += dy * dy * weight;
    }
    // The sums filled only the lower triangle; alpha is symmetric, and gaussj needs the full
    // matrix.
    for (int j = 2; j <= mfit; ++j)
        for (int k = 1; k < j; ++k)
            alpha(k, j) = alpha(j, k);
    // Only the misfit becomes a mean. alpha and beta stay plain sums, and the step does not depend
    // on a factor common to both.
    const int count = data_.GetLength();
    if (count > 0)
        chiSquare /= static_cast<float>(count);
}

void xMrqInverter::gaussj(FloatMatrix& a, int n, FloatMatrix& b, int m) {
    LongArray indxc(1, std::max(n, 1)), indxr(1, std::max(n, 1)), ipiv(1, std::max(n, 1));
    for (int j = 1; j <= n; ++j)
        ipiv(j) = 0;
    int irow = 0, icol = 0;
    for (int i = 1; i <= n; ++i) {
        float big = 0.0f;
        for (int j = 1; j <= n; ++j) {
            if (ipiv(j) == 1)
                continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv(k) == 0) {
                    // With >= even an all-zero matrix yields a pivot, which is then replaced by
                    // the tiny value below.
                    if (std::fabs(a(j, k)) >= big) {
                        big = std::fabs(a(j, k));
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv(k) > 1) {
                    throw RWCString("gaussj: Singular Matrix-1");
                }
            }
        }
        // NaN entries fail every comparison above; if no entry passes in the first round, icol is
        // still 0, outside the 1-based matrix.
        if (icol < 1)
            throw RWCString("gaussj: Singular Matrix-1");
        ++ipiv(icol);
        if (irow != icol) {
            for (int l = 1; l <= n; ++l)
                Swap(a(irow, l), a(icol, l));
            for (int l = 1; l <= m; ++l)
                Swap(b(irow, l), b(icol, l));
        }
        indxr(i) = irow;
        indxc(i) = icol;
        if (a(icol, icol) == 0.0f)
            a(icol, icol) = 1.0e-20f;
        const float pivinv = 1.0f / a(icol, icol);
        // Set to 1 before the scaling, so the cell ends as the reciprocal (a pivot of 4 leaves
        // 0.25) and the inverse grows in the place of a.
        a(icol, icol) = 1.0f;
        for (int l = 1; l <= n; ++l)
            a(icol, l) *= pivinv;
        for (int l = 1; l <= m; ++l)
            b(icol, l) *= pivinv;
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol)
                continue;
            const float dum = a(ll, icol);
            a(ll, icol) = 0.0f;
            for (int l = 1; l <= n; ++l)
                a(ll, l) -= a(icol, l) * dum;
            for (int l = 1; l <= m; ++l)
                b(ll, l) -= b(icol, l) * dum;
        }
    }
    // The row swaps left the inverse with its columns exchanged; they are undone in reverse order,
    // last swap first.
    for (int l = n; l >= 1; --l)
        if (indxr(l) != indxc(l))
            for (int k = 1; k <= n; ++k)
                Swap(a(k, indxr(l)), a(k, indxc(l)));
}

void xMrqInverter::covsrt(FloatMatrix& covar, int ma, const LongArray& ia, int mfit) {
    for (int i = mfit + 1; i <= ma; ++i)
        for (int j = 1; j <= i; ++j)
            covar(i, j) = covar(j, i) = 0.0f;
    int k = mfit;
    // Runs downwards so that a packed entry moves to an index at or above its own before lower
    // ones are touched. With flags 1, 0, 1, entry 2 goes to 3, index 2 keeps its zeros and entry 1
    // stays.
    for (int j = ma; j >= 1; --j) {
        if (!ia.IsValidIndex(j) || ia(j) == 0)
            continue;
        for (int i = 1; i <= ma; ++i)
            Swap(covar(i, k), covar(i, j));
        for (int i = 1; i <= ma; ++i)
            Swap(covar(k, i), covar(j, i));
        --k;
    }
}

// --- moments ---------------------------------------------------------------------

xMrqMomentsInverter::xMrqMomentsInverter(xInvWindowLink* window) : xMrqInverter(window) {}

xMrqMomentsInverter::xMrqMomentsInverter(Model* model, float tolerance, std::int32_t maxIterations)
    : xMrqInverter(model, tolerance, maxIterations) {}

xInvProfile* xMrqMomentsInverter::Profile() const { return model_->GetAnomaly(); }

// Leaves data_ holding moments, so the span used by Ratio is theirs. It also fixes the centre and
// the window that mrqmin and mrqcof use later, so it must run before Invert.
void xMrqMomentsInverter::SetData(const FloatArray& profile) {
    xInvProfile* p = Profile();
    const int fitFirst = model_->GetFitFirst(), fitLast = model_->GetFitLast();
    if (!p || p->GetNSamples() < 1 || fitLast < fitFirst) {
        xInverter::SetData(FloatArray(0, -1));
        return;
    }
    const int centre = p->GetDataCentroidIndex(fitFirst, fitLast);
    dataCentre_ = xWorldPoint(p->GetX()(centre), p->GetY()(centre), 0.0f);
    momentFirst_ = fitFirst;
    momentLast_ = fitLast;
    // The nearer end of the fit window sets the half-width. For 10..50 a centre of 20 gives
    // 10..30, and a centre of 40 gives 30..50.
    if (centre - fitFirst < fitLast - centre)
        momentLast_ = 2 * centre - fitFirst;
    else
        momentFirst_ = 2 * centre - fitLast;
    xInverter::SetData(p->ComputeMoments(kOrder, profile, momentFirst_, momentLast_, fitFirst));
}

void xMrqMomentsInverter::mrqmin(int& mfit, FloatArray& a, FloatMatrix& alpha, FloatMatrix& covar, float& ochisq,
                                 FloatArray& atry, FloatArray& beta, FloatArray& da, FloatMatrix& oneda) {
    xBody* body = model_->GetSingleFreeBody();
    xInvProfile* p = Profile();
    if (!body || !p) {
        kst::ReportWarning("%s", "xMrqMomentsInverter::mrqmin() - should't be here, there are more than one free "
                                 "bodies in the model!");
        return;
    }
    const xWorldPoint c =
        p->GetResponseCentroidPoint(model_->GetResponse(), model_->GetFitFirst(), model_->GetFitLast());
    // Shifts the body by the gap between the centroids: data at 120, response at 100 and a body at
    // 95 give 115.
    if (xTdiBodyParam* x = body->FindParam(1))
        x->SetValueWithRange(x->GetValue() + dataCentre_.GetX() - c.GetX(), 0);
    if (xTdiBodyParam* y = body->FindParam(2))
        y->SetValueWithRange(y->GetValue() + dataCentre_.GetY() - c.GetY(), 0);
    // Reloaded after the shift, so the base step starts from the moved body; without it the step
    // would start from the old position and undo the move.
    a = FloatArray(model_->GetParameters());
    xMrqInverter::mrqmin(mfit, a, alpha, covar, ochisq, atry, beta, da, oneda);
}

// Builds the same sums as the base, with one row per moment instead of per sample. The moments of
// each Jacobian column serve as derivatives of the moments, which requires ComputeMoments to be
// linear in its profile.
void xMrqMomentsInverter::mrqcof(const LongArray& ia, int ma, FloatMatrix& alpha, FloatArray& beta,
                                 float& chiSquare) {
    std::vector<int> freeIndex;
    for (int l = 1; l <= ma; ++l)
        if (ia.IsValidIndex(l) && ia(l) != 0)
            freeIndex.push_back(l);
    const int mfit = static_cast<int>(freeIndex.size());
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= j; ++k)
            alpha(j, k) = 0.0f;
        beta(j) = 0.0f;
    }
    chiSquare = 0.0f;
    const float weight = 1.0f / (sigma_ * sigma_);
    xInvProfile* p = Profile();
    if (!p)
        return;
    const int fitFirst = model_->GetFitFirst();
    const FloatArray ymod = p->ComputeMoments(kOrder, model_->GetWindowResponse(), momentFirst_, momentLast_, fitFirst);
    model_->ComputeDerivatives();
    const FloatMatrix& J = model_->GetJacobian();
    const int rows = ymod.GetLength();
    // Rows count from 0 like the moments, while columns keep the parameter's own index, hence the
    // lookup through freeIndex below. Clearing first leaves 0 wherever a column yields fewer
    // moments than the response.
    moments_.ResizeBounds(0, std::max(rows - 1, 0), 1, std::max(ma, 1));
    moments_.Fill(0.0f);
    FloatArray column(J.GetRowFirst(), J.GetRowLast());
    for (int l : freeIndex) {
        for (int r = J.GetRowFirst(); r <= J.GetRowLast(); ++r)
            column(r) = J(r, l);
        const FloatArray m = p->ComputeMoments(kOrder, column, momentFirst_, momentLast_, fitFirst);
        for (int r = 0; r < rows && r <= m.GetLast(); ++r)
            moments_(r, l) = m(r);
    }
    const int first = std::max(data_.GetFirst(), ymod.GetFirst());
    const int last = std::min(data_.GetLast(), ymod.GetLast());
    for (int i = first; i <= last; ++i) {
        const float dy = data_(i) - ymod(i);
        for (int j = 0; j < mfit; ++j) {
            const float wt = moments_(i, freeIndex[static_cast<std::size_t>(j)]) * weight;
            for (int k = 0; k <= j; ++k)
                alpha(j + 1, k + 1) += wt * moments_(i, freeIndex[static_cast<std::size_t>(k)]);
            beta(j + 1) += dy * wt;
        }
        chiSquare += dy * dy * weight;
    }
    for (int j = 2; j <= mfit; ++j)
        for (int k = 1; k < j; ++k)
            alpha(k, j) = alpha(j, k);
    const int count = data_.GetLength();
    if (count > 0)
        chiSquare /= static_cast<float>(count);
}
