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

// A clock that only moves when slept on or looked at, and a sleep that ends
// `overshootMs` late, as a busy machine's does, the first one perhaps cut short
// (a signal) by `firstCutMs`.
struct FakeClock {
  double nowMs = 0.0;
  double lookMs = 0.01; // each look at the clock takes this long
  double overshootMs = 0.0;
  double firstCutMs = 0.0;
  double sleptMs = 0.0;
  int sleeps = 0;         // that slept at all
  double latestEndMs = 0; // the latest a sleep was asked to end, before it overshot
  double Now() {
    nowMs += lookMs;
    return nowMs;
  }
  void Sleep(uint32_t ms) {
    latestEndMs = std::max(latestEndMs, nowMs + ms);
    sleeps += ms > 0 ? 1 : 0;
    const double slept = std::max(0.0, ms + overshootMs - (sleeps == 1 ? firstCutMs : 0.0));
    sleptMs += slept;
    nowMs += slept;
  }
};

TEST(SleepUntil, IsAsleepForMostOfTheWaitAndEndsOnTimeWhateverTheSleepDoes) {
  struct Case {
    const char* name;
    double startMs, dueMs, overshootMs, firstCutMs;
    int sleepsAtLeast;
  };
  const Case cases[] = {
      {"a whole period", 0.0, kFramePeriodMs, 0.0, 0.0, 1},
      {"a sleep a millisecond late", 0.0, kFramePeriodMs, 1.0, 0.0, 1},
      {"a sleep cut 5 ms short sleeps again", 0.0, kFramePeriodMs, 0.0, 5.0, 2},
      {"a long wait", 100.0, 100.0 + 4 * kFramePeriodMs, 0.5, 0.0, 1},
      {"only the last moments left: no sleep", 10.0, 11.5, 0.0, 0.0, 0},
      {"due already", 20.0, 19.0, 0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    clock.nowMs = c.startMs;
    clock.overshootMs = c.overshootMs;
    clock.firstCutMs = c.firstCutMs;
    host::SleepUntil(
        c.dueMs, [&] { return clock.Now(); }, [&](uint32_t ms) { clock.Sleep(ms); });
    EXPECT_GE(clock.nowMs, c.dueMs) << "never before it is due";
    EXPECT_LT(clock.nowMs, std::max(c.dueMs, c.startMs) + 2 * clock.lookMs)
        << "done at the first look that finds it due";
    EXPECT_GE(clock.sleeps, c.sleepsAtLeast);
    if (clock.sleeps > 0) {
      EXPECT_LE(clock.latestEndMs, c.dueMs - 1.5 + 1e-9) << "every sleep is asked to end a moment before it is due";
    }
    const double wait = c.dueMs - c.startMs;
    if (wait > 3.0) {
      // Whole milliseconds lose up to one; the last 1.5 to 2.5 are on the clock.
      EXPECT_GE(clock.sleptMs, wait - 3.5) << "asleep, not spinning, for most of the wait";
    } else {
      EXPECT_EQ(clock.sleeps, 0) << "a short wait is all on the clock";
    }
  }
}

} // namespace
