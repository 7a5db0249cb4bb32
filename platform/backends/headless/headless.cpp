// The headless backend: input from a script and/or a per-frame callback,
// pictures kept in memory and saved on the script's `shot` lines, rumble
// changes logged, no pacing. Depends on host/backend.h, input/script.h and
// host/screenshot.h.
#include "backends/headless/headless.h"

#include "host/backend.h"
#include "host/remotes.h"

namespace host {

HeadlessBackend::~HeadlessBackend() {
  if (ActiveBackend() == this) {
    SetBackend(nullptr);
  }
}

void HeadlessBackend::SetScript(Script script) {
  player_ = ScriptPlayer(std::move(script));
}

void HeadlessBackend::SkipScriptTo(uint64_t frame) {
  player_.SkipTo(frame, Input());
}

void HeadlessBackend::OnFrame(FrameInput callback) {
  frameInput_ = std::move(callback);
}

void HeadlessBackend::OnPresent(PictureSink sink) {
  pictureSink_ = std::move(sink);
}

void HeadlessBackend::SetScreenshotDir(std::string dir) {
  shots_.SetFolder(std::move(dir));
}

void HeadlessBackend::KeepAllPictures(bool shouldKeep) {
  shouldKeepAll_ = shouldKeep;
}

void HeadlessBackend::PollInput(uint64_t frame) {
  InputState& input = Input();
  player_.Apply(frame, input);
  // The callback runs once a frame, at its first scan; later scans of the same
  // frame (a menu opened mid-frame) see the same input.
  if (frameInput_ && (!hasPolled_ || frame != lastPolledFrame_)) {
    frameInput_(frame, input);
  }
  hasPolled_ = true;
  lastPolledFrame_ = frame;
}

void HeadlessBackend::Present(const uint8_t* rgba, int width, int height, uint64_t frame) {
  if (rgba == nullptr || width <= 0 || height <= 0) {
    return;
  }
  last_.width = width;
  last_.height = height;
  last_.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
  ++presented_;
  if (shouldKeepAll_) {
    all_.push_back(last_);
  }
  if (pictureSink_) {
    pictureSink_(frame, last_);
  }
  shots_.SaveShots(player_.TakeShots(frame), last_);
}

void HeadlessBackend::Rumble(int chan, bool isOn) {
  rumbleLog_.push_back({FramesPresented(), chan, isOn});
}

} // namespace host
