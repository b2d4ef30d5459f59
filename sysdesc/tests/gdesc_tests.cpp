#include "sysdesc/xEMGDesc.h"
#include "sysdesc/DscText.h"

#include "testsupport.h"

#include <cmath>
#include <sstream>

using G = xvt::Gravity;

namespace {

const std::string kRule = "_________________________________________________________";
constexpr double kPi = 3.14159265358979323846;

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

FloatMatrix Corners(std::initializer_list<std::initializer_list<float>> rows) {
    FloatMatrix m(static_cast<int>(rows.size()), 3);
    int r = 0;
    for (auto row : rows) {
        int c = 0;
        for (float v : row) m(r, c++) = v;
        ++r;
    }
    return m;
}

xEMGDesc ReadGeometry(const std::string& text, std::int32_t version) {
    xEMGDesc g;
    g.SetVersion(version);
    std::istringstream is(text);
    is >> g;
    EXPECT_FALSE(is.fail());
    return g;
}

// A geometry section with a moving large-loop transmitter and a z dipole
// receiver at the given positions.
std::string Section(const std::string& txMotion, const std::string& txPos,
                    const std::string& rxPos) {
    return Lines({"TRANSMITTER GEOMETRY", txMotion + " large loop", "z", "4", "      5       5       0",
                  "     -5       5       0", "     -5      -5       0", "      5      -5       0",
                  "XYZ POSITION:", txPos, kRule, "RECEIVER GEOMETRY", "moving dipole", "z",
                  "      0       0       1", "XYZ POSITION:", rxPos, kRule});
}

} // namespace

TEST(xEMGDesc, DefaultSectionTextAndReadBack) {
    xEMGDesc g;
    std::ostringstream os;
    os << g;
    const std::string expected = Section("moving", "      0       0       0", "   -100       0     -50");
    EXPECT_EQ(os.str(), expected);
    xEMGDesc r = ReadGeometry(os.str(), 9);
    std::ostringstream again;
    again << r;
    EXPECT_EQ(again.str(), expected);
    EXPECT_EQ(r.GetVersion(), 9);
    EXPECT_TRUE(r.GetTransmitter().IsLargeLoop());
    EXPECT_TRUE(r.GetReceiver().IsDipole());
    EXPECT_TRUE(r.GetReceiver().IsMoving());
    EXPECT_EQ(r.GetTransmitter().GetLoop(3)->GetNRows(), 4);
    EXPECT_EQ(g.GetMotionChoices().entries(), 1u);
    EXPECT_EQ(g.GetKindChoices().entries(), 2u);
}

TEST(xEMGDesc, ReceiverOffsetsByVersion) {
    xEMGDesc g;
    g.GetTransmitter().SetPosition(0, 0, 0);
    EXPECT_FLOAT_EQ(g.RxOffsetX(), -100.0f);
    EXPECT_FLOAT_EQ(g.RxOffsetZ(), -50.0f);
    g.SetVersion(8);
    EXPECT_FLOAT_EQ(g.RxOffsetX(), 100.0f);
    EXPECT_FLOAT_EQ(g.RxOffsetZ(), 50.0f);
    g.SetVersion(7);
    EXPECT_FLOAT_EQ(g.RxOffsetX(), -100.0f);
    EXPECT_FLOAT_EQ(g.HorizontalSeparation(), 100.0f);
    g.GetReceiver().SetPosition(0, 0, -50.7f);
    EXPECT_FLOAT_EQ(g.VerticalSeparation(), 50.7f);
}

TEST(xEMGDesc, OlderSectionsAreConvertedToVersion9) {
    // Version 8 kept transmitter minus receiver: a moving transmitter keeps
    // the receiver where it was.
    xEMGDesc v8 = ReadGeometry(Section("moving", "0 0 0", "-120 0 -40"), 8);
    EXPECT_EQ(v8.GetVersion(), 9);
    EXPECT_FLOAT_EQ(v8.GetRxPosition().GetX(), -120.0f);
    EXPECT_FLOAT_EQ(v8.RxOffsetX(), -120.0f);
    EXPECT_FLOAT_EQ(v8.RxOffsetZ(), -40.0f);
    // Below 8 the receiver position was the offset itself.
    xEMGDesc v5 = ReadGeometry(Section("moving", "0 0 0", "30 0 50"), 5);
    EXPECT_EQ(v5.GetVersion(), 9);
    EXPECT_FLOAT_EQ(v5.GetRxPosition().GetX(), -30.0f);
    EXPECT_FLOAT_EQ(v5.GetRxPosition().GetZ(), -50.0f);
    // A fixed loop is placed at the mean of its corners.
    xEMGDesc fixed = ReadGeometry(Section("fixed", "100 0 0", "30 0 50"), 5);
    EXPECT_FLOAT_EQ(fixed.GetRxPosition().GetX(), -30.0f);
    EXPECT_FLOAT_EQ(fixed.GetTransmitter().GetPosition().GetX(), 0.0f);
    EXPECT_FLOAT_EQ(fixed.GetTxPosition().GetX(), 100.0f);
}

