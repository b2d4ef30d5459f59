#include "deconvolution/xWaveBasis.h"

#include "core/FileHelpers.h"
#include "core/xCommands.h"
#include "core/xException.h"
#include "core/xReport.h"
#include "core/xWorkerPool.h"
#include "rw/filepath.h"
#include "deconvolution/engine/xAofTau.h"
#include "deconvolution/engine/xWaveBasisTD.h"
#include "deconvolution/xTauRangeWin.h"
#include "graphs/xDecayGraphWin.h"
#include "graphs/xEigenGraphWin.h"
#include "numeric/xNumStr.h"
#include "shell/xPrsCont.h"
#include "shell/project/xProject.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xTRClasf.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

int EigenvectorsToShow = 4;

namespace {

// What a build on a worker thread tells: its progress notices and its
// messages, kept in order for the calling thread to pass on when it takes
// the build. A question (or a fatal report) cannot reach the user from
// there: the build is marked, and the calling thread makes it again itself
// in its turn, where the user is asked.
class BuildLog : public CBoss, public kst::ReportSink {
public:
    BOOLEAN DoCommand(long command, void* data) override {
        Event e;
        e.command = command;
        if (command == kFactoryRangeNotice || command == kFactoryStepNotice) {
            e.hasValue = data != nullptr;
            if (data) e.value = *static_cast<const std::int32_t*>(data);
        } else if (command == kFactoryItemNotice || command == kFactoryMessageNotice) {
            e.hasValue = data != nullptr;
            if (data) e.text = *static_cast<const RWCString*>(data);
        }
        events_.push_back(std::move(e));
        return TRUE;
    }
    void Post(kst::Severity severity, const std::string& text) override {
        Event e;
        e.report = true;
        e.severity = severity;
        e.text = text;
        events_.push_back(std::move(e));
    }
    [[noreturn]] void Fatal(const std::string& text) override {
        needsUser_ = true;
        throw std::runtime_error(text);
    }
    int Ask(const std::string&, const char*, const char*, const char*) override {
        needsUser_ = true;
        return 1;
    }
    bool NeedsUser() const { return needsUser_; }
    // The notices to owner and the messages to the program's sink, in order.
    void Replay(CBoss& owner) {
        for (Event& e : events_) {
            if (e.report) {
                kst::Report(e.severity, e.text.str());
                continue;
            }
            void* data = nullptr;
            if (e.hasValue)
                data = e.command == kFactoryItemNotice || e.command == kFactoryMessageNotice
                           ? static_cast<void*>(&e.text)
                           : static_cast<void*>(&e.value);
            owner.DoCommand(e.command, data);
        }
    }

private:
    struct Event {
        bool report = false;
        long command = 0;
        bool hasValue = false;
        std::int32_t value = 0;
        kst::Severity severity = kst::Severity::Error;
        RWCString text;
    };
    std::vector<Event> events_;
    bool needsUser_ = false;
};

} // namespace

// One component's build on a worker thread: its own computation, parameters
// and containers, and what it read of the parameters.
struct xWaveBasis::ComponentBuild {
    std::int32_t component = 100;
    xWavFields read;     // the parameters as the build found them
    xWavFields params;   // and as it left them
    FloatArray taus, primary, singular;
    FloatMatrix windows{1, 1}, coefficients{1, 1}, v{1, 1}, tauWeights{1, 1};
    BuildLog log;
    std::unique_ptr<xWaveBasisTD> computation;
    std::exception_ptr failure;

    // Whether the calling thread can take it for a build that finds the
    // parameters r: it ended, needed no answer and read what that build reads.
    bool Usable(const xWavFields& r) const {
        return !failure && !log.NeedsUser() && xWaveBasisTD::SameBuildParameters(read, r);
    }
};

xWaveBasis::xWaveBasis(CApplication* app, long id) : xObject(app, id) { init(); }

xWaveBasis::xWaveBasis(CApplication* app, long id, xProject& project) : xObject(app, id, project) { init(); }

void xWaveBasis::init() {
    for (auto& m : coefficients_) m = std::make_unique<FloatMatrix>(1, 1);
    for (auto& a : centres_) a = std::make_unique<FloatArray>();
    TakeParameters(new xWavParams);
    SetProcessDir("Basis Functions/");
}

xWaveBasis::~xWaveBasis() = default;

