// Test support for the alley and space modes: a card folder with solid-colour
// pictures of known sizes, the video set up once per test program, and a run of
// one game under a fresh headless backend whose per-frame callback gets the
// game's own frame number (0 is the game's first frame) and the remote input to
// change. The callback runs at the first remote scan of a frame, so it sees the
// globals as the previous frame left them.
//
// Depends on the game library (for the mode globals), the host's headless
// backend and GoogleTest. A run that overstays its frame budget is ended with
// PLUS and reported as a failure, so a broken end rule fails instead of hanging.
#pragma once

#include "backends/headless/headless.h"
#include "host/remotes.h"

#include "gamewindow.h"
#include "image.h"
#include "sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace modestest {

// Sizes of the fixture pictures (all multiples of 4, as the engine needs).
inline constexpr int kCutOutWidth = 100, kCutOutHeight = 120;
inline constexpr int kShipWidth = 32, kShipHeight = 32;
inline constexpr int kEShipSize = 16;
inline constexpr int kAimSize = 8;
inline constexpr int kWideAimWidth = 480, kWideAimHeight = 16;

// Pictures and sprites of the test program; the game's own come from the card.
struct Stage {
  wsp::GameWindow* gwd = nullptr;
  std::string card;
  wsp::Image* aimImage = nullptr;     // kAimSize square
  wsp::Image* wideAimImage = nullptr; // kWideAimWidth x kWideAimHeight
  wsp::Image* iconImage = nullptr;    // health icon, 16 x 16
  wsp::Sprite* aim = nullptr;         // plays the shell's Aim
  wsp::Sprite* health = nullptr;      // plays the shell's Health
  wsp::Sprite* background = nullptr;  // plays the shell's Background (no picture)
};

// Sets everything up on the first call; later calls return the same stage.
Stage& TheStage();

// Remote 1's pointer at drawing coordinates (x, y).
void Point(host::InputState& in, float x, float y);
// The buttons count as newly pressed at this frame's scan (and held for it).
void Tap(host::InputState& in, uint32_t buttons);

using FrameInput = std::function<void(int frame, host::InputState& in)>;

struct GameRun {
  int result = 0;                          // what the game returned
  int framesPresented = 0;                 // pictures presented during the game
  bool wasForcedToEnd = false;             // the budget ran out and PLUS ended it
  std::vector<host::RumbleChange> rumbles; // with frame numbers of the game
};

// Plays one game: `play` calls the game loop; `input` runs once a frame. Remote
// input starts from rest (remote 1 connected at the origin, nothing held).
GameRun RunGame(const std::function<int()>& play, const FrameInput& input, int frameBudget = 5000);

} // namespace modestest
