/*
 * Holds a model as a list of bodies whose responses are summed and compared with the data of an
 * anomaly. Tables tie body codes to names and makers. Parameters, free flags and steps pass as one
 * vector, cut into consecutive slices in the order of bodies_, so reading and writing must keep
 * that order. Changes to the body list, anomaly or limit type set responseDirty_, and CalcResponse
 * renews the sum when it is next needed. The fit window picks the samples for the derivatives, the
 * error window those for the misfit.
 */
#include "inversion/engine/Model.h"

#include "inversion/engine/xInvProfile.h"
#include "inversion/engine/xRLoopPlate.h"
#include "inversion/engine/xRibbon.h"
#include "inversion/engine/xSCBody.h"
#include "inversion/engine/xSDPlate.h"

#include "anomaly/engine/xMParams.h"
#include "core/xReport.h"
#include "rw/rwtime.h"
#include "sysdesc/xEMDesc.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>

using namespace kst::inv;

namespace {

// One row for each known body code. A code may have a name here and still not be buildable, so
// stored or listed types can be named without a maker.
struct BodyType {
    std::int32_t code;
    const char* name;
    int built;   // 0: never built (a message instead)
};

// The ribbons 110 to 113 carry the same names as 116 to 119, so a name alone does not tell the two
// groups apart; sGetBodyType settles on the higher codes.
const BodyType kBodyTypes[] = {
    {101, "Rect. Loop Plate", 1},          {102, "Rect. Loop Prism", 1},
    {103, "Surf. Current Plate (IL)", 1},  {104, "Surf. Current Prism (IL)", 1},
    {105, "Surf. Current Rhomboid (IL)", 1}, {106, "Thin Sheet", 0},
    {107, "Sphere", 0},                    {108, "Background", 1},
    {109, "Spectral Decomp. Plate", 1},    {110, "H. Galv. Ribbon, 2L (RL)", 1},
    {111, "V. Galv. Ribbon, 2L (RL)", 1},  {112, "H Galv. Ribbon, HS (RL)", 1},
    {113, "V Galv. Ribbon, HS (RL)", 1},   {114, "Background 2L", 0},
    {115, "Background HS", 0},             {116, "H. Galv. Ribbon, 2L (RL)", 1},
    {117, "V. Galv. Ribbon, 2L (RL)", 1}, {118, "H Galv. Ribbon, HS (RL)", 1},
    {119, "V Galv. Ribbon, HS (RL)", 1},
};

const BodyType* FindType(std::int32_t code) {
    for (const auto& t : kBodyTypes)
        if (t.code == code)
            return &t;
    return nullptr;
}

// The map is a local static, so it exists from the first call on, and a maker can be registered
// during static initialisation whatever the order of the source files.
std::map<std::int32_t, Model::BodyMaker>& Makers() {
    static std::map<std::int32_t, Model::BodyMaker> makers{
        {101, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRLoopPlate>(m); }},
        {102, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRLoopPrism>(m); }},
        {108, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xBgBody>(m); }},
        {103, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xSCPlate>(m); }},
        {104, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xSCPrism>(m); }},
        {105, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xSCRhomboid>(m); }},
        {109, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xSDPlate>(m); }},
        {110, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 110); }},
        {111, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 111); }},
        {112, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 112); }},
        {113, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 113); }},
        {116, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 116); }},
        {117, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 117); }},
        {118, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 118); }},
        {119, [](Model* m) -> std::unique_ptr<xBody> { return std::make_unique<xRibbon>(m, 119); }},
    };
    return makers;
}

// The rhomboid, 105, is not in this list, though sGetRelatedBodyNames offers it beside the other
// surface current bodies.
const RWCString kLoopNames[] = {"Rect. Loop Plate", "Rect. Loop Prism", "Surf. Current Plate (IL)",
                                "Surf. Current Prism (IL)", "Spectral Decomp. Plate"};

} // namespace

// --- tables ---

void Model::RegisterBodyType(std::int32_t code, BodyMaker maker) { Makers()[code] = std::move(maker); }

// Needs both a row marked as built in kBodyTypes and a maker. Registering a maker for 106, whose
// row says 0, or for a code without a row therefore does not make it buildable.
std::unique_ptr<xBody> Model::NewBody(Model* model, std::int32_t code) {
    std::unique_ptr<xBody> body;
    const BodyType* t = FindType(code);
    auto it = Makers().find(code);
    if (!t || t->built == 0 || it == Makers().end())
        kst::ReportError("Model::NewBody() attempt to create unsupported body type.");
    else
        body = it->second(model);
    // Reached after the unsupported case too, so such a code gives both reports and a null result,
    // which callers have to check.
    if (!body)
        kst::ReportError("Model::NewBody() failed to create new body.");
    return body;
}

