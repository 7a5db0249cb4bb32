// The frame pacing the window and the page share: a frame every 1001/60 ms
// from the first, work in a frame shortens its wait, a stall starts afresh
// rather than racing, and a pause counts no frames.
#include "host/pacing.h"

#include <gtest/gtest.h>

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

} // namespace
