/*
 * Searches one line for anomalies and thins out the weak ones. Run hands the factory itself to a
 * searcher and steps it along the line; AddCandidate turns what is found into list entries, and
 * only after the walk does CollectAnomalies filter them shape by shape, since the maxima need the
 * full set of candidates. Line, list and mask must be set before Run.
 */
#include "anomaly/engine/xAnmFactory.h"

#include "anomaly/engine/xAnmFamily.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xAnmSearcher.h"
#include "anomaly/engine/xRLProfile.h"
#include "core/xReport.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include <climits>
#include <cmath>
#include <memory>
#include <unordered_set>

xAnmFactory::xAnmFactory(CBoss* owner) : xPrsFactory(owner) {}
xAnmFactory::~xAnmFactory() = default;

xAnmFactory& xAnmFactory::operator=(const xAnmFactory& other) {
    if (this == &other) return *this;
    kst::ReportError("%s", " xAnmFactory operator = is not implemented");
    xPrsFactory::operator=(other);
    return *this;
}

// The limits are tested first because casting a float outside the integer's range is undefined.
// INT_MAX becomes 2^31 as a float, so >= catches the first value that no longer fits.
void xAnmFactory::SetThreshold(float percent) {
    if (!(percent == percent))
        threshold_ = 0;
    else if (percent >= static_cast<float>(INT_MAX))
        threshold_ = INT_MAX;
    else if (percent <= static_cast<float>(INT_MIN))
        threshold_ = INT_MIN;
    else
        threshold_ = static_cast<std::int32_t>(percent);
}

void xAnmFactory::Run() {
    if (!IsInitialized()) {
        kst::ReportError("%s", "xAnmFactory has not been initialized before use!");
        return;
    }
    std::int32_t records = line_->GetNRecords();
    NotifyItem("Estimating Shapes");
    NotifyRange(&records);
    std::unique_ptr<xAnmSearcher> searcher;
    if (TheAnmFamily().GetFamily() == xAnmFamily::kBodies)
        searcher = std::make_unique<xAnmBodySearcher>(*line_, groupSize_, *this);
    if (!searcher) {
        kst::ReportError("%s", "Cannot create a xAnmSearcher object");
        return;
    }
    std::int32_t batch = 0;
    while (!IsSet(Stop) && searcher->Step()) {
        // With 150 steps the owner gets two notices of 64 and, after the loop, one of 22.
        if (++batch == kStepBatch) {
            NotifyStep(&batch);
            PumpEvents();
            batch = 0;
        }
    }
    if (batch > 0 && !IsSet(Stop)) {
        NotifyStep(&batch);
        PumpEvents();
    }
    xAnmFamily& family = TheAnmFamily();
    // The walk position is shared and stays at its end once there, so without the reset no shape
    // might be filtered.
    family.Reset();
    for (std::int32_t s = family.Next(); s != 0 && !IsSet(Stop); s = family.Next()) {
        CollectAnomalies(s);
    }
    searcher.reset();
    NotifyRange(&records);
    NotifyItem(" ");
}

void xAnmFactory::AddCandidate(std::int32_t shape, std::int32_t component, std::int32_t timeRange, float value,
                               std::int32_t centre, float half) {
    if (!line_ || !list_) return;
    auto* a = new xAPAnomaly(line_->GetLineNumber());
    a->SetShape(shape);
    // The half width loses its fraction and the window is cut to the line's rows: centre 10 and
    // half 12.5 on rows from 0 give 0 to 22. Doubles keep the sums from overflowing.
    const double h = std::trunc(static_cast<double>(half));
    std::int32_t start = static_cast<std::int32_t>(std::max<double>(centre - h, line_->GetRowFirst()));
    std::int32_t end = static_cast<std::int32_t>(std::min<double>(centre + h, line_->GetRowLast()));
    if (auto* rl = dynamic_cast<const xMData*>(line_->GetMData()))
        SetAnomalyFromRecords(*a, *line_, *rl, start, centre, end);
    a->SetTimeRange(timeRange);
    a->SetValue(value);
    a->SetId(static_cast<std::int32_t>(list_->entries()));
    a->SetComponent(component);
    list_->append(a);
}

void xAnmFactory::CollectAnomalies(std::int32_t shape) {
    if (!TheAnmFamily().Matches(GetSelectionMask(), shape)) return;
    const std::int32_t lineNumber = line_->GetLineNumber();
    // The line's own anomalies of the shape, without fitted models.
    pool_.clear();
    xAnmListIterator it(*list_);
    it.SetFilter(shape);
    while (xAPAnomaly* a = it.NextOnLine(lineNumber))
        if (!a->HasModels()) pool_.push_back(a);
    // Component 100 shares the cell of 107. Anomalies without a cell raise no maximum and are not
    // removed.
    auto cellOf = [](const xAPAnomaly& a, int& row, int& col) {
        row = a.GetComponent() == 100 ? 107 : a.GetComponent();
        col = a.GetTimeRangeIndex();
        return row >= 107 && row <= 109 && col >= 1;
    };
    float maximum[3][4];
    for (auto& r : maximum)
        for (float& v : r) v = -1.0f;
    int row = 0, col = 0;
    for (xAPAnomaly* a : pool_)
        if (cellOf(*a, row, col) && a->GetValue() > maximum[row - 107][col - 1]) maximum[row - 107][col - 1] = a->GetValue();
    std::unordered_set<const xAPAnomaly*> weak;
    for (xAPAnomaly* a : pool_) {
        if (!cellOf(*a, row, col)) continue;
        const float m = maximum[row - 107][col - 1];
        // Dividing by a zero maximum gives no usable ratio, so the cell's candidates stay.
        if (m == 0.0f) continue;
        const long double ratio = static_cast<long double>(a->GetValue()) / m * 100.0L;
        // At threshold 50 and maximum 10, a value of 5 reaches 50 percent and stays, while 4.9
        // goes.
        if (static_cast<long double>(threshold_) > ratio) weak.insert(a);
    }
    if (!weak.empty()) list_->RemoveAndDestroyIf([&](xAPAnomaly& a) { return weak.count(&a) != 0; });
    // The pool does not own its anomalies, and some pointers may now refer to destroyed ones.
    pool_.clear();
}
