// taskel1's one descriptor record: the EM system as the second descriptor
// editor edits it, organised by transmitter/receiver combination.
//
// Every per-combination table has ten slots: slot 0 is the common slot that
// every combination uses while combination[0] is set ("All T/R
// orientations use same geometry/waveform"), slots 1 to 9 are TxRx, TxRy,
// TxRz, TyRx, TyRy, TyRz, TzRx, TzRy, TzRz. Tables of data positions have
// nine entries, one per combination (index 0 is TxRx).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace taskel1 {

inline constexpr int kSlots = 10;
inline constexpr int kCombinations = 9;

// "TxRx" .. "TzRz" for combination 1..9.
const char* CombinationName(int k);

struct WaveformPoint {
    double time = 0.0, current = 0.0, error = 0.0;
};
struct ReceiverWindow {
    double start = 0.0, end = 0.0, weight = 1.0;
};
struct FrequencyEntry {
    double frequency = 0.0, txAngle = 1.0;
};
struct UserItem {
    std::string name;
    std::int32_t position = 0;
};

template <class T> using PerSlot = std::array<T, kSlots>;
template <class T> using PerCombination = std::array<T, kCombinations>;

struct TimeDomainData {
    PerSlot<double> nominalAmplitude{};
    PerSlot<double> realAmplitude{};
    std::string primaryField;
    PerSlot<std::string> amplitudeUnits;
    double halfPeriod = 1.0;
    PerSlot<std::string> waveformName;
    PerSlot<std::vector<WaveformPoint>> waveform;
    PerSlot<std::vector<ReceiverWindow>> windows;
    PerCombination<std::vector<std::int32_t>> channelPos;
};

struct FreqDomainData {
    PerSlot<double> nominalAmplitude{};
    PerSlot<double> realAmplitude{};
    PerSlot<std::string> waveformName;
    PerSlot<std::vector<FrequencyEntry>> frequencies;
    PerCombination<std::vector<std::int32_t>> inPhasePos;
    PerCombination<std::vector<std::int32_t>> quadraturePos;
};

struct DescriptorData {
    double version = 9.0;
    std::string systemName;
    std::string systemVersion;
    std::string definedBy;
    std::string dateDefined;
    double halfPeriodReal = 1.0;
    double halfPeriodNominal = 1.0;
    std::string timeUnits = "sec";
    std::int32_t waveformType = 1;   // 1 time domain, 2 frequency domain
    std::string normalizedBy;
    std::unique_ptr<TimeDomainData> pTime;
    std::unique_ptr<FreqDomainData> pFreq;
    PerSlot<std::int32_t> combination{};
    PerSlot<double> txX{}, txY{}, txZ{};
    PerSlot<double> rxDX{}, rxDY{}, rxDZ{};
    std::string sampleFileName;
    std::int32_t commentLines = 0;
    std::int32_t itemsPerRecord = 0;
    std::int32_t posLine = 0, posFid = 0, posAltitude = 0, posX = 0, posY = 0, posZTopo = 0;
    std::int32_t posRxPitch = 0, posRxRoll = 0, posRxYaw = 0, posTxPitch = 0, posTxRoll = 0, posTxYaw = 0;
    std::uint8_t geosoft = 0;
    std::vector<UserItem> userItems;

    bool IsFrequencyDomain() const { return waveformType == 2; }
    // The slot whose data combination k (1..9) uses.
    int SlotOf(int k) const { return combination[0] ? 0 : k; }
    // Windows (time domain) or frequencies (frequency domain) of the slot.
    std::int32_t CountOf(int slot) const;
};

// Sets every field to the defaults of a new descriptor; today is the local
// date written "%d %b %Y" in the C locale.
void NewDescriptor(DescriptorData& d);

// Copies the domain fields of one slot into another (time domain:
// amplitudes, units, waveform name, points and windows; frequency domain:
// amplitudes, waveform name and frequencies), with the six geometry values.
void CopySlot(DescriptorData& d, int from, int to, bool frequencyDomain);
// True when two slots hold the same domain fields and geometry.
bool SameSlot(const DescriptorData& d, int a, int b, bool frequencyDomain);

// The position tables of every combination with a count fitted to it
// (entries kept, new ones 0); counts of 0 leave a table as it is.
void FitPositionTables(DescriptorData& d, const std::array<int, kCombinations>& counts);

} // namespace taskel1
