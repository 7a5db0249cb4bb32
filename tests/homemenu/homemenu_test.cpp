// Tests of the HOME-button overlay, driven in-process through the headless
// backend: remote input is scripted frame by frame (frames counted from the
// overlay's first pass), presented pictures, rumble changes and leave requests
// are recorded.
//
// Depends on the homemenu, sprite and platform libraries, libpng (to read the
// overlay's own pictures and to count decodes) and GoogleTest. The overlay keeps
// its set-up for the life of the process, so what depends on a first call runs
// in a fresh child process.
#include "hbmenuhead.h"

#include "gamewindow.h"

#include "backends/headless/headless.h"
#include "host/backend.h"
#include "host/png.h"
#include "host/remotes.h"
#include "host/session.h"
#include "input/script.h"

#include <gccore.h>
#include <wiiuse/wpad.h>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// Every PNG decode in the process starts here; the link wraps the decoder's
// constructor so the tests can tell a load from a picture already loaded.
namespace {
int decodesStarted = 0;
}
extern "C" png_structp __real_png_create_read_struct(png_const_charp version, png_voidp error_ptr,
                                                     png_error_ptr error_fn, png_error_ptr warn_fn);
extern "C" png_structp __wrap_png_create_read_struct(png_const_charp version, png_voidp error_ptr,
                                                     png_error_ptr error_fn, png_error_ptr warn_fn) {
  ++decodesStarted;
  return __real_png_create_read_struct(version, error_ptr, error_fn, warn_fn);
}

namespace {

// The page in drawing coordinates (x 0..639, y -37..510 on 640 x 480 pixels).
constexpr float kTop = -37.0f;
constexpr float kDrawingHeight = 547.0f;
constexpr int kWidth = host::kScreenWidth;
constexpr int kHeight = host::kScreenHeight;

// Centres of what a hand can point at.
struct Point {
  float x = 0, y = 0;
};
constexpr Point kLoader{62, 252};
constexpr Point kWiiMenu{242, 252};
constexpr Point kReset{412, 252};
constexpr Point kTurnOff{577, 252};
constexpr Point kBanner{320, 50};
constexpr Point kPage{320, 150}; // open page: no picture a hand reacts to

// A box in drawing coordinates.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Drawing coordinates of a pixel's centre.
float PixelX(int column) {
  return static_cast<float>(column) + 0.5f;
}
float PixelY(int row) {
  return (static_cast<float>(row) + 0.5f) * kDrawingHeight / kHeight + kTop;
}
int RowOf(float y) {
  return static_cast<int>(std::floor((y - kTop) * kHeight / kDrawingHeight));
}

// Pixels where two pictures differ visibly.
std::vector<bool> Differences(const host::Picture& a, const host::Picture& b) {
  std::vector<bool> differs(static_cast<size_t>(kWidth) * kHeight, false);
  for (size_t pixel = 0; pixel < differs.size(); ++pixel) {
    for (size_t channel = 0; channel < 3; ++channel) {
      const int delta = a.rgba[pixel * 4 + channel] - b.rgba[pixel * 4 + channel];
      if (std::abs(delta) > 8) {
        differs[pixel] = true;
      }
    }
  }
  return differs;
}

int CountInside(const std::vector<bool>& mask, const Box& box) {
  int count = 0;
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      if (mask[static_cast<size_t>(row) * kWidth + column] && box.Holds(PixelX(column), PixelY(row))) {
        ++count;
      }
    }
  }
  return count;
}

int CountOutside(const std::vector<bool>& mask, const std::vector<Box>& boxes) {
  int count = 0;
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const bool isInAnyBox = std::any_of(boxes.begin(), boxes.end(),
                                          [&](const Box& box) { return box.Holds(PixelX(column), PixelY(row)); });
      if (mask[static_cast<size_t>(row) * kWidth + column] && !isInAnyBox) {
        ++count;
      }
    }
  }
  return count;
}

// The box a sprite of w x h at (x, y) covers, widened by a pixel of filtering.
Box SpriteBox(float x, float y, float w, float h) {
  return Box{x - 1, y - 2, x + w + 1, y + h + 2};
}

// Where a hand centred on `p` can reach at any roll.
Box HandReach(Point p) {
  const float radius = std::hypot(20.0f, 28.0f) + 2;
  return Box{p.x - radius, p.y - radius, p.x + radius, p.y + radius};
}

// Test names come from the cases' own names.
template <typename Case> std::string NameOf(const ::testing::TestParamInfo<Case>& tested) {
  return tested.param.name;
}

struct Leaving {
  host::Leave what = host::Leave::Exit;
  uint64_t frame = 0; // counted from the overlay's first pass
};

// The one window of the process; never destroyed, like the game's.
wsp::GameWindow& Window() {
  static wsp::GameWindow* window = [] {
    auto* made = new wsp::GameWindow();
    made->InitVideo();
    return made;
  }();
  return *window;
}

