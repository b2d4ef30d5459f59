/*
 * Picks bodies along survey lines and inverts models to fit the measured profile. Picking makes a
 * whole-line anomaly, builds the line's matrix, tabulates plate responses, and turns each strong
 * enough peak into a plate that starts from the best matching table cell; the model is stored with
 * the anomaly. Line inversion starts from that stored model, tries the template types on one body
 * at a time and keeps the best fit. The window runs work on the model open in the window instead.
 * The long loops test running_ to stop early, and inverter_ is replaced for each run because it is
 * tied to one model or window.
 */
#include "inversion/engine/xInvEngine.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvAnom.h"
#include "inversion/engine/xPeakFilterIterator.h"
#include "inversion/engine/xRLoopPlate.h"

#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xMParams.h"
#include "anomaly/engine/xPeakPicker.h"
#include "core/xEventPump.h"
#include "core/xReport.h"
#include "numeric/FloatFMatrix.h"
#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>

namespace {

RWCString LineNumber(std::int32_t lineId) { return kst::Format("%ld", static_cast<long>(lineId)).c_str(); }

constexpr float kDips[] = {30, 60, 90, 120, 150};
constexpr float kDepths[] = {1, 20, 40, 60, 80, 100};

// Misfit with every denominator non-zero; false for a cell it cannot be
// computed for.
bool TryMisfit(float a, float b, float c, float d, float& m) {
    // Tests the three divisors of Misfit before it divides by them. The final check for a finite
    // result rejects NaN and overflow, so such a cell cannot become the best match.
    const float m2 = c > d ? c : d;
    if (b == 0.0f || d == 0.0f || m2 == 0.0f)
        return false;
    m = xInvEngine::Misfit(a, b, c, d);
    return std::isfinite(m);
}

} // namespace

// Row 0 of startTable_ holds the dips and column 0 the depths, so cell (2, 3) stands for depth 20
// and dip 90. BuildLookupTable fills the inner cells and leaves these headings alone.
xInvEngine::xInvEngine(xAnmList& list, xInvEngineHost& host) : list_(list), host_(host) {
    for (int j = 1; j <= 5; ++j)
        startTable_(0, j) = kDips[j - 1];
    for (int s = 1; s <= 6; ++s)
        startTable_(s, 0) = kDepths[s - 1];
}

xInvEngine::~xInvEngine() = default;

void xInvEngine::SetDataFile(xMFile* file) {
    dataFile_ = file;
    // Both components are needed to compare x and z peaks. Without them the table is not filled
    // and SetStartParameters leaves a plate's depth and dip as they are.
    xzAvailable_ = file && file->HasComponent(107) && file->HasComponent(109) ? 1 : 0;
}

// Adds the squared difference of the two ratios to the squared relative difference of the larger
// members, so two pairs of equal ratio but different size still differ. For 4, 2 against 3, 3 the
// ratios are 2 and 1 and the maxima 4 and 3, giving 1 + 1/9 = 1.11. The caller must rule out zero
// divisors, as TryMisfit does.
float xInvEngine::Misfit(float a, float b, float c, float d) {
    const float m1 = a > b ? a : b;
    const float m2 = c > d ? c : d;
    const float r = a / b - c / d;
    const float s = (m1 - m2) / m2;
    return r * r + s * s;
}

// --- picking ---------------------------------------------------------------------

xAPAnomaly* xInvEngine::FindLineAnomaly(std::int32_t lineId) const {
    if (!dataFile_)
        return nullptr;
    for (std::size_t i = 0; i < list_.entries(); ++i) {
        // The line id and shape are compared first, because IsLineAnomaly has to look the line up
        // in the data file to check its FIDs.
        xAPAnomaly* a = list_.At(i);
        if (a && a->GetLineId() == lineId && a->GetShape() == kLineShape && xInvAnom::IsLineAnomaly(*a, *dataFile_))
            return a;
    }
    return nullptr;
}

void xInvEngine::DropAnomaly(xAPAnomaly* anomaly) {
    if (anomaly)
        list_.removeAndDestroy(anomaly);
}

