/*
 * Checks the engine's text helpers (character codes, LEFT/RIGHT/MID, case-blind INSTR, VAL,
 * trimming, HEX) and its maths (the functions behind ApplyMath, degree trigonometry, powers,
 * exponentials, error results, integer conversions) against fixed cases and careful references.
 * The references are computed independently: case-blind search against std::string::find on texts
 * upper-cased by platform::UpperCase, and sine, cosine and powers against 113-bit __float128
 * arithmetic from quadmath. Accuracy is counted in last places of a long double through LastPlace,
 * LastPlaces and PlacesFromCarefulPower. Each test stands alone, and every random draw comes from
 * a fixed seed, so each run repeats the same inputs.
 */
#include "Tlangmaths.h"
#include "Tlangstrings.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pevox {
namespace {

// Used as a count or start far past any text, where the result must match a merely large one.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(TlangStrings, CodesAndCharacters) {
    // AscCode gives the first byte as a signed 8-bit value, and an empty text gives 0.
    EXPECT_EQ(AscCode("A"), 65);
    EXPECT_EQ(AscCode("\xC8"), -56);  // code 200 as a signed 8-bit value
    EXPECT_EQ(AscCode(""), 0);
    EXPECT_EQ(ChrText(65), "A");
    // The code is taken modulo 256: 321 is 256 + 65 and -191 is 65 - 256, so both give A, as -56
    // and 200 both give \xC8.
    EXPECT_EQ(ChrText(321), "A");
    EXPECT_EQ(ChrText(-191), "A");
    EXPECT_EQ(ChrText(200), "\xC8");
    EXPECT_EQ(ChrText(-56), "\xC8");
    // A code whose low byte is 0, 256 included, gives an empty text rather than a NUL character.
    EXPECT_EQ(ChrText(0), "");
    EXPECT_EQ(ChrText(256), "");
}

TEST(TlangStrings, LeftRightMid) {
    // A count past the length gives the whole text; 0 or a negative count gives nothing.
    EXPECT_EQ(LeftText("abc", 5), "abc");
    EXPECT_EQ(LeftText("abc", 2), "ab");
    EXPECT_EQ(LeftText("abc", 0), "");
    EXPECT_EQ(LeftText("abc", -1), "");
    EXPECT_EQ(LeftText("abc", kMax64), "abc");
    EXPECT_EQ(RightText("abc", 5), "abc");
    EXPECT_EQ(RightText("abc", 3), "abc");
    EXPECT_EQ(RightText("abc", 1), "c");
    EXPECT_EQ(RightText("abc", 0), "");
    // MID counts from 1, so start 2 of hello is e; std::nullopt as the length runs to the end.
    EXPECT_EQ(MidText("hello", 2, std::nullopt), "ello");
    EXPECT_EQ(MidText("hello", 2, 2), "el");
    EXPECT_EQ(MidText("hello", 0, std::nullopt), "");
    // A negative length acts as no length at all, while a length of 0 gives nothing.
    EXPECT_EQ(MidText("hello", 2, -1), "ello");
    EXPECT_EQ(MidText("hello", 2, 0), "");
    EXPECT_EQ(MidText("hello", 4, 99), "lo");
    EXPECT_EQ(MidText("hello", 5, std::nullopt), "o");
    // A start one past the end, 6 for a five-letter text, gives an empty text, as a start of 0
    // does.
    EXPECT_EQ(MidText("hello", 6, std::nullopt), "");
    // The largest start and length together still give an empty text.
    EXPECT_EQ(MidText("hello", kMax64, kMax64), "");
    EXPECT_EQ(MidText("", 1, std::nullopt), "");
}