class HomeMenu : public ::testing::Test {
protected:
  void SetUp() override {
    host::ResetInput();
    host::ResetRemotes();
    // An earlier overlay's last pass is drawn but never shown; a frame of our own
    // clears it away before anything is recorded.
    Window().Flush();
    host::SetBackend(&backend_);
    backend_.KeepAllPictures(true);
    host::SetLeaveHook([this](host::Leave what) { leaves_.push_back({what, host::FramesPresented() - start_}); });
  }

  void TearDown() override {
    host::SetLeaveHook(nullptr);
    host::SetBackend(nullptr);
  }

  // Plays `script` with its frames counted from the overlay's first pass, runs
  // the overlay until it returns and gives the number of frames it presented.
  // A script that never closes it is cut short with HOME after 200 frames.
  uint64_t Open(const std::string& script) {
    Play(script);
    if (HasFatalFailure()) {
      return 0;
    }
    const uint64_t firstPicture = backend_.PicturesPresented();
    homemenu(&Window());
    EXPECT_FALSE(wasCutShort_) << "the overlay did not close by itself";
    return backend_.PicturesPresented() - firstPicture;
  }

  // Plays `script` from the next frame on, without opening anything. Its lines
  // may come in any order of frames; those of one frame keep their order.
  void Play(const std::string& script) {
    start_ = host::FramesPresented();
    // Replacing a script drops the releases of its last taps: start with every
    // button up.
    for (host::RemoteInput& remote : host::Input().remote) {
      remote.held = 0;
    }
    wasCutShort_ = false;
    backend_.OnFrame([this](uint64_t frame, host::InputState& input) {
      if (frame - start_ >= 200) {
        wasCutShort_ = true;
        input.remote[0].connected = true;
        input.remote[0].pressed |= WPAD_BUTTON_HOME;
      }
    });
    std::vector<std::pair<long, std::string>> lines;
    size_t from = 0;
    while (from < script.size()) {
      size_t to = script.find('\n', from);
      to = to == std::string::npos ? script.size() : to;
      const std::string line = script.substr(from, to - from);
      lines.emplace_back(std::strtol(line.c_str(), nullptr, 10), line);
      from = to + 1;
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string sorted;
    for (const auto& line : lines) {
      sorted += line.second + "\n";
    }
    host::ParsedScript parsed = host::ParseScript(sorted, "test");
    ASSERT_TRUE(parsed.IsValid()) << parsed.error;
    for (host::ScriptEvent& event : parsed.script.events) {
      event.frame += start_;
    }
    backend_.SetScript(parsed.script);
  }

  // The picture presented at `frame`, counted from the script's frame 0.
  const host::Picture& PictureAt(size_t frame) const { return backend_.AllPictures().at(frame); }

  // Rumble changes with their frames counted from the script's frame 0.
  std::vector<host::RumbleChange> Rumbles() const {
    std::vector<host::RumbleChange> changes = backend_.RumbleLog();
    for (host::RumbleChange& change : changes) {
      change.frame -= start_;
    }
    return changes;
  }

  // The data formats of remotes 1 to 4, for messages.
  static std::string Formats() {
    std::string text;
    for (int channel = 0; channel < 4; ++channel) {
      text += (channel == 0 ? "" : " ") + std::to_string(host::DataFormat(channel));
    }
    return text;
  }

  host::HeadlessBackend backend_;
  std::vector<Leaving> leaves_;
  uint64_t start_ = 0;
  bool wasCutShort_ = false;
};

std::string Describe(const std::vector<host::RumbleChange>& changes) {
  std::string text;
  for (const host::RumbleChange& change : changes) {
    text += "remote " + std::to_string(change.channel + 1) + (change.isOn ? " on" : " off") + " at " +
            std::to_string(change.frame) + "; ";
  }
  return text;
}

host::RumbleChange On(int remote, uint64_t frame) {
  return {frame, remote - 1, true};
}
host::RumbleChange Off(int remote, uint64_t frame) {
  return {frame, remote - 1, false};
}

std::string PointAt(int remote, Point p, int frame = 0) {
  return std::to_string(frame) + " @" + std::to_string(remote) + " point " + std::to_string(p.x) + " " +
         std::to_string(p.y) + "\n";
}

// ---------------------------------------------------------------------------
// Closing the overlay.

struct CloseCase {
  const char* name;
  std::string script;
  uint64_t framesShown; // the closing pass is not presented
};

class HomeMenuCloses : public HomeMenu, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HomeMenuCloses, AtTheRightPass) {
  const CloseCase& c = GetParam();
  EXPECT_EQ(Open(c.script), c.framesShown);
  EXPECT_TRUE(leaves_.empty());
}

