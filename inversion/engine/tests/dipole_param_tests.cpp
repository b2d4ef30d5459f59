// Dipole fields, body parameter values and the collectable connection.
#include "inversion/engine/xCTdiConnection.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xTdiBodyParam.h"

#include "testsupport.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace kst::inv;

TEST(DipoleField, MatchesTheClosedFormOnAndAcrossTheAxis) {
    // On the axis of a z dipole at distance r: 2/r^3 along z; across it: -1/r^3.
    const xWorldPoint on = UnitDipoleField(xWorldPoint(0, 0, 10), 3);
    EXPECT_NEAR(on.GetZ(), 2.0f / 1000.0f, 1e-9f);
    EXPECT_NEAR(on.GetX(), 0.0f, 1e-12f);
    const xWorldPoint across = UnitDipoleField(xWorldPoint(10, 0, 0), 3);
    EXPECT_NEAR(across.GetZ(), -1.0f / 1000.0f, 1e-9f);
    // A general moment equals the sum of its axis parts.
    const xWorldPoint r(3, -4, 12);
    const xWorldPoint m = DipoleField(r, xWorldPoint(2, -1, 0.5f));
    const xWorldPoint sum = Scale(2, UnitDipoleField(r, 1)) + Scale(-1, UnitDipoleField(r, 2)) +
                            Scale(0.5f, UnitDipoleField(r, 3));
    EXPECT_NEAR(m.GetX(), sum.GetX(), 1e-9f);
    EXPECT_NEAR(m.GetY(), sum.GetY(), 1e-9f);
    EXPECT_NEAR(m.GetZ(), sum.GetZ(), 1e-9f);
    EXPECT_EQ(UnitDipoleField(r, 4).GetZ(), 0.0f);
    EXPECT_NEAR(UnitDipoleFieldSI(xWorldPoint(0, 0, 10), 3).GetZ(), 2e-10f, 1e-15f);
}

// Records every event a parameter sends.
struct Listener : CNotifier {
    std::vector<long> events;
    std::vector<double> values;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        events.push_back(event);
        values.push_back(v ? v->ToDouble() : 0.0);
        return TRUE;
    }
};

TEST(BodyParam, RangeRulesAndEvents) {
    struct Case {
        float v;
        int mode;
        float value, lower, upper;
        int changed;
    };
    const Case cases[] = {
        {12, 0, 5, 0, 10, 1},  // outside, mode 0: the middle of the range
        {12, 1, 12, 0, 13, 1}, // mode 1 widens upper by a tenth beyond
        {-2, 1, -2, -3, 10, 1},
        {7, 0, 7, 0, 10, 1},
        {3, 0, 3, 0, 10, 0},   // the value already: nothing
    };
    for (const auto& c : cases) {
        xTdiBodyParam p(nullptr, 3, 3, 0, 10, 0.1f, 1, 0);
        Listener l;
        p.AddDependent(&l);
        EXPECT_EQ(p.SetValueWithRange(c.v, c.mode), c.changed) << c.v;
        EXPECT_EQ(p.GetValue(), c.value) << c.v;
        EXPECT_EQ(p.GetLower(), c.lower) << c.v;
        EXPECT_EQ(p.GetUpper(), c.upper) << c.v;
        EXPECT_TRUE(l.events.empty());
        p.SetValueNotify(c.v == 3 ? 3.0f : 4.0f, 0);
        // A change of depth sends 10031 and 10030 before 10027; no change only 10027.
        if (c.v == 3)
            EXPECT_EQ(l.events, (std::vector<long>{kParamChanged}));
        else
            EXPECT_EQ(l.events, (std::vector<long>{kDepthToTopChanged, kParamSet, kParamChanged}));
        p.RemoveDependent(&l);
    }
}

