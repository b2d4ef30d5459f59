// Fuzz target: the EM system descriptor reader on arbitrary bytes, then the
// writer on whatever it accepted. A crash, a hang, a leak or a fatal exit
// (the program's own out-of-memory and broken-invariant stops) is a finding;
// a refused file is not.
#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_dm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Messages are dropped; questions take the first button; a fatal exit
// stops the run with its text.
class QuietBackend : public xvt::DialogBackend {
public:
    void Post(xvt::Gravity, const std::string&) override {}
    int Ask(const std::string&, const char*, const char*, const char*) override { return 0; }
    bool StringPrompt(const std::string&, std::string&) override { return false; }
    void Fatal(const std::string& text) override {
        std::fprintf(stderr, "fatal exit: %s\n", text.c_str());
        std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QuietBackend backend;
    xvt::SetDialogBackend(&backend);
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
