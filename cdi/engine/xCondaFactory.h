// xCondaFactory: turns the tau amplitudes of an amplitude file (AMP) into
// conductivity-depth records (CND), line by line.
//
// The method is an image method. For every whole distance g (metres)
// between the receiver and a conducting sheet the descriptor gives the
// field of a mirror image of the transmitter 2g below it; normalised by
// the primary field this is the amplitude table A(g). The decay of a
// record is rebuilt from its tau amplitudes as a response R(t) with its
// derivative R'(t); for each depth level the time at which R equals the
// table amplitude of that depth gives the apparent conductance down to it,
// S = A'(g) / (mu0 R'(t)).
//
// Per run the factory keeps the exponentials of every time sample and tau
// (and the spread sums of the ThinSheet and HalfSpace bases) in tables, so
// a record costs multiply-adds only; nothing is allocated per record.
//
// A line's records are computed on the worker threads (core/xWorkerPool.h)
// by copies of the factory, a few records at a time, and written in record
// order by the calling thread, which also adds the records' histogram
// counts and conductance-table rows and reports their errors in that order:
// the files are the same bytes whatever the number of threads.
#pragma once

#include "core/xPrsFactory.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class xDoc;
class xEMDesc;
class xMAmp;
class xMCond;
class xMLine;

class xCondaFactory : public xPrsFactory {
public:
    static constexpr float kMu0 = 1.256e-6f;
    static constexpr std::int32_t kConductanceUnit = 1000;
    static constexpr float kMissing = -32767.0f;
    static constexpr std::int32_t kBackgroundTaus = 1;
    static constexpr float kHeightMargin = 5.0f;

    explicit xCondaFactory(CBoss* owner = nullptr);
    ~xCondaFactory() override;
    xCondaFactory& operator=(const xCondaFactory&) = delete;

    // --- configuration (before the tables and Prepare) ---
    void SetInputFile(xMAmp* f) { input_ = f; Changed(); }
    void SetOutputFile(xMCond* f) { output_ = f; Changed(); }
    void SetDescriptor(xEMDesc* d) { desc_ = d; Changed(); }
    void SetTaus(const FloatArray& taus) {
        taus_ = taus;
        hasTaus_ = true;
        Changed();
    }
    void SetHistogram(FloatMatrix* h) { histogram_ = h; Changed(); }
    void SetFirstTau(std::int32_t i) { firstTau_ = i; Changed(); }
    void SetLastTau(std::int32_t i) { lastTau_ = i; Changed(); }
    void SetCutOffFactor(float k) { cutOff_ = k; Changed(); }
    void SetNumberOfLayers(std::int32_t n) { layers_ = n; Changed(); }
    void SetBasisType(std::int32_t t) { basisType_ = t; Changed(); }
    void SetTableEnabled(bool on) { tableEnabled_ = on; Changed(); }
    void SetTauScalingEnabled(bool on) { tauScaling_ = on; Changed(); }
    void SetShortTauOptions(bool cut, bool predict) {
        cut_ = cut;
        predict_ = predict;
        Changed();
    }
    // Classes 1..count of the array (which keeps its 250 elements: the
    // layered profile's upper clamp is its last element).
    void SetConductivities(const FloatArray& classes, std::int32_t count);
    void SetComponentWeights(const FloatArray& w) { weights_ = w; Changed(); }
    void SetTauScaling(const FloatArray& s) { scales_ = s; Changed(); }
    // The spread bases: the settings' number of extra taus and the
    // approximation factor of every component (101..109) of the basis.
    void SetSpreadSettings(std::int32_t extraTaus, const FloatArray& factors) {
        extraTaus_ = extraTaus;
        spreadFactors_ = factors;
        Changed();
    }
    void SetStopped() { SetState(Stop); }
    bool IsStopped() const { return IsSet(Stop); }

    // --- tables (rows first..last, metres) ---
    bool BuildAmplitudeTables(std::int32_t first, std::int32_t last);
    bool BuildAmplitudeTable(std::int32_t component, std::int32_t first, std::int32_t last);
    void BuildGradientTable(std::int32_t first, std::int32_t last);

