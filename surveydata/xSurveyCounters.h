// xSurveyCounters: the numbers of selected and total survey lines, and of
// selected and total anomalies in all and per anomaly shape, that a survey
// process keeps for the windows and buttons following it.
//
// The lines of an xSurveyLineList report to it (event 712 with 713 added,
// 714 removed, 715 selection changed, the line as the value's originator);
// after each it tells its dependants the selected-lines count as event 712
// and then 1215. NotifyTypeChange tells them which anomaly shape's counts
// changed (event 706, -1 for all).
#pragma once

#include "powerpp/tdi.h"

#include <cstdint>

inline constexpr long kLineCountsEvent = 712;
inline constexpr long kLineCountsEnableEvent = 1215;
inline constexpr long kAnomalyCountsEvent = 706;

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
