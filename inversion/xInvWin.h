// The inversion window: one anomaly prepared for inversion with its
// candidate models. It shows the raw channels around the anomaly, its RL or
// IL profile with the current model's response curves and the two markers
// of the error window, a cross-section of the model's bodies that can be
// clicked and dragged, the selected body's parameters with their "fix"
// boxes, the model list, the status and iteration, and the buttons that
// recalculate, invert and abort. Its menus manage the models and write the
// models file and the response file.
//
// Single-anomaly mode holds several named models; whole-line mode (a line
// anomaly) holds one, without a model list. Models are told apart by
// identity, never by name: a list entry is the model at its position, and
// each model keeps its own stored record in the anomaly (none when new).
#pragma once

#include "inversion/xInvSection.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvAnom.h"

#include "graphs/x2DGPort.h"
#include "graphs/xRangeMarker.h"
#include "powerpp/button.h"
#include "powerpp/native.h"
#include "powerpp/window.h"
#include "rw/cstring.h"
#include "rw/ordcltn.h"

#include <cstdint>
#include <memory>
#include <vector>

class xAnomaly;
class xEMDesc;
class xMFile;
class xMParams;
class xMultiFloatEditBox;

// What the window reads from its process when it is made.
struct xInvWinSettings {
    float tolerance = 1.0f;
    std::int32_t maxIterations = 25;
    std::int32_t limitType = 0;
    std::int32_t firstTau = -1;
    std::int32_t lastTau = -1;
    float horizontalScale = 10000.0f;
    xEMDesc* description = nullptr;
    // The survey data file the raw channels come from (may be null).
    xMFile* rawFile = nullptr;
    RWCString dataFileName;
};

// What the window asks of its process besides commands.
class xInvWinProcess {
public:
    virtual ~xInvWinProcess() = default;
    virtual bool IsInverting() const { return false; }
    // Body parameters copied in a window of the process (owned there).
    virtual const xBody::ParamList* GetCopiedParameters() const { return nullptr; }
    virtual void SetCopiedParameters(xBody::ParamList) {}
    // The anomalies changed: placed on the survey lines again.
    virtual void PlaceAnomalies() {}
};

class xInvWin : public CWindow, private xInvSectionListener {
public:
    enum : long {
        kUpdateId = 4404, kInvertId, kAbortId, kFixAllId, kIterationId, kStatusId, kModelListId, kLimitListId,
        kPictureId, kRlilId, kRawId, kCaptionId, kErrorTextId, kCheckBoxId = 4418, kPanelId, kAddId, kDelId,
        kPrevId, kNextId, kLeftMarkerId, kRightMarkerId, kArrowId, kFlightTextId
    };

    // The window of the anomaly read from the data file (the AMP).
    xInvWin(CDocument* doc, xAnomaly& anomaly, xMFile& dataFile, const xInvWinSettings& settings,
            xInvWinProcess* process = nullptr);
    ~xInvWin() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void UpdateMenus(CMenuBar* bar) override;
    BOOLEAN Close() override;
    void SizeWindow(int width, int height) override;
    void DoEnable() override;
    void DoDisable() override;

    // What the process and the inverter use.
    void ShowStatus();
    void ShowIteration(int count);
    void ClearIteration();
    void RefillCurves();
    void RedrawBodies();
    float GetTolerance() const { return tolerance_; }
    std::int32_t GetMaxIterations() const { return maxIterations_; }
    std::int16_t GetInvertOnResponse() const { return invertOnResponse_; }
    Model* GetCurrentModel() const { return current_; }
    xInvAnom* GetInvAnomaly() const { return invAnomaly_.get(); }

