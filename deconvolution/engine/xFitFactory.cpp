#include "deconvolution/engine/xFitFactory.h"

#include "core/xDoc.h"
#include "core/xReport.h"
#include "core/xWorkerPool.h"
#include "rw/filepath.h"
#include "deconvolution/engine/xAofTau.h"
#include "deconvolution/engine/xL1TauFitter.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "deconvolution/engine/xSVDTauFitter.h"
#include "surveydata/xMData.h"
#include "surveydata/xLineAhead.h"
#include "surveydata/xMLine.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <cstdio>
#include <fstream>

namespace {
constexpr std::int32_t kFirstId = 101;
constexpr std::int32_t kLastId = 109;
constexpr const char* kFirstRecordMessage = "Can't step backwards. This is the first record of the line.";
// Records per unit of a line's work on the worker threads (fewer towards
// the line's end, down to the least), and units under way per thread:
// enough work ahead that the workers need not wait for the writing thread
// on a busy machine, where it may wait milliseconds for a core.
constexpr std::int32_t kRecordsPerUnit = 32;
constexpr std::int32_t kLeastRecordsPerUnit = 4;
constexpr int kUnitsPerThread = 16;
// The bytes of a page of the output line on the worker threads: small
// enough that full pages are written while the line is under way, leaving
// its end only the last one to write.
constexpr int kWrittenPageBytes = 128 << 10;

void Append(std::string& s, const char* fmt, const char* name, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, name, n);
    s += buf;
}

// The per-record sums of the writing thread, written once and compiled for
// the base machine and for AVX2, whose wider vectors give every element the
// same operations, each rounded alone (no fused multiply-add).
[[gnu::always_inline]] inline void AddColumnsOn(double* __restrict sums, const float* __restrict v, int n) {
    for (int i = 0; i < n; ++i) sums[i] += v[i];
}
[[gnu::always_inline]] inline void RunningMeansOn(double* __restrict c, const float* __restrict r, int n, double k) {
    const double k1 = k + 1.0;
    for (int i = 0; i < n; ++i) c[i] = (c[i] * k + std::fabs(r[i])) / k1;
}
void AddColumnsBase(double* sums, const float* v, int n) { AddColumnsOn(sums, v, n); }
void RunningMeansBase(double* c, const float* r, int n, double k) { RunningMeansOn(c, r, n, k); }
#if defined(__x86_64__)
__attribute__((target("avx2"))) void AddColumnsAvx2(double* sums, const float* v, int n) { AddColumnsOn(sums, v, n); }
__attribute__((target("avx2"))) void RunningMeansAvx2(double* c, const float* r, int n, double k) {
    RunningMeansOn(c, r, n, k);
}
bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif
} // namespace

void xFitFactory::AddColumnSums(double* sums, const float* values, int n, bool wide) {
#if defined(__x86_64__)
    if (wide && HasAvx2()) {
        AddColumnsAvx2(sums, values, n);
        return;
    }
#endif
    (void)wide;
    AddColumnsBase(sums, values, n);
}

void xFitFactory::FoldRunningMeans(double* means, const float* residuals, int n, double index, bool wide) {
#if defined(__x86_64__)
    if (wide && HasAvx2()) {
        RunningMeansAvx2(means, residuals, n, index);
        return;
    }
#endif
    (void)wide;
    RunningMeansBase(means, residuals, n, index);
}

xFitFactory::xFitFactory() = default;
xFitFactory::xFitFactory(CBoss* owner) : xPrsFactory(owner) {}
xFitFactory::~xFitFactory() { EndLines(); }

void xFitFactory::SetTables(std::int32_t id, const Tables& tables) {
    tables_[id] = tables;
    ++settingsChanges_;
}

const xFitFactory::Tables* xFitFactory::GetTables(std::int32_t id) const {
    auto it = tables_.find(id);
    return it == tables_.end() ? nullptr : &it->second;
}

void xFitFactory::SetNormalization(std::int32_t code, std::int32_t conditioning) {
    normalization_ = code;
    conditioning_ = conditioning;
    ++settingsChanges_;
}

void xFitFactory::SetAofTau(const xAofTau& tables, std::int32_t normalization, std::int32_t conditioning) {
    SetNormalization(normalization, conditioning);
    xNormalizedAofTau normalized;
    normalized.Assign(tables);
    normalized.Normalize(normalization);
    tables_.clear();
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        const FloatMatrix* basis = normalized.GetAmplitudeCoefficients(id);
        if (!basis) continue;
        Tables t;
        t.basis = *basis;
        const int n = basis->GetNRows(), m = basis->GetNCols();
        t.primary = FloatArray(1, m);
        if (const FloatArray* p = normalized.GetPrimaryFieldCoefficients(id))
            for (int i = 0; i < std::min(m, p->GetLength()); ++i) t.primary.GetData()[i] = p->GetData()[i];
        // Factors of 0 (a normalisation the tables refuse) count as 1.
        t.factors = FloatArray(1, n);
        t.factors.Fill(1.0f);
        if (const FloatArray* f = normalized.GetNormalization(id))
            for (int j = 0; j < std::min(n, f->GetLength()); ++j)
                if (f->GetData()[j] != 0.0f && std::isfinite(f->GetData()[j])) t.factors.GetData()[j] = f->GetData()[j];
        t.primaryScale = normalized.GetComponentScale(id);
        tables_[id] = std::move(t);
    }
    ++settingsChanges_;
}

