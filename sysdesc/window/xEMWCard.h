// The waveform cards of the System Description window: for the current
// transmitter/receiver component of a time-domain system, "Tx Waveform"
// edits the transmitter current waveform and "Rx Waveform" the receiver
// primary field (any title other than "Tx Waveform" means the receiver);
// both edit the component's sampling windows. The samples and the windows
// sit in two spreadsheet grids drawn beside them in a small plot (the
// waveform in red, one blue segment per window); the amplitude unit word,
// the amplitude scaling and the window weights are edited here too, both
// grids exchange their tables through the clipboard (Edit > Waveform,
// Edit > Windows), and the card carries the component selector and the
// check box that makes one waveform common to all components. Edits reach
// the waveform descriptor when the card is left, when the component
// changes and when the window saves or closes.
#pragma once

#include "sysdesc/window/CardHelpers.h"
#include "ui/xCard.h"

#include <cstdint>
#include <memory>
#include <vector>

class CText;
class NEditControl;
class NCheckBox;
class x2DCurve;
class x2DGPort;
class xComponentSelector;
class xEMWaveDesc;
class xEMWaveform;
class xSheetWin;
class xTRClasf;

class xEMWCard : public xCard {
    PP_DECLARE_TYPE(xEMWCard)
public:
    enum : long {
        kWindowGridId = 5000,
        kWindowCurveId = 5001,
        kWaveGridId = 5002,
        kWaveCurveId = 5003,
        kUnitId = 5004,
        kScaleButtonId = 5015,
        kWeightsButtonId = 5016,
        kCommonBoxId = 5018,
    };
    static constexpr long kScaleCmd = 9352;
    static constexpr long kWeightsCmd = 9353;
    static constexpr long kWaveMenuTag = 3452, kWaveCutTag = 3453, kWaveCopyTag = 3454, kWavePasteTag = 3455;
    static constexpr long kWindowMenuTag = 3457, kWindowCutTag = 3458, kWindowCopyTag = 3459, kWindowPasteTag = 3460;
    // The clipboard's 4500 numbers in rows of three and of two.
    static constexpr int kWaveRows = 1500;
    static constexpr int kWindowRows = 2250;

    xEMWCard(xEMWaveDesc* desc, CWindow* window, const CRect& frame);
    ~xEMWCard() override;

    void AddComponentSelector(const xTRClasf& components);
    void SetWaveform(const FloatMatrix& samples, BOOLEAN redraw);
    // A grid's complete rows (one row of zeros when it has none).
    void ReadWaveformGrid(FloatMatrix& out) const;
    void SetWindows(const FloatMatrix& windows, BOOLEAN redraw);
    void ReadWindowGrid(FloatMatrix& out) const;
    void SetUnitText(const RWCString& unit);
    // Writes the edits into the old descriptor (valid or not), then shows
    // the new one.
    void SetDescriptor(xEMWaveDesc* desc, std::int32_t component);
    void ShowComponentSelector(std::int16_t flag);
    void AddComponent(std::int32_t id);
    void RemoveComponent(std::int32_t id, std::int32_t replacement);
    // Shows the descriptor: windows, samples and unit word.
    void Reload();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Writes the grids and the unit word into the descriptor; false while
    // the waveform is undefined or there are fewer than two windows.
    BOOLEAN CanClose(RWCString& message) override;
    void DeactivateMenus() override;
    BOOLEAN ActivateMenus() override;
    void AddMenus(CMenuBar* bar) override;
    BOOLEAN UpdateMenus(CMenuBar* bar) override;
    void RemoveMenus(CMenuBar* bar) override;
    BOOLEAN FirstActivation() { return TRUE; }

    // True on the "Tx Waveform" card.
    bool EditsTransmitter() const;
    xEMWaveform& GetWaveform() const;
    xEMWaveDesc* GetDescriptor() const { return desc_; }
    xSheetWin* GetWaveGrid() const { return waveGrid_; }
    xSheetWin* GetWindowGrid() const { return windowGrid_; }
    x2DGPort* GetPort() const { return port_; }
    // The plot's axis values: time from and to, amplitude from and to.
    std::vector<RWCString> GetAxisLabels() const;
    x2DCurve* GetWaveCurve() const { return waveCurve_; }
    x2DCurve* GetWindowCurve() const { return windowCurve_; }
    NEditControl* GetUnitField() const { return unit_; }
    NCheckBox* GetCommonBox() const { return common_; }
    xComponentSelector* GetSelector() const { return selector_; }

    // Fits the plot's ranges to both curves and redraws it.
    void FitPlot();

private:
    class PlotLink;

    void CopyGrid(xSheetWin* grid);
    void CutGrid(xSheetWin* grid, int columns);
    bool PasteGrid(xSheetWin* grid, int columns);
    void SendWindowCount(long n);
    void EditScaling();

    xEMWaveDesc* desc_;
    xSheetWin* waveGrid_ = nullptr;
    xSheetWin* windowGrid_ = nullptr;
    x2DGPort* port_ = nullptr;
    // The plot's axis values: time (X) and amplitude (Y) ranges.
    static constexpr float kAxisLabelWidth = 42, kAxisLabelHeight = 13;
    CText* xLow_ = nullptr;
    CText* xHigh_ = nullptr;
    CText* yLow_ = nullptr;
    CText* yHigh_ = nullptr;
    x2DCurve* waveCurve_ = nullptr;
    x2DCurve* windowCurve_ = nullptr;
    std::unique_ptr<PlotLink> waveLink_;
    std::unique_ptr<PlotLink> windowLink_;
    NEditControl* unit_ = nullptr;
    NCheckBox* common_ = nullptr;
    xComponentSelector* selector_ = nullptr;
};