xWavRecord* xWaveBasis::GetWBParams() const {
    auto* container = dynamic_cast<xWavParams*>(GetParameters());
    return container ? container->GetWavRecord() : nullptr;
}

std::unique_ptr<xWaveBasisTD> xWaveBasis::MakeComputation(CBoss* owner) const {
    if (kind_ == 2) return std::make_unique<xWaveBasisFD>(owner);
    if (kind_ == 1) return std::make_unique<xWaveBasisTDExtraTaus>(owner);
    return std::make_unique<xWaveBasisTD>(owner);
}

void xWaveBasis::Attach(xWaveBasisTD& c, xEMDesc* d, xWavFields* r, FloatArray* taus, FloatMatrix* windows,
                        FloatArray* primary, FloatMatrix* v, FloatArray* singular, FloatMatrix* tauWeights) {
    c.SetDescriptor(d);
    c.SetParameters(r);
    c.SetStrippingAlgorithm(r->stripping);
    c.SetTaus(taus);
    c.SetWindows(windows);
    c.SetPrimaryFieldCoefficients(primary);
    c.SetVMatrix(v);
    c.SetSingularValues(singular);
    c.SetTauWeights(tauWeights);
}

short xWaveBasis::PrepareComputation(xEMDesc* d) {
    xWavRecord* r = GetWBParams();
    if (!d || !r) return 0;
    const int kind = d->IsFrequencyDomain() ? 2 : r->approximation != 0 ? 1 : 0;
    if (!computation_ || kind != kind_) {
        kind_ = kind;
        computation_ = MakeComputation(this);
    }
    Attach(*computation_, d, r, &taus_, &windows_, &primary_, &v_, &singular_, &tauWeights_);

    const xTRClasf counts = d->GetChannelCounts();
    std::int32_t n = 0;
    for (std::int32_t id = 101; id <= 109; ++id) {
        const std::int32_t k = counts.Entry(id);
        if (k != 0 && (n == 0 || k < n)) n = k;
    }
    if (r->numberOfTaus > n)
        kst::ReportNote("%s%s%s%s%s", "System detected number of taus greater than number of samples. ",
                        "Generally number of taus should not exceed number of samples/frequencies, ",
                        "unless you are going to use smoothing in DECONVOLUTION.",
                        "We advise you to decrease number of taus to ", xNumStr(static_cast<long>(n), "").data());
    return 1;
}

void xWaveBasis::PutComponent(xAofTau& aot, std::int32_t c, bool frequencyDomain, float toSeconds) {
    FloatMatrix windows = windows_;
    if (!frequencyDomain) windows *= toSeconds;
    aot.SetSamplingWindows(c, windows);
    aot.SetAmplitudeCoefficients(c, *coefficients_[c - 101]);
    aot.SetPrimaryFieldCoefficients(c, primary_);
}

