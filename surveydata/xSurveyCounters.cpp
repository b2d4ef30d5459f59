#include "surveydata/xSurveyCounters.h"

#include "core/xSelectableItem.h"

xSurveyCounters::xSurveyCounters() {
    ResetLineCounts();
    Reset();
}

void xSurveyCounters::ResetLineCounts() {
    selectedLines_ = 0;
    totalLines_ = 0;
}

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
    if (controllerId != 0 || !value || event != kItemNoticeEvent) return FALSE;
    auto* line = dynamic_cast<xSelectableItem*>(value->GetOriginator());
    if (!line) return FALSE;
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
