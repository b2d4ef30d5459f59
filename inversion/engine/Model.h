// The forward model of one anomaly: an ordered set of bodies whose summed
// response is compared with the anomaly's profile, the flat parameter
// vector the inverters see, the Jacobian by forward differences, the
// misfit and error of fit over the error window, and the inversion status.
// Views bound to it hear 20002 (error-of-fit text) and 10030 (changed); it
// hears 12997, 12998 and 12999, which move or set its error window.
//
// Body types by code: the loop plate and prism (101, 102), the
// surface-current bodies (103-105), the background (108), the spectral
// decomposition plate (109) and the galvanic ribbons (110-113, 116-119)
// are built here; RegisterBodyType replaces or adds a maker.
#pragma once

#include "inversion/engine/xBody.h"
#include "inversion/engine/xBodyPicture.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"
#include "powerpp/tdi.h"
#include "rw/cstring.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

class xEMDesc;
class xInvProfile;
class xMParams;

namespace kst::inv {
inline constexpr long kErrorOfFitText = 20002;
inline constexpr long kMoveErrorWindow = 12997;
inline constexpr long kSetErrorLast = 12998;
inline constexpr long kSetErrorFirst = 12999;
} // namespace kst::inv

class Model : public CNotifier {
public:
    using BodyMaker = std::function<std::unique_ptr<xBody>(Model*)>;

    Model(xInvProfile* anomaly, xEMDesc* description);
    // A model rebuilt from its stored record: name, status, error of fit,
    // bodies and parameters; the record's limit type goes to the anomaly.
    // A record whose body codes lie outside 101..119, or whose parameters
    // do not fill its bodies, is refused (reported; no bodies).
    Model(const xMParams& record, xInvProfile* anomaly, xEMDesc* description);
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // --- tables ---
    // A new body of the type (owned by the caller until added), or null
    // after the messages.
    static std::unique_ptr<xBody> NewBody(Model* model, std::int32_t code);
    // Whether NewBody makes a body of the type (silent).
    static bool IsBodyTypeBuilt(std::int32_t code);
    static void RegisterBodyType(std::int32_t code, BodyMaker maker);
    static int sGetNParams(std::int32_t code);
    static RWCString sGetBodyName(std::int32_t code);
    static std::int32_t sGetBodyType(const RWCString& name);
    static RWCString sGetParamName(std::int32_t id);
    static std::vector<RWCString> sGetParamNames(const xBody& body);
    static const std::vector<RWCString>& sGetLoopBodyNames();
    static std::vector<RWCString> sGetRelatedBodyNames(std::int32_t code);
    static RWCString GetStatusName(std::int32_t status);
    static RWCString GetLimitName(std::int32_t type);
    RWCString GetStatusName() const { return GetStatusName(status_); }
    RWCString GetLimitName() const { return GetLimitName(limitType_); }

    // --- set-up ---
    void Init();
    // Binds the model to the anomaly, whose limit type the model takes;
    // the error and fit windows become all its samples.
    void SetAnomaly(xInvProfile* anomaly, xEMDesc* description);
    xInvProfile* GetAnomaly() const { return anomaly_; }
    xEMDesc* GetDescription() const { return description_; }
    void ComputePrimaryFields();

    // --- bodies ---
    bool AddBody(std::unique_ptr<xBody> body);
    bool RemoveBody(xBody* body);
    std::unique_ptr<xBody> DetachBody(xBody* body);
    // Takes the given bodies in place of the model's, which are handed back.
    std::vector<std::unique_ptr<xBody>> ReplaceBodies(std::vector<std::unique_ptr<xBody>> bodies);
    xBody* FindBodyByPicture(const xBodyPicture* picture) const;
    xBody* FindBodyByType(std::int32_t code) const;
    const std::vector<std::unique_ptr<xBody>>& GetBodies() const { return bodies_; }
    int CountBodies() const;
    int BodyIndex(const xBody* body) const;
    xBody* NextBody();
    xBody* PrevBody();
    xBody* GetCurrentBody() const { return currentBody_; }
    void SetCurrentBody(xBody* b) { currentBody_ = b; }
    bool HasBackground() const { return FindBodyByType(108) != nullptr; }
    bool AddBackground();
    bool RemoveBackground();
    void ShowPictures(xPictureHost& host);
    void DeletePictures();
    void CreateIndicators(xPictureHost& host);
    void NormaliseBodies();

