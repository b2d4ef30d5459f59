// The Anomaly Picker (705): its parameter record and container, the
// survey-map picking process it stands on (the project's anomaly list and
// its file) and the picker itself, which turns the project's amplitude file
// into resistive-limit profiles and picks the anomalies of every selected
// line with the anomaly factory.
//
// With "Show display" on, the picker shows the survey map (601, an
// xAnmListWin with the anomalies' symbols, a legend of types and a "Pick"
// button), the "Survey Statistics" window (603), and, for the line being
// picked, one resistive-limit profile window per component (602 + the
// component code); a symbol's double click opens the anomaly's description.
// Without the display it picks every line of the amplitude file unattended
// ("Anomaly Picking" in the progress window). Either way it keeps the
// anomalies in the anomaly list file (.ANM). Its RL profiles live in a
// temporary file of its own, removed when the process ends.
#pragma once

#include "anomaly/engine/xAPValues.h"
#include "anomaly/engine/xAnmFactory.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xRLProfile.h"
#include "shell/xPrsCont.h"
#include "shell/project/xSurveyPrs.h"

#include <iosfwd>
#include <memory>

class xAnmListWin;
class xMAmp;
class xMData;
class xRLProfileWin;

// The record: the common part, then the mask, averaging and threshold.
class xAPParams : public xPrsParams, public xAPValues {
public:
    // The second vertical value when the selector is set, else the first.
    float GetVScale() const { return scaleChoice ? verticalScale : plotsPerScreen; }
};

// Its record in the PAR file: the common part, int32 mask, float32
// averaging distance, float32 threshold (common size + 12). A record of
// the common part only reads the three as 0.
class xAPCont : public xPrsCont {
public:
    explicit xAPCont(std::int32_t id = 705);
    xAPParams* GetParams() const { return static_cast<xAPParams*>(GetRecord()); }
    void SetDefaults(xAPParams& params);
    void WriteRecord() override;
    void ReadRecord() override;
    std::int32_t GetRecordSize() override;
    // The "Searching Parameters" dialog. Its boxes start as the mask reads
    // with the family's bits, as the process picks; OK rebuilds the mask
    // from the boxes, Cancel leaves it. The result word with bits 31 and 30
    // set (-1 stays -1).
    std::int32_t EditParameters(std::int32_t startPlane) override;
    std::vector<xParameterRow> GetParameterRows() const override;
};

class xAPPrs : public xSurveyPrs {
public:
    xAPPrs(CApplication* app, long id);
    ~xAPPrs() override;

    xAPParams* GetAPParams() const;
    xAnmList& GetAnomalyList() { return list_; }
    std::int32_t GetSelectionMask() const { return mask_; }
    // The mask of the parameters with the family's bits.
    void UpdateMask();

    bool IsReady() override;
    bool Initialize() override { return IsReady(); }
    // Opens the AMP, restores the list and places its anomalies.
    void Execute(int flag) override;
    bool SetSurveyData(xMData* data) override;
    // 611000 (std::int32_t* mask) from a legend: the process and the
    // parameters take the mask and every window gets it (677); 641 with an
    // anomaly; 642 clears the list; 666 the parameter dialog.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // The survey map (601) with the mask (639).
    void BuildWindow() override;
    // The map with the lines, then every anomaly's symbols, shown by the mask.
    CWindow* ShowLines(const xWorldRect* rect) override;
    xAnmListWin* GetMapWindow() const;
    // Every anomaly's symbols shown (705) or hidden (704) by the mask; with
    // notify, 636 to the windows.
    void UpdateSelection(std::int32_t mask, bool notify);
    // 643 for each anomaly of the line.
    void PlaceLineAnomalies(std::int32_t lineNumber);
    // The "Survey Statistics" window (603): hidden when shown, shown when
    // hidden, made when there is none.
    void ShowStatistics();
    static bool IsStatisticsShown();
    // The report in a text file the user names ("*.doc").
    void SaveAnomaliesAsASCII();

    // The list file in the project folder under the parameters' name.
    RWCString GetAnomalyFilePath() const;
    virtual void RestoreAnomalyList();
    void SaveAnomalyList();
    // Saves, then destroys every anomaly.
    void ClearAnomalies();
    void RenumberAnomalies();
    // The anomalies' marks on their survey lines.
    void PlaceAnomaliesOnLines();
    // The column header and a row per anomaly of the family (or
    // user-defined); with flag 0 also each one's model dump, of which the
    // note is posted once per dump.
    virtual void DumpAnomalies(std::ostream& os, int flag);
    const xAnmFile& GetAnomalyFile() const { return file_; }
    // The anomalies that pass the filter (on the selected lines only, when
    // asked) take the selection state.
    void SelectMatching(std::int32_t filter, bool selectedLines, std::int16_t state);
    // Removes and destroys the anomalies that pass the filter (on the
    // selected lines, or selected ones only, when asked); the number.
    std::size_t DeleteMatching(std::int32_t filter, bool selectedLines, bool selectedOnly);

protected:
    xAnmList list_;
    std::int32_t mask_ = xAPValues::kDefaultMask;
    xAnmFile file_;
};