// Applies the same test as NewBody without reporting, so a caller can ask before it tries.
bool Model::IsBodyTypeBuilt(std::int32_t code) {
    const BodyType* t = FindType(code);
    return t && t->built != 0 && Makers().count(code) != 0;
}

// A count of 0 from BodyParamCount is taken as an unknown type; it is reported and 0 is still
// returned.
int Model::sGetNParams(std::int32_t code) {
    const int n = BodyParamCount(code);
    if (n == 0)
        kst::ReportError("Model::sGetNParams() unknown body type.");
    return n;
}

RWCString Model::sGetBodyName(std::int32_t code) {
    const BodyType* t = FindType(code);
    return t ? RWCString(t->name) : RWCString("undefined");
}

// Maps a name back to one code. For a ribbon name shared by two codes it gives the later one: 110
// has the name "H. Galv. Ribbon, 2L (RL)", which comes back as 116.
std::int32_t Model::sGetBodyType(const RWCString& name) {
    static const std::pair<const char*, std::int32_t> kByName[] = {
        {"Rect. Loop Plate", 101},         {"Rect. Loop Prism", 102},        {"Surf. Current Plate (IL)", 103},
        {"Surf. Current Prism (IL)", 104}, {"Surf. Current Rhomboid (IL)", 105}, {"Thin Sheet", 106},
        {"Sphere", 107},                   {"Background", 108},              {"Spectral Decomp. Plate", 109},
        {"H. Galv. Ribbon, 2L (RL)", 116}, {"V. Galv. Ribbon, 2L (RL)", 117}, {"H Galv. Ribbon, HS (RL)", 118},
        {"V Galv. Ribbon, HS (RL)", 119},  {"Background 2L", 114},           {"Background HS", 115},
    };
    for (const auto& [n, code] : kByName)
        if (name == n)
            return code;
    // 100 is no body code in kBodyTypes, so it marks an unknown name, and NewBody refuses it.
    return 100;
}

RWCString Model::sGetParamName(std::int32_t id) {
    switch (id) {
    case 1: return "X (east)";
    case 2: return "Y (north)";
    case 3: return "Depth to Top";
    case 4: return "Dip";
    case 5: return "Depth Extent";
    case 6: return "Strike Length";
    case 7: return "Strike";
    case 8: return "Conductance";
    case 9: return "Amplitude";
    case 12: return "Width";
    case 13: return "Overburden [m]";
    case 14: return "Overburden Cond.";
    case 15: return "Basement Cond.";
    case 16: return "Halfspace Cond.";
    // These are parameter ids, a separate numbering from the body codes 117 to 119.
    case 117: return "Slope (TzRx)";
    case 118: return "Offset (TzRx)";
    case 119: return "Slope (TzRz)";
    case 120: return "Offset (TzRz)";
    default: return "undefined";
    }
}

// The names come in the order of the body's parameters, so entry i belongs to ParamAt(i) when both
// are counted from 0.
std::vector<RWCString> Model::sGetParamNames(const xBody& body) {
    std::vector<RWCString> names;
    for (const auto& p : body.GetParams())
        names.push_back(sGetParamName(p->GetId()));
    return names;
}

const std::vector<RWCString>& Model::sGetLoopBodyNames() {
    static const std::vector<RWCString> names(std::begin(kLoopNames), std::end(kLoopNames));
    return names;
}

// Groups the types by family. Both code ranges of a ribbon and the matching background code lead
// to the same pair of names; a type without a family gives an empty list.
std::vector<RWCString> Model::sGetRelatedBodyNames(std::int32_t code) {
    switch (code) {
    case 101:
    case 102: return {"Rect. Loop Plate", "Rect. Loop Prism"};
    case 103:
    case 104:
    case 105: return {"Surf. Current Plate (IL)", "Surf. Current Prism (IL)", "Surf. Current Rhomboid (IL)"};
    case 109: return {"Spectral Decomp. Plate"};
    case 112:
    case 113:
    case 115:
    case 118:
    case 119: return {"H Galv. Ribbon, HS (RL)", "V Galv. Ribbon, HS (RL)"};
    case 110:
    case 111:
    case 114:
    case 116:
    case 117: return {"H. Galv. Ribbon, 2L (RL)", "V. Galv. Ribbon, 2L (RL)"};
    default: return {};
    }
}

RWCString Model::GetStatusName(std::int32_t status) {
    static const char* const kNames[] = {"Not Started", "Inverting", "Converged", "No Change",
                                         "Exceeded Max Iterations", "Failed", "Aborted"};
    // The upper limit 6 is the last index of kNames; a status added to the list needs this limit
    // raised as well.
    return status >= 0 && status <= 6 ? RWCString(kNames[status]) : RWCString("Unknown");
}

RWCString Model::GetLimitName(std::int32_t type) {
    const auto& names = xInvProfile::GetLimitNames();
    return type == 0 || type == 1 ? names[static_cast<std::size_t>(type)] : RWCString("Unknown");
}

// --- set-up ---

