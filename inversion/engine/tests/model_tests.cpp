// The model: tables, response sums, Jacobian, misfit, windows, drags and
// text output.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xRLoopPlate.h"

#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace kst::inv;
using namespace kst::inv_test;

// The range is opened to plus or minus 1e6 before the value is set, so that v lies within the
// bounds at that moment. In the other order the old, narrower bounds would still apply to it.
void Put(xBody& b, std::int32_t id, float v) {
    b.SetParamRange(id, -1e6f, 1e6f);
    b.SetParamValue(id, v);
}

// Builds a plate from body code 101 and hands it to the model. The cast relies on that code
// creating an xRLoopPlate. The raw pointer stays usable after the move because ownership passes to
// the model, so it lives as long as the body stays there. Only X gets the wide range; depth and
// dip have to fit the plate's default bounds.
xRLoopPlate* AddPlate(Model& m, float x, float depth, float dip) {
    auto body = Model::NewBody(&m, 101);
    auto* plate = static_cast<xRLoopPlate*>(body.get());
    Put(*plate, 1, x);
    plate->SetParamValue(3, depth);
    plate->SetParamValue(4, dip);
    m.AddBody(std::move(body));
    return plate;
}

TEST(ModelTables, NamesCountsAndFactory) {
    xvt::seam::Reset();
    EXPECT_EQ(Model::sGetBodyType("V Galv. Ribbon, HS (RL)"), 119);
    EXPECT_EQ(Model::sGetBodyType("H. Galv. Ribbon, 2L (RL)"), 116);
    EXPECT_EQ(Model::sGetBodyType("nothing"), 100);
    // Two codes share one name here, so a name alone does not identify a code.
    EXPECT_EQ(Model::sGetBodyName(113), Model::sGetBodyName(119));
    EXPECT_EQ(Model::sGetBodyName(120), RWCString("undefined"));
    EXPECT_EQ(Model::sGetParamName(10), RWCString("undefined"));
    EXPECT_EQ(Model::sGetParamName(120), RWCString("Offset (TzRz)"));
    EXPECT_EQ(Model::sGetNParams(102), 10);
    EXPECT_EQ(Model::sGetNParams(116), 12);
    EXPECT_EQ(Model::GetStatusName(4), RWCString("Exceeded Max Iterations"));
    EXPECT_EQ(Model::GetStatusName(7), RWCString("Unknown"));
    EXPECT_EQ(Model::GetLimitName(1), RWCString("Inductive Limit (IL)"));
    EXPECT_EQ(Model::sGetLoopBodyNames().size(), 5u);
    EXPECT_EQ(Model::sGetRelatedBodyNames(114).front(), RWCString("H. Galv. Ribbon, 2L (RL)"));
    EXPECT_TRUE(Model::sGetRelatedBodyNames(108).empty());
    // Looking up undefined names and codes is an ordinary result and posts no message, unlike the
    // failed creations below.
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_EQ(Model::sGetNParams(106), 0);
    TestProfile p(11, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    for (std::int32_t code : {106, 107, 99}) {
        // Cleared on each pass, so that the exact comparison below sees the two messages of this
        // code alone and not those of the code before it.
        xvt::seam::ClearPosted();
        EXPECT_EQ(Model::NewBody(&m, code), nullptr);
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error),
                  (std::vector<std::string>{"Model::NewBody() attempt to create unsupported body type.",
                                            "Model::NewBody() failed to create new body."}));
    }
    auto bg = Model::NewBody(&m, 108);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetType(), 108u);
    EXPECT_EQ(Model::sGetParamNames(*Model::NewBody(&m, 102)).back(), RWCString("Width"));
}

