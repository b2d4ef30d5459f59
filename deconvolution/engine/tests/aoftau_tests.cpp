// The .AOT file: written as "Version-3" and read back byte for byte, the
// older versions, refusals and damaged files; the normalisations.
#include "deconvolution/engine/xAofTau.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

// Two components, hand-written in the text forms (bounds in 10 columns,
// elements in 20).
const std::string kVersion3 =
    "Version-3\n"
    "DEMO.DSC\n"
    "2026-12-17 10:00:00.000000000\n"
    "ThinSheet\n"
    "Taus [sec]\n"
    "         1         2\n"
    "              0.0001               0.001\n"
    "TzRx\n"
    "Sampling windows\n"
    "         0         1         1         3\n"
    "              0.0001              0.0002              0.0004\n"
    "              0.0002              0.0004              0.0008\n"
    "Amplitude Coefficients (sampl. windows --->)\n"
    "         1         2         1         3\n"
    "                 0.5                0.25               0.125\n"
    "                  -1                -0.5               -0.25\n"
    "Primary Field Coefficients (sampl. windows --->)\n"
    "         0         2\n"
    "                   0                   0                   0\n"
    "TzRz\n"
    "Sampling windows\n"
    "         0         1         1         1\n"
    "              0.0001\n"
    "              0.0002\n"
    "Amplitude Coefficients (sampl. windows --->)\n"
    "         1         2         1         1\n"
    "                   2\n"
    "                   3\n"
    "Primary Field Coefficients (sampl. windows --->)\n"
    "         0         0\n"
    "                 1.5\n";

bool Read(xAofTau& a, const std::string& text) {
    std::istringstream is(text);
    return a.ReadFrom(is, "test.AOT");
}

std::string Written(const xAofTau& a) {
    std::ostringstream os;
    a.WriteTo(os);
    return os.str();
}

} // namespace

TEST(AofTauFile, Version3ReadsAndWritesBackByteForByte) {
    xAofTau a("DEMO.DSC", "2026-12-17 10:00:00.000000000");
    xvt::seam::ClearPosted();
    ASSERT_TRUE(Read(a, kVersion3));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_EQ(a.GetBasisType(), 1);
    EXPECT_TRUE(a.HasComponent(107));
    EXPECT_TRUE(a.HasComponent(109));
    EXPECT_FALSE(a.HasComponent(101));
    EXPECT_EQ((*a.GetAmplitudeCoefficients(107))(2, 1), -1.0f);
    EXPECT_EQ(Written(a), kVersion3);

    // Through the document: Store, then Load into a fresh object.
    kst::test::TempDir dir;
    a.SetPath(dir.file("X.AOT").c_str());
    ASSERT_TRUE(a.Store());
    EXPECT_EQ(kst::test::ReadText(dir.file("X.AOT")), kVersion3);
    xAofTau b("DEMO.DSC", "2026-12-17 10:00:00.000000000");
    b.SetPath(dir.file("X.AOT").c_str());
    ASSERT_TRUE(b.Load());
    EXPECT_EQ(Written(b), kVersion3);
}

// A file read from its folder is named in the descriptor warnings by its
// path in the host's own form, its name after a "/" like its folders.
TEST(AofTauFile, TheDescriptorWarningNamesTheFileByItsHostPath) {
    kst::test::TempDir dir;
    kst::test::WriteText(dir.file("DEMO.AOT"), kVersion3);
    xAofTau a("DEMO.DSC", "the descriptor changed since");
    a.SetPath(dir.file("DEMO.AOT").c_str());
    xvt::seam::ClearPosted();
    ASSERT_TRUE(a.Load());
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning,
                                     "Descriptor file <DEMO.DSC> has been modified since initiallly used to create "
                                     "Wave Basis oputput file <" + dir.file("DEMO.AOT") + ">. Select OK to continue."));
    for (const auto& m : xvt::seam::PostedMessages()) EXPECT_EQ(m.text.find('\\'), std::string::npos) << m.text;
}

