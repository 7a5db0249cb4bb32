// The frame pacing the window and the page share: a frame every 1001/60 ms
// from the first, work in a frame shortens its wait, a stall starts afresh
// rather than racing, and a pause counts no frames; and the native programs'
// wait for a due time, which must neither end early nor oversleep.
#include "host/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using host::kFramePeriodMs;

TEST(FramePacer, KeepsTheConsolesRateWhateverEachFrameTook) {
  host::FramePacer pacer;
  EXPECT_NEAR(pacer.NextWait(1000.0), kFramePeriodMs, 1e-9) << "the first frame waits a whole period";
  // A frame whose work took 5 ms waits the rest of its period.
  double now = 1000.0 + kFramePeriodMs + 5.0;
  EXPECT_NEAR(pacer.NextWait(now), kFramePeriodMs - 5.0, 1e-9);
  // Late by less than the slack: no wait, and the next frame catches up.
  now = 1000.0 + 3 * kFramePeriodMs + 2.0;
  EXPECT_DOUBLE_EQ(pacer.NextWait(now), 0.0);
  EXPECT_NEAR(pacer.NextWait(now), kFramePeriodMs - 2.0, 1e-9);
  // 600 frames on time are 600 periods, to the microsecond: no drift.
  host::FramePacer steady;
  double clock = 0.0;
  for (int frame = 0; frame < 600; ++frame) {
    clock += steady.NextWait(clock);
  }
  EXPECT_NEAR(clock, 600 * kFramePeriodMs, 1e-6);
}

TEST(FramePacer, AStallOrAPauseStartsAfreshInsteadOfRacing) {
  host::FramePacer pacer;
  pacer.NextWait(0.0);
  // A debugger held the game for a second: no burst of frames to catch up.
  const double after = 1000.0;
  EXPECT_DOUBLE_EQ(pacer.NextWait(after), 0.0);
  EXPECT_NEAR(pacer.NextWait(after + 1.0), kFramePeriodMs - 1.0, 1e-9);
  // Back from a pause: the next frame is a period after the return.
  pacer.Restart(5000.0);
  EXPECT_NEAR(pacer.NextWait(5000.0), kFramePeriodMs, 1e-9);
}

// A clock that only moves when slept on or looked at, and a sleep that
// overshoots by `overshootMs`, as a busy machine's does.
struct FakeClock {
  double nowMs = 0.0;
  double lookMs = 0.01; // each look at the clock takes this long
  double overshootMs = 0.0;
  std::vector<double> sleeps;
  double Now() {
    nowMs += lookMs;
    return nowMs;
  }
  void Sleep(double ms) {
    sleeps.push_back(ms);
    nowMs += ms + overshootMs;
  }
};

TEST(SleepUntil, EndsOnTimeAsleepForMostOfTheWaitWhateverTheSleepOvershoots) {
  struct Case {
    const char* name;
    double startMs, dueMs, overshootMs;
    int sleepsAtMost;
  };
  const Case cases[] = {
      {"a whole period", 0.0, kFramePeriodMs, 0.0, 1},
      {"a sleep a millisecond late", 0.0, kFramePeriodMs, 1.0, 1},
      {"less than the last moments: no sleep", 10.0, 11.5, 0.0, 0},
      {"due already", 20.0, 19.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    clock.nowMs = c.startMs;
    clock.overshootMs = c.overshootMs;
    host::SleepUntil(
        c.dueMs, [&] { return clock.Now(); }, [&](double ms) { clock.Sleep(ms); });
    EXPECT_GE(clock.nowMs, c.dueMs) << "never before it is due";
    // The last look at the clock is the one that found it due.
    EXPECT_LT(clock.nowMs, std::max(c.dueMs, c.startMs) + 2 * clock.lookMs)
        << "no later than the first look that finds it due";
    EXPECT_LE(static_cast<int>(clock.sleeps.size()), c.sleepsAtMost);
    for (const double ms : clock.sleeps) {
      EXPECT_GT(ms, 0.0);
      EXPECT_LE(c.startMs + ms + 1.5, c.dueMs + 1e-9) << "a sleep ends a moment before it is due";
    }
  }
}

} // namespace
