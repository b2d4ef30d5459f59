// Fuzz target: taskel1's .DSC reader on arbitrary bytes, its messages
// recorded; a descriptor that reads is written again and read back. A
// crash, a hang, a leak or an allocation beyond what was read is a
// finding; a refused file is not.
#include "apps/taskel1/desc/DscFile.h"
#include "mfc/msgbox.h"
#include "ScratchFile.h"

#include <cstdint>
#include <string>

namespace {

class Recording : public mfc::MessageBoxBackend {
public:
    int Show(const std::string& text, mfc::UINT) override {
        last = text;
        ++count;
        return mfc::IDOK;
    }
    std::string last;
    long count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Recording messages;
    mfc::SetMessageBoxBackend(&messages);
    const std::string path = kst::fuzz::WriteScratch("FUZZ.DSC", data, size);
    taskel1::DescriptorData d;
    taskel1::NewDescriptor(d);
    std::int32_t line = 0;
    if (taskel1::ReadDescriptor(d, path, line)) {
        const std::string text = taskel1::FormatDescriptor(d);
        const std::string again = kst::fuzz::WriteScratch("AGAIN.DSC", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        taskel1::DescriptorData back;
        taskel1::NewDescriptor(back);
        taskel1::ReadDescriptor(back, again, line);
    }
    return 0;
}
