// F12 through the real window backend, off screen (SDL's dummy video driver):
// the window shows while the game still loads its pictures, so a press before
// the game's first picture must wait for that picture, not be lost; a press
// later saves the picture on screen at once.
#include "backends/window.h"
#include "host/backend.h"
#include "host/png.h"
#include "host/remotes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// In the sanitizer build: what SDL and the system libraries it loads keep until
// the process ends is theirs, not a leak of the backend's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2\nleak:libdbus-1\nleak:libudev\nleak:libX11\n";
}

namespace {

namespace fs = std::filesystem;

class WindowShotsTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    folder_ = fs::temp_directory_path() / ("plinkhaven-shots-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    host::ResetInput();
    host::ResetRemotes();
    host::HostOptions options;
    options.scale = 1;
    options.screenshotDir = folder_.string();
    host::OpenedWindow window = host::CreateWindowBackend(options);
    ASSERT_NE(window.backend, nullptr) << window.error;
    backend_ = std::move(window.backend);
  }
  void TearDown() override {
    backend_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // F12 as the window system delivers it, read at the game's next remote scan.
  void PressF12() {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = SDL_SCANCODE_F12;
      event.key.keysym.sym = SDLK_F12;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    backend_->PollInput(frame_);
  }

  // A frame of the game: an opaque picture of one colour.
  std::vector<uint8_t> Show(uint8_t red, uint8_t green, uint8_t blue) {
    std::vector<uint8_t> rgba(static_cast<size_t>(host::kScreenWidth) * host::kScreenHeight * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = red;
      rgba[i + 1] = green;
      rgba[i + 2] = blue;
      rgba[i + 3] = 255;
    }
    backend_->Present(rgba.data(), host::kScreenWidth, host::kScreenHeight, frame_++);
    return rgba;
  }

  std::vector<fs::path> Saved() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      files.push_back(entry.path());
    }
    return files;
  }

  // The one saved picture's pixels; empty when there is not exactly one.
  std::vector<uint8_t> OnlySaved() const {
    const std::vector<fs::path> files = Saved();
    host::Picture picture;
    if (files.size() != 1 || !host::ReadPng(files[0].string(), picture) || picture.width != host::kScreenWidth ||
        picture.height != host::kScreenHeight) {
      return {};
    }
    return picture.rgba;
  }

  fs::path folder_;
  std::unique_ptr<host::Backend> backend_;
  uint64_t frame_ = 0;
};

TEST_F(WindowShotsTest, APressBeforeTheFirstPictureSavesThatPicture) {
  PressF12();
  EXPECT_TRUE(Saved().empty()) << "a picture was saved before the game showed one";
  const std::vector<uint8_t> first = Show(20, 160, 90);
  EXPECT_EQ(OnlySaved(), first) << "the press before the first picture was lost";
  // Kept once: the next picture is not saved again.
  Show(200, 40, 40);
  EXPECT_EQ(Saved().size(), 1u);
}

TEST_F(WindowShotsTest, APressLaterSavesThePictureOnScreenAtOnce) {
  Show(20, 160, 90);
  const std::vector<uint8_t> shown = Show(200, 40, 40);
  PressF12();
  EXPECT_EQ(OnlySaved(), shown);
  Show(10, 10, 10);
  EXPECT_EQ(Saved().size(), 1u);
}

} // namespace