Model::Model(xInvProfile* anomaly, xEMDesc* description) {
    // Init comes first because SetAnomaly already uses the members it sets: it can send
    // errorOfFit_ to dependents and fills the separation arrays.
    Init();
    SetAnomaly(anomaly, description);
}

Model::Model(const xMParams& record, xInvProfile* anomaly, xEMDesc* description) {
    Init();
    SetAnomaly(anomaly, description);
    name_ = record.name;
    status_ = record.status;
    errorOfFit_ = record.errorOfFit;
    // The record's limit type goes to the anomaly too, so that its data are
    // those the model was fitted on.
    SetLimitType(record.limitType);
    // All codes are checked before any body is made, so a record with a code outside 101 to 119
    // leaves a model with its name, status and anomaly but no bodies.
    const std::size_t n = record.GetNumberOfBodies();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t code = record.GetBodyType(i);
        if (code < 101 || code > 119) {
            kst::ReportError("Model::Model() stored model < %s > names body type %d; it is not built.",
                             record.name.data(), static_cast<int>(code));
            bodies_.clear();
            return;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        auto body = NewBody(this, record.GetBodyType(i));
        // A code inside the range can still be one that NewBody cannot build. It is passed over
        // here, and the parameter count below decides whether the remaining bodies stand.
        if (!body)
            continue;
        body->SetFitError(record.GetBodyError(i));
        AddBody(std::move(body));
    }
    // The stored values have no labels; they are dealt out by position. With a different count
    // they would land in the wrong parameters, so the bodies are dropped instead.
    if (GetNParams() != record.parameters.GetLength()) {
        kst::ReportError("Model::Model() stored model < %s > holds %d parameters where its bodies take %d; it is "
                         "not built.",
                         record.name.data(), record.parameters.GetLength(), GetNParams());
        bodies_.clear();
        return;
    }
    // Copies the values to a vector that starts at 1, whatever the first index of the record's
    // array is. With stored bounds 0 to 4, v(1) takes element 0 and v(5) element 4.
    FloatArray v(1, record.parameters.GetLength());
    for (int i = 1; i <= v.GetLength(); ++i)
        v(i) = record.parameters(record.parameters.GetFirst() + i - 1);
    SetParameters(v, false, 1);
    for (auto& b : bodies_)
        b->CentreAndBoundPosition();
    currentBody_ = bodies_.empty() ? nullptr : bodies_.front().get();
}

Model::~Model() = default;

// The windows start at -1, meaning not set, and the error of fit at 32767, the same figure
// ErrorOfFit gives when it has no finite result.
void Model::Init() {
    anomaly_ = nullptr;
    description_ = nullptr;
    errorFirst_ = errorLast_ = margin_ = fitFirst_ = fitLast_ = -1;
    currentBody_ = nullptr;
    name_ = RWCString("new ") + RWTime::now().asString();
    limitType_ = 0;
    status_ = 0;
    errorOfFit_ = 32767.0f;
    primaryField_.ResizeBounds(1, 3);
    primaryField_.Fill(1.0f);
    horizontalSeparation_.ResizeBounds(1, 3);
    verticalSeparation_.ResizeBounds(1, 3);
    responseDirty_ = 1;
}

// Gives the first and last sample index. Without an anomaly or samples it returns false and leaves
// both arguments alone, which is why callers start them as the empty range 1 to 0.
bool Model::SampleBounds(int& lowest, int& highest) const {
    if (!anomaly_ || anomaly_->GetNSamples() < 1)
        return false;
    lowest = anomaly_->GetFid().GetFirst();
    highest = anomaly_->GetFid().GetLast();
    return true;
}

// The order matters: the windows need the new anomaly, and ComputePrimaryFields needs the
// description and the separations found from it. An anomaly without samples leaves the error
// window as it was.
void Model::SetAnomaly(xInvProfile* anomaly, xEMDesc* description) {
    responseDirty_ = 1;
    anomaly_ = anomaly;
    // The model takes the anomaly's limit type, so that a choice of IL
    // made before the model was built stays.
    if (anomaly_)
        limitType_ = anomaly_->GetLimitType();
    int lo = 1, hi = 0;
    if (SampleBounds(lo, hi)) {
        errorFirst_ = lo;
        errorLast_ = hi;
    }
    margin_ = 0;
    FitFullRange();
    description_ = description;
    for (int axis = 1; axis <= 3; ++axis) {
        float h = 0.0f, middle = 0.0f, v = 0.0f;
        if (description_)
            description_->GetMeanSeparations(axis, h, middle, v);
        // A separation that is not finite becomes 0, so that it does not spread into the primary
        // fields.
        horizontalSeparation_(axis) = std::isfinite(h) ? h : 0.0f;
        verticalSeparation_(axis) = std::isfinite(v) ? v : 0.0f;
    }
    ComputePrimaryFields();
}