void xFitFactory::SetPrimaryFieldTerm(bool on, float subtractionScale) {
    primaryTerm_ = on;
    primarySubtraction_ = subtractionScale;
    ++settingsChanges_;
}

void xFitFactory::SetErrorWeighting(const xComponentMatrices& matrices, std::int32_t mode, float value) {
    if (std::fabs(value) < 1e-10f) value = 1e-10f;
    userMatrices_.Clear();
    userMatrices_ = matrices;
    weightingMode_ = mode;
    weightingValue_ = value;
    ++settingsChanges_;
}

void xFitFactory::SetConstraints(float smoothing, float tauRatio, float constraintValue, float constraintOffset) {
    smoothing_ = smoothing;
    tauRatio_ = tauRatio;
    constraintValue_ = constraintValue;
    constraintOffset_ = constraintOffset;
    ++settingsChanges_;
}

std::unique_ptr<xTauFitter> xFitFactory::MakeFitter(std::int32_t algorithm, std::int32_t component) {
    switch (algorithm) {
    case 2: return std::make_unique<xL1TauFitter>();
    case 16: return std::make_unique<xL1TauFitterPos>();
    case 32:
        if (xTRClasf::RxOrientation(component) == 3) return std::make_unique<xSVDTauFitter>();
        return std::make_unique<xPLSTauFitter>();
    case 128: return std::make_unique<xPLSTauFitter>();
    case 2048: return std::make_unique<xSVDTauFitter>();
    default: return nullptr;
    }
}

bool xFitFactory::CreateFitters() { return BuildFitters(true); }

bool xFitFactory::BuildFitters(bool warn) {
    ++settingsChanges_;
    if (!descriptor_) return false;
    weighting_.Clear();
    weighting_.Define(userMatrices_, weightingMode_, weightingValue_, descriptor_);
    fitters_.clear();
    plsFitters_.fill(nullptr);
    fitterWeights_.clear();
    const xTRClasf comps = descriptor_->GetComponents();
    kst::ReportOnce once;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        if (!comps.IsSet(id)) continue;
        const Tables* t = GetTables(id);
        if (!t) continue;
        std::unique_ptr<xTauFitter> f = MakeFitter(algorithm_, id);
        if (!f) continue;
        if (primaryTerm_) {
            f->SetPrimaryFieldTerm(true, primarySubtraction_);
            f->SetPrimaryField(t->primary);
        }
        f->SetReportErrors(false);
        f->SetTolerance(tolerance_ <= 1e-5f ? 1e-5f : tolerance_);
        f->SetConstraints(smoothing_, tauRatio_, constraintValue_, constraintOffset_);
        // The window weights: the first row of the component's matrix; a
        // user matrix that is missing or short gives weight 1 where it has
        // none.
        const int m = t->basis.GetNCols();
        FloatArray w(1, m);
        w.Fill(1.0f);
        FloatArray row;
        const bool have = weighting_.GetFirstRow(id, row);
        if (have)
            for (int i = 0; i < std::min(m, row.GetLength()); ++i) w.GetData()[i] = row.GetData()[i];
        if (warn && (!have || row.GetLength() < m) && weightingMode_ == xErrorWeighting::UserDefined)
            once.Warning(kst::Format("Error weighting: the user weights of %s do not cover its %d windows; "
                                     "weight 1 is used where they are missing.",
                                     xTRClasf::ComponentName(id).data(), m));
        fitterWeights_[id] = w;
        f->SetBasis(t->basis, fitterWeights_[id]);
        if (constraintValue_ == 0.0f && constraintOffset_ == 0.0f && !weighting_.IsDataDependent())
            f->BuildDesignMatrix();
        plsFitters_[static_cast<std::size_t>(id - kFirstId)] = dynamic_cast<xPLSTauFitter*>(f.get());
        fitters_[id] = std::move(f);
    }
    return true;
}

void xFitFactory::DeleteFitters() {
    EndLines();
    ++settingsChanges_;
    fitters_.clear();
    plsFitters_.fill(nullptr);
    current_ = nullptr;
    currentPls_ = nullptr;
    currentId_ = kNoComponent;
}

void xFitFactory::Notify(long command) {
    if (CBoss* owner = GetProcess()) owner->DoCommand(command, this);
}

void xFitFactory::ComputeComponentRanges(const xMLine& input) {
    spans_.Fill(0.0f);
    for (std::int32_t id = kFirstId; id <= kLastId; ++id)
        if (input_->HasComponent(id)) spans_(id) = input.GetComponentMax(id) - input.GetComponentMin(id);
}