TEST(TlangStrings, Instr) {
    // Positions count from 1 and 0 means not found; the optional fourth argument is a 1-based
    // start.
    EXPECT_EQ(InstrPosition("abcb", "b", false), 2);
    // Starting at 3 in abcb skips the b at 2 and finds the one at 4.
    EXPECT_EQ(InstrPosition("abcb", "b", false, 3), 4);
    EXPECT_EQ(InstrPosition("abc", "B", false), 2);
    // With true as the third argument case counts, so B is not found in abc; false ignores case.
    EXPECT_EQ(InstrPosition("abc", "B", true), 0);
    EXPECT_EQ(InstrPosition("abc", "x", false), 0);
    // An empty sought text is never found, even at the start.
    EXPECT_EQ(InstrPosition("abc", "", false), 0);
    EXPECT_EQ(InstrPosition("abc", "c", false, 4), 0);
    EXPECT_EQ(InstrPosition("abc", "c", false, kMax64), 0);
    EXPECT_EQ(InstrPosition("\xE9t\xE9", "\xC9T", false), 1);  // accented letters fold too
    // From 3 in xAbAB the case-blind match of ab is the A B at 4, not the b at 3.
    EXPECT_EQ(InstrPosition("xAbAB", "ab", false, 3), 4);
    EXPECT_EQ(InstrPosition("ab", "abc", false), 0);
    // After the false start at 1 (a then a) the search tries 2 and finds ab there.
    EXPECT_EQ(InstrPosition("aab", "AB", false), 2);
}

// The case-blind search finds what a search of both texts in upper case
// finds, at every start: over texts of letters whose case forms are Latin-1
// pairs (a A, \xE9 \xC9), pairs outside that block (\x9A \x8A, \xFF \x9F),
// bytes with one form only (\xDF, \xB5, \xD7, \xF7, '1') and every byte
// alone as a one-character text.
TEST(TlangStrings, InstrIgnoringCaseFindsWhatTheUpperCaseTextsFind) {
    const std::string alphabet = "aA\xE9\xC9\x9A\x8A\xFF\x9F\xDF\xB5\xD7\xF7" "1";
    // Upper-cases both texts, searches from the 0-based start - 1, and maps npos to 0 and any
    // other hit to its 1-based position.
    const auto reference = [](const std::string& text, const std::string& wanted, std::int64_t start) {
        const std::size_t found = platform::UpperCase(text).find(platform::UpperCase(wanted), static_cast<std::size_t>(start - 1));
        return found == std::string::npos ? std::int64_t{0} : static_cast<std::int64_t>(found) + 1;
    };
    // A fixed linear congruential generator: the same seed gives the same texts on every platform
    // and run.
    unsigned seed = 7;
    const auto next = [&seed](std::size_t below) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 30 of the state, reduced modulo the bound, pick an index below it.
        return static_cast<std::size_t>((seed >> 16) & 0x7FFF) % below;
    };
    const auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[next(alphabet.size())];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(1 + next(12));
        // One time in four the sought text is cut from the text itself, so matches are common;
        // substr clips a length that runs past the end.
        const std::string wanted = next(4) == 0 ? text.substr(next(text.size()), 1 + next(3)) : randomText(1 + next(3));
        // Every start from 1 to the text's length is compared.
        for (std::int64_t start = 1; start <= static_cast<std::int64_t>(text.size()); ++start)
            ASSERT_EQ(InstrPosition(text, wanted, false, start), reference(text, wanted, start))
                << "[" << text << "] [" << wanted << "] from " << start;
    }
    // Every byte from 1 to 255 is sought between x and y around every middle byte, so each pair of
    // single bytes is compared once.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        for (int c = 1; c < 256; ++c) {
            const std::string text = "x" + std::string(1, static_cast<char>(c)) + "y";
            ASSERT_EQ(InstrPosition(text, one, false), reference(text, one, 1)) << b << " in " << c;
        }
    }
}

TEST(TlangStrings, Val) {
    struct Case {
        const char* text;
        long double value;
    };
    const Case cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"0xFFFFFFFF", 4294967295.0L}, {"2.5", 2.5L}, {" 2.5 ", 2.5L},
        {"-3", -3},   {"1e3", 1000}, {"abc", 0},  {"", 0},  {"12abc", 0}, {"0x", 0},
        {"0xG", 0},   {"0x11112222333344445", 0},  // more than 64 bits
        {"1e400", 0},  // beyond a double
        {"inf", 0},   {"nan", 0},
    };
    // Values are compared exactly: 0xFFFFFFFF must read as 4294967295, and text after a number
    // (12abc), a bare or bad 0x, more than 64 hex bits, a value past a double, inf and nan all
    // give 0.
    for (const Case& c : cases) EXPECT_EQ(ValNumber(c.text), c.value) << c.text;
}

