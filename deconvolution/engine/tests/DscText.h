// Descriptor texts written for the tests of the wave basis: time-domain
// systems with any receiver waveform and windows per component, and a
// frequency-domain one.
#pragma once

#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kst::test {

// One receiver component of a time-domain system. id has to lie in 101 to 109, since TimeDomainDsc
// uses id - 100 as the index into its tables; 109 is TzRz, the last column.
struct DscComponent {
    int id = 109;
    std::vector<std::pair<float, float>> rx;        // time, current
    std::vector<std::pair<float, float>> windows;   // start, end
};

struct DscSystem {
    std::string name = "Test system";
    float halfPeriod = 10;   // the second "TIME SCALING" number
    // TIME SCALING is written as halfPeriod * timeScale, then halfPeriod: 10 and 0.001 give 0.01
    // and 10.
    float timeScale = 1;     // the first divided by the second
    std::string unit = "mSec";
    std::vector<DscComponent> components;
};

// Writes the system data, the channel counts, one block per component and then the layout of a
// data record. Blocks follow the order of s.components, while the tables have one column for each
// id from 101 to 109, so the components may be given in any order.
inline std::string TimeDomainDsc(const DscSystem& s) {
    std::ostringstream os;
    // Nine significant digits are enough to bring a float back exactly when the text is read.
    os << std::setprecision(9);
    const char* bar = "_________________________________________________________\n";
    os << "FILE FORMAT VERSION\n9\nSYSTEM NAME\n" << s.name << "\nVERSION\n1\nDEFINED BY\ntests\nDATE DEFINED\n"
       << "2026-12-17\nTIME SCALING\n" << s.halfPeriod * s.timeScale << "  " << s.halfPeriod << "   [" << s.unit << "]\n"
       << "WAVEFORM TYPE\nhalfperiod\n" << s.halfPeriod << "   [" << s.unit << "]\n"
       << "WAVEFORM NORMALIZED BY\ntotal field\n" << bar
       << "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    // Ten entries make id - 100 a direct index; entry 0 stays unused. An id given twice would keep
    // the last count here but still get two blocks, so the ids have to differ.
    std::vector<int> counts(10, 0);
    for (const DscComponent& c : s.components) counts[c.id - 100] = static_cast<int>(c.windows.size());
    for (int id = 101; id <= 109; ++id) os << "     " << counts[id - 100];
    os << "\n" << bar;
    for (const DscComponent& c : s.components) {
        const std::string name = RWCString(xTRClasf::ComponentName(c.id)).data();
        os << "                         ++++++++\n                         + " << name
           << " +\n                         ++++++++\n" << bar
           << "TRANSMITTER CURRENT WAVEFORM\nundefined\n" << bar
           << "RECEIVER PRIMARY FIELD\nnominal\nAMPLITUDE SCALING\n1  1   [amp/m]\n" << c.rx.size()
           << "\n        TIME      CURRENT        ERROR  [ppm]\n";
        for (auto [t, v] : c.rx) os << "  " << t << "  " << v << "  0\n";
        os << bar << "RECEIVER SAMPLING\n" << c.windows.size() << "\n       START          END       WEIGHT\n";
        for (auto [a, b] : c.windows) os << "  " << a << "  " << b << "  1\n";
        os << bar << "TRANSMITTER GEOMETRY\nmoving dipole\nz\n      0       0       1\nXYZ POSITION:\n"
           << "      0       0       0\n" << bar << "RECEIVER GEOMETRY\nmoving dipole\n"
           << (xTRClasf::RxOrientation(c.id) == 1 ? "x\n      1       0       0\n" : "z\n      0       0       1\n")
           << "XYZ POSITION:\n   -100       0     -50\n" << bar;
    }
    // The index table below needs as many rows as the longest component has windows.
    int rows = 0;
    for (const DscComponent& c : s.components) rows = std::max(rows, static_cast<int>(c.windows.size()));
    int total = 0;
    for (const DscComponent& c : s.components) total += static_cast<int>(c.windows.size());
    // A record has six leading items and then the channels: two components of 20 windows give 46.
    os << "DATA FORMAT\nGeosoft format (1 yes, 0 no)\n     0\nSample file name (if available)\nL1.asc\n"
       << "Number of comment lines at the beginning of each data file\n     0\n"
       << "Number of items in each data record\n    " << 6 + total << "\n"
       << "POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD\n"
       << "channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    // Gives each component a run of consecutive positions from 7 on. With 20 windows each, the
    // first component takes 7 to 26 and the second 27 to 46.
    std::vector<int> first(10, 0);
    int next = 7;
    for (const DscComponent& c : s.components) {
        first[c.id - 100] = next;
        next += static_cast<int>(c.windows.size());
    }
    // Each row holds a channel number, a 0 and nine positions. A component with fewer windows than
    // rows gets 0 in the rest: with 3 and 2 windows, the second has 0 in row 3.
    for (int r = 0; r < rows; ++r) {
        os << "     " << r + 1 << "     0";
        for (int id = 101; id <= 109; ++id)
            os << "     " << (r < counts[id - 100] ? first[id - 100] + r : 0);
        os << "\n";
    }
    // The positions 1 to 6 here belong with next = 7 and the 6 + total above; adding an item means
    // changing all three.
    os << "----------------------\nline          1   1   \nFID           2   1   \neast          3   1   \n"
       << "north         4   1   \nz_topo        5   1   \naltitude      6   1   \nRx_pitch      0   0   \n"
       << "Rx_roll       0   0   \nRx_yaw        0   0   \nTx_pitch      0   0   \nTx_roll       0   0   \n"
       << "Tx_yaw        0   0   \nz(ASL)        0   2   \n----------------------\n";
    return os.str();
}