void xWaveBasis::Execute(int) {
    xWavRecord* r = GetWBParams();
    xProject& project = GetProject();
    if (!r || !project.OpenDescriptor()) return;
    xEMDesc* desc = project.GetDescriptor();
    struct Release {
        xProject& p;
        ~Release() { p.ReleaseDescriptor(); }
    } release{project};

    const RWCString problem = r->Problem();
    if (!problem.isNull()) {
        ShowNoteOK(("xWaveBasis::Execute() The wave basis parameters cannot be used: " + problem +
                    " Please correct them and run the process again.")
                       .data());
        return;
    }
    // The project's lock for the whole run: a run of another program on
    // the same project is waited for, or this one writes nothing.
    xProjectLock lock;
    if (!lock.Take("Basis Functions")) return;
    xAofTau aot(desc->GetFileName(), desc->GetFileDate());
    DetachFromApplication(&aot);
    const RWCString name = r->outputName;
    aot.SetFile(name, &project.GetDirectory(), "AOT");
    // The name must be writable before anything is built; the file itself
    // is replaced only when every component is built.
    if (name.isNull() || !aot.OpenForReplace()) {
        ShowNoteOK(kst::Format("xWaveBasis::Execute() Cannot open %s file", name.data()).c_str());
        return;
    }
    aot.AbandonReplace();
    aot.SetFileType("AOT");
    aot.SetBasisType(r->approximation);
    if (!PrepareComputation(desc)) return;

    project.SetRunningProcessName("Basis Functions/");
    struct Running {
        xProject& p;
        ~Running() { p.SetRunningProcessName(""); }
    } running{project};
    xWaveBasisTD& wb = *computation_;
    const bool fd = desc->IsFrequencyDomain();
    const float toSeconds = TimeUnitFactor(r->timeUnit, "sec");
    xTRClasf components = desc->GetComponents();
    components.UpdateCount();
    built_.clear();
    workerBuilt_.clear();
    try {
        std::vector<std::int32_t> order;
        for (std::int32_t c = 100; components.NextComponent(c);) order.push_back(c);
        std::int32_t last = 100;
        bool first = true;
        // Component c: its own basis (the worker's build when there is one
        // this build can take) or the one built last, then its tables.
        auto walk = [&](std::int32_t c, ComponentBuild* build) {
            wb.SetComponent(c);
            wb.SetCoefficients(coefficients_[c - 101].get());
            if (first || wb.HasChanged()) {
                first = false;
                ShowProgress("Creating Wave Basis");
                if (build && build->component == c && build->Usable(*r))
                    TakeBuild(*build, c);
                else
                    wb.BuildWaveBasis();
                CloseProgress();
                FloatArray& centres = *centres_[c - 101];
                const int r0 = windows_.GetRowFirst();
                centres.ResizeBounds(windows_.GetColFirst(), windows_.GetColLast());
                for (int k = windows_.GetColFirst(); k <= windows_.GetColLast(); ++k)
                    centres(k) = fd ? windows_(r0, k) : (windows_(r0, k) + windows_(r0 + 1, k)) / 2;
                last = c;
                built_.push_back(c);
                if (r->showDisplay) {
                    ShowComponentGraphs(c);
                    CloseTauSelectionWindow();
                }
            } else {
                *centres_[c - 101] = *centres_[last - 101];
                *coefficients_[c - 101] = *coefficients_[last - 101];
                // The windows of the shared basis name every component.
                if (r->showDisplay) {
                    const RWCString name = xTRClasf::ComponentName(c);
                    for (long id : {kDecaysWindowId + last, kSVDWindowId + last})
                        if (auto* w = dynamic_cast<xPrintPreviewGraphWin*>(FindWindow(id)))
                            if (!w->GetTitle().contains(name)) SetWindowTitles(w, w->GetTitle() + ", " + name);
                }
            }
            PutComponent(aot, c, fd, toSeconds);
        };
        const int threads = kst::WorkerThreads();
        if (threads > 1 && order.size() > 1) {
            WalkWithWorkerBuilds(order, desc, threads, walk);
        } else {
            for (std::int32_t c : order) walk(c, nullptr);
        }
        FloatArray taus = taus_;
        taus *= toSeconds;
        aot.SetTaus(taus);
        // A file that cannot be written whole (a full disk) leaves the
        // previous one as it was; the user is told so.
        const bool existed = aot.FileExists();
        if (!aot.Store())
            kst::ReportError("xWaveBasis::Execute() Cannot write the basis functions file < %s >.%s",
                             kst::ResolvePath(aot.GetFullPath().str()).c_str(),
                             existed ? " The previous file is kept." : "");
    } catch (const xException& e) {
        CloseProgress();
        ShowNoteOK(e.GetMessage().data());
        CloseAll();
        SetLaunching(true);
    }
}