TEST(TlangStrings, TrimKeepsUpperHalfCharacters) {
    // Tabs, spaces and control bytes such as \x01 are trimmed; bytes above 127 such as \xC8 and
    // \xA0 stay.
    EXPECT_EQ(TrimLeftText("\t a \x01"), "a \x01");
    EXPECT_EQ(TrimRightText("\t a \x01"), "\t a");
    EXPECT_EQ(TrimLeftText("\xC8" "a"), "\xC8" "a");
    EXPECT_EQ(TrimRightText("a\xA0"), "a\xA0");
    // A text of spaces only trims to an empty text.
    EXPECT_EQ(TrimRightText("   "), "");
}

TEST(TlangStrings, Hex) {
    EXPECT_EQ(HexText(255), "FF");
    EXPECT_EQ(HexText(0), "0");
    // The value is taken as 32 unsigned bits: -1 gives FFFFFFFF and 4294967296, which is 2^32,
    // gives 0; digits are upper case with no leading zeros.
    EXPECT_EQ(HexText(-1), "FFFFFFFF");
    EXPECT_EQ(HexText(4294967296LL), "0");
    EXPECT_EQ(HexText(0xABCDEF12LL), "ABCDEF12");
}

TEST(TlangMaths, Values) {
    struct Case {
        MathFunction function;
        long double argument;
        long double value;
        long double tolerance;
    };
    // Angles are in degrees and a tolerance of 0 asks for the exact value; 360 * 1000 + 30 must
    // give the sine of 30, and INT truncates toward zero, so -2.5 gives -2.
    const Case cases[] = {
        {MathFunction::Sqr, 4, 2, 0},
        {MathFunction::Sqr, 0, 0, 0},
        {MathFunction::Sin, 30, 0.5L, 1e-18L},
        {MathFunction::Sin, 360 * 1000 + 30, 0.5L, 1e-18L},
        {MathFunction::Cos, 90, 0, 0},
        {MathFunction::Cos, 60, 0.5L, 1e-18L},
        {MathFunction::Cos, -270, 0, 0},
        {MathFunction::Tan, 45, 1, 1e-18L},
        {MathFunction::Tan, 90, 0, 0},
        {MathFunction::Atn, 1, 45, 1e-15L},
        {MathFunction::Asin, 1, 90, 1e-15L},
        {MathFunction::Acos, -1, 180, 1e-15L},
        {MathFunction::Abs, -3, 3, 0},
        {MathFunction::Sgn, -0.1L, -1, 0},
        {MathFunction::Sgn, 0, 0, 0},
        {MathFunction::Sgn, 7, 1, 0},
        {MathFunction::Int, -2.5L, -2, 0},
        {MathFunction::Int, 2.9L, 2, 0},
        {MathFunction::Exp, 1, 2.718281828459045235360287L, 1e-18L},  // the exact e
        {MathFunction::Exp2, 10, 1024, 0},
        {MathFunction::Exp10, 2, 100, 0},
        {MathFunction::Log, 2.718281828459045235360287L, 1, 1e-18L},
        {MathFunction::Log2, 1024, 10, 0},
        {MathFunction::Log10, 1000, 3, 1e-18L},
    };
    for (const Case& c : cases) {
        // A NumberResult holds either a Value or an Error text; Ok() tells which.
        const NumberResult result = ApplyMath(c.function, c.argument);
        // ASSERT ends the test at the first case that fails, so the Value is not read from an
        // error result.
        ASSERT_TRUE(result.Ok()) << static_cast<int>(c.function) << " " << result.Error;
        // Compared as doubles: at these magnitudes a tolerance of 1e-18 or 1e-15 is smaller than
        // the gap between neighbouring doubles, so it asks for the same double.
        EXPECT_NEAR(static_cast<double>(result.Value), static_cast<double>(c.value), static_cast<double>(c.tolerance))
            << static_cast<int>(c.function) << "(" << static_cast<double>(c.argument) << ")";
    }
}

// The sine and cosine of an angle in degrees, to far more bits than a long
// double holds: the angle loses whole turns (std::fmod is exact), then
// quarter turns in 113-bit arithmetic, which is exact for what is left, and
// the series of the rest gives the value.
struct ReferenceSineCosine {
    long double sine;
    long double cosine;
    // Quotient of the 113-bit sine and cosine, rounded to a long double only once.
    long double tangent;
};