TEST(BodyParam, EditsAskAboutTheRangeAndLockedParametersIgnoreThem) {
    xvt::seam::Reset();
    xTdiBodyParam p(nullptr, 4, 45, 0, 90, 0.1f, 1, 0);
    CTdiFloatValue edit(120.0);
    xvt::seam::QueueAnswer(1);   // "Extend Range"
    p.DoUpdateModel(0, kParamEdited, &edit);
    EXPECT_EQ(p.GetValue(), 120.0f);
    EXPECT_FLOAT_EQ(p.GetUpper(), 129.0f);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Ask,
                                     "Specified value of << Dip >> falls outside of its legal range. Do you want to "
                                     "extend the legal range for << Dip >> parameter or adjust the value so it fits "
                                     "within the existing range?"));
    CTdiFloatValue edit2(500.0);
    xvt::seam::QueueAnswer(0);   // "Adjust Value": the middle of the range
    p.DoUpdateModel(0, kParamEdited, &edit2);
    EXPECT_FLOAT_EQ(p.GetValue(), 64.5f);
    p.SetLocked(1);
    CTdiFloatValue edit3(10.0);
    p.DoUpdateModel(0, kParamEdited, &edit3);
    EXPECT_FLOAT_EQ(p.GetValue(), 64.5f);
}

TEST(BodyParam, ConductanceFollowsTheDimensions) {
    xTdiConductanceBodyParam c(nullptr, 8, 10, 0.1f, 1000, 0.1f, 0, 1);
    c.SetDimensions(0.001f, 200, 100);
    EXPECT_NEAR(c.GetValue(), 79.577f, 0.01f);
    // Edits and the inversion cannot set it.
    c.SetValueNotify(5, 0);
    EXPECT_EQ(c.SetValueWithRange(5, 0), 1);
    EXPECT_NEAR(c.GetValue(), 79.577f, 0.01f);
    // A strike length of 50 is now the smaller dimension.
    xTdiBodyParam strike(nullptr, 6, 200, 50, 1000, 20, 0, 0);
    xCTdiConnection(&strike, &c);
    strike.SetValueNotify(50, 0);
    EXPECT_NEAR(c.GetValue(), 159.15f, 0.02f);
    // No dimension: nothing happens.
    c.SetDimensions(1, 0, 100);
    EXPECT_NEAR(c.GetValue(), 159.15f, 0.02f);
}

TEST(BodyParam, LinkedValueFollowsTheLeadingOne) {
    xTdiLinkedBodyParam x(nullptr, 1, 0, 0, 1000, 0.1f, 1, 0);
    xTdiLinkedBodyParam y(nullptr, 2, 0, -1e6f, 1e6f, 0.1f, 0, 1);
    y.SetLink(2, 5);
    xCTdiConnection(&x, &y);
    x.SetValueNotify(10, 0);
    EXPECT_EQ(y.GetValue(), 25.0f);
    // X following Y: (v - c) / k; the constant-X link keeps c.
    xTdiLinkedBodyParam fx(nullptr, 1, 0, -1e6f, 1e6f, 0.1f, 0, 1);
    fx.SetLink(2, 5);
    EXPECT_EQ(fx.Follow(25), 10.0f);
    fx.SetLink(0, 700);
    EXPECT_EQ(fx.Follow(25), 700.0f);
}

TEST(CTdiConnection, IsACollectableThatWarnsOnCopy) {
    xvt::seam::Reset();
    xTdiBodyParam a(nullptr, 1, 0, 0, 1, 1, 1, 0), b(nullptr, 2, 0, 0, 1, 1, 1, 0);
    CTdiFloatValue proto(1.0);
    auto* c = new xCTdiConnection(&a, &b, &proto);
    EXPECT_EQ(c->isA(), 1766);
    EXPECT_TRUE(a.HasDependent(&b));
    RWCollectable* copy = c->copy();
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Warning),
              (std::vector<std::string>{"xCTdiConnection : Copying CTdiConnection is illegal, DO NOT USE!"}));
    EXPECT_EQ(static_cast<xCTdiConnection*>(copy)->GetPrototype(), nullptr);
    delete copy;
    delete static_cast<RWCollectable*>(c);
    RWCollectable* made = getRWFactory()->create(1766);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(getRWFactory()->className(1766), "xCTdiConnection");
    delete made;
}

} // namespace
