// Feeds arbitrary bytes to the reader of the Deconvolution parameter record (703).
#include "ParRecordFuzz.h"
#include "deconvolution/xFitParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kst::fuzz::FuzzParRecord<xFitParams>(703, data, size);
}