    // --- the run ---
    virtual bool Prepare();
    virtual bool ProcessLine(xMLine& in, xMLine& out);
    // r is a working copy of the input record (the short-tau cut and the
    // tau scaling change it); o is cleared and holds the standard values.
    virtual bool ProcessRecord(FloatArray& r, FloatArray& o);
    // Ends the run of the worker threads kept for the line read ahead (see
    // ProcessLineOnWorkers); a walk through the lines that ends before the
    // file's last line calls it before it changes the files.
    void EndLines();
    // The components of the input file, in id order.
    const std::vector<std::int32_t>& GetInputComponents() const { return components_; }

    // --- one component (r the input record, o the output record) ---
    bool ProcessComponent(FloatArray& r, FloatArray& o, std::int32_t c);
    void ComputeResponse(FloatArray& r, std::int32_t c);
    void ComputeConductanceProfile(const FloatArray& r, std::int32_t c, std::int32_t h);
    std::int32_t FindResponseCrossing(float x, std::int32_t c) const;
    std::int32_t FindFittedDistance(float x, std::int32_t c) const;
    float GetResistiveLimit(const FloatArray& r, std::int32_t c) const;
    float GetInductiveLimit(const FloatArray& r, std::int32_t c) const;
    float GetSurfaceConductance(const FloatArray& r, std::int32_t c, float rl) const;
    float GetThinSheetConductance(float rl, std::int32_t c, std::int32_t g) const;
    float ComputeBackgroundAmplitude(FloatArray& r, std::int32_t c);
    float GetAmpDepth(const FloatArray& r, const FloatMatrix& table, std::int32_t row, std::int32_t c) const;
    std::int32_t GetAmplitudeColumn(std::int32_t c) const;

    // --- profiles of a record ---
    void DiscreteProfile(FloatArray& o);
    void LayeredProfile(FloatArray& o) { LayeredInto(o, -1); }
    void CombineComponentItems(FloatArray& o);
    void CombineProfiles();
    float GetPenetrationDepth();
    void AccumulateGradientHistogram();
    // Adds x to the histogram when it lies in a bracket of the edges.
    void CountInHistogram(float x);
    // The same for a histogram known to have 2 rows of 40 columns.
    void CountInShapedHistogram(FloatMatrix& h, float x);

    // --- tau contribution scaling ---
    // Scales per component (101..109) of the first line's records, at most
    // limit - 1 of them (limit 0: the whole line); the scales of the input
    // file's components in id order are appended to list.
    FloatArray EstimateTauScaling(std::vector<float>& list, std::int32_t limit);
    void ApplyTauScaling(FloatArray& r) const;

    // --- the conductance table (an open text sink, or none) ---
    void SetConductanceTable(std::string* sink) { table_ = sink; }
    void WriteConductanceLine(const std::string& text);
    void WriteConductanceRow(const FloatArray& o);

