// xAnmFactory: the anomaly search of one survey line (an RL line): it steps
// the body searcher over the line, keeping the progress display alive and
// honouring a stop, turns every candidate into an xAPAnomaly appended to
// the list, and afterwards keeps, per shape, only the candidates whose
// value reaches the threshold percentage of the strongest candidate of
// their component and time range on that line. Anomalies that hold fitted
// models are never removed and count for no maximum. A stop skips the
// filtering: the candidates found stay.
//
// Progress goes to the owner as one step notice with the count of records
// walked per batch of steps, followed by one pump of events.
#pragma once

#include "core/xPrsFactory.h"

#include <cstdint>
#include <vector>

class xAnmList;
class xAPAnomaly;
class xMLine;

class xAnmFactory : public xPrsFactory {
public:
    static constexpr std::int32_t kStepBatch = 64;

    explicit xAnmFactory(CBoss* owner = nullptr);
    ~xAnmFactory() override;
    xAnmFactory(const xAnmFactory&) = delete;
    // Posts " xAnmFactory operator = is not implemented" and copies the
    // base part only.
    xAnmFactory& operator=(const xAnmFactory& other);

    void SetLine(xMLine* line) { line_ = line; }
    void SetAnomalyList(xAnmList* list) { list_ = list; }
    void SetSelectionMask(const std::int32_t* mask) { mask_ = mask; }
    // The percentage truncated toward zero (not a number: 0).
    void SetThreshold(float percent);
    void SetGroupSize(std::int32_t g) { groupSize_ = g < 1 ? 1 : g; }
    std::int32_t GetThreshold() const { return threshold_; }
    std::int32_t GetGroupSize() const { return groupSize_; }
    std::int32_t GetSelectionMask() const { return mask_ ? *mask_ : 0; }
    xMLine* GetLine() const { return line_; }

    bool IsInitialized() const { return line_ && list_ && mask_; }
    // Checks the configuration ("xAnmFactory has not been initialized
    // before use!"), then searches the line.
    virtual void Run();
    void AddCandidate(std::int32_t shape, std::int32_t component, std::int32_t timeRange, float value,
                      std::int32_t centre, float half);
    void CollectAnomalies(std::int32_t shape);

private:
    xMLine* line_ = nullptr;
    xAnmList* list_ = nullptr;
    const std::int32_t* mask_ = nullptr;
    std::int32_t threshold_ = 50;
    std::int32_t groupSize_ = 1;
    std::vector<xAPAnomaly*> pool_;
};
