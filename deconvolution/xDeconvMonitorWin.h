// xDeconvMonitorWin: the window in which the user watches and steers the
// Deconvolution while it fits record after record. For the monitored
// component it shows the current record's normalised data, the fit, the
// residuals and the residual statistic against the sample number; the tau
// amplitudes as bars; the error of every component; the record's fiducial
// and fit error; the algorithm in use; and the raw-data peak as a level
// bar. Its toolbar holds the step and pause buttons (their commands go to
// the process), an "Update" switch that stops the graphics updates, and the
// list of fitted components from which the monitored one is chosen.
// Ctrl+F12 asks for a data reconstruction.
//
// Every pointer it is given is the fit factory's and is read live; the
// window owns none of them.
#pragma once

#include "graphs/xGraphWin.h"
#include "numeric/FloatMatrix.h"

#include <cstdint>
#include <memory>
#include <vector>

class FloatArray;
class NListBox;
class xButton;
class xGraphLegend;
class xLevelBar;
class xPlot;

class xDeconvMonitorWin : public xGraphWin {
public:
    static constexpr long kWindowId = 208;
    static constexpr long kDecayPlotId = 30000;
    static constexpr long kAmplitudePlotId = 30001;
    static constexpr long kRMSPlotId = 30019;
    static constexpr long kBackId = 30008, kForwardId = 30009, kPauseId = 30010, kUpdateId = 30012;
    static constexpr long kComponentListId = 30017;
    static constexpr long kMarkId = 1000000;
    static constexpr long kRefreshCmd = 30003;
    static constexpr long kStepForwardCmd = 30004;
    static constexpr long kStepBackCmd = 30005;
    static constexpr long kPauseCmd = 30006;
    static constexpr long kUpdateCmd = 30014;
    static constexpr long kSelectComponentCmd = 30016;
    static constexpr long kComponentListCmd = 30018;
    static constexpr long kRecordDoneCmd = 30020;
    static constexpr long kReconstructionCmd = 981287;

    xDeconvMonitorWin(CDocument* doc, const CRect& frame, const RWCString& title,
                      long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xDeconvMonitorWin() override;

    void SetData(FloatMatrix* m) { data_ = m; }
    void SetAmplitudes(FloatArray* a) { amplitudes_ = a; }
    void SetLevelAddress(float* p) { level_ = p; }
    void SetFiducialAddress(float* p) { fid_ = p; }
    void SetErrorAddress(float* p) { error_ = p; }
    void SetAlgorithmAddress(std::int32_t* p) { algorithm_ = p; }
    void SetRMSTable(FloatMatrix* m) { rms_ = m; }
    void SetPrimaryFieldFlag(int flag) { primary_ = flag; }

    // The names in a list box of the toolbar (entry selected), the first
    // monitored.
    void SetComponentList(const std::vector<RWCString>& names, int selected);
    // Lays the window out and makes every plot; the window grows to hold
    // its toolbar whole.
    void BuildViews();
    bool IsReady() const { return data_ && amplitudes_; }
    // The run has ended and its factory goes: the window keeps copies of
    // the last record's data, coefficients, component errors and figures,
    // shows them, and stays open until the user closes it. The step and
    // pause buttons have nothing more to steer.
    void RunEnded();

    virtual void RebuildPlots();
    virtual void CreateDecayPlot(const CRect& r);
    virtual void UpdateDecayPlot();
    virtual bool DataRangeChanged();
    void CreateAmplitudePlot(const CRect& r);
    void CreateRMSPlot(const CRect& r);
    void UpdateAmplitudePlot();
    void UpdateRMSPlot();
    void ShowRecordInfo();
    void ShowAlgorithm();
    void Refresh();
    void SelectComponent(const RWCString& name);
    void ShowReconstructionMark();

    // The status text of an algorithm code.
    static const char* AlgorithmText(std::int32_t code);
    // Whether refreshes redraw anything: shared by every monitor, 1 when
    // one is created.
    static std::int16_t& UpdateGraphics();

    const RWCString& GetComponentName() const { return component_; }
    xPlot* GetDecayPlot() const { return decay_; }
    xPlot* GetAmplitudePlot() const { return amplitude_; }
    xPlot* GetRMSPlot() const { return rmsPlot_; }
    xGraphLegend* GetLegend() const { return legend_; }
    xLevelBar* GetLevelBar() const { return levelBar_; }
    CText* GetFiducialField() const { return fidField_; }
    CText* GetErrorField() const { return errField_; }
    NListBox* GetComponentList() const { return list_; }
    xButton* GetUpdateButton() const { return update_; }
    xButton* GetPauseButton() const { return pause_; }
    const FloatMatrix& GetAmplitudeMatrix() const { return ampMatrix_; }

    void Replot() override { RebuildPlots(); }
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN Close() override;

protected:
    // The left half of the content view and the rectangles of the right.
    CRect LeftHalf() const;
    virtual void ForgetViews();
    // The window taller, within the screen, when its toolbar's rows need it.
    void FitToolbar();
    void Redraw(CView* v);
    // A plot of the data matrix's rows over its columns first..last, drawn
    // against 1..n (or the given values), from bottom to top.
    xPlot* MakeSamplePlot(const CRect& frame, long id, int firstColumn, int lastColumn, FloatArray* xValues, float top,
                          float bottom, const char* sampleTitle, const char* valueTitle);

    FloatMatrix* data_ = nullptr;
    FloatArray* amplitudes_ = nullptr;
    FloatMatrix* rms_ = nullptr;
    std::int32_t* algorithm_ = nullptr;
    float* fid_ = nullptr;
    float* error_ = nullptr;
    float* level_ = nullptr;
    int primary_ = 0;
    RWCString component_;
    FloatMatrix ampMatrix_{1, 1};
    xPlot* decay_ = nullptr;
    xPlot* amplitude_ = nullptr;
    xPlot* rmsPlot_ = nullptr;
    xGraphLegend* legend_ = nullptr;
    xLevelBar* levelBar_ = nullptr;
    CText* fidField_ = nullptr;
    CText* errField_ = nullptr;
    NListBox* list_ = nullptr;
    xButton* update_ = nullptr;
    xButton* pause_ = nullptr;
    CRect ampFrame_;
    std::int32_t reconstruction_ = 1;

private:
    // What the window shows once the run has ended.
    struct Kept {
        FloatMatrix data{1, 1}, rms{1, 1};
        std::unique_ptr<FloatArray> amplitudes;
        float level = 0;
    };
    std::unique_ptr<Kept> kept_;
};

// The frequency-domain monitor: the record's in-phase and quadrature blocks
// against the frequency number, each in its own plot, one above the other;
// a third block (the total of newer files) is not drawn.
class xDeconvMonitorWinFD : public xDeconvMonitorWin {
public:
    static constexpr long kQuadraturePlotId = 30001;

    xDeconvMonitorWinFD(CDocument* doc, const CRect& frame, const RWCString& title,
                        long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC,
                        int menubarId = 9001);
    ~xDeconvMonitorWinFD() override;

    void SetPartCount(int parts) { parts_ = parts; }
    int GetPartCount() const { return parts_; }
    xPlot* GetQuadraturePlot() const { return quadrature_; }
    const FloatArray& GetFrequencyNumbers() const;

    void RebuildPlots() override;
    void CreateDecayPlot(const CRect& r) override;
    void UpdateDecayPlot() override;
    bool DataRangeChanged() override;

protected:
    void ForgetViews() override;

private:
    int parts_ = 2;
    std::unique_ptr<FloatArray> numbers_;
    xPlot* quadrature_ = nullptr;
};