    // --- inspection ---
    const FloatArray& GetTimeSamples() const { return times_; }
    const FloatArray& GetProfile() const { return profile_; }
    const FloatArray& GetDepthLevels() const { return depths_; }
    const FloatMatrix& GetAmplitudeTable() const { return A_; }
    const FloatMatrix& GetIntegratedTable() const { return I_; }
    const FloatMatrix& GetGradientTable() const { return D_; }
    // R(i) and R'(i) of component c, time rows 1..N.
    float GetResponse(std::int32_t c, std::int32_t i) const { return resp_[RespIndex(c, i)]; }
    float GetDerivative(std::int32_t c, std::int32_t i) const { return dresp_[RespIndex(c, i)]; }
    float GetTimeSpan() const { return timeSpan_; }
    const FloatArray& GetWeights() const { return weights_; }
    std::int32_t GetReceiverHeight(std::int32_t c) const { return rxHeight_[c - 101]; }

protected:
    // A copy for a worker thread: the same tables and settings, the same
    // input and output files (only read), no histogram or conductance
    // table of its own until a line's work gives it the unit's.
    xCondaFactory(const xCondaFactory&) = default;
    virtual std::unique_ptr<xCondaFactory> MakeWorker() const;
    // The line's records on the worker threads (see above).
    bool ProcessLineOnWorkers(xMLine& in, xMLine& out, int threads);
    // What a worker copy does instead of reporting or counting: the
    // record's notes (bits below), and the histogram bins it counts in
    // (column offsets), added by the writing thread in record order.
    static constexpr std::uint32_t kNoteIndexError = 1;
    static constexpr std::uint32_t kNoteBadComponent = 2;
    void ReportBadComponent() const;
    void AddToBin(std::int32_t offset);
    bool worker_ = false;
    mutable std::uint32_t notes_ = 0;
    std::vector<std::int32_t>* bins_ = nullptr;
    // The buffers of the units under way, kept from one line to the next
    // (a worker copy shares the pointer and never touches them).
    struct LineUnits;
    std::shared_ptr<LineUnits> lineUnits_;
    // The workers' copies, kept from one line to the next while no setting
    // has changed since they were made (every setter, table build and
    // Prepare counts a change) and the histogram's edges are the same; a
    // worker copy shares the pointer and never touches them.
    void Changed() { ++settingsChanges_; }
    std::uint64_t settingsChanges_ = 0;
    struct LineWorkers;
    std::shared_ptr<LineWorkers> lineWorkers_;
    bool LineWorkersServe(std::int32_t inWidth, std::int32_t width) const;
    LineWorkers& KeepLineWorkers(std::int32_t inWidth, std::int32_t width, int threads);
    // The run of the lines on the worker threads (see the source).
    struct LineRun;
    struct RunLine;
    std::shared_ptr<LineRun> lineRun_;
    void StartLines(int threads, std::int32_t inWidth, std::int32_t width, std::int32_t standard);
    void StartLine(RunLine& line, const xMLine& rows) const;
    void PrepareUnit(RunLine& line, xMLine& rows);
    void PrepareAhead(xMLine& in);

    // The response rows and the background tau of a record.
    void PrepareResponses();
    void BuildTimeSamples();
    void BuildKernels();
    // Whether a component's response never rises and its slope is nowhere
    // positive.
    bool ResponseFalls(const float* R, const float* dR) const;
    // Makes the segments of the first time, of N + 1 and of the times at
    // or past the limit (once per limit); returns the first of the times
    // from which on every segment is not a number (N + 1 when the times at
    // or past the limit are not the last ones).
    std::int32_t MakeLateSegments(float limit);
    // The conductances of the first n levels, whose cells and crossing
    // times are in levelX_, levelD_ and levelT_ (times tLow..tHigh, the
    // first time or N + 1 for none), into the profile S (0-based), levels
    // already missing left alone; the late segments made for the limit.
    void ConductancesOfLevels(const float* R, const float* dR, std::int32_t tLow, std::int32_t tHigh, std::int32_t n,
                              float factor, float* S);
    // Whether the n values never fall (none of them not a number).
    static bool Rises(const float* v, std::int32_t n);
    // Notes the facts of the depth levels below (Prepare, and every use
    // outside a record, where the levels may have changed since).
    void NoteLevels();
    // One past the profile's last level with a value (0: none).
    std::int32_t ProfileEnd() const;
    // Inside a record for its lifetime: the levels noted by Prepare hold,
    // and the combined profile's end once it is made.
    struct InRecord {
        explicit InRecord(xCondaFactory& f) : factory(f) {
            factory.inRecord_ = true;
            factory.profileEnd_ = -1;
        }
        ~InRecord() {
            factory.inRecord_ = false;
            factory.profileEnd_ = -1;
            factory.firstBlock_ = -1;
            factory.recordComponent_ = -1;
        }
        InRecord(const InRecord&) = delete;
        InRecord& operator=(const InRecord&) = delete;
        xCondaFactory& factory;
    };
    // Row of a table clamped into its rows.
    static std::int32_t ClampRow(const FloatMatrix& m, double g);
    // A table's value at a row (inside its rows) and component.
    static float Cell(const FloatMatrix& m, std::int32_t row, std::int32_t c) {
        return m.GetData()[static_cast<std::size_t>(row - m.GetRowFirst()) * 9 + static_cast<std::size_t>(c - 101)];
    }
    static float& Cell(FloatMatrix& m, std::int32_t row, std::int32_t c) {
        return m.GetData()[static_cast<std::size_t>(row - m.GetRowFirst()) * 9 + static_cast<std::size_t>(c - 101)];
    }
    // The class index of a gradient (1..K), 0 when none fits.
    std::int32_t ClassOf(float x) const;
    // The layered profile into block 1: plain values (field < 0), or class
    // indices added in the given 8-bit field.
    void LayeredInto(FloatArray& o, std::int32_t field);
    // Class index of a layered value (1..K).
    std::int32_t ClassIndex(float v) const;
    // The largest class j (1..K) whose value is at or below x, 0 when none
    // is (or x is not a number); for rising classes only.
    std::int32_t LastClassAtOrBelow(float x) const;
    // For rising classes, notes them and, per range of floats, the number
    // of classes at or below its least value, when the classes are not the
    // ones noted last; false for other classes.
    bool NoteClasses();
    // Notes which components' amplitude tables never rise with distance.
    void NoteTableShapes();
    // Notes whether the histogram's bin edges rise.
    void NoteHistogramShape();
    void ReportIndexError();