const std::string kAllConnected = "0 @2 connect\n0 @3 connect\n0 @4 connect\n" + PointAt(1, kPage) + PointAt(2, kPage) +
                                  PointAt(3, kPage) + PointAt(4, kPage);

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeMenuCloses,
    ::testing::Values(
        CloseCase{"HomeOnRemote1", kAllConnected + "5 @1 tap HOME\n", 5},
        CloseCase{"HomeOnRemote2", kAllConnected + "5 @2 tap HOME\n", 5},
        CloseCase{"HomeOnRemote3", kAllConnected + "5 @3 tap HOME\n", 5},
        CloseCase{"HomeOnRemote4", kAllConnected + "5 @4 tap HOME\n", 5},
        CloseCase{"HomeHeldFromTheFirstPass", kAllConnected + "0 @2 press HOME\n9 @1 tap HOME\n", 0},
        CloseCase{"AOnBannerRemote1", kAllConnected + PointAt(1, kBanner) + "4 @1 tap A\n", 4},
        CloseCase{"AOnBannerRemote2", kAllConnected + PointAt(2, kBanner) + "4 @2 tap A\n", 4},
        CloseCase{"AOnBannerRemote4", kAllConnected + PointAt(4, kBanner, 3) + "6 @4 tap A\n", 6},
        CloseCase{"AOnBannerEdge", kAllConnected + "0 point 320 127.5\n3 tap A\n", 3},
        CloseCase{"AJustBelowBanner", kAllConnected + "0 point 320 128.5\n3 tap A\n9 tap HOME\n", 9},
        CloseCase{"AOnThePageDoesNothing", kAllConnected + "3 @2 tap A\n3 @1 tap A\n8 @3 tap HOME\n", 8},
        // B (the left mouse button on a PC) works like A on the banner and the buttons.
        CloseCase{"BOnBannerRemote1", kAllConnected + PointAt(1, kBanner) + "3 tap B\n8 tap HOME\n", 3},
        CloseCase{"BOnBannerRemote3", kAllConnected + PointAt(3, kBanner) + "5 @3 tap B\n8 tap HOME\n", 5},
        CloseCase{"BOnThePageDoesNothing", kAllConnected + "3 @1 tap B\n3 @2 tap B\n8 tap HOME\n", 8},
        CloseCase{"AbsentRemoteCannotClose",
                  PointAt(1, kBanner) + "0 @2 press HOME\n2 @2 tap HOME\n" + PointAt(3, kBanner) +
                      "4 @3 tap A\n7 @1 tap HOME\n",
                  7},
        CloseCase{"BannerLeftByRemoteThatLeft",
                  "0 @2 connect\n" + PointAt(2, kBanner) + "2 @2 disconnect\n" + "3 @2 tap A\n6 tap HOME\n", 6}),
    NameOf<CloseCase>);

// The first case above ("HomeHeldFromTheFirstPass") closes at once because the
// press is new at the first scan; the press that opened the overlay is not.
TEST_F(HomeMenu, TheHomePressThatOpenedItDoesNotCloseIt) {
  Play("2 tap HOME\n7 tap HOME\n12 tap HOME\n14 tap HOME\n");
  int opened = 0;
  std::vector<uint64_t> framesShown;
  for (int frame = 0; frame < 16; ++frame) {
    WPAD_ScanPads();
    if ((WPAD_ButtonsDown(WPAD_CHAN_0) & WPAD_BUTTON_HOME) != 0) {
      ++opened;
      const uint64_t before = backend_.PicturesPresented();
      homemenu(&Window());
      framesShown.push_back(backend_.PicturesPresented() - before);
    }
    Window().Flush();
  }
  // Opened at 2, closed at 7 (frames 2 to 6 are the overlay's), the caller's
  // frame 7 goes on, 12 opens it again and 14 closes it.
  EXPECT_EQ(opened, 2);
  ASSERT_EQ(framesShown.size(), 2u);
  EXPECT_EQ(framesShown[0], 5u);
  EXPECT_EQ(framesShown[1], 2u);
  EXPECT_FALSE(wasCutShort_);
}

// The caller reads the buttons right after the overlay returns: the press that
// closed it is an old one by then, whichever button it was, held or tapped; the
// same button pressed anew later is new again.
TEST_F(HomeMenu, ThePressThatClosesItIsOldForTheCaller) {
  struct Case {
    const char* what;
    std::string script; // closes at frame 4; the same button again at 10
    u32 button;
  } const cases[] = {
      {"B tapped on the banner", PointAt(1, kBanner) + "4 tap B\n10 tap B\n", WPAD_BUTTON_B},
      {"A tapped on the banner", PointAt(1, kBanner) + "4 tap A\n10 tap A\n", WPAD_BUTTON_A},
      {"HOME tapped", "4 tap HOME\n10 tap HOME\n", WPAD_BUTTON_HOME},
      {"B held from the banner on", PointAt(1, kBanner) + "4 press B\n8 release B\n10 press B\n", WPAD_BUTTON_B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.script), 4u);
    EXPECT_EQ(WPAD_ButtonsDown(WPAD_CHAN_0) & c.button, 0u) << "the closing press reached the caller";
    uint64_t seenAt = 0;
    for (int frame = 5; frame <= 12 && seenAt == 0; ++frame) {
      Window().Flush();
      WPAD_ScanPads();
      if ((WPAD_ButtonsDown(WPAD_CHAN_0) & c.button) != 0) {
        seenAt = host::FramesPresented() - start_;
      }
    }
    EXPECT_EQ(seenAt, 10u) << "the next press was not seen as new";
  }
}

