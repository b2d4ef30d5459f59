#include "core/NumberFormat.h"

#include "testsupport.h"

TEST(FormatNumber, PassesTheNumberAsTheConversionAsks) {
    struct Case {
        const char* format;
        double value;
        bool whole;   // given as a long
        const char* text;
    } cases[] = {
        {"%10.4f", 0.12345f, false, "    0.1235"},
        {"%3d", 7, true, "  7"},
        {"%ld", 42, true, "42"},
        {"L%ld", 42, true, "L42"},
        {"%5.2e", 0.5, false, "5.00e-01"},
        {"%g", 0.5, false, "0.5"},
        {"%10.1e", 12345.0, false, "   1.2e+04"},
        {"%10ld", -3, true, "        -3"},
        // A float format given a whole number, and the other way round.
        {"%10.4f", 3, true, "    3.0000"},
        {"%3d", 12.9, false, " 12"},
        {"%5.0f", 2.5, false, "    2"},
        // Formats that print no number: their text.
        {"no number", 1, true, "no number"},
        {"100%%", 1, true, "100%"},
        {"%s", 1, false, "%s"},
        {"%d and %d", 1, true, "%d and %d"},
        {"%*d", 1, true, "%*d"},
        {"", 1, true, ""},
    };
    for (const auto& c : cases) {
        RWCString got = c.whole ? FormatNumber(c.format, static_cast<long>(c.value)) : FormatNumber(c.format, c.value);
        EXPECT_EQ(got, RWCString(c.text)) << c.format;
    }
}
