// Fuzz target: the amplitude-of-tau (.AOT) reader on arbitrary bytes, then
// the writer on whatever it kept. A crash, a hang, a leak or a fatal exit
// (the program's out-of-memory stops) is a finding; a refused file is not.
#include "deconvolution/engine/xAofTau.h"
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
    xAofTau a("DEMO.DSC", "2026-12-17 10:00:00.000000000");
    a.ReadFrom(is, "fuzz.AOT");
    std::ostringstream os;
    a.WriteTo(os);
    return 0;
}
