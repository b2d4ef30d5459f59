// Feeds arbitrary bytes to the reader of the Deconvolution parameter record: a
// parameter file with a current header and one 703 record whose bytes
// behind the record head are the input.
#include "deconvolution/xFitParams.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path d = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
        d /= "kst-fuzz-par-" + std::to_string(getpid());
        std::filesystem::create_directories(d, ec);
        return d;
    }();
    static const bool setUp = [] {
        xvt::seam::Enable();
        DIRECTORY d;
        xvt_fsys_convert_str_to_dir(dir.string().c_str(), &d);
        SetParDirectory(d);
        SetParFileName("F.PAR");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("F.DSC");
        return true;
    }();
    (void)setUp;
    std::vector<char> bytes = MakeParHeader("F.PAR", "F.DSC");
    const std::size_t start = bytes.size();
    bytes.resize(start + kParRecordSize, 0);
    const std::int32_t flags = 703, end = static_cast<std::int32_t>(start + kParRecordSize);
    std::memcpy(&bytes[start], &flags, 4);
    std::memcpy(&bytes[start + 4], &end, 4);
    std::memcpy(&bytes[start + 8], data, std::min<std::size_t>(size, kParRecordSize - 8));
    if (std::FILE* fp = std::fopen((dir / "F.PAR").string().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
    }
    xFitParams p;
    p.LoadParameters("F.PAR", &GetParDirectory());
    p.GetParameterRows();
    xvt::seam::Reset();
    return 0;
}
