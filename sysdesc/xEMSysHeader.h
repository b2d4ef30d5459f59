// The header of an EM system descriptor: who defined the system and when,
// the time scaling between the descriptor's nominal time units and real
// time, the waveform type (time or frequency domain) and the normalisation.
#pragma once

#include "rw/collect.h"
#include "rw/cstring.h"

#include <iosfwd>

class RWOrdered;

class xEMSysHeader : public RWCollectable {
public:
    xEMSysHeader();
    xEMSysHeader(const xEMSysHeader& o);
    // Copies the three floats, the time unit, the waveform type, the
    // normalisation and the four texts; the amplitude kinds stay.
    xEMSysHeader& operator=(const xEMSysHeader& o);
    ~xEMSysHeader() override;

    // True when the waveform type is exactly "frequency domain".
    bool IsFrequencyDomain() const;
    // True for a time-domain system normalised by "component".
    bool IsNormalizedByComponent() const;
    // Nominal time units in one second: nominal half period divided by
    // (seconds per time unit x real half period).
    float TimeFactor() const;
    // Seconds in one time unit; any word not in the list counts as 1.
    // Words are taken without regard to case, and "\xB5sec" (the micro
    // sign of code page 1252) as "microsec", since the second descriptor
    // editor stores them so.
    static double SecondsPerUnit(const RWCString& unit);
    // The index of the unit in TimeUnitWords() by the same rule; -1 for a
    // word that is none of them.
    static int TimeUnitIndex(const RWCString& unit);

    float GetRealHalfPeriod() const { return realHalfPeriod_; }
    float GetNominalHalfPeriod() const { return nominalHalfPeriod_; }
    float GetHalfPeriodCopy() const { return halfPeriodCopy_; }
    const RWCString& GetTimeUnit() const { return timeUnit_; }
    const RWCString& GetWaveformType() const { return waveformType_; }
    const RWCString& GetNormalization() const { return normalization_; }
    const RWCString& GetSystemName() const { return systemName_; }
    const RWCString& GetVersion() const { return version_; }
    const RWCString& GetDefinedBy() const { return definedBy_; }
    const RWCString& GetDateDefined() const { return dateDefined_; }
    const RWCString& GetFirstAmplitudeKind() const { return firstAmplitudeKind_; }
    const RWCString& GetSecondAmplitudeKind() const { return secondAmplitudeKind_; }

    void SetRealHalfPeriod(float v) { realHalfPeriod_ = v; }
    void SetNominalHalfPeriod(float v) { nominalHalfPeriod_ = v; }
    void SetHalfPeriodCopy(float v) { halfPeriodCopy_ = v; }
    void SetTimeUnit(const RWCString& s) { timeUnit_ = s; }
    void SetWaveformType(const RWCString& s) { waveformType_ = s; }
    void SetNormalization(const RWCString& s) { normalization_ = s; }
    void SetSystemName(const RWCString& s) { systemName_ = s; }
    void SetVersion(const RWCString& s) { version_ = s; }
    void SetDefinedBy(const RWCString& s) { definedBy_ = s; }
    void SetDateDefined(const RWCString& s) { dateDefined_ = s; }
    void SetFirstAmplitudeKind(const RWCString& s) { firstAmplitudeKind_ = s; }
    void SetSecondAmplitudeKind(const RWCString& s) { secondAmplitudeKind_ = s; }

    // The shared word lists (ordered lists of collectable strings).
    static const RWOrdered& TimeUnitWords();
    static const RWOrdered& WaveformTypeWords();
    static const RWOrdered& AmplitudeKindWords();
    static const RWOrdered& NormalizationWords();

    // The header section of the .DSC file.
    friend std::ostream& operator<<(std::ostream& os, const xEMSysHeader& h);
    friend std::istream& operator>>(std::istream& is, xEMSysHeader& h);

private:
    float realHalfPeriod_ = 1.0f;
    float nominalHalfPeriod_ = 1.0f;
    float halfPeriodCopy_ = 0.0f;
    RWCString timeUnit_{"sec"};
    RWCString waveformType_{"halfperiod"};
    RWCString normalization_{"total field"};
    RWCString systemName_;
    RWCString version_;
    RWCString definedBy_;
    RWCString dateDefined_;
    RWCString firstAmplitudeKind_{"nominal"};
    RWCString secondAmplitudeKind_{"undefined"};
};
