#include "surveydata/conversion/engine/CnvNumber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What C-locale stream extraction makes of a whole token: accepted only
// when it reads the token to its end.
bool StreamReads(const std::string& token, float& value) {
    std::istringstream is(token);
    is.imbue(std::locale::classic());
    value = 0;
    is >> value;
    return !is.fail() && is.eof();
}

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(CnvNumber, AgreesWithStreamExtractionOnEveryToken) {
    const char* tokens[] = {
        "1", "+1", "-1", "0", "-0", "+0.0", "00012", ".5", "5.", "+.5", "-.5e-3", "1.e5", "1.5E-3", "1e5",
        "3.4028235e38", "-3.4028235e38", "1e-38", "1e-40", "1e-45",   // normal, subnormal
        "1e-50", "-1e-50", "7e-46", "1e-400",                         // below the range: zero
        "3.4028236e38", "1e39", "-1e400", "1e99999",                  // above the range: refused
        "9999999999999999999999999", "123456789.123456789",
        "+-1", "-+1", "--1", "+", "-", ".", "-.", ".e1", "e5", "1e", "1e+", "1e-",   // malformed
        "nan", "NaN", "inf", "-inf", "infinity", "+inf",                             // not numbers to a stream
        "0x1A", "12.5abc", "1,5", "1.2.3", "1e5.5", "1d5", "*", "N/A", "abc", "\xEF\xBB\xBF" "1",
        "-9999", "-32767", "1e+05", "2.5e-3x",
    };
    for (const char* t : tokens) {
        std::string s(t);
        float expected = 0, got = 0;
        const bool streamOk = StreamReads(s, expected);
        const bool ok = kst::cnv::ParseFloat(s.data(), s.data() + s.size(), got);
        EXPECT_EQ(ok, streamOk) << "token " << s;
        if (ok && streamOk) {
            EXPECT_EQ(Bits(got), Bits(expected)) << "token " << s;
        }
    }
}

TEST(CnvNumber, DecimalsOfEveryLengthGiveTheStreamsBits) {
    // Plain decimals as survey files write them, on both sides of the
    // reader's exact fast path (2^24, ten places) and beyond it.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> digit(0, 9), intDigits(0, 10), fracDigits(0, 13), coin(0, 3);
    int mismatches = 0;
    for (int n = 0; n < 200000 && mismatches < 10; ++n) {
        std::string s;
        const int c = coin(random);
        if (c == 1) s += '-';
        if (c == 2) s += '+';
        const int a = intDigits(random), b = fracDigits(random);
        for (int i = 0; i < a; ++i) s += char('0' + digit(random));
        if (b > 0 || a == 0) s += '.';
        for (int i = 0; i < b; ++i) s += char('0' + digit(random));
        float expected = 0, got = 0;
        const bool streamOk = StreamReads(s, expected);
        const bool ok = kst::cnv::ParseFloat(s.data(), s.data() + s.size(), got);
        if (ok != streamOk || (ok && Bits(got) != Bits(expected))) {
            ADD_FAILURE() << "token " << s;
            ++mismatches;
        }
    }
    // Wide fields as fixed-wing surveys write them: coordinates with their
    // decimals, many significant digits, exponents of either sign.
    std::uniform_int_distribution<int> manyDigits(1, 17), exponent(-45, 40), form(0, 2);
    for (int n = 0; n < 200000 && mismatches < 10; ++n) {
        std::string s;
        if (coin(random) == 1) s += '-';
        const int total = manyDigits(random), point = std::uniform_int_distribution<int>(0, total)(random);
        for (int i = 0; i < total; ++i) {
            if (i == point) s += '.';
            s += char('0' + digit(random));
        }
        if (form(random) > 0) {
            s += coin(random) < 2 ? 'e' : 'E';
            const int e = exponent(random);
            s += e < 0 ? "-" : coin(random) < 2 ? "+" : "";
            s += std::to_string(e < 0 ? -e : e);
        }
        float expected = 0, got = 0;
        const bool streamOk = StreamReads(s, expected);
        const bool ok = kst::cnv::ParseFloat(s.data(), s.data() + s.size(), got);
        if (ok != streamOk || (ok && Bits(got) != Bits(expected))) {
            ADD_FAILURE() << "token " << s;
            ++mismatches;
        }
    }
    // Decimals whose double lies exactly halfway between two floats, and
    // their neighbours: 2^24 + 1 (and its halves) is halfway in float.
    for (const char* t : {"16777216", "16777217", "1677721.6", "0.0000000001", "0.00000000001", "9999999.9",
                          "16777217.0", "16777217.000000001", "16777216.999999999", "8388608.5", "33554434e-1",
                          "1.6777217e7", "7012345.67", "-118.1234567", "6.02214076e23", "1.17549435e-38"}) {
        std::string s(t);
        float expected = 0, got = 0;
        ASSERT_TRUE(StreamReads(s, expected)) << s;
        ASSERT_TRUE(kst::cnv::ParseFloat(s.data(), s.data() + s.size(), got)) << s;
        EXPECT_EQ(Bits(got), Bits(expected)) << s;
    }
}

} // namespace

