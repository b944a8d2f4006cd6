// How often a running script lets the application handle its messages: the
// pumps after every line, printed line and host function ask the pace, which
// looks at a coarse clock only every few asks, so an ask costs a count and a
// running script pumps some tens of times a second however many lines it
// runs. That is often enough for Stop, the user break and the other windows
// to answer within a tenth of a second and for the windows to repaint at the
// screen's pace, and rare enough to cost nothing beside the script.
#pragma once

#include <cstdint>

class TRunPace {
public:
    // Nanoseconds of a clock that never goes back.
    using TClock = std::int64_t (*)();
    static constexpr std::int64_t DefaultInterval = 20'000'000;
    // Asks between two looks at the clock. A line of a script takes some
    // nanoseconds, so the clock is still read every microsecond or so; only
    // lines that each take milliseconds without calling the host delay a
    // pump, by at most this many of them.
    static constexpr int DefaultStride = 16;

    explicit TRunPace(std::int64_t interval = DefaultInterval, TClock clock = &CoarseClock,
                      int stride = DefaultStride);

    // True once the interval has passed since the last pump, as seen at one
    // ask in `stride`; the next interval starts then.
    bool Due() { return --untilLook_ <= 0 && Look(); }
    // The messages were handled by other means: the next interval starts now.
    void Restart();

    // The system's coarse monotonic clock: a read costs a few nanoseconds,
    // and it advances every few milliseconds.
    static std::int64_t CoarseClock();

private:
    bool Look();

    std::int64_t interval_;
    TClock clock_;
    int stride_;
    int untilLook_;
    std::int64_t last_;
};