// Model and anomaly have to share one limit type, since the response is compared with the
// anomaly's data. The sum is marked out of date here; the bodies are not.
void Model::SetLimitType(std::int32_t type) {
    limitType_ = type;
    if (anomaly_)
        anomaly_->SetLimitType(type);
    responseDirty_ = 1;
}

// Finds one field strength for each transmitter axis from the components 101 to 109. The value 1
// is the default and also means that the axis is still open, so the first component giving another
// usable norm decides and later ones are passed over.
void Model::ComputePrimaryFields() {
    primaryField_.Fill(1.0f);
    if (!description_)
        return;
    for (std::int32_t id = 101; id <= 109; ++id) {
        const std::int32_t axis = xTRClasf::TxOrientation(id);
        if (axis < 1 || axis > 3)
            continue;
        // The field vector: x, y and z.
        FloatArray f(1, 3);
        if (!description_->PrimaryField(id, horizontalSeparation_(axis), 0.0f, verticalSeparation_(axis), f))
            continue;
        if (f.Sum() != 0.0f && primaryField_(axis) == 1.0f) {
            const float norm = f.GetNorm();
            if (std::isfinite(norm) && norm > 0.0f)
                primaryField_(axis) = norm;
        }
    }
}

// --- bodies ---

bool Model::AddBody(std::unique_ptr<xBody> body) {
    if (!body)
        return false;
    // The body is told its model before it joins the list, since it may have been made for, or
    // detached from, another one.
    body->SetModel(this);
    bodies_.push_back(std::move(body));
    responseDirty_ = 1;
    return true;
}

// Takes a body out and destroys it; false means it was null or not in this model.
bool Model::RemoveBody(xBody* body) {
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [body](const auto& b) { return b.get() == body; });
    if (!body || it == bodies_.end())
        return false;
    // The picture has to go before the erase, which destroys the body and makes the pointer
    // invalid.
    body->DeletePicture();
    if (currentBody_ == body)
        currentBody_ = nullptr;
    bodies_.erase(it);
    responseDirty_ = 1;
    return true;
}

// Hands the body over to the caller instead of destroying it. Unlike RemoveBody it leaves the
// picture alone, so the caller takes care of that too.
std::unique_ptr<xBody> Model::DetachBody(xBody* body) {
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [body](const auto& b) { return b.get() == body; });
    if (!body || it == bodies_.end())
        return nullptr;
    // Ownership is moved out before the erase; otherwise erasing the entry would destroy the body.
    std::unique_ptr<xBody> b = std::move(*it);
    bodies_.erase(it);
    if (currentBody_ == body)
        currentBody_ = nullptr;
    responseDirty_ = 1;
    return b;
}

// Swaps the whole list and returns the old one, whose bodies stay alive with the caller. The new
// entries must not be null, as each is told its model.
std::vector<std::unique_ptr<xBody>> Model::ReplaceBodies(std::vector<std::unique_ptr<xBody>> bodies) {
    std::vector<std::unique_ptr<xBody>> old = std::move(bodies_);
    bodies_ = std::move(bodies);
    for (auto& b : bodies_)
        b->SetModel(this);
    responseDirty_ = 1;
    return old;
}

xBody* Model::FindBodyByPicture(const xBodyPicture* picture) const {
    for (const auto& b : bodies_)
        if (picture && b->GetPicture() == picture)
            return b.get();
    return nullptr;
}

xBody* Model::FindBodyByType(std::int32_t code) const {
    for (const auto& b : bodies_)
        if (static_cast<std::int32_t>(b->GetType()) == code)
            return b.get();
    return nullptr;
}

// Counts the bodies without the background, 108, which has no place in the numbering or in the
// stepping from body to body.
int Model::CountBodies() const {
    int n = 0;
    for (const auto& b : bodies_)
        n += b->GetType() != 108 ? 1 : 0;
    return n;
}

// Numbers the bodies from 1, leaving out the background. In a list of plate, background and ribbon
// the ribbon is 2. A body that is not found, or the background itself, gets the number of bodies
// counted.
int Model::BodyIndex(const xBody* body) const {
    int n = 0;
    for (const auto& b : bodies_) {
        if (b->GetType() == 108)
            continue;
        ++n;
        if (b.get() == body)
            return n;
    }
    return n;
}

// Looks for the body after the current one, going round at the end of the list. With fewer than
// two bodies besides the background there is nothing to step to and the result is null.
xBody* Model::NextBody() {
    if (CountBodies() <= 1 || bodies_.empty())
        return nullptr;
    auto pos = [&](const xBody* b) {
        for (std::size_t i = 0; i < bodies_.size(); ++i)
            if (bodies_[i].get() == b)
                return static_cast<long>(i);
        return -1L;
    };
    // Without a current body this is -1, so the first step lands on index 0. From the last of
    // three bodies the step gives (2 + 1) % 3 = 0.
    long i = pos(currentBody_);
    const long n = static_cast<long>(bodies_.size());
    for (long step = 0; step < n; ++step) {
        i = (i + 1) % n;
        xBody* b = bodies_[static_cast<std::size_t>(i)].get();
        if (b->GetType() != 108)
            return b;
        currentBody_ = b;
    }
    return nullptr;
}

