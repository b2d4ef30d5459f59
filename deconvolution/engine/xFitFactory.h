// xFitFactory: the factory of the deconvolution. It creates one tau fitter
// per component of the EM system, then walks the records of a line of the
// binary survey file: for every record and every component it loads the
// component's channels, normalises them, fits them, measures the misfit and
// writes the de-normalised amplitudes into the matching record of the
// amplitude (AMP) line. After each record it runs pending events once and
// acts on the steering flags (stop, pause, step forward and back, repeat);
// after each line it fits the line's average record and appends its data
// and fit to the fit average report.
//
// Algorithm codes: 2 L1 (either sign), 16 L1 positive, 32 positive least
// squares for x and y receivers and SVD for z receivers, 128 positive least
// squares, 2048 SVD; any other creates no fitter. Normalisation codes: 1 by
// the largest magnitude, 2 by the first value, 3 as 1 with the sign kept
// positive; any other leaves the data unscaled.
//
// An AMP component block gets: item c - 2 the early value, item c - 1 the
// primary-field amplitude, then the tau amplitudes from the component's
// first channel c. Amplitudes of a decay that the positive least-squares
// fitter fitted through its negated solve are written negative (codes 1
// and 2); every other fitter returns amplitudes of the data as measured.
//
// Notices to the owner: 30021 after every record, 30002 after every fit of
// the monitored component (data: the factory), and the step notice with +1
// or -1 whenever the record index moves.
//
// When no component is monitored and the workers are allowed (no monitor
// window follows the run), a line's records are fitted on the worker
// threads (core/xWorkerPool.h) by copies of the factory, a few records at
// a time, and written in record order by the calling thread, which also
// sends the notices, keeps the cumulative misfit and tests the stop after
// every record as one thread does: the files are the same bytes whatever
// the number of threads.
#pragma once

#include "core/xPrsFactory.h"
#include "deconvolution/engine/xComponentMatrices.h"
#include "deconvolution/engine/xTauFitter.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "rw/cstring.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class xAofTau;
class xEMDesc;
class xMData;
class xMFile;
class xMLine;
class xPLSTauFitter;

class xFitFactory : public xPrsFactory {
public:
    static constexpr long kRecordDoneNotice = 30021;
    static constexpr long kComponentFittedNotice = 30002;
    static constexpr std::int32_t kNoComponent = 100;

    // The normalised tables of one component: the basis (taus x windows),
    // the primary-field coefficients, the per-tau factors the rows were
    // divided by, and the primary-field scale.
    struct Tables {
        FloatMatrix basis{1, 1};
        FloatArray primary;
        FloatArray factors;
        float primaryScale = 0.0f;
    };

    xFitFactory();
    explicit xFitFactory(CBoss* owner);
    ~xFitFactory() override;
    xFitFactory(const xFitFactory&) = delete;
    xFitFactory& operator=(const xFitFactory&) = delete;

    // --- set-up, in this order ---
    void SetDescriptor(xEMDesc* descriptor) {
        descriptor_ = descriptor;
        ++settingsChanges_;
    }
    void SetTables(std::int32_t id, const Tables& tables);
    void ClearTables() {
        tables_.clear();
        ++settingsChanges_;
    }
    const Tables* GetTables(std::int32_t id) const;
    void SetNormalization(std::int32_t code, std::int32_t conditioning);
    // Copies the amplitude-of-tau tables, normalises the copy with the code
    // and keeps every component's normalised tables (SetTables); the
    // conditioning is kept and not used.
    void SetAofTau(const xAofTau& tables, std::int32_t normalization, std::int32_t conditioning);
    void SetAlgorithm(std::int32_t code) {
        algorithm_ = code;
        ++settingsChanges_;
    }
    void SetTolerance(float t) {
        tolerance_ = t;
        ++settingsChanges_;
    }
    void SetPrimaryFieldTerm(bool on, float subtractionScale);
    // The value's magnitude is kept at 1e-10 at least.
    void SetErrorWeighting(const xComponentMatrices& matrices, std::int32_t mode, float value);
    void SetConstraints(float smoothing, float tauRatio, float constraintValue, float constraintOffset);
    // One fitter per component the descriptor sets and the tables hold;
    // false without a descriptor.
    bool CreateFitters();
    void DeleteFitters();
    // The fitter a code makes for a component (null for an unknown code).
    static std::unique_ptr<xTauFitter> MakeFitter(std::int32_t algorithm, std::int32_t component);
    bool HasFitter(std::int32_t id) const { return fitters_.count(id) != 0; }
    std::size_t FitterCount() const { return fitters_.size(); }