bool xInvEngine::PrepareLineAnomaly(std::int32_t lineId) {
    if (xAPAnomaly* old = FindLineAnomaly(lineId)) {
        const int answer = kst::Ask("Yes", "No", "Cancel", "Anomaly for line %s already exists. Do you want to replace it?",
                                    LineNumber(lineId).data());
        // 0 is the first button, Yes. No and Cancel both keep the old anomaly and end the pick of
        // this line.
        if (answer == 0)
            DropAnomaly(old);
        else if (answer == 1 || answer == 2)
            return false;
        else
            kst::ReportError("%s", "Invalid return from ask.");
    }
    if (!dataFile_)
        return false;
    xMLine line(dataFile_);
    if (!dataFile_->FindLine(lineId, line) || line.GetNRecords() < 1)
        return false;
    auto* a = new xAPAnomaly(lineId);
    const float minFid = line.GetMinFid(), maxFid = line.GetMaxFid();
    a->SetStartFid(minFid);
    a->SetEndFid(maxFid);
    a->SetCentreFid((minFid + maxFid) / 2.0f);
    a->SetStartXY(line.GetMinX(), line.GetMinY());
    a->SetEndXY(line.GetMaxX(), line.GetMaxY());
    a->SetCentreXY((line.GetMinX() + line.GetMaxX()) / 2.0f, (line.GetMinY() + line.GetMaxY()) / 2.0f);
    a->SetShape(kLineShape);
    a->SetTimeRange(kTotalRange);
    // Adds one zero point per component in the file, ids ascending. That is the order in which
    // xInvAnom::GetBackgroundStart counts ranks, so it must not change on one side alone.
    for (std::int32_t id = 101; id <= 109; ++id)
        if (dataFile_->HasComponent(id))
            a->AddComponentValue(0.0f, 0.0f, 0.0f);
    // The host has to put the anomaly into list_: PickLine looks it up there again and gives up
    // when it is not found.
    host_.AddAnomaly(a);
    return true;
}

bool xInvEngine::BuildLineMatrix(std::int32_t lineId, std::int32_t firstTau, std::int32_t lastTau) {
    if (!dataFile_ || !lineMatrix_.Build(*dataFile_, lineId, 0, 1, 0, firstTau, lastTau, -1.0f, -1.0f))
        return false;
    // The line as the build read it (its header's ranges), not read again.
    const xRLILMatrix::LineExtent& line = lineMatrix_.GetLineExtent();
    // The mean spacing is the diagonal of the line's bounding box over its record count, which
    // presumes a fairly straight line. Extents of 3000 by 4000 with 1000 records give 5, and a
    // pick distance of 50 then makes a window of 10 samples.
    const float dx = line.maxX - line.minX, dy = line.maxY - line.minY;
    const float s = std::sqrt(dx * dx + dy * dy) / static_cast<float>(line.records);
    // Written as a negation so that NaN fails as well; the second test catches the infinity that a
    // record count of zero can give.
    if (!(s > 0.0f) || !std::isfinite(s)) {
        kst::ReportNote("Line %s has no sample spacing; it is not picked.", LineNumber(lineId).data());
        return false;
    }
    const double w = static_cast<double>(values_.pickDistance) / static_cast<double>(s);
    // Clamped before the cast, because converting a double beyond the integer's range is
    // undefined.
    pickWindow_ = std::isfinite(w) ? static_cast<std::int32_t>(std::clamp(w, -2.0e9, 2.0e9)) : 0;
    return true;
}

void xInvEngine::BuildLookupTable(xInvAnom& invAnomaly) {
    if (!xzAvailable_ || invAnomaly.GetNSamples() < 1)
        return;
    // A scratch model that lives only while the table is filled; its plate stands at the middle of
    // the profile.
    Model model(&invAnomaly, description_);
    const FloatArray& F = invAnomaly.GetFid();
    const FloatArray& X = invAnomaly.GetX();
    const FloatArray& Y = invAnomaly.GetY();
    const float fid = (F(F.GetFirst()) + F(F.GetLast())) / 2.0f;
    const float x = (X(X.GetFirst()) + X(X.GetLast())) / 2.0f;
    const float y = (Y(Y.GetFirst()) + Y(Y.GetLast())) / 2.0f;
    std::unique_ptr<xBody> body = CreatePlate(model, fid, x, y);
    auto* plate = dynamic_cast<xRLoopPlate*>(body.get());
    if (!plate)
        return;
    // Once is enough: the loop below changes only dip and depth, not the position.
    plate->UpdateCentre();
    for (int s = 1; s <= 6; ++s)
        for (int j = 1; j <= 5; ++j) {
            plate->SetParamValue(4, startTable_(0, j));
            plate->SetParamValue(3, startTable_(s, 0));
            float px = 0.0f, pz = 0.0f;
            int offset = 0;
            plate->GetTzPeaks(px, pz, offset);
            // The x peak goes into startTable_ and the z peak into the same cell of zTable_;
            // SetStartParameters reads both as a pair, together with the shift.
            startTable_(s, j) = px;
            zTable_(s, j) = pz;
            shiftTable_(s, j) = static_cast<float>(offset);
        }
}