xBody* Model::PrevBody() {
    if (CountBodies() <= 1 || bodies_.empty())
        return nullptr;
    const long n = static_cast<long>(bodies_.size());
    // Without a current body the search starts one past the end, so that the first step back lands
    // on the last body.
    long i = n;
    for (long k = 0; k < n; ++k)
        if (bodies_[static_cast<std::size_t>(k)].get() == currentBody_)
            i = k;
    for (long step = 0; step < n; ++step) {
        // Adding n keeps the index from going negative: from 0 in a list of three it gives (0 - 1
        // + 3) % 3 = 2.
        i = (i - 1 + n) % n;
        xBody* b = bodies_[static_cast<std::size_t>(i)].get();
        if (b->GetType() != 108)
            return b;
        currentBody_ = b;
    }
    return nullptr;
}

bool Model::AddBackground() { return AddBody(NewBody(this, 108)); }

bool Model::RemoveBackground() {
    xBody* b = FindBodyByType(108);
    return b && RemoveBody(b);
}

void Model::ShowPictures(xPictureHost& host) {
    for (auto& b : bodies_)
        b->ShowPicture(host);
}

void Model::DeletePictures() {
    for (auto& b : bodies_)
        b->DeletePicture();
}

void Model::CreateIndicators(xPictureHost& host) {
    // The position passed on is made of parameters 1 and 2, which sGetParamName lists as X and Y.
    for (auto& b : bodies_)
        if (b->GetType() != 108)
            host.CreateIndicator(*b, b->GetParamValue(1), b->GetParamValue(2));
}

// The status is kept over the loop, so that rewriting the dips of a fitted model does not change
// what is said about its inversion.
void Model::NormaliseBodies() {
    const std::int32_t status = status_;
    for (auto& b : bodies_)
        b->NormaliseDip();
    status_ = status;
}

// --- parameters ---

int Model::GetNParams() const {
    int n = 0;
    for (const auto& b : bodies_)
        n += b->GetNParams();
    return n;
}

// Collects the values afresh from the bodies into a member. The reference shows the values of the
// latest call, so a caller that goes on to change parameters needs a copy, as ComputeDerivatives
// makes.
const FloatArray& Model::GetParameters() {
    parameters_.ResizeBounds(1, GetNParams());
    int i = 1;
    for (const auto& b : bodies_)
        for (const auto& p : b->GetParams())
            parameters_(i++) = p->GetValue();
    return parameters_;
}

// Deals the vector out to the bodies, each reading its own slice. With bodies of 9 and 4
// parameters and a vector from 1, the second starts at 10.
void Model::SetParameters(const FloatArray& vector, bool notify, int extend) {
    // The argument may be the reference GetParameters returned; then there is nothing to copy.
    if (&vector != &parameters_)
        parameters_ = vector;
    int start = parameters_.GetFirst();
    for (auto& b : bodies_) {
        b->SetParamValues(parameters_, start, notify, extend);
        start += b->GetNParams();
    }
}

const LongArray& Model::GetFreeFlags() {
    const int n = GetNParams();
    // Holds at least one element, so a model without parameters still gives a usable array, with a
    // single 0.
    freeFlags_.ResizeBounds(1, std::max(n, 1));
    freeFlags_.Fill(0);
    int i = 1;
    for (const auto& b : bodies_)
        for (const auto& p : b->GetParams())
            freeFlags_(i++) = p->GetFree();
    return freeFlags_;
}

// Flags equal to the present ones return early and the bodies are not touched. Different bounds
// count as a change.
void Model::SetFreeFlags(const LongArray& flags) {
    const LongArray& current = GetFreeFlags();
    if (current.HasSameBounds(flags)) {
        bool same = true;
        for (int i = flags.GetFirst(); i <= flags.GetLast() && same; ++i)
            same = flags(i) == current(i);
        if (same)
            return;
    }
    freeFlags_ = flags;
    int start = freeFlags_.GetFirst();
    for (auto& b : bodies_) {
        b->SetFreeFlags(freeFlags_, start);
        start += b->GetNParams();
    }
}

// Applies the flags to every body but the current one, by first writing the current body's own
// flags over its slice of a copy.
void Model::SetFreeFlagsKeepCurrent(const LongArray& flags) {
    LongArray f(flags);
    int start = f.GetFirst();
    for (auto& b : bodies_) {
        if (b.get() == currentBody_)
            for (int j = 0; j < b->GetNParams(); ++j)
                if (f.IsValidIndex(start + j))
                    f(start + j) = b->ParamAt(j)->GetFree();
        start += b->GetNParams();
    }
    SetFreeFlags(f);
}

