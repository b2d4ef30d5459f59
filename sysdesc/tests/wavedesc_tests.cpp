/*
 * Checks how xEMWaveDesc writes, reads and scales the waveforms, windows, frequencies and weights
 * of a system descriptor. The attached xEMSysHeader decides the layout: a time-domain section
 * holds two waveforms and the receiver windows, a frequency-domain one holds frequencies and an
 * amplitude scaling. The version set before reading decides how many values a line carries. Read
 * tests place a "NEXT" line after the section and expect it to be the next one unread, since a
 * reader that takes a line too many or too few would spoil what follows.
 */
#include "sysdesc/xEMWaveDesc.h"
#include "sysdesc/DscText.h"
#include "sysdesc/xEMSysHeader.h"

#include "testsupport.h"

#include <sstream>

namespace {

// Must match the writer's separator character for character, as the tests compare whole sections.
const std::string kRule = "_________________________________________________________";

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Builds a matrix with rows from 1 and columns from 0, the index bases the descriptor's windows
// and samples use. The width comes from the first row, so there must be at least one row and none
// may be longer than the first.
FloatMatrix Rows(std::initializer_list<std::initializer_list<float>> rows) {
    const int n = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.begin()->size());
    FloatMatrix m(1, n, 0, w - 1);
    int r = 1;
    for (auto row : rows) {
        int c = 0;
        for (float v : row) m(r, c++) = v;
        ++r;
    }
    return m;
}

} // namespace

TEST(xEMWaveDesc, NewTimeDomainSection) {
    xEMSysHeader header;
    xEMWaveDesc w;
    // The descriptor is given the address of the header, so the header is declared first and
    // outlives it. Later changes to the header's waveform type or time unit are made on this same
    // object.
    w.SetHeader(&header);
    EXPECT_EQ(w.GetNumberOfChannels(), 1);
    EXPECT_TRUE(w.HasSingleChannel());
    EXPECT_FLOAT_EQ(w.GetWeights()(1), 1.0f);
    EXPECT_TRUE(w.IsTxWaveformUndefined());
    FloatMatrix out(1, 1);
    // An undefined waveform has nothing to hand out, and the caller learns this from the result,
    // not from the matrix.
    EXPECT_FALSE(w.GetTxWaveform(out));
    std::ostringstream os;
    os << w;
    // The undefined transmitter waveform is cut down to its one word, while the nominal receiver
    // field is written with scaling, sample count and samples.
    EXPECT_EQ(os.str(),
              Lines({kRule, "TRANSMITTER CURRENT WAVEFORM", "undefined", kRule,
                     "RECEIVER PRIMARY FIELD", "nominal", "AMPLITUDE SCALING", "1  1   [amp/m]", "1",
                     "        TIME      CURRENT        ERROR  [ppm]",
                     "           0            0            0", kRule, "RECEIVER SAMPLING", "1",
                     "       START          END       WEIGHT",
                     "           0            0            1", kRule}));
}