std::unique_ptr<xBody> xInvEngine::CreatePlate(Model& model, float fid, float x, float y) {
    std::unique_ptr<xBody> body = Model::NewBody(&model, kPlateType);
    const xInvProfile* a = model.GetAnomaly();
    // The result can be null, or a body without a position when the model has no samples, so
    // callers test it before use.
    if (!body || !a || a->GetNSamples() < 1)
        return body;
    const FloatArray& F = a->GetFid();
    const int i = xInvProfile::NearestIndex(F, fid);
    // The position may move over at most kHalfWindow samples to either side, cut at the ends of
    // the profile. For a peak at sample 20 of 1 to 500 the range runs from sample 1 to sample 80.
    const int lo = std::max(i - kHalfWindow, F.GetFirst());
    const int hi = std::min(i + kHalfWindow, F.GetLast());
    const FloatArray& X = a->GetX();
    const FloatArray& Y = a->GetY();
    body->SetParamValueAndRange(1, x, X(lo), X(hi));
    body->SetParamValueAndRange(2, y, Y(lo), Y(hi));
    body->Init();
    return body;
}

void xInvEngine::SetStartParameters(xBody& body, float fid) {
    if (!xzAvailable_)
        return;
    float x = -1.0f, z = -1.0f;
    lineMatrix_.GetXZRatio(fid, x, z);
    const xInvProfile* a = body.GetModel() ? body.GetModel()->GetAnomaly() : nullptr;
    const float scale = a ? a->GetMeanScale() : 0.0f;
    // A scale that is zero or not finite is left out, and the measured values are then compared as
    // they are.
    if (scale != 0.0f && std::isfinite(scale)) {
        x /= scale;
        z /= scale;
    }
    float best = std::numeric_limits<float>::infinity();
    // If no cell can be compared, these stay: the first dip, 30, and the first depth, 1, with no
    // shift.
    float dip = startTable_(0, 1), depth = startTable_(1, 0);
    int shift = 0;
    float m = 0.0f;
    if (TryMisfit(x, z, startTable_(1, 1), zTable_(1, 1), m))
        best = m;
    for (int s = 1; s <= 6; ++s)
        for (int j = 1; j <= 5; ++j) {
            // The comparison is strict, so on a tie the earlier cell stays, which is the shallower
            // depth and then the smaller dip.
            if (!TryMisfit(x, z, startTable_(s, j), zTable_(s, j), m) || !(m < best))
                continue;
            best = m;
            dip = startTable_(0, j);
            depth = startTable_(s, 0);
            const float sh = shiftTable_(s, j);
            // The clamp keeps the cast to int in range; a shift that is not finite counts as none.
            shift = std::isfinite(sh) ? static_cast<int>(std::clamp(sh, -1.0e6f, 1.0e6f)) : 0;
        }
    body.SetParamValue(3, depth);
    body.SetParamValue(4, dip);
    body.ShiftCentre(shift);
}

// Compares positions exactly. When two peaks lead to the same X and Y, the body picked first stays
// and the later one is discarded.
bool xInvEngine::IsNewPosition(const Model& model, const xBody& body) {
    const float x = body.GetParamValue(1), y = body.GetParamValue(2);
    for (const auto& b : model.GetBodies())
        if (b->GetParamValue(1) == x && b->GetParamValue(2) == y)
            return false;
    return true;
}