TEST_F(HomeMenu, HomeKeptDownFromTheCallerDoesNotCloseIt) {
  Play("2 press HOME\n6 release HOME\n8 press HOME\n");
  WPAD_ScanPads();
  WPAD_ScanPads();
  Window().Flush();
  Window().Flush();
  WPAD_ScanPads(); // the caller's frame 2 sees HOME go down
  ASSERT_NE(WPAD_ButtonsDown(WPAD_CHAN_0) & WPAD_BUTTON_HOME, 0u);
  const uint64_t before = backend_.PicturesPresented();
  homemenu(&Window());
  EXPECT_EQ(backend_.PicturesPresented() - before, 6u); // frames 2 to 7
  EXPECT_FALSE(wasCutShort_);
}

// ---------------------------------------------------------------------------
// The action buttons.

struct ActionCase {
  const char* name;
  std::string script;
  std::vector<host::Leave> leaves;
  uint64_t frame; // of the leave request, if any
};

class HomeMenuActs : public HomeMenu, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(HomeMenuActs, OnlyForRemote1) {
  const ActionCase& c = GetParam();
  // A request that comes back lets the overlay go on until HOME at 12.
  EXPECT_EQ(Open(c.script + "12 tap HOME\n"), 12u);
  ASSERT_EQ(leaves_.size(), c.leaves.size());
  for (size_t i = 0; i < c.leaves.size(); ++i) {
    EXPECT_EQ(leaves_[i].what, c.leaves[i]);
    EXPECT_EQ(leaves_[i].frame, c.frame);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeMenuActs,
    ::testing::Values(
        ActionCase{"WiiMenu", PointAt(1, kWiiMenu) + "4 tap A\n", {host::Leave::ReturnToMenu}, 4},
        ActionCase{"Reset", PointAt(1, kReset) + "4 tap A\n", {host::Leave::Restart}, 4},
        ActionCase{"TurnOffGoesToStandby", PointAt(1, kTurnOff) + "5 tap A\n", {host::Leave::Standby}, 5},
        ActionCase{"ButtonEdgeStillCounts", "0 point 170.5 252\n4 tap A\n", {host::Leave::ReturnToMenu}, 4},
        ActionCase{"HandJustOffTheButton", "0 point 169.5 252\n4 tap A\n", {}, 0},
        ActionCase{"BOnWiiMenu", PointAt(1, kWiiMenu) + "4 tap B\n", {host::Leave::ReturnToMenu}, 4},
        ActionCase{"BOnReset", PointAt(1, kReset) + "4 tap B\n", {host::Leave::Restart}, 4},
        ActionCase{"BOnTurnOff", PointAt(1, kTurnOff) + "5 tap B\n", {host::Leave::Standby}, 5},
        ActionCase{"BJustOffTheButton", "0 point 169.5 252\n4 tap B\n", {}, 0},
        ActionCase{
            "Remote2BOnReset", "0 @2 connect\n" + PointAt(2, kReset) + PointAt(1, kPage) + "4 @2 tap B\n", {}, 0},
        ActionCase{"OtherButtonsDoNothing", PointAt(1, kReset) + "4 tap ONE TWO MINUS Z C\n", {}, 0},
        ActionCase{"Remote2OnReset", "0 @2 connect\n" + PointAt(2, kReset) + PointAt(1, kPage) + "4 @2 tap A\n", {}, 0},
        ActionCase{"Remote2PressesWhileRemote1RestsOnReset",
                   PointAt(1, kReset) + "0 @2 connect\n" + PointAt(2, kPage) + "4 @2 tap A\n",
                   {},
                   0},
        ActionCase{"Remote1OnPageRemote2OnReset",
                   "0 @2 connect\n" + PointAt(2, kReset) + PointAt(1, kPage) + "4 @2 tap A\n4 @1 tap A\n",
                   {},
                   0},
        ActionCase{"Remote1AbsentLeftOnReset",
                   "0 @2 connect\n" + PointAt(2, kPage) + PointAt(1, kReset) +
                       "2 @1 disconnect\n3 @1 tap A\n4 @2 tap A\n" + "11 @1 connect\n",
                   {},
                   0},
        ActionCase{"Remote1BackOnReset",
                   PointAt(1, kReset) + "2 @1 disconnect\n4 @1 connect\n6 @1 tap A\n",
                   {host::Leave::Restart},
                   6}),
    NameOf<ActionCase>);

// Each call forgets the hover of the last: a hand still resting on a button when
// the overlay opens again rumbles, and so does a remote that left its hand on
// the banner while absent and comes back there.
TEST_F(HomeMenu, EveryCallStartsWithoutHover) {
  EXPECT_EQ(Open(PointAt(1, kReset) + "0 @2 connect\n" + PointAt(2, kBanner) + "2 @2 disconnect\n10 tap HOME\n"), 10u);
  Window().Flush(); // the caller's frame
  const size_t firstOfSecondCall = backend_.RumbleLog().size();
  EXPECT_EQ(Open("3 @2 connect\n12 tap HOME\n"), 12u);
  std::vector<host::RumbleChange> changes;
  for (size_t i = firstOfSecondCall; i < backend_.RumbleLog().size(); ++i) {
    host::RumbleChange change = backend_.RumbleLog()[i];
    change.frame -= start_;
    changes.push_back(change);
  }
  const std::vector<host::RumbleChange> wanted = {On(1, 0), On(2, 3), Off(1, 7), Off(2, 10)};
  EXPECT_EQ(Describe(changes), Describe(wanted));
}

// Each way of leaving, with nothing to catch the request: the process ends with
// status 0 as it does on the console's loader.
struct LeaveCase {
  const char* name;
  Point button;
};

class HomeMenuLeaves : public HomeMenu, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(HomeMenuLeaves, EndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LeaveCase& c = GetParam();
  EXPECT_EXIT(
      {
        host::SetLeaveHook(nullptr);
        Play(PointAt(1, c.button) + "3 tap A\n");
        homemenu(&Window());
        std::fprintf(stderr, "the overlay returned\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeMenuLeaves,
                         ::testing::Values(LeaveCase{"ReturnToLoader", kLoader}, LeaveCase{"WiiMenu", kWiiMenu},
                                           LeaveCase{"Reset", kReset}, LeaveCase{"TurnOff", kTurnOff}),
                         NameOf<LeaveCase>);

TEST_F(HomeMenu, ReturnToLoaderIsAPlainExitEvenWithAHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host::SetLeaveHook([](host::Leave) { std::_Exit(5); });
        Play(PointAt(1, kLoader) + "3 tap A\n");
        homemenu(&Window());
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// What this test program does when a restart runs it anew (the test below sets
// the variable): says so and ends before any test runs. Not a test of its own,
// so that test listings do not show a helper as a disabled test.
constexpr const char* kRestartedVariable = "PLINKHAVEN_HOMEMENU_RESTARTED";
[[maybe_unused]] const bool isRestartedRun = [] {
  if (std::getenv(kRestartedVariable) != nullptr) {
    std::fprintf(stderr, "the program started anew\n");
    std::_Exit(7);
  }
  return false;
}();

TEST_F(HomeMenu, ResetStartsTheProgramAnew) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The program the restart runs is this test program, told by the variable
  // that it was started anew.
  std::string name = "homemenu_tests";
  char* argv[] = {name.data()};
  EXPECT_EXIT(
      {
        setenv(kRestartedVariable, "1", 1);
        host::SetLeaveHook(nullptr);
        host::SetProgramArguments(1, argv);
        Play(PointAt(1, kReset) + "3 tap A\n");
        homemenu(&Window());
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(7), "the program started anew");
}

// ---------------------------------------------------------------------------
// Rumble pulses.

struct RumbleCase {
  const char* name;
  std::string script;
  uint64_t framesShown;
  std::vector<host::RumbleChange> changes; // frames counted from the first pass
};

class HomeMenuRumbles : public HomeMenu, public ::testing::WithParamInterface<RumbleCase> {};

TEST_P(HomeMenuRumbles, OnePulseOfSevenFramesPerHover) {
  const RumbleCase& c = GetParam();
  EXPECT_EQ(Open(c.script), c.framesShown);
  const std::vector<host::RumbleChange> changes = Rumbles();
  bool isSame = changes.size() == c.changes.size();
  for (size_t i = 0; isSame && i < changes.size(); ++i) {
    isSame = changes[i].frame == c.changes[i].frame && changes[i].channel == c.changes[i].channel &&
             changes[i].isOn == c.changes[i].isOn;
  }
  EXPECT_TRUE(isSame) << "got: " << Describe(changes) << "\nwanted: " << Describe(c.changes);
  for (int channel = 0; channel < 4; ++channel) {
    EXPECT_FALSE(host::IsRumbling(channel)) << "remote " << channel + 1 << " still rumbles after the overlay";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeMenuRumbles,
    ::testing::Values(RumbleCase{"RestingOnResetGivesOnePulse",
                                 PointAt(1, kPage) + PointAt(1, kReset, 2) + "30 tap HOME\n",
                                 30,
                                 {On(1, 2), Off(1, 9)}},
                      RumbleCase{"ResetThenTurnOffGivesTwo",
                                 PointAt(1, kPage) + PointAt(1, kReset, 2) + PointAt(1, kPage, 12) +
                                     PointAt(1, kTurnOff, 13) + "30 tap HOME\n",
                                 30,
                                 {On(1, 2), Off(1, 9), On(1, 13), Off(1, 20)}},
                      RumbleCase{"AJumpStraightToAnotherButtonKeepsTheHover",
                                 PointAt(1, kPage) + PointAt(1, kReset, 2) + PointAt(1, kTurnOff, 12) + "30 tap HOME\n",
                                 30,
                                 {On(1, 2), Off(1, 9)}},
                      RumbleCase{"BackDuringAPulseStartsItAgain",
                                 PointAt(1, kPage) + PointAt(1, kReset, 2) + PointAt(1, kPage, 4) +
                                     PointAt(1, kReset, 5) + "30 tap HOME\n",
                                 30,
                                 {On(1, 2), Off(1, 12)}},
                      RumbleCase{"TheBannerRumblesToo",
                                 PointAt(1, kPage) + PointAt(1, kBanner, 3) + "30 tap HOME\n",
                                 30,
                                 {On(1, 3), Off(1, 10)}},
                      RumbleCase{"EachRemoteRumblesForItsOwnHand",
                                 "0 @3 connect\n" + PointAt(1, kPage) + PointAt(3, kPage) + PointAt(3, kWiiMenu, 4) +
                                     PointAt(1, kLoader, 6) + "30 tap HOME\n",
                                 30,
                                 {On(3, 4), On(1, 6), Off(3, 11), Off(1, 13)}},
                      RumbleCase{"ClosingDuringAPulseStopsTheMotor",
                                 PointAt(1, kPage) + PointAt(1, kTurnOff, 2) + "5 tap HOME\n",
                                 5,
                                 {On(1, 2), Off(1, 5)}},
                      RumbleCase{"ClosingWithAOnTheBannerStopsIt",
                                 PointAt(1, kPage) + PointAt(1, kBanner, 2) + "4 tap A\n",
                                 4,
                                 {On(1, 2), Off(1, 4)}},
                      RumbleCase{
                          "AbsentRemoteNeverRumbles", PointAt(2, kReset) + PointAt(1, kPage) + "8 tap HOME\n", 8, {}}),
    NameOf<RumbleCase>);

// ---------------------------------------------------------------------------
// Loading once.

// Two calls in a fresh process: the first decodes the fifteen pictures and sets
// the remotes' data format, the second does neither and shows the same page at
// its first pass.
class HomeMenuFirstCall : public HomeMenu {
protected:
  // Opens the overlay twice and writes what each call did to stderr.
  void OpenTwiceAndReport() {
    const int before = decodesStarted;
    Open(PointAt(1, kPage) + "3 tap HOME\n");
    const int firstDecodes = decodesStarted - before;
    const std::string firstFormats = Formats();
    const host::Picture firstPage = PictureAt(0);
    // The caller may change a format; a later call leaves it alone.
    WPAD_SetDataFormat(WPAD_CHAN_1, WPAD_FMT_BTNS);
    // The caller's own frame: it clears what the overlay drew last and did not show.
    Window().Flush();
    const int between = decodesStarted;
    const size_t secondPage = backend_.AllPictures().size();
    Open(PointAt(1, kPage) + "3 tap HOME\n");
    const bool isSamePage = PictureAt(secondPage).rgba == firstPage.rgba;
    std::fprintf(stderr, "first call: %d decodes, formats %s; second call: %d decodes, formats %s; %s\n", firstDecodes,
                 firstFormats.c_str(), decodesStarted - between, Formats().c_str(),
                 isSamePage ? "same page" : "another page");
  }
};

// Two calls in a fresh process: the first decodes the fifteen pictures and sets
// the remotes' data format, the second does neither and shows the same page at
// its first pass.
TEST_F(HomeMenuFirstCall, SetsUpOnceAndShowsThePageAtOnceLater) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        OpenTwiceAndReport();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "first call: 15 decodes, formats 2 2 2 2; second call: 0 decodes, formats 2 0 2 2; same page");
}

// ---------------------------------------------------------------------------
// What the page shows.

// How much of one of the overlay's own pictures, drawn with its top-left corner
// at (x, y), the presented page shows: of the pixels inside `within` and outside
// `covered` that fall on the opaque inside of the picture, the share whose colour
// is the picture's own there.
struct Agreement {
  int compared = 0;
  int agreeing = 0;
};

Agreement Compare(const host::Picture& page, const std::string& file, float x, float y, const Box& within,
                  const std::vector<Box>& covered) {
  Agreement agreement;
  host::Picture picture;
  if (!host::ReadPng(std::string(PLINKHAVEN_SOURCE_DIR) + "/homemenu/" + file, picture)) {
    ADD_FAILURE() << "cannot read " << file;
    return agreement;
  }
  auto texel = [&](int tx, int ty) { return &picture.rgba[(static_cast<size_t>(ty) * picture.width + tx) * 4]; };
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const float px = PixelX(column), py = PixelY(row);
      const bool isCovered =
          std::any_of(covered.begin(), covered.end(), [&](const Box& box) { return box.Holds(px, py); });
      if (!within.Holds(px, py) || isCovered) {
        continue;
      }
      const int tx = static_cast<int>(std::floor(px - x)), ty = static_cast<int>(std::floor(py - y));
      if (tx < 1 || ty < 1 || tx >= picture.width - 1 || ty >= picture.height - 1) {
        continue;
      }
      bool isOpaqueInside = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          isOpaqueInside = isOpaqueInside && texel(tx + dx, ty + dy)[3] == 255;
        }
      }
      if (!isOpaqueInside) {
        continue;
      }
      // Filtering and the page's vertical scale mix neighbouring texels: any
      // colour within their range counts as the picture's own.
      const uint8_t* shown = &page.rgba[(static_cast<size_t>(row) * kWidth + column) * 4];
      bool isAlike = true;
      for (int channel = 0; channel < 3; ++channel) {
        int low = 255, high = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            low = std::min<int>(low, texel(tx + dx, ty + dy)[channel]);
            high = std::max<int>(high, texel(tx + dx, ty + dy)[channel]);
          }
        }
        isAlike = isAlike && shown[channel] >= low - 8 && shown[channel] <= high + 8;
      }
      ++agreement.compared;
      agreement.agreeing += isAlike ? 1 : 0;
    }
  }
  return agreement;
}

