// The loop plate and prism against closed forms, dipoles and each other.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xRLoopPlate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace kst::inv_test;

// Sets a parameter in a wide range.
void Put(xBody& b, std::int32_t id, float v) {
    b.SetParamRange(id, -1e6f, 1e6f);
    b.SetParamValue(id, v);
}

// A plate of the model placed at distance x along a line from the origin
// eastwards.
xRLoopPlate* AddPlate(Model& m, std::int32_t code, float x, float depth, float dip, float extent, float length) {
    auto body = Model::NewBody(&m, code);
    // Also used for code 102: a prism is a plate too, and callers cast the result down to
    // xRLoopPrism when they need its own methods.
    auto* plate = static_cast<xRLoopPlate*>(body.get());
    Put(*plate, 1, x);
    Put(*plate, 3, depth);
    Put(*plate, 4, dip);
    Put(*plate, 5, extent);
    Put(*plate, 6, length);
    m.AddBody(std::move(body));
    return plate;
}

TEST(LoopField, AtTheCentreOfARectangleIsTheClosedForm) {
    TestProfile p(11, 10, 0, 0, 1, 0, {109});
    Model m(&p, nullptr);
    struct Case {
        float a, b;
    };
    for (const Case c : {Case{200, 400}, Case{50, 50}, Case{10, 300}}) {
        xRLoopPlate* plate = AddPlate(m, 101, 0, 20, 0, c.a, c.b);
        // LoopField works on the corners, so they have to be computed from the parameters first.
        plate->ComputeCorners();
        xWorldPoint H;
        // At dip 0 the plate is flat and runs from X = 0 to a, centred on the line. Z points up,
        // so a depth of 20 is z = -20.
        plate->LoopField(H, c.a / 2, 0, -20);
        // The field of a unit current at the centre, 2 sqrt(a² + b²) / (π a b). For 50 x 50 this
        // is about 0.0180.
        const double expected = 2.0 / 3.14159265358979 * std::sqrt(double(c.a) * c.a + double(c.b) * c.b) / (c.a * c.b);
        // The absolute value is taken because the sign depends on the sense of the current, which
        // the closed form leaves open.
        EXPECT_NEAR(std::fabs(H.GetZ()), expected, 1e-5 * expected) << c.a << "x" << c.b;
        EXPECT_NEAR(H.GetX(), 0.0f, 1e-6 * expected);
        m.RemoveBody(plate);
    }
}

TEST(LoopField, FarAwayIsTheDipoleOfTheLoopsArea) {
    TestProfile p(11, 10, 0, 0, 1, 0, {109});
    Model m(&p, nullptr);
    xRLoopPlate* plate = AddPlate(m, 101, 0, 10, 30, 40, 60);
    plate->ComputeCorners();
    // The loop's moment: its area along the normal of c2 -> c1 -> c0 (the
    // sense of the current whose field it gives) and its centre.
    const auto& c = plate->GetCorners();
    // The cross product of two adjacent edges is normal to the loop and its length is the loop's
    // area, 40 * 60 = 2400. It is not normalised, since it serves as the moment.
    const xWorldPoint e2 = c[0] - c[1], e1 = c[1] - c[2];
    xWorldPoint n(e1.GetY() * e2.GetZ() - e1.GetZ() * e2.GetY(), e1.GetZ() * e2.GetX() - e1.GetX() * e2.GetZ(),
                  e1.GetX() * e2.GetY() - e1.GetY() * e2.GetX());
    const xWorldPoint centre = Scale(0.25f, c[0] + c[1] + c[2] + c[3]);
    // The points are about 3700 and 4700 m away. The dipole departs from the loop by roughly (60 /
    // 3700)², about 0.0003, well within the tolerance of 0.002.
    for (const xWorldPoint& at : {xWorldPoint(3000, 1000, 2000), xWorldPoint(-2500, 0, -4000)}) {
        xWorldPoint H;
        plate->LoopField(H, at.GetX(), at.GetY(), at.GetZ());
        // DipoleField leaves out the factor 1 / (4π), so it is applied here.
        const xWorldPoint D = Scale(1.0f / (4.0f * kInvPi), DipoleField(at - centre, n));
        // The largest component sets the tolerance for all three, because a single component may
        // be close to 0.
        const float size = std::max(std::fabs(H.GetX()), std::max(std::fabs(H.GetY()), std::fabs(H.GetZ())));
        EXPECT_NEAR(H.GetX(), D.GetX(), 2e-3f * size);
        EXPECT_NEAR(H.GetY(), D.GetY(), 2e-3f * size);
        EXPECT_NEAR(H.GetZ(), D.GetZ(), 2e-3f * size);
    }
    // On a corner and on an edge the field stays finite.
    for (const xWorldPoint& at : {c[0], c[2], Scale(0.5f, c[2] + c[3])}) {
        xWorldPoint H;
        plate->LoopField(H, at.GetX(), at.GetY(), at.GetZ());
        EXPECT_TRUE(std::isfinite(H.GetX()) && std::isfinite(H.GetY()) && std::isfinite(H.GetZ()));
    }
}