TEST(AofTauFile, OlderVersionsAndRefusals) {
    // Legacy: four tables, no captions; every component gets them.
    const std::string tables = "         0         1         1         1\n                   1\n                   2\n"
                               "         1         1\n               0.001\n"
                               "         1         1         1         1\n                 0.5\n"
                               "         0         0\n                   0\n";
    xAofTau legacy;
    ASSERT_TRUE(Read(legacy, tables));
    for (int id = 101; id <= 109; ++id) EXPECT_TRUE(legacy.HasComponent(id)) << id;
    EXPECT_EQ(legacy.GetTaus()(1), 0.001f);

    // Version 1: the name is checked, not the stamp; tables for all nine.
    const std::string v1 = "Version-1\nOTHER.DSC\nSampling windows\n"
                           "         0         1         1         1\n                   1\n                   2\n"
                           "Taus [sec]\n         1         1\n               0.001\nAmplitude Coefficients\n"
                           "         1         1         1         1\n                 0.5\nPrimary Field\n"
                           "         0         0\n                   0\n";
    xAofTau one("DEMO.DSC", "stamp");
    xvt::seam::ClearPosted();
    ASSERT_TRUE(Read(one, v1));
    for (int id = 101; id <= 109; ++id) EXPECT_TRUE(one.HasComponent(id)) << id;
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning,
                                     "File <test.AOT> was created using descriptor file <OTHER.DSC>. The presently "
                                     "selected descriptor file is <DEMO.DSC>. Your fate is in your hands."));

    // Version 2: no basis type line (Exponent); another stamp warns.
    std::string v2 = kVersion3;
    v2.replace(0, 9, "Version-2");
    v2.erase(v2.find("ThinSheet\n"), 10);
    xAofTau two("DEMO.DSC", "another stamp");
    xvt::seam::ClearPosted();
    ASSERT_TRUE(Read(two, v2));
    EXPECT_EQ(two.GetBasisType(), 0);
    EXPECT_TRUE(two.HasComponent(109));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning,
                                     "Descriptor file <DEMO.DSC> has been modified since initiallly used to create "
                                     "Wave Basis oputput file <test.AOT>. Select OK to continue."));

    // Version 7 is refused and nothing is read.
    std::string v7 = kVersion3;
    v7[8] = '7';
    xAofTau seven("DEMO.DSC", "2026-12-17 10:00:00.000000000");
    xvt::seam::ClearPosted();
    EXPECT_FALSE(Read(seven, v7));
    EXPECT_FALSE(seven.HasComponent(107));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error,
                                     "xAofTau::Read() Attempt to read unsupported version of .AOT file. File name "
                                     "<test.AOT>, aVersion."));

    // A name that is no component ends the reading; what came before stays.
    std::string stop = kVersion3;
    stop.replace(stop.find("TzRz\n"), 5, "Nothing\n");
    xAofTau stopped("DEMO.DSC", "2026-12-17 10:00:00.000000000");
    EXPECT_TRUE(Read(stopped, stop));
    EXPECT_TRUE(stopped.HasComponent(107));
    EXPECT_FALSE(stopped.HasComponent(109));
}

// Damaged files fail the stream without a crash or a huge allocation; the
// components read before the damage stay.
TEST(AofTauFile, DamagedFilesFailSafely) {
    auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        text.replace(text.find(what), what.size(), with);
        return text;
    };
    const std::string tzrz = "         1         2         1         1\n                   2";
    const std::vector<std::string> damaged{
        replaced(kVersion3, tzrz, "         1 999999999         1 999999999\n                   2"),   // huge
        replaced(kVersion3, tzrz, "         2         1         1         1\n                   2"),   // reversed
        replaced(kVersion3, tzrz, "        -5        -9         1         1\n                   2"),   // negative
        replaced(kVersion3, tzrz, "         1         2         1         1\n               lots"),    // text
        kVersion3.substr(0, kVersion3.size() - 10),                                                     // cut
    };
    for (const std::string& text : damaged) {
        xAofTau a("DEMO.DSC", "2026-12-17 10:00:00.000000000");
        EXPECT_FALSE(Read(a, text));
        EXPECT_TRUE(a.HasComponent(107));
        EXPECT_FALSE(a.HasComponent(109));
    }
    // A cut anywhere: never a crash.
    for (std::size_t n = 0; n < kVersion3.size(); n += 7) {
        xAofTau a("DEMO.DSC", "2026-12-17 10:00:00.000000000");
        Read(a, kVersion3.substr(0, n));
    }
    // A huge tau array in the header.
    xAofTau b("DEMO.DSC", "2026-12-17 10:00:00.000000000");
    EXPECT_FALSE(Read(b, replaced(kVersion3, "         1         2\n", "         1 2000000000\n")));
}