    xMAmp* input_ = nullptr;
    xMCond* output_ = nullptr;
    xEMDesc* desc_ = nullptr;
    FloatArray taus_{0, -1};
    bool hasTaus_ = false;
    FloatMatrix* histogram_ = nullptr;
    FloatArray depths_{0, -1};
    FloatArray times_{1, 1};
    FloatArray classes_{1, 250};
    float backgroundTau_ = 0.0f;
    std::int32_t nClasses_ = 1;
    FloatArray profile_{0, -1};
    bool tauScaling_ = false;
    bool cut_ = false;
    bool predict_ = false;
    float timeSpan_ = 0.0f;
    float cutOff_ = 1.0f;
    std::int32_t firstTau_ = 0;
    std::int32_t lastTau_ = 0;
    std::int32_t firstTime_ = 1;
    std::int32_t lastTime_ = 1;
    std::int32_t layers_ = 3;
    // R and R' per component (101..109), each over the time rows 0..N.
    std::vector<float> amp_, damp_;
    std::vector<float> resp_;
    std::vector<float> dresp_;
    // The inductive limit the background amplitude of component
    // inductive_ (0: none) found, the record's amplitudes left as they were.
    std::int32_t inductive_ = 0;
    float inductiveLimit_ = 0.0f;
    // The components (bit c - 101) whose rows of resp_ and dresp_ were
    // written since PrepareResponses last cleared them.
    std::uint32_t responsesWritten_ = 0;
    std::size_t RespIndex(std::int32_t c, std::int32_t i) const {
        return static_cast<std::size_t>(c - 101) * static_cast<std::size_t>(lastTime_ + 1) +
               static_cast<std::size_t>(i);
    }
    FloatMatrix A_{1, 1};
    FloatMatrix D_{1, 1};
    FloatMatrix I_{1, 1};
    FloatArray scales_{101, 109};
    float penetration_ = 0.0f;
    FloatArray weights_{101, 109};
    bool tableEnabled_ = false;
    std::string* table_ = nullptr;
    std::int32_t rxHeight_[9] = {};
    std::int32_t angleColumn_ = 0;
    std::int32_t basisType_ = 0;
    std::int32_t extraTaus_ = 2;
    FloatArray spreadFactors_{101, 109};
    bool indexErrorReported_ = false;
    // Shapes that let searches halve instead of scan: rising classes, the
    // amplitude tables that never rise, rising histogram bin edges.
    bool classesRise_ = false;
    bool tableFalls_[9] = {};
    bool histogramRises_ = false;
    // Ranges of floats that share the top kKeyBits bits of a key ordering
    // them as floats are ordered.
    static constexpr int kKeyBits = 12;
    // The histogram's edges when last looked at, whether they rose, and
    // for rising ones the number of edges below the least value of each
    // range.
    bool edgesNoted_ = false;
    bool notedRise_ = false;
    float notedEdges_[44] = {};   // the 40 edges, then infinities
    std::vector<std::uint8_t> edgesBelow_;
    bool edgesSparse_ = false;   // no range holds two edges past its least value
    // The classes 1..K noted last (then one that is not a number), K (0:
    // none) and the number of classes at or below the least value of each
    // range.
    std::vector<float> notedClasses_;
    std::int32_t notedK_ = 0;
    std::vector<std::uint16_t> classesBelow_;
    // The count of changes when the classes were noted last (they change
    // only through SetConductivities, which counts one).
    std::uint64_t classesNotedAt_ = ~std::uint64_t{0};
    // In a record, each component's columns of the amplitude and gradient
    // tables (rows first..last of each, one after the other), made when
    // the count of changes differs from the one they were made at (the
    // tables change only through their builders, which count one).
    std::vector<float> columns_;
    std::uint64_t columnsMadeAt_ = ~std::uint64_t{0};
    void MakeTableColumns();
    // Component c's columns (nullptr outside a record, or when not made).
    const float* TableColumns(std::int32_t c) const;

