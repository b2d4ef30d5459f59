// The "Frequencies" card of the System Description window: for the current
// transmitter/receiver component of a frequency-domain system it edits the
// waveform descriptor's frequencies in a grid, their weights and the
// frequency-domain amplitude scaling, exchanges the frequency list through
// the clipboard (Edit > Frequency), and carries the component selector and
// the check box that makes one set of frequencies common to all components.
#pragma once

#include "sysdesc/window/CardHelpers.h"
#include "ui/xCard.h"

#include <cstdint>

class xComponentSelector;
class xEMWaveDesc;
class xSheetWin;
class xTRClasf;

class xEMFreqCard : public xCard {
    PP_DECLARE_TYPE(xEMFreqCard)
public:
    enum : long { kGridId = 6000, kScaleButtonId = 5015, kWeightsButtonId = 5016, kCommonBoxId = 5018 };
    static constexpr long kScaleCmd = 9352;
    static constexpr long kWeightsCmd = 9353;
    static constexpr long kMenuTag = 3462, kCutTag = 3463, kCopyTag = 3464, kPasteTag = 3465;
    static constexpr int kGridRows = 4500;

    xEMFreqCard(xEMWaveDesc* desc, CWindow* window, const CRect& frame);
    ~xEMFreqCard() override;

    void AddComponentSelector(const xTRClasf& components);
    void SetFrequencies(const FloatMatrix& m, BOOLEAN redraw);
    void ReadFrequencyGrid(FloatMatrix& out) const;
    // Writes the edits into the old descriptor, then shows the new one.
    void SetDescriptor(xEMWaveDesc* desc, std::int32_t component);
    void ShowComponentSelector(std::int16_t flag);
    void AddComponent(std::int32_t id);
    void RemoveComponent(std::int32_t id, std::int32_t replacement);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    // Writes the grid into the descriptor; false while it holds fewer than
    // two frequencies.
    BOOLEAN CanClose(RWCString& message) override;
    void DeactivateMenus() override;
    BOOLEAN ActivateMenus() override;
    void AddMenus(CMenuBar* bar) override;
    BOOLEAN UpdateMenus(CMenuBar* bar) override;
    void RemoveMenus(CMenuBar* bar) override;
    BOOLEAN FirstActivation() { return TRUE; }

    xSheetWin* GetGrid() const { return grid_; }
    xComponentSelector* GetSelector() const { return selector_; }
    xEMWaveDesc* GetDescriptor() const { return desc_; }

private:
    void CopyFrequencies();
    void EditScaling();

    xEMWaveDesc* desc_;
    xSheetWin* grid_ = nullptr;
    CView* weightsButton_ = nullptr;
    xComponentSelector* selector_ = nullptr;
};
