// xFileCnv: the ASCII-to-binary conversion, process 701 ("ASCII->Bin").
// The user chooses the survey's ASCII files in the "ASCII File
// Conversion" dialog; Execute converts them into the project's BIN file
// with the record checks, optionally smooths every line into <project>.NDF
// and registers the new survey with the Survey Info.
//
// After a run (or when asked) it draws the lines of the BIN as sections,
// one window per component (id 210 + component), with the smoothing
// residuals of the NDF and their "Cumulative Residual" cloud beside each
// line; with "Select lines to display manually" the user picks the lines
// on the survey map first and draws them with its "Draw" button (670).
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
class xMLine;
class xSectionPlotWin;

// Section windows of the result display have this id plus the component's.
inline constexpr long kCnvSectionWindowBase = 210;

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
    // A stop request also stops the converter; the drawing commands of the
    // result windows (670, 664, 14/15/20/21, 662, 61, 100000).
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // The survey map with the "Draw" button.
    void BuildWindow() override;

    // --- the result display ---
    // Opens <project>.BIN (and the NDF) and draws it, or waits on the map
    // for the lines to draw.
    void DrawBinFile();
    // Every component of the file in turn.
    void DrawSelectedLines();
    void DrawComponent(std::int32_t componentId);
    // The component's section window, made when there is none; null when
    // the file lacks the component or the window cannot be made.
    xSectionPlotWin* GetComponentWindow(std::int32_t componentId);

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
    // Smooths the new BIN, registers it and commits the run's files as one
    // set; false (reported) when the old files stay.
    bool FinishOutput();
    void CloseOutput();
    // Smooths the lines of the new BIN in place and writes their residuals
    // into ndf (a replacement of the NDF) when it is open; false when the
    // user stopped.
    bool SmoothLines(xMData& ndf);
    void RegisterSurvey();
    void ShowResults(bool noFiles);
    bool ShowProgressFor(std::int64_t total, const RWCString& caption);
    bool SetUpChecks();
    void PlotComponent(xSectionPlotWin* window, std::int32_t componentId);
    void AddLineCurves(xSectionPlotWin* window, std::int32_t componentId, xMLine& line);
    void AddResiduals(xSectionPlotWin* window, std::int32_t componentId, xMLine& line);
    void AddChannelLegend(xSectionPlotWin* window, std::int32_t componentId);

    std::optional<std::vector<RWCString>> files_;
    std::unique_ptr<xCnvChecker> checker_;
    std::unique_ptr<xMData> bin_;
    xASCII2BinFactory* factory_ = nullptr;
    RWCString titlePrefix_ = "Converter ";
    bool descriptorOpen_ = false;
    bool frequencyDomain_ = false;
    bool completed_ = false;
};