TEST(xEMWaveDesc, WaveformsAreScaledAndWindowsConverted) {
    xEMSysHeader header;
    xEMWaveDesc w;
    w.SetHeader(&header);
    xEMWaveform& tx = w.GetTxWaveformDesc();
    tx.SetAmplitudeKind("calibrated");
    tx.SetNominalAmplitude(2);
    tx.SetRealAmplitude(10);
    tx.SetSamples(Rows({{0, 0, 0}, {1, 1, 0.1f}, {2, 0.5f, 0.2f}}));
    FloatMatrix out(1, 1);
    ASSERT_TRUE(w.GetTxWaveform(out));
    // The result is turned against the stored samples: rows 0 to 2 are time, amplitude and error,
    // and the columns from 1 are the samples.
    EXPECT_EQ(out.GetRowFirst(), 0);
    EXPECT_EQ(out.GetRowLast(), 2);
    EXPECT_EQ(out.GetColFirst(), 1);
    EXPECT_EQ(out.GetColLast(), 3);
    EXPECT_FLOAT_EQ(out(0, 2), 1.0f); // times
    // The factor is real over nominal, 10 / 2 = 5, so the amplitudes 1 and 0.5 become 5 and 2.5.
    // Times and errors are left unscaled.
    EXPECT_FLOAT_EQ(out(1, 2), 5.0f); // amplitudes times real / nominal
    EXPECT_FLOAT_EQ(out(1, 3), 2.5f);
    EXPECT_FLOAT_EQ(out(2, 3), 0.2f); // errors
    EXPECT_FALSE(w.IsTxWaveformUndefined());

    w.GetWindowMatrix() = Rows({{10, 20}});
    header.SetNominalHalfPeriod(1);
    header.SetRealHalfPeriod(1);
    header.SetTimeUnit("mSec");
    // Equal half periods and mSec give the factor 1 / 0.001 = 1000. Windows are divided by it, so
    // 10 and 20 become 0.01 and 0.02 seconds.
    ASSERT_TRUE(w.GetWindowsScaled(out, header.TimeFactor()));
    EXPECT_FLOAT_EQ(out(0, 1), 0.01f);
    EXPECT_FLOAT_EQ(out(1, 1), 0.02f);
    FloatArray f;
    // The header is still in the time domain, so there are no frequencies to give.
    EXPECT_FALSE(w.GetFrequencyArray(f));
}

TEST(xEMWaveDesc, ResizeWeightsKeepsWhatItCan) {
    xEMWaveDesc w;
    w.ResizeWeights(2);
    w.GetWeights()(1) = 0.5f;
    w.GetWeights()(2) = 0.7f;
    // Growing keeps the weights already set and fills the new places with 1, the neutral weight.
    w.ResizeWeights(4);
    ASSERT_EQ(w.GetWeights().GetFirst(), 1);
    ASSERT_EQ(w.GetWeights().GetLast(), 4);
    EXPECT_FLOAT_EQ(w.GetWeights()(1), 0.5f);
    EXPECT_FLOAT_EQ(w.GetWeights()(2), 0.7f);
    EXPECT_FLOAT_EQ(w.GetWeights()(3), 1.0f);
    EXPECT_FLOAT_EQ(w.GetWeights()(4), 1.0f);
}

TEST(xEMWaveDesc, TimeDomainSectionReadsBack) {
    xEMSysHeader header;
    xEMWaveDesc w;
    w.SetHeader(&header);
    // The very small and the large value are there because a fixed number of decimals would lose
    // the small one in the text.
    w.GetWindowMatrix() = Rows({{0.1f, 0.2f}, {0.2f, 0.4f}, {1e-5f, 123456.7f}});
    // Replacing the window matrix is followed by sizing the weights to the same three channels; a
    // new descriptor has just one weight, so weight 2 has no place before this.
    w.ResizeWeights(3);
    w.GetWeights()(2) = 0.25f;
    xEMWaveform& rx = w.GetRxWaveformDesc();
    rx.SetAmplitudeKind("averaged");
    rx.SetAmplitudeUnit("nV/amp");
    rx.SetRealAmplitude(0.5f);
    rx.SetSamples(Rows({{0, 1, 2}, {3, 4, 5}}));
    std::ostringstream os;
    os << w << "NEXT\r\n";

    xEMWaveDesc r;
    r.SetHeader(&header);
    // Reading goes into a second descriptor, so the values expected below come from the text and
    // not from what was set above.
    std::istringstream is(os.str());
    is >> r;
    ASSERT_FALSE(is.fail());
    EXPECT_EQ(dsc::ReadLine(is), "NEXT");
    ASSERT_EQ(r.GetNumberOfChannels(), 3);
    EXPECT_EQ(r.GetWindowMatrix().GetRowFirst(), 1);
    EXPECT_FLOAT_EQ(r.GetWindowMatrix()(2, 1), 0.4f);
    EXPECT_FLOAT_EQ(r.GetWindowMatrix()(3, 0), 1e-5f);
    EXPECT_FLOAT_EQ(r.GetWeights()(2), 0.25f);
    EXPECT_EQ(r.GetRxWaveformDesc().GetAmplitudeKind(), "averaged");
    EXPECT_EQ(r.GetRxWaveformDesc().GetAmplitudeUnit(), "nV/amp");
    EXPECT_EQ(r.GetRxWaveformDesc().GetErrorUnit(), "ppm");
    EXPECT_FLOAT_EQ(r.GetRxWaveformDesc().GetRealAmplitude(), 0.5f);
    EXPECT_FLOAT_EQ(r.GetRxWaveformDesc().GetSamples()(2, 2), 5.0f);
    EXPECT_TRUE(r.GetTxWaveformDesc().IsUndefined());
}