TEST(AofTauFile, OnlyComponentsWithAllTablesAreWritten) {
    xAofTau a;
    a.SetAmplitudeCoefficients(101, FloatMatrix(1, 1, 1, 1));
    a.SetSamplingWindows(101, FloatMatrix(0, 1, 1, 1));
    EXPECT_EQ(Written(a).find("TxRx"), std::string::npos);
    a.SetPrimaryFieldCoefficients(101, FloatArray(0, 0));
    EXPECT_NE(Written(a).find("TxRx"), std::string::npos);
}

// Mode 1 makes the element of largest magnitude exactly 1 and fills the
// factors with it; mode 2 makes every row's first element +1; mode 4 is
// refused once per component; zero divisors are left out.
TEST(Normalization, Modes) {
    xNormalizedAofTau n;
    ASSERT_TRUE(Read(n, kVersion3));
    n.Normalize(1);
    EXPECT_EQ((*n.GetAmplitudeCoefficients(107))(2, 1), 1.0f);
    EXPECT_EQ(n.GetNormalizationFactor(107, 1), -1.0f);
    EXPECT_EQ(n.GetNormalizationFactor(107, 2), -1.0f);
    EXPECT_EQ(n.GetComponentScale(107), 1.0f);   // all-zero primary field: scale 1
    EXPECT_EQ(n.GetComponentScale(109), 1.5f);
    EXPECT_EQ((*n.GetPrimaryFieldCoefficients(109))(0), 1.0f);
    EXPECT_EQ(n.GetNormalizationFactor(101, 1), 1.0f);

    xNormalizedAofTau m;
    ASSERT_TRUE(Read(m, kVersion3));
    FloatMatrix& c = *m.GetAmplitudeCoefficients(107);
    c(1, 1) = -0.5f;   // all first-column values negative
    m.Normalize(2);
    EXPECT_EQ(c(1, 1), 1.0f);
    EXPECT_EQ(c(2, 1), 1.0f);
    EXPECT_EQ(c(2, 3), 0.25f);
    EXPECT_EQ(m.GetNormalizationFactor(107, 2), -1.0f);

    // A zero first-column row keeps factor 1 and is reported once.
    xNormalizedAofTau z;
    ASSERT_TRUE(Read(z, kVersion3));
    FloatMatrix& zc = *z.GetAmplitudeCoefficients(107);
    zc(1, 1) = 0;
    zc(2, 1) = 0;
    xvt::seam::ClearPosted();
    z.Normalize(2);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Warning).size(), 1u);
    EXPECT_EQ(z.GetNormalizationFactor(107, 1), 1.0f);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_TRUE(std::isfinite(zc(i, j)));

    // Mode 4: unchanged, the message once per component, factors and scale 0.
    xNormalizedAofTau four;
    ASSERT_TRUE(Read(four, kVersion3));
    xvt::seam::ClearPosted();
    four.Normalize(4);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error).size(), 2u);
    EXPECT_EQ((*four.GetAmplitudeCoefficients(107))(1, 1), 0.5f);
    EXPECT_EQ(four.GetNormalizationFactor(107, 1), 0.0f);
    EXPECT_EQ(four.GetComponentScale(107), 0.0f);
}
