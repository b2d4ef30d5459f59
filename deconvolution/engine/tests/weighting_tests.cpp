/*
 * These tests pin down two things: the byte layout that xComponentMatrices writes and reads, and
 * the rows of weights that xErrorWeighting produces in its power, none, user and noise modes. The
 * storage test builds the expected bytes by hand, reads them back, then alters single fields to
 * see that a refused read leaves the dictionary alone. The weighting test takes the window widths
 * of component 109 from the demo descriptor and derives its expected numbers from them.
 */
#include "deconvolution/engine/xComponentMatrices.h"

#include "DemoDescriptor.h"
#include "sysdesc/xEMDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The matrix has the single row 0, and firstCol sets where its columns start: three values with
// firstCol 0 occupy columns 0 to 2.
FloatMatrix Row(std::vector<float> v, int firstCol = 1) {
    FloatMatrix m(0, 0, firstCol, firstCol + static_cast<int>(v.size()) - 1);
    for (std::size_t i = 0; i < v.size(); ++i) m(0, firstCol + static_cast<int>(i)) = v[i];
    return m;
}

std::string Bytes(const xComponentMatrices& c) {
    std::ostringstream os;
    c.Write(os, true);
    return os.str();
}

// Appends the raw bytes of v in the machine's own byte order, so T decides the field width; the
// callers name it where a literal would otherwise be taken as int.
template <class T> void Put(std::string& s, T v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); }

xEMDesc& Demo() { return kst::fit::DemoDescriptor(); }

} // namespace

TEST(ComponentMatrices, StoredFormIsAscendingAndDamageChangesNothing) {
    xComponentMatrices c;
    // The ids go in as 109, 101, 104, so the ascending order in the expected bytes has to come
    // from the dictionary and not from the calls.
    c.Set(109, Row({1.5f, 2.0f}));
    c.Set(101, Row({0.25f}));
    c.Set(104, Row({3.0f, 4.0f, 5.0f}, 0));
    std::string expected;
    Put<std::uint32_t>(expected, 3);
    for (auto [id, fc, vals] : {std::tuple{101, 1, std::vector<float>{0.25f}},
                                {104, 0, std::vector<float>{3, 4, 5}}, {109, 1, std::vector<float>{1.5f, 2}}}) {
        Put<std::int32_t>(expected, id);
        // Four bounds follow each id: first row, last row, first column, last column. Component
        // 104 therefore stores 0, 0, 0, 2 ahead of its three floats.
        for (std::int32_t b : {0, 0, fc, fc + static_cast<int>(vals.size()) - 1}) Put(expected, b);
        for (float v : vals) Put(expected, v);
    }
    const std::string bytes = Bytes(c);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(c.StoredSize(true), static_cast<std::int64_t>(bytes.size()));

    xComponentMatrices back;
    std::istringstream is(bytes);
    EXPECT_EQ(back.Read(is, 1000, true), xComponentMatrices::ReadResult::Read);
    EXPECT_EQ(Bytes(back), bytes);
    ASSERT_NE(back.Find(104), nullptr);
    EXPECT_EQ((*back.Find(104))(0, 2), 5.0f);

    // Damage: a count of 10, an id outside 101..109, inverted bounds, a
    // matrix larger than the bytes left. The dictionary keeps what it had.
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t left;
    };
    std::string tenCount, badId = bytes, inverted = bytes, huge = bytes;
    Put<std::uint32_t>(tenCount, 10);
    std::int32_t v = 110;
    // Bytes 0 to 3 hold the count, so the id of the first record starts at byte 4.
    std::memcpy(&badId[4], &v, 4);
    v = -5;
    std::memcpy(&inverted[4 + 4 + 12], &v, 4);   // last column of 101 below its first
    // 2^28 columns of four-byte floats would need 1 GiB, far beyond the 1000 bytes stated as left.
    v = 1 << 28;
    std::memcpy(&huge[4 + 4 + 12], &v, 4);
    // The short record case passes intact bytes with a limit of 30. The whole form takes 88 bytes,
    // and the record of 101 ends at byte 28, so the limit falls inside the id of 104.
    for (const Case& k : {Case{"count 10", tenCount, 1000}, Case{"id", badId, 1000}, Case{"inverted", inverted, 1000},
                          Case{"huge", huge, 1000}, Case{"short record", bytes, 30}}) {
        SCOPED_TRACE(k.name);
        xComponentMatrices keep;
        keep.Set(107, Row({7.0f}));
        std::istringstream ks(k.bytes);
        EXPECT_EQ(keep.Read(ks, k.left, true), xComponentMatrices::ReadResult::Damaged);
        EXPECT_EQ(keep.Count(), 1u);
        EXPECT_NE(keep.Find(107), nullptr);
    }
    // A count of 0 reads its four bytes and nothing more.
    std::string zero;
    Put<std::uint32_t>(zero, 0);
    zero += "rest";
    std::istringstream zs(zero);
    xComponentMatrices none;
    EXPECT_EQ(none.Read(zs, 100, true), xComponentMatrices::ReadResult::Read);
    EXPECT_EQ(zs.tellg(), 4);
}