void xWaveBasis::WalkWithWorkerBuilds(const std::vector<std::int32_t>& order, xEMDesc* desc, int threads,
                                      const std::function<void(std::int32_t, ComponentBuild*)>& walk) {
    xWaveBasisTD& wb = *computation_;
    xWavRecord* r = GetWBParams();
    // The components expected to need a build of their own: the first, and
    // each whose input differs from the one built before it. Whether they
    // do is asked again in turn; this only chooses what the workers make.
    std::vector<std::int32_t> planned;
    for (std::int32_t c : order) {
        wb.SetComponent(c);
        if (planned.empty() || wb.HasChanged()) {
            planned.push_back(c);
            wb.LoadComponent();
        }
    }
    if (planned.size() < 2) {
        for (std::int32_t c : order) walk(c, nullptr);
        return;
    }
    std::vector<ComponentBuild> builds(planned.size());
    std::size_t at = 0;   // the next component of order to walk
    const auto units = static_cast<std::int64_t>(planned.size());
    // The parameters the next build is expected to find: those of the run,
    // then what the build before leaves in them.
    xWavFields expected = *r;
    // On the calling thread: the build's computation with copies of the
    // parameters and the tau weights (a build that does not choose its taus
    // leaves them as they are), and the input read from the descriptor.
    auto prepare = [&](std::int64_t u) {
        ComponentBuild& b = builds[static_cast<std::size_t>(u)];
        b.component = planned[static_cast<std::size_t>(u)];
        b.read = expected;
        b.params = expected;
        b.tauWeights = tauWeights_;
        b.computation = MakeComputation(&b.log);
        xWaveBasisTD& c = *b.computation;
        c.SetReportSink(&b.log);
        Attach(c, desc, &b.params, &b.taus, &b.windows, &b.primary, &b.v, &b.singular, &b.tauWeights);
        c.SetComponent(b.component);
        c.SetCoefficients(&b.coefficients);
        c.TakeInput();
        c.PassParameters(expected);
    };
    // On a worker: the build alone; its failure is kept for its turn.
    auto compute = [&](std::int64_t u, int) {
        ComponentBuild& b = builds[static_cast<std::size_t>(u)];
        try {
            b.computation->BuildFromInput();
        } catch (...) {
            b.failure = std::current_exception();
        }
    };
    // In component order: the components up to this build's, then the
    // build's own memory goes.
    auto deliver = [&](std::int64_t u) {
        ComponentBuild& b = builds[static_cast<std::size_t>(u)];
        while (at < order.size() && order[at] != b.component) walk(order[at++], nullptr);
        if (at < order.size()) walk(order[at++], &b);
        b.computation.reset();
        return true;
    };
    kst::RunOrdered(units, threads, static_cast<int>(units), prepare, compute, deliver, true);
    while (at < order.size()) walk(order[at++], nullptr);
}

void xWaveBasis::TakeBuild(ComponentBuild& b, std::int32_t c) {
    b.log.Replay(*this);
    taus_ = b.taus;
    windows_ = b.windows;
    primary_ = b.primary;
    v_ = b.v;
    singular_ = b.singular;
    tauWeights_ = b.tauWeights;
    *coefficients_[c - 101] = b.coefficients;
    static_cast<xWavFields&>(*GetWBParams()) = b.params;
    // What the build would have left for the next component to compare with.
    computation_->LoadComponent();
    workerBuilt_.push_back(c);
}

long xWaveBasis::EditParameters(int, int plane) {
    xPrsCont* container = GetParameters();
    if (!container) return 0;
    const std::int32_t result = container->EditParameters(plane);
    if (result == 1 || result == 4 || result == 5) {
        Execute(1);
    } else if (result == 2) {
        const xWavRecord* r = GetWBParams();
        if (auto* sender = dynamic_cast<xGraphWin*>(editSender_); sender && r && r->showDisplay)
            ShowComponentGraphs(sender->GetDataKind());
    }
    return result;
}

BOOLEAN xWaveBasis::DoCommand(long command, void* data) {
    xWavRecord* r = GetWBParams();
    switch (command) {
    case kManualCmd:
        if (!r) return TRUE;
        low_.SetValue(r->earlyTau);
        high_.SetValue(r->lateTau);
        {
            const std::int16_t automatic = r->automatic, show = r->showDisplay;
            r->automatic = 1;
            r->showDisplay = 0;
            Execute(1);
            r->automatic = automatic;
            r->showDisplay = show;
        }
        OpenTauSelectionWindow();
        r->earlyTau = low_.GetValue();
        r->lateTau = high_.GetValue();
        return TRUE;
    case kEditParametersCmd2:
        editSender_ = nullptr;
        for (CWindow* w : GetWindows())
            if (static_cast<void*>(static_cast<CBoss*>(w)) == data) editSender_ = w;
        EditParameters(2, 2);
        editSender_ = nullptr;
        return TRUE;
    case kOpenTauRangeCmd: OpenTauSelectionWindow(); return TRUE;
    case kAcceptRangeCmd:
        if (!r) return TRUE;
        r->earlyTau = low_.GetValue();
        r->lateTau = high_.GetValue();
        r->automatic = 0;
        Execute(1);
        if (xPrsCont* container = GetParameters()) container->SaveParameters();
        return TRUE;
    default: return xObject::DoCommand(command, data);
    }
}

// --- the windows ---------------------------------------------------------------------

namespace {

float TitleBarHeight() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_TITLE_HEIGHT)); }

} // namespace

void xWaveBasis::SetWindowTitles(xPrintPreviewGraphWin* w, const RWCString& title) {
    w->SetTitle(title);
    w->SetWindowTitle(title);
}