TEST(ModelBodies, CountingAndWalkingSkipTheBackground) {
    TestProfile p(41, 10, 0, 0, 1, 0, {109});
    Model m(&p, nullptr);
    ASSERT_TRUE(m.AddBackground());
    // The background is in the body list but does not count as a body, so the count stays 0 and
    // there is nothing to walk to.
    EXPECT_EQ(m.CountBodies(), 0);
    EXPECT_EQ(m.NextBody(), nullptr);
    xRLoopPlate* a = AddPlate(m, 100, 30, 90);
    // With a single plate there is no other body to step to, so the result is null and not the
    // plate itself.
    EXPECT_EQ(m.NextBody(), nullptr);
    xRLoopPlate* b = AddPlate(m, 300, 30, 90);
    m.SetCurrentBody(a);
    EXPECT_EQ(m.NextBody(), b);
    m.SetCurrentBody(b);
    EXPECT_EQ(m.NextBody(), a);   // wraps past the background
    m.SetCurrentBody(a);
    EXPECT_EQ(m.PrevBody(), b);
    EXPECT_EQ(m.BodyIndex(b), 2);
    // The background has two parameters for its single component, and each plate has nine.
    EXPECT_EQ(m.GetNParams(), 2 + 9 + 9);
    EXPECT_TRUE(m.RemoveBackground());
    EXPECT_FALSE(m.HasBackground());
}

TEST(ModelResponse, IsTheSumOfTheBodiesAndTheBackgroundIsATrend) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109});
    // One pair of offset and slope per component. For the first component, sample 3 lies at
    // distance 20 and gives 0.5 + 0.01 * 20 = 0.7.
    p.starts = {{0.5f, 0.01f}, {-2.0f, -0.002f}};
    Model m(&p, nullptr);
    ASSERT_TRUE(m.AddBackground());
    xBody* bg = m.GetBodies()[0].get();
    ASSERT_EQ(bg->GetNParams(), 4);
    EXPECT_EQ(bg->ParamAt(2)->GetId(), 102);
    // This has to be a copy: the plate added below changes the model's response, and the sum needs
    // the background on its own.
    const FloatArray r = m.GetResponse();
    for (int i = 1; i <= 41; ++i) {
        EXPECT_FLOAT_EQ(r(i), 0.5f + 0.01f * p.GetDistance()(i));
        // The components lie one after the other in a single array: samples 1 to 41 belong to the
        // first and 42 to 82 to the second.
        EXPECT_FLOAT_EQ(r(41 + i), -2.0f - 0.002f * p.GetDistance()(i));
    }
    xRLoopPlate* plate = AddPlate(m, 200, 30, 45);
    FloatArray sum(r);
    sum += plate->GetResponse();
    const FloatArray& both = m.GetResponse();
    for (int i = 1; i <= 82; ++i)
        EXPECT_FLOAT_EQ(both(i), sum(i));
}

TEST(ModelJacobian, BackgroundColumnsAreExactAndReused) {
    TestProfile p(31, 10, 0, 0, 1, 0, {109});
    p.starts = {{0.2f, 0.003f}};
    Model m(&p, nullptr);
    m.AddBackground();
    // The Jacobian has rows for the window's samples alone, 25 - 5 + 1 = 21 of them, numbered from
    // 1. Row j therefore belongs to sample j + 4: row 1 is sample 5, at distance 40.
    m.SetFitWindow(5, 25);
    m.ComputeDerivatives();
    const FloatMatrix& J = m.GetJacobian();
    ASSERT_EQ(J.GetRowFirst(), 1);
    ASSERT_EQ(J.GetRowLast(), 21);
    for (int j = 1; j <= 21; ++j) {
        // The trend is offset + slope * distance, so its derivatives are 1 and the distance. The
        // second tolerance is wider because the distances here reach 240, where float differences
        // lose more digits.
        EXPECT_NEAR(J(j, 1), 1.0f, 1e-4f);
        EXPECT_NEAR(J(j, 2), p.GetDistance()(j + 4), 1e-2f);
    }
    xBody* bg = m.GetBodies()[0].get();
    // The count and the copies are taken after the first pass. The second pass must reuse the
    // columns without computing a response, and must leave parameters and response exactly as they
    // were.
    const long computed = bg->GetComputeCount();
    const FloatArray params = m.GetParameters();
    const FloatArray response = m.GetResponse();
    m.ComputeDerivatives();
    EXPECT_EQ(bg->GetComputeCount(), computed);
    EXPECT_TRUE(m.GetParameters() == params);
    EXPECT_TRUE(m.GetResponse() == response);
    m.ResetDerivativeMemory();
    m.ComputeDerivatives();
    // Forgetting the columns costs one response for each of the two parameters. The response at
    // the current parameters is still valid and is not computed again.
    EXPECT_EQ(bg->GetComputeCount(), computed + 2);
}

