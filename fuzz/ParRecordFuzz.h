// Feeds arbitrary bytes to the reader of one process's parameter record: a
// parameter file with a current header and one record of the process whose
// bytes behind the record head are the input.
#pragma once

#include "ScratchFile.h"
#include "shell/xPrsCont.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kst::fuzz {

// Writes F.PAR into the scratch folder with one record of the process and
// the input behind its head, loads it into a new parameter container, lists
// its rows and hands it to the check, if any.
template <class Params>
int FuzzParRecord(std::int32_t process, const std::uint8_t* data, std::size_t size,
                  void (*check)(Params&) = nullptr) {
    static const bool setUp = [] {
        xvt::seam::Enable();
        DIRECTORY d;
        xvt_fsys_convert_str_to_dir(ScratchFolder().c_str(), &d);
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
    const std::int32_t end = static_cast<std::int32_t>(start + kParRecordSize);
    std::memcpy(&bytes[start], &process, 4);
    std::memcpy(&bytes[start + 4], &end, 4);
    std::memcpy(&bytes[start + 8], data, std::min<std::size_t>(size, kParRecordSize - 8));
    WriteScratch("F.PAR", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Params p;
    p.LoadParameters("F.PAR", &GetParDirectory());
    p.GetParameterRows();
    if (check) check(p);
    xvt::seam::Reset();
    return 0;
}

} // namespace kst::fuzz