ReferenceSineCosine CarefulSineCosine(long double degrees) {
    using Wide = __float128;
    // Pi as the sum of a long double and its remainder, which gives far more bits than one long
    // double holds.
    const Wide pi = static_cast<Wide>(3.141592653589793238462643383279502884L) +
                    static_cast<Wide>(-5.016557612668332023557327080330757e-20L);
    // The sign is dropped here and put back on the sine at the end; the cosine keeps none, being
    // even.
    Wide rest = std::fmod(std::fabs(degrees), 360.0L);
    int quarters = 0;
    // Whole quarter turns come off while more than 45 degrees is left, leaving at most 45 either
    // way: 134.5 leaves 44.5 after one quarter, and 359 leaves -1 after four.
    for (; rest > 45; rest -= 90) ++quarters;
    // At most a quarter of pi in magnitude, so the series terms shrink quickly.
    const Wide x = rest * pi / 180;
    Wide sine = 0, cosine = 0, sineTerm = x, cosineTerm = 1;
    // Thirty-nine terms of each series; each term comes from the one before it, so no factorial is
    // formed.
    for (int n = 1; n < 40; ++n) {
        sine += sineTerm;
        cosine += cosineTerm;
        sineTerm *= -x * x / ((2 * n) * (2 * n + 1));
        cosineTerm *= -x * x / ((2 * n - 1) * (2 * n));
    }
    // Values of sine and cosine after one to three more quarter turns: one quarter turns sine into
    // cosine and cosine into minus sine.
    const Wide s[] = {sine, cosine, -sine, -cosine};
    const Wide c[] = {cosine, -sine, -cosine, sine};
    // Four quarters, as from 359, wrap to index 0 through the modulo.
    const Wide signedSine = degrees < 0 ? -s[quarters % 4] : s[quarters % 4];
    return {static_cast<long double>(signedSine), static_cast<long double>(c[quarters % 4]),
            static_cast<long double>(signedSine / c[quarters % 4])};
}

// The last place of a value's magnitude.
long double LastPlace(long double value) {
    const long double magnitude = std::fabs(value);
    // The gap from the magnitude to the next long double above it, so a value of 1 gives the long
    // double epsilon.
    return std::nextafter(magnitude, INFINITY) - magnitude;
}

// The distance of a value from a reference in units of the reference's last place.
long double LastPlaces(long double value, long double reference) {
    // Equal values give 0 at once, so a zero reference with an exact zero result counts as no
    // distance.
    if (value == reference) return 0;
    return std::fabs(value - reference) / LastPlace(reference);
}

// An angle is brought within 45 degrees of a quarter turn exactly before it
// becomes radians: the sine of a multiple of 180 degrees is 0, not the sine of
// a rounded multiple of pi, and a large angle, or one near a multiple of 180,
// is as accurate as a small one.
TEST(TlangMaths, SinesAndCosinesOfDegreesAreExactWhereTheValueIs) {
    struct Case {
        MathFunction function;
        long double degrees;
        long double value;
    };
    // Multiples of 180 must give exactly 0 and odd multiples of 90 exactly 1 or -1; 0x1p70 * 45 is
    // 0x1p68 * 180, a multiple of 180 far past a double's exact whole numbers.
    const Case cases[] = {
        {MathFunction::Sin, 0, 0},           {MathFunction::Sin, 180, 0},       {MathFunction::Sin, -180, 0},
        {MathFunction::Sin, 360, 0},         {MathFunction::Sin, 540, 0},       {MathFunction::Sin, 1e15L * 180, 0},
        {MathFunction::Sin, 90, 1},          {MathFunction::Sin, -90, -1},      {MathFunction::Sin, 450, 1},
        {MathFunction::Sin, 0x1p70L * 45, 0},     {MathFunction::Cos, 0, 1},         {MathFunction::Cos, 180, -1},
        {MathFunction::Cos, 720, 1},         {MathFunction::Cos, 90, 0},        {MathFunction::Cos, -270, 0},
        {MathFunction::Cos, 1e6L * 360 + 90, 0}, {MathFunction::Tan, 180, 0},   {MathFunction::Tan, -360, 0},
        {MathFunction::Tan, 90, 0},          {MathFunction::Tan, 270, 0},
    };
    for (const Case& c : cases) {
        const NumberResult result = ApplyMath(c.function, c.degrees);
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.Value, c.value) << static_cast<int>(c.function) << "(" << static_cast<double>(c.degrees) << ")";
        // A zero must be +0: SIN of -180 or TAN of -360 must not give -0.
        if (c.value == 0) {
            EXPECT_FALSE(std::signbit(result.Value)) << static_cast<int>(c.function) << "(" << static_cast<double>(c.degrees) << ") is -0";
        }
    }
    // An angle shifted exactly gives the same value as the angle it is shifted from.
    for (long double degrees : {30.0L, 1.5L, 44.0L, 46.0L, 89.0L, 0x1p-10L}) {
        // These identities must hold to the last bit, which needs the reduction to quarter turns
        // to be exact.
        EXPECT_EQ(ApplyMath(MathFunction::Sin, degrees + 360 * 1000).Value, ApplyMath(MathFunction::Sin, degrees).Value);
        EXPECT_EQ(ApplyMath(MathFunction::Sin, 180 - degrees).Value, ApplyMath(MathFunction::Sin, degrees).Value);
        EXPECT_EQ(ApplyMath(MathFunction::Sin, -degrees).Value, -ApplyMath(MathFunction::Sin, degrees).Value);
        EXPECT_EQ(ApplyMath(MathFunction::Cos, 90 - degrees).Value, ApplyMath(MathFunction::Sin, degrees).Value);
    }
}

