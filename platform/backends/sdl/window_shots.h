// F12 in the window: the picture on screen saved as a PNG file named by the
// time (so names sort by it), in --screenshot-dir or else the player's
// pictures folder, by the saver every screenshot goes through; the window
// says where it went, or that it could not.
#pragma once

#include "host/backend.h"
#include "host/screenshot.h"
#include "notice.h"

#include <cstdint>
#include <string>

namespace host::window {

class WindowShots {
public:
  // `folder`: --screenshot-dir, or empty for the player's pictures folder.
  explicit WindowShots(std::string folder) : folder_(std::move(folder)) {}

  void Save(const Picture& picture, uint64_t frame, Notice& notice);

private:
  std::string folder_;
};

// The file's name for a screenshot taken now: plinkhaven-YYYYMMDD-HHMMSS-mmm.png.
std::string ScreenshotName();

} // namespace host::window
