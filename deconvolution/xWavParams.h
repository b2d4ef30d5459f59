// The parameters of the wave-basis process (702, "Wave Basis"): the record
// kept in the project's .PAR file and its container, which loads and
// stores it, edits it in the Tau Selection dialog and shows it in the
// Parameters Display.
//
// Stored form, after the common part of every record, little-endian and
// without padding: int32 number of taus, float early tau, float late tau,
// int32 eigenvectors to display, int16 defined, int16 automatic, int16
// automatic done, int32 early data error, int32 late data error, the time
// unit (int32 byte count, then the bytes), int16 primary field correction,
// int32 approximation, int16 total. Written at data version 7; a record of
// version 0 holds the first nine fields, 1 adds the time unit, 2 the
// correction, 3 the approximation, 4 the total.
#pragma once

#include "deconvolution/engine/xWavFields.h"
#include "shell/xPrsCont.h"

#include <cstdint>
#include <vector>

class xWavRecord : public xPrsParams, public xWavFields {};

class xWavParams : public xPrsCont {
public:
    static constexpr std::int32_t kDataVersion = 7;
    // The bytes of the own fields besides the time unit's text.
    static constexpr std::int32_t kOwnFixedBytes = 38;

    xWavParams();

    xWavRecord* GetWavRecord() const { return static_cast<xWavRecord*>(GetRecord()); }

    void WriteRecord() override;
    // Reads the fields the record's version holds; a record whose values no
    // build can use (the count of taus, the tau limits, the codes) is
    // reported and replaced by the defaults.
    void ReadRecord() override;
    std::int32_t GetRecordSize() override;
    // Runs the Tau Selection dialog (plane 2 unless another is asked for);
    // answers the dialog's result word (−1 after Cancel).
    std::int32_t EditParameters(std::int32_t startPlane) override;
    std::vector<xParameterRow> GetParameterRows() const override;

    // The common defaults, the output name (the project's name and ".AOT")
    // and the defaults of the own fields.
    void SetDefaults(xWavRecord& record);

    // "Exponential", "Thin Sheet", "Half Space", "Undefined" otherwise.
    static RWCString GetApproximationName(std::int32_t code);
    // The dialog's lists: "Exponent", "ThinSheet", "HalfSpace"; "No
    // stripping", "Geotem", "Spectrem", "Questem".
    static const std::vector<RWCString>& ApproximationWords();
    static const std::vector<RWCString>& StrippingWords();
};