void xInvEngine::PickPeaks(std::int32_t lineId, Model& model) {
    const int rows = lineMatrix_.GetNRows();
    host_.ProgressRange(rows);
    host_.ProgressCaption(RWCString("Line : ") + LineNumber(lineId) + ", peak picking");
    LongArray widths(0, 7);
    // Filter widths 4, 8, 12 and so on up to 32.
    for (int i = 0; i <= 7; ++i)
        widths(i) = 4 * (i + 1);
    // Each data column yields eight filtered columns, one per width, while the leading columns
    // appear once. Three data columns thus become 24 plus kLeading.
    const int cols = (lineMatrix_.GetNCols() - kLeading) * 8 + kLeading;
    if (cols > kLeading && running_) {
        FloatFMatrix filtered(kPage, 0, cols, nullptr);
        {
            xPeakFilterIterator it(lineMatrix_, widths, 1024, kLeading);
            int n = 0;
            while (running_) {
                const FloatArray* row = it.Next();
                if (!row)
                    break;
                filtered.AppendRow(row);
                host_.ProgressStep();
                // A stop can only come in while events are pumped, so it takes effect within 100
                // rows here and after each peak in the loop below.
                if (++n % 100 == 0)
                    kst::PumpEvents();
            }
        }
        if (filtered.GetNRows() > 0) {
            // The highest filtered value on the line is the reference for the threshold, so a pick
            // depends on the line it lies on.
            const float max = filtered.GetColumnsMax(3, filtered.GetColLast());
            // No positive peak on the line: none can pass the threshold.
            if (max > 0.0f && std::isfinite(max)) {
                xPeakPicker picker(filtered, widths, pickWindow_, kLeading);
                while (running_) {
                    const FloatArray* p = picker.Next();
                    if (!p)
                        break;
                    const float value = (*p)(4);
                    // The threshold is a percentage of the maximum and is itself accepted. With a
                    // maximum of 50 and a threshold of 20, a peak of 10 passes and one of 9 does
                    // not.
                    if (value > 0.0f && 100.0f * value / max >= values_.amplitudeThreshold) {
                        std::unique_ptr<xBody> body = CreatePlate(model, (*p)(0), (*p)(1), (*p)(2));
                        if (body) {
                            SetStartParameters(*body, (*p)(0));
                            // Tested after SetStartParameters, so that the body is compared as it
                            // would be added.
                            if (IsNewPosition(model, *body))
                                model.AddBody(std::move(body));
                        }
                    }
                    kst::PumpEvents();
                }
            }
        }
    }
    // Reached after a stop too, so the progress display is reset in either case.
    host_.ProgressCaption(" ");
    host_.ProgressRange(rows);
}

void xInvEngine::PickLine(std::int32_t lineId) {
    if (!PrepareLineAnomaly(lineId))
        return;
    xAPAnomaly* anomaly = FindLineAnomaly(lineId);
    if (!anomaly)
        return;
    // From here on, each failure drops the anomaly just made, so that the list does not keep a
    // line anomaly without a model.
    if (!BuildLineMatrix(lineId, values_.firstTau, values_.lastTau)) {
        DropAnomaly(anomaly);
        return;
    }
    {
        xInvAnom invAnomaly(*anomaly, 0, values_.firstTau, values_.lastTau);
        invAnomaly.SetLimitType(values_.invertOn);
        if (!invAnomaly.Init(*dataFile_)) {
            DropAnomaly(anomaly);
            return;
        }
        Model model(&invAnomaly, description_);
        model.SetName(LineNumber(lineId));
        // Must come before PickPeaks, whose SetStartParameters searches the table for each peak.
        // It is refilled per line because the plate is computed on this line's profile.
        BuildLookupTable(invAnomaly);
        PickPeaks(lineId, model);
        if (model.CountBodies() > 0) {
            // Makes the picked model the only one of the anomaly; InvertLine later starts from the
            // anomaly's first model.
            invAnomaly.SetModel(model);
            host_.PlaceAnomaliesOnLines();
            return;
        }
    }
    kst::ReportNote("No bodies picked on line %s, you may want to modify picking parameters.",
                    LineNumber(lineId).data());
    // The block has ended, and with it invAnomaly and model, which refer to the anomaly destroyed
    // here.
    DropAnomaly(anomaly);
}

// --- inverting -------------------------------------------------------------------

void xInvEngine::CreateTemplates(Model& model) {
    // The templates belong to one line's work model, so those of the line before are discarded
    // first.
    templates_.clear();
    for (std::int32_t code : values_.bodyTypes) {
        // A type that makes no body has no template.
        if (!Model::IsBodyTypeBuilt(code))
            continue;
        if (std::unique_ptr<xBody> body = Model::NewBody(&model, code))
            templates_.push_back(std::move(body));
    }
}

xBody* xInvEngine::BestTemplate(int count) const {
    // A negative count means the whole list. The limit matters after a stop: templates not tried
    // on this body may still hold the initial error of -32767 or that of the previous body, and
    // either could win wrongly.
    const std::size_t n =
        count < 0 ? templates_.size() : std::min(templates_.size(), static_cast<std::size_t>(count));
    xBody* best = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        xBody* t = templates_[i].get();
        if (t && (!best || t->GetFitError() < best->GetFitError()))
            best = t;
    }
    return best;
}

