// A small EM system written as .DSC text for the converter's tests: a
// z-dipole transmitter, components TzRx (107) and TzRz (109) with two
// windows each, receivers 100 m behind and 50 m below, and a data format
// whose items the test chooses. Also the conversion run and the reading
// back of the BIN file the tests compare with their own tables.
#pragma once

#include "surveydata/conversion/engine/xASCII2BinFactory.h"
#include "surveydata/conversion/engine/xCnvChecker.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cnvtest {

struct Format {
    bool geosoft = false;
    int commentLines = 0;
    int items = 9;
    // line, FID, east, north, z_topo, altitude, Rx pitch, roll, yaw, Tx pitch, roll, yaw
    int standard[12] = {1, 2, 3, 4, 0, 5, 0, 0, 0, 0, 0, 0};
    int zasl = 6;                       // the z(ASL) user item; 0 for none
    int tzrx[2] = {7, 8};
    int tzrz[2] = {9, 0};               // channel 2 of TzRz has no item
    bool normalizedByComponent = true;
    float weightsRx[2] = {2.0f, 0.5f};
    float weightsRz[2] = {1.0f, 3.0f};
};

inline std::string Component(const char* name, const char* rxAxis, const char* rxVector, const float w[2]) {
    std::ostringstream s;
    s << "_________________________________________________________\n"
      << "                         ++++++++\n"
      << "                         + " << name << " +\n"
      << "                         ++++++++\n"
      << "_________________________________________________________\n"
      << "TRANSMITTER CURRENT WAVEFORM\nundefined\n"
      << "_________________________________________________________\n"
      << "RECEIVER PRIMARY FIELD\nnominal\nAMPLITUDE SCALING\n1  1   [amp/m]\n1\n"
      << "        TIME      CURRENT        ERROR  [ppm]\n           0            0            0\n"
      << "_________________________________________________________\n"
      << "RECEIVER SAMPLING\n2\n       START          END       WEIGHT\n"
      << "   0.1   0.2   " << w[0] << "\n   0.2   0.4   " << w[1] << "\n"
      << "_________________________________________________________\n"
      << "TRANSMITTER GEOMETRY\nmoving dipole\nz\n      0       0       1\nXYZ POSITION:\n      0       0       0\n"
      << "_________________________________________________________\n"
      << "RECEIVER GEOMETRY\nmoving dipole\n" << rxAxis << "\n" << rxVector << "\nXYZ POSITION:\n   -100       0     -50\n";
    return s.str();
}

inline std::string Dsc(const Format& f) {
    std::ostringstream s;
    s << "FILE FORMAT VERSION\n9\nSYSTEM NAME\ntest system\nVERSION\n1\nDEFINED BY\ntest\nDATE DEFINED\n2026-12-16\n"
      << "TIME SCALING\n1  1   [mSec]\nWAVEFORM TYPE\nhalfperiod\n1   [mSec]\nWAVEFORM NORMALIZED BY\n"
      << (f.normalizedByComponent ? "component" : "total field") << "\n"
      << "_________________________________________________________\n"
      << "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n"
      << "     0     0     0     0     0     0     2     0     2\n"
      << Component("TzRx", "x", "      1       0       0", f.weightsRx)
      << Component("TzRz", "z", "      0       0       1", f.weightsRz)
      << "_________________________________________________________\n"
      << "DATA FORMAT\nGeosoft format (1 yes, 0 no)\n     " << (f.geosoft ? 1 : 0) << "\n"
      << "Sample file name (if available)\nsample.asc\n"
      << "Number of comment lines at the beginning of each data file\n     " << f.commentLines << "\n"
      << "Number of items in each data record\n    " << f.items << "\n"
      << "POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD\n"
      << "channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    for (int k = 0; k < 2; ++k)
        s << "     " << k + 1 << "     0     0     0     0     0     0     0     " << f.tzrx[k] << "     0     "
          << f.tzrz[k] << "\n";
    s << "----------------------\n";
    const char* names[12] = {"line", "FID", "east", "north", "z_topo", "altitude",
                              "Rx_pitch", "Rx_roll", "Rx_yaw", "Tx_pitch", "Tx_roll", "Tx_yaw"};
    for (int i = 0; i < 12; ++i) s << names[i] << "   " << f.standard[i] << "   1\n";
    s << "z(ASL)   " << f.zasl << "   2\n----------------------\n";
    return s.str();
}

inline std::unique_ptr<xEMDesc> Descriptor(const Format& f) {
    auto d = std::make_unique<xEMDesc>();
    std::istringstream is(Dsc(f));
    EXPECT_TRUE(d->ReadFrom(is));
    return d;
}

using Rows = std::vector<std::vector<float>>;
struct Line {
    std::int32_t number;
    Rows rows;
};

struct Result {
    bool complete = false;
    bool stopped = false;
    std::vector<Line> lines;
    std::vector<std::string> messages;   // the factory's notices to its owner (file formats)
    std::int32_t headerLines = 0, headerRecords = 0;
    std::vector<float> minima, maxima;
};

// Records the factory's messages.
class Owner : public CBoss {
public:
    std::vector<std::string> messages;
    std::vector<std::string> items;
    std::int64_t steps = 0;
    BOOLEAN DoCommand(long command, void* data) override;
};

// Reads every line of a BIN file.
inline void ReadBack(const std::string& path, Result& r) {
    xMData bin;
    ASSERT_TRUE(bin.OpenPath(path.c_str()));
    ASSERT_TRUE(bin.ReadHeader());
    r.headerLines = bin.GetNumberOfLines();
    r.headerRecords = bin.GetNumberOfRecords();
    const FloatArray& mn = bin.GetColumnMinima();
    const FloatArray& mx = bin.GetColumnMaxima();
    r.minima.assign(mn.GetData(), mn.GetData() + mn.GetLength());
    r.maxima.assign(mx.GetData(), mx.GetData() + mx.GetLength());
    bin.Rewind();
    xMLine line(&bin);
    while (bin.ReadNextLine(line)) {
        Line l{line.GetLineNumber(), {}};
        for (int i = 0; i < line.GetNRows(); ++i) {
            const FloatArray* row = line.RowAt(i);
            l.rows.emplace_back(row->GetData(), row->GetData() + row->GetLength());
        }
        r.lines.push_back(std::move(l));
    }
}

struct RunOptions {
    xCnvChecker* checker = nullptr;
    xASCII2BinFactory::AskBadValue ask;
    xASCII2BinFactory::EditText edit;
    std::int32_t fileType = 0;
};

// Converts the files into <dir>/T.BIN as the conversion process does (the
// BIN written as a replacement, put in place only when complete) and reads
// the result back.
Result Convert(xEMDesc& desc, const std::string& dir, const std::vector<std::string>& files,
               const RunOptions& options = {});

} // namespace cnvtest
