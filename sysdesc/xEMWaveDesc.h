// What one transmitter/receiver component sends and samples: for a
// time-domain system the transmitter current waveform, the receiver primary
// field and the receiver sampling windows; for a frequency-domain system the
// frequencies and their amplitude scaling. Which of the two applies is asked
// of the descriptor's header.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "rw/collect.h"
#include "rw/cstring.h"

#include <cstdint>
#include <iosfwd>

class RWOrdered;
class xEMSysHeader;

// One sampled waveform with its amplitude scaling; samples are rows of
// time, amplitude (nominal units) and error.
class xEMWaveform : public RWCollectable {
public:
    explicit xEMWaveform(const char* kind = "undefined", const char* unit = "amp");
    xEMWaveform(const xEMWaveform& o);
    xEMWaveform& operator=(const xEMWaveform& o);
    ~xEMWaveform() override;

    bool IsUndefined() const { return amplitudeKind_ == "undefined"; }
    // An undefined waveform read with its amplitude block after it (the
    // second descriptor editor always writes one) keeps that block and
    // writes it back.
    bool KeepsBlock() const { return keepsBlock_; }
    // The samples transposed (row 0 times, row 1 amplitudes scaled by real /
    // nominal amplitude, row 2 errors); false for an undefined waveform or a
    // single sample.
    bool GetScaled(FloatMatrix& out) const;
    std::int32_t GetNumberOfSamples() const { return samples_.GetNRows(); }

    const RWCString& GetErrorUnit() const { return errorUnit_; }
    const RWCString& GetAmplitudeKind() const { return amplitudeKind_; }
    float GetRealAmplitude() const { return realAmplitude_; }
    float GetNominalAmplitude() const { return nominalAmplitude_; }
    const RWCString& GetAmplitudeUnit() const { return amplitudeUnit_; }
    const FloatMatrix& GetSamples() const { return samples_; }
    FloatMatrix& GetSamples() { return samples_; }
    void SetErrorUnit(const RWCString& s) { errorUnit_ = s; }
    void SetAmplitudeKind(const RWCString& s) { amplitudeKind_ = s; }
    void SetRealAmplitude(float v) { realAmplitude_ = v; }
    void SetNominalAmplitude(float v) { nominalAmplitude_ = v; }
    void SetAmplitudeUnit(const RWCString& s) { amplitudeUnit_ = s; }
    void SetSamples(const FloatMatrix& m) { samples_ = m; }

    // The waveform subsection of the .DSC file.
    friend std::ostream& operator<<(std::ostream& os, const xEMWaveform& w);
    friend std::istream& operator>>(std::istream& is, xEMWaveform& w);

private:
    RWCString errorUnit_{"ppm"};
    RWCString amplitudeKind_;
    float realAmplitude_ = 1.0f;
    float nominalAmplitude_ = 1.0f;
    RWCString amplitudeUnit_;
    FloatMatrix samples_;
    bool keepsBlock_ = false;
};

class xEMWaveDesc : public RWCollectable {
public:
    xEMWaveDesc();
    xEMWaveDesc(const xEMWaveDesc& o);
    xEMWaveDesc& operator=(const xEMWaveDesc& o);
    ~xEMWaveDesc() override;

    // The header consulted for the waveform type (not owned).
    void SetHeader(const xEMSysHeader* header) { header_ = header; }
    const xEMSysHeader* GetHeader() const { return header_; }
    // The .DSC version the next read follows.
    void SetVersion(std::int32_t v) { version_ = v; }
    std::int32_t GetVersion() const { return version_; }

    bool IsFrequencyDomain() const;
    // Frequencies in the frequency domain, windows in the time domain.
    std::int32_t GetNumberOfChannels() const;
    bool HasSingleChannel() const { return GetNumberOfChannels() < 2; }
    // Weights 1..n; indices the old weights reached keep their values, the
    // others are 1.
    void ResizeWeights(std::int32_t n);

    // Frequency domain only (false in the time domain, output untouched).
    bool GetFrequencyArray(FloatArray& out) const;
    bool GetFrequencies(FloatMatrix& out) const;
    // Row 0 the starts, row 1 the ends, one column per window.
    bool GetWindows(FloatMatrix& out) const;
    // The windows divided by the factor, transposed as GetWindows.
    bool GetWindowsScaled(FloatMatrix& out, float factor) const;
    bool GetTxWaveform(FloatMatrix& out) const { return txWaveform_.GetScaled(out); }
    bool GetRxPrimaryField(FloatMatrix& out) const { return rxWaveform_.GetScaled(out); }
    bool IsTxWaveformUndefined() const;
    bool IsRxWaveformUndefined() const;

    float GetNominalFDAmplitude() const { return nominalFDAmplitude_; }
    float GetRealFDAmplitude() const { return realFDAmplitude_; }
    void SetNominalFDAmplitude(float v) { nominalFDAmplitude_ = v; }
    void SetRealFDAmplitude(float v) { realFDAmplitude_ = v; }
    const FloatMatrix& GetWindowMatrix() const { return windows_; }
    FloatMatrix& GetWindowMatrix() { return windows_; }
    const FloatMatrix& GetFrequencyMatrix() const { return frequencies_; }
    FloatMatrix& GetFrequencyMatrix() { return frequencies_; }
    const FloatArray& GetWeights() const { return weights_; }
    FloatArray& GetWeights() { return weights_; }
    const xEMWaveform& GetTxWaveformDesc() const { return txWaveform_; }
    xEMWaveform& GetTxWaveformDesc() { return txWaveform_; }
    const xEMWaveform& GetRxWaveformDesc() const { return rxWaveform_; }
    xEMWaveform& GetRxWaveformDesc() { return rxWaveform_; }

    // Unit word lists offered for the two waveforms and the errors.
    static const RWOrdered& TxUnitWords();
    static const RWOrdered& RxUnitWords();
    static const RWOrdered& ErrorUnitWords();

    // The waveform section of the .DSC file, frequency- or time-domain as
    // the header says; reading follows the version set before.
    friend std::ostream& operator<<(std::ostream& os, const xEMWaveDesc& w);
    friend std::istream& operator>>(std::istream& is, xEMWaveDesc& w);

private:
    void readFrequencyDomain(std::istream& is);
    void readTimeDomain(std::istream& is);

    float nominalFDAmplitude_ = 1.0f;
    float realFDAmplitude_ = 1.0f;
    FloatMatrix windows_;
    FloatMatrix frequencies_;
    FloatArray weights_;
    xEMWaveform txWaveform_;
    xEMWaveform rxWaveform_;
    const xEMSysHeader* header_ = nullptr;
    std::int32_t version_ = 9;
};
