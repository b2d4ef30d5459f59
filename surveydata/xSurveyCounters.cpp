/*
 * Keeps running counts of lines and anomalies from add, remove and selection notices, without
 * recounting the items. DoUpdateModel handles anomaly notices first, then line notices; each
 * branch adjusts its counts before it notifies the dependants. Apart from the resets the counts
 * move only by differences, so an item must report each change exactly once.
 */
#include "surveydata/xSurveyCounters.h"

#include "core/xSelectableItem.h"
#include "surveydata/xShapeFamily.h"

// The shape is looked up once, here, so the family must be installed before the item is made.
xTdiItemValue::xTdiItemValue(long notice, std::int32_t anomalyType, std::int16_t selected, CNotifier* originator,
                             long context)
    : CTdiIntegerValue(notice, originator, context),
      typeIndex_(ShapeIndexOf(anomalyType)),
      type_(anomalyType),
      selected_(selected) {}

xSurveyCounters::xSurveyCounters() {
    ResetLineCounts();
    Reset();
}

void xSurveyCounters::ResetLineCounts() {
    selectedLines_ = 0;
    totalLines_ = 0;
}

// Notifies no one; NotifyTypeChange(-1) tells the dependants of it.
void xSurveyCounters::Reset() {
    totalAnomalies_ = 0;
    selectedAnomalies_ = 0;
    for (int k = 0; k < kShapes; ++k) totalPerShape_[k] = selectedPerShape_[k] = 0;
}

void xSurveyCounters::NotifyTypeChange(std::int32_t shapeIndex) {
    if (!HasDependents()) return;
    CTdiIntegerValue v(shapeIndex, this);
    TdiNotify(kAnomalyCountsEvent, &v);
}

std::int32_t xSurveyCounters::GetTotalAnomalies(int shape) const {
    return shape >= 0 && shape < kShapes ? totalPerShape_[shape] : 0;
}

std::int32_t xSurveyCounters::GetSelectedAnomalies(int shape) const {
    return shape >= 0 && shape < kShapes ? selectedPerShape_[shape] : 0;
}

BOOLEAN xSurveyCounters::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0 || !value) return FALSE;
    if (event == kAnomalyCountsEvent) {
        auto* item = dynamic_cast<xTdiItemValue*>(value);
        if (!item) return FALSE;
        const std::int32_t k = item->GetTypeIndex();
        const bool selected = item->IsSelected() != 0;
        auto addTotals = [&](std::int32_t d) {
            // A type without a shape has index -1 and leaves the counts as they were, so the
            // totals stay equal to the sums over the shapes.
            if (k < 0 || k >= kShapes) return;
            totalAnomalies_ += d;
            totalPerShape_[k] += d;
            if (selected) {
                selectedAnomalies_ += d;
                selectedPerShape_[k] += d;
            }
        };
        switch (item->ToLong()) {
        case kAnomalyRemovedNotice: addTotals(-1); break;
        case kAnomalyAddedNotice: addTotals(1); break;
        case kAnomalyStateNotice:
            if (k >= 0 && k < kShapes) {
                // The item carries its new selection state: from 3 selected, a notice with
                // selected set gives 4, one without it gives 2.
                selectedAnomalies_ += selected ? 1 : -1;
                selectedPerShape_[k] += selected ? 1 : -1;
            }
            break;
        default: return FALSE;
        }
        NotifyTypeChange(k);
        return TRUE;
    }
    if (event != kItemNoticeEvent) return FALSE;
    auto* line = dynamic_cast<xSelectableItem*>(value->GetOriginator());
    if (!line) return FALSE;
    // The selection is read from the line itself, so on removal it must still be as it was
    // counted.
    const bool selected = line->IsSelected() != 0;
    switch (value->ToLong()) {
    case kItemAddedNotice:
        ++totalLines_;
        if (selected) ++selectedLines_;
        break;
    case kItemRemovedNotice:
        --totalLines_;
        if (selected) --selectedLines_;
        break;
    case kItemStateNotice:
        selectedLines_ += selected ? 1 : -1;
        break;
    }
    if (HasDependents()) {
        CTdiIntegerValue count(selectedLines_, this);
        TdiNotify(kLineCountsEvent, &count);
        TdiNotify(kLineCountsEnableEvent, &count);
    }
    return TRUE;
}
