// xDlgCDI: the parameter dialog of the CDI process. Behind the two planes
// of every process dialog it has "Processing Params.Plane" (mode, output
// choice, imaging parameters, component weights or the cross-component
// choice), "Discrete Cond.Plane" (the discrete conductivities: range,
// count and up to 20 values shown) and "Graph Selection Display" (the
// result windows and the profiles drawn under the sections).
#pragma once

#include "shell/xPrsDlg.h"

#include <cstdint>
#include <memory>
#include <vector>

class CScroller;
class xSelectItemListBox;
class xSelectableItem;

class xDlgCDI : public xPrsDlg {
public:
    static constexpr int kBoxes = 250;
    static constexpr int kShownBoxes = 20;
    // Commands of the dialog's controls.
    static constexpr long kUseAllTausCmd = 52;
    static constexpr long kModeCmd = 53;
    static constexpr long kComputeCmd = 80;
    static constexpr long kDefineAutoCmd = 113;
    static constexpr long kTopographyOnCmd = 116;
    static constexpr long kTopographyOffCmd = 117;
    static constexpr long kSaveAsciiCmd = 39753;
    static constexpr long kFullCdiCmd = 39754;
    // The view ids of the planes (the two common ones first), of the
    // display options that need the sections drawn again and of the
    // data-entry controls; a changed control adds its id and its plane's
    // to the dialog's result word.
    static constexpr long kFilePlaneId = 1;
    static constexpr long kDisplayPlaneId = 2;
    static constexpr long kRedrawId = 0x80;
    static constexpr long kProcessingPlaneId = 4;
    static constexpr long kDiscretePlaneId = 8;
    static constexpr long kGraphPlaneId = 16;
    static constexpr long kDataEntryId = 256;
    // Groups out of sight lie this far to the right.
    static constexpr float kAway = 5000.0f;

    struct Controls {
        xPlaneFrame* processingPlane = nullptr;
        xPlaneFrame* discretePlane = nullptr;
        xPlaneFrame* graphPlane = nullptr;
        // Processing plane.
        NListButton* mode = nullptr;
        NListButton* fullCdi = nullptr;
        NListButton* saveAscii = nullptr;
        CText* outputPath = nullptr;
        CRectangle* parameterGroup = nullptr;
        NEditControl* maxAltitude = nullptr;
        NEditControl* depthResolution = nullptr;
        NEditControl* maxDepth = nullptr;
        NEditControl* cutOff = nullptr;
        NEditControl* layers = nullptr;
        NCheckBox* forceToSurface = nullptr;
        NCheckBox* cut = nullptr;
        NCheckBox* predict = nullptr;
        NCheckBox* useAllTaus = nullptr;
        CRectangle* tauGroup = nullptr;
        NEditControl* firstTau = nullptr;
        NEditControl* lastTau = nullptr;
        NListButton* conductorsInAir = nullptr;
        CRectangle* weightingGroup = nullptr;
        NEditControl* weights[9] = {};       // components 101..109, null when not described
        CRectangle* crossGroup = nullptr;
        NCheckBox* crossComponents[9] = {};  // components 101..109, null when not described
        // Discrete conductivity plane.
        NCheckBox* defineAutomatically = nullptr;
        CScroller* conductivityArea = nullptr;
        NEditControl* from = nullptr;
        NEditControl* to = nullptr;
        NEditControl* count = nullptr;
        NButton* compute = nullptr;
        // Graph plane.
        NCheckBox* discrete = nullptr;
        NCheckBox* topography = nullptr;
        NCheckBox* altitude = nullptr;
        NCheckBox* penetration = nullptr;
        NCheckBox* boundariesComponents = nullptr;
        NCheckBox* boundariesTotal = nullptr;
        NCheckBox* layered = nullptr;
        NCheckBox* fittedDepth = nullptr;
        NCheckBox* conductivitiesGraph = nullptr;
        xSelectItemListBox* graphList = nullptr;
    };

    xDlgCDI(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xDlgCDI() override;

    Controls& GetControls() { return k_; }
    const std::vector<NEditControl*>& GetConductivityBoxes() const { return boxes_; }
    void SetLogDepthsFlag(std::int32_t* flag) { logDepths_ = flag; }
    // Remembers the path (changed at once by the "Save ASCII" choice) and
    // shows its file name.
    void SetOutputPath(RWCString* path);
    void SetConductivityCount(std::int32_t n) { readCount_ = appliedCount_ = n; }
    void SetPreviousMinimum(float v) { appliedMin_ = v; }
    void SetPreviousMaximum(float v) { appliedMax_ = v; }
    std::int32_t GetAppliedCount() const { return appliedCount_; }
    // The graph list's entries, shared with the caller, which reads them
    // after the dialog closes; the list lets go of them before they can go.
    using Entries = std::vector<std::unique_ptr<xSelectableItem>>;
    void SetGraphEntries(std::shared_ptr<Entries> entries);

    // The mode's controls: processing modes enable the parameters and the
    // conductivities, mode 3 shows the cross-component group in place of
    // the weights.
    void UpdateModeControls();
    // The count, "From" and "To" read and checked; a refused value is put
    // back and selected after the message.
    bool ValidateConductivities();
    // Valid, and the boxes refilled when count or range changed.
    bool AcceptConductivities();
    void FillConductivities();
    void ShowConductivityBoxes();
    // In "Draw Existing CDI" the output CND must exist in the project folder.
    bool CheckExistingCnd();
    // In "Process CrossComp.Analysis" one or two components must be checked.
    bool CheckCrossComponents();

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;

    // The names the graph list offers, kept for every CDI dialog: seven
    // fixed profiles, then the descriptor's defined items.
    static void ClearItemNames();
    // Fills an empty list (a filled one stays as it is).
    static void LoadItemNames();
    static RWOrdered& GetItemNames();
    // The graph-selection bit of list entry i: 0x10 shifted left i times,
    // 0 past the last storable one (0x4000).
    static std::uint32_t GraphListBit(std::size_t i) { return i < 11 ? 0x10u << i : 0u; }

protected:
    // The dialog tells a refused value in a message, as it tells the others.
    void PostRefusal(const RWCString& message) override;

private:
    void buildDiscretePlane();
    void buildProcessingPlane();
    void buildWeightingGroup(const std::vector<std::int32_t>& components);
    void buildCrossGroup(const std::vector<std::int32_t>& components);
    void buildGraphPlane(bool heights);
    void chooseOutputFile();
    void moveGroup(CRectangle* group, bool away, std::int16_t& isAway);
    void setDepthControls();

    Controls k_;
    std::shared_ptr<Entries> entries_;
    std::vector<NEditControl*> boxes_;
    std::int32_t* logDepths_ = nullptr;
    RWCString* outputPath_ = nullptr;
    std::int32_t readCount_ = 0;
    float readMin_ = 0, readMax_ = 0;
    std::int32_t appliedCount_ = 0;
    float appliedMin_ = 0, appliedMax_ = 0;
    std::int16_t weightingAway_ = 0;
    std::int16_t crossAway_ = 0;
};