struct PageCase {
  const char* file;
  float x, y, width, height;
};

TEST_F(HomeMenu, ThePageShowsItsPicturesAtTheirPlaces) {
  EXPECT_EQ(Open(PointAt(1, kPage) + "1 tap HOME\n"), 1u);
  const host::Picture& page = PictureAt(0);
  const PageCase cases[] = {
      {"background.png", 0, 0, 640, 480},        {"logo.png", 0, 0, 640, 100},
      {"returntoloader.png", 10, 200, 104, 104}, {"returntowiimenu.png", 190, 200, 104, 104},
      {"reset.png", 360, 200, 104, 104},         {"shutdown.png", 525, 200, 104, 104},
      {"syncimage1.png", 100, 400, 52, 88},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PageCase& c = cases[i];
    // What is drawn later covers it; so does remote 1's hand.
    std::vector<Box> covered = {HandReach(kPage)};
    for (size_t later = i + 1; later < std::size(cases); ++later) {
      covered.push_back(SpriteBox(cases[later].x, cases[later].y, cases[later].width, cases[later].height));
    }
    const Agreement agreement = Compare(page, c.file, c.x, c.y, Box{c.x, c.y, c.x + c.width, c.y + c.height}, covered);
    EXPECT_GT(agreement.compared, static_cast<int>(c.width * c.height / 8)) << c.file;
    EXPECT_GE(agreement.agreeing, agreement.compared * 95 / 100)
        << c.file << ": " << agreement.agreeing << " of " << agreement.compared << " pixels";
  }
}