// Central differences of the plate's response to one parameter, on a copy
// of the model with room on both sides.
FloatArray CentralColumn(TestProfile& p, float x, float depth, float dip, std::int32_t id, float h) {
    FloatArray plus, minus;
    // Each side gets a fresh model, so nothing remembered from one side can enter the other. Put
    // widens the range first, which lets both steps be taken in full: a depth of 40 with h = 0.5
    // is computed at 40.5 and 39.5, and the difference is divided by 1.
    for (int side : {1, -1}) {
        Model m(&p, nullptr);
        xRLoopPlate* plate = AddPlate(m, x, depth, dip);
        Put(*plate, id, plate->GetParamValue(id) + static_cast<float>(side) * h);
        (side > 0 ? plus : minus) = m.GetResponse();
    }
    plus -= minus;
    plus /= 2 * h;
    return plus;
}

TEST(ModelJacobian, PlateColumnsMatchCentralDifferencesAlsoAtABound) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109});
    struct Case {
        float depth, dip;
        float depthUpper, dipUpper;   // bounds that the forward step would pass
    };
    // The first case leaves room for the step of 0.5. In the second the depth sits on its upper
    // bound, with no room forward at all. In the third the dip has 0.05 left, a tenth of the step.
    // The columns must still agree with the central differences.
    const Case cases[] = {{40, 60, 500, 360}, {40, 60, 40, 360}, {40, 60, 500, 60.05f}};
    for (const auto& c : cases) {
        Model m(&p, nullptr);
        xRLoopPlate* plate = AddPlate(m, 300, c.depth, c.dip);
        plate->SetParamRange(3, 1, c.depthUpper);
        plate->SetParamRange(4, 0, c.dipUpper);
        // ParamAt counts from 0, so indices 2 and 3 are the parameters with ids 3 and 4, depth and
        // dip.
        plate->ParamAt(2)->SetStep(0.5f);
        plate->ParamAt(3)->SetStep(0.5f);
        m.ComputeDerivatives();
        const FloatMatrix& J = m.GetJacobian();
        // Column and id agree because the plate is the model's only body; a body ahead of it would
        // shift its columns.
        for (auto [id, column] : {std::pair{3, 3}, std::pair{4, 4}}) {
            const FloatArray central = CentralColumn(p, 300, c.depth, c.dip, id, 0.5f);
            // The tolerance is 1 % of the column's largest absolute value. A one-sided difference
            // departs from the central one by a term that grows with the step, and a tolerance
            // relative to each sample would fail where the column crosses 0.
            const float scale = std::max(central.GetMax(), -central.GetMin());
            for (int j = 1; j <= 122; ++j)
                EXPECT_NEAR(J(j, column), central(j), 0.01f * scale) << id << " " << j << " " << c.depthUpper;
        }
        // Parameters and response are those at p0 again.
        EXPECT_EQ(plate->GetParamValue(3), c.depth);
        EXPECT_EQ(plate->GetParamValue(4), c.dip);
    }
    // A range that allows no change gives a column of 0.
    Model m(&p, nullptr);
    xRLoopPlate* plate = AddPlate(m, 300, 40, 60);
    // With both bounds at 40 there is no step in either direction, so a difference quotient would
    // be 0 / 0.
    plate->SetParamRange(3, 40, 40);
    m.ComputeDerivatives();
    for (int j = 1; j <= 122; ++j)
        EXPECT_EQ(m.GetJacobian()(j, 3), 0.0f);
}