const FloatArray& Model::GetSteps() {
    steps_.ResizeBounds(1, GetNParams());
    int i = 1;
    for (const auto& b : bodies_)
        for (const auto& p : b->GetParams())
            steps_(i++) = p->GetStep();
    return steps_;
}

// Gives the body only if it is the sole one with a free parameter; none and several both give
// null.
xBody* Model::GetSingleFreeBody() const {
    xBody* found = nullptr;
    for (const auto& b : bodies_) {
        if (b->NoneFree())
            continue;
        if (found)
            return nullptr;
        found = b.get();
    }
    return found;
}

bool Model::IsSameParameters(Model& other) { return GetParameters() == other.GetParameters(); }

// --- response and fit ---

void Model::CalcResponse() {
    if (!responseDirty_)
        return;
    // Without an anomaly both counts are 0 and the response is empty.
    const int n = anomaly_ ? anomaly_->GetNSamples() : 0;
    const int K = anomaly_ ? anomaly_->GetNComponents() : 0;
    if (response_.GetFirst() == 1 && response_.GetLast() == n * K)
        response_.Fill(0.0f);
    else
        response_.ResizeBounds(1, n * K);
    for (auto& b : bodies_) {
        // A body computes again only when UpdateWindow asks for it; otherwise its stored array is
        // added. This keeps a change to one body from costing a calculation of all the others.
        if (b->UpdateWindow())
            b->CalcResponse();
        const FloatArray& r = b->GetResponseArray();
        // An array with other bounds cannot be added sample by sample and is left out of the sum.
        if (r.HasSameBounds(response_))
            response_ += r;
    }
    responseDirty_ = 0;
}

const FloatArray& Model::GetResponse() {
    CalcResponse();
    return response_;
}

// Cuts the fit window out of every component and packs the pieces together. The response holds K
// blocks of n samples. With n = 5, K = 2 and the window 2 to 4, w is 3, and sample 2 of the second
// component moves from index 7 to 4.
FloatArray Model::GetWindowResponse() {
    CalcResponse();
    const int n = anomaly_ ? anomaly_->GetNSamples() : 0;
    const int K = anomaly_ ? anomaly_->GetNComponents() : 0;
    if (n < 1 || (fitFirst_ == 1 && fitLast_ == n))
        return response_;
    const int w = std::max(fitLast_ - fitFirst_ + 1, 0);
    FloatArray r(1, K * w);
    for (int k = 0; k < K; ++k)
        for (int j = fitFirst_; j <= fitLast_; ++j)
            r(k * w + j - fitFirst_ + 1) = response_(k * n + j);
    return r;
}

// Fills the remembered values with -32767, which stands for no earlier value, so that the next
// ComputeDerivatives finds every free parameter changed. GetParameters runs first to bring the
// bounds up to date.
void Model::ResetDerivativeMemory() {
    GetParameters();
    parametersAtLastDerivative_.ResizeBounds(parameters_.GetFirst(), parameters_.GetLast());
    parametersAtLastDerivative_.Fill(-32767.0f);
}

// Fills the Jacobian by finite differences: one free parameter is moved at a time, the model
// response is computed again and the difference is divided by the move. Rows are the samples of
// the fit window, columns the parameters of all bodies.
void Model::ComputeDerivatives() {
    // These have to be copies. The getters return members, which the trial calculations below
    // overwrite.
    const FloatArray full = GetResponse();
    const FloatArray r0 = GetWindowResponse();
    const FloatArray p0 = GetParameters();
    const FloatArray steps = GetSteps();
    if (jacobian_.GetRowFirst() != r0.GetFirst() || jacobian_.GetRowLast() != r0.GetLast() ||
        jacobian_.GetColFirst() != p0.GetFirst() || jacobian_.GetColLast() != p0.GetLast())
    {
        // A new shape keeps no column: every free one is computed again.
        jacobian_.ResizeBounds(r0.GetFirst(), r0.GetLast(), p0.GetFirst(), p0.GetLast());
        ResetDerivativeMemory();
    }
    if (!parametersAtLastDerivative_.HasSameBounds(p0))
        ResetDerivativeMemory();

    int i = p0.GetFirst();
    for (auto& body : bodies_) {
        for (int j = 0; j < body->GetNParams(); ++j, ++i) {
            xTdiBodyParam* param = body->ParamAt(j);
            // Fixed parameters, and those with the same value as after the last pass, keep the
            // column they have.
            if (!param->IsFree() || p0(i) == parametersAtLastDerivative_(i))
                continue;
            const float p = p0(i), step = steps(i);
            const float lower = param->GetLower(), upper = param->GetUpper();
            // Forwards when the range allows it, else backwards, else as far
            // as the range goes.
            float target = p + step;
            // With p = 5, step 2 and range 0 to 6, 7 is too high and the target is 3. With range 4
            // to 6, 3 is too low as well; both sides leave 1, and the tie goes to the upper limit,
            // 6.
            if (target > upper)
                target = p - step;
            if (target < lower)
                target = (upper - p >= p - lower) ? upper : lower;
            // The body's response before the move is kept, so that it can be put back below
            // without being calculated again.
            const FloatArray saved = body->GetResponseArray();
            FloatArray moved(p0);
            moved(i) = target;
            SetParameters(moved, false, 0);
            // Divides by the move the parameter really made, read back from it, which can differ
            // from the one asked for. No move at all gives a column of zeros instead of a division
            // by 0.
            const float change = param->GetValue() - p;
            if (change != 0.0f && std::isfinite(change)) {
                CalcResponse();
                const FloatArray r1 = GetWindowResponse();
                for (int row = r0.GetFirst(); row <= r0.GetLast(); ++row)
                    jacobian_(row, i) = (r1(row) - r0(row)) / change;
            } else {
                for (int row = r0.GetFirst(); row <= r0.GetLast(); ++row)
                    jacobian_(row, i) = 0.0f;
            }
            SetParameters(p0, false, 0);
            body->RestoreResponse(saved);
        }
    }
    // The bodies again hold their values and responses from before the trials, so the saved sum is
    // valid and the flag can be cleared without another calculation.
    response_ = full;
    responseDirty_ = 0;
    parametersAtLastDerivative_ = GetParameters();
}

