// Feeds arbitrary bytes to the reader of the Anomaly Picker's parameter
// record (705), then derives the averaging records of a line from what it
// read, as a pick does.
#include "ParRecordFuzz.h"
#include "anomaly/engine/xRLProfile.h"
#include "anomaly/xAnmPicker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kst::fuzz::FuzzParRecord<xAPCont>(705, data, size, [](xAPCont& c) {
        const xAPParams& p = *c.GetParams();
        kst::rl::AveragingRecords(301, p.averaging, 0.0f, 3000.0f, 0.0f, 0.0f);
        xAnmFactory f;
        f.SetThreshold(p.threshold);
    });
}