TEST(LoopPlate, SmallDeepPlateIsTheProductOfTwoDipoleCouplings) {
    const float h = 100, dx = 20, dz = 5, size = 8;
    TestProfile p(81, 10, 0, 0, 1, 0, {107, 109}, h);
    std::vector<float> peaks;
    for (float depth : {200.0f, 500.0f}) {
        Model m(&p, nullptr);
        m.SetSeparations(3, dx, dz);
        xRLoopPlate* plate = AddPlate(m, 101, 400, depth, 0, size, size);
        const FloatArray& r = m.GetResponse();
        // The flat plate starts at 400 and extends 8 m along the line, so its centre is at 404.
        const xWorldPoint centre(400 + size / 2, 0, -depth);
        const xWorldPoint normal(0, 0, size * size);
        // One element more than the samples, so that both arrays can be indexed from 1 like the
        // profile.
        std::vector<float> zz(82), zx(82);
        float largest = 0;
        for (int S = plate->GetWindowFirst(); S <= plate->GetWindowLast(); ++S) {
            const float d = p.GetDistance()(S);
            // W is the coupling at the transmitter and Z the one at the receiver, which lies dx
            // behind and dz below it. The response is the product of the two.
            const xWorldPoint W = Scale(1 / (4 * kInvPi), DipoleField(xWorldPoint(d, 0, h) - centre, normal));
            const xWorldPoint Z = Scale(1 / (4 * kInvPi), DipoleField(xWorldPoint(d - dx, 0, h - dz) - centre, normal));
            zz[S] = W.GetZ() * Z.GetZ() * 0.0025f;
            zx[S] = -W.GetZ() * Z.GetX() * 0.0025f;
            largest = std::max({largest, std::fabs(zz[S]), std::fabs(zx[S])});
        }
        // To about (size / distance)^2 of the largest value.
        const float tol = 2.0f * (size / (depth + h)) * (size / (depth + h)) * largest;
        float peak = 0;
        for (int S = plate->GetWindowFirst(); S <= plate->GetWindowLast(); ++S) {
            EXPECT_NEAR(r(81 + S), zz[S], tol) << depth << " " << S;
            EXPECT_NEAR(r(S), zx[S], tol) << depth << " " << S;
            peak = std::max(peak, r(81 + S));
        }
        peaks.push_back(peak);
    }
    // Distances from the system 300 and 600 m: the peak falls by 2^6, nearly.
    EXPECT_NEAR(peaks[0] / peaks[1], std::pow((500.0f + h) / (200.0f + h), 6.0f), 0.03f * 64.0f);
}

TEST(LoopPlate, DipFlownOneWayEqualsItsMirrorFlownBack) {
    const int n = 61;
    const float spacing = 10, L = spacing * (n - 1);
    TestProfile forward(n, spacing, 0, 0, 1, 0, {107, 109});
    TestProfile back(n, spacing, L, 0, -1, 0, {107, 109});
    for (float dip : {30.0f, 75.0f, 120.0f}) {
        Model a(&forward, nullptr), b(&back, nullptr);
        a.SetSeparations(3, 25, 10);
        // The separation changes sign with the flight direction, so the receiver stays on the same
        // side of the transmitter in space. Both models then measure the same arrangement.
        b.SetSeparations(3, -25, 10);
        AddPlate(a, 101, 230, 40, dip, 150, 300);
        // The dip is taken relative to the direction of flight: a plate dipping 30 degrees one way
        // dips 150 when flown back.
        xRLoopPlate* pb = AddPlate(b, 101, L - 230, 40, 180 - dip, 150, 300);
        // The mirrored body sits at X = L - 230 on a line running west from L.
        Put(*pb, 1, 230);
        const FloatArray& ra = a.GetResponse();
        const FloatArray& rb = b.GetResponse();
        const float scale = std::max(ra.GetMax(), -ra.GetMin());
        for (int i = 1; i <= n; ++i) {
            // Sample j of the line back lies where sample i of the line forward does: 1 and 61 are
            // the same place. The x axis along the line is reversed, so TzRx changes sign while
            // TzRz does not.
            const int j = n + 1 - i;
            EXPECT_NEAR(rb(j), -ra(i), 1e-4f * scale) << dip << " TzRx " << i;
            EXPECT_NEAR(rb(n + j), ra(n + i), 1e-4f * scale) << dip << " TzRz " << i;
        }
    }
}

