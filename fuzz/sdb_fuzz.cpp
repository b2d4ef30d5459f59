// Fuzz target: the survey information database (.SDB) on arbitrary bytes:
// open it, walk its line nodes as line selection does, store the
// selection back, and add a line below the root.
#include "fuzz/QuietBackend.h"
#include "fuzz/ScratchFile.h"
#include "rw/ordcltn.h"
#include "shell/survey/xSurveyInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kst::fuzz::InstallQuietBackend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kst::fuzz::WriteScratch("FUZZ.SDB", data, size);
    SetSurveyDatabaseName(path.c_str());
    {
        xSurveyInfoNode root;
        if (OpenSurveyDatabase(path.c_str()) && OpenSurveyRoot(root) && root.IsValid()) {
            RWOrdered lines;
            LoadLineSelection(root, lines);
            StoreLineSelection(root, lines);
            lines.clearAndDestroy();
            xSurveyInfoNode line("99999", xSurveyInfoRecord("fuzz", "", 2, 1));
            if (line.IsValid()) root.AppendChild(line);
        }
    }
    CloseSurveyDatabase();
    return 0;
}
