// xDlgPicker: the Inverter's parameter dialog. On the process dialog's
// frame (the buttons and the two common planes) it adds plane 3 "Picker
// Parameters" (how anomalies are picked for inversion along a line), plane
// 4 "Inversion Parameters" (iterations, convergence, the removal threshold
// of line inversions and the data inverted on) and plane 5 "Bodies to
// invert for", a check box per loop body type. The body-type list it is
// given is edited while the dialog runs: checking a box appends the type,
// unchecking removes it, and one type always stays selected.
#pragma once

#include "shell/xPrsDlg.h"

#include <cstdint>
#include <vector>

class RWOrdered;

class xDlgPicker : public xPrsDlg {
public:
    enum : long {
        kPickChoiceId = 15555,     // "Pick anomalies using" (disabled)
        kInvertOnId = 15556,       // "Invert on"
        kBodyCheckedCmd = 15557,   // a body type's box checked
        kBodyUncheckedCmd = 15558, // a body type's box unchecked
        kEditBodyCmd = 15559,      // a body type's "edit" button
        kBodyBoxBase = 15600,      // + the body type code
        kEditButtonBase = 15700,   // + the body type code
    };

    xDlgPicker(CDocument* doc, const CRect& frame, const RWCString& title);

    void BindPickerFields(float* pickDistance, float* amplitudeThreshold, std::int32_t* firstTau,
                          std::int32_t* lastTau);
    // The list (of RWCollectableInt body type codes) is not owned; the box of
    // each code in it that the plane offers is checked.
    void BindInversionFields(std::int32_t* invertOn, std::int32_t* maxIterations, float* convergence,
                             float* removalThreshold, RWOrdered* bodyTypes);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;

    xPlaneFrame* GetPickerPlane() const { return pickerPlane_; }
    xPlaneFrame* GetInversionPlane() const { return inversionPlane_; }
    xPlaneFrame* GetBodiesPlane() const { return bodiesPlane_; }
    NListButton* GetPickChoice() const { return pickChoice_; }
    NListButton* GetInvertOnChoice() const { return invertOn_; }
    NEditControl* GetPickDistanceField() const { return pickDistance_; }
    NEditControl* GetAmplitudeField() const { return amplitude_; }
    NEditControl* GetFirstTauField() const { return firstTau_; }
    NEditControl* GetLastTauField() const { return lastTau_; }
    NEditControl* GetIterationsField() const { return iterations_; }
    NEditControl* GetConvergenceField() const { return convergence_; }
    NEditControl* GetRemovalField() const { return removal_; }
    // The box and the "edit" button of a body type; null when the plane
    // offers none for it.
    NCheckBox* GetBodyBox(std::int32_t code) const;
    NButton* GetEditButton(std::int32_t code) const;
    const std::vector<NCheckBox*>& GetBodyBoxes() const { return bodyBoxes_; }
    RWOrdered* GetBodyTypes() const { return bodyTypes_; }

private:
    void BuildPlanes();
    xPlaneFrame* NewPlane(const char* number, const char* title, float titleRight);
    void BodyChecked(NCheckBox* box);
    void BodyUnchecked(NCheckBox* box);

    xPlaneFrame* pickerPlane_ = nullptr;
    NListButton* pickChoice_ = nullptr;
    NEditControl* amplitude_ = nullptr;
    NEditControl* pickDistance_ = nullptr;
    NEditControl* firstTau_ = nullptr;
    NEditControl* lastTau_ = nullptr;
    xPlaneFrame* inversionPlane_ = nullptr;
    NEditControl* iterations_ = nullptr;
    NEditControl* convergence_ = nullptr;
    NEditControl* removal_ = nullptr;
    NListButton* invertOn_ = nullptr;
    xPlaneFrame* bodiesPlane_ = nullptr;
    std::vector<NCheckBox*> bodyBoxes_;
    std::vector<NButton*> editButtons_;
    RWOrdered* bodyTypes_ = nullptr;
};