bool xFitFactory::ProcessLine(xMLine& input, xMLine& output) {
    input_ = dynamic_cast<const xMData*>(input.GetMData());
    xMFile* out = output.GetMData();
    output_ = out;
    if (!descriptor_ || !input_ || !out) {
        kst::ReportError("xFITFactory is not initialized properly");
        SetState(Stop);
        return false;
    }
    ComputeComponentRanges(input);
    const int width = out->xMFile::GetRecordLength();
    const int threads = kst::WorkerThreads();
    const bool workers =
        threads > 1 && workersAllowed_ && monitor_ == kNoComponent && input.GetNRecords() > kRecordsPerUnit;
    // On the worker threads the line is written in smaller pages (the size
    // stays with the line for the next ones, so its buffer serves again).
    if (workers) output.SetPageSize(std::max(2, kWrittenPageBytes / std::max(1, width * 4)));
    output.Create(out->SeekToEnd(), width, 0, 0);
    output.SetState(1);
    output.SetLineNumber(input.GetLineNumber());

    const int inWidth = input.GetNCols();
    inputSum_.assign(static_cast<std::size_t>(inWidth), 0.0);
    averaged_ = 0;
    for (std::vector<double>& cum : cumulative_) cum.clear();
    // The components are looked up again for every line.
    plannedAt_ = ~std::uint64_t{0};
    const std::int32_t first = input.GetRowFirst();
    recordIndex_ = first;
    if (workers && first == output.GetRowFirst()) return ProcessLineOnWorkers(input, output, threads);
    EndLines();
    bool done = false;
    for (;;) {
        FloatArray* in = input.GetRowReadOnly(recordIndex_);
        if (!in) {
            done = true;
            break;
        }
        FloatArray* rec = nullptr;
        if (recordIndex_ >= output.GetRowFirst()) {
            while (output.GetRowLast() < recordIndex_) output.AppendRow(nullptr);
            rec = output.GetRow(recordIndex_);
        }
        if (!rec) {
            kst::ReportError("xFitFactory: Error in creating amp.record.");
            break;
        }
        // The input page may move when the output line pages: take the
        // record again after the output row is in place.
        in = input.GetRowReadOnly(recordIndex_);
        const float* iv = in->GetData();
        // Each column's own sum (one bound, so the columns go whole vectors
        // at a time).
        double* sums = inputSum_.data();
        AddColumnSums(sums, iv, std::min(inWidth, in->GetLength()));
        ++averaged_;
        ProcessRecord(*in, *rec, &output, false);
        if (!StepRecord(first)) break;
    }
    out->UpdateRanges(output);
    output.Flush();
    if (averaged_ > 0) WriteFitAverage(input.GetLineNumber());
    return done;
}

std::unique_ptr<xFitFactory> xFitFactory::MakeWorker() const {
    auto w = std::make_unique<xFitFactory>();
    w->descriptor_ = descriptor_;
    w->tables_ = tables_;
    w->normalization_ = normalization_;
    w->conditioning_ = conditioning_;
    w->algorithm_ = algorithm_;
    w->tolerance_ = tolerance_;
    w->primaryTerm_ = primaryTerm_;
    w->primarySubtraction_ = primarySubtraction_;
    w->smoothing_ = smoothing_;
    w->tauRatio_ = tauRatio_;
    w->constraintValue_ = constraintValue_;
    w->constraintOffset_ = constraintOffset_;
    w->userMatrices_ = userMatrices_;
    w->weightingMode_ = weightingMode_;
    w->weightingValue_ = weightingValue_;
    w->spans_ = spans_;
    w->input_ = input_;
    w->output_ = output_;
    w->BuildFitters(false);
    return w;
}

// A unit's records in and out, the component errors and residuals of each
// record for the notices and the cumulative misfit; its place in its line
// and the line's component ranges.
struct xFitFactory::LineUnits {
    struct Unit {
        std::int32_t count = 0;   // records read
        std::int32_t size = 0;    // records it was cut for
        std::int32_t base = 0;    // its first record's row
        float spans[9] = {};
        std::vector<float> in, out, errors, ratios, residuals;
        std::vector<std::size_t> residualsEnd;
    };
    std::vector<Unit> slots;
    int inWidth = 0, width = 0;
};

// The lines of a walk on the worker threads: the run is kept from one line
// to the next, and once every unit of the line being written is prepared,
// the two lines after it are read ahead in turn and their units prepared
// too, so that the workers go on computing while the line's last records
// are written, its page and header flushed, its average fitted and the
// next line read. The next call takes the units computed ahead when its
// line is the first one read ahead and nothing has changed since;
// otherwise the run ends and a new one starts.
struct xFitFactory::RunLine {
    std::vector<std::int32_t> starts;   // the units' first records, then the records
    std::int64_t prepared = 0;          // its units prepared
    bool ends = false;                  // a record the line could not give
    float spans[9] = {};
    std::int64_t Units() const { return static_cast<std::int64_t>(starts.size()) - 1; }
};

struct xFitFactory::LineRun {
    using Line = RunLine;
    struct Worker {
        xFitFactory* factory = nullptr;
    };
    std::vector<LineUnits::Unit>* slots = nullptr;
    std::vector<Worker> workers;
    int threads = 0, ahead = 0, inWidth = 0, width = 0;
    const xMData* input = nullptr;
    const xMFile* output = nullptr;
    bool ratios = false;
    Line current;
    LinesReadAhead<Line> linesAhead;   // the lines after it, when the workers take them
    std::unique_ptr<kst::OrderedRun> run;
};

void xFitFactory::EndLines() {
    if (!lineRun_) return;
    lineRun_->run.reset();
    lineRun_.reset();
}

