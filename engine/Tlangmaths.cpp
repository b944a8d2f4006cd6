#include "Tlangmaths.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace pevox {

namespace {

// COS and TAN treat a cosine this small as 0.
constexpr long double kCosineZero = 1e-16L;

// An angle as whole quarter turns (modulo 4) and the rest, in radians, of at
// most 45 degrees in magnitude, so that std::sin and std::cos need no
// reduction of their own (which is costly in extended precision and works on
// the angle already rounded to radians). The rest in degrees is exact: the
// magnitude less a whole multiple of 90, both multiples of the magnitude's
// last place, and the difference no larger than the magnitude. An angle too
// large for the count loses whole turns first, also exactly.
struct QuarterTurns {
    unsigned quarters;
    long double rest;
};

QuarterTurns ReduceDegrees(long double magnitude) {
    constexpr long double kCountLimit = 9007199254740992.0L;  // 2^53
    if (!(magnitude < kCountLimit)) magnitude = std::fmod(magnitude, 360.0L);
    // A count from the double of the magnitude (cheaper than a quotient in
    // extended precision) is the whole count of quarters, or one off where the
    // magnitude lies within rounding of a quarter turn: then the rest is
    // just below 0, or just above 90 and the count is raised below.
    std::int64_t quarters = static_cast<std::int64_t>(static_cast<double>(magnitude) * (1.0 / 90));
    long double rest = magnitude - 90.0L * static_cast<long double>(quarters);
    if (rest > 45) {
        ++quarters;
        rest -= 90;
    }
    return {static_cast<unsigned>(quarters & 3), rest * kRadiansPerDegree};
}

// Negation that gives 0, not -0, for 0: SIN(180) is 0.
long double Negated(long double value) { return 0 - value; }

long double SineOfMagnitude(const QuarterTurns& angle) {
    switch (angle.quarters) {
    case 0: return std::sin(angle.rest);
    case 1: return std::cos(angle.rest);
    case 2: return Negated(std::sin(angle.rest));
    default: return Negated(std::cos(angle.rest));
    }
}

long double CosineOf(const QuarterTurns& angle) {
    long double cosine;
    switch (angle.quarters) {
    case 0: cosine = std::cos(angle.rest); break;
    case 1: cosine = Negated(std::sin(angle.rest)); break;
    case 2: cosine = Negated(std::cos(angle.rest)); break;
    default: cosine = std::sin(angle.rest); break;
    }
    return std::fabs(cosine) <= kCosineZero ? 0 : cosine;
}

long double SineOf(long double degrees, const QuarterTurns& angle) {
    const long double sine = SineOfMagnitude(angle);
    return degrees < 0 ? Negated(sine) : sine;
}

}  // namespace

NumberResult Sine(long double degrees) {
    if (!std::isfinite(degrees)) return {0, msg::FloatException};
    return MathValue(SineOf(degrees, ReduceDegrees(std::fabs(degrees))));
}

NumberResult Cosine(long double degrees) {
    if (!std::isfinite(degrees)) return {0, msg::FloatException};
    return MathValue(CosineOf(ReduceDegrees(std::fabs(degrees))));
}

NumberResult Tangent(long double degrees) {
    if (!std::isfinite(degrees)) return {0, msg::FloatException};
    const QuarterTurns angle = ReduceDegrees(std::fabs(degrees));
    const long double cosine = CosineOf(angle);
    if (cosine == 0) return {0, {}};
    const long double tangent = SineOf(degrees, angle) / cosine;
    return MathValue(tangent == 0 ? 0 : tangent);
}

std::optional<std::int64_t> TruncToInt64(long double value) {
    // The whole part is at least -2^63 exactly when the value is above -2^63 - 1.
    if (!(value > -kInt64Limit - 1 && value < kInt64Limit)) return std::nullopt;
    return TruncatedWhole(value);
}

std::optional<std::int32_t> TruncToInt32(long double value) {
    if (!(value > std::numeric_limits<std::int32_t>::min() - 1.0L && value < std::numeric_limits<std::int32_t>::max() + 1.0L))
        return std::nullopt;
    return static_cast<std::int32_t>(TruncatedWhole(value));
}

}  // namespace pevox
