// Fuzz target: the profile axis type's restore from arbitrary bytes, through
// a file and through a virtual stream, then its store of whatever it kept.
// A crash, a hang or a leak is a finding; a refused record is not.
#include "graphs/xProfileAxisType.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::error_code ec;
        std::filesystem::path d = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
        return (d / ("kst-fuzz-pat-" + std::to_string(getpid()))).string();
    }();
    {
        RWMemoryIStream in(reinterpret_cast<const char*>(data), size);
        xProfileAxisType t;
        t.restoreGuts(in);
        RWMemoryOStream out;
        t.saveGuts(out);
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        RWFile file(path.c_str(), "rb");
        xProfileAxisType t;
        t.restoreGuts(file);
    }
    return 0;
}