    // For tests and the process.
    bool IsWholeLineMode() const { return wholeLine_; }
    int CountModels() const { return static_cast<int>(models_.size()); }
    Model* GetModel(int i) const { return models_[static_cast<std::size_t>(i)].model.get(); }
    xMParams* GetStoredRecord(int i) const { return models_[static_cast<std::size_t>(i)].stored; }
    float GetHorizontalScale() const { return horizontalScale_; }
    std::int16_t GetAutoRecalc() const { return autoRecalc_; }
    x2DGPort* GetRawPort() const { return rawPort_; }
    x2DGPort* GetRlilPort() const { return rlilPort_; }
    x2DGPort* GetPicturePort() const { return picturePort_; }
    xMultiFloatEditBox* GetParamBox() const { return paramBox_; }
    xRangeMarker* GetMarker(int side) const { return side == kLeftMarker ? leftMarker_ : rightMarker_; }
    const std::vector<x2DCurve*>& GetCurves() const { return curves_; }
    const std::vector<CText*>& GetLegendTexts() const { return legend_; }
    CText* GetScaleLabel() const { return scaleLabel_; }
    CRectangle* GetLegendPanel() const { return legendPanel_; }
    const CRect& GetRawRect() const { return rawRect_; }
    const CRect& GetRlilRect() const { return rlilRect_; }
    const CRect& GetPictureRect() const { return pictureRect_; }
    const CRect& GetGridRect() const { return gridRect_; }
    const CRect& GetGraphArea() const { return graphArea_; }
    bool HasScrollBinding() const { return scrollBound_; }
    NListButton* GetModelList() const { return modelList_; }
    long GetCalcCount() const { return calcCount_; }
    std::size_t CountParamLinks() const { return paramLinks_.entries(); }
    // Selects the body of the current model (ignored for one it does not hold).
    void SelectBody(xBody* body);
    // Moves the current body by a drag of (dx, dy) pixels (20006).
    void DragCurrentBody(float dx, float dy);
    // The two text outputs, straight to a path.
    bool WriteModelsFile(const std::string& path);
    bool WriteResponseFile(const std::string& path);

private:
    struct Entry {
        std::unique_ptr<Model> model;
        xMParams* stored = nullptr;   // the anomaly's record of this model
    };

    void BuildMenus();
    void BuildPanels();
    void BuildGraphs(const CRect& area);
    void CreateMarkers();
    void RemoveMarkers();
    void MarkersToModel();
    void CreateCurves();
    void DestroyCurves();
    // Fills the grid from the current body and binds each shown row and its
    // parameter both ways, and the parameter to the window.
    void RefillGrid();
    void ClearParamLinks();
    void WriteGridIntoBody();
    void ApplyBodyButtonRule();
    void SwitchToModel(int index);
    void Recalculate();
    void DrawData();
    int IndexOf(const Model* m) const;
    int NonBackgroundCount() const;
    int PictureCentreSample();
    xBody* NewBodyFromDialog(Model& model);

    void NewModel();
    void RenameModel();
    void DeleteModel();
    void DuplicateModel();
    void AddBody();
    void DeleteBody();
    void FixAllButSelected();
    void EditRanges();
    void EditCells();
    void SetInvertOn(bool response);
    void ToggleComponent(CText* text);
    void ToggleRawData();
    void SaveModelsAs();
    void SaveResponseAs();

    void PicturePressed(xBodyPicture* picture) override;
    void PictureDragged(xBodyPicture* picture, float dx, float dy) override;

    xAnomaly& record_;
    xInvWinProcess* process_;
    xEMDesc* description_;
    std::vector<Entry> models_;
    Model* current_ = nullptr;
    std::unique_ptr<xInvAnom> invAnomaly_;
    std::unique_ptr<xInvSection> section_;
    float tolerance_;
    std::int32_t maxIterations_;
    std::int16_t autoRecalc_ = 1;
    std::int16_t invertOnResponse_ = 1;
    float horizontalScale_;
    bool wholeLine_ = false;
    bool wholeLineChecked_ = false;
    bool rawShown_ = true;
    bool scrollBound_ = false;
    long calcCount_ = 0;

    x2DGPort* rawPort_ = nullptr;
    x2DGPort* rlilPort_ = nullptr;
    x2DGPort* picturePort_ = nullptr;
    xMultiFloatEditBox* paramBox_ = nullptr;
    CText* caption_ = nullptr;
    CText* statusText_ = nullptr;
    CText* iterationText_ = nullptr;
    CText* errorText_ = nullptr;
    NListButton* modelList_ = nullptr;
    NListButton* limitList_ = nullptr;
    NCheckBox* checkBox_ = nullptr;
    NButton* updateButton_ = nullptr;
    NButton* invertButton_ = nullptr;
    NButton* abortButton_ = nullptr;
    NButton* fixAllButton_ = nullptr;
    CRectangle* bodyPanel_ = nullptr;
    NButton* bodyButtons_[4] = {nullptr, nullptr, nullptr, nullptr};
    xRangeMarker* leftMarker_ = nullptr;
    xRangeMarker* rightMarker_ = nullptr;
    CLine* arrow_ = nullptr;
    CText* flightText_ = nullptr;
    CText* scaleLabel_ = nullptr;
    CRectangle* legendPanel_ = nullptr;
    std::vector<CText*> legend_;
    std::vector<CRectangle*> grounds_;
    // The bindings of the grid's rows (xCTdiConnection, owned).
    RWOrdered paramLinks_;
    std::vector<x2DCurve*> curves_;
    std::vector<std::int32_t> curveIds_;
    CRect rawRect_, rlilRect_, pictureRect_, gridRect_, graphArea_;
};