std::unique_ptr<xBody> xInvEngine::CopyBody(const xBody& body, Model* model) {
    // Made from the type code and not with xBody's copy constructor, which leaves a body without a
    // model.
    std::unique_ptr<xBody> copy = Model::NewBody(model, static_cast<std::int32_t>(body.GetType()));
    if (!copy)
        return copy;
    copy->CopyParamsFrom(body.GetParams(), false);
    // The flags are set parameter by parameter, matched by id; a parameter the new body does not
    // have is skipped.
    for (const auto& p : body.GetParams())
        if (xTdiBodyParam* q = copy->FindParam(p->GetId())) {
            q->SetFree(p->GetFree());
            q->SetLocked(p->GetLocked());
        }
    copy->SetFitError(body.GetFitError());
    return copy;
}

void xInvEngine::SetInverterData(Model& model) {
    const xInvProfile* a = model.GetAnomaly();
    if (!inverter_ || !a)
        return;
    // The data cover only the present fit window. Call this again after each change of that
    // window, or the inverter holds data for other samples than the model computes.
    inverter_->SetData(a->GetData(model.GetFitFirst(), model.GetFitLast()));
}

void xInvEngine::InvertModel(Model& model) {
    inverter_.reset();
    // The convergence setting counts in units of 1e-7, so 1000 means 0.0001.
    inverter_ = std::make_unique<xMrqInverter>(&model, values_.convergence / 10000000.0f, values_.maxIterations);
    // Uses the fit window as it stands, so the caller has to narrow it before calling InvertModel.
    SetInverterData(model);
    model.SetStatus(1);
    inverter_->Invert();
    model.NormaliseBodies();
}

void xInvEngine::InvertLine(std::int32_t lineId) {
    xAPAnomaly* anomaly = FindLineAnomaly(lineId);
    if (!anomaly || !dataFile_)
        return;
    const xMParams* first = anomaly->GetFirstModel();
    if (!first) {
        kst::ReportNote("The line anomaly of line %s holds no model; the line is not inverted.",
                        LineNumber(lineId).data());
        return;
    }
    xInvAnom invAnomaly(*anomaly, values_.invertOn, values_.firstTau, values_.lastTau);
    if (!invAnomaly.Init(*dataFile_))
        return;
    Model picked(*first, &invAnomaly, description_);
    // The stored model was picked on the limit type of that time; it is
    // inverted on the one asked for now.
    picked.SetLimitType(values_.invertOn);
    // Holds one template at a time, so each picked body is fitted alone, while picked keeps the
    // starting bodies until the end.
    Model work(&invAnomaly, description_);
    CreateTemplates(work);
    const int total = static_cast<int>(templates_.size()) * picked.CountBodies();
    host_.ProgressRange(total);
    host_.ProgressCaption(RWCString("Line : ") + LineNumber(lineId) + ", line inversion");

    std::vector<std::unique_ptr<xBody>> results;
    for (const auto& b : picked.GetBodies()) {
        // A background, a body met after a stop and a body without any
        // template stay as they were picked.
        int inverted = 0;
        if (!IsBackgroundBody(static_cast<std::int32_t>(b->GetType()))) {
            for (auto& slot : templates_) {
                if (!running_)
                    break;
                xBody* t = slot.get();
                // Overwrites what the fit of the previous body left in the template, so each trial
                // starts from the picked values.
                t->CopyParamsFrom(b->GetParams(), false);
                t->CentreAndBoundPosition();
                // The work model owns the template during the fit and its slot is empty; t still
                // points to it. DetachBody must put it back, or the next trial would fit two
                // bodies at once and this slot would be lost.
                work.AddBody(std::move(slot));
                work.FitToBody(*t);
                InvertModel(work);
                host_.ProgressStep();
                // Computed while the template is still in the model, because BestTemplate compares
                // these errors afterwards.
                work.ComputeBodyErrors();
                slot = work.DetachBody(t);
                ++inverted;
            }
        }
        const xBody* best = inverted > 0 ? BestTemplate(inverted) : nullptr;
        // A copy is kept because the templates are used again for the next body.
        std::unique_ptr<xBody> kept = CopyBody(best ? *best : *b, &picked);
        if (kept)
            results.push_back(std::move(kept));
    }
    // Done after the loop, which walks the very list that is replaced here.
    picked.ReplaceBodies(std::move(results));
    // Widened first, so that the error stored with the model is for the full range and not for one
    // body's window.
    picked.FitFullRange();
    picked.ErrorOfFit();
    std::unique_ptr<xMParams> rec(NewModelParams(picked));
    if (xMParams* stored = anomaly->FindModel(picked.GetName())) {
        // A record of the same name is overwritten in place, so pointers to it stay valid; one
        // with equal parameters is left untouched. Otherwise the anomaly takes over the new
        // record.
        if (!stored->IsSameParameters(*rec))
            *stored = *rec;
    } else {
        anomaly->AddModel(rec.release());
    }
    // The inverter's model goes with this line.
    inverter_.reset();
    host_.ProgressCaption(" ");
    host_.ProgressRange(total);
}

