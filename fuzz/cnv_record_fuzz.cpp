// Feeds arbitrary bytes to the ASCII survey record reader as the
// conversion runs it: the first byte picks the layout (plain or line
// header) and the items per record, the rest is the survey file. Every
// value that cannot be read is skipped ("Skip all" is set), the checks log
// to a scratch file, and the BIN written is abandoned.
#include "surveydata/conversion/engine/xASCII2BinFactory.h"
#include "surveydata/conversion/engine/xCnvChecker.h"
#include "surveydata/xMData.h"
#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_seam.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The process id in the folder name keeps fuzzers running side by side from overwriting each
// other's files. Looking up the temporary folder and creating the scratch folder report failure
// through ec, which is ignored, so neither throws.
std::filesystem::path Scratch() {
    std::error_code ec;
    std::filesystem::path d = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path(ec);
    d /= "kst-fuzz-cnv-" + std::to_string(getpid());
    std::filesystem::create_directories(d, ec);
    return d;
}

// One component (TzRz) of two channels; items: line, FID, east, north,
// altitude, the channels, then items nothing uses.
std::string Descriptor(bool lineHeader, int items) {
    const int p = lineHeader ? 0 : 1;   // the line item only in plain files
    std::ostringstream s;
    // The 2 under TzRz, the two receiver windows and the two channel rows all describe the same
    // channels, so they have to change together.
    s << "FILE FORMAT VERSION\n9\nSYSTEM NAME\nfuzz\nVERSION\n1\nDEFINED BY\nfuzz\nDATE DEFINED\n2026-12-16\n"
         "TIME SCALING\n1  1   [mSec]\nWAVEFORM TYPE\nhalfperiod\n1   [mSec]\nWAVEFORM NORMALIZED BY\ncomponent\n"
         "_________________________________________________________\n"
         "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n     0     0     0     0     0     0     0     0     2\n"
         "_________________________________________________________\n                         ++++++++\n"
         "                         + TzRz +\n                         ++++++++\n"
         "_________________________________________________________\nTRANSMITTER CURRENT WAVEFORM\nundefined\n"
         "_________________________________________________________\nRECEIVER PRIMARY FIELD\nnominal\n"
         "AMPLITUDE SCALING\n1  1   [amp/m]\n1\n        TIME      CURRENT        ERROR  [ppm]\n 0 0 0\n"
         "_________________________________________________________\nRECEIVER SAMPLING\n2\n START END WEIGHT\n"
         " 0.1 0.2 1\n 0.2 0.4 2\n_________________________________________________________\nTRANSMITTER GEOMETRY\n"
         "moving dipole\nz\n 0 0 1\nXYZ POSITION:\n 0 0 0\n_________________________________________________________\n"
         "RECEIVER GEOMETRY\nmoving dipole\nz\n 0 0 1\nXYZ POSITION:\n -100 0 -50\n"
         "_________________________________________________________\nDATA FORMAT\nGeosoft format (1 yes, 0 no)\n "
      << (lineHeader ? 1 : 0)
      << "\nSample file name (if available)\nf.asc\nNumber of comment lines at the beginning of each data file\n 1\n"
         "Number of items in each data record\n "
      << items
      << "\nPOSITION (INDEX) OF CHANNELS IN EACH DATA RECORD\n"
         "channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n"
      << "1 0 0 0 0 0 0 0 0 0 " << p + 5 << "\n2 0 0 0 0 0 0 0 0 0 " << p + 6 << "\n----------------------\n"
      << "line " << p << " 1\nFID " << p + 1 << " 1\neast " << p + 2 << " 1\nnorth " << p + 3
      << " 1\nz_topo 0 1\naltitude " << p + 4
      << " 1\nRx_pitch 0 0\nRx_roll 0 0\nRx_yaw 0 0\nTx_pitch 0 0\nTx_roll 0 0\nTx_yaw 0 0\nz(ASL) 0 2\n"
         "----------------------\n";
    return s.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Set up once per process, so each input reuses the same file names.
    static const std::filesystem::path dir = Scratch();
    static const bool seam = (xvt::seam::Enable(), true);
    (void)seam;
    if (size < 1) return 0;
    const bool lineHeader = (data[0] & 1) != 0;
    // Bits 1 and 2 add 0 to 3 items to a minimum of 7, which is just enough for the last channel
    // of a plain file. For example, byte 5 gives a line header and 7 + 2 = 9 items.
    const int items = 7 + ((data[0] >> 1) & 3);
    const std::string input = (dir / "f.asc").string();
    // Mode "wb" empties the file first, so no bytes of a longer earlier input remain. A one-byte
    // input yields an empty survey file.
    if (std::FILE* fp = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, fp);
        std::fclose(fp);
    }
    xEMDesc desc;
    std::istringstream is(Descriptor(lineHeader, items));
    // The descriptor goes through the real reader, so a change to its text that the reader refuses
    // would end every run here, before any conversion.
    if (!desc.ReadFrom(is)) return 0;
    {
        // The factory is given pointers to the checker, the output and the descriptor. It is
        // declared after them and so destroyed first, and the block ends all but the descriptor
        // before the seam is reset.
        xMData bin;
        bin.SetPath((dir / "F.BIN").string().c_str());
        if (!bin.OpenForReplace()) return 0;
        xCnvChecker checker;
        checker.SetChecks(15);
        checker.SetLogPath((dir / "F.err").string());
        checker.SetReportMode(xCnvChecker::kFile);
        checker.SetDefaultLimits(16);
        xASCII2BinFactory f;
        f.SetChecker(&checker);
        f.SetOutput(&bin);
        f.SetDescriptor(&desc);
        f.SetFileList({RWCString(input.c_str())});
        // Answers in place of a user, so the run never waits for input: the return value settles
        // the record at hand and the flag covers later ones.
        f.SetAskBadValue([](const std::string&, short* skipAll) {
            *skipAll = 1;
            return static_cast<int>(xASCII2BinFactory::kSkipRecord);
        });
        f.ConvertFiles();
        // Pairs with OpenForReplace and runs whatever the outcome of the conversion, whose result
        // is not looked at.
        bin.AbandonReplace();
    }
    xvt::seam::Reset();
    return 0;
}
