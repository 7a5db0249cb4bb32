// Test support for the game shell and the target modes: a card folder with
// small solid-colour pictures of known sizes (so that every position on screen
// is known), the shell's start-up run once per process, the shell's globals
// reset before each test, and a headless backend that feeds remote input by
// frame number counted from the start of the test.
#pragma once

#include "mainhead.h"

#include "backends/headless/headless.h"
#include "host/backend.h"
#include "host/remotes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Fixture picture colours and sizes.
inline constexpr Rgb kMenuBackground{90, 160, 220};
inline constexpr Rgb kBackground1{0, 200, 0};
inline constexpr Rgb kBullet{255, 0, 255};
inline constexpr int kButtonWidth = 200, kButtonHeight = 40;
inline constexpr int kArrowSize = 40;
inline constexpr int kCrosshairSize = 16; // crosshairs 1 to 4
// crosshair5: large enough to cover the start button and row 0's left arrow at once.
inline constexpr int kLargeCrosshairSize = 240;
inline constexpr int kStartWidth = 120, kStartHeight = 40;
// The menu's layout that follows from those sizes.
inline constexpr int kButtonX = 320 - kButtonWidth / 2;
inline constexpr int kLeftArrowX = kButtonX - 2 * kArrowSize;
inline constexpr int kRightArrowX = kButtonX + kButtonWidth + kArrowSize;
inline int RowY(int row) {
  return 90 + 60 * row;
}

// Writes the fixture pictures into <card>/apps/Plinkhaven/data.
void WriteFixturePictures(const std::string& card);
// A fresh, empty folder under the system's temporary folder.
std::string MakeTempFolder();

// Colour of the presented picture at drawing coordinates (x, y).
Rgb PixelAt(const host::Picture& picture, float x, float y);

// Per-test state: the shell's globals back at their start values, remote 1
// connected at the origin, a fresh headless backend.
class GameTest : public ::testing::Test {
protected:
  // The card with the fixture pictures, then the shell's start-up (window,
  // remotes, pictures, sprites) as main does it.
  static void SetUpTestSuite();
  // Only the card; for a process whose shell is started by main itself.
  static void PrepareCard();
  void SetUp() override;
  void TearDown() override;

  // Input by test frame: `f` is 0 for the first frame drawn after this call.
  void Drive(std::function<void(int f, host::InputState& in)> input);
  // Frames presented since the test started.
  int FramesSinceStart() const;
  // Gives the target and crosshair sprites their pictures as the menu and main would.
  void ReadyForTargetGame();

  std::string ScoresPath() const;

  static wsp::GameWindow* gwd;
  static std::string card;
  // Made afresh for every test (and every SetUp of a test that repeats it).
  std::unique_ptr<host::HeadlessBackend> ownBackend;
  host::HeadlessBackend* backendPtr = nullptr;
  host::HeadlessBackend& Backend() { return *backendPtr; }
  const host::HeadlessBackend& Backend() const { return *backendPtr; }
  uint64_t base = 0;
};

// Button bit helpers for callbacks.
void Point(host::InputState& in, float x, float y);

} // namespace gametest
