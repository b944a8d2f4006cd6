/*
 * Tests the platform number helpers FormatC, ParseLeadingFloat, ParseFloat and ShortestText. They
 * must write and read a point as the decimal separator whatever the process locale is. The tests
 * also check how far a leading number is read, what value it gives, and that the shortest text
 * reads back as the same value. The comma-locale tests share a fixture that saves the process
 * locale, switches to one with a comma, and restores the saved one afterwards; they are skipped
 * when no such locale exists. One parse test checks its results against the C library's conversion
 * run in a "C" locale.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <limits>
#include <string>

using namespace platform;

namespace {

// Only the first character of the current C locale's decimal point is compared, so a separator
// that starts with ',' counts as a comma.
bool UsesComma() { return std::localeconv()->decimal_point[0] == ','; }

// Switches the whole process to a locale whose decimal separator is ',', as
// Qt does from the environment: de_DE when the machine has it, else any other.
bool SelectCommaLocale() {
    // setlocale returns null for a name the system lacks. A name that is accepted but keeps a '.'
    // separator leaves that locale set and the loop moves on.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name) && UsesComma()) return true;
    // Falls back to the names listed by the POSIX `locale -a` command, with its errors discarded.
    // On every false return the locale may have been changed, which is why SetUp restores the
    // saved one.
    FILE* list = ::popen("locale -a 2>/dev/null", "r");
    if (!list) return false;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, list)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        // The loop stops at the first listed name that is accepted and uses a comma.
        found = std::setlocale(LC_ALL, name.c_str()) && UsesComma();
    }
    ::pclose(list);
    return found;
}

class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A null name only queries the locale. The returned text is copied because a later
        // setlocale call may overwrite it.
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!SelectCommaLocale()) {
            // The original locale is put back before skipping, so other tests in the process are
            // not left in a point locale changed by the search.
            std::setlocale(LC_ALL, previous_.c_str());
            GTEST_SKIP() << "the machine has no locale with ',' as decimal separator";
        }
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

// Confirms that printf in the chosen locale really writes "1,5". Without this, the point results
// below would prove nothing.
TEST_F(CommaLocaleTest, TheLocaleReallyUsesAComma) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5");
}

TEST_F(CommaLocaleTest, FormatUsesAPoint) {
    // The float, the %g value and the long double each come out with a point even though the
    // process locale writes a comma.
    EXPECT_EQ(FormatC("%.3f|%g|%.18Lf", 1.5, 0.25, 2.5L), "1.500|0.25|2.500000000000000000");
    // The ' flag asks printf for the locale's digit grouping; the expected text shows none is
    // applied.
    EXPECT_EQ(FormatC("%'d", 1234567), "1234567");  // no thousands separator
    const std::string longText(1000, 'x');
    // A result of 1003 characters must come back whole, with the point at its end.
    EXPECT_EQ(FormatC("%s%.1f", longText.c_str(), 0.5), longText + "0.5");
}

TEST_F(CommaLocaleTest, ParseReadsAPointAndStopsAtAComma) {
    long double value = 0;
    // The return value is the count of characters read: all 4 of "3.25", but only the 1 of "3,25".
    // The value 3 there shows the comma ends the number.
    EXPECT_EQ(ParseLeadingFloat("3.25", value), 4u);
    EXPECT_EQ(value, 3.25L);
    EXPECT_EQ(ParseLeadingFloat("3,25", value), 1u);
    EXPECT_EQ(value, 3.0L);
    EXPECT_FALSE(ParseFloat("3,25", value));
}

TEST_F(CommaLocaleTest, ShortestTextUsesAPoint) {
    EXPECT_EQ(ShortestText(0.1), "0.1");
    EXPECT_EQ(ShortestText(-2.5L), "-2.5");
}

// Each row gives the text, the characters read and the value. For example, "  12.5e3x" reads 2
// spaces plus "12.5e3" (8 characters) as 12500. "1e" and "1e+" read only the "1", because an
// incomplete exponent is left out. "0x10" reads only its "0". "inf", "nan", "." and "- 1" read
// nothing.
TEST(ParseTest, LeadingNumberTable) {
    struct Case {
        const char* text;
        std::size_t used;
        long double value;
    };
    const Case cases[] = {
        {"12", 2, 12},          {"  12.5e3x", 8, 12500},  {"-.5", 3, -0.5},     {"+7.", 3, 7},
        {"1e", 1, 1},           {"1e+", 1, 1},            {"2E-2", 4, 0.02L},   {"\t\n 4", 4, 4},
        {"", 0, 0},             {"   ", 0, 0},            {"abc", 0, 0},        {".", 0, 0},
        {"-", 0, 0},            {"- 1", 0, 0},            {"inf", 0, 0},        {"nan", 0, 0},
        {"0x10", 1, 0},         {"1.2.3", 3, 1.2L},       {"007", 3, 7},
    };
    for (const Case& c : cases) {
        // The variable starts at -99, and every row that reads nothing expects 0, so a failed
        // parse must write 0 rather than leave the variable alone.
        long double value = -99;
        EXPECT_EQ(ParseLeadingFloat(c.text, value), c.used) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(ParseTest, OutOfRangeGivesInfinityAndDoubleRoundsOnce) {
    long double big = 0;
    // All 7 characters are read even though the value overflows; the long double result is
    // +infinity.
    EXPECT_EQ(ParseLeadingFloat("1e99999", big), 7u);
    EXPECT_EQ(big, std::numeric_limits<long double>::infinity());
    double minus = 0;
    // The double overload overflows at -1e400 and gives -infinity.
    EXPECT_EQ(ParseLeadingFloat("-1e400", minus), 6u);
    EXPECT_EQ(minus, -std::numeric_limits<double>::infinity());
    double tenth = 0;
    // The double overload must equal the double literal 0.1, so it rounds the text straight to
    // double.
    ParseLeadingFloat("0.1", tenth);
    EXPECT_EQ(tenth, 0.1);
    long double longTenth = 0;
    ParseLeadingFloat("0.1", longTenth);
    EXPECT_EQ(longTenth, 0.1L);
    // The long double overload is not the double result widened; it rounds the text to long double
    // itself.
    EXPECT_NE(longTenth, static_cast<long double>(0.1));
}

// Whole numbers are read without the C conversion where the float holds
// them exactly; every form, near and past that limit, gives the C
// conversion's value, sign of zero included.
TEST(ParseTest, WholeNumbersReadAsTheCConversionReadsThem) {
    // These are whole-number forms with leading zeros, trailing fractions of zeros, signed zeros,
    // and digit counts near and past what a double or a 64-bit integer holds, plus one leading and
    // one trailing space.
    const char* const texts[] = {
        "0", "-0", "+0", "7", "-42", "007", "12.", "12.000000000000000000", "-12.0", "12.5", "12.05", "1e3",
        "999999999999999", "-999999999999999", "9999999999999999", "9007199254740993",
        "999999999999999999", "-999999999999999999", "1000000000000000000", "9223372036854775807",
        "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
        "0000000000000000000001", "1.000000000000000000000000000001", " 42", "42 ",
    };
    // Reference conversions use a "C" locale object through strtod_l and strtold_l, so they read a
    // point whatever the process locale is.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    for (const char* text : texts) {
        // Every text has a non-space character, so find_first_not_of never returns npos here.
        const std::string number = std::string(text).substr(std::string(text).find_first_not_of(' '));
        // Both results start at 1 so that a parse that left them untouched shows up as a failure.
        double d = 1;
        long double ld = 1;
        ParseLeadingFloat(text, d);
        ParseLeadingFloat(text, ld);
        const double cd = strtod_l(number.c_str(), nullptr, c);
        const long double cld = strtold_l(number.c_str(), nullptr, c);
        EXPECT_EQ(d, cd) << text;
        // == treats -0 and 0 as equal, so the sign bit is compared separately to catch "-0" read
        // as positive zero.
        EXPECT_EQ(std::signbit(d), std::signbit(cd)) << text;
        EXPECT_EQ(ld, cld) << text;
        EXPECT_EQ(std::signbit(ld), std::signbit(cld)) << text;
    }
    freelocale(c);
}

// The whole text must be one number; spaces around it are allowed, but any other leftover
// character, or no number at all, gives false.
TEST(ParseTest, WholeTextMustBeOneNumber) {
    long double value = 0;
    EXPECT_TRUE(ParseFloat("  -1.5e2  ", value));
    EXPECT_EQ(value, -150);
    EXPECT_FALSE(ParseFloat("1.5x", value));
    EXPECT_FALSE(ParseFloat("", value));
    EXPECT_FALSE(ParseFloat("1 2", value));
}

TEST(ShortestTextTest, ReadsBackAsTheSameValue) {
    EXPECT_EQ(ShortestText(0.1), "0.1");
    // Large exponents use the e+ form, while 100 stays plain rather than becoming "1e+02".
    EXPECT_EQ(ShortestText(1e300), "1e+300");
    EXPECT_EQ(ShortestText(100.0), "100");
    EXPECT_EQ(ShortestText(0.0), "0");
    // Covers repeating binary fractions, an exactly held fraction and extreme exponents. Each must
    // survive a write and a read unchanged.
    for (double value : {1.0 / 3, 2.0 / 3e-200, 123456789.125, -5e-324, 1.7976931348623157e308}) {
        double back = 0;
        const std::string text = ShortestText(value);
        ParseLeadingFloat(text, back);
        EXPECT_EQ(back, value) << text;
    }
    // -1e4000L lies outside the double range, so the long double overload must not pass through
    // double.
    for (long double value : {1.0L / 3, 0.1L, -1e4000L}) {
        long double back = 0;
        const std::string text = ShortestText(value);
        ParseLeadingFloat(text, back);
        EXPECT_EQ(back, value) << text;
    }
}

}  // namespace
