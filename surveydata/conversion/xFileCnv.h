// xFileCnv: the ASCII-to-binary conversion, process 701 ("ASCII->Bin").
// The user chooses the survey's ASCII files in the "ASCII File
// Conversion" dialog; Execute converts them into the project's BIN file
// with the record checks, optionally smooths every line into <project>.NDF
// and registers the new survey with the Survey Info.
//
// Nothing of the previous survey is lost to a failed or stopped run: the
// BIN and the NDF are written under temporary names in the project folder
// and put in place only when complete. Smoothing and the Survey Info follow
// only a complete conversion; a new BIN without a new NDF removes the old
// NDF, so no stale residuals outlive it.
#pragma once

#include "shell/project/xSurveyPrs.h"
#include "surveydata/conversion/xCnvParams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class xASCII2BinFactory;
class xCnvChecker;
class xMData;

class xFileCnv : public xSurveyPrs {
public:
    explicit xFileCnv(CApplication* app, long id = 701);
    ~xFileCnv() override;
    xFileCnv(const xFileCnv&) = delete;
    xFileCnv& operator=(const xFileCnv&) = delete;

    bool IsFrequencyDomain() const { return frequencyDomain_; }
    bool Initialize() override { return true; }
    // The "ASCII File Conversion" dialog; its choice replaces the file list.
    void SelectInput(const RWCString&) override;
    // The conversion run.
    void Execute(int flag) override;
    long EditParameters(int flag, int plane) override;
    // A stop request also stops the converter.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    // The files to convert (full paths); none until chosen.
    void SetFileList(const std::vector<RWCString>& paths);
    const std::optional<std::vector<RWCString>>& GetFileList() const { return files_; }
    xCnvParamsData* GetParams();
    xCnvParams* GetCnvParams() const { return static_cast<xCnvParams*>(GetParameters()); }
    // <project> + infix + ".BIN" (and ".NDF", ".err"): the one name the run
    // writes and the results look for; ProjectFile puts it in the project
    // folder.
    RWCString ProjectFileName(const char* extension) const;
    RWCString ProjectFile(const char* extension) const;
    // Whether the last run converted every file and put the BIN in place.
    bool WasCompleted() const { return completed_; }
    // The bytes of all chosen files.
    std::int64_t GetInputSize() const;

private:
    bool CreateBinFile();
    void Convert();
    void CloseOutput();
    void SmoothLines();
    void RegisterSurvey();
    void ShowResults(bool noFiles);
    bool ShowProgressFor(std::int64_t total, const RWCString& caption);
    bool SetUpChecks();

    std::optional<std::vector<RWCString>> files_;
    std::unique_ptr<xCnvChecker> checker_;
    std::unique_ptr<xMData> bin_;
    xASCII2BinFactory* factory_ = nullptr;
    RWCString titlePrefix_ = "Converter ";
    bool descriptorOpen_ = false;
    bool frequencyDomain_ = false;
    bool completed_ = false;
};
