// The scratch folder of a fuzz target: the readers under test open files by
// name, so each input is written to a file there first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kst::fuzz {

// A folder of this run's own (in memory where the system has /dev/shm).
inline const std::string& ScratchFolder() {
    static const std::string dir = [] {
        std::error_code ec;
        std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
        std::filesystem::path d = base / ("kst-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d, ec);
        return d.string();
    }();
    return dir;
}

// Writes the bytes to the named file of the scratch folder; its full path.
inline std::string WriteScratch(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    if (std::FILE* fp = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
    return path;
}

} // namespace kst::fuzz
