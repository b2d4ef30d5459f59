/*
 * Draws a column of equal plots in the sketch pad, one per row of a borrowed matrix, all against
 * the same borrowed array of X values. Nothing is drawn until the matrix, eigenvalues, taus and
 * count have all been set. Plot rebuilds the whole column from the pad's current frame each time,
 * and Replot is just another call of it. The plots live inside the pad, and the window's list
 * holds plain pointers to them.
 */
#include "graphs/xEigenGraphWin.h"

#include "graphs/xPlot.h"
#include "graphs/xGraphWinLayout.h"
#include "graphs/xSketchPad.h"
#include "powerpp/draw.h"
#include "xvt/xvt_type.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr float kMargin = 80;
constexpr long kFontSize = 8;
constexpr std::int32_t kWhole = xGraph::Undefined;
constexpr int kKeyF12 = 332;
} // namespace

xEigenGraphWin::xEigenGraphWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                               WIN_TYPE type, int menubarId)
    : xGraphWin(doc, frame, title, wattrs, type, menubarId) {
    // The tau axis starts logarithmic.
    UseStepWindowLayout(*this, kWindowId, 1, 0);
    Invalidate();
}

xEigenGraphWin::~xEigenGraphWin() = default;

RWCString xEigenGraphWin::RatioLabel(float eigenvalue, float first) {
    long ratio = 0;
    // A zero first eigenvalue, or a quotient that is not finite, leaves the label at 0.
    if (first != 0) {
        // The product is formed in double and its fraction dropped: 0.5 against a first value of 2
        // gives 250000.
        const double r = std::trunc(double(eigenvalue) * 1000000.0 / first);
        if (std::isfinite(r)) ratio = static_cast<long>(r);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%7ld", ratio);
    return text;
}

void xEigenGraphWin::Replot() { Plot(); }

void xEigenGraphWin::Plot() {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !CanPlot()) return;
    WINDOW w = GetOwnXVTWindow();
    // Events are held back while the old plots are deleted and the list is rebuilt, so no handler
    // meets a half-built column; the mask is restored after the loop.
    if (w) xvt_win_set_event_mask(w, 0);
    for (xPlot* p : plots_) delete p;
    plots_.clear();
    const CRect p = pad->GetLocalFrame();
    const int taus = taus_->GetLength();
    if (*count_ > taus) *count_ = taus;
    const int N = *count_;
    // Whole units per plot: a pad 660 high with 5 plots gives (660 - 160) / 5 = 100. A count of
    // zero skips the division and the loop.
    const float h = N > 0 ? std::trunc((p.Height() - 2 * kMargin) / N) : 0;
    CEnvironment env;
    env.SetFont(CFont("helvetica", XVT_FS_BOLD, kFontSize));
    const float first = (*eigenvalues_)[eigenvalues_->GetFirst()];
    for (int i = 1; i <= N; ++i) {
        auto* plot = new xPlot(pad, CRect(p.left + kMargin + 15, kMargin + (i - 1) * h, p.right - kMargin, kMargin + i * h),
                               xWorldRect());
        plot->SetRescale(0);
        plot->SetGrid(0);
        plot->SetStyle(2);
        plot->SetXArray(taus_);
        // Rows i to i with curves in rows make a single curve of eigenvector i over all columns.
        plot->SetDataSet(source_, i, i, kWhole, kWhole, 1);
        plot->AddXAxis(plot->GetYLow());
        if (xAxis* a = plot->GetXAxis()) {
            // The plots share one tau axis, so just the bottom one carries ticks and the title.
            a->ShowTicks(i == N ? 1 : 0);
            if (i == N) a->SetTitleAndDraw("Taus(" + hUnit_ + ")");
        }
        plot->SetXScaleType(IsHorizontalLog() ? kLogScale : kLinearScale);
        plot->AddYAxis(plot->GetXLow());
        if (xAxis* a = plot->GetYAxis()) a->ShowTicks(0);
        if (i == 1) plot->SetTitleAndFit("EigenVectors (ppm)");
        plot->SetEnvironment(env, FALSE);
        const int index = eigenvalues_->GetFirst() + i - 1;
        // A row without an eigenvalue of its own counts as 0.
        const float value = index <= eigenvalues_->GetLast() ? (*eigenvalues_)[index] : 0.0f;
        plot->SetYScaleType(IsVerticalLog() ? kLogScale : kLinearScale);
        if (xAxis* a = plot->GetYAxis()) {
            a->SetTitleAndDraw(RatioLabel(value, first));
            a->OffsetTitle(CPoint(1, plot->GetFrameRect().Height()));
        }
        plot->ArrangeAll(3);
        plot->SetMarkerPoint(xWorldPoint(plot->GetXLow(), 0, 0));
        plots_.push_back(plot);
    }
    if (w) xvt_win_set_event_mask(w, -1);
    Show();
    pad->Invalidate();
}

BOOLEAN xEigenGraphWin::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == kKeyF12 && control) {
        if (CDocument* d = GetDocument()) d->DoCommand(kOpenTauRangeCmd, this);
        return TRUE;
    }
    return xGraphWin::DoKey(key, shift, control);
}

BOOLEAN xEigenGraphWin::Close() {
    // The pointers are dropped before the base class closes the window that holds the plots.
    plots_.clear();
    return xGraphWin::Close();
}