void xFitFactory::StartLines(int threads, int inWidth, int width) {
    EndLines();
    auto r = std::make_unique<LineRun>();
    r->threads = threads;
    r->ahead = threads * kUnitsPerThread;
    r->inWidth = inWidth;
    r->width = width;
    r->input = input_;
    r->output = output_;
    r->ratios = constraintValue_ != 0.0f || primaryTerm_ || constraintOffset_ != 0.0f;
    using Unit = LineUnits::Unit;
    r->slots = &kst::KeepLineUnits(lineUnits_, inWidth, width, static_cast<std::size_t>(r->ahead), [&](Unit& u) {
        u.in.assign(static_cast<std::size_t>(kRecordsPerUnit) * inWidth, 0.0f);
        u.out.assign(static_cast<std::size_t>(kRecordsPerUnit) * width, 0.0f);
        u.errors.assign(static_cast<std::size_t>(kRecordsPerUnit) * 9, 0.0f);
        u.ratios.assign(static_cast<std::size_t>(kRecordsPerUnit) * 9, 0.0f);
        u.residualsEnd.assign(kRecordsPerUnit, 0);
    });
    // The copies are made here, before any worker runs (making the fitters
    // asks the descriptor, which is not to be asked from two threads), and
    // kept for the next runs while the settings stay.
    if (copiesMadeAt_ != settingsChanges_ || copiesAlgorithm_ != algorithm_) {
        workerCopies_.clear();
        copiesMadeAt_ = settingsChanges_;
        copiesAlgorithm_ = algorithm_;
    }
    while (workerCopies_.size() < static_cast<std::size_t>(threads)) workerCopies_.push_back(MakeWorker());
    r->workers.resize(static_cast<std::size_t>(threads));
    for (std::size_t k = 0; k < r->workers.size(); ++k) {
        LineRun::Worker& w = r->workers[k];
        w.factory = workerCopies_[k].get();
        w.factory->input_ = input_;
        w.factory->output_ = output_;
        w.factory->plannedAt_ = ~std::uint64_t{0};
    }
    LineRun* run = r.get();
    auto compute = [run](std::int64_t n, int worker) {
        const int inWidth = run->inWidth, width = run->width;
        Unit& u = (*run->slots)[static_cast<std::size_t>(n % run->ahead)];
        xFitFactory& f = *run->workers[static_cast<std::size_t>(worker)].factory;
        std::copy_n(u.spans, 9, &f.spans_(kFirstId));
        u.residuals.clear();
        f.residuals_ = &u.residuals;
        for (std::int32_t k = 0; k < u.count; ++k) {
            // The record is fitted from and into the unit's own buffers.
            const FloatArray in(u.in.data() + static_cast<std::size_t>(k) * inWidth, 0, inWidth - 1);
            FloatArray out(u.out.data() + static_cast<std::size_t>(k) * width, 0, width - 1);
            out.Fill(0.0f);
            f.recordIndex_ = u.base + k;
            f.imageRatios_ = u.ratios.data() + static_cast<std::size_t>(k) * 9;
            f.ProcessRecord(in, out, nullptr, false);
            std::copy_n(&f.componentErrors_(0, kFirstId), 9, u.errors.data() + static_cast<std::size_t>(k) * 9);
            u.residualsEnd[static_cast<std::size_t>(k)] = u.residuals.size();
        }
        f.residuals_ = nullptr;
        f.imageRatios_ = nullptr;
    };
    r->run = std::make_unique<kst::OrderedRun>(threads, r->ahead, compute, true);
    lineRun_ = std::move(r);
}

void xFitFactory::StartLine(RunLine& line, const xMLine& rows) const {
    line.starts = kst::CutLineIntoUnits(rows.GetNRecords(), lineRun_->threads, kRecordsPerUnit, kLeastRecordsPerUnit);
    line.prepared = 0;
    line.ends = false;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id)
        line.spans[id - kFirstId] =
            input_->HasComponent(id) ? rows.GetComponentMax(id) - rows.GetComponentMin(id) : 0.0f;
}

void xFitFactory::PrepareUnit(RunLine& line, xMLine& rows) {
    LineRun& r = *lineRun_;
    const int inWidth = r.inWidth;
    LineUnits::Unit& u = (*r.slots)[static_cast<std::size_t>(r.run->Prepared() % r.ahead)];
    const auto n = static_cast<std::size_t>(line.prepared);
    u.count = 0;
    u.base = rows.GetRowFirst() + line.starts[n];
    u.size = line.starts[n + 1] - line.starts[n];
    std::copy_n(line.spans, 9, u.spans);
    for (std::int32_t k = 0; !line.ends && k < u.size; ++k) {
        const FloatArray* row = rows.GetRowReadOnly(u.base + k);
        if (!row) {
            line.ends = true;
            break;
        }
        // The record's values, then zeros past its end.
        float* dst = u.in.data() + static_cast<std::size_t>(k) * inWidth;
        const int have = std::clamp(row->GetLength(), 0, inWidth);
        std::copy_n(row->GetData(), have, dst);
        std::fill(dst + have, dst + inWidth, 0.0f);
        // Only a fit with the primary-field term or a constraint reads the
        // image ratios.
        if (r.ratios) {
            std::fill_n(u.ratios.data() + static_cast<std::size_t>(k) * 9, 9, 0.0f);
            for (std::int32_t id = kFirstId; id <= kLastId; ++id)
                if (input_->HasComponent(id) && fitters_.count(id))
                    u.ratios[static_cast<std::size_t>(k) * 9 + static_cast<std::size_t>(id - kFirstId)] =
                        ComputeImageRatio(*row, id);
        }
        ++u.count;
    }
    ++line.prepared;
    r.run->Publish();
}

void xFitFactory::PrepareAhead(xMLine& input) {
    LineRun& r = *lineRun_;
    PrepareLinesAhead(
        *r.run, r.current, r.linesAhead, input,
        [](const xMLine& line) { return line.GetNRecords() > kRecordsPerUnit; },
        [this](RunLine& line, const xMLine& rows) { StartLine(line, rows); },
        [this](RunLine& line, xMLine& rows) { PrepareUnit(line, rows); });
}

