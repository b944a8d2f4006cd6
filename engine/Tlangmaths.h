// The number work of the mathematical built-ins, in 80-bit extended precision
// with angles in degrees. Each either gives a value that a script variable
// (a double) can hold, or the message the call reports: no infinity and no
// "not a number" ever leaves here. Also the rules of "/", "\", MOD and of
// subscripts: one home for each, which the evaluator, the lexer's reading of
// cells and the translated form all use.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pevox {

namespace msg {
inline constexpr std::string_view DomainError = "Floating point Domain Error";
inline constexpr std::string_view FloatException = "Floating point exception";
inline constexpr std::string_view Overflow = "Floating point overflow";
inline constexpr std::string_view AngleRange = "value must be in the range -1 to 1";
// A value that does not fit the integer a function needs.
inline constexpr std::string_view IntegerRange = "Value out of range in call to function.";
}  // namespace msg

// A value, or the message of the error that made it.
struct NumberResult {
    long double Value = 0;
    std::string_view Error;  // empty on success

    bool Ok() const { return Error.empty(); }
};

enum class MathFunction {
    Sqr, Sin, Cos, Tan, Atn, Asin, Acos, Abs, Sgn, Int, Exp, Exp2, Exp10, Log, Log2, Log10,
};

// 2^63: the first value beyond the 64-bit range.
constexpr long double kInt64Limit = 9223372036854775808.0L;

inline NumberResult MathValue(long double value) {
    if (!(std::fabs(value) <= DBL_MAX)) return {0, msg::Overflow};
    return {value, {}};
}

// The whole part of a value toward zero, for a value above -2^63 - 1 and
// below 2^63. Inline, as loops with MOD, "\", INT, subscripts and counts
// call it millions of times.
inline std::int64_t TruncatedWhole(long double value) {
    // std::trunc and the conversion of an extended value switch the x87
    // rounding mode, which stalls the processor each time; a loop with MOD,
    // "\", INT or a computed subscript does it millions of times. Below 2^53
    // the value goes through a double, whose conversion truncates without
    // that switch; the rounding to a double may have crossed a whole number,
    // which the comparison with the value itself undoes.
    constexpr long double kExactInDouble = 9007199254740992.0L;  // 2^53
    if (!(value > -kExactInDouble && value < kExactInDouble)) return static_cast<std::int64_t>(value);
    std::int64_t whole = static_cast<std::int64_t>(static_cast<double>(value));
    if (value >= 0 && static_cast<long double>(whole) > value) --whole;
    if (value < 0 && static_cast<long double>(whole) < value) ++whole;
    return whole;
}

// The value truncated toward zero as a 64-bit / 32-bit integer; none when it
// lies outside that range or is not a number.
std::optional<std::int64_t> TruncToInt64(long double value);
std::optional<std::int32_t> TruncToInt32(long double value);

// SQR, ABS, SGN and INT, the built-ins loops call most, inline for the
// translated form; ApplyMath gives the same.
inline NumberResult SquareRoot(long double x) {
    if (!std::isfinite(x)) return {0, msg::FloatException};
    if (x < 0) return {0, msg::DomainError};
    return MathValue(std::sqrt(x));
}

inline NumberResult Magnitude(long double x) {
    if (!std::isfinite(x)) return {0, msg::FloatException};
    return MathValue(std::fabs(x));
}

inline NumberResult Sign(long double x) {
    if (!std::isfinite(x)) return {0, msg::FloatException};
    return {x < 0 ? -1.0L : x > 0 ? 1.0L : 0.0L, {}};
}

inline NumberResult WholePart(long double x) {
    constexpr long double kExactInDouble = 9007199254740992.0L;  // 2^53
    if (x > -kExactInDouble && x < kExactInDouble) return {static_cast<long double>(TruncatedWhole(x)), {}};
    if (!std::isfinite(x)) return {0, msg::FloatException};
    const std::optional<std::int64_t> whole = TruncToInt64(x);
    if (!whole) return {0, msg::IntegerRange};
    return {static_cast<long double>(*whole), {}};
}