TEST(ErrorWeighting, PowerUnitAndRecordWeights) {
    xEMDesc& d = Demo();
    FloatMatrix win(1, 1);
    ASSERT_TRUE(d.GetWindows(win, 109));
    const int n = win.GetNCols();
    std::vector<double> widths;
    // Row 0 and row 1 hold the two edges of each window, and fabs makes the width independent of
    // their order.
    for (int c = win.GetColFirst(); c <= win.GetColLast(); ++c) widths.push_back(std::fabs(win(1, c) - win(0, c)));
    const double widest = *std::max_element(widths.begin(), widths.end());

    // The weight is the width relative to the widest window, raised to the power. With power 0.5 a
    // window a quarter as wide as the widest gets 0.5, and power 0 gives 1 everywhere.
    for (float power : {0.0f, 0.5f}) {
        xErrorWeighting w;
        w.Define(xComponentMatrices(), xErrorWeighting::Power, power, &d);
        FloatArray row;
        ASSERT_TRUE(w.GetFirstRow(109, row));
        ASSERT_EQ(row.GetLength(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(row.GetData()[i], power == 0 ? 1.0 : std::sqrt(widths[i] / widest), 1e-6) << i;
    }
    // No weighting: ones for every described component; user weights are
    // kept as given, longer rows included.
    xComponentMatrices user;
    user.Set(109, Row(std::vector<float>(n + 5, 0.5f)));
    xErrorWeighting unit, kept;
    // The user matrix holds 0.5 for component 109 alone, and this mode must ignore it: component
    // 107 still gets a row of ones.
    unit.Define(user, xErrorWeighting::None, 1.0f, &d);
    kept.Define(user, xErrorWeighting::UserDefined, 1.0f, &d);
    FloatArray u, k;
    ASSERT_TRUE(unit.GetFirstRow(107, u));
    EXPECT_EQ(u.GetLength(), n);
    EXPECT_EQ(u.GetMin(), 1.0f);
    ASSERT_TRUE(kept.GetFirstRow(109, k));
    EXPECT_EQ(k.GetLength(), n + 5);
    EXPECT_FALSE(kept.IsDataDependent());

    // Noise dependent around N: N gets the largest raw weight sqrt(0.5),
    // N/10 and 10 N about 0.0995 of it before scaling; below 1e-10 gets 0.
    xErrorWeighting noise;
    noise.Define(xComponentMatrices(), xErrorWeighting::NoiseDependent, 0.2f, &d);
    EXPECT_TRUE(noise.IsDataDependent());
    FloatArray data(1, 4), out;
    data(1) = 0.02f, data(2) = 0.2f, data(3) = 2.0f, data(4) = -1.0f;
    noise.MakeRecordWeights(data, 1.0f, 1.0f, out);
    ASSERT_EQ(out.GetFirst(), 1);
    EXPECT_FLOAT_EQ(out(2), 1.0f);
    const double raw = std::sqrt(1.0 / 101.0);
    EXPECT_NEAR(raw, 0.0995, 1e-4);
    // Scaling divides by the largest raw weight, so the expected value is about 0.0995 / 0.7071 =
    // 0.141.
    EXPECT_NEAR(out(1), raw / std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(out(3), raw / std::sqrt(0.5), 1e-6);
    EXPECT_EQ(out(4), 0.0f);
    FloatArray tiny(1, 2);
    // No element is assigned here, and the expected result is ones, unlike the single 0 above,
    // which sat beside usable values.
    noise.MakeRecordWeights(tiny, 1.0f, 1.0f, out);
    EXPECT_EQ(out(1), 1.0f);
    EXPECT_EQ(out(2), 1.0f);
}