bool xFitFactory::ProcessLineOnWorkers(xMLine& input, xMLine& output, int threads) {
    xMFile* out = output.GetMData();
    const int width = out->xMFile::GetRecordLength();
    const int inWidth = input.GetNCols();
    // The line read ahead, its units under way, when nothing has changed
    // since; else a run of its own.
    LineRun* kept = lineRun_.get();
    if (kept && kept->linesAhead[0].line.IsAt(input) && kept->threads == threads && kept->input == input_ &&
        kept->output == output_ && kept->inWidth == inWidth && kept->width == width &&
        copiesMadeAt_ == settingsChanges_ && copiesAlgorithm_ == algorithm_) {
        MoveToLineAhead(kept->current, kept->linesAhead);
    } else {
        StartLines(threads, inWidth, width);
        StartLine(lineRun_->current, input);
    }
    LineRun& r = *lineRun_;
    using Unit = LineUnits::Unit;
    std::vector<Unit>& slots = *r.slots;
    bool done = false;
    bool broke = false;
    // Each component's window count, for the running misfit (-1: no
    // fitter), looked up again if the fitters change.
    std::int32_t windows[9];
    std::uint64_t windowsAt = ~settingsChanges_;
    auto deliver = [&](const Unit& u) {
        std::size_t from = 0;
        for (std::int32_t k = 0; k < u.count; ++k) {
            if (windowsAt != settingsChanges_) {
                windowsAt = settingsChanges_;
                std::fill_n(windows, 9, -1);
                for (const auto& [id, fitter] : fitters_)
                    if (id >= kFirstId && id <= kLastId) windows[id - kFirstId] = fitter->GetNumberOfWindows();
            }
            const float* ov = u.out.data() + static_cast<std::size_t>(k) * width;
            FloatArray* rec = nullptr;
            if (output.GetRowLast() + 1 == recordIndex_) {
                // The record is appended straight from the unit's buffer.
                const FloatArray view(const_cast<float*>(ov), 0, width - 1);
                output.AppendRow(&view);
                rec = output.GetRow(recordIndex_);
            } else {
                while (output.GetRowLast() < recordIndex_) output.AppendRow(nullptr);
                rec = output.GetRow(recordIndex_);
                if (rec) std::copy_n(ov, width, rec->GetData());
            }
            if (!rec) {
                kst::ReportError("xFitFactory: Error in creating amp.record.");
                broke = true;
                return false;
            }
            const float* iv = u.in.data() + static_cast<std::size_t>(k) * inWidth;
            // Each column's own sum (one bound, so the columns go whole
            // vectors at a time).
            AddColumnSums(inputSum_.data(), iv, inWidth);
            ++averaged_;
            // What the record's fit leaves in the factory for its notice
            // and the line's cumulative misfit.
            currentFid_ = iv[0];
            std::copy_n(u.errors.data() + static_cast<std::size_t>(k) * 9, 9, &componentErrors_(0, kFirstId));
            const std::size_t to = u.residualsEnd[static_cast<std::size_t>(k)];
            const double index = std::max(0, recordIndex_);
            for (std::size_t at = from; at < to;) {
                const auto id = static_cast<std::int32_t>(u.residuals[at++]);
                const int m = id >= kFirstId && id <= kLastId ? windows[id - kFirstId] : -1;
                if (m < 0) break;
                std::vector<double>& cum = cumulative_[static_cast<std::size_t>(id - kFirstId)];
                if (static_cast<int>(cum.size()) != m + 1) cum.assign(static_cast<std::size_t>(m) + 1, 0.0);
                // Each window's running mean on its own (one bound, so the
                // windows go whole vectors at a time).
                const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(m), to - at));
                double* c = cum.data() + 1;
                const float* r = u.residuals.data() + at;
                FoldRunningMeans(c, r, n, index);
                at += static_cast<std::size_t>(n);
            }
            from = to;
            Notify(kRecordDoneNotice);
            output.UpdateRanges(*rec);
            PumpEvents(false);
            if (IsSet(Stop)) {
                broke = true;
                return false;
            }
            if (IsSet(Pause)) {
                // Without a monitor there is no record to step to: a pause
                // holds the run until it goes on.
                WaitWhilePaused();
                ClearState(StepForward | StepBack | Repeat);
                if (IsSet(Stop)) {
                    broke = true;
                    return false;
                }
            }
            ++recordIndex_;
            std::int32_t one = 1;
            NotifyStep(&one);
        }
        if (u.count < u.size) {
            done = true;
            return false;
        }
        return true;
    };
    bool whole = true;
    try {
        for (std::int64_t n = 0; whole && n < r.current.Units(); ++n) {
            PrepareAhead(input);
            const std::int64_t unit = r.run->Next();
            r.run->Take();
            whole = deliver(slots[static_cast<std::size_t>(unit % r.ahead)]);
        }
    } catch (...) {
        EndLines();
        throw;
    }
    if (whole) done = true;
    if (broke) done = false;
    // The run stays for the line read ahead only.
    if (!whole || !r.linesAhead[0].line.Line()) EndLines();
    out->UpdateRanges(output);
    output.Flush();
    if (averaged_ > 0) WriteFitAverage(input.GetLineNumber());
    return done;
}