// Connecting a controller adds its picture and, for a remote, its hand, and
// nothing else.
struct ControllerCase {
  const char* name;
  std::string script; // frame 0: nothing connected; frame 1: the controller joins
  Box picture;
  bool hasHand;
};

class HomeMenuControllers : public HomeMenu, public ::testing::WithParamInterface<ControllerCase> {};

TEST_P(HomeMenuControllers, ShowTheirPictures) {
  const ControllerCase& c = GetParam();
  EXPECT_EQ(Open("0 @1 disconnect\n" + c.script + "2 @1 connect\n2 @1 tap HOME\n"), 2u);
  const std::vector<bool> added = Differences(PictureAt(1), PictureAt(0));
  const Box hand = HandReach(kPage);
  // Disc and label fill much of the picture.
  EXPECT_GT(CountInside(added, c.picture), 52 * 88 / 4);
  EXPECT_EQ(CountOutside(added, {c.picture, hand}), 0);
  if (c.hasHand) {
    EXPECT_GT(CountInside(added, hand), 40 * 56 / 4);
  } else {
    EXPECT_EQ(CountInside(added, hand), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeMenuControllers,
    ::testing::Values(
        ControllerCase{"Remote1", PointAt(1, kPage, 1) + "1 @1 connect\n", SpriteBox(100, 400, 52, 88), true},
        ControllerCase{"Remote2", "1 @2 connect\n" + PointAt(2, kPage, 1), SpriteBox(200, 400, 52, 88), true},
        ControllerCase{"Remote3", "1 @3 connect\n" + PointAt(3, kPage, 1), SpriteBox(300, 400, 52, 88), true},
        ControllerCase{"Remote4", "1 @4 connect\n" + PointAt(4, kPage, 1), SpriteBox(400, 400, 52, 88), true},
        ControllerCase{"BalanceBoard", "1 board on\n", SpriteBox(500, 400, 52, 88), false}),
    NameOf<ControllerCase>);

// Each remote's hand is its own picture: four hands at four places.
TEST_F(HomeMenu, EveryConnectedRemoteHasItsOwnHand) {
  const Point places[4] = {{80, 150}, {240, 150}, {400, 150}, {560, 150}};
  std::string script = "0 @2 connect\n0 @3 connect\n0 @4 connect\n" + PointAt(1, kPage) + PointAt(2, kPage) +
                       PointAt(3, kPage) + PointAt(4, kPage);
  for (int remote = 1; remote <= 4; ++remote) {
    script += PointAt(remote, places[remote - 1], 1);
  }
  EXPECT_EQ(Open(script + "2 tap HOME\n"), 2u);
  // Frame 0 stacks all four hands at one place; frame 1 spreads them out.
  const std::vector<bool> moved = Differences(PictureAt(1), PictureAt(0));
  std::vector<Box> reaches = {HandReach(kPage)};
  for (const Point& place : places) {
    reaches.push_back(HandReach(place));
    EXPECT_GT(CountInside(moved, HandReach(place)), 40 * 56 / 4);
  }
  EXPECT_EQ(CountOutside(moved, reaches), 0);
  // Hands are tinted differently: no two places show the same pixels.
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      int differing = 0;
      for (int dy = -25; dy <= 25; ++dy) {
        for (int dx = -18; dx <= 18; ++dx) {
          const int row = RowOf(places[a].y) + dy;
          const size_t pa = (static_cast<size_t>(row) * kWidth + static_cast<int>(places[a].x) + dx) * 4;
          const size_t pb = (static_cast<size_t>(row) * kWidth + static_cast<int>(places[b].x) + dx) * 4;
          differing += PictureAt(1).rgba[pa] != PictureAt(1).rgba[pb] ? 1 : 0;
        }
      }
      EXPECT_GT(differing, 50) << "hands " << a + 1 << " and " << b + 1 << " look alike";
    }
  }
}

