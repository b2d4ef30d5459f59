// Fuzz target: the EM system descriptor reader on arbitrary bytes, then the
// writer on whatever it accepted. A crash, a hang, a leak or a fatal exit
// (the program's own out-of-memory and broken-invariant stops) is a finding;
// a refused file is not.
#include "sysdesc/xEMDesc.h"
#include "fuzz/QuietBackend.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kst::fuzz::InstallQuietBackend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream is(std::string(reinterpret_cast<const char*>(data), size));
    xEMDesc d;
    if (d.ReadFrom(is)) {
        std::ostringstream os;
        d.WriteTo(os);
    }
    return 0;
}