TEST(xEMGDesc, LoopAreaIsTheShoelaceAreaOfTheCurrentCorners) {
    xEMGDesc g;
    xEMSensorType& tx = g.GetTransmitter();
    EXPECT_FLOAT_EQ(tx.GetLoopArea(3), 100.0f);
    EXPECT_FLOAT_EQ(tx.GetLoopArea(1), 0.0f);
    EXPECT_FLOAT_EQ(g.GetReceiver().GetLoopArea(3), 0.0f); // a dipole
    tx.SetLoopComponent(3, Corners({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 3, 0}}));
    EXPECT_FLOAT_EQ(tx.GetLoopArea(3), 10.0f);
    // Edited in place through the loop itself: the area follows.
    (*tx.GetLoop(3))(3, 1) = 2;
    EXPECT_FLOAT_EQ(tx.GetLoopArea(3), 8.0f);
    // Clockwise corners give the same area.
    tx.SetLoopComponent(3, Corners({{0, 3, 0}, {4, 2, 0}, {4, 0, 0}, {0, 0, 0}}));
    EXPECT_FLOAT_EQ(tx.GetLoopArea(3), 10.0f);
    xEMSensorType copy(tx);
    EXPECT_FLOAT_EQ(copy.GetLoopArea(3), 10.0f);
}

TEST(xEMGDesc, DipoleFieldMatchesTheClosedForm) {
    xEMGDesc g;
    FloatArray out(1, 3);
    // On the axis of a unit dipole: 2 / (4 pi r^3); across it: -1 / (4 pi r^3).
    const float r = 10.0f;
    ASSERT_TRUE(g.DipoleField(3, 0, 0, r, out));
    EXPECT_FLOAT_EQ(out(1), 0.0f);
    EXPECT_FLOAT_EQ(out(2), 0.0f);
    EXPECT_NEAR(out(3), 2.0 / (4 * kPi * r * r * r), 1e-9);
    ASSERT_TRUE(g.DipoleField(1, 0, -r, 0, out));
    EXPECT_NEAR(out(1), -1.0 / (4 * kPi * r * r * r), 1e-9);
    EXPECT_NEAR(out(2), 0.0, 1e-12);
    // At 45 degrees in the x-z plane of a z dipole: (3/2, 0, 1/2) / (4 pi r^3).
    const float c = r / std::sqrt(2.0f);
    ASSERT_TRUE(g.DipoleField(3, c, 0, c, out));
    EXPECT_NEAR(out(1), 1.5 / (4 * kPi * r * r * r), 1e-8);
    EXPECT_NEAR(out(3), 0.5 / (4 * kPi * r * r * r), 1e-8);

    // An array of fewer than three elements grows to hold the field.
    FloatArray one;
    ASSERT_TRUE(g.DipoleField(3, 0, 0, r, one));
    ASSERT_EQ(one.GetLength(), 3);
    EXPECT_NEAR(one(one.GetFirst() + 2), 2.0 / (4 * kPi * r * r * r), 1e-9);

    EXPECT_FALSE(g.DipoleField(4, 0, 0, 1, out));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Warning, "xEMGDesc::DipoleField() Illegal Tx component passed in."));
}

TEST(xEMGDesc, LoopFieldMatchesTheClosedForms) {
    xEMGDesc g;
    xEMSensorType& tx = g.GetTransmitter();
    FloatArray out(0, 2);
    // Centre of a rectangle with half sides a, b (unit current):
    // sqrt(a^2 + b^2) / (pi a b), along the loop's normal; the corners run
    // counter-clockwise seen from +z, and the field comes out along -z.
    const double a = 20, b = 5;
    tx.SetLoopComponent(3, Corners({{20, 5, 0}, {-20, 5, 0}, {-20, -5, 0}, {20, -5, 0}}));
    ASSERT_TRUE(g.LoopField(3, 0, 0, 0, out));
    const double centre = std::sqrt(a * a + b * b) / (kPi * a * b);
    EXPECT_NEAR(out(2), -centre, 1e-4 * centre);
    EXPECT_NEAR(out(0), 0.0, 1e-6);
    EXPECT_NEAR(out(1), 0.0, 1e-6);
    // On the axis of the default square (half side 5) at height h:
    // 2 a^2 / (pi (a^2 + h^2) sqrt(2 a^2 + h^2)).
    g = xEMGDesc();
    for (double h : {0.0, 3.0, 10.0, 40.0}) {
        ASSERT_TRUE(g.PrimaryField(3, 0, 0, static_cast<float>(h), out));
        const double s = 5;
        const double axis = 2 * s * s / (kPi * (s * s + h * h) * std::sqrt(2 * s * s + h * h));
        EXPECT_NEAR(out(2), -axis, 1e-3 * axis) << h;
    }
    // A field point on a corner stays finite.
    ASSERT_TRUE(g.PrimaryField(3, 5, 5, 0, out));
    EXPECT_TRUE(std::isfinite(out(2)));
}

