// The headless backend: the console without a window. It plays an input script
// and/or a per-frame input callback into the remotes, keeps the presented
// pictures in memory, saves the script's `shot` pictures as PNG files, records
// every rumble change, and never waits for a retrace. Tests, benchmarks and the
// command line's --headless all use it.
//
//   host::HeadlessBackend backend;
//   backend.SetScript(host::ParseScript("0 point 320 240\n5 tap B\n").script);
//   backend.OnFrame([](uint64_t frame, host::InputState& in) { ... });
//   host::SetBackend(&backend);   // it steps down by itself when it dies
//
// Depends on host/backend.h, input/script.h and the PNG writer. Single-threaded.
#pragma once

#include "host/backend.h"
#include "host/remotes.h"
#include "host/screenshot.h"
#include "input/script.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct RumbleChange {
  uint64_t frame = 0; // the frame being made when the motor switched
  int channel = 0;    // 0 to 3
  bool isOn = false;
};

class HeadlessBackend final : public Backend {
public:
  using FrameInput = std::function<void(uint64_t frame, InputState& input)>;
  using PictureSink = std::function<void(uint64_t frame, const Picture& picture)>;

  HeadlessBackend() = default;
  // Steps down as the active backend if it still is one, so nothing points at it.
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Replaces the script being played; its events apply from the next scan.
  void SetScript(Script script);
  // After a restart at `frame`: the script goes on after that frame (see ScriptPlayer::SkipTo).
  void SkipScriptTo(uint64_t frame);
  // Called at the first remote scan of every frame, after the script's events
  // of that frame, so the callback has the last word on the input.
  void OnFrame(FrameInput callback);
  // Called with every presented picture.
  void OnPresent(PictureSink sink);
  // Where shots with relative names go (default: the current folder). Made when
  // the first shot is saved.
  void SetScreenshotDir(std::string dir);
  // Keep every presented picture (memory grows by 1.2 MB a frame), not just the last.
  void KeepAllPictures(bool shouldKeep);

  // The picture presented last; empty (width 0) before the first.
  const Picture& LastPicture() const { return last_; }
  const std::vector<Picture>& AllPictures() const { return all_; }
  uint64_t PicturesPresented() const { return presented_; }
  const std::vector<RumbleChange>& RumbleLog() const { return rumbleLog_; }
  // Paths of the shots saved so far, and of those that could not be written.
  const std::vector<std::string>& ShotsSaved() const { return shots_.Saved(); }
  const std::vector<std::string>& ShotsFailed() const { return shots_.Failed(); }

  void PollInput(uint64_t frame) override;
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override;
  void Rumble(int chan, bool isOn) override;

private:
  ScriptPlayer player_;
  FrameInput frameInput_;
  PictureSink pictureSink_;
  ShotSaver shots_;
  bool shouldKeepAll_ = false;
  bool hasPolled_ = false;
  uint64_t lastPolledFrame_ = 0;
  Picture last_;
  std::vector<Picture> all_;
  uint64_t presented_ = 0;
  std::vector<RumbleChange> rumbleLog_;
};

} // namespace host
