// Feeds arbitrary bytes to the anomaly list file reader (.ANM) as a picking
// process reads it: the list, its anomalies, their fitted models and
// component values, every model built and computed on a small fixed
// profile, then the list written back and read again.
#include "ScratchFile.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xAnomaly.h"
#include "anomaly/engine/xMParams.h"
#include "inversion/engine/Model.h"
#include "inversion/engine/xInvProfile.h"
#include "xvt/xvt_seam.h"

namespace {
// Eleven samples 10 m apart along X, TzRx and TzRz.
struct FixedProfile : xInvProfile {
    FixedProfile() {
        components_.Fill(0);
        components_.Entry(107) = components_.Entry(109) = 1;
        selected_ = components_;
        for (FloatArray* a : {&x_, &y_, &distance_, &fid_})
            a->ResizeBounds(1, 11);
        for (int i = 1; i <= 11; ++i) {
            x_(i) = distance_(i) = 10.0f * static_cast<float>(i - 1);
            fid_(i) = static_cast<float>(i);
        }
        for (std::int32_t id : {107, 109}) {
            rl_[id] = il_[id] = bgRl_[id] = FloatArray(1, 11);
            scale_[id] = 1.0f;
        }
        ComputeLineDirection();
        RebuildData();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (xvt::seam::Enable(), true);
    (void)quiet;
    const std::string path = kst::fuzz::WriteScratch("F.ANM", data, size);
    xAnmList list;
    float version = 0;
    kst::anm::ReadList(path, list, &version);
    static FixedProfile profile;
    for (std::size_t i = 0; i < list.entries(); ++i) {
        RWOrdered points;
        list.At(i)->ListBodyPositions(points);
        points.clearAndDestroy();
        if (const RWOrdered* models = list.At(i)->GetModels())
            for (RWCollectable* r : *models) {
                Model m(*static_cast<xMParams*>(r), &profile, nullptr);
                m.GetResponse();
                m.ErrorOfFit();
            }
    }
    const std::string again = kst::fuzz::ScratchFolder() + "/G.ANM";
    if (kst::anm::WriteList(again, list)) {
        xAnmList back;
        kst::anm::ReadList(again, back);
        back.clearAndDestroy();
    }
    list.clearAndDestroy();
    xvt::seam::Reset();
    return 0;
}
