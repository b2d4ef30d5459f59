// The CDI process (704), its parameter container and the CDI dialog's list
// of extra output items.
#pragma once

#include "cdi/engine/xCondaFactory.h"
#include "cdi/xDlgCDI.h"
#include "cdi/engine/xCondaValues.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "rw/ordcltn.h"
#include "shell/xPrsCont.h"
#include "shell/project/xSurveyPrs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The record of the CDI container: the common part, then the CDI values.
class xCondaRecord : public xPrsParams, public xCondaValues {};

// The CDI parameter container. Its record's own part, little-endian, no
// padding, behind the common part (N conductivities, L path bytes):
//   0 int32 max altitude, 4 int32 max depth, 8 int32 depth resolution,
//   12 int16 use all taus, 14 int32 first tau, 18 int32 last tau,
//   22 float cut-off, 26 int16 mode, 28 int16 force to surface, 30 int16
//   cut, 32 int16 predict, 34 int32 output code, 38 uint32 graphs, 42
//   int32 layers, 46 int32 N, 50 N floats, 50+4N 9 floats weights
//   101..109, 86+4N int16 manual selection, 88+4N int16 penetration,
//   90+4N 10 int32 cross components 100..109 (version 1), 130+4N int32
//   log depths (1), 134+4N int16 define automatically (2), 136+4N int16
//   topography (4), 138+4N int32 L and L path bytes (4), 142+4N+L int32
//   background (8), 146+4N+L int32 conductors in air (9), 150+4N+L
//   layer boundaries (10: int16, later int32), 154+4N+L int16 altitude
//   (12). Written as version 12; versions without a row read like the one
//   below them.
class xCondaParams : public xPrsCont {
public:
    static constexpr std::int32_t kVersion = 12;
    static constexpr std::int32_t kMaxPath = 512;

    xCondaParams();
    xCondaRecord* GetCondaRecord() const { return static_cast<xCondaRecord*>(GetRecord()); }

    void WriteRecord() override;
    void ReadRecord() override;
    std::vector<xParameterRow> GetParameterRows() const override;
    // Runs the CDI dialog on the record from the plane (negative: the
    // first); the dialog's result word.
    std::int32_t EditParameters(std::int32_t startPlane) override;

    // Every field of the record to its default; the output file is the
    // parameter file's name up to its first dot with ".CND".
    void SetDefaults(xCondaRecord& record);
    // The record's conductivities log-spaced from minimum to maximum over
    // its count; false when they already were.
    bool EnsureConductivityRange(float minimum, float maximum);
};

class xCondSectionWin;
class xFloatNotifier;
class xSectionPlotWin;
class xMData;

// The window id of the conductivity range window.
inline constexpr long kRangeWindowId = 2160;

class xCondaPrs : public xSurveyPrs {
public:
    explicit xCondaPrs(CApplication* app, long id = 704);
    ~xCondaPrs() override;
    float GetDeviationLevel() const { return deviationLevel_; }
    // Checks that the project has an amplitude file.
    bool Initialize() override;
    // Every line of the amplitude file is processed; with "Select lines to
    // process manually" the user picks them on the survey map and its
    // "Exec" (670) runs them.
    void SelectInput(const RWCString&) override;
    // The map over the area keeps its "Exec" button.
    CWindow* ShowLines(const xWorldRect* rect) override;
    // One pass, or two with "Define automatically.", then the output.
    void Execute(int flag) override;
    void Finish(const RWCString&) override {}
    // 109 opens the conductivity range window; 32004 "Save Conductance
    // table in ASCII..": the run again, with the factory writing its
    // conductance table; other tags go to the base.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    static constexpr long kConductanceTableMenu = 32004;
    // The dialog, then as its result word says: a new run (file,
    // processing or data changes), the output again, the result windows
    // again, or the open windows told to apply the display options (38).
    long EditParameters(int flag, int plane) override;
    // What an accepted dialog's result word r (the ids of the changed
    // controls and of their planes) asks for.
    void ActOnEditedParameters(long r);
    // The result windows of the graph selection drawn again (those no
    // longer selected closed); nothing without "Show display".
    void ShowResults();
    // Opens the windows of the bits (8, 4, 2, 1) and draws every line of
    // the result file into them in the line drawing order.
    void DrawResults(std::uint32_t bits);
    void CloseUnselectedWindows(std::uint32_t bits);
    // The value ranges of the windows: conductivities, colours (1..N in
    // cross-component mode), conductance (columns 9 and 10 of the file).
    void UpdateRanges();
    float GetConductivityLow() const { return condLow_; }
    float GetConductivityHigh() const { return condHigh_; }
    float GetConductanceHigh() const { return conductanceHigh_; }
    // Whether the output waits for the last result window to close.
    bool IsOutputPending() const { return outputPending_; }
    // The conductivity range window over the run's histogram (2160): the
    // one open brought forward, else a new one when the parameters hold
    // discrete conductivities; its bars move only outside the
    // draw-existing modes. Null when none could be shown (reported).
    CWindow* OpenRangeWindow();
    // The limit holders of the conductivity range window.
    static xFloatNotifier& GetLowLimit();
    static xFloatNotifier& GetHighLimit();