TEST(ModelJacobian, CostsOneResponsePerChangedColumn) {
    TestProfile p(161, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    xRLoopPlate* plate = AddPlate(m, 800, 50, 45);   // free: X, depth, dip, extent
    EXPECT_EQ(plate->GetComputeCount(), 0);
    m.ComputeDerivatives();
    // One response at the current parameters and one for each of the four free ones. The fixed
    // parameters cost nothing.
    EXPECT_EQ(plate->GetComputeCount(), 1 + 4);
    m.ComputeDerivatives();
    EXPECT_EQ(plate->GetComputeCount(), 5);
    plate->SetParamValue(3, 60);
    m.ComputeDerivatives();
    // After a change of depth, the base response and one column are computed. The columns of the
    // three unchanged parameters are kept, although they were taken at the old depth.
    EXPECT_EQ(plate->GetComputeCount(), 5 + 1 + 1);
}

TEST(ModelFit, MisfitCoversEveryComponentAndSurvivesCrossedMarkers) {
    TestProfile p(21, 10, 0, 0, 1, 0, {107, 109});
    // The first component fits exactly (no bodies, data 0); only the second is off.
    p.SetValues([](int k, int i) { return k == 1 ? float(i) : 0.0f; });
    Model m(&p, nullptr);
    float sum = 0;
    for (int i = 1; i <= 21; ++i)
        sum += float(i * i);
    // Both components enter the mean, hence 42 values and not 21. The squares of 1 to 21 add up to
    // 3311, and 3311 / 42 is about 78.8.
    EXPECT_FLOAT_EQ(m.MeanSquaredMisfit(), sum / 42.0f);
    // The root of 78.8 is about 8.88. Divided by 21, the largest data value, it gives an error of
    // about 42.3 %.
    EXPECT_FLOAT_EQ(m.ErrorOfFit(), 100.0f * std::sqrt(sum / 42.0f) / 21.0f);
    // Markers crossed and beyond the profile: ordered and clamped.
    CTdiFloatValue last(-5.0), first(50.0);
    // The last marker is first clamped to 1. The first marker is then clamped to 21 and so lies
    // beyond it, and ordering the two gives the window 1 to 21.
    m.DoUpdateModel(0, kSetErrorLast, &last);
    m.DoUpdateModel(0, kSetErrorFirst, &first);
    EXPECT_EQ(m.GetErrorFirst(), 1);
    EXPECT_EQ(m.GetErrorLast(), 21);
    CTdiFloatValue to(6.0);
    m.SetErrorWindow(8, 12);
    m.DoUpdateModel(0, kMoveErrorWindow, &to);   // keeps its width
    // The value sent is where the window's last sample goes: 8 to 12 has five samples, and moving
    // to 6 gives 2 to 6. A target before the line stops at 1 to 5, still five samples wide.
    EXPECT_EQ(m.GetErrorFirst(), 2);
    EXPECT_EQ(m.GetErrorLast(), 6);
    CTdiFloatValue far(-100.0);
    m.DoUpdateModel(0, kMoveErrorWindow, &far);
    EXPECT_EQ(m.GetErrorFirst(), 1);
    EXPECT_EQ(m.GetErrorLast(), 5);
    EXPECT_TRUE(std::isfinite(m.MeanSquaredMisfit()));
    // A flat profile: error 0, not a division by 0.
    TestProfile flat(5, 10, 0, 0, 1, 0, {109});
    Model f(&flat, nullptr);
    EXPECT_EQ(f.ErrorOfFit(), 0.0f);
}

TEST(ModelFit, NotifiesTheErrorOfFitAndComputesBodyErrors) {
    TestProfile p(21, 10, 0, 0, 1, 0, {109});
    p.SetValues([](int, int i) { return float(i); });
    Model m(&p, nullptr);
    struct Listener : CNotifier {
        std::vector<std::string> texts;
        BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
            if (event == kErrorOfFitText)
                texts.push_back(v->ToString().data());
            return TRUE;
        }
    } l;
    m.AddDependent(&l);
    m.ErrorOfFit();
    m.SetErrorWindow(1, 21);
    ASSERT_FALSE(l.texts.empty());
    // The text shows the percentage cut to a whole number, not rounded.
    EXPECT_EQ(l.texts.back(), "Error of Fit : " + std::to_string(int(m.GetErrorOfFit())) + " % of the response.");
    m.AddBackground();
    m.ComputeBodyErrors();
    EXPECT_NE(m.GetBodies()[0]->GetFitError(), -32767.0f);
    // Computing the errors per body must leave the user's error window as it was set.
    EXPECT_EQ(m.GetErrorFirst(), 1);
    EXPECT_EQ(m.GetErrorLast(), 21);
    // The listener is declared after the model and is destroyed before it. Without this call the
    // model would be left with a pointer to a dead object.
    m.RemoveDependent(&l);
}

TEST(ModelSetup, ANewModelKeepsTheAnomalysInductiveLimit) {
    TestProfile p(11, 10, 0, 0, 1, 0, {109});
    // Set before the model exists: the constructor has to take the limit over from the profile and
    // not write a default into it. Later changes go the other way, from the model into the
    // profile.
    p.SetLimitType(1);
    Model m(&p, nullptr);
    EXPECT_EQ(p.GetLimitType(), 1);
    EXPECT_EQ(m.GetLimitType(), 1);
    m.SetLimitType(0);
    EXPECT_EQ(p.GetLimitType(), 0);
}