void xFitFactory::PlanComponents() {
    plannedCount_ = 0;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        if (!input_->HasComponent(id)) continue;
        auto it = fitters_.find(id);
        if (it == fitters_.end()) continue;
        Planned& p = planned_[static_cast<std::size_t>(plannedCount_++)];
        p.id = id;
        p.fitter = it->second.get();
        p.pls = plsFitters_[static_cast<std::size_t>(id - kFirstId)];
        if (p.pls != p.fitter) p.pls = dynamic_cast<xPLSTauFitter*>(p.fitter);
        p.tables = &tables_[id];
        p.inFirst = input_->GetFirstChannel(id);
        p.outFirst = output_ ? static_cast<const xMData*>(output_)->GetFirstChannel(id) : 0;
    }
    plannedAt_ = settingsChanges_;
    plannedInput_ = input_;
    plannedOutput_ = output_;
}

void xFitFactory::ProcessRecord(const FloatArray& in, FloatArray& out, xMLine* outLine, bool average) {
    currentFid_ = in.GetData()[0];
    const int standard = input_->GetNumberOfStandardItems();
    std::copy_n(in.GetData(), standard, out.GetData());
    if (plannedAt_ != settingsChanges_ || plannedInput_ != input_ || plannedOutput_ != output_) PlanComponents();
    float* errors = &componentErrors_(0, kFirstId);
    double sum = 0.0;
    int count = 0;
    const Planned* next = planned_.data();
    const Planned* const end = next + plannedCount_;
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        errors[id - kFirstId] = 0.0f;
        if (next == end || next->id != id) continue;
        const Planned& p = *next++;
        SelectFitter(p);
        const float e = FitComponent(in, out, p, average);
        errors[id - kFirstId] = e;
        sum += e;
        ++count;
    }
    out.GetData()[6] = static_cast<float>(sum / (count + 1e-6));
    if (!average) {
        Notify(kRecordDoneNotice);
        if (outLine) outLine->UpdateRanges(out);
    }
}

void xFitFactory::SelectFitter(const Planned& p) {
    current_ = p.fitter;
    currentId_ = p.id;
    currentPls_ = p.pls;
    const int n = current_->GetNumberOfTaus() + (primaryTerm_ ? 1 : 0);
    const int m = current_->GetNumberOfWindows();
    if (amplitudes_.GetFirst() != 1 || amplitudes_.GetLength() != n) amplitudes_.ResizeBounds(1, n);
    if (work_.GetRowFirst() != 0 || work_.GetNRows() != 4 || work_.GetColFirst() != 1 || work_.GetNCols() != m)
        work_.ResizeBounds(0, 3, 1, m);
    work_.Fill(0.0f);
    if (!dataRow_ || dataRow_->GetData() != &work_(0, 1) || dataRow_->GetLength() != m) {
        dataRow_ = std::make_unique<FloatArray>(&work_(0, 1), 1, m);
        fittedRow_ = std::make_unique<FloatArray>(&work_(1, 1), 1, m);
    }
}

float xFitFactory::FitComponent(const FloatArray& in, FloatArray& out, const Planned& p, bool average) {
    const std::int32_t id = p.id;
    LoadData(in, p);
    NormalizeData();
    const int m = current_->GetNumberOfWindows();
    const float* data = &work_(0, 1);
    bool finite = true;
    for (int i = 0; i < m; ++i)
        if (!std::isfinite(data[i])) finite = false;
    if (finite) {
        PrepareFitter(in, p);
    } else {
        // No solver on values that are not numbers: zero amplitudes.
        amplitudes_.Fill(0.0f);
    }
    if (finite) {
        current_->GetFittedData(*fittedRow_);
        // The positive least-squares fitter may have fitted the negated
        // data: its fit of the data as measured is the negated fit.
        if (currentPls_ && currentPls_->NegatedSolutionKept()) {
            float* fitted = &work_(1, 1);
            for (int i = 0; i < m; ++i) fitted[i] = -fitted[i];
        }
    } else {
        fittedRow_->Fill(0.0f);
    }
    currentError_ = finite ? ComputeError() : 0.0f;
    StoreResults(out, p);
    if (average) {
        auto& rows = averageRows_[id];
        rows.first.assign(&work_(0, 1), &work_(0, 1) + m);
        rows.second.assign(&work_(1, 1), &work_(1, 1) + m);
    } else if (id == monitor_) {
        Notify(kComponentFittedNotice);
    }
    return currentError_;
}

void xFitFactory::LoadData(const FloatArray& in, const Planned& p) {
    const int m = current_->GetNumberOfWindows();
    const int c = p.inFirst;
    // Channels past the record's end read as 0.
    const float* iv = in.GetData() - in.GetFirst();
    const int lo = std::max(c, in.GetFirst()), hi = std::min(c + m - 1, in.GetLast());
    float* d = &work_(0, 1);
    if (lo == c && hi == c + m - 1) {
        std::copy_n(iv + c, m, d);
    } else {
        for (int i = 0; i < m; ++i) {
            const int col = c + i;
            d[i] = col >= lo && col <= hi ? iv[col] : 0.0f;
        }
    }
    double sum = 0.0;
    float mx = -3.4e38f;
    for (int i = 0; i < m; ++i) {
        sum += d[i];
        mx = std::max(mx, d[i]);
    }
    dataSign_ = sum < 0.0 ? -1.0f : 1.0f;
    const float span = spans_(p.id);
    level_ = span == 0.0f ? 100.0f : 100.0f * mx / span;
}