// The hand turns with the remote's full roll, clockwise for a positive roll, about
// the pointer. Compared with the unturned hand turned by the same angle.
class HomeMenuRoll : public HomeMenu {
protected:
  // How well the hand drawn at `turned` matches the hand of `upright` turned by
  // `degrees` about kPage (intersection over union of the two shapes).
  double Match(const std::vector<bool>& upright, const std::vector<bool>& turned, float degrees) const {
    const double angle = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const Box reach = HandReach(kPage);
    int both = 0, either = 0;
    for (int row = 0; row < kHeight; ++row) {
      for (int column = 0; column < kWidth; ++column) {
        if (!reach.Holds(PixelX(column), PixelY(row))) {
          continue;
        }
        // Back from the turned place to the upright one.
        const double dx = PixelX(column) - kPage.x, dy = PixelY(row) - kPage.y;
        const double ux = kPage.x + dx * c + dy * s, uy = kPage.y - dx * s + dy * c;
        const int uColumn = static_cast<int>(std::floor(ux)), uRow = RowOf(static_cast<float>(uy));
        const bool isExpected = uColumn >= 0 && uColumn < kWidth && uRow >= 0 && uRow < kHeight &&
                                upright[static_cast<size_t>(uRow) * kWidth + uColumn];
        const bool isShown = turned[static_cast<size_t>(row) * kWidth + column];
        both += isExpected && isShown ? 1 : 0;
        either += isExpected || isShown ? 1 : 0;
      }
    }
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
  }
};