// The primary field per transmitter axis is the length of the whole field
// vector at the system's mean separations (the demo's dipole transmitter:
// the field of a unit dipole, written out here).
TEST(ModelSetup, ThePrimaryFieldIsTheLengthOfTheWholeFieldVector) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109});
    xEMDesc desc;
    std::ifstream is(KST_DEMO_DSC);
    ASSERT_TRUE(desc.ReadFrom(is));
    Model m(&p, &desc);
    const int axis = 3;
    const float h = m.GetHorizontalSeparation()(axis), v = m.GetVerticalSeparation()(axis);
    // With no horizontal separation bx would be 0, and the length of the vector could not be told
    // from its z component alone.
    ASSERT_NE(h, 0.0f);
    // B = (3 (m·r) r - r² m) / (4π r⁵), m = z: (3 v h, 0, 3 v² - r²) / (4π r⁵).
    const double r2 = double(h) * h + double(v) * v, r5 = r2 * r2 * std::sqrt(r2);
    const double bx = 3.0 * v * h / r5, bz = (3.0 * v * v - r2) / r5;
    // The factor 1 / (4π) was left out of bx and bz and is applied here. The tolerance is
    // relative, 1e-5 of the expected value.
    EXPECT_NEAR(m.GetPrimaryField()(axis), std::hypot(bx, bz) / (4 * M_PI), 1e-5 * std::hypot(bx, bz) / (4 * M_PI));
}

TEST(ModelParams, TheLastFreeParameterCannotBeFixed) {
    xvt::seam::Reset();
    TestProfile p(11, 10, 0, 0, 1, 0, {109});
    p.starts = {{0, 0}};
    Model m(&p, nullptr);
    m.AddBackground();
    xBody* bg = m.GetBodies()[0].get();
    // Both parameters are unlocked first, so that a refusal below comes from the rule about the
    // last free parameter and not from a lock.
    bg->ParamAt(0)->SetLocked(0);
    bg->ParamAt(1)->SetLocked(0);
    CTdiFloatValue none(0.0);
    bg->ParamAt(0)->DoUpdateModel(0, kParamMakeFixed, &none);
    EXPECT_FALSE(bg->ParamAt(0)->IsFree());
    // The first parameter is already fixed, so this request would leave none free. It is refused
    // with a note, and the parameter keeps its state.
    bg->ParamAt(1)->DoUpdateModel(0, kParamMakeFixed, &none);
    EXPECT_TRUE(bg->ParamAt(1)->IsFree());
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Note, "At least one model parameter has to remain free at all times."));
    bg->ParamAt(0)->DoUpdateModel(0, kParamMakeFree, &none);
    EXPECT_TRUE(bg->ParamAt(0)->IsFree());
    EXPECT_EQ(m.GetSingleFreeBody(), bg);
}

TEST(BodyPosition, LinesOfEveryDirectionBindTheFollowingCoordinate) {
    struct Case {
        float dx, dy;
    };
    // East, north-east, westwards, and a line of constant X flown south.
    for (const Case c : {Case{1, 0}, Case{1, 1}, Case{-1, 0.2f}, Case{0, -1}}) {
        TestProfile p(41, 10, 5000, 7000, c.dx, c.dy, {109});
        Model m(&p, nullptr);
        auto body = Model::NewBody(&m, 101);
        xBody* plate = body.get();
        m.AddBody(std::move(body));
        // The line has 40 intervals, and a quarter of them is 10, which leads to sample 11.
        plate->MoveAlongLine(0.25f, true);
        // The body lies on the line, a quarter of the way along.
        EXPECT_NEAR(plate->GetParamValue(1), p.GetX()(11), 0.05f) << c.dx << "," << c.dy;
        EXPECT_NEAR(plate->GetParamValue(2), p.GetY()(11), 0.05f) << c.dx << "," << c.dy;
        plate->UpdateCentre();
        EXPECT_EQ(plate->GetCentre(), 11);
    }
}

