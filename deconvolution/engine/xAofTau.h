// xAofTau: the wave-basis functions of one EM system as tables, and their
// .AOT text file. For one set of time constants (taus, seconds) and for
// every transmitter/receiver component 101..109 it holds the response of
// each tau's basis function in each receiver window (the amplitude
// coefficients, taus by windows), the windows themselves (row 0 starts,
// row 1 ends, seconds; a frequency-domain system keeps its frequencies in
// row 0) and the primary field seen in each window.
//
// A component is stored only when it has all three tables. The file is
// written as "Version-3"; legacy files (no marker) and versions 1 and 2 are
// read too. Every table bound read from a file is checked against the
// bytes that remain, so a damaged file fails the stream instead of
// allocating without limit; the tables read before the damage stay.
//
// xNormalizedAofTau is the working copy the fit factory normalises before
// fitting; it is never stored.
#pragma once

#include "core/xDoc.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>

class xAofTau : public xDoc {
public:
    static constexpr const char* kVersionMarker = "Version-";
    static constexpr int kVersion = 3;

    xAofTau();
    xAofTau(const RWCString& descriptorName, const RWCString& descriptorStamp);
    ~xAofTau() override;
    xAofTau(const xAofTau&) = delete;
    xAofTau& operator=(const xAofTau&) = delete;

    // The descriptor the tables belong to; a file read afterwards is
    // checked against it.
    void SetDescriptor(const RWCString& name, const RWCString& stamp);
    const RWCString& GetDescriptorName() const { return descriptorName_; }
    const RWCString& GetDescriptorStamp() const { return descriptorStamp_; }

    void SetTaus(const FloatArray& taus) { taus_ = taus; }
    const FloatArray& GetTaus() const { return taus_; }
    FloatArray& GetTaus() { return taus_; }
    // 0 Exponent, 1 ThinSheet, 2 HalfSpace.
    void SetBasisType(std::int32_t code) { basisType_ = code; }
    std::int32_t GetBasisType() const { return basisType_; }

    // Each setter stores a copy under the component id; a getter answers the
    // stored table (owned here) or null.
    void SetAmplitudeCoefficients(std::int32_t id, const FloatMatrix& m);
    void SetSamplingWindows(std::int32_t id, const FloatMatrix& m);
    void SetPrimaryFieldCoefficients(std::int32_t id, const FloatArray& a);
    FloatMatrix* GetAmplitudeCoefficients(std::int32_t id) const;
    FloatMatrix* GetSamplingWindows(std::int32_t id) const;
    FloatArray* GetPrimaryFieldCoefficients(std::int32_t id) const;
    // True when the component has all three tables.
    bool HasComponent(std::int32_t id) const;

    // Copies descriptor, taus, basis type and every table of the source.
    void Assign(const xAofTau& other);

    // The document body: the .AOT text through the document's streams.
    bool Read() override;
    bool Write() override;
    // The same on any stream; false when the stream failed or the version
    // is refused. fileName names the file in messages.
    bool ReadFrom(std::istream& is, const RWCString& fileName);
    bool WriteTo(std::ostream& os) const;

    // "Exponent", "ThinSheet", "HalfSpace"; empty for another code.
    static RWCString BasisTypeWord(std::int32_t code);

protected:
    void ClearTables();

private:
    bool readLegacy(std::istream& is);
    bool readVersion1(std::istream& is, const RWCString& fileName);
    bool readComponents(std::istream& is, const RWCString& fileName, bool withType);
    void checkDescriptor(const RWCString& fileName, const RWCString& name, const RWCString& stamp) const;
    void storeForAll(const FloatMatrix& windows, const FloatArray& taus, const FloatMatrix& coefficients,
                     const FloatArray& primary);

    RWCString descriptorName_;
    RWCString descriptorStamp_;
    std::map<std::int32_t, std::unique_ptr<FloatMatrix>> coefficients_;
    std::map<std::int32_t, std::unique_ptr<FloatMatrix>> windows_;
    std::map<std::int32_t, std::unique_ptr<FloatArray>> primary_;
    FloatArray taus_;
    std::int32_t basisType_ = 0;
};

class xNormalizedAofTau : public xAofTau {
public:
    xNormalizedAofTau();
    ~xNormalizedAofTau() override;

    // Normalises every component that has coefficients: 1 (and 3) by the
    // element of largest magnitude, 2 by each tau's earliest window, 4 is
    // refused (the tables are normalised by the primary field already).
    void Normalize(int mode);
    // Changes M, P, N and scale in place (see Normalize). A divisor that is
    // 0 is not used (factor 1, scale 1), so no infinity reaches the fit; a
    // row of zero coefficients is reported once per component.
    void NormalizeBasisFunctions(int mode, FloatMatrix& M, FloatArray& P, FloatArray& N, float& scale);

    FloatArray* GetNormalization(std::int32_t id) const;
    float GetComponentScale(std::int32_t id) const;
    // 1 when the component has no factors.
    float GetNormalizationFactor(std::int32_t id, int tau) const;

    // A normalised table is never stored.
    bool Write() override { return true; }

private:
    std::map<std::int32_t, std::unique_ptr<FloatArray>> factors_;
    FloatArray scales_;
    std::int32_t component_ = 100;
};