// The token reader answers as ParseFloat does on the token it finds (the
// bytes up to the next white space), with the same bits, and ends it there:
// tokens of the usual forms on both sides of the fast path's limits, and
// random strings of the bytes numbers are made of, with white space of
// every kind and the end of the text after them.
TEST(CnvNumber, TheTokenReaderAnswersAsParseFloatOnTheTokenItFinds) {
    std::vector<std::string> tokens = {
        "1", "-1", "+0.5", ".5", "5.", "-.5e-3", "1.e5", "1.5E-3", "1e5", "1e+05", "2.5e-3x", "1e", "1e+", "1e-",
        "1ee5", "1e5e", "1e-5.", "+", "-", ".", "..5", "1.2.3", "--1", "+-1", "1,5", "nan", "inf", "0x1A", "12.5abc",
        "16777216", "16777217", "0.1234567890", "0.12345678901", "9007199254740992", "9007199254740993",
        "123456789012345678901234", "1e22", "1e23", "1e-22", "1e-23", "3.4028235e38", "3.4028236e38", "1e-38",
        "1e-45", "1e-50", "1e1001", "1e-1001", "1.00000005960464477539", "-32767", "4.98500e+05", "1.23456e-02",
        "1.00000017881393432617187500", "0.000000000000000000001e22"};
    std::mt19937 random(20261218);
    const char alphabet[] = "0123456789.eE+-x";
    std::uniform_int_distribution<int> length(1, 24), pick(0, sizeof alphabet - 2), rare(0, 9);
    for (int n = 0; n < 100000; ++n) {
        std::string t;
        const int k = length(random);
        for (int i = 0; i < k; ++i) t += alphabet[rare(random) == 0 ? pick(random) : pick(random) % 10];
        tokens.push_back(t);
    }
    const std::string ends[] = {"", " ", "\t", "\n", "\r\n", "\v", "\f", " 7"};
    int mismatches = 0;
    for (const std::string& t : tokens) {
        if (t.empty() || t[0] == ' ') continue;
        for (const std::string& end : ends) {
            const std::string text = t + end;
            const char* const b = text.data();
            float expected = -7.0f, got = -7.0f;
            const bool expectedOk = kst::cnv::ParseFloat(b, b + t.size(), expected);
            bool ok = !expectedOk;
            const char* const stop = kst::cnv::ParseToken(b, b + text.size(), got, ok);
            if (stop != b + t.size() || ok != expectedOk || Bits(got) != Bits(expected)) {
                ADD_FAILURE() << "token \"" << t << "\" before \"" << end << "\"";
                if (++mismatches == 10) return;
            }
        }
    }
}