// A picture that draws nothing. Its width is what matters: 400 pixels for the 400 m of the line
// make a drag of one pixel equal to one metre.
struct Picture : xBodyPicture {
    void SetPoints(const std::vector<CPoint>&) override {}
    void SetColor(COLOR) override {}
    void Invalidate() override {}
    void MakeDraggable() override {}
    float GetEnclosureWidth() const override { return 400; }
};
struct Host : xPictureHost {
    float GetWidth() const override { return 400; }
    float GetTop() const override { return 0; }
    std::unique_ptr<xBodyPicture> CreatePicture(const std::vector<CPoint>&) override {
        return std::make_unique<Picture>();
    }
    // Keeps the positions at which indicators were requested, for the test to read.
    std::vector<std::pair<float, float>> indicators;
    void CreateIndicator(xBody&, float x, float y) override { indicators.emplace_back(x, y); }
};

TEST(BodyPosition, DragsShiftsAndDipsStayOnTheProfile) {
    // A line flown west: X falls along it.
    TestProfile p(41, 10, 9000, 100, -1, 0, {109});
    Model m(&p, nullptr);
    xRLoopPlate* plate = AddPlate(m, 0, 30, 60);
    // Halfway along is sample 21, at X = 9000 - 200 = 8800. The drag of 40 m then leads to sample
    // 25, at X = 8760.
    plate->MoveAlongLine(0.5f, true);
    plate->UpdateCentre();
    EXPECT_EQ(plate->GetCentre(), 21);
    Host host;
    plate->ShowPicture(host);
    plate->DragHorizontally(40);   // 400 pixels over 400 m: 40 m, four samples on
    EXPECT_EQ(plate->GetCentre(), 25);
    const xTdiBodyParam* x = plate->FindParam(1);
    EXPECT_LE(x->GetLower(), x->GetUpper());
    EXPECT_FLOAT_EQ(x->GetValue(), p.GetX()(25));
    // X falls along this line, so the lower bound comes from the last sample (8600) and the upper
    // one from the first (9000). Taken in line order, the bounds would be crossed.
    EXPECT_FLOAT_EQ(x->GetLower(), p.GetX()(41));
    EXPECT_FLOAT_EQ(x->GetUpper(), p.GetX()(1));
    plate->DragVertically(10);
    EXPECT_FLOAT_EQ(plate->GetParamValue(3), 40);
    m.CreateIndicators(host);
    ASSERT_EQ(host.indicators.size(), 1u);
    EXPECT_FLOAT_EQ(host.indicators[0].first, p.GetX()(25));
    // A shift past the line's start stops at its first sample.
    plate->ShiftCentre(40);
    // A positive shift moves the centre towards the start: 25 - 40 = -15, which is clamped to 1.
    EXPECT_EQ(plate->GetCentre(), 1);
    EXPECT_EQ(plate->GetWindowFirst(), 1);
    EXPECT_EQ(plate->GetWindowLast(), 41);
    EXPECT_FLOAT_EQ(plate->GetParamValue(1), p.GetX()(1));
    // Dips: 180 stays, 181 becomes 1 and the top moves.
    plate->SetParamValue(4, 180);
    plate->NormaliseDip();
    EXPECT_EQ(plate->GetParamValue(4), 180.0f);
    // The top is placed at distance 200 so that the new top, almost 200 m further back, still lies
    // on the line.
    Put(*plate, 1, p.GetX()(21));
    plate->SetParamValue(3, 300);
    plate->SetParamValue(4, 181);
    m.NormaliseBodies();
    EXPECT_FLOAT_EQ(plate->GetParamValue(4), 1.0f);
    // At a dip of 181 the far end of the 200 m plate is the higher one: 200 * sin(1°) is 3.49, so
    // it lies at a depth of about 296.5. It becomes the top, at distance 200 - 199.97 = 0.03, and
    // the plate then dips by 1 degree from there.
    EXPECT_NEAR(plate->GetParamValue(3), 300 - std::sin(kInvPi / 180) * 200, 1e-3f);
    EXPECT_NEAR(plate->DistanceAlongLine(), 200 - std::cos(kInvPi / 180) * 200, 0.05f);
    // No span: the drags move nothing.
    TestProfile point(3, 0, 10, 10, 1, 0, {109});
    Model pm(&point, nullptr);
    xRLoopPlate* still = AddPlate(pm, 10, 30, 60);
    still->ShowPicture(host);
    still->DragHorizontally(30);
    still->DragVertically(30);
    EXPECT_EQ(still->GetParamValue(3), 30.0f);
}