TEST(TlangMaths, SinesAndCosinesOfDegreesAreWithinTwoLastPlacesOfACarefulReference) {
    std::vector<long double> angles = {1, 179, 181, 359, 719, 1e6L + 30, 123456789.25L, 0x1p62L + 4, 1e18L + 1,
                                       -45, 45, 44.99999L, 45.00001L, 134.5L, -1814.449115725407900L};
    // Quarter degrees from -275 to 275 in steps of 1.75.
    for (int degrees = -1100; degrees <= 1100; degrees += 7) angles.push_back(degrees / 4.0L);
    // 1.2345 scaled by 2^-60 up to 2^60 in steps of 8.
    for (int k = -20; k <= 20; ++k) angles.push_back(std::ldexp(1.0L, 3 * k) * 1.2345L);
    // Next to a quarter turn, where a count of quarters from a rounded
    // quotient is one off.
    for (long double turns : {1.0L, 2.0L, 3.0L, 7.0L, 1e9L, 1e13L, 3e15L}) {
        // The long doubles just below and above a multiple of 90, and just below a multiple plus
        // 45, where a reduction that miscounts by one quarter would give the wrong function.
        angles.push_back(std::nextafter(90 * turns, 0.0L));
        angles.push_back(std::nextafter(90 * turns, INFINITY));
        angles.push_back(std::nextafter(90 * turns + 45, 0.0L));
    }
    for (long double degrees : angles) {
        const ReferenceSineCosine reference = CarefulSineCosine(degrees);
        const long double sine = ApplyMath(MathFunction::Sin, degrees).Value;
        const long double cosine = ApplyMath(MathFunction::Cos, degrees).Value;
        EXPECT_LE(LastPlaces(sine, reference.sine), 2) << "SIN(" << static_cast<double>(degrees) << ")";
        // Near a zero of the cosine a last place is tiny, so the cosine is only measured where the
        // reference is not that close to 0.
        if (std::fabs(reference.cosine) > 1e-16L) {
            EXPECT_LE(LastPlaces(cosine, reference.cosine), 2) << "COS(" << static_cast<double>(degrees) << ")";
        }
        // The tangent is measured where the cosine is larger than 1e-3 and is allowed twice the
        // places of the sine and cosine.
        if (std::fabs(reference.cosine) > 1e-3L) {
            const long double tangent = ApplyMath(MathFunction::Tan, degrees).Value;
            EXPECT_LE(LastPlaces(tangent, reference.tangent), 4) << "TAN(" << static_cast<double>(degrees) << ")";
        }
    }
}

// How far a power lies from base^exponent as 113-bit arithmetic gives it, in
// the last places of the nearest long double: at most 1/2 for the nearest.
double PlacesFromCarefulPower(long double base, long double exponent, long double power) {
    // powq works base^exponent in 113-bit arithmetic, and its result is rounded to the nearest
    // long double below.
    const __float128 careful = powq(base, exponent);
    const long double nearest = static_cast<long double>(careful);
    // When the power is the nearest value, the distance left is that of the exact value from it,
    // which is at most 1/2; any other value is more than 1/2 away.
    if (power == nearest) return std::fabs(static_cast<double>((careful - nearest) / LastPlace(nearest)));
    return static_cast<double>(fabsq(careful - power) / LastPlace(nearest));
}

