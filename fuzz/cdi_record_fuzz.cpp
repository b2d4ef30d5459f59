// Feeds arbitrary bytes to the reader of the CDI parameter record (704).
#include "ParRecordFuzz.h"
#include "cdi/xCondaPrs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kst::fuzz::FuzzParRecord<xCondaParams>(704, data, size);
}
