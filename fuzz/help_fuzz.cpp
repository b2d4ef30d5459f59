// Fuzz target: the help file reader ("Kestrane.HLP", topics of text) on
// arbitrary bytes, and the topic look-up the Help menu makes.
#include "fuzz/ScratchFile.h"
#include "xvt/xvt_help.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kst::fuzz::WriteScratch("Kestrane.HLP", data, size);
    XVT_HELP_INFO h = xvt_help_open_path(path.c_str());
    if (!h) return 0;
    for (long topic : {0L, 1L, 2010L, -1L}) {
        const char* text = xvt_help_get_topic_text(h, topic);
        volatile std::size_t n = std::strlen(text);
        (void)n;
    }
    xvt_help_close_helpfile(h);
    return 0;
}
