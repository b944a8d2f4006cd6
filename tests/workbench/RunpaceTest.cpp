// The pace of a running script's pumps, on a clock the test turns.
#include "Runpace.h"

#include <gtest/gtest.h>

namespace {

std::int64_t now = 0;
int reads = 0;
std::int64_t TestClock() {
    ++reads;
    return now;
}

TEST(RunPaceTest, DueOnceAnIntervalHasPassedSinceTheLastPump) {
    now = 1000;
    TRunPace pace(10, &TestClock, 1);
    EXPECT_FALSE(pace.Due());
    now = 1009;
    EXPECT_FALSE(pace.Due());
    now = 1010;
    EXPECT_TRUE(pace.Due());
    EXPECT_FALSE(pace.Due());
    now = 1025;
    EXPECT_TRUE(pace.Due());
    // A pump by other means (a pause) starts the interval anew.
    now = 1034;
    pace.Restart();
    now = 1040;
    EXPECT_FALSE(pace.Due());
    now = 1044;
    EXPECT_TRUE(pace.Due());
}

// The clock is read at one ask in a stride: an interval that has passed is
// seen within a stride of asks, and a restart starts the stride anew.
TEST(RunPaceTest, TheClockIsReadOnceAStrideOfAsks) {
    for (const int stride : {1, 4, 16}) {
        SCOPED_TRACE(stride);
        now = 0;
        TRunPace pace(10, &TestClock, stride);
        reads = 0;
        for (int ask = 0; ask < 10 * stride; ++ask) EXPECT_FALSE(pace.Due());
        EXPECT_EQ(reads, 10);
        now = 10;
        int late = 0;
        while (!pace.Due()) ++late;
        EXPECT_LT(late, stride);
        now = 25;
        for (int ask = 1; ask < 3; ++ask) pace.Due();
        pace.Restart();
        reads = 0;
        for (int ask = 1; ask < stride; ++ask) EXPECT_FALSE(pace.Due());
        EXPECT_EQ(reads, 0);
        now = 35;
        EXPECT_TRUE(pace.Due()) << "the stride's last ask looks at the clock";
    }
}

TEST(RunPaceTest, TheCoarseClockAdvancesAndNeverGoesBack) {
    const std::int64_t first = TRunPace::CoarseClock();
    std::int64_t last = first;
    while (last - first < 2 * TRunPace::DefaultInterval) {
        const std::int64_t read = TRunPace::CoarseClock();
        ASSERT_GE(read, last);
        last = read;
    }
}

}  // namespace