void xFitFactory::NormalizeData() {
    const int m = current_->GetNumberOfWindows();
    float* d = &work_(0, 1);
    float s = 1.0f;
    if (normalization_ == 1 || normalization_ == 3 || normalization_ == 2) {
        if (normalization_ == 3) dataSign_ = 1.0f;
        if (normalization_ == 2) {
            s = std::fabs(d[0]);
        } else {
            float lo = d[0], hi = d[0];
            for (int i = 1; i < m; ++i) {
                lo = std::min(lo, d[i]);
                hi = std::max(hi, d[i]);
            }
            s = std::fabs(lo) >= std::fabs(hi) ? std::fabs(lo) : std::fabs(hi);
        }
        if (s != 0.0f && std::isfinite(s)) {
            for (int i = 0; i < m; ++i) d[i] /= s;
        } else if (s == 0.0f) {
            s = 1.0f;
        }
    }
    // Any other code leaves the data unscaled: a scale of 1, so the
    // amplitudes are not divided by 0.
    dataScale_ = s;
}

float xFitFactory::ComputeImageRatio(const FloatArray& in, std::int32_t id) {
    if (!descriptor_) return 0.0f;
    const float x = descriptor_->GetRxOffsetX(id), y = descriptor_->GetRxOffsetY(id),
                z = descriptor_->GetRxOffsetZ(id);
    const float altitude = in.IsValidIndex(in.GetFirst() + 4) ? in(in.GetFirst() + 4) : 0.0f;
    if (!descriptor_->PrimaryField(id, x, y, z - 2.0f * altitude, field1_)) return 0.0f;
    if (!descriptor_->PrimaryField(id, x, y, z, field2_)) return 0.0f;
    const int k = xTRClasf::RxOrientation(id);
    const float* f2 = field2_.GetData();
    const float len = std::sqrt(f2[0] * f2[0] + f2[1] * f2[1] + f2[2] * f2[2]);
    if (len == 0.0f || k < 1 || k > 3) return 0.0f;
    return field1_.GetData()[k - 1] / len;
}

void xFitFactory::PrepareFitter(const FloatArray& in, const Planned& p) {
    const std::int32_t id = p.id;
    const Tables& t = *p.tables;
    bool rebuild = false;
    if (weighting_.IsDataDependent()) {
        weighting_.MakeRecordWeights(*dataRow_, 1.0f, 1.0f, recordWeights_);
        current_->SetWeights(recordWeights_);
        current_->WeightBasis(t.basis);
        rebuild = true;
    }
    if (constraintValue_ != 0.0f || primaryTerm_ || constraintOffset_ != 0.0f) {
        current_->SetImageRatio(imageRatios_ ? imageRatios_[id - kFirstId] : ComputeImageRatio(in, id));
        current_->SetScaling(dataScale_, t.primaryScale, &t.factors);
        if (constraintValue_ != 0.0f || constraintOffset_ != 0.0f) rebuild = true;
    }
    if (rebuild) current_->BuildDesignMatrix();
    current_->SetData(*dataRow_);
    current_->Fit(amplitudes_);
}

float xFitFactory::ComputeError() {
    // The residual of the fitted decay (weights and primary-field term as
    // fitted) against the data it was fitted to.
    const int m = current_->GetNumberOfWindows();
    float* data = &work_(0, 1);
    float* fitted = &work_(1, 1);
    float* residual = &work_(2, 1);
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
        const float r = fitted[i] - data[i];
        residual[i] = r;
        sum += std::fabs(r);
    }
    if (residuals_) {
        // A worker's residuals go to the writing thread, which keeps the
        // line's running means in record order.
        residuals_->push_back(static_cast<float>(currentId_));
        residuals_->insert(residuals_->end(), residual, residual + m);
        return static_cast<float>(sum / m);
    }
    std::vector<double>& cum = cumulative_[static_cast<std::size_t>(currentId_ - kFirstId)];
    if (static_cast<int>(cum.size()) != m + 1) cum.assign(static_cast<std::size_t>(m) + 1, 0.0);
    const double k = std::max(0, recordIndex_);
    float* mean = &work_(3, 1);
    double* c = cum.data() + 1;
    // Each window's running mean of the absolute residual (independent
    // windows, so the divisions run side by side).
    FoldRunningMeans(c, residual, m, k);
    for (int i = 0; i < m; ++i) mean[i] = static_cast<float>(c[i]);
    return static_cast<float>(sum / m);
}

