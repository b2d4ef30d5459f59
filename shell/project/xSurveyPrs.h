// xSurveyPrs: the base of the processes that walk the survey lines of the
// project's binary file. It keeps the survey data the process reads, one
// selectable xSurveyLine per line (whose list reports to the selection
// counters that windows follow), the project's survey dispatcher (not
// owned) and the companion file of smoothing residuals <project>.NDF.
//
// Notices to the process's windows, in the order SetSurveyData sends them:
//   654 new survey data (the xMData), 636 survey set (null),
//   650 progress range (std::int32_t*: the header's line count),
//   651 status text (RWCString*: "STATUS: Scanning Survey"),
//   then per line 653 (the xSurveyLine) and 649 (null),
//   650 with the lines read, 651 with " ".
// Received: 662 show the lines over a world rectangle, 666 edit the
// parameters; 669, 20003, 610 and 613 are ignored. Menu commands 603 and
// 663 open the line selection dialog.
//
// BuildWindow makes the survey map window (601), on which the user
// selects lines by clicking them; a process builds it before it sets its
// survey data when the user is to choose the lines there.
#pragma once

#include "shell/project/xObject.h"
#include "shell/xPrsProgressDlg.h"
#include "surveydata/xSurveyCounters.h"
#include "surveydata/xSurveyLine.h"

#include <cstdint>
#include <memory>

class xGSurveyDispatcher;
class xMData;
class xWorldRect;

inline constexpr long kSurveyMapWindowId = 601;
inline constexpr long kSurveyLineCmd = 653;
inline constexpr long kNewSurveyCmd = 654;
inline constexpr long kSurveySetCmd = 636;
inline constexpr long kShowLinesCmd = 662;
inline constexpr long kStartMapCmd = 663;
inline constexpr long kSelectLinesMenuCmd = 603;

class xSurveyPrs : public xObject {
public:
    xSurveyPrs(CApplication* app, long id);
    ~xSurveyPrs() override;

    void SetDispatcher(xGSurveyDispatcher* dispatcher) { dispatcher_ = dispatcher; }
    xGSurveyDispatcher* GetDispatcher() const { return dispatcher_; }
    // What the launcher asks before it runs the process: always ready.
    virtual bool IsReady() { return true; }
    // Whether the survey data has been set and scanned.
    bool IsDataReady() const { return ready_ != 0; }

    // The base runs nothing and has no dialog of its own.
    void Execute(int) override {}
    long EditParameters(int flag, int plane) override;

    // Takes the data (not null), reads its header, tells the windows, scans
    // the lines; false when the header cannot be read.
    virtual bool SetSurveyData(xMData* data);
    // One selectable line per line of the data, replacing the old ones.
    virtual void ScanSurvey();
    virtual void SelectAllLines(bool on);
    // Starts the map over the rectangle and sends it every line; null
    // (nothing sent) without a rectangle or a map window.
    virtual CWindow* ShowLines(const xWorldRect* rect);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // The survey map window (601), replacing one that is open.
    void BuildWindow() override;
    // A push button on the map's toolbar, unless the map has one with the
    // id; nothing without a map.
    void AddMapButton(long id, const RWCString& caption, const RWCString& help, long command);
    // A note on the map that goes after a few seconds.
    void ShowMapNote(const RWCString& text);
    // The map's button with the id is enabled only while a line is selected.
    void BindMapButtonToSelection(long id);

    bool IsLineSelected(std::int32_t lineNumber) const;
    xSurveyLine* FindSurveyLine(std::int32_t lineNumber) const;
    // Records of the selected lines (reads the whole file).
    std::int32_t CountSelectedRecords();
    // The "Select/Deselect Survey Lines" dialog over the lines.
    void SelectLinesDialog(bool flag = true);

    // <project>.NDF opened for input with its header read; null when absent.
    xMData* OpenNdfFile();
    void CloseNdfFile();
    xMData* GetNdfFile() const { return ndf_.get(); }

    xMData* GetSurveyData() const { return data_; }
    void SetOwnsData(bool on) { ownsData_ = on; }
    bool OwnsData() const { return ownsData_; }
    // Drops the survey data (deleted when owned) and its lines.
    void ReleaseSurveyData();
    xSurveyCounters& GetCounters() { return counters_; }
    xSurveyLineList& GetLines() { return lines_; }

private:
    xGSurveyDispatcher* dispatcher_ = nullptr;
    xMData* data_ = nullptr;
    xSurveyLineList lines_;
    xSurveyCounters counters_;
    bool ownsData_ = false;
    std::int16_t ready_ = 0;
    std::unique_ptr<xMData> ndf_;
};