// Averages the squared differences over the error window and all components. A missing anomaly, an
// empty window or data whose bounds differ from the response give 0, so 0 does not by itself mean
// a perfect fit.
float Model::MeanSquaredMisfit() {
    CalcResponse();
    if (!anomaly_)
        return 0.0f;
    const FloatArray& d = anomaly_->GetData();
    const int n = anomaly_->GetNSamples(), K = anomaly_->GetNComponents();
    // The clamp keeps a window that was never set, -1 to -1, from reaching outside the arrays; it
    // becomes empty.
    const int first = std::max(errorFirst_, 1), last = std::min(errorLast_, n);
    if (last < first || K < 1 || !d.HasSameBounds(response_))
        return 0.0f;
    float sum = 0.0f;
    for (int k = 0; k < K; ++k)
        for (int i = first; i <= last; ++i) {
            const float e = d(k * n + i) - response_(k * n + i);
            sum += e * e;
        }
    return sum / static_cast<float>(K * (last - first + 1));
}

// The root mean square misfit in percent of the span of the data: a mean square of 4 and a span of
// 50 give 100 * 2 / 50 = 4. A span of 0 gives 0, and a result that is not finite becomes 32767.
float Model::ErrorOfFit() {
    const float msm = MeanSquaredMisfit();
    const float span = anomaly_ ? anomaly_->GetData().GetSpan() : 0.0f;
    float e = 0.0f;
    if (span != 0.0f && std::isfinite(span))
        e = 100.0f * std::sqrt(msm) / span;
    if (!std::isfinite(e))
        e = 32767.0f;
    errorOfFit_ = e;
    return e;
}

void Model::NotifyErrorOfFit() {
    if (!HasDependents())
        return;
    // The value is limited before the cast, because converting a float outside the range of int is
    // undefined. It is the stored error; nothing is calculated here.
    const float e = std::isfinite(errorOfFit_) ? std::clamp(errorOfFit_, -2.0e9f, 2.0e9f) : 32767.0f;
    CTdiStringValue text(
        RWCString(kst::Format("Error of Fit : %d %% of the response.", static_cast<int>(e)).c_str()), this);
    TdiNotify(kErrorOfFitText, &text);
}

// Measures the error of the whole model over each body's own window by moving the error window
// there in turn. The window is put back at the end.
void Model::ComputeBodyErrors() {
    const int first = errorFirst_, last = errorLast_;
    for (auto& b : bodies_) {
        SetErrorWindow(b->GetWindowFirst(), b->GetWindowLast());
        b->SetFitError(ErrorOfFit());
    }
    SetErrorWindow(first, last);
}

// --- windows ---

void Model::SetErrorWindow(int first, int last) {
    int lo = 1, hi = 0;
    if (SampleBounds(lo, hi)) {
        // The ends may come in either order. Both are then held inside the samples, so a window
        // wholly outside shrinks to the nearest end sample.
        if (first > last)
            std::swap(first, last);
        errorFirst_ = std::clamp(first, lo, hi);
        errorLast_ = std::clamp(last, lo, hi);
    }
    NotifyErrorOfFit();
}

void Model::SetFitWindow(int first, int last) {
    int lo = 1, hi = 0;
    if (!SampleBounds(lo, hi))
        return;
    if (first > last)
        std::swap(first, last);
    fitFirst_ = std::clamp(first, lo, hi);
    fitLast_ = std::clamp(last, lo, hi);
}