void xFitFactory::StoreResults(FloatArray& out, const Planned& p) {
    const Tables& t = *p.tables;
    const int c = p.outFirst;
    if (c < 2) return;
    const int n = current_->GetNumberOfTaus();
    const int m = current_->GetNumberOfWindows();
    const float s = dataScale_;
    const float rho = current_->GetImageRatio();
    // The sign of a negative decay: only the positive least-squares fitter
    // fits the negated data; the others return signed amplitudes already.
    float sigma = 1.0f;
    if (currentPls_ && currentPls_->NegatedSolutionKept() && normalization_ != 3) sigma = -1.0f;
    float d = 1.0f, q = 1.0f, f = 0.0f;
    if (primaryTerm_) {
        d = amplitudes_(n + 1);
        q = s != 0.0f ? t.primaryScale / s : 0.0f;
        f = (rho != 0.0f && q != 0.0f) ? d / q / rho : 0.0f;
    }
    float* o = out.GetData() - out.GetFirst();
    o[c - 1] = f;
    const bool fd = descriptor_ && descriptor_->IsFrequencyDomain();
    float e = rho != 0.0f ? work_(1, fd ? m : 1) / rho : 0.0f;
    if (e < -30000.0f) e = 0.0f;
    o[c - 2] = e;
    const float* factors = t.factors.GetData();
    const float* a = amplitudes_.GetData() - amplitudes_.GetFirst() + 1;
    // Each tau's amplitude on its own (so the taus go whole vectors at a
    // time), then their sum in tau order.
    float* v = o + c;
    const int withFactor = std::min(n, t.factors.GetLength());
    for (int j = 0; j < withFactor; ++j) v[j] = a[j] / ((factors[j] != 0.0f ? factors[j] : 1.0f) / s) * sigma;
    for (int j = std::max(withFactor, 0); j < n; ++j) v[j] = a[j] / (1.0f / s) * sigma;
    double total = 0.0;
    for (int j = 0; j < n; ++j) total += v[j];
    if (primaryTerm_ && primarySubtraction_ == 0.0f && total != 0.0 && q != 0.0f) {
        const double div = d / q / total + 1.0;
        if (div != 0.0)
            for (int j = 1; j <= n; ++j) o[c + j - 1] = static_cast<float>(o[c + j - 1] / div);
    }
}

bool xFitFactory::StepRecord(std::int32_t firstRow) {
    PumpEvents(false);
    if (IsSet(Stop)) return false;
    auto forward = [&]() {
        ++recordIndex_;
        std::int32_t one = 1;
        NotifyStep(&one);
        return true;
    };
    if (IsSet(Repeat)) {
        ClearState(Repeat);
        return true;
    }
    if (!IsSet(Pause)) return forward();
    WaitWhilePaused();
    if (IsSet(StepForward)) {
        ClearState(StepForward);
        return forward();
    }
    if (IsSet(StepBack)) {
        ClearState(StepBack);
        --recordIndex_;
        std::int32_t back = -1;
        NotifyStep(&back);
        if (recordIndex_ <= firstRow) {
            recordIndex_ = firstRow;
            kst::ReportMessage("%s", kFirstRecordMessage);
        }
        return true;
    }
    if (IsSet(Repeat)) {
        ClearState(Repeat);
        return true;
    }
    return forward();
}

void xFitFactory::WriteFitAverage(std::int32_t lineNumber) {
    const int inWidth = static_cast<int>(inputSum_.size());
    if (averageIn_.GetFirst() != 0 || averageIn_.GetLength() != inWidth) averageIn_.ResizeBounds(0, inWidth - 1);
    for (int k = 0; k < inWidth; ++k) averageIn_(k) = static_cast<float>(inputSum_[k] / averaged_);
    const int outWidth = output_->xMFile::GetRecordLength();
    if (averageOut_.GetFirst() != 0 || averageOut_.GetLength() != outWidth) averageOut_.ResizeBounds(0, outWidth - 1);
    averageOut_.Fill(0.0f);
    averageRows_.clear();
    const std::int32_t keepIndex = recordIndex_;
    ProcessRecord(averageIn_, averageOut_, nullptr, true);
    recordIndex_ = keepIndex;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%13d", lineNumber);
    std::string data = buf, fit = "             ";
    for (const auto& [id, rows] : averageRows_) {
        for (float v : rows.first) AppendReportNumber(data, v);
        for (float v : rows.second) AppendReportNumber(fit, v);
    }
    reportLines_ += data + "\n" + fit + "\n";
    if (reportPath_.empty()) return;
    const std::string path = kst::ResolvePath(reportPath_);
    if (!std::exchange(reportStarted_, true)) {
        std::ifstream in(path, std::ios::binary);
        reportBase_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string whole = reportBase_ + reportLines_;
    if (!WriteFileReplacing(path, whole.data(), whole.size()))
        kst::ReportError("%s: %s", path.c_str(), errno ? std::strerror(errno) : "write failed");
}

void xFitFactory::AppendReportNumber(std::string& s, float v) {
    // std::to_chars gives printf's digits (and its "nan", "-nan", "inf"),
    // several times faster; right-aligned in 13 characters as "%13.4e".
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::scientific, 4);
    const auto n = static_cast<std::size_t>(r.ptr - buf);
    if (n < 13) s.append(13 - n, ' ');
    s.append(buf, n);
}

std::string xFitFactory::FitAverageHeader(const xMData& bin, xEMDesc& descriptor) {
    std::string first = "         line", second = "             ";
    const bool fd = descriptor.IsFrequencyDomain();
    for (std::int32_t id = kFirstId; id <= kLastId; ++id) {
        if (!bin.HasComponent(id)) continue;
        const RWCString name = xTRClasf::ComponentName(id);
        const int n = descriptor.GetNumberOfChannels(id);
        auto columns = [&](const char* a, const char* f) {
            for (int k = 1; k <= n; ++k) Append(first, a, name.data(), k);
            for (int k = 1; k <= n; ++k) Append(second, f, name.data(), k);
        };
        if (fd) {
            columns("   AI(%s)%2d", "   FI(%s)%2d");
            columns("   AQ(%s)%2d", "   FQ(%s)%2d");
            if (bin.GetVersion() > 13) columns("   AT(%s)%2d", "   FT(%s)%2d");
        } else {
            columns("    A(%s)%2d", "    F(%s)%2d");
        }
    }
    return first + "\n" + second + "\n";
}
