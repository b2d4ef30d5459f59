// Feeds arbitrary bytes to the multi-file readers: the header of a survey
// data, amplitude, conductivity or cross-component file, then every line
// record, its rows and searches, as the line-based processes walk them.
// The first byte picks the file and line classes; the rest is the file.
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMData.h"
#include "surveydata/xMIterator.h"
#include "surveydata/xSplineMLine.h"
#include "xvt/xvt_seam.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchFile() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
    return (dir / ("kst-fuzz-" + std::to_string(getpid()) + ".bin")).string();
}

template <class Line> void WalkLines(xMFile& f) {
    Line line(&f);
    int lines = 0;
    while (f.ReadNextLine(line) && ++lines < 64) {
        const std::int32_t first = line.GetRowFirst();
        const std::int32_t last = line.GetRowLast();
        for (std::int32_t r = first; r <= last && r < first + 512; ++r)
            line.RowAt(r);
        line.FindFid(line.GetMinFid() + 0.5f);
        line.FindNearest(line.GetMaxX(), 1);
        line.FindFidExact(line.GetMaxFid());
        xMIterator it(line, 3, 2);
        for (FloatArray* a = it.First(); a; a = it.Next()) {
        }
    }
    f.CountRecordsBetween(line.GetLineNumber(), line.GetMinFid(), line.GetMaxFid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchFile();
    static const bool seam = (xvt::seam::Enable(), true);
    (void)seam;
    if (size < 1)
        return 0;
    const std::uint8_t pick = data[0];
    if (std::FILE* fp = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, fp);
        std::fclose(fp);
    }
    std::unique_ptr<xMFile> f;
    switch (pick & 3) {
    case 0: f = std::make_unique<xMData>(); break;
    case 1: f = std::make_unique<xMAmp>(); break;
    case 2: f = std::make_unique<xMCond>(); break;
    default: f = std::make_unique<xMCondCross>(FloatArray(1, 250)); break;
    }
    if (f->OpenPath(path.c_str())) {
        if (pick & 4)
            WalkLines<xSplineMLine>(*f);
        else
            WalkLines<xMLine>(*f);
    }
    f.reset();
    xvt::seam::Reset();
    return 0;
}