class xAnmPicker : public xAPPrs {
public:
    explicit xAnmPicker(CApplication* app, long id = 705);
    ~xAnmPicker() override;

    void SelectInput(const RWCString&) override;
    void Execute(int flag) override;
    long EditParameters(int flag, int plane) override;
    // 18 while a line is picked asks "Terminate anomaly picking?"; 1218
    // stops the picking; 670 picks the selected lines.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // The deletes: 635 on the selected lines, 636 all (after a question),
    // 649 the selected ones, 639 + 3k / 638 + 3k those of shape k (all / on
    // the selected lines); user-defined anomalies stay in 635 and 636.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;

    // The RL file of the AMP; false without an AMP or when it cannot be made.
    bool CreateRLFile();
    xRLFile* GetRLFile() const { return rl_.get(); }
    // The RL line of the line (computed on first use); false after "Anm.Picker
    // Error: Cannot create RL profile for line %ld".
    virtual bool CreateRLProfile(std::int32_t lineNumber);
    // Picks one line: its anomalies of the family (user-defined ones and
    // those with fitted models kept) give way to the factory's.
    virtual void PickLine(std::int32_t lineNumber);
    void ProcessLine(std::int32_t lineNumber);
    // The given line, or every selected line until a stop.
    void PickLines(const xSurveyLine* line = nullptr);
    // The report: its header block, then the anomalies.
    virtual void WriteReport(std::ostream& os, int flag);
    void DumpAnomalies(std::ostream& os, int flag) override { WriteReport(os, flag); }
    std::int32_t GetAveragingRecords() const { return averaging_; }
    bool IsPicking() const { return factory_ != nullptr; }

    // --- windows ---
    void BuildWindow() override;
    CWindow* ShowLines(const xWorldRect* rect) override;
    // The RL window of the component (602 + c), made when missing; null when
    // it cannot be made.
    xRLProfileWin* GetRLWindow(std::int32_t lineNumber, std::int32_t component);
    // The windows of the line for every component of the RL file.
    void ShowRLWindows(std::int32_t lineNumber);
    // Loads the window's line and places the line's anomalies; false when
    // the window closed meanwhile.
    bool RefreshRLWindow(long windowId);
    void LoadProfileData(xRLProfileWin* window, std::int32_t lineNumber);
    // The anomaly's description view, raised when it has one.
    void ShowDescription(xAPAnomaly* anomaly);
    // Fills the anomaly from the RL line's records nearest to the values in
    // the column (the user's drag).
    void SetAnomalyFromValues(xAPAnomaly& anomaly, std::int32_t lineNumber, float start, float centre, float end,
                              std::int32_t column);
    void SetAnomalyFromRecords(xAPAnomaly& anomaly, std::int32_t lineNumber, std::int32_t s, std::int32_t c,
                               std::int32_t e);
    // The project's BIN, when it could be opened.
    xMData* GetDataFile() const { return data_.get(); }
    xMLine* GetDataLine(std::int32_t lineNumber);
    bool IsDisplayOn() const { return !noDisplay_; }
    // While a pick runs, the last window closing leaves the process to go
    // when the pick has returned.
    void LastWindowClosed() override;

protected:
    // The map's legend of types below its buttons.
    void PutLegendBelowButtons();
    // The title and the operation a "not implemented" report names.
    virtual RWCString StubTitle() const { return "Anomaly Picker"; }
    virtual RWCString StubWhere() const { return "xAnmPicker::Execute"; }

private:
    // Sets the running process name for its life and puts the old back.
    struct BusyMark {
        explicit BusyMark(const RWCString& name);
        ~BusyMark();
        RWCString old;
    };
    void WriteReportRows(std::ostream& os, int flag);
    // Counts the picks on the stack; the last one out lets a process whose
    // windows all closed meanwhile go.
    struct PickScope {
        explicit PickScope(xAnmPicker& p);
        ~PickScope();
        xAnmPicker& picker;
    };
    std::int32_t averaging_ = 10;
    xAnmFactory* factory_ = nullptr;
    bool noDisplay_ = false;
    std::unique_ptr<xRLFile> rl_;
    std::unique_ptr<xMData> data_;
    std::unique_ptr<xMLine> dataLine_;
    int picks_ = 0;
    bool leftDuringPick_ = false;
};
