#include "window_shots.h"

#include "host/user_folders.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace host::window {

std::string ScreenshotName() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[64];
  std::strftime(name, sizeof name, "plinkhaven-%Y%m%d-%H%M%S", &local);
  // Milliseconds in three digits, so that the names sort by time.
  char tail[16];
  std::snprintf(tail, sizeof tail, "-%03d.png", static_cast<int>(millis));
  return std::string(name) + tail;
}

void WindowShots::Save(const Picture& picture, uint64_t frame, Notice& notice) {
  // Started from a desktop's menu, the current folder is the home folder: the
  // pictures folder is where a player looks for a screenshot.
  const std::string folder = folder_.empty() ? PicturesFolder() : folder_;
  std::filesystem::path name =
      folder.empty() ? std::filesystem::path(ScreenshotName()) : std::filesystem::path(folder) / ScreenshotName();
  // The whole path, so that a player who started the game from a menu can find it.
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(name, error);
  if (!error) {
    name = whole.lexically_normal();
  }
  // A saver of its own each time: a player's screenshots keep no list that grows with every press.
  ShotSaver saver;
  std::string path, why;
  if (saver.Save(name.string(), picture, path, why)) {
    // The frame number lets a recording of this session be replayed to the same picture.
    std::fprintf(stderr, "plinkhaven: screenshot of frame %llu saved as %s\n", static_cast<unsigned long long>(frame),
                 path.c_str());
    notice.Show("Screenshot saved as ", path, SDL_GetTicks64());
  } else {
    std::fprintf(stderr, "plinkhaven: could not save the screenshot %s (%s)\n", path.c_str(), why.c_str());
    notice.Show("Could not save the screenshot ", path, SDL_GetTicks64());
  }
}

} // namespace host::window
