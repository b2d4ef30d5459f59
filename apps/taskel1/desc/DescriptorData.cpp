/*
 * Sets up a descriptor record and copies, compares and counts its slots. Slots run from 0, for all
 * combinations, to 9, while the position tables hold the nine single combinations only and are
 * indexed one lower. Time and frequency data live in two separate blocks, pTime and pFreq, and the
 * domain decides which one a function uses. NewDescriptor makes both; CopySlot, SameSlot and
 * FitPositionTables need the block of their domain to exist.
 */
#include "apps/taskel1/desc/DescriptorData.h"

#include <ctime>
#include <locale.h>

namespace taskel1 {

namespace {
const char* const kNames[kCombinations] = {"TxRx", "TxRy", "TxRz", "TyRx", "TyRy", "TyRz", "TzRx", "TzRy", "TzRz"};

// Today as "%d %b %Y" with the C locale's English month names, whatever
// the user's locale.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64] = {};
    // The C locale is made for this one call and freed again, so the program's own locale is not
    // touched. If it cannot be made, the buffer keeps its zeros and the date is an empty string.
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    if (c) {
        strftime_l(buffer, sizeof buffer, "%d %b %Y", &local, c);
        freelocale(c);
    }
    return buffer;
}
} // namespace

// Counts from 1: 4 gives "TyRx", while 0, the slot for all combinations, and 10 give an empty
// string.
const char* CombinationName(int k) { return k >= 1 && k <= kCombinations ? kNames[k - 1] : ""; }

// The number of frequencies or of receiver windows, by domain; a slot out of range or a block not
// yet made counts as 0.
std::int32_t DescriptorData::CountOf(int slot) const {
    if (slot < 0 || slot >= kSlots) return 0;
    if (IsFrequencyDomain()) return pFreq ? static_cast<std::int32_t>(pFreq->frequencies[slot].size()) : 0;
    return pTime ? static_cast<std::int32_t>(pTime->windows[slot].size()) : 0;
}

void NewDescriptor(DescriptorData& d) {
    d.version = 9.0;
    d.systemName.clear();
    d.systemVersion.clear();
    d.definedBy.clear();
    d.dateDefined = Today();
    d.halfPeriodReal = 1.0;
    d.halfPeriodNominal = 1.0;
    d.timeUnits = "sec";
    d.waveformType = 1;
    d.normalizedBy = "total field";
    // New blocks replace any the record had, so the waveforms, windows, frequencies and position
    // tables of an earlier descriptor go with them. Both are made whatever the domain, so
    // switching it later finds its block ready.
    d.pTime = std::make_unique<TimeDomainData>();
    d.pTime->nominalAmplitude.fill(1.0);
    d.pTime->realAmplitude.fill(1.0);
    d.pTime->amplitudeUnits.fill("amp/m");
    d.pTime->primaryField = "nominal";
    d.pTime->halfPeriod = 1.0;
    d.pFreq = std::make_unique<FreqDomainData>();
    d.pFreq->nominalAmplitude.fill(1.0e6);
    d.pFreq->realAmplitude.fill(1.0);
    d.combination.fill(0);
    for (auto* a : {&d.txX, &d.txY, &d.txZ, &d.rxDX, &d.rxDY, &d.rxDZ}) a->fill(0.0);
    d.sampleFileName.clear();
    d.commentLines = 0;
    d.itemsPerRecord = 20;
    d.posLine = d.posFid = d.posAltitude = d.posX = d.posY = d.posZTopo = 0;
    d.posRxPitch = d.posRxRoll = d.posRxYaw = d.posTxPitch = d.posTxRoll = d.posTxYaw = 0;
    d.geosoft = 0;
    d.userItems.clear();
}