TEST(BodyBase, FailedResponsesAreReportedOnceAndEqualValuesChangeNothing) {
    xvt::seam::Reset();
    TestProfile p(11, 10, 0, 0, 1, 0, {109});
    Model m(&p, nullptr);
    // A body whose response always throws, to show how CalcResponse deals with an exception. It is
    // not added to the model.
    struct Failing : xBody {
        using xBody::xBody;
        void ComputeResponse() override { throw std::runtime_error("no field"); }
    };
    Failing f(&m);
    EXPECT_EQ(f.GetWindowFirst(), -1);
    EXPECT_EQ(f.GetParamValue(3), -32767.0f);
    f.CalcResponse();
    // The failed attempt still marks the body as up to date, so the second call does not compute
    // again and the message appears once.
    f.CalcResponse();
    EXPECT_FALSE(f.IsOutOfDate());
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), (std::vector<std::string>{"xBody::CalcResponse - no field"}));
    xRLoopPlate* plate = AddPlate(m, 50, 30, 45);
    m.GetResponse();
    ASSERT_FALSE(plate->IsOutOfDate());
    // Writing back the same values must not mark anything as changed; otherwise each such call
    // would cost a new response.
    plate->SetParamValues(plate->GetParamValues(), 1, true, 0);
    EXPECT_FALSE(plate->IsOutOfDate());
    EXPECT_FALSE(m.IsResponseDirty());
    FloatArray changed = plate->GetParamValues();
    changed(3) = 31;
    // One value differs, 31 in place of 30, and that is enough to mark both the plate and the
    // model's sum as out of date.
    plate->SetParamValues(changed, 1, false, 0);
    EXPECT_TRUE(plate->IsOutOfDate());
    EXPECT_TRUE(m.IsResponseDirty());
}

TEST(ModelText, DumpAndResponseTables) {
    TestProfile p(3, 10, 100, 200, 1, 0, {109});
    p.SetValues([](int, int i) { return float(i) / 4; });
    p.starts = {{1.5f, 0.25f}};
    Model m(&p, nullptr);
    m.SetName("demo");
    m.AddBackground();
    std::ostringstream dump;
    m.Dump(dump);
    EXPECT_EQ(dump.str(), std::string(59, '-') + "\n     MODEL : demo\n\n\n     BODY : Background\n\n"
                          "           undefined   :   1.5\n           undefined   :   0.25\n" +
                              std::string(59, '-') + "\n");
    std::ostringstream one;
    m.WriteResponse(one);
    // M is the model's response and A the profile's data. Row 2 lies at distance 10, so M = 1.5 +
    // 0.25 * 10 = 4 and A = 2 / 4 = 0.5.
    EXPECT_EQ(one.str(), "           FID             x             y        M TzRz        A TzRz\n"
                         "   1.00000e+00   1.00000e+02   2.00000e+02   1.50000e+00   2.50000e-01\n"
                         "   2.00000e+00   1.10000e+02   2.00000e+02   4.00000e+00   5.00000e-01\n"
                         "   3.00000e+00   1.20000e+02   2.00000e+02   6.50000e+00   7.50000e-01\n");
    TestProfile p2(2, 10, 100, 200, 1, 0, {107, 109});
    // k counts components from 0 and i samples from 1, so the data are 1 and 2 for TzRx and 11 and
    // 12 for TzRz. In the table the M columns of both components come before the A columns.
    p2.SetValues([](int k, int i) { return float(10 * k + i); });
    p2.starts = {{1, 0}, {2, 0}};
    Model m2(&p2, nullptr);
    m2.AddBackground();
    std::ostringstream two;
    m2.WriteResponse(two);
    EXPECT_EQ(two.str(),
              "           FID             x             y        M TzRx        M TzRz        A TzRx        A TzRz\n"
              "   1.00000e+00   1.00000e+02   2.00000e+02   1.00000e+00   2.00000e+00   1.00000e+00   1.10000e+01\n"
              "   2.00000e+00   1.10000e+02   2.00000e+02   1.00000e+00   2.00000e+00   2.00000e+00   1.20000e+01\n");
}

} // namespace