void xInvEngine::RunWindowInversion(xInvWindowLink& window, Kind kind) {
    inverter_.reset();
    Model* model = window.GetCurrentModel();
    if (!model) {
        kst::ReportError("%s", "xInvPrs::DoCommand() Out of memory creating new inverter object.");
        return;
    }
    if (kind == Kind::Moments)
        inverter_ = std::make_unique<xMrqMomentsInverter>(&window);
    else
        inverter_ = std::make_unique<xMrqInverter>(&window);
    host_.SetBusy(true);
    window.DoDisable();
    try {
        // Sets the fit window, so it must come before SetInverterData, which takes the data of
        // that window.
        model->FitAroundErrorWindow();
        SetInverterData(*model);
        model->SetStatus(1);
        inverter_->Invert();
        model->NormaliseBodies();
    } catch (const std::exception& e) {
        // Neither handler throws again, so the window is enabled and the busy state cleared below
        // after a failure as well. Clearing running_ also ends the loops that test it.
        model->SetStatus(5);
        running_ = 0;
        kst::ReportError("%s", e.what());
    } catch (const RWCString& s) {
        model->SetStatus(5);
        running_ = 0;
        kst::ReportError("%s", s.data());
    }
    window.ShowStatus(model->GetStatusName());
    // The full range is back before the curves are refilled, so they are not limited to the window
    // used for the fit.
    model->FitFullRange();
    window.RefillCurves();
    window.DoEnable();
    window.BringToFront();
    host_.SetBusy(false);
}

void xInvEngine::RunBodyByBody(xInvWindowLink& window) {
    inverter_.reset();
    Model* model = window.GetCurrentModel();
    if (!model)
        return;
    inverter_ = std::make_unique<xMrqInverter>(&window);
    SetInverterData(*model);
    host_.SetBusy(true);
    window.DoDisable();
    try {
        // Sets the inverter's data anew for each body, replacing the data given above for the
        // whole fit window.
        InvertBodiesSeparately(*model);
    } catch (const std::exception& e) {
        model->SetStatus(5);
        running_ = 0;
        kst::ReportError("%s", e.what());
    } catch (const RWCString& s) {
        model->SetStatus(5);
        running_ = 0;
        kst::ReportError("%s", s.data());
    }
    window.DoEnable();
    host_.SetBusy(false);
}

void xInvEngine::InvertBodiesSeparately(Model& model) {
    if (!inverter_)
        return;
    // The error window and the free flags are saved here and put back after the loop, which a stop
    // by status 6 also reaches.
    const int errorFirst = model.GetErrorFirst(), errorLast = model.GetErrorLast();
    const LongArray flags(model.GetFreeFlags());
    // Opens the error window completely, so that it does not cut into the window of a single body.
    model.SetErrorWindow(INT_MIN, INT_MAX);
    inverter_->SetQuiet(1);
    // The pointers are gathered first, so the loop does not depend on the model's list while the
    // inverter works on it; the model still owns the bodies.
    std::vector<xBody*> bodies;
    for (const auto& b : model.GetBodies())
        bodies.push_back(b.get());
    for (xBody* body : bodies) {
        // The order matters: the centre follows the body, the fit window follows the centre, and
        // the data follow the fit window.
        body->UpdateCentre();
        model.FitToBody(*body);
        // The data of this body's window: the fit window is narrowed per body.
        SetInverterData(model);
        model.SetStatus(1);
        inverter_->Invert();
        model.NormaliseBodies();
        model.FitFullRange();
        // Quiet is lifted only for this one report per body, which is made after the model is back
        // on its full range.
        inverter_->SetQuiet(0);
        inverter_->Report();
        inverter_->SetQuiet(1);
        // The window's Abort ends the whole run, not the one body.
        if (model.GetStatus() == 6)
            break;
    }
    model.SetErrorWindow(errorFirst, errorLast);
    model.SetFreeFlags(flags);
}