void CopySlot(DescriptorData& d, int from, int to, bool frequencyDomain) {
    // Nothing to do for the same slot. The vectors below are copied whole, so a later change to
    // one slot does not show in the other.
    if (from == to) return;
    if (frequencyDomain) {
        FreqDomainData& f = *d.pFreq;
        f.nominalAmplitude[to] = f.nominalAmplitude[from];
        f.realAmplitude[to] = f.realAmplitude[from];
        f.waveformName[to] = f.waveformName[from];
        f.frequencies[to] = f.frequencies[from];
    } else {
        TimeDomainData& t = *d.pTime;
        t.amplitudeUnits[to] = t.amplitudeUnits[from];
        t.nominalAmplitude[to] = t.nominalAmplitude[from];
        t.realAmplitude[to] = t.realAmplitude[from];
        t.waveformName[to] = t.waveformName[from];
        t.waveform[to] = t.waveform[from];
        t.windows[to] = t.windows[from];
    }
    // The coil geometry belongs to neither block and is copied in both domains.
    for (auto* a : {&d.txX, &d.txY, &d.txZ, &d.rxDX, &d.rxDY, &d.rxDZ}) (*a)[to] = (*a)[from];
}

bool SameSlot(const DescriptorData& d, int a, int b, bool frequencyDomain) {
    // Numbers are compared exactly, without a tolerance, so values that differ only by rounding
    // make the slots differ.
    for (auto* g : {&d.txX, &d.txY, &d.txZ, &d.rxDX, &d.rxDY, &d.rxDZ})
        if ((*g)[a] != (*g)[b]) return false;
    if (frequencyDomain) {
        const FreqDomainData& f = *d.pFreq;
        // The sizes must be found equal before the loop, which runs to the length of slot a and
        // indexes both lists.
        if (f.nominalAmplitude[a] != f.nominalAmplitude[b] || f.realAmplitude[a] != f.realAmplitude[b] ||
            f.waveformName[a] != f.waveformName[b] || f.frequencies[a].size() != f.frequencies[b].size())
            return false;
        for (std::size_t i = 0; i < f.frequencies[a].size(); ++i)
            if (f.frequencies[a][i].frequency != f.frequencies[b][i].frequency ||
                f.frequencies[a][i].txAngle != f.frequencies[b][i].txAngle)
                return false;
        return true;
    }
    const TimeDomainData& t = *d.pTime;
    if (t.amplitudeUnits[a] != t.amplitudeUnits[b] || t.nominalAmplitude[a] != t.nominalAmplitude[b] ||
        t.realAmplitude[a] != t.realAmplitude[b] || t.waveformName[a] != t.waveformName[b] ||
        t.waveform[a].size() != t.waveform[b].size() || t.windows[a].size() != t.windows[b].size())
        return false;
    for (std::size_t i = 0; i < t.waveform[a].size(); ++i) {
        const WaveformPoint &p = t.waveform[a][i], &q = t.waveform[b][i];
        if (p.time != q.time || p.current != q.current || p.error != q.error) return false;
    }
    for (std::size_t i = 0; i < t.windows[a].size(); ++i) {
        const ReceiverWindow &p = t.windows[a][i], &q = t.windows[b][i];
        if (p.start != q.start || p.end != q.end || p.weight != q.weight) return false;
    }
    return true;
}

// Makes each position table as long as its combination's count, keeping the entries already there:
// a table of 3 with a count of 5 gains two zeros, and one of 5 with a count of 3 loses its last
// two.
void FitPositionTables(DescriptorData& d, const std::array<int, kCombinations>& counts) {
    for (int k = 1; k <= kCombinations; ++k) {
        const int count = counts[static_cast<std::size_t>(k - 1)];
        // A count of 0 leaves the table as it was instead of emptying it.
        if (count <= 0) continue;
        const std::size_t n = static_cast<std::size_t>(count);
        if (d.IsFrequencyDomain()) {
            d.pFreq->inPhasePos[k - 1].resize(n, 0);
            d.pFreq->quadraturePos[k - 1].resize(n, 0);
        } else {
            d.pTime->channelPos[k - 1].resize(n, 0);
        }
    }
}

} // namespace taskel1