    // --- the run ---
    // Fits every record of a line into a new line at the end of the output
    // file; false when the run was stopped or a record could not be made.
    bool ProcessLine(xMLine& input, xMLine& output);
    // Ends the run of the worker threads kept for the line read ahead (see
    // ProcessLineOnWorkers); a walk through the lines that ends before the
    // file's last line calls it before it changes the files.
    void EndLines();
    void SetMonitorComponent(std::int32_t id) { monitor_ = id; }
    // Whether lines may be fitted on the worker threads (not while a
    // monitor window shows every record's fit).
    void SetWorkersAllowed(bool on) { workersAllowed_ = on; }
    std::int32_t GetMonitorComponent() const { return monitor_; }
    bool IsReady() const { return true; }

    // The fit average report: its path (none: no report), and its header
    // for the survey file's components. The lines of the run are kept
    // (GetReportLines); with a path, the file is replaced whole after each
    // line by what it held when the first line came and the lines so far.
    void SetReportPath(const std::string& path) { reportPath_ = path; }
    const std::string& GetReportLines() const { return reportLines_; }
    static std::string FitAverageHeader(const xMData& bin, xEMDesc& descriptor);
    // Appends v as the report writes its numbers: the characters of
    // printf's "%13.4e".
    static void AppendReportNumber(std::string& s, float v);
    // The line's per-record sums: each of n input values added to its
    // column's sum; each window's running mean of the absolute residual,
    // index records before it, (mean x index + |r|) / (index + 1). Wide:
    // on AVX2 where the machine has it, with the same bits.
    static void AddColumnSums(double* sums, const float* values, int n, bool wide = true);
    static void FoldRunningMeans(double* means, const float* residuals, int n, double index, bool wide = true);

    // --- what the monitor windows read live ---
    FloatMatrix& GetWorkMatrix() { return work_; }
    FloatArray& GetAmplitudes() { return amplitudes_; }
    FloatMatrix& GetComponentErrors() { return componentErrors_; }
    float* GetCurrentErrorPtr() { return &currentError_; }
    float* GetCurrentFidPtr() { return &currentFid_; }
    float* GetLevelPtr() { return &level_; }
    std::int32_t* GetAlgorithmPtr() { return &algorithm_; }
    float GetCurrentError() const { return currentError_; }
    std::int32_t GetRecordIndex() const { return recordIndex_; }
    float GetDataScale() const { return dataScale_; }
    float GetDataSign() const { return dataSign_; }

private:
    // The line on the worker threads (see above).
    bool ProcessLineOnWorkers(xMLine& input, xMLine& output, int threads);
    // A copy for a worker thread: the same settings and tables, its own
    // fitters, no owner to notify.
    std::unique_ptr<xFitFactory> MakeWorker() const;
    // The fitters; warn: report user weights that do not cover the windows.
    bool BuildFitters(bool warn);
    // Fits one input record into one output record; fold: the output record
    // joins the output line's statistics and the record notice is sent.
    void ProcessRecord(const FloatArray& in, FloatArray& out, xMLine* outLine, bool average);
    // A component a record is fitted for (the input has it and a fitter
    // serves it) and what its fit takes, looked up once while the settings
    // and the files stay rather than for every record.
    struct Planned {
        std::int32_t id = 0;
        xTauFitter* fitter = nullptr;
        xPLSTauFitter* pls = nullptr;   // the fitter, when it fits positively
        Tables* tables = nullptr;
        std::int32_t inFirst = 0;    // its first channel in an input record
        std::int32_t outFirst = 0;   // its first channel in an output record (0: no output file)
    };
    // The components a record is fitted for, in component order.
    void PlanComponents();
    void SelectFitter(const Planned& p);
    float FitComponent(const FloatArray& in, FloatArray& out, const Planned& p, bool average);
    void LoadData(const FloatArray& in, const Planned& p);
    void NormalizeData();
    void PrepareFitter(const FloatArray& in, const Planned& p);
    float ComputeImageRatio(const FloatArray& in, std::int32_t id);
    float ComputeError();
    void StoreResults(FloatArray& out, const Planned& p);
    bool StepRecord(std::int32_t firstRow);
    void ComputeComponentRanges(const xMLine& input);
    void WriteFitAverage(std::int32_t lineNumber);
    void Notify(long command);

