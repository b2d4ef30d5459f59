// Feeds arbitrary bytes to the anomaly list file reader (.ANM) as a picking
// process reads it: the list, its anomalies, their fitted models and
// component values, then the list written back and read again.
#include "ScratchFile.h"
#include "anomaly/engine/xAnmList.h"
#include "xvt/xvt_seam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (xvt::seam::Enable(), true);
    (void)quiet;
    const std::string path = kst::fuzz::WriteScratch("F.ANM", data, size);
    xAnmList list;
    float version = 0;
    kst::anm::ReadList(path, list, &version);
    for (std::size_t i = 0; i < list.entries(); ++i) {
        RWOrdered points;
        list.At(i)->ListBodyPositions(points);
        points.clearAndDestroy();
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
