// The base of every body a model fits to an anomaly: its parameter values,
// its response over a window of at most 121 profile samples around its
// centre, its own error of fit and its picture.
//
// Response layout: element k n + i holds sample i (1..n) of the k-th set
// component (ascending ids) of the anomaly; only the window's samples are
// computed, the rest are 0.
//
// The background body (type 108) is a straight line in distance along the
// line per component: offset + slope x distance.
#pragma once

#include "inversion/engine/xBodyPicture.h"
#include "inversion/engine/xTdiBodyParam.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"
#include "powerpp/tdi.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

class Model;
class xInvProfile;

inline constexpr int kHalfWindow = 60;
int GetWindowLength();

class xBody : public CNotifier {
public:
    using ParamList = std::vector<std::unique_ptr<xTdiBodyParam>>;

    explicit xBody(Model* model);
    // Clones of the other body's parameters; no model, no picture.
    xBody(const xBody& other);
    xBody& operator=(const xBody&) = delete;
    ~xBody() override;

    virtual void Init() {}
    virtual void ComputeResponse() {}
    virtual void ShowPicture(xPictureHost&) {}
    virtual void DeletePicture();
    virtual void SetPictureColor(COLOR color);

    std::uint32_t GetType() const { return type_; }
    Model* GetModel() const { return model_; }
    void SetModel(Model* m) { model_ = m; }
    // The model's profile, or null.
    const xInvProfile* GetProfile() const;
    float GetFitError() const { return fitError_; }
    void SetFitError(float e) { fitError_ = e; }
    xBodyPicture* GetPicture() const { return picture_.get(); }
    const FloatMatrix& GetMatrix() const { return matrix_; }
    FloatMatrix& GetMatrix() { return matrix_; }
    int GetCentre() const { return centre_; }
    int GetWindowFirst() const { return windowFirst_; }
    int GetWindowLast() const { return windowLast_; }
    bool IsOutOfDate() const { return outOfDate_ != 0; }
    // How often the response was computed (ComputeResponse run).
    long GetComputeCount() const { return computeCount_; }

    // A parameter changed: the body and its model are out of date.
    void ParamChanged();
    void MarkOutOfDate() { outOfDate_ = 1; }
    // Puts back a response saved at the current parameters: up to date.
    void RestoreResponse(const FloatArray& saved) {
        response_ = saved;
        outOfDate_ = 0;
    }
    // Tells the model's dependants that the model changed (10030).
    void NotifyModel();

    int GetNParams() const { return static_cast<int>(params_.size()); }
    const ParamList& GetParams() const { return params_; }
    xTdiBodyParam* FindParam(std::int32_t id) const;
    xTdiBodyParam* ParamAt(int j) const { return params_[static_cast<std::size_t>(j)].get(); }
    float GetParamValue(std::int32_t id) const;
    void SetParamValue(std::int32_t id, float value);
    void SetParamValueAndRange(std::int32_t id, float value, float a, float b);
    void SetParamRange(std::int32_t id, float a, float b);
    void CopyParamRange(const xBody& other, std::int32_t id);
    FloatArray GetParamValues() const;
    void SetParamValues(const FloatArray& values, int start, bool notify, int mode);
    FloatMatrix GetParamTable() const;
    void SetParamTable(const FloatMatrix& table, bool notify);
    LongArray GetFreeFlags() const;
    void SetFreeFlags(const LongArray& flags, int start);
    FloatArray GetSteps() const;
    void SetSteps(const FloatArray& steps, int start);
    bool NoneFree() const;
    bool IsFixed() const { return NoneFree(); }
    ParamList CloneParams() const;
    bool RemoveParam(std::int32_t id);
    void CopyValuesFrom(const ParamList& list, bool notify);
    void CopyParamsFrom(const ParamList& list, bool notify);

    void CalcResponse();
    const FloatArray& GetResponse();
    const FloatArray& GetResponseArray() const { return response_; }
    void Dump(std::ostream& os) const;

    float DistanceAlongLine() const;
    float ValueAtBody() const;
    void UpdateCentre();
    void CentreAndBoundPosition();
    bool ClipWindowToModel();
    // Before the model sums the responses: the centre follows the body and
    // the window is clipped to the model's fit window; false when the
    // window misses it.
    virtual bool UpdateWindow();
    void ShiftCentre(int k);
    void MoveAlongLine(float f, bool notify);
    void DragHorizontally(float pixels);
    void DragVertically(float pixels);
    void NormaliseDip();
    void MakePictureDraggable();
    void InvalidatePicture();

protected:
    // Appends a parameter the body owns.
    xTdiBodyParam* AddParam(std::unique_ptr<xTdiBodyParam> p);
    // Creates X and Y bound to the flight line.
    void InitPosition();
    // Sets the window around the centre, within the samples.
    void WindowAroundCentre();
    // Picture points changed: creates the picture or moves it.
    void PlacePicture(xPictureHost& host, const std::vector<CPoint>& points);
    // The cross-section of a body with a width (parameter 12): its top edge
    // at the depth (3) and the two edges running its extent (5) down the dip
    // (4), closed, scaled to the host's width over the line's distance range.
    void ShowWidthSection(xPictureHost& host);
    // Pixels per metre of the host's width over the line's distance range;
    // false without a profile or a range.
    bool PictureScale(const xPictureHost& host, float& s) const;

    ParamList params_;
    std::int16_t outOfDate_ = 1;
    std::uint32_t type_ = 100;
    FloatArray response_;
    Model* model_;
    float fitError_ = -32767.0f;
    std::unique_ptr<xBodyPicture> picture_;
    FloatMatrix matrix_{1, 3, 1, 3};
    int centre_ = 1;
    int windowFirst_ = -1;
    int windowLast_ = -1;
    long computeCount_ = 0;
};

class xBgBody : public xBody {
public:
    explicit xBgBody(Model* model);
    void Init() override;
    void ComputeResponse() override;
    // The trend has no position: its window is the model's whole fit window.
    bool UpdateWindow() override;
};
