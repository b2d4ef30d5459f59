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
    // 670 "Exec": a pass over the lines picked on the map.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // The map over the area keeps its "Exec" button.
    CWindow* ShowLines(const xWorldRect* rect) override;
    // One pass, or two with "Define automatically.", then the output.
    void Execute(int flag) override;
    void Finish(const RWCString&) override {}
    // 32004 "Save Conductance table in ASCII..": the run again, with the
    // factory writing its conductance table; other tags go to the base.
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    static constexpr long kConductanceTableMenu = 32004;
    // The dialog, then as its result word says: a new run (file,
    // processing or data changes), the output again, the result windows
    // again, or the open windows told to apply the display options (38).
    long EditParameters(int flag, int plane) override;
    // Closes the result windows the graph selection no longer holds.
    void ShowResults();
    // The bits (1, 2, 4, 8) of the result windows that are open.
    std::uint32_t GetOpenResultWindows() const;
    static constexpr long kApplyDisplayOptionsCmd = 38;

    xCondaRecord& Record() const { return *static_cast<xCondaParams*>(GetParameters())->GetCondaRecord(); }
    // 1 CDI, 3 cross-component analysis.
    std::int32_t GetCDIMode();
    bool IsDrawExisting() const;
    RWCString GetResultExtension() const;
    RWCString GetResultFileName() const;

    // The passes. A pass writes its CND or CRS under a temporary name and
    // puts it in place only when it ends neither stopped nor failed; else
    // the previous result stays.
    void Process();
    void ProcessTwoPass();
    bool RunCDI(const RWCString& stage);
    bool PrepareCdiRun(const RWCString& stage);
    bool ComputeCDI();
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
    bool OpenAmpFile();
    bool CreateCondFile();
    bool CreateFactory();
    // Closes the result file: the depth shift, the histogram and the
    // header; committed when the pass succeeded, else dropped.
    void CloseCondFile(bool keep);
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
};