    // Per run: exponentials of time sample i and used tau j (row-major,
    // rows 1..N, nUsed columns), their derivative factors, the background
    // exponentials and, for the spread bases, the per-component spread
    // sums of every used tau at every time and in total.
    std::int32_t nUsed_ = 0;
    std::vector<float> expTable_;
    std::vector<float> dexpTable_;
    std::vector<float> bgExp_;
    std::vector<float> bgDexp_;
    std::vector<float> spreadExp_[9];
    std::vector<float> spreadTotal_[9];

    // Per record: the per-component output records and profiles.
    std::vector<FloatArray> componentRecords_;
    std::vector<FloatArray> componentProfiles_;
    // Per component of a record, one past its last level that may have a
    // value (the levels from there on are missing), as its conductance
    // profile leaves it in levelsEnd_.
    std::vector<std::int32_t> componentEnds_;
    std::int32_t levelsEnd_ = 0;
    std::vector<std::int32_t> components_;
    // The layered profile's work arrays.
    std::vector<float> slope_, curvature_, strength_;
    std::vector<std::int32_t> boundary_;
    std::vector<char> marked_;
    // The conductance profile's work arrays: per level the amplitude and
    // gradient cells and the crossing time (first its row), and per time
    // the segment of the response around it.
    std::vector<float> levelX_, levelD_;
    std::vector<std::int32_t> levelT_;
    std::vector<float> segments_;
    // Whether the segments of the first time, of N + 1 and of the times at
    // or past lateLimit_ are made, and the first of those times (-1 when
    // they are not the last times).
    bool lateSegments_ = false;
    float lateLimit_ = 0.0f;
    std::int32_t lateFrom_ = -1;
    // A component's response with a value before its first time and one
    // past its last, for the walk over the levels.
    std::vector<float> walk_;
    // The depth levels' facts: the whole metres between each level and the
    // one above (the first from the middle of the first two), whether they
    // all add up exactly in any grouping, whether the levels never go up
    // and whether no two neighbours are at the same depth (nor at one that
    // is not a number).
    bool inRecord_ = false;
    // The combined profile's end in a record (-1: not made yet), and where
    // the output record's first block starts (-1: not looked up yet).
    std::int32_t profileEnd_ = -1;
    std::int32_t firstBlock_ = -1;
    std::int32_t BlockStart(std::int32_t n) const;
    // The record's component whose own profile a component's profile is
    // computed into (-1: the profile), and that profile.
    std::int32_t recordComponent_ = -1;
    FloatArray& ComponentProfile() {
        return recordComponent_ >= 0 ? componentProfiles_[static_cast<std::size_t>(recordComponent_)] : profile_;
    }
    std::vector<float> levelMetres_;
    bool metresWhole_ = false;
    bool levelsRise_ = false;
    bool levelsApart_ = false;
    // Whether every depth is a whole number of metres (at most 2^24 either
    // way), and the depths as integers then.
    bool levelsWhole_ = false;
    std::vector<std::int32_t> levelOffsets_;
};