void xWaveBasis::AddManualButton(xPrintPreviewGraphWin* w) {
    w->AddTextLine("Tau Select", TRUE);
    w->AddButton(kManualCmd, "Manual", "Select range of TAUs manually", kManualCmd, TRUE);
}

xDecayGraphWin* xWaveBasis::OpenDecaysWindow(std::int32_t c) {
    xWavRecord* r = GetWBParams();
    if (!r || c < 101 || c > 109) return nullptr;
    auto* w = dynamic_cast<xDecayGraphWin*>(FindWindow(kDecaysWindowId + c));
    if (!w) {
        w = new xDecayGraphWin(this, CRect(0, TitleBarHeight(), 600, 400), "Wave Basis: Decays");
        SetWindowTitles(w, w->GetTitle() + "  " + xTRClasf::ComponentName(c));
        w->SetId(kDecaysWindowId + c);
        w->SetDataKind(c);
        w->SetSource(coefficients_[c - 101].get());
        w->SetXValues(centres_[c - 101].get());
        w->SetTaus(&taus_);
        AddManualButton(w);
    }
    xProject& project = GetProject();
    if (!project.OpenDescriptor()) return nullptr;
    const xEMDesc* d = project.GetDescriptor();
    w->SetFrequencyDomain(d->IsFrequencyDomain() ? 1 : 0);
    w->SetTotalOnly(r->total);
    w->SetHorizontalUnit(r->timeUnit);
    w->SetVerticalUnit(d->GetChannelLabel());
    project.ReleaseDescriptor();
    if (const xPrsParams* display = GetFileParams())
        w->SetIntervals(static_cast<float>(display->horizontalAnnotation),
                        static_cast<float>(display->verticalAnnotation));
    w->Plot();
    w->Invalidate();
    return w;
}

xEigenGraphWin* xWaveBasis::OpenSVDWindow(std::int32_t c) {
    xWavRecord* r = GetWBParams();
    if (!r || c < 101 || c > 109) return nullptr;
    EigenvectorsToShow = r->eigenvectors;
    auto* w = dynamic_cast<xEigenGraphWin*>(FindWindow(kSVDWindowId + c));
    if (!w) {
        w = new xEigenGraphWin(this, CRect(20, TitleBarHeight() + 20, 620, 420), "Wave Basis: SVD");
        SetWindowTitles(w, w->GetTitle() + "  " + xTRClasf::ComponentName(c));
        w->SetId(kSVDWindowId + c);
        w->SetDataKind(c);
        w->SetSource(&v_, &singular_);
        w->SetTaus(&taus_);
        w->SetCount(&EigenvectorsToShow);
        AddManualButton(w);
    }
    w->SetHorizontalUnit(r->timeUnit);
    w->Plot();
    w->Invalidate();
    return w;
}

void xWaveBasis::ShowComponentGraphs(std::int32_t c) {
    OpenDecaysWindow(c);
    OpenSVDWindow(c);
}

xTauRangeWin* xWaveBasis::OpenTauSelectionWindow() {
    xWavRecord* r = GetWBParams();
    if (!r) return nullptr;
    EigenvectorsToShow = r->eigenvectors;
    auto* w = dynamic_cast<xTauRangeWin*>(FindWindow(xSlideBarWin::kWindowId));
    // Weights of an automatic build are needed: without them there is no
    // range to choose from.
    if (tauWeights_.GetNCols() < 2 || singular_.GetLength() == 0) return w;
    if (!w) {
        w = new xTauRangeWin(this, CRect(20, TitleBarHeight() + 20, 620, 420), "Wave Basis: SVD");
        SetWindowTitles(w, "Manual TAU Selection <" + GetProject().GetName() + ">");
        w->SetSource(&tauWeights_, &singular_);
        w->SetParamArray(&taus_);
        w->SetEigenvectorCount(&EigenvectorsToShow);
        w->SetLowLimit(&low_);
        w->SetHighLimit(&high_);
    }
    w->SetUnits(r->timeUnit);
    try {
        w->BuildSlideBars();
    } catch (const xException& e) {
        xvt_dm_post_error("%s", e.GetMessage().data());
    }
    w->Invalidate();
    return w;
}

void xWaveBasis::CloseTauSelectionWindow() {
    if (CWindow* w = FindWindow(xSlideBarWin::kWindowId)) w->Close();
}
