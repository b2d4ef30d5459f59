// Feeds arbitrary bytes to the reader of the conversion's parameter record (701).
#include "ParRecordFuzz.h"
#include "surveydata/conversion/xCnvParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kst::fuzz::FuzzParRecord<xCnvParams>(701, data, size, [](xCnvParams& p) { p.GetRecordSize(); });
}