    // --- parameters ---
    int GetNParams() const;
    const FloatArray& GetParameters();
    void SetParameters(const FloatArray& vector, bool notify, int extend);
    const LongArray& GetFreeFlags();
    void SetFreeFlags(const LongArray& flags);
    void SetFreeFlagsKeepCurrent(const LongArray& flags);
    const FloatArray& GetSteps();
    xBody* GetSingleFreeBody() const;
    bool IsSameParameters(Model& other);

    // --- response and fit ---
    void CalcResponse();
    const FloatArray& GetResponse();
    FloatArray GetWindowResponse();
    // Forward differences over the fit window; a step that would pass the
    // upper bound is taken backwards, and each column is divided by the
    // change actually made (0 when the range allows none).
    void ComputeDerivatives();
    const FloatMatrix& GetJacobian() const { return jacobian_; }
    // Mean of the squared differences over every selected component's
    // samples errorFirst..errorLast.
    float MeanSquaredMisfit();
    float ErrorOfFit();
    float GetErrorOfFit() const { return errorOfFit_; }
    void SetErrorOfFit(float e) { errorOfFit_ = e; }
    void ComputeBodyErrors();
    void ResetDerivativeMemory();
    void SetResponseDirty() { responseDirty_ = 1; }
    bool IsResponseDirty() const { return responseDirty_ != 0; }

    // --- windows ---
    void SetErrorWindow(int first, int last);
    void SetFitWindow(int first, int last);
    void FitToBody(const xBody& body) { SetFitWindow(body.GetWindowFirst(), body.GetWindowLast()); }
    void FitAroundErrorWindow();
    void FitFullRange();
    void MarkBodiesDirty();
    int GetErrorFirst() const { return errorFirst_; }
    int GetErrorLast() const { return errorLast_; }
    int GetFitFirst() const { return fitFirst_; }
    int GetFitLast() const { return fitLast_; }
    int GetMargin() const { return margin_; }
    void SetMargin(int m) { margin_ = m; }
    void NotifyErrorOfFit();

    // --- status and names ---
    std::int32_t GetStatus() const { return status_; }
    void SetStatus(std::int32_t s) { status_ = s; }
    std::int32_t GetLimitType() const { return limitType_; }
    // The model's family of responses; the anomaly follows.
    void SetLimitType(std::int32_t type);
    const RWCString& GetName() const { return name_; }
    void SetName(const RWCString& name) { name_ = name; }
    const FloatArray& GetPrimaryField() const { return primaryField_; }
    // The mean separations of a transmitter axis (1..3) as the description
    // gives them; for a model without one.
    void SetSeparations(int axis, float horizontal, float vertical) {
        horizontalSeparation_(axis) = horizontal;
        verticalSeparation_(axis) = vertical;
        MarkBodiesDirty();
    }
    const FloatArray& GetHorizontalSeparation() const { return horizontalSeparation_; }
    const FloatArray& GetVerticalSeparation() const { return verticalSeparation_; }

    // --- text ---
    void Dump(std::ostream& os) const;
    void WriteResponse(std::ostream& os);

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

private:
    // The index bounds of the anomaly's samples; false without any.
    bool SampleBounds(int& lowest, int& highest) const;

    xInvProfile* anomaly_ = nullptr;
    xEMDesc* description_ = nullptr;
    int errorFirst_ = -1, errorLast_ = -1;
    int margin_ = -1;
    int fitFirst_ = -1, fitLast_ = -1;
    std::vector<std::unique_ptr<xBody>> bodies_;
    xBody* currentBody_ = nullptr;
    RWCString name_;
    std::int32_t limitType_ = 0;
    std::int32_t status_ = 0;
    float errorOfFit_ = 32767.0f;
    FloatArray response_;
    FloatArray primaryField_{1, 3};
    FloatMatrix jacobian_{1, 1};
    std::int16_t responseDirty_ = 1;
    FloatArray horizontalSeparation_{1, 3};
    FloatArray verticalSeparation_{1, 3};
    FloatArray parameters_{1, 0};
    FloatArray steps_{1, 0};
    LongArray freeFlags_{1, 1};
    FloatArray parametersAtLastDerivative_{1, 0};
};