// "^" beside the whole powers below: for a positive base (and an exponent of
// magnitude at most 2^15) to within 0.51 of the result's last place, which is
// the nearest value nearly always and the exact one wherever the power is a
// value a long double holds; any other through std::pow.
long double GeneralPower(long double base, long double exponent);

// "^". A square and a square root are single operations, rounded once to the
// nearest value. A whole power (0 to 64) of a whole number whose value stays
// below 2^64 is exact and is multiplied out by squaring, which costs a
// fraction of any other way; any other goes to GeneralPower.
inline long double Power(long double base, long double exponent) {
    if (exponent == 2) return base * base;
    if (exponent == 0.5L && base > 0) return std::sqrt(base);
    constexpr long double kExactLimit = 18446744073709551616.0L;  // 2^64
    const double wholeExponent = static_cast<double>(exponent);
    const double wholeBase = static_cast<double>(base);
    if (wholeExponent == exponent && wholeExponent >= 0 && wholeExponent <= 64 &&
        wholeExponent == std::trunc(wholeExponent) && wholeBase == base && std::fabs(wholeBase) < 4294967296.0 &&
        wholeBase == std::trunc(wholeBase)) {
        // Each square is at most the power itself, so all stay exact unless
        // the power leaves 2^64.
        long double power = 1;
        long double square = base;
        for (unsigned rest = static_cast<unsigned>(wholeExponent);;) {
            if (rest & 1) power *= square;
            rest >>= 1;
            if (rest == 0) break;
            square *= square;
            if (!(std::fabs(square) < kExactLimit)) return GeneralPower(base, exponent);
        }
        if (!(std::fabs(power) < kExactLimit)) return GeneralPower(base, exponent);
        return power;
    }
    return GeneralPower(base, exponent);
}

// "/": a quotient by 0 is 0.
inline long double Quotient(long double dividend, long double divisor) {
    return divisor == 0 ? 0 : dividend / divisor;
}

// The whole part of an operand of "\" or MOD; none beyond the 64-bit range
// and for -2^63, whose magnitude does not fit.
inline std::optional<std::int64_t> WholeOperand(long double value) {
    if (!(value > -kInt64Limit && value < kInt64Limit)) return std::nullopt;
    return TruncatedWhole(value);
}

// "\" and MOD on whole parts, neither the integer's lowest value: the
// quotient toward zero, and the remainder of the magnitudes; 0 by 0.
template <typename Integer>
inline Integer WholeQuotient(Integer a, Integer b) {
    return b == 0 ? 0 : a / b;
}

template <typename Integer>
inline Integer WholeRemainder(Integer a, Integer b) {
    return b == 0 ? 0 : (a < 0 ? -a : a) % (b < 0 ? -b : b);
}

// The index a subscript selects in a dimension whose highest index is
// `highest`: its whole part, or -1 when that lies outside 0 to `highest`. The
// whole part is above the highest index exactly when the value reaches the
// index after it. A double (a variable's value) compares without widening.
template <typename Number>
inline std::int32_t SubscriptIndex(Number value, std::int32_t highest) {
    if (!(value >= 0) || value >= static_cast<Number>(highest) + 1) return -1;
    if constexpr (std::is_same_v<Number, double>)
        return static_cast<std::int32_t>(value);
    else
        return static_cast<std::int32_t>(TruncatedWhole(value));
}

// A count or position truncated toward zero, with values beyond the 64-bit
// range held at its ends; none only for "not a number".
inline std::optional<std::int64_t> SaturatingCount(long double value) {
    // Counts are nearly always numbers a double holds, which convert at once.
    const double narrow = static_cast<double>(value);
    if (narrow == value && std::fabs(narrow) < 9007199254740992.0) return static_cast<std::int64_t>(narrow);
    if (std::isnan(value)) return std::nullopt;
    if (value >= kInt64Limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -kInt64Limit) return std::numeric_limits<std::int64_t>::min();
    return TruncatedWhole(value);
}

