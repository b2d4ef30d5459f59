// xPrsDlg: the frame of every process parameter dialog. On the multi-plane
// dialog it gives each process the same outside: the buttons "OK",
// "Cancel", "Help", "<<" and ">>" on the right, Return and Escape as OK and
// Cancel, and the two planes every process has: plane 1 "Input/Output File
// Selection" (the candidate input files and the output file) and plane 2
// "Display Options" (annotation intervals, scales, the horizontal
// co-ordinate and the line drawing order). A process's container fills the
// two planes from its record and binds their controls to its variables; a
// derived dialog adds its own planes.
#pragma once

#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "core/xFName.h"
#include "ui/xPlaneDlg.h"

#include <memory>
#include <vector>

class xButton;
class xFNameView;

// The dialog's commands.
inline constexpr long kPrsOkCmd = 18;
inline constexpr long kPrsCancelCmd = 77;
inline constexpr long kPrsHelpCmd = 37;
inline constexpr long kPrsPreviousCmd = 30;
inline constexpr long kPrsNextCmd = 42;
inline constexpr long kOutputListCmd = 5;
inline constexpr long kShowDisplayCmd = 72;
inline constexpr long kAxisChoiceCmd = 104;
inline constexpr long kHorizontalIntervalCmd = 1010;
inline constexpr long kVerticalAutoCmd = 1020;
inline constexpr long kVerticalIntervalCmd = 1030;
inline constexpr long kScaleKindCmd = 1040;
inline constexpr long kHorizontalAutoCmd = 1050;

class xPrsDlg : public xPlaneDlg {
public:
    // The controls through which a container binds its variables, from the
    // file plane to the reverse check box.
    struct Controls {
        xPlaneFrame* filePlane = nullptr;
        CRectangle* outputGroup = nullptr;
        NListBox* outputList = nullptr;
        xFNameView* outputName = nullptr;
        CRectangle* inputGroup = nullptr;
        NListButton* inputList = nullptr;
        xPlaneFrame* displayPlane = nullptr;
        NCheckBox* showDisplay = nullptr;
        NEditControl* horizontalInterval = nullptr;
        NEditControl* verticalInterval = nullptr;
        CRectangle* scaleGroup = nullptr;
        NEditControl* scaleValue = nullptr;
        NListButton* axisChoice = nullptr;
        NEditControl* horizontalScale = nullptr;
        xButton* horizontalAuto = nullptr;
        xButton* verticalAuto = nullptr;
        NListButton* scaleKind = nullptr;
        NListButton* lineOrder = nullptr;
        NCheckBox* reverse = nullptr;
    };

    xPrsDlg(CDocument* doc, const CRect& frame, const RWCString& title);
    ~xPrsDlg() override;

    void SetFileFilters(const RWCString& input, const RWCString& output);
    // Fills plane 1 from the record's input entry and output name.
    void SetUpFileSelection(RWCollectableString* input, xFName* output);
    void SetPlotsPerPage(float* v) { plotsPerPage_ = v; }
    void SetVerticalScale(float* v) { verticalScale_ = v; }
    void RefreshScaleValue();
    void BindShowDisplay(std::int16_t* flag);
    void ShowDisplayOptions(bool on);
    // Removes the scale group (a process without display options).
    void RemoveScaleGroup();
    Controls& GetControls() { return c_; }
    const std::vector<RWCString>& GetInputNames() const { return inputNames_; }
    const std::vector<RWCString>& GetOutputNames() const { return outputNames_; }
    CText* GetHorizontalUnits() const { return hUnits_; }

    // Keeps or restores the output name before OK (true) or Cancel (false);
    // false when OK must wait for a name.
    bool StoreOutputName(bool ok);

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar*) override {}

    // The look of the planes, for the planes of derived dialogs: their
    // environment, a text on a plane, and a plane's title band.
    static CEnvironment PlaneEnvironment();
    static CText* PlaneText(CSubview* parent, const CRect& frame, const char* s, COLOR fore = COLOR_BLACK);
    static CText* PlaneTitle(CSubview* plane, const char* s);
    // The line drawing orders, index = the stored value.
    static const std::vector<RWCString>& LineOrders();
    // The scale kinds: "Plots per screen", "Vertical Scale".
    static const std::vector<RWCString>& ScaleKinds();

private:
    void buildFilePlane();
    void buildDisplayPlane();
    void buildButtons();
    bool validate();
    void intervalEdited(NEditControl* edit, xButton* autoButton);

    xFName* output_ = nullptr;
    CText* hUnits_ = nullptr;
    CText* vUnits_ = nullptr;
    Controls c_;
    std::vector<RWCString> inputNames_;
    std::vector<RWCString> outputNames_;
    RWCollectableString inputFilter_;
    RWCollectableString outputFilter_;
    xFName savedOutput_;
    float* plotsPerPage_ = nullptr;
    float* verticalScale_ = nullptr;
};