// Widens the error window by the margin on both sides and stops at the samples. Errors from 10 to
// 20, a margin of 5 and samples 1 to 22 give a fit window of 5 to 22.
void Model::FitAroundErrorWindow() {
    int lo = 1, hi = 0;
    if (SampleBounds(lo, hi)) {
        fitFirst_ = std::max(lo, errorFirst_ - margin_);
        fitLast_ = std::min(hi, errorLast_ + margin_);
    }
    NotifyErrorOfFit();
}

void Model::FitFullRange() {
    if (anomaly_ && anomaly_->GetNSamples() > 0) {
        fitFirst_ = anomaly_->GetDistance().GetFirst();
        fitLast_ = anomaly_->GetDistance().GetLast();
    }
    NotifyErrorOfFit();
    MarkBodiesDirty();
}

// Both marks are needed: with the model's flag alone, CalcResponse could add up the stored body
// arrays again.
void Model::MarkBodiesDirty() {
    responseDirty_ = 1;
    for (auto& b : bodies_)
        b->MarkOutOfDate();
}

// Handles the three error window events when they come with controller id 0 and a float value;
// everything else goes to the base class.
BOOLEAN Model::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    auto* f = dynamic_cast<CTdiFloatValue*>(value);
    if (controllerId != 0 || !f || (event != kMoveErrorWindow && event != kSetErrorLast && event != kSetErrorFirst))
        return CNotifier::DoUpdateModel(controllerId, event, value);
    const double v = f->GetValue();
    // A value that is not finite falls back to the present last sample, which leaves the window in
    // place when it is being moved. The limits keep the cast inside the range of int.
    const int at = std::isfinite(v) ? static_cast<int>(std::clamp(v, -2.0e9, 2.0e9)) : errorLast_;
    if (event == kMoveErrorWindow) {
        int lo = 1, hi = 0;
        // Moves both ends by the same amount. A window of 10 to 20 moved to 25 becomes 15 to 25;
        // with samples up to 22 it is pushed back to 12 to 22 and keeps its width. A window wider
        // than the samples is cut by SetErrorWindow.
        int first = errorFirst_ - (errorLast_ - at), last = at;
        if (SampleBounds(lo, hi)) {
            // Kept whole inside the samples where it fits.
            if (first < lo) {
                last += lo - first;
                first = lo;
            }
            if (last > hi) {
                first -= last - hi;
                last = hi;
            }
        }
        SetErrorWindow(first, last);
    } else if (event == kSetErrorLast) {
        SetErrorWindow(errorFirst_, at);
    } else {
        SetErrorWindow(at, errorLast_);
    }
    return TRUE;
}

// --- text ---

void Model::Dump(std::ostream& os) const {
    const std::string dashes(59, '-');
    os << dashes << "\n";
    os << "     MODEL : " << name_.data() << "\n";
    os << "\n";
    for (const auto& b : bodies_)
        b->Dump(os);
    os << dashes << "\n";
}

void Model::WriteResponse(std::ostream& os) {
    if (!anomaly_)
        return;
    CalcResponse();
    const xTRClasf& comps = anomaly_->GetComponents();
    // The ids are gathered in rising order, and the position in this list is used as the block
    // number k in the response and the data.
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 101; id <= 109; ++id)
        if (comps.IsSet(id))
            ids.push_back(id);
    os << std::setw(14) << "FID" << std::setw(14) << "x" << std::setw(14) << "y";
    for (auto id : ids)
        os << std::setw(14) << ("M " + std::string(xTRClasf::ComponentName(id).data()));
    for (auto id : ids)
        os << std::setw(14) << ("A " + std::string(xTRClasf::ComponentName(id).data()));
    os << "\n";
    // Scientific format and precision stay set on a stream, so both are saved here and put back at
    // the end for whoever writes next.
    const auto flags = os.flags();
    const auto precision = os.precision();
    os << std::scientific << std::setprecision(5);
    const FloatArray& fid = anomaly_->GetFid();
    const FloatArray& data = anomaly_->GetData();
    const int n = anomaly_->GetNSamples();
    const int K = static_cast<int>(ids.size());
    // Only with equal bounds does one index mean the same sample and component in both arrays.
    // Otherwise the table keeps its shape and shows 0 in the model and anomaly columns.
    const bool paired = data.HasSameBounds(response_);
    for (int i = fid.GetFirst(); i <= fid.GetLast(); ++i) {
        os << std::setw(14) << fid(i) << std::setw(14) << anomaly_->GetX()(i) << std::setw(14) << anomaly_->GetY()(i);
        for (int k = 0; k < K; ++k)
            os << std::setw(14) << (paired ? response_(k * n + i) : 0.0f);
        for (int k = 0; k < K; ++k)
            os << std::setw(14) << (paired ? data(k * n + i) : 0.0f);
        os << "\n";
    }
    os.flags(flags);
    os.precision(precision);
}
