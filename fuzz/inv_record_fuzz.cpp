// Feeds arbitrary bytes to the reader of the Inverter's parameter record
// (706), then makes the templates of every body type it read for a model,
// as a line inversion does.
#include "ParRecordFuzz.h"
#include "inversion/engine/Model.h"
#include "inversion/xInvPrs.h"

#include "anomaly/engine/xAnmList.h"

namespace {
struct NoHost : xInvEngineHost {
    void AddAnomaly(xAPAnomaly* a) override { delete a; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kst::fuzz::FuzzParRecord<xInvCont>(706, data, size, [](xInvCont& c) {
        xAnmList list;
        NoHost host;
        xInvEngine engine(list, host);
        engine.SetValues(c.GetEngineValues());
        Model model(nullptr, nullptr);
        engine.CreateTemplates(model);
    });
}
