#include "Tlangmaths.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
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

long double SineOfDegrees(long double degrees) { return SineOf(degrees, ReduceDegrees(std::fabs(degrees))); }

long double CosineOfDegrees(long double degrees) { return CosineOf(ReduceDegrees(std::fabs(degrees))); }

long double TangentOfDegrees(long double degrees) {
    const QuarterTurns angle = ReduceDegrees(std::fabs(degrees));
    const long double cosine = CosineOf(angle);
    if (cosine == 0) return 0;
    const long double tangent = SineOf(degrees, angle) / cosine;
    return tangent == 0 ? 0 : tangent;
}

namespace {

// A value to about 128 bits as the sum of two long doubles, the second no
// more than half a last place of the first.
struct Pair {
    long double hi;
    long double lo;
};

// The sum of two values exactly: the rounded sum and its error.
Pair ExactSum(long double a, long double b) {
    const long double sum = a + b;
    const long double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// A value as two halves of at most 32 bits each, whose products are exact.
Pair Halves(long double a) {
    const long double scaled = a * 4294967297.0L;  // 2^32 + 1
    const long double hi = scaled - (scaled - a);
    return {hi, a - hi};
}

// The product of two values exactly, the second also given as its halves:
// the rounded product and its error.
Pair ExactProduct(long double a, long double b, const Pair& bHalves) {
    const long double product = a * b;
    const Pair x = Halves(a);
    const Pair& y = bHalves;
    return {product, ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Pair ExactProduct(long double a, long double b) { return ExactProduct(a, b, Halves(b)); }

// A constant factor of exact products, with its halves.
struct Factor {
    Pair value;
    Pair halves;
};

Factor FactorOf(Pair value) { return {value, Halves(value.hi)}; }

using Quad = __float128;

Pair ToPair(Quad value) {
    const long double hi = static_cast<long double>(value);
    return {hi, static_cast<long double>(value - static_cast<Quad>(hi))};
}

// ln(v) for v from 1/2 to 2 in 113-bit arithmetic, by the series of
// 2 atanh((v - 1) / (v + 1)), whose ratio is at most 1/9; the terms fall, so
// the first that no longer changes the sum ends it.
Quad QuadLog(Quad v) {
    const Quad z = (v - 1) / (v + 1);
    const Quad square = z * z;
    Quad term = z;
    Quad sum = z;
    for (int k = 3;; k += 2) {
        term *= square;
        const Quad next = sum + term / k;
        if (next == sum) return 2 * sum;
        sum = next;
    }
}

// e^w for w of magnitude below 1/2 in 113-bit arithmetic.
Quad QuadExp(Quad w) {
    Quad term = 1;
    Quad sum = 1;
    for (int k = 1;; ++k) {
        term *= w / k;
        const Quad next = sum + term;
        if (next == sum) return sum;
        sum = next;
    }
}

constexpr int kLogSteps = 128;  // the mantissa's first 7 bits pick one
constexpr int kExpStepBits = 7;
constexpr int kExpSteps = 1 << kExpStepBits;  // 2^(j/128) for j from 0 to 127

// The tables of the power, computed once in 113-bit arithmetic.
struct PowerTables {
    long double reciprocal[kLogSteps];  // near 1 / (1 + (i + 1/2) / 128), of 24 bits
    Pair minusLog2[kLogSteps];          // -log2 of the reciprocal
    Factor exp2[kExpSteps];             // 2^(j / 128)
    Factor log2e;
    Factor ln2;

    PowerTables() {
        const Quad ln2Quad = QuadLog(2);
        for (int i = 0; i < kLogSteps; ++i) {
            const long double centre = 1 + (i + 0.5L) / kLogSteps;
            reciprocal[i] = std::ldexp(std::nearbyint(std::ldexp(1 / centre, 24)), -24);
            minusLog2[i] = ToPair(-QuadLog(reciprocal[i]) / ln2Quad);
        }
        for (int j = 0; j < kExpSteps; ++j) exp2[j] = FactorOf(ToPair(QuadExp(ln2Quad * j / kExpSteps)));
        log2e = FactorOf(ToPair(1 / ln2Quad));
        ln2 = FactorOf(ToPair(ln2Quad));
    }
};

const PowerTables& Tables() {
    static const PowerTables tables;
    return tables;
}

// 2^n for n in the range of normal values.
long double ScaleOfTwo(int n) {
    const std::uint64_t mantissa = 1ULL << 63;
    const std::uint16_t exponent = static_cast<std::uint16_t>(n + 16383);
    long double value = 0;
    std::memcpy(&value, &mantissa, sizeof mantissa);
    std::memcpy(reinterpret_cast<char*>(&value) + sizeof mantissa, &exponent, sizeof exponent);
    return value;
}

// log2(x) for a positive normal x, to about 2^-87 absolute: x = 2^e m, m in
// [1, 2), m times a reciprocal from the table is 1 + r with |r| <= 2^-8
// exactly, and log2(1 + r) comes from its series.
Pair Log2(long double x, const PowerTables& tables) {
    std::uint64_t mantissa = 0;
    std::uint16_t signExponent = 0;
    std::memcpy(&mantissa, &x, sizeof mantissa);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + sizeof mantissa, sizeof signExponent);
    const int e = (signExponent & 0x7fff) - 16383;
    const unsigned step = static_cast<unsigned>(mantissa >> 56) & (kLogSteps - 1);
    const long double reciprocal = tables.reciprocal[step];
    // The halves of m times the 24-bit reciprocal are exact, and so is the
    // first less 1, as that product lies near 1.
    const long double mHigh = static_cast<long double>(static_cast<std::int64_t>(mantissa >> 32)) * 0x1p-31L;
    const long double mLow = static_cast<long double>(static_cast<std::int64_t>(mantissa & 0xFFFFFFFFULL)) * 0x1p-63L;
    const Pair r = ExactSum(mHigh * reciprocal - 1, mLow * reciprocal);

    // ln(1 + r) = r - r^2 / 2 + r^3 (1/3 - r/4 + r^2 (1/5 - r/6 + ... + r^6/11)),
    // the last factor a double, which it needs no more than, as it is at
    // most 2^-18 of the rest; taken in pairs of terms (Estrin's scheme),
    // which shortens the chain of dependent operations.
    const double rd = static_cast<double>(r.hi);
    const double rd2 = rd * rd;
    constexpr double c[] = {1.0 / 5, -1.0 / 6, 1.0 / 7, -1.0 / 8, 1.0 / 9, -1.0 / 10, 1.0 / 11};
    const double tail = (c[0] + rd * c[1]) + rd2 * (c[2] + rd * c[3]) + rd2 * rd2 * ((c[4] + rd * c[5]) + rd2 * c[6]);
    const long double series = 1.0L / 3 + r.hi * (-0.25L + r.hi * static_cast<long double>(tail));
    const Pair square = ExactProduct(r.hi, r.hi);
    const long double rest = square.hi * r.hi * series - (square.lo * 0.5L + r.hi * r.lo) + r.lo;
    const Pair head = ExactSum(r.hi, -square.hi * 0.5L);
    const Pair ln1p = ExactSum(head.hi, head.lo + rest);

    const Pair& log2e = tables.log2e.value;
    Pair log2p = ExactProduct(ln1p.hi, log2e.hi, tables.log2e.halves);
    log2p.lo += ln1p.hi * log2e.lo + ln1p.lo * log2e.hi;
    const Pair whole = ExactSum(static_cast<long double>(e), tables.minusLog2[step].hi);
    const Pair sum = ExactSum(whole.hi, log2p.hi);
    return ExactSum(sum.hi, whole.lo + sum.lo + tables.minusLog2[step].lo + log2p.lo);
}

// 2^t for t = t.hi + t.lo of magnitude below 16380, to about 2^-80 relative:
// t = n + j/128 + g with j from 0 to 127 and |g| <= 2^-8, 2^(j/128) from the
// table and 2^g from the series of e^(g ln 2).
long double Exp2(const Pair& t, const PowerTables& tables) {
    // The nearest count of 128ths (from the double of t, so one off only
    // next to a half step, which leaves |g| just beyond 2^-8, as good).
    const double scaled = static_cast<double>(t.hi) * kExpSteps;
    const int steps = static_cast<int>(scaled + (scaled < 0 ? -0.5 : 0.5));
    const int n = steps >> kExpStepBits;  // the floor of steps / 128
    const int j = steps & (kExpSteps - 1);
    // g and t.lo as one pair again, so that the low part of w is too small
    // to matter beyond its first power.
    const Pair g = ExactSum(t.hi - static_cast<long double>(steps) / kExpSteps, t.lo);
    const Pair& ln2 = tables.ln2.value;
    Pair w = ExactProduct(g.hi, ln2.hi, tables.ln2.halves);
    w.lo += g.hi * ln2.lo + g.lo * ln2.hi;

    // e^w - 1 = w + w^2 (1/2 + w/6 + w^2 (1/24 + w/120 + ... + w^4/8!)), the
    // last factor a double, as it is at most 2^-21 of the rest.
    const double wd = static_cast<double>(w.hi);
    const double wd2 = wd * wd;
    constexpr double c[] = {1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040, 1.0 / 40320};
    const double tail = (c[0] + wd * c[1]) + wd2 * ((c[2] + wd * c[3]) + wd2 * c[4]);
    const long double series = 0.5L + w.hi * (1.0L / 6 + w.hi * static_cast<long double>(tail));
    const long double rest = w.lo + w.hi * w.lo + w.hi * w.hi * series;

    const Factor& step = tables.exp2[j];
    const Pair& a = step.value;
    const Pair aw = ExactProduct(w.hi, a.hi, step.halves);
    const Pair sum = ExactSum(a.hi, aw.hi);
    const long double value = sum.hi + (sum.lo + aw.lo + a.lo + a.hi * rest + a.lo * w.hi);
    return value * ScaleOfTwo(n);
}

// The power of 2 that Exp2 works: beyond it, results that are not normal values.
constexpr long double kExp2Limit = 16380;

}  // namespace

long double GeneralPower(long double base, long double exponent) {
    // Beyond these, std::pow: a base of 0, below 0, too small for a normal
    // value or infinite, an exponent so large that log2 of the base would need
    // more bits, and results beyond the range of normal values.
    constexpr long double kExponentLimit = 32768;
    if (!(base >= LDBL_MIN && base <= LDBL_MAX && std::fabs(exponent) <= kExponentLimit)) return std::pow(base, exponent);
    const PowerTables& tables = Tables();
    const Pair log2 = Log2(base, tables);
    Pair t = ExactProduct(exponent, log2.hi);
    t.lo += exponent * log2.lo;
    if (!(std::fabs(t.hi) < kExp2Limit)) return std::pow(base, exponent);
    return Exp2(t, tables);
}

long double ExponentialOf(long double x) {
    const PowerTables& tables = Tables();
    const Pair& log2e = tables.log2e.value;
    Pair t = ExactProduct(x, log2e.hi, tables.log2e.halves);
    t.lo += x * log2e.lo;
    if (!(std::fabs(t.hi) < kExp2Limit)) return std::exp(x);
    return Exp2(t, tables);
}

long double BinaryExponentialOf(long double x) {
    if (!(std::fabs(x) < kExp2Limit)) return std::exp2(x);
    return Exp2({x, 0}, Tables());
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