TEST_F(HomeMenuRoll, TurnsTheHandByTheFullRoll) {
  const float rolls[] = {40, 90, -90, 180, -135};
  std::string script = "0 point 600 150\n1 point 320 150\n";
  for (size_t i = 0; i < std::size(rolls); ++i) {
    script += std::to_string(i + 2) + " roll " + std::to_string(rolls[i]) + "\n";
  }
  EXPECT_EQ(Open(script + std::to_string(std::size(rolls) + 2) + " tap HOME\n"), std::size(rolls) + 2);
  const host::Picture& away = PictureAt(0);
  const std::vector<bool> upright = Differences(PictureAt(1), away);
  for (size_t i = 0; i < std::size(rolls); ++i) {
    const float roll = rolls[i];
    const std::vector<bool> turned = Differences(PictureAt(i + 2), away);
    const double right = Match(upright, turned, roll);
    EXPECT_GT(right, 0.8) << "roll " << roll;
    for (float wrong : {roll * 0.5f, -roll, roll * 2.0f}) {
      if (std::fmod(std::abs(wrong - roll), 360.0f) > 1.0f) {
        EXPECT_GT(right, Match(upright, turned, wrong) + 0.1) << "roll " << roll << " looks turned by " << wrong;
      }
    }
  }
}

} // namespace
