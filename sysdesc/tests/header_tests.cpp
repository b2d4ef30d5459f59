/*
 * Checks the text form of xEMSysHeader and the values derived from it: time factor, unit sizes,
 * domain and normalisation. Most read tests build a section as CRLF lines, read it through
 * ReadHeader and compare the getters. Where a test passes its own stream, it then reads one more
 * line from it, which shows that the reader stopped exactly at the end of its section. That
 * matters because the sections of a descriptor follow each other in one stream.
 */
#include "sysdesc/xEMSysHeader.h"
#include "sysdesc/DscText.h"

#include "testsupport.h"

#include <sstream>

using G = xvt::Gravity;

namespace {
// Reads a header from the text; `is` is left after it.
xEMSysHeader ReadHeader(const std::string& text, std::istringstream& is) {
    // str() replaces the text but leaves the state flags alone, so a stream that ended in eof or
    // fail would refuse the new text without this call.
    is.clear();
    is.str(text);
    xEMSysHeader h;
    is >> h;
    return h;
}

xEMSysHeader ReadHeader(const std::string& text) {
    std::istringstream is;
    return ReadHeader(text, is);
}

// The last line gets its CRLF too, so a text built here ends the way a written section does.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}
} // namespace

TEST(xEMSysHeader, TimeFactorCountsNominalUnitsPerSecond) {
    xEMSysHeader h;
    h.SetNominalHalfPeriod(10);
    h.SetRealHalfPeriod(2);
    h.SetTimeUnit("mSec");
    // Nominal over real is 10 / 2 = 5, and one mSec is 0.001 s, so the factor is 5 / 0.001 = 5000.
    EXPECT_FLOAT_EQ(h.TimeFactor(), 5000.0f);
    EXPECT_DOUBLE_EQ(xEMSysHeader::SecondsPerUnit("month"), 18144000.0);
    EXPECT_DOUBLE_EQ(xEMSysHeader::SecondsPerUnit("nSec"), 1e-9);
    EXPECT_DOUBLE_EQ(xEMSysHeader::SecondsPerUnit(" microsec "), 1.0);
    // "---" is the unit a header gets when its scaling line has no usable brackets, so such a
    // header is scaled as if in seconds.
    EXPECT_DOUBLE_EQ(xEMSysHeader::SecondsPerUnit("---"), 1.0);
}

TEST(xEMSysHeader, DomainAndNormalisation) {
    xEMSysHeader h;
    EXPECT_FALSE(h.IsFrequencyDomain());
    h.SetNormalization("component");
    EXPECT_TRUE(h.IsNormalizedByComponent());
    h.SetWaveformType("frequency domain");
    EXPECT_TRUE(h.IsFrequencyDomain());
    // The frequency domain overrides the answer, not the stored word: the read-back test below
    // still gets "component" from a frequency-domain header.
    EXPECT_FALSE(h.IsNormalizedByComponent());
}

TEST(xEMSysHeader, DefaultSectionText) {
    std::ostringstream os;
    os << xEMSysHeader();
    // Empty values still take a line of their own, which keeps each value directly below its
    // title.
    EXPECT_EQ(os.str(), Lines({"SYSTEM NAME", "", "VERSION", "", "DEFINED BY", "", "DATE DEFINED",
                               "", "TIME SCALING", "1  1   [sec]", "WAVEFORM TYPE", "halfperiod",
                               "0   [sec]", "WAVEFORM NORMALIZED BY", "total field"}));
}

