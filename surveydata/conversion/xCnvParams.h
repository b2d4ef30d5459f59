// xCnvParams: the parameters of the ASCII-to-binary conversion (process
// 701) and the list of ASCII files last chosen, kept in the conversion's
// record of the project's parameter file, edited in the parameter dialog
// with its "Error Checking" plane and listed in the Parameters Display.
//
// Record, after the common part (little-endian, no padding): int16 check
// X, Y, altitude, FID; float X, Y, altitude, FID limits; int32 message
// destination; int16 select lines manually; int32 n, then n times int32
// length L and L characters of a file name; int32 smoothing grade. A new
// project's record is 38 bytes after the common part. Names go in only
// while the whole record still fits the parameter file's record; a name
// longer than 511 characters is never written, and a record that holds one
// (or a length running past the record) is refused when read.
#pragma once

#include "shell/xPrsCont.h"

#include <cstdint>
#include <vector>

class xPrsDlg;

struct xCnvParamsData : xPrsParams {
    // The first check limit that is on and is not a number of 0 or more,
    // named as the parameters name it ("the X check limit (nan) ..."); empty
    // when there is none.
    RWCString Problem() const;

    std::int16_t checkX = 1;
    std::int16_t checkY = 1;
    std::int16_t checkAltitude = 1;
    std::int16_t checkFID = 1;
    float limitX = 20.0f;
    float limitY = 20.0f;
    float limitAltitude = 20.0f;
    float limitFID = 2.0f;
    std::int32_t destination = 1;   // 0 screen, 1 file, 2 file & screen
    std::int16_t selectLinesManually = 0;
    std::int32_t smoothingGrade = 0;   // 0 none, 1 auto defined, 2 significant
};

class xCnvParams : public xPrsCont {
public:
    // The longest file name a record holds.
    static constexpr std::int32_t kMaxName = 511;

    xCnvParams();

    xCnvParamsData* GetParams() const { return static_cast<xCnvParamsData*>(GetRecord()); }
    const std::vector<RWCString>& GetFileList() const { return files_; }
    void SetFileList(const std::vector<RWCString>& names) { files_ = names; }
    // The conversion process clears it, so its dialog shows the "Error
    // Checking" plane disabled.
    void SetChecksEditable(bool on) { checksEditable_ = on; }
    bool AreChecksEditable() const { return checksEditable_; }

    // The common defaults, the output name <project>.BIN, the conversion's
    // defaults.
    void SetDefaults(xCnvParamsData* data);

    void WriteRecord() override;
    void ReadRecord() override;
    std::int32_t GetRecordSize() override;
    std::int32_t EditParameters(std::int32_t startPlane) override;
    std::vector<xParameterRow> GetParameterRows() const override;

    // Binds the "Error Checking" controls of the dialog to the data.
    static void BindChecks(xPrsDlg* dialog, xCnvParamsData* data);

private:
    std::vector<RWCString> files_;
    bool checksEditable_ = true;
};