    FloatArray amplitudes_;
    FloatMatrix work_{1, 1};
    FloatMatrix componentErrors_{0, 0, 101, 109};
    float currentError_ = 1e30f;
    float currentFid_ = 0.0f;
    float level_ = 0.0f;
    std::int32_t monitor_ = kNoComponent;
    float dataScale_ = 0.0f;
    std::int32_t algorithm_ = 0;
    std::int32_t recordIndex_ = 0;
    float tolerance_ = 1e-6f;
    float dataSign_ = 1.0f;
    std::int32_t normalization_ = 5;
    std::int32_t conditioning_ = 1;
    std::map<std::int32_t, std::unique_ptr<xTauFitter>> fitters_;
    FloatArray spans_{101, 109};
    bool primaryTerm_ = false;
    float primarySubtraction_ = 0.0f;
    float smoothing_ = 0.0f, tauRatio_ = 0.0f, constraintValue_ = 0.0f, constraintOffset_ = 0.0f;
    xErrorWeighting weighting_;
    xComponentMatrices userMatrices_;
    std::int32_t weightingMode_ = 0;
    float weightingValue_ = 1.0f;
    std::map<std::int32_t, Tables> tables_;
    std::map<std::int32_t, FloatArray> fitterWeights_;
    xTauFitter* current_ = nullptr;
    // The positive least-squares fitters by component (101..109), and the
    // current one's (null when the current fitter is another kind).
    std::array<xPLSTauFitter*, 9> plsFitters_{};
    xPLSTauFitter* currentPls_ = nullptr;
    std::int32_t currentId_ = kNoComponent;
    xEMDesc* descriptor_ = nullptr;
    const xMData* input_ = nullptr;
    const xMFile* output_ = nullptr;
    std::string reportPath_;
    std::string reportLines_;
    std::string reportBase_;   // what the report file held before the first line
    bool reportStarted_ = false;
    bool workersAllowed_ = true;
    // A worker's record: every fitted component's id and residuals, in
    // order; the image ratios of its components (101..109), worked out by
    // the calling thread, which alone asks the descriptor.
    std::vector<float>* residuals_ = nullptr;
    // The buffers of the units under way, kept from one line to the next.
    struct LineUnits;
    std::shared_ptr<LineUnits> lineUnits_;
    // The run of the lines on the worker threads (see the source).
    struct LineRun;
    struct RunLine;
    std::unique_ptr<LineRun> lineRun_;
    void StartLines(int threads, int inWidth, int width);
    void StartLine(RunLine& line, const xMLine& rows) const;
    void PrepareUnit(RunLine& line, xMLine& rows);
    void PrepareAhead(xMLine& input);
    // The workers' copies, kept from one line to the next while no setting
    // has changed since they were made: every setter counts a change, and
    // the algorithm (which the monitor may change through its pointer) is
    // compared.
    std::uint64_t settingsChanges_ = 0;
    std::vector<std::unique_ptr<xFitFactory>> workerCopies_;
    std::uint64_t copiesMadeAt_ = 0;
    std::int32_t copiesAlgorithm_ = 0;
    const float* imageRatios_ = nullptr;

    // Work space kept between records.
    // Views of rows 0 (data) and 1 (fitted) of the work matrix, 1..windows.
    std::unique_ptr<FloatArray> dataRow_, fittedRow_;
    FloatArray recordWeights_, field1_{1, 3}, field2_{1, 3};
    FloatArray averageIn_, averageOut_;
    std::vector<double> inputSum_;
    std::int32_t averaged_ = 0;
    // Per component (from the first) the line's running mean of each
    // window's absolute residual, from 1.
    std::array<std::vector<double>, 9> cumulative_;
    std::array<Planned, 9> planned_{};
    int plannedCount_ = 0;
    // What the plan was made for: the settings' change count and the files.
    std::uint64_t plannedAt_ = ~std::uint64_t{0};
    const xMData* plannedInput_ = nullptr;
    const xMFile* plannedOutput_ = nullptr;
    // Per component the normalised average data and its fit, for the report.
    std::map<std::int32_t, std::pair<std::vector<float>, std::vector<float>>> averageRows_;
};