TEST(xEMSysHeader, SectionReadBack) {
    xEMSysHeader h;
    // The leading blanks and the non-ASCII byte must survive, so the name may be neither trimmed
    // nor converted.
    h.SetSystemName("  GEOTEM \xB5 system");
    h.SetVersion("v 1");
    h.SetDefinedBy("tests");
    h.SetDateDefined("1.1.2000");
    h.SetNominalHalfPeriod(8.5f);
    h.SetRealHalfPeriod(4.25f);
    h.SetTimeUnit("mSec");
    h.SetHalfPeriodCopy(99); // read back as the real half period
    h.SetNormalization("component");
    std::ostringstream os;
    // The extra line stands for the following section; it must still be unread after the header.
    os << h << "NEXT\r\n";
    std::istringstream rest;
    xEMSysHeader r = ReadHeader(os.str(), rest);
    EXPECT_FALSE(rest.fail());
    EXPECT_EQ(r.GetSystemName(), "  GEOTEM \xB5 system");
    EXPECT_EQ(r.GetVersion(), "v 1");
    EXPECT_EQ(r.GetDefinedBy(), "tests");
    EXPECT_EQ(r.GetDateDefined(), "1.1.2000");
    EXPECT_FLOAT_EQ(r.GetNominalHalfPeriod(), 8.5f);
    EXPECT_FLOAT_EQ(r.GetRealHalfPeriod(), 4.25f);
    EXPECT_FLOAT_EQ(r.GetHalfPeriodCopy(), 4.25f);
    EXPECT_EQ(r.GetTimeUnit(), "mSec");
    EXPECT_EQ(r.GetNormalization(), "component");
    EXPECT_EQ(dsc::ReadLine(rest), "NEXT");

    // A frequency-domain header has no half-period line.
    h.SetWaveformType("frequency domain");
    std::ostringstream fd;
    fd << h << "NEXT\r\n";
    EXPECT_EQ(fd.str().find("[mSec]\r\nWAVEFORM NORMALIZED BY"), std::string::npos);
    r = ReadHeader(fd.str(), rest);
    EXPECT_TRUE(r.IsFrequencyDomain());
    EXPECT_EQ(r.GetNormalization(), "component");
    EXPECT_EQ(dsc::ReadLine(rest), "NEXT");
}

// Blanks inside the brackets belong to the unit, the last pair wins over earlier ones, and a
// missing or empty pair gives "---".
TEST(xEMSysHeader, TimeUnitIsTheTextInTheLastBrackets) {
    struct Case {
        const char* line;
        const char* unit;
    } cases[] = {
        {"1 1   [ microsec ]", " microsec "},
        {"1 1   without brackets", "---"},
        {"1 1   []", "---"},
        {"1 1   [a] [mSec]", "mSec"},
        {"1 1   [\xB5sec]", "\xB5sec"},
    };
    for (const Case& c : cases) {
        // The half-period line carries another unit, [x], so a reader that took the unit from
        // there would be caught.
        std::string text = Lines({"SYSTEM NAME", "n", "VERSION", "v", "DEFINED BY", "d",
                                  "DATE DEFINED", "t", "TIME SCALING", c.line, "WAVEFORM TYPE",
                                  "halfperiod", "1   [x]", "WAVEFORM NORMALIZED BY", "total field"});
        EXPECT_EQ(ReadHeader(text).GetTimeUnit(), c.unit) << c.line;
    }
}

TEST(xEMSysHeader, OldHeaderWithoutNormalisationGoesOnWithTheNextSection) {
    std::istringstream rest;
    std::string text = Lines({"SYSTEM NAME", "n", "VERSION", "v", "DEFINED BY", "d", "DATE DEFINED",
                              "t", "TIME SCALING", "1 1 [sec]", "WAVEFORM TYPE", "halfperiod",
                              "1   [sec]", "NEXT SECTION"});
    // The reader meets "NEXT SECTION" where the normalisation title would be. It has to fall back
    // to "total field" and leave that line for the next reader.
    xEMSysHeader h = ReadHeader(text, rest);
    EXPECT_TRUE(xvt::seam::WasPosted(
        G::Note, "Old system descriptor, will be updated to support waveform normalization."));
    EXPECT_EQ(h.GetNormalization(), "total field");
    EXPECT_EQ(dsc::ReadLine(rest), "NEXT SECTION");
}
