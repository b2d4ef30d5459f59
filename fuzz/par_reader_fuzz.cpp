// Fuzz target: the project's parameter file (.PAR). A container loads its
// record from arbitrary bytes (header check, upgrade of an old layout,
// record search and the record's fields) and saves it back, in place or
// appended. The first byte picks the process id; the rest is the file.
#include "fuzz/QuietBackend.h"
#include "fuzz/ScratchFile.h"
#include "shell/xPrsCont.h"
#include "xvt/xvt_fsys.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kst::fuzz::InstallQuietBackend();
    DIRECTORY dir;
    xvt_fsys_convert_str_to_dir(kst::fuzz::ScratchFolder().c_str(), &dir);
    SetParDirectory(dir);
    SetDescriptorDirectory(dir);
    SetDescriptorFileName("FUZZ.DSC");
    xPrsCont::SetLockWait(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    kst::fuzz::WriteScratch("FUZZ.PAR", data + 1, size - 1);
    SetParFileName("FUZZ.PAR");
    xPrsCont c(701 + data[0] % 6);
    c.SetRecord(new xPrsParams);
    c.SetDefaultSelection(c.GetRecord());
    c.LoadParameters("FUZZ.PAR", &GetParDirectory());
    c.SaveParameters();
    return 0;
}
