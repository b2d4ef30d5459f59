// The wave-basis process (702, "Basis Func"): builds the basis functions
// of every component of the project's descriptor and writes them into the
// project's .AOT file. Components whose waveform, windows and tau
// parameters equal those of the component built last share its basis.
//
// The builds of components that need their own basis are made on the
// worker threads (KESTRANE_THREADS, Kestrane.INI's Threads) beside each
// other, each by a computation of its own on copies of what it reads; the
// calling thread takes them in component order as one thread makes them,
// with their progress and messages, and makes again itself any build that
// read other parameters than its turn gives it, asked the user something
// or failed, so that questions and errors come as with one thread.
//
// The .AOT is written only after every component was built, through a
// temporary file renamed over the old one: a build that fails leaves the
// old file as it was. The computation is made again when the kind that the
// descriptor and the parameters call for (frequency domain, exponential,
// ThinSheet or HalfSpace) is not the kind of the one there is.
#pragma once

#include "deconvolution/xWavParams.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "shell/project/xObject.h"
#include "ui/xFloatNotifier.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CWindow;
class xDecayGraphWin;
class xEigenGraphWin;
class xEMDesc;
class xPrintPreviewGraphWin;
class xTauRangeWin;
class xWaveBasisTD;

// The number of eigenvectors the SVD window draws.
extern int EigenvectorsToShow;

class xWaveBasis : public xObject {
public:
    // Commands of the process's windows.
    static constexpr long kManualCmd = 100;
    static constexpr long kAcceptRangeCmd = 670;
    // Window ids: the decays and eigenvectors of component c are 2050 + c
    // and 2060 + c.
    static constexpr long kDecaysWindowId = 2050;
    static constexpr long kSVDWindowId = 2060;

    explicit xWaveBasis(CApplication* app, long id = 702);
    xWaveBasis(CApplication* app, long id, xProject& project);
    ~xWaveBasis() override;

    void Execute(int flag) override;
    long EditParameters(int flag, int plane) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    // Makes the computation the descriptor and parameters call for (when
    // there is none, or one of another kind), attaches the containers and
    // notes a count of taus beyond the smallest count of channels; 0 when
    // there is no descriptor.
    short PrepareComputation(xEMDesc* descriptor);
    xWavRecord* GetWBParams() const;
    xWaveBasisTD* GetComputation() const { return computation_.get(); }

    // The tables of the last build.
    const FloatMatrix& GetCoefficientTable(std::int32_t id) const { return *coefficients_[id - 101]; }
    const FloatArray& GetWindowCentres(std::int32_t id) const { return *centres_[id - 101]; }
    const FloatArray& GetTaus() const { return taus_; }
    const FloatMatrix& GetTauWeights() const { return tauWeights_; }
    // The components built by the last Execute, in order (the others took
    // the basis of the one built before them).
    const std::vector<std::int32_t>& GetBuiltComponents() const { return built_; }
    // Those of them whose build a worker thread made.
    const std::vector<std::int32_t>& GetWorkerBuiltComponents() const { return workerBuilt_; }
    xFloatNotifier& GetLowLimit() { return low_; }
    xFloatNotifier& GetHighLimit() { return high_; }

    // The windows of a component's basis ("Show display"): its decays
    // (2050 + c) and the eigenvectors of the last build (2060 + c), made
    // once and refreshed by later builds; null when they cannot be made.
    xDecayGraphWin* OpenDecaysWindow(std::int32_t c);
    xEigenGraphWin* OpenSVDWindow(std::int32_t c);
    void ShowComponentGraphs(std::int32_t c);
    // The manual tau range window (2160) over the tau weights of the last
    // build, brought forward when it is open.
    xTauRangeWin* OpenTauSelectionWindow();
    void CloseTauSelectionWindow();

private:
    struct ComponentBuild;
    void init();
    // A computation of the kind of the current one, reporting to owner.
    std::unique_ptr<xWaveBasisTD> MakeComputation(CBoss* owner) const;
    // The containers and parameters of a build handed to a computation.
    static void Attach(xWaveBasisTD& c, xEMDesc* d, xWavFields* r, FloatArray* taus, FloatMatrix* windows,
                       FloatArray* primary, FloatMatrix* v, FloatArray* singular, FloatMatrix* tauWeights);
    // Runs walk(c, build) for the components in order, with the builds the
    // components are expected to need made on the worker threads before
    // their turn (build null for the others).
    void WalkWithWorkerBuilds(const std::vector<std::int32_t>& order, xEMDesc* desc, int threads,
                              const std::function<void(std::int32_t, ComponentBuild*)>& walk);
    // Takes a worker's build of component c as the current computation's.
    void TakeBuild(ComponentBuild& b, std::int32_t c);
    static void SetWindowTitles(xPrintPreviewGraphWin* w, const RWCString& title);
    static void AddManualButton(xPrintPreviewGraphWin* w);
    // The tables of component c into the .AOT, windows and taus in seconds.
    void PutComponent(class xAofTau& aot, std::int32_t c, bool frequencyDomain, float toSeconds);

    std::unique_ptr<xWaveBasisTD> computation_;
    int kind_ = -1;   // 0 exponential, 1 extra taus, 2 frequency domain
    std::array<std::unique_ptr<FloatMatrix>, 9> coefficients_;
    std::array<std::unique_ptr<FloatArray>, 9> centres_;
    FloatArray taus_;
    FloatMatrix windows_{1, 1};
    FloatArray primary_;
    FloatMatrix v_{1, 1};
    FloatArray singular_;
    FloatMatrix tauWeights_{1, 1};
    xFloatNotifier low_;
    xFloatNotifier high_;
    std::vector<std::int32_t> built_;
    std::vector<std::int32_t> workerBuilt_;
    // The window whose "Edit" runs the parameters dialog.
    CWindow* editSender_ = nullptr;
};
