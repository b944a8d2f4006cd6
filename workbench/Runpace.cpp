/*
 * Counts the asks down and reads the clock only when the count runs out. A pump is due once the
 * interval has passed since the last one; a look or a Restart resets both the count and the
 * interval.
 */
#include "Runpace.h"

#include <algorithm>
#include <ctime>

TRunPace::TRunPace(std::int64_t interval, TClock clock, int stride)
    : interval_(interval), clock_(clock), stride_(std::max(stride, 1)), untilLook_(stride_), last_(clock()) {}

bool TRunPace::Look() {
    untilLook_ = stride_;
    const std::int64_t now = clock_();
    if (now - last_ < interval_) return false;
    last_ = now;
    return true;
}

void TRunPace::Restart() {
    untilLook_ = stride_;
    last_ = clock_();
}

std::int64_t TRunPace::CoarseClock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}