TEST(xEMWaveDesc, OlderVersionsCarryFewerValues) {
    xEMSysHeader header;
    // Version 4: two values per window line, every weight 1.
    std::string td = Lines({kRule, "TRANSMITTER CURRENT WAVEFORM", "undefined", kRule,
                            "RECEIVER PRIMARY FIELD", "nominal", "AMPLITUDE SCALING", "1 1 [amp/m]",
                            "1", "        TIME      CURRENT        ERROR  without brackets",
                            "0 0 0", kRule, "RECEIVER SAMPLING", "2", "caption", "1 2", "3 4",
                            kRule, "NEXT"});
    xEMWaveDesc w;
    w.SetHeader(&header);
    // The section text does not name its version, so it has to be set before reading; otherwise
    // the reader would look for a third value, the weight, on each window line.
    w.SetVersion(4);
    std::istringstream is(td);
    is >> w;
    ASSERT_FALSE(is.fail());
    EXPECT_EQ(dsc::ReadLine(is), "NEXT");
    ASSERT_EQ(w.GetNumberOfChannels(), 2);
    EXPECT_FLOAT_EQ(w.GetWindowMatrix()(2, 0), 3.0f);
    EXPECT_FLOAT_EQ(w.GetWeights()(1), 1.0f);
    EXPECT_FLOAT_EQ(w.GetWeights()(2), 1.0f);
    // The caption of the sample table carries the error unit in brackets; without them the unit
    // becomes "---", as for the time unit of the header.
    EXPECT_EQ(w.GetRxWaveformDesc().GetErrorUnit(), "---");

    // Frequency domain, version 3: no weights and no amplitude scaling;
    // version 4: amplitude scaling but no weights.
    header.SetWaveformType("frequency domain");
    std::string v3 = Lines({kRule, "FREQUENCIES", "2", kRule, "900", "7200", kRule, "NEXT"});
    // The scaling line holds the nominal and then the real amplitude, so "2 450" must give 450
    // below.
    std::string v4 = Lines({kRule, "FREQUENCIES", "2", kRule, "900", "7200", "AMPLITUDE SCALING",
                            "2 450", kRule, "NEXT"});
    for (int version : {3, 4}) {
        xEMWaveDesc f;
        f.SetHeader(&header);
        f.SetVersion(version);
        std::istringstream fs(version == 3 ? v3 : v4);
        fs >> f;
        ASSERT_FALSE(fs.fail()) << version;
        EXPECT_EQ(dsc::ReadLine(fs), "NEXT") << version;
        FloatArray freq;
        ASSERT_TRUE(f.GetFrequencyArray(freq));
        EXPECT_EQ(freq.GetFirst(), 1);
        EXPECT_FLOAT_EQ(freq(2), 7200.0f);
        EXPECT_FLOAT_EQ(f.GetWeights()(2), 1.0f);
        // Version 3 has no scaling line, so the real amplitude stays at 1.
        EXPECT_FLOAT_EQ(f.GetRealFDAmplitude(), version == 3 ? 1.0f : 450.0f);
    }
}