TEST(LoopPlate, VerticalPlateWithoutSeparationIsSymmetricInTzRz) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    AddPlate(m, 101, 300, 30, 90, 200, 400);
    const FloatArray& r = m.GetResponse();
    const float scale = r.GetMax();
    ASSERT_GT(scale, 0.0f);
    // The plate stands at distance 300, which is sample 31, so samples 31 - k and 31 + k lie
    // equally far from it. TzRz starts at index 62, after the 61 values of TzRx.
    for (int k = 1; k <= 30; ++k)
        EXPECT_NEAR(r(61 + 31 - k), r(61 + 31 + k), 1e-4f * scale) << k;
    // The TzRx value has the opposite sign of the product of the loop fields.
    auto* plate = static_cast<xRLoopPlate*>(m.GetBodies()[0].get());
    xWorldPoint W, Z;
    plate->LoopField(W, p.GetDistance()(20), 0, 110);
    // With no separation, transmitter and receiver are at the same point, so one field serves for
    // both couplings.
    Z = W;
    EXPECT_FLOAT_EQ(r(20), -W.GetZ() * Z.GetX() * 0.05f * 0.05f);
}

TEST(LoopPlate, WindowIsClippedAtTheLineEndsAndPeaksAreFound) {
    TestProfile p(200, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    xRLoopPlate* plate = AddPlate(m, 101, 200, 30, 90, 200, 400);
    m.GetResponse();
    EXPECT_EQ(plate->GetCentre(), 21);
    EXPECT_EQ(plate->GetWindowFirst(), 1);
    // The window reaches 60 samples to each side of the centre at 21. The left side would begin at
    // -39 and is cut at 1; the right side ends at 81, and the response beyond it stays 0.
    EXPECT_EQ(plate->GetWindowLast(), 81);
    EXPECT_EQ(plate->GetResponseArray()(82), 0.0f);
    // Start values that no correct result can equal, so an output that is not written shows up
    // below.
    float rx = -1, rz = -1;
    int offset = 99;
    plate->GetTzPeaks(rx, rz, offset);
    // TzRz follows the 200 values of TzRx, so samples 1 to 81 are indices 201 to 281. The
    // sub-array keeps these indices.
    const FloatArray tzrz = plate->GetResponseArray().GetSubArray(201, 281);
    EXPECT_EQ(rz, tzrz.GetMax());
    int at = 201;
    while (tzrz(at) != rz)
        ++at;
    // The offset is the peak's sample number less the centre's, so it is negative for a peak
    // before the centre.
    EXPECT_EQ(offset, at - 200 - 21);
    TestProfile zOnly(50, 10, 0, 0, 1, 0, {109});
    Model mz(&zOnly, nullptr);
    xRLoopPlate* pz = AddPlate(mz, 101, 490, 30, 90, 200, 400);
    mz.GetResponse();
    EXPECT_EQ(pz->GetWindowLast(), 50);
    rx = -7;
    pz->GetTzPeaks(rx, rz, offset);
    EXPECT_EQ(rx, -7.0f);   // no TzRx: kept
}

TEST(LoopPrism, IsTheMeanOfShiftedPlates) {
    const int n = 61;
    TestProfile p(n, 10, 0, 0, 1, 0, {107, 109});
    // The plates of a prism are counted in steps of the line's length divided by the number of
    // samples, 600 / 61 = 9.84, and not by the sample spacing of 10.
    const float delta = 600.0f / n;   // (last - first) / N
    Model plateModel(&p, nullptr);
    AddPlate(plateModel, 101, 300, 30, 60, 150, 300);
    const FloatArray R = plateModel.GetResponse();
    struct Case {
        float width;
        int count;
    };
    // The count is odd, so that the plates lie evenly about the centre: 0.9 steps give 1, just
    // over 2 give 3, and 4.5 give 5.
    for (const Case c : {Case{delta * 0.9f, 1}, Case{2 * delta + 0.01f, 3}, Case{4.5f * delta, 5}}) {
        Model m(&p, nullptr);
        auto* prism = static_cast<xRLoopPrism*>(AddPlate(m, 102, 300, 30, 60, 150, 300));
        Put(*prism, 12, c.width);
        EXPECT_EQ(prism->ShiftCount(), c.count) << c.width;
        const FloatArray& r = m.GetResponse();
        if (c.count == 1) {
            EXPECT_TRUE(r.HasSameBounds(R));
            // A single plate must give the plate's values exactly, with no averaging in between.
            for (int i = 1; i <= 2 * n; ++i)
                EXPECT_EQ(r(i), R(i)) << i;
            continue;
        }
        const int h = (c.count - 1) / 2;
        for (int k = 0; k < 2; ++k)
            for (int S = 1; S <= n; ++S) {
                float sum = 0;
                // Shifts that fall off the line add nothing, but the divisor remains the full
                // count. With three plates, sample 1 is (R(1) + R(2)) / 3.
                for (int s = -h; s <= h; ++s)
                    if (S - s >= 1 && S - s <= n)
                        sum += R(k * n + S - s);
                EXPECT_NEAR(r(k * n + S), sum / float(c.count), 1e-6f * std::fabs(R.GetMax()) + 1e-20f) << S;
            }
    }
}

TEST(LoopPrism, ZeroSpacingIsThePlateAndThePicturesHaveTheirPoints) {
    TestProfile p(5, 0, 100, 100, 1, 0, {109});
    Model m(&p, nullptr);
    auto* prism = static_cast<xRLoopPrism*>(AddPlate(m, 102, 100, 30, 60, 150, 300));
    // With all samples on one spot the step is 0; the count must fall back to 1 and not come from
    // a division by 0.
    EXPECT_EQ(prism->ShiftCount(), 1);
    const FloatArray& r = m.GetResponse();
    for (int i = r.GetFirst(); i <= r.GetLast(); ++i)
        EXPECT_TRUE(std::isfinite(r(i)));
}

// The body owns its picture, so the test cannot easily read it. The picture therefore writes
// through pointers into the FakeHost that created it, and that host has to exist for as long as
// the picture is used.
struct FakePicture : xBodyPicture {
    std::vector<CPoint>* points;
    COLOR* color;
    int* invalidations;
    bool* draggable;
    void SetPoints(const std::vector<CPoint>& p) override { *points = p; }
    void SetColor(COLOR c) override { *color = c; }
    void Invalidate() override { ++*invalidations; }
    void MakeDraggable() override { *draggable = true; }
    float GetEnclosureWidth() const override { return 600; }
};

struct FakeHost : xPictureHost {
    std::vector<CPoint> points;
    COLOR color = 0;
    int invalidations = 0;
    bool draggable = false;
    float GetWidth() const override { return 600; }
    float GetTop() const override { return 7; }
    std::unique_ptr<xBodyPicture> CreatePicture(const std::vector<CPoint>& p) override {
        points = p;
        auto pic = std::make_unique<FakePicture>();
        pic->points = &points;
        pic->color = &color;
        pic->invalidations = &invalidations;
        pic->draggable = &draggable;
        return pic;
    }
    void CreateIndicator(xBody&, float, float) override {}
};

TEST(LoopPlate, PicturesAreALineAndAFivePointPolygon) {
    TestProfile p(61, 10, 0, 0, 1, 0, {109});   // 600 m over 600 pixels
    Model m(&p, nullptr);
    xRLoopPlate* plate = AddPlate(m, 101, 300, 30, 90, 200, 400);
    FakeHost host;
    // The line runs from the top at depth 30 straight down by the extent of 200, to 230. At 600
    // pixels for 600 m, metres and pixels are equal.
    plate->ShowPicture(host);
    ASSERT_EQ(host.points.size(), 2u);
    EXPECT_FLOAT_EQ(host.points[0].x, 300);
    EXPECT_FLOAT_EQ(host.points[0].y, 30);
    EXPECT_NEAR(host.points[1].x, 300, 1e-3);
    EXPECT_FLOAT_EQ(host.points[1].y, 230);
    EXPECT_EQ(host.color, 0x09808080u);
    EXPECT_TRUE(host.draggable);
    plate->SetParamValue(3, 50);
    plate->ShowPicture(host);
    EXPECT_FLOAT_EQ(host.points[0].y, 50);
    // No free parameter: light red.
    LongArray none(1, plate->GetNParams());
    none.Fill(0);
    // Fixing the parameters must recolour the picture already shown, without another ShowPicture.
    // The comparison masks out the top byte of the colour.
    plate->SetFreeFlags(none, 1);
    EXPECT_EQ(host.color & 0xFFFFFF, 0xFF7F7Fu);
    FakeHost prismHost;
    auto* prism = static_cast<xRLoopPrism*>(AddPlate(m, 102, 300, 30, 0, 200, 400));
    prism->ShowPicture(prismHost);
    ASSERT_EQ(prismHost.points.size(), 5u);
    // The prism is 100 wide here, so its top runs from 250 to 350 about the centre at 300. At dip
    // 0 the extent of 200 is horizontal and leads to 450 and 550. The fifth point repeats the
    // first to close the outline.
    EXPECT_FLOAT_EQ(prismHost.points[0].x, 250);
    // The polygon's points include the host's top, 30 + 7 = 37, whereas the plate's line above is
    // given without it.
    EXPECT_FLOAT_EQ(prismHost.points[0].y, 37);
    EXPECT_FLOAT_EQ(prismHost.points[1].x, 450);
    EXPECT_FLOAT_EQ(prismHost.points[3].x, 350);
    EXPECT_FLOAT_EQ(prismHost.points[2].x, 550);
    EXPECT_EQ(prismHost.points[4].x, prismHost.points[0].x);
}

} // namespace
