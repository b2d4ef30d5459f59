// Feeds arbitrary bytes to the pattern file reader (.AFF) and writes what
// it accepts through the pattern writer, as the ASCII export does with a
// stored pattern.
#include "numeric/FloatArray.h"
#include "rw/ordcltn.h"
#include "surveydata/export/xAsciiPattern.h"
#include "surveydata/export/xItem.h"
#include "xvt/xvt_seam.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::error_code ec;
        std::filesystem::path dir =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
        return (dir / ("kst-fuzz-" + std::to_string(getpid()) + ".AFF")).string();
    }();
    static const bool seam = (xvt::seam::Enable(), true);
    (void)seam;
    if (std::FILE* fp = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }
    RWOrdered pattern;
    if (LoadItemPattern(path.c_str(), &pattern)) {
        FloatArray record(0, 15);
        for (int i = 0; i < 16; ++i) record(i) = static_cast<float>(i) * 1.5f - 4.0f;
        std::string text;
        xFieldWriter w(text);
        xAsciiPatternWriter writer(pattern);
        writer.LabelLine(w);
        writer.Record(record, w);
    }
    pattern.clearAndDestroy();
    xvt::seam::Reset();
    return 0;
}