TEST(xEMWaveDesc, FrequencyDomainSectionReadsBack) {
    xEMSysHeader header;
    header.SetWaveformType("frequency domain");
    xEMWaveDesc w;
    w.SetHeader(&header);
    // Frequencies are kept one to a row in a single column, and the number of rows is the number
    // of channels.
    w.GetFrequencyMatrix() = Rows({{900}, {56000}});
    w.ResizeWeights(2);
    w.GetWeights()(2) = 0.5f;
    w.SetRealFDAmplitude(900);
    std::ostringstream os;
    os << w;
    EXPECT_EQ(os.str(), Lines({kRule, "FREQUENCIES", "2", kRule, "         900           1",
                               "       56000         0.5", "AMPLITUDE SCALING", "1 900", kRule}));
    xEMWaveDesc r;
    r.SetHeader(&header);
    std::istringstream is(os.str());
    is >> r;
    ASSERT_FALSE(is.fail());
    FloatMatrix f(1, 1);
    ASSERT_TRUE(r.GetFrequencies(f));
    // The frequencies come out turned as well: one row 0 with a column for each frequency, counted
    // from 1.
    EXPECT_EQ(f.GetNRows(), 1);
    EXPECT_FLOAT_EQ(f(0, 2), 56000.0f);
    EXPECT_FLOAT_EQ(r.GetWeights()(2), 0.5f);
    EXPECT_FLOAT_EQ(r.GetRealFDAmplitude(), 900.0f);
    EXPECT_EQ(r.GetNumberOfChannels(), 2);
}

TEST(xEMWaveDesc, CountsThatAreNotCountsFailTheStream) {
    xEMSysHeader header;
    // A negative number, a word and the largest 32-bit int, which the single row below cannot
    // satisfy. In each case the stream must fail and the window matrix must not be resized first.
    for (const char* count : {"-1", "many", "2147483647"}) {
        // Both waveforms are undefined, so the count under test is the first number the reader
        // meets.
        std::string td = Lines({kRule, "TRANSMITTER CURRENT WAVEFORM", "undefined", kRule,
                                "RECEIVER PRIMARY FIELD", "undefined", kRule, "RECEIVER SAMPLING",
                                count, "caption", "1 2 1"});
        xEMWaveDesc w;
        w.SetHeader(&header);
        std::istringstream is(td);
        is >> w;
        EXPECT_TRUE(is.fail()) << count;
        EXPECT_EQ(w.GetNumberOfChannels(), 1) << count; // the windows stay as they were
    }
}

TEST(xEMWaveDesc, EmptyTablesReadWithoutTakingTheNextLine) {
    xEMSysHeader header;
    for (bool fd : {false, true}) {
        header.SetWaveformType(fd ? "frequency domain" : "halfperiod");
        xEMWaveDesc w;
        w.SetHeader(&header);
        // A last row below the first makes the matrix empty while it keeps its columns.
        w.GetWindowMatrix().ResizeBounds(1, 0, 0, 1);
        w.GetFrequencyMatrix().ResizeBounds(1, 0, 0, 0);
        w.GetRxWaveformDesc().GetSamples().ResizeBounds(1, 0, 0, 2);
        w.ResizeWeights(0);
        std::ostringstream os;
        os << w << "NEXT\r\n";
        xEMWaveDesc r;
        r.SetHeader(&header);
        std::istringstream is(os.str());
        is >> r;
        ASSERT_FALSE(is.fail()) << fd;
        EXPECT_EQ(r.GetNumberOfChannels(), 0) << fd;
        // With a count of 0 the reader must still pass the captions and rules but take no data
        // line, or it would swallow "NEXT".
        EXPECT_EQ(dsc::ReadLine(is), "NEXT") << fd;
    }
}
