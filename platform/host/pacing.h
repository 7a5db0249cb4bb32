// Frame pacing to the console's field rate, shared by the backends that show
// the game to a person (the window and the page). FramePacer only says how long
// to wait; each backend waits its own way (the window with SleepUntil, the page
// with a turn of the browser). The benchmark of a frame's work waits as the
// window does.
#pragma once

#include <cstdint>

namespace host {

// The console's field rate: 60000 / 1001 frames a second.
constexpr double kFramePeriodMs = 1001.0 / 60.0;

class FramePacer {
public:
  // Milliseconds from `nowMs` until the next retrace is due (0: due already).
  double NextWait(double nowMs) {
    if (!isStarted_) {
      Restart(nowMs);
    }
    nextMs_ += kFramePeriodMs;
    if (nowMs > nextMs_ + 4 * kFramePeriodMs) {
      // Far behind (a stall, a debugger): start pacing afresh instead of racing.
      nextMs_ = nowMs;
      return 0.0;
    }
    return nextMs_ > nowMs ? nextMs_ - nowMs : 0.0;
  }
  // After a pause: no frame counts while the player was away.
  void Restart(double nowMs) {
    nextMs_ = nowMs;
    isStarted_ = true;
  }

private:
  double nextMs_ = 0.0;
  bool isStarted_ = false;
};

// A native program's wait until `dueMs` on the clock `nowMs()`: asleep until
// nearly due (`sleepMs(ms)`, whole milliseconds, as the system's sleeps take
// them), then the last moments on the clock, as a sleep overshoots by up to a
// millisecond or so.
template <typename Now, typename Sleep> void SleepUntil(double dueMs, Now nowMs, Sleep sleepMs) {
  for (double now = nowMs(); now < dueMs; now = nowMs()) {
    if (dueMs - now > 2.0) {
      sleepMs(static_cast<uint32_t>(dueMs - now - 1.5));
    }
  }
}

} // namespace host
