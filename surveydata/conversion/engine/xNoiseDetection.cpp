/*
 * Reduces a whole BIN file to one noise figure and stores it in the file's header. The column sums
 * and the count of differences are shared by the lines, so a long line weighs more than a short
 * one. A stop or a line with unexpected columns ends the walk, and the averaging and the header
 * write still follow.
 */
#include "surveydata/conversion/engine/xNoiseDetection.h"

#include "core/xEventPump.h"
#include "core/xReport.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include <cmath>

void xNoiseDetection::Run() {
    if (!IsInitialized() || !bin_->ReadHeader()) return;
    std::int32_t records = bin_->GetNumberOfRecords();
    NotifyRange(&records);
    xMLine line(bin_);
    bin_->Rewind();
    const std::int32_t width = bin_->xMFile::GetRecordLength();
    sums_.ResizeBounds(0, width - 1);
    sums_.Fill(0.0f);
    // Starting just above zero keeps the division below defined: with no pair of records the
    // result is 0 / 0.0001 = 0.
    count_ = 0.0001f;
    while (!IsSet(Stop) && bin_->ReadNextLine(line)) {
        if (line.GetColFirst() != sums_.GetFirst() || line.GetColLast() != sums_.GetLast()) {
            kst::ReportError("%s", "xNoiseDetection is not initialized properly");
            SetState(Stop);
            break;
        }
        NotifyItem("LINE  " + line.GetLineNumberText());
        NotifyStep();
        float* sum = sums_.GetData();
        for (std::int32_t r = 1; r < line.GetNRecords() && !IsSet(Stop); ++r) {
            // Both rows are read into the line's page before they are used.
            const FloatArray* before = line.RowAt(r - 1);
            // The values are copied before row r is asked for, so the difference does not depend
            // on that call leaving the earlier row in place.
            previous_.assign(before->GetData(), before->GetData() + width);
            const float* now = line.RowAt(r)->GetData();
            for (std::int32_t j = 0; j < width; ++j) sum[j] += std::fabs(now[j] - previous_[static_cast<std::size_t>(j)]);
            count_ += 1.0f;
            NotifyStep();
            kst::PumpEvents();
        }
    }
    double total = 0;
    for (std::int32_t j = 0; j < width; ++j) total += sums_(j) / count_;
    level_ = width > 0 ? static_cast<float>(total / width) : 0.0f;
    bin_->SetNoiseLevel(level_);
    bin_->WriteHeader();
    bin_->Flush();
    if (IsSet(Stop)) kst::ReportMessage("%s", "Noise detection process was incomplete");
}