TEST(xEMGDesc, UnsupportedTransmittersAreReported) {
    xEMGDesc g;
    FloatArray out(1, 3);
    out.Fill(7);
    EXPECT_FALSE(g.PrimaryField(1, 0, 0, 10, out));
    EXPECT_TRUE(xvt::seam::WasPosted(G::Error, "Used Transmitter type is not supported!"));
    EXPECT_FLOAT_EQ(out(1), 7.0f);
    g.GetTransmitter().SetKindElBipole();
    g.GetTransmitter().AddComponent(3);
    EXPECT_TRUE(xvt::seam::WasPosted(G::Warning, "xEMSensorType::AddComponent() bipole not supported yet!."));
    EXPECT_FALSE(g.GetTransmitter().HasComponent(3));
    EXPECT_FALSE(g.LoopField(3, 0, 0, 1, out));
}

TEST(xEMGDesc, ComponentsFollowTheAxes) {
    xEMGDesc g;
    xEMSensorType& tx = g.GetTransmitter();
    tx.AddComponent(2);
    FloatMatrix loop(1, 1);
    ASSERT_TRUE(tx.GetLoopComponent(2, loop));
    EXPECT_FLOAT_EQ(loop(1, 1), 5.0f);
    EXPECT_FLOAT_EQ(loop(1, 3), 5.0f);
    EXPECT_FLOAT_EQ(loop(3, 1), -5.0f);
    EXPECT_FLOAT_EQ(loop(4, 3), -5.0f);
    EXPECT_FLOAT_EQ(loop(4, 2), 0.0f);
    EXPECT_EQ(g.GetTxComponent(), 3);
    EXPECT_TRUE(xvt::seam::WasPosted(G::Note, "ERROR xEMGDesc::GetTxComponent() counter = 2"));
    tx.KeepOnlyComponent(2);
    EXPECT_EQ(g.GetTxComponent(), 2);

    // TzRx: the transmitter keeps its z loop, the receiver gets an x dipole.
    xEMGDesc a;
    a.SetComponentAxes(107);
    EXPECT_TRUE(a.GetTransmitter().HasComponent(3));
    EXPECT_FALSE(a.GetReceiver().HasComponent(3));
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(a.GetReceiver().GetDipoleComponent(1, x, y, z));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
    // TxRz: the loop moves to x unchanged.
    xEMGDesc b;
    b.SetComponentAxes(103);
    ASSERT_TRUE(b.GetTransmitter().GetLoopComponent(1, loop));
    EXPECT_FLOAT_EQ(loop(1, 1), 5.0f);
    EXPECT_FLOAT_EQ(loop(1, 3), 0.0f);
    EXPECT_FALSE(b.GetTransmitter().HasComponent(3));

    xEMSensorType d;
    d.AddDipoleComponent(4);
    ASSERT_TRUE(d.GetDipoleComponent(4, x, y, z));
    EXPECT_FLOAT_EQ(y, 0.33f);
    d.SetKind("something else"); // an unknown word keeps the components
    EXPECT_TRUE(d.HasComponent(4));
    d.SetKind("dipole");
    EXPECT_FALSE(d.HasComponent(4));
}

TEST(xEMGDesc, SensorBlocksOfEveryKindReadBack) {
    xEMGDesc g;
    g.GetTransmitter().SetKindElBipole();
    g.GetTransmitter().SetFixed();
    g.GetTransmitter().SetBipoleComponent(1, Corners({{-50, 0, 0}, {50, 0.25f, 0}}));
    g.GetTransmitter().SetPosition(1, 2, 3);
    g.GetReceiver().SetKindDipole();
    g.GetReceiver().SetDipoleComponent(1, 0.5f, 0.5f, 0.7071f);
    g.GetReceiver().SetDipoleComponent(3, 0, 0, 1);
    std::ostringstream os;
    os << g;
    EXPECT_NE(os.str().find("fixed el. bipole\r\nx\r\n    -50       0       0\r\n     50    0.25       0\r\nXYZ"),
              std::string::npos);
    xEMGDesc r = ReadGeometry(os.str(), 9);
    std::ostringstream again;
    again << r;
    EXPECT_EQ(again.str(), os.str());
    EXPECT_TRUE(r.GetTransmitter().IsFixed());
    EXPECT_FLOAT_EQ(r.GetTransmitter().GetPosition().GetZ(), 3.0f);
}

TEST(xEMGDesc, KindLineWithTwoBlanksMatchesNoKind) {
    std::string text = Lines({"TRANSMITTER GEOMETRY", "moving  large loop", "z", "4", "SKIPPED",
                              "XYZ POSITION:", "1 2 3", kRule, "RECEIVER GEOMETRY", "moving dipole",
                              "z", "0 0 1", "XYZ POSITION:", "-100 0 -50", kRule, "NEXT"});
    xEMGDesc g;
    std::istringstream is(text);
    is >> g;
    // "z" is an axis; the line after it ("4") is skipped; "SKIPPED" is no
    // axis and ends the block as its position caption would; then the
    // position is read from "XYZ POSITION:", which fails.
    EXPECT_EQ(g.GetTransmitter().GetKind(), " large loop");
    EXPECT_FALSE(g.GetTransmitter().HasComponent(3));
    EXPECT_TRUE(is.fail());
}