// "^" multiplies whole powers of whole numbers out, and works any other power
// of a positive base to within 0.51 of the last place: exact wherever the
// power is a value a long double holds. A base of 0 or below gives what
// std::pow gives, to the last bit.
TEST(TlangMaths, PowersOfPositiveBasesAreTheNearestValueAndOthersAreStdPows) {
    // Includes both zeros, negative bases, 1e-300 and 7e4000, which lie beyond a double's range.
    const long double bases[] = {0, -0.0L, 1, -1, 2, -2, 3, -3, 10, -7, 255, 65535, 4294967295.0L, 4294967296.0L,
                                 2.5L, -0.5L, 1e20L, 0.1L, 1.0000001L, 0.999L, 1e-300L, 7e4000L};
    const long double exponents[] = {0, -0.0L, 1, 2, 3, 7, 16, 31, 32, 33, 40, 63, 64, 65, 0.5L, 1.5L, -1, -2,
                                     1.0L / 3, -2.75L, 1000.125L, 30000};
    for (long double base : bases)
        for (long double exponent : exponents) {
            const long double power = Power(base, exponent);
            if (base > 0) {
                const long double careful = static_cast<long double>(powq(base, exponent));
                // A result past LDBL_MAX rounds to infinity, which the power must match; one below
                // the normal range only has to stay below it.
                if (careful > LDBL_MAX)
                    EXPECT_EQ(power, careful) << "beyond the range";
                else if (careful < LDBL_MIN)
                    EXPECT_LT(power, LDBL_MIN) << "below the normal range";
                else
                    EXPECT_LE(PlacesFromCarefulPower(base, exponent, power), 0.51)
                        << static_cast<double>(base) << " ^ " << static_cast<double>(exponent);
                continue;
            }
            // For 0, -0 and negative bases the result must be std::pow's to the bit: NaN matches
            // NaN, and the sign is compared so that -0 ^ 3, which std::pow gives as -0, is not met
            // by +0.
            const long double expected = std::pow(base, exponent);
            const bool same = std::isnan(expected) ? std::isnan(power)
                                                    : power == expected && std::signbit(power) == std::signbit(expected);
            EXPECT_TRUE(same) << static_cast<double>(base) << " ^ " << static_cast<double>(exponent);
        }
    struct Exact {
        long double base;
        long double exponent;
        long double power;
    };
    // Powers that are exact long doubles must come out exactly: 100 ^ 1.5 is 1000 and 2 ^ -16000
    // is still a normal long double.
    const Exact exact[] = {{100, 1.5L, 1000}, {9, 1.5L, 27},       {0.25L, 0.5L, 0.5L}, {16, 0.25L, 2},
                           {4, -0.5L, 0.5L},  {0.5L, -10, 1024},   {1.5L, 2, 2.25L},    {2.5L, 3, 15.625L},
                           {1e20L, 0.5L, 1e10L}, {1, 12345.678L, 1}, {2, -16000, 0x1p-16000L}};
    for (const Exact& e : exact)
        EXPECT_EQ(Power(e.base, e.exponent), e.power) << static_cast<double>(e.base) << " ^ " << static_cast<double>(e.exponent);
}

