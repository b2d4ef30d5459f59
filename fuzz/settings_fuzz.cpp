// Fuzz target: the settings file "Kestrane.INI" on arbitrary bytes: read at
// start-up, then written back keeping every line that was not understood.
#include "core/xIniSettings.h"
#include "fuzz/QuietBackend.h"
#include "fuzz/ScratchFile.h"
#include "xvt/xvt_fsys.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kst::fuzz::InstallQuietBackend();
    xvt::fsys::SetStartupDir(kst::fuzz::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kst::fuzz::WriteScratch("Kestrane.INI", data, size);
    EditorCommand() = "taskel400.exe ";
    CreateSettings();
    AddRecentProject("/fuzz/NEW.PAR");
    DeleteSettings();
    return 0;
}