    // 14/20 and 664 redraw the sender's window, 18/665 from the last
    // window write the output, 631 asks for Exec, 670 ("Exec" of the
    // survey map) runs the lines picked on the map (with the range
    // window's limits when it is open).
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // A result window going clears its bit; the last one of a drawn pass
    // writes the output.
    void RemoveWindow(CWindow* w) override;

    // The bits (1, 2, 4, 8) of the result windows that are open.
    std::uint32_t GetOpenResultWindows() const;
    static constexpr long kApplyDisplayOptionsCmd = 38;

    xCondaRecord& Record() const { return *static_cast<xCondaParams*>(GetParameters())->GetCondaRecord(); }
    // 1 CDI, 3 cross-component analysis.
    std::int32_t GetCDIMode();
    bool IsDrawExisting() const;
    RWCString GetResultExtension() const;
    RWCString GetResultFileName() const;

    // The passes, run under the project's lock. A pass writes its CND or
    // CRS (and the conductance table when asked) under temporary names;
    // when the final pass ends neither stopped nor failed, its files are
    // finished first and then put in place one after the other, else the
    // previous results stay. The estimating pass of "Define automatically"
    // keeps only its histogram: its file is dropped.
    void Process();
    void ProcessTwoPass();
    bool RunCDI(const RWCString& stage, bool final = true);
    bool PrepareCdiRun(const RWCString& stage);
    bool ComputeCDI(bool final = true);
    // Respaces the discrete conductivities over the histogram's range.
    void EstimateCondRange();
    // Asks whether to go on when the first 200 records' amplitude scale
    // is far from the tables'; "Terminate" stops the run.
    void CheckAmplitudeScale();
    // The estimated tau contribution scales, offered for editing in the
    // "Tau contribution" grid editor: false when every offer was
    // cancelled (the estimates stay).
    bool EditTauScaling(const std::vector<float>& list, FloatArray& scales);
    // The output chosen in the parameters, from the result file.
    void SaveOutput();

    // The conductivity histogram of the runs: row 1 counts, row 2 forty
    // class edges from 0.0001 to 100000 mS/m.
    static FloatMatrix& GetHistogram();

private:
    // After a pass: the output now, or when the last result window closes.
    void FinishPass();
    void RunSelected();
    CRect PlaceResultWindow() const;
    xCondSectionWin* OpenImageWindow(long id);
    xSectionPlotWin* OpenGraphWindow(long id);
    void AttachWindowData(xSectionPlotWin* w);
    CRect DrawImageLine(long id, xMLine& line);
    CRect DrawGraphLine(long id, xMLine& line);
    CRect DrawProfiles(xSectionPlotWin* w, xMLine& line);
    CRect DrawProfile(xSectionPlotWin* w, xMLine& line, std::int32_t c1, std::int32_t c2, float lo, float hi,
                      const RWCString& suffix, const char* axisTitle);
    CRect DrawRawDataProfiles(xSectionPlotWin* w, xMLine& line);
    // A line of the raw file with the number, kept for the windows; null
    // when the file has none.
    xMLine* KeptRawLine(std::int32_t number);
    CRect DrawUserItems(xSectionPlotWin* w, xMLine& line);
    void FinishWindows(std::uint32_t bits, const CRect& all);
    void TakeFileHistogram();

    bool OpenAmpFile();
    bool CreateCondFile();
    bool CreateFactory();
    // Closes the result file: the depth shift, the histogram and the
    // header. After a final pass that went well (ok) it is finished and
    // renamed over the previous one, followed by the conductance table of
    // the pass; the estimating pass's file is finished and dropped; a pass
    // not ok drops it. False when the pass was not ok or its file could not
    // be written (reported naming the file).
    bool CloseCondFile(bool ok, bool final);
    void DropPass();

    float deviationLevel_ = 10.0f;
    bool running_ = false;
    bool passFailed_ = false;
    bool tableWanted_ = false;
    std::string table_;
    std::string tablePath_;
    std::unique_ptr<xMAmp> amp_;
    std::unique_ptr<xMCond> result_;
    std::unique_ptr<xCondaFactory> factory_;
    FloatArray taus_{0, -1};
    FloatArray depths_{0, -1};
    FloatArray scales_{101, 109};
    // The file and the lines the result windows show: the sections read
    // them when they are drawn again, so each window keeps what it was
    // drawn from until it is drawn anew or goes.
    struct Shown {
        std::shared_ptr<xMCond> file;
        std::shared_ptr<xMData> raw;
        std::vector<std::shared_ptr<xMLine>> lines;
    };
    std::shared_ptr<xMCond> shownFile_;
    std::shared_ptr<xMData> raw_;
    std::shared_ptr<Shown> drawing_;
    std::map<long, std::shared_ptr<Shown>> shown_;
    bool outputPending_ = false;
    bool drawingStopped_ = false;
    // Set while DrawResults draws: the events it lets run between lines
    // (Enter in a window, a redraw request) do not start another drawing
    // over the file and lines the first one is reading.
    bool drawingResults_ = false;
    float condLow_ = 0, condHigh_ = 0, colourLow_ = 0, colourHigh_ = 0;
    float conductanceHigh_ = 0;
};

