/*
 * Lays a script over a live backend: on each poll the inner backend fills the input first and the
 * script's events then change it, and on each present the frame's shots are saved from the picture
 * just shown. After a restart the constructor skips what was already played, and the first poll
 * puts back the settings the script had made. Two free functions carry a script's text across that
 * restart, through an open descriptor whose number travels in an environment variable.
 */
#include "input/scripted.h"

#include "host/remotes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace host {

ScriptedBackend::ScriptedBackend(std::unique_ptr<Backend> inner, Script script, std::string screenshotDir,
                                 std::optional<uint64_t> restartFrame)
    : BackendDecorator(std::move(inner)), player_(std::move(script)), shots_(std::move(screenshotDir)) {
  if (restartFrame) {
    player_.SkipTo(*restartFrame, Input());
    // A script that is over no longer drives the remote: the player's mouse does,
    // from wherever it is now.
    if (!player_.IsFinished()) {
      // Copied now because the first poll overwrites these settings; only those the script itself
      // set are put back.
      kept_ = Kept{Input().remote[0], player_.SetUpTo(*restartFrame, 0)};
    }
  }
}

void ScriptedBackend::PollInput(uint64_t frame) {
  BackendDecorator::PollInput(frame);
  if (kept_) {
    RemoteInput& remote = Input().remote[0];
    if (kept_->set.pointer) {
      remote.x = kept_->remote.x;
      remote.y = kept_->remote.y;
    }
    if (kept_->set.roll) {
      remote.roll = kept_->remote.roll;
    }
    if (kept_->set.stick) {
      remote.stickAngle = kept_->remote.stickAngle;
      remote.stickMagnitude = kept_->remote.stickMagnitude;
    }
    if (kept_->set.attachment) {
      remote.attachment = kept_->remote.attachment;
    }
    // From the second poll on, the live input counts again wherever the script sets nothing.
    kept_.reset();
  }
  player_.Apply(frame, Input());
}

void ScriptedBackend::Present(const uint8_t* rgba, int width, int height, uint64_t frame) {
  BackendDecorator::Present(rgba, width, height, frame);
  // Taken before the picture is checked, so shots of a frame without one are dropped, not saved
  // from a later frame.
  const std::vector<std::string> names = player_.TakeShots(frame);
  if (names.empty() || rgba == nullptr || width <= 0 || height <= 0) {
    return;
  }
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
  shots_.SaveShots(names, picture);
}

namespace {
constexpr const char* kRestartScriptVariable = "PLINKHAVEN_RESTART_SCRIPT";
}

std::string TakeHandedScript(bool isRestart) {
  const char* text = std::getenv(kRestartScriptVariable);
  if (text == nullptr) {
    return {};
  }
  const std::string number = text;
  // Only a restart may use the variable, and only if it holds one to nine digits; otherwise it is
  // removed.
  if (!isRestart || number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
      number.size() > 9) {
    unsetenv(kRestartScriptVariable);
    return {};
  }
  // Stays set: the same memory file serves every later restart as well.
  return "/proc/self/fd/" + number;
}

void HandOverScript(const std::string& path, const std::string& text) {
  std::error_code error;
  // A regular file can be opened again by its path.
  if (std::filesystem::is_regular_file(path, error)) {
    return;
  }
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Not closed on exec: the restarted program reads it.
  const int fd = memfd_create("plinkhaven-script", 0);
  size_t put = 0;
  // write may take only part of the text, so it goes on from `put`.
  while (fd >= 0 && put < text.size()) {
    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n <= 0) {
      break;
    }
    put += static_cast<size_t>(n);
  }
  if (fd >= 0 && put == text.size()) {
    setenv(kRestartScriptVariable, std::to_string(fd).c_str(), 1);
    return;
  }
  if (fd >= 0) {
    ::close(fd);
  }
#else
  (void)text;
#endif
  std::fprintf(stderr, "plinkhaven: %s cannot be read again, so a Reset in the home menu ends the script there\n",
               path.c_str());
}

} // namespace host