// A frequency-domain system with one component, TzRz, at the frequencies
// (Hz), amplitude scaling 1 : scale.
inline std::string FrequencyDomainDsc(const std::vector<float>& frequencies, float scale = 1) {
    // No precision is set, so the stream keeps six significant digits: 12345.67 is written as
    // 12345.7.
    std::ostringstream os;
    const char* bar = "_________________________________________________________\n";
    os << "FILE FORMAT VERSION\n9\nSYSTEM NAME\nFD test\nVERSION\n1\nDEFINED BY\n\nDATE DEFINED\n\n"
       << "TIME SCALING\n1  1   [sec]\nWAVEFORM TYPE\nfrequency domain\nWAVEFORM NORMALIZED BY\ntotal field\n" << bar
       << "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n"
       << "     0     0     0     0     0     0     0     0     " << frequencies.size() << "\n" << bar
       << "                         ++++++++\n                         + TzRz +\n                         ++++++++\n"
       << bar << "FREQUENCIES\n" << frequencies.size() << "\n" << bar;
    for (float f : frequencies) os << "  " << f << "  1\n";
    // A record has three leading items and two for each frequency, so 3 frequencies give 9 items.
    os << "AMPLITUDE SCALING\n1 " << scale << "\n" << bar
       << "TRANSMITTER GEOMETRY\nmoving dipole\nz\n      0       0       1\nXYZ POSITION:\n      0       0       0\n"
       << bar << "RECEIVER GEOMETRY\nmoving dipole\nz\n      0       0       1\nXYZ POSITION:\n     -8       0       0\n"
       << bar << "DATA FORMAT\nGeosoft format (1 yes, 0 no)\n     1\nSample file name (if available)\n\n"
       << "Number of comment lines at the beginning of each data file\n     0\n"
       << "Number of items in each data record\n     " << 3 + 2 * frequencies.size() << "\n"
       << "POSITION (INDEX) OF IN PHASE IN EACH DATA RECORD\n"
       << "freq   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    // In-phase and quadrature alternate in a record. With 3 frequencies, in-phase is at 4, 6 and 8
    // and quadrature at 5, 7 and 9, which ends on the item count.
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        os << "     " << i + 1 << "     0     0     0     0     0     0     0     0     0     " << 4 + 2 * i << "\n";
    os << "POSITION (INDEX) OF QUADRATURE IN EACH DATA RECORD\n"
       << "freq   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n";
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        os << "     " << i + 1 << "     0     0     0     0     0     0     0     0     0     " << 5 + 2 * i << "\n";
    // FID, east and north take positions 1 to 3, which is why the channels start at 4.
    os << "----------------------\nline          0   1   \nFID           1   1   \neast          2   1   \n"
       << "north         3   1   \nz_topo        0   1   \naltitude      0   1   \nRx_pitch      0   0   \n"
       << "Rx_roll       0   0   \nRx_yaw        0   0   \nTx_pitch      0   0   \nTx_roll       0   0   \n"
       << "Tx_yaw        0   0   \nz(ASL)        0   2   \n----------------------\n";
    return os.str();
}

// Reads the text into the descriptor; false when it is refused.
inline bool ReadDsc(xEMDesc& d, const std::string& text) {
    std::istringstream is(text);
    return d.ReadFrom(is);
}

} // namespace kst::test