// SIN, COS and TAN of an angle in degrees. The angle is brought within 45
// degrees of a quarter turn exactly, so only the conversion of at most 45
// degrees to radians rounds: SIN(180) is 0, and a large angle keeps the
// accuracy of a small one.
long double SineOfDegrees(long double degrees);
long double CosineOfDegrees(long double degrees);
long double TangentOfDegrees(long double degrees);

constexpr long double kRadiansPerDegree = 3.141592653589793238462643383279502884L / 180.0L;

inline long double Degrees(long double radians) { return radians / kRadiansPerDegree; }

inline long double ArcTangentDegrees(long double x) { return Degrees(std::atan(x)); }
inline long double ArcSineDegrees(long double x) { return Degrees(std::asin(x)); }
inline long double ArcCosineDegrees(long double x) { return Degrees(std::acos(x)); }

// e (the exact value) and 2 to the power x, worked as "^" works a power, to
// within 0.51 of the last place.
long double ExponentialOf(long double x);
long double BinaryExponentialOf(long double x);
inline long double DecimalExponentialOf(long double x) { return Power(10, x); }

inline long double NaturalLogarithmOf(long double x) { return std::log(x); }
inline long double BinaryLogarithmOf(long double x) { return std::log2(x); }
inline long double DecimalLogarithmOf(long double x) { return std::log10(x); }

// A rule whose every finite argument has a value: the value, if a variable
// can hold it.
inline NumberResult FiniteMath(long double x, long double (*rule)(long double)) {
    if (!std::isfinite(x)) return {0, msg::FloatException};
    return MathValue(rule(x));
}

// ASIN and ACOS, of a ratio from -1 to 1.
inline NumberResult AngleOfRatio(long double x, long double (*rule)(long double)) {
    if (!std::isfinite(x)) return {0, msg::FloatException};
    if (x < -1 || x > 1) return {0, msg::AngleRange};
    return MathValue(rule(x));
}

// LOG, LOG2 and LOG10; a logarithm of 0 or of a negative number is a domain error.
inline NumberResult Logarithm(long double x, long double (*rule)(long double)) {
    if (!std::isfinite(x)) return {0, msg::FloatException};
    if (x <= 0) return {0, msg::DomainError};
    return MathValue(rule(x));
}

// The mathematical built-ins by name. Inline, so that a caller that knows the
// function (the translated form) reaches its rule without the switch.
inline NumberResult ApplyMath(MathFunction function, long double x) {
    switch (function) {
    case MathFunction::Sqr: return SquareRoot(x);
    case MathFunction::Sin: return FiniteMath(x, SineOfDegrees);
    case MathFunction::Cos: return FiniteMath(x, CosineOfDegrees);
    case MathFunction::Tan: return FiniteMath(x, TangentOfDegrees);
    case MathFunction::Atn: return FiniteMath(x, ArcTangentDegrees);
    case MathFunction::Asin: return AngleOfRatio(x, ArcSineDegrees);
    case MathFunction::Acos: return AngleOfRatio(x, ArcCosineDegrees);
    case MathFunction::Abs: return Magnitude(x);
    case MathFunction::Sgn: return Sign(x);
    case MathFunction::Int: return WholePart(x);
    case MathFunction::Exp: return FiniteMath(x, ExponentialOf);
    case MathFunction::Exp2: return FiniteMath(x, BinaryExponentialOf);
    case MathFunction::Exp10: return FiniteMath(x, DecimalExponentialOf);
    case MathFunction::Log: return Logarithm(x, NaturalLogarithmOf);
    case MathFunction::Log2: return Logarithm(x, BinaryLogarithmOf);
    case MathFunction::Log10: return Logarithm(x, DecimalLogarithmOf);
    }
    return {0, msg::FloatException};
}

}  // namespace pevox
