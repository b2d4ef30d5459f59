// xSurveyCounters: the numbers of selected and total survey lines, and of
// selected and total anomalies in all and per anomaly shape, that a survey
// process keeps for the windows and buttons following it.
//
// The lines of an xSurveyLineList report to it (event 712 with 713 added,
// 714 removed, 715 selection changed, the line as the value's originator);
// after each it tells its dependants the selected-lines count as event 712
// and then 1215. NotifyTypeChange tells them which anomaly shape's counts
// changed (event 706, -1 for all). Anomalies report to it as event 706
// with an xTdiItemValue: 709 added, 707 removed, 708 selection changed;
// anomalies whose type matches no shape of the family are not counted.
#pragma once

#include "powerpp/tdi.h"

#include <cstdint>

inline constexpr long kLineCountsEvent = 712;
inline constexpr long kLineCountsEnableEvent = 1215;
inline constexpr long kAnomalyCountsEvent = 706;
inline constexpr long kAnomalyRemovedNotice = 707;
inline constexpr long kAnomalyStateNotice = 708;
inline constexpr long kAnomalyAddedNotice = 709;

// What an anomaly tells its controllers: the notice (707, 708 or 709) as
// the integer value, the anomaly's type, its shape's position in the
// program's anomaly family (-1 when it matches none) and its selection.
class xTdiItemValue : public CTdiIntegerValue {
public:
    xTdiItemValue(long notice, std::int32_t anomalyType, std::int16_t selected, CNotifier* originator,
                  long context = kAnomalyCountsEvent);
    CTdiValue* Clone() const override { return new xTdiItemValue(*this); }
    std::int32_t GetTypeIndex() const { return typeIndex_; }
    std::int32_t GetAnomalyType() const { return type_; }
    std::int16_t IsSelected() const { return selected_; }

private:
    std::int32_t typeIndex_;
    std::int32_t type_;
    std::int16_t selected_;
};

class xSurveyCounters : public CNotifier {
public:
    // The most anomaly shapes counted.
    static constexpr int kShapes = 10;

    // Every count 0.
    xSurveyCounters();
    xSurveyCounters(const xSurveyCounters&) = delete;
    xSurveyCounters& operator=(const xSurveyCounters&) = delete;

    // Selected and total lines to 0.
    void ResetLineCounts();
    // Every anomaly count to 0.
    void Reset();
    // Tells the dependants that the counts of the shape (-1: all) changed.
    void NotifyTypeChange(std::int32_t shapeIndex);

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    std::int32_t GetSelectedLines() const { return selectedLines_; }
    std::int32_t GetTotalLines() const { return totalLines_; }
    std::int32_t GetTotalAnomalies() const { return totalAnomalies_; }
    std::int32_t GetSelectedAnomalies() const { return selectedAnomalies_; }
    // Per shape; 0 outside 0..kShapes-1.
    std::int32_t GetTotalAnomalies(int shape) const;
    std::int32_t GetSelectedAnomalies(int shape) const;

private:
    std::int32_t selectedLines_ = 0;
    std::int32_t totalLines_ = 0;
    std::int32_t totalAnomalies_ = 0;
    std::int32_t selectedAnomalies_ = 0;
    std::int32_t totalPerShape_[kShapes] = {};
    std::int32_t selectedPerShape_[kShapes] = {};
};