TEST(TlangMaths, PowersOverTheWholeRangeAreWithinHalfALastPlace) {
    // A fixed seed, so every run draws the same bases and exponents.
    std::mt19937_64 random(20261211);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Range {
        const char* name;
        long double (*base)(std::mt19937_64&, std::uniform_real_distribution<double>&);
        long double (*exponent)(std::mt19937_64&, std::uniform_real_distribution<double>&);
    };
    using Random = std::mt19937_64;
    using Unit = std::uniform_real_distribution<double>;
    // Near 1 with exponents up to 30000 either way, any error in the base's logarithm is
    // magnified; every bit uses a full 64-bit random base below 4 and an exponent below 6.
    const Range ranges[] = {
        {"moderate", [](Random& r, Unit& u) { return std::exp2(u(r) * 200.0L - 100); },
         [](Random& r, Unit& u) { return u(r) * 20.0L - 10; }},
        {"near 1, large exponents", [](Random& r, Unit& u) { return 1 + (u(r) - 0.5L) * 1e-6L; },
         [](Random& r, Unit& u) { return (u(r) - 0.5L) * 60000; }},
        {"whole exponents", [](Random& r, Unit& u) { return u(r) * 10.0L; },
         [](Random& r, Unit& u) { return std::round(u(r) * 40.0L - 20); }},
        {"the whole range", [](Random& r, Unit& u) { return std::exp2(u(r) * 32000.0L - 16000); },
         [](Random& r, Unit& u) { return u(r) - 0.5L; }},
        {"every bit", [](Random& r, Unit&) { return std::ldexp(static_cast<long double>(r()), -62); },
         [](Random& r, Unit&) { return std::ldexp(static_cast<long double>(r() >> 1), -62) * 3; }},
    };
    for (const Range& range : ranges) {
        double worst = 0;
        for (int i = 0; i < 4000; ++i) {
            const long double base = range.base(random, unit);
            const long double exponent = range.exponent(random, unit);
            const long double careful = static_cast<long double>(powq(base, exponent));
            // Results outside the normal range, NaN among them, are not measured.
            if (!(careful >= LDBL_MIN && careful <= LDBL_MAX)) continue;
            worst = std::max(worst, PlacesFromCarefulPower(base, exponent, Power(base, exponent)));
        }
        EXPECT_LE(worst, 0.51) << range.name;
    }
}

// EXP and EXP2 are worked as "^" works a power: to within 0.51 of the last
// place, and exact wherever the value is one a long double holds.
TEST(TlangMaths, ExponentialsAreWithinHalfALastPlace) {
    struct Function {
        const char* name;
        long double (*power)(long double);
        __float128 (*careful)(__float128);
        // Within it EXP stays below LDBL_MAX, about e^11356.5, and EXP2 below 2^16384.
        long double limit;  // the results stay normal values within it
    };
    const Function functions[] = {{"EXP", ExponentialOf, expq, 11350}, {"EXP2", BinaryExponentialOf, exp2q, 16380}};
    std::mt19937_64 random(1211);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const Function& f : functions) {
        // Both limits, tiny arguments either side of 0 and random ones up to 30, up to the limit
        // and up to 1e-3 either way are measured.
        std::vector<long double> arguments = {0, 1, -1, 0.5L, 1e-30L, -1e-30L, 1e-5L, f.limit, -f.limit};
        for (int i = 0; i < 3000; ++i) arguments.push_back(unit(random) * 30);
        for (int i = 0; i < 3000; ++i) arguments.push_back(unit(random) * f.limit);
        for (int i = 0; i < 1000; ++i) arguments.push_back(unit(random) * 1e-3L);
        double worst = 0;
        long double worstArgument = 0;
        for (long double x : arguments) {
            const long double power = f.power(x);
            const __float128 careful = f.careful(x);
            const long double nearest = static_cast<long double>(careful);
            // The same measure as PlacesFromCarefulPower, with an exact match to the nearest value
            // counted as 0.
            const double places = power == nearest ? 0 : static_cast<double>(fabsq(careful - power) / LastPlace(nearest));
            if (places > worst) {
                worst = places;
                worstArgument = x;
            }
        }
        EXPECT_LE(worst, 0.51) << f.name << "(" << static_cast<double>(worstArgument) << ")";
    }
    EXPECT_EQ(ApplyMath(MathFunction::Exp, 0).Value, 1);
    // Every whole power of two from -60 to 60 must be exact.
    for (int n = -60; n <= 60; ++n) EXPECT_EQ(ApplyMath(MathFunction::Exp2, n).Value, std::ldexp(1.0L, n)) << n;
    EXPECT_EQ(BinaryExponentialOf(-16000), 0x1p-16000L);
}

TEST(TlangMaths, ErrorsInPlaceOfInfinityOrNotANumber) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        MathFunction function;
        long double argument;
        std::string_view error;
    };
    // The limit for Overflow is a double's range: e^1000 is about 2e434, which a long double holds
    // but a double does not, and 2^1025, 10^309, the root of 1e4000 and the magnitude of -1e4000
    // all lie past it; -1e19 lies below the smallest 64-bit integer.
    const Case cases[] = {
        {MathFunction::Sqr, -1, msg::DomainError},     {MathFunction::Log, 0, msg::DomainError},
        {MathFunction::Log2, -1, msg::DomainError},    {MathFunction::Log10, 0, msg::DomainError},
        {MathFunction::Asin, 2, msg::AngleRange},      {MathFunction::Acos, -1.5L, msg::AngleRange},
        {MathFunction::Exp, 1000, msg::Overflow},      {MathFunction::Exp2, 1025, msg::Overflow},
        {MathFunction::Exp10, 309, msg::Overflow},     {MathFunction::Sqr, 1e4000L, msg::Overflow},
        {MathFunction::Abs, -1e4000L, msg::Overflow},  {MathFunction::Cos, inf, msg::FloatException},
        {MathFunction::Tan, nan, msg::FloatException}, {MathFunction::Sin, -inf, msg::FloatException},
        {MathFunction::Int, 1e300L, msg::IntegerRange}, {MathFunction::Int, -1e19L, msg::IntegerRange},
    };
    for (const Case& c : cases) {
        const NumberResult result = ApplyMath(c.function, c.argument);
        EXPECT_EQ(result.Error, c.error) << static_cast<int>(c.function) << "(" << static_cast<double>(c.argument) << ")";
    }
    // A result too small to hold underflows to 0 with no error.
    EXPECT_TRUE(ApplyMath(MathFunction::Exp, -100000).Ok());
    EXPECT_EQ(ApplyMath(MathFunction::Exp, -100000).Value, 0);
}

TEST(TlangMaths, IntegerConversionsRefuseWhatDoesNotFit) {
    EXPECT_EQ(TruncToInt64(-2.5L), -2);
    // The limits of the 64-bit range fit; 2^63 and NaN give no value.
    EXPECT_EQ(TruncToInt64(9223372036854775807.0L), kMax64);
    EXPECT_EQ(TruncToInt64(-9223372036854775808.0L), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TruncToInt64(9223372036854775808.0L), std::nullopt);
    EXPECT_EQ(TruncToInt64(std::numeric_limits<long double>::quiet_NaN()), std::nullopt);
    // The value is truncated before its range is checked, so 2147483647.9 fits and 2147483648 does
    // not.
    EXPECT_EQ(TruncToInt32(2147483647.9L), 2147483647);
    EXPECT_EQ(TruncToInt32(-2147483648.9L), -2147483648LL);
    EXPECT_EQ(TruncToInt32(2147483648.0L), std::nullopt);
    EXPECT_EQ(TruncToInt32(1e20L), std::nullopt);
    // A count is clamped to the 64-bit range instead of being refused; only NaN gives none.
    EXPECT_EQ(SaturatingCount(1e300L), kMax64);
    EXPECT_EQ(SaturatingCount(-1e300L), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(SaturatingCount(-3.7L), -3);
    EXPECT_EQ(SaturatingCount(std::numeric_limits<long double>::quiet_NaN()), std::nullopt);
    // -2^63 - 0.5 truncates to -2^63 and fits, while -2^63 - 1 does not.
    EXPECT_EQ(TruncToInt64(-9223372036854775808.5L), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TruncToInt64(-9223372036854775809.0L), std::nullopt);
}

// The whole part agrees with std::trunc, also where a value is closer to the
// next whole number than a double can tell apart, and beyond the range of a
// double's exact whole numbers.
TEST(TlangMaths, TruncatedWholeAgreesWithTrunc) {
    // The largest long double below 1, whose whole part must be 0 and not 1.
    const long double below = 1.0L - std::numeric_limits<long double>::epsilon();
    // 9007199254740992 is 2^53, past which a double holds no fractions, and 4611686018427387904 is
    // 2^62; these values check that the fraction is dropped, not rounded.
    const long double values[] = {
        0.0L, -0.0L, 0.5L, -0.5L, below, -below, 3.0L - 4 * std::numeric_limits<long double>::epsilon(),
        -3.0L + 4 * std::numeric_limits<long double>::epsilon(), 2.5L, -2.5L, 7.0L, -7.0L,
        9007199254740991.75L, -9007199254740991.75L, 9007199254740992.5L, -9007199254740992.5L,
        4611686018427387904.5L, -4611686018427387904.5L, 9223372036854775807.0L, -9223372036854775808.0L,
        1e15L + 0.999999L, -1e15L - 0.999999L,
    };
    for (const long double value : values)
        EXPECT_EQ(static_cast<long double>(TruncatedWhole(value)), std::trunc(value)) << static_cast<double>(value);
}

}  // namespace
}  // namespace pevox
