// The window backend's pure parts: letterboxing, the mouse-to-pointer mapping
// and the default input tables.
#include "backends/sdl/window_map.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <cmath>

namespace {

using host::window::Rect;

struct LetterboxCase {
  int windowWidth, windowHeight;
  Rect expected;
};

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase> {};

// The four values are compared one by one so that a failure names the one that is off.
TEST_P(LetterboxTest, KeepsFourByThreeCentred) {
  const LetterboxCase& c = GetParam();
  const Rect r = host::window::Letterbox(c.windowWidth, c.windowHeight);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.w, c.expected.w);
  EXPECT_EQ(r.h, c.expected.h);
}

// The tighter side sets the size and the rest is split evenly. 1920 x 1080 gives a width of 1080 *
// 4 / 3 = 1440 and bars of (1920 - 1440) / 2 = 240; 800 x 1000 gives a height of 600 and bars of
// 200. A window without width gives an empty rectangle, not one 480 high.
INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest,
                         ::testing::Values(LetterboxCase{640, 480, {0, 0, 640, 480}},       // scale 1
                                           LetterboxCase{1280, 960, {0, 0, 1280, 960}},     // scale 2
                                           LetterboxCase{1920, 1080, {240, 0, 1440, 1080}}, // bars left and right
                                           LetterboxCase{800, 1000, {0, 200, 800, 600}},    // bars above and below
                                           LetterboxCase{0, 480, {0, 0, 0, 0}}));

// The window chosen at start: whole multiples of 640 x 480 that fit the usable
// area with the decorations (openbox's are 20 above, 5 below, 1 at each side).
TEST(WindowFit, LargestWholeScaleThatFitsWithDecorations) {
  // The order is top, left, bottom, right. Together they add 2 columns and 25 rows, so a 1280 x
  // 960 picture needs 1282 x 985 on the screen.
  const host::window::Borders openbox{20, 1, 5, 1};
  struct Case {
    const char* what;
    Rect usable;
    host::window::Borders borders;
    // An upper limit, not a wish that must be met: 1920 x 1200 with a limit of 3 still gives 2, as
    // (1200 - 25) / 480 is about 2.4.
    int maxScale;
    int scale;
  } const cases[] = {
      {"1366 x 768 laptop: twice would be 985 high", {0, 0, 1366, 768}, openbox, 8, 1},
      {"1920 x 1080", {0, 0, 1920, 1080}, openbox, 8, 2},
      {"1920 x 1080 without decorations", {0, 0, 1920, 1080}, {}, 8, 2},
      {"1920 x 1200 asks for 3", {0, 0, 1920, 1200}, openbox, 3, 2},
      {"exactly 1280 x 960 without decorations", {0, 0, 1280, 960}, {}, 8, 2},
      {"exactly 1280 x 960 with them", {0, 0, 1280, 960}, openbox, 8, 1},
      {"a panel takes 40 rows", {0, 40, 2560, 1400}, openbox, 8, 2},
      {"4K asks for 2", {0, 0, 3840, 2160}, openbox, 2, 2},
      {"4K", {0, 0, 3840, 2160}, openbox, 8, 4},
      {"smaller than the picture: still 1", {0, 0, 600, 400}, openbox, 8, 1},
      {"no area at all", {0, 0, 0, 0}, {}, 8, 1},
  };
  // The result never drops below 1 in these cases, even when the area is smaller than the picture
  // or empty. On 4K the rows decide: (2160 - 25) / 480 is about 4.4, so 4.
  for (const Case& c : cases) {
    EXPECT_EQ(host::window::FittingScale(c.usable, c.borders, c.maxScale), c.scale) << c.what;
  }
}

// Without --scale: the largest 4:3 size that fits, whole multiple or not.
TEST(WindowFit, LargestSizeThatFitsWithDecorations) {
  const host::window::Borders openbox{20, 1, 5, 1};
  // The sizes are whole multiples of 4 x 3. With 768 - 25 = 743 rows free, 743 / 3 rounds down to
  // 247, which gives 988 x 741. The limit still counts in multiples of 640 x 480, and that size is
  // also the smallest result.
  struct Case {
    const char* what;
    Rect usable;
    host::window::Borders borders;
    int maxScale;
    host::window::Size size;
  } const cases[] = {
      {"1366 x 768 laptop, 743 rows free", {0, 0, 1366, 768}, openbox, 8, {988, 741}},
      {"1366 x 768 laptop without decorations", {0, 0, 1366, 768}, {}, 8, {1024, 768}},
      {"1366 x 768 with a 48-row panel", {0, 0, 1366, 720}, {}, 8, {960, 720}},
      {"1920 x 1080", {0, 0, 1920, 1080}, openbox, 8, {1404, 1053}},
      {"exactly 1280 x 960 without decorations", {0, 0, 1280, 960}, {}, 8, {1280, 960}},
      {"4K held to twice", {0, 0, 3840, 2160}, openbox, 2, {1280, 960}},
      {"smaller than the picture: still 640 x 480", {0, 0, 600, 400}, openbox, 8, {640, 480}},
      {"no area at all", {0, 0, 0, 0}, {}, 8, {640, 480}},
  };
  for (const Case& c : cases) {
    const host::window::Size got = host::window::FittingSize(c.usable, c.borders, c.maxScale);
    EXPECT_EQ(got, c.size) << c.what << ": " << got.w << " x " << got.h;
    // Compared in whole numbers, so a size rounded to nearly 4:3 fails.
    EXPECT_EQ(got.w * 3, got.h * 4) << c.what;
  }
}

TEST(WindowFit, CentredWithItsDecorationsOnTheUsableArea) {
  const host::window::Borders openbox{20, 1, 5, 1};
  // The result is the picture's own rectangle, without the decorations. The decorated window is
  // 642 x 505 and is what gets centred; the left and top borders are then added, which gives x =
  // 362 + 1 = 363 and y = 131 + 20 = 151.
  const Rect a = host::window::CentredWindow({0, 0, 1366, 768}, openbox, 640, 480);
  EXPECT_EQ(a.x, (1366 - 642) / 2 + 1);
  EXPECT_EQ(a.y, (768 - 505) / 2 + 20);
  EXPECT_EQ(a.w, 640);
  EXPECT_EQ(a.h, 480);
  // On a second display, below a panel.
  const Rect b = host::window::CentredWindow({1920, 30, 1920, 1050}, openbox, 1280, 960);
  EXPECT_EQ(b.x, 1920 + (1920 - 1282) / 2 + 1);
  EXPECT_EQ(b.y, 30 + (1050 - 985) / 2 + 20);
  // Larger than the area: the title bar stays on it.
  const Rect c = host::window::CentredWindow({0, 0, 600, 400}, openbox, 640, 480);
  // Plain centring would give x = -20 and y = -32, with the title bar off the screen. The
  // decorated window is held to the area's top left corner instead, leaving just the borders as
  // offset.
  EXPECT_EQ(c.x, 1);
  EXPECT_EQ(c.y, 20);
}

// A mouse position in window pixels, with the window size from which the letterbox is worked out.
struct PointerCase {
  const char* what;
  int windowWidth, windowHeight;
  int px, py;
  float x, y; // expected drawing coordinates
};

class PointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerTest, MapsWindowPixelToDrawingCoordinates) {
  const PointerCase& c = GetParam();
  const auto point = host::window::WindowToDrawing(c.px, c.py, host::window::Letterbox(c.windowWidth, c.windowHeight));
  // Must stop the test here, since reading an empty optional below would be undefined.
  ASSERT_TRUE(point.has_value()) << c.what;
  EXPECT_NEAR(point->x, c.x, 1e-3) << c.what;
  EXPECT_NEAR(point->y, c.y, 1e-3) << c.what;
}

// Column c's centre lies at drawing x (c + 0.5) * 639 / 640, line l's centre at
// y (l + 0.5) * 547 / 480 - 37: that is where a sprite drawn there shows.
INSTANTIATE_TEST_SUITE_P(
    ScalesAndLetterbox, PointerTest,
    ::testing::Values(
        PointerCase{"top-left pixel, scale 1", 640, 480, 0, 0, 0.5f * 639 / 640, 0.5f * 547 / 480 - 37},
        PointerCase{"bottom-right pixel, scale 1", 640, 480, 639, 479, 639.5f * 639 / 640, 479.5f * 547 / 480 - 37},
        PointerCase{"centre, scale 2", 1280, 960, 640, 480, 320.25f * 639 / 640, 240.25f * 547 / 480 - 37},
        PointerCase{"top-left of the picture, scale 2", 1280, 960, 0, 0, 0.25f * 639 / 640, 0.25f * 547 / 480 - 37},
        PointerCase{"letterboxed 1920x1080, picture's left edge", 1920, 1080, 240, 0, (0.5f * 640 / 1440) * 639 / 640,
                    (0.5f * 480 / 1080) * 547 / 480 - 37},
        PointerCase{"letterboxed 800x1000, picture's centre", 800, 1000, 400, 500, (400.5f * 640 / 800) * 639 / 640,
                    (300.5f * 480 / 600) * 547 / 480 - 37}));

TEST(PointerOutside, BarsAndBeyondGiveNothing) {
  // The picture covers columns 240 to 1679 and rows 0 to 1079. Its right and bottom edges are
  // exclusive: 240 + 1440 = 1680 is already the bar, and the last check takes the corner pixel
  // just inside.
  const Rect picture = host::window::Letterbox(1920, 1080);
  EXPECT_FALSE(host::window::WindowToDrawing(239, 500, picture).has_value());  // left bar
  EXPECT_FALSE(host::window::WindowToDrawing(1680, 500, picture).has_value()); // right bar
  EXPECT_FALSE(host::window::WindowToDrawing(500, -1, picture).has_value());
  EXPECT_FALSE(host::window::WindowToDrawing(500, 1080, picture).has_value());
  EXPECT_TRUE(host::window::WindowToDrawing(1679, 1079, picture).has_value());
}

struct KeyCase {
  SDL_Keycode key;
  uint32_t buttons;
};

class KeyMapTest : public ::testing::TestWithParam<KeyCase> {};

// The whole mask is compared, so a key that carries an extra button fails as well as one that
// lacks its own.
TEST_P(KeyMapTest, DefaultKey) {
  EXPECT_EQ(host::window::ButtonsForKey(GetParam().key), GetParam().buttons);
}

// An expected 0 means that the key presses nothing on the remote. It may still have a meaning for
// the host, as F12 does, which the WindowKeys test checks through MeaningOfKey.
INSTANTIATE_TEST_SUITE_P(Defaults, KeyMapTest,
                         ::testing::Values(KeyCase{SDLK_PLUS, WPAD_BUTTON_PLUS}, KeyCase{SDLK_EQUALS, WPAD_BUTTON_PLUS},
                                           KeyCase{SDLK_KP_PLUS, WPAD_BUTTON_PLUS},
                                           KeyCase{SDLK_ESCAPE, WPAD_BUTTON_HOME},
                                           KeyCase{SDLK_BACKSPACE, WPAD_BUTTON_HOME},
                                           KeyCase{SDLK_MINUS, WPAD_BUTTON_MINUS}, KeyCase{SDLK_UP, WPAD_BUTTON_UP},
                                           KeyCase{SDLK_DOWN, WPAD_BUTTON_DOWN}, KeyCase{SDLK_LEFT, WPAD_BUTTON_LEFT},
                                           KeyCase{SDLK_RIGHT, WPAD_BUTTON_RIGHT}, KeyCase{SDLK_SPACE, WPAD_BUTTON_A},
                                           KeyCase{SDLK_1, WPAD_BUTTON_1}, KeyCase{SDLK_2, WPAD_BUTTON_2},
                                           KeyCase{SDLK_RETURN, 0u}, KeyCase{SDLK_KP_ENTER, 0u}, KeyCase{SDLK_x, 0u},
                                           KeyCase{SDLK_F12, 0u}));

// PLUS ends a game and, in the front menu, the program: no key that a player
// presses by habit (to start, confirm, pause or go back) may carry it, and
// neither may the pad's Start.
TEST(HabitKeys, NeverCarryPlus) {
  for (const SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_RETURN2, SDLK_SPACE, SDLK_ESCAPE, SDLK_TAB,
                                SDLK_BACKSPACE, SDLK_p, SDLK_q, SDLK_PAUSE}) {
    EXPECT_EQ(host::window::ButtonsForKey(key) & WPAD_BUTTON_PLUS, 0u) << SDL_GetKeyName(key);
  }
  // The same rule from the other side: this walks the whole shared table, so a new key bound to
  // PLUS fails even if it is not in the list above.
  for (const auto& binding : host::input::KeyBindings()) {
    if ((binding.meaning.buttons & WPAD_BUTTON_PLUS) != 0) {
      EXPECT_TRUE(binding.key == host::input::Key::Plus || binding.key == host::input::Key::Equals ||
                  binding.key == host::input::Key::KeypadPlus)
          << static_cast<int>(binding.key);
    }
  }
  // Both PLUS bits are masked, because with the Classic Controller a pad button can carry the
  // remote's bit, the controller's own, or both.
  for (const bool isClassic : {false, true}) {
    EXPECT_EQ(host::window::ButtonsForPad(SDL_CONTROLLER_BUTTON_START, isClassic) &
                  (WPAD_BUTTON_PLUS | WPAD_CLASSIC_BUTTON_PLUS),
              0u);
    EXPECT_EQ(host::window::ButtonsForPad(SDL_CONTROLLER_BUTTON_A, isClassic), static_cast<uint32_t>(WPAD_BUTTON_A));
  }
}

// Every key of the shared table has an SDL key, and the host's own keys mean what the help says.
TEST(WindowKeys, EverySharedKeyHasAnSdlKey) {
  for (const auto& binding : host::input::KeyBindings()) {
    bool isFound = false;
    // SDL's codes for keys that make a character are that character's ASCII code, so this range
    // finds letters, digits, Return, Escape and the like.
    for (SDL_Keycode sdl = 0; sdl < 128 && !isFound; ++sdl) {
      isFound = host::window::KeyFromSdl(sdl) == binding.key;
    }
    // Keys without a character have codes far above 127 and must be listed by hand. A new binding
    // for such a key needs its SDL code here too, or the test fails.
    for (const SDL_Keycode sdl :
         {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_KP_ENTER, SDLK_F11, SDLK_F12}) {
      isFound = isFound || host::window::KeyFromSdl(sdl) == binding.key;
    }
    EXPECT_TRUE(isFound) << static_cast<int>(binding.key);
  }
  using host::input::HostAction;
  // The second argument says whether Alt is held. Return goes full screen only with it; F11 does
  // so without.
  EXPECT_EQ(host::input::MeaningOfKey(host::window::KeyFromSdl(SDLK_F11), false).action, HostAction::Fullscreen);
  EXPECT_EQ(host::input::MeaningOfKey(host::window::KeyFromSdl(SDLK_RETURN), true).action, HostAction::Fullscreen);
  EXPECT_EQ(host::input::MeaningOfKey(host::window::KeyFromSdl(SDLK_RETURN), false).action, HostAction::None);
  EXPECT_EQ(host::input::MeaningOfKey(host::window::KeyFromSdl(SDLK_F12), false).action, HostAction::Screenshot);
  EXPECT_EQ(host::input::MeaningOfKey(host::window::KeyFromSdl(SDLK_m), false).action, HostAction::Mute);
  // Alt with a game key is still the game key (Alt held by chance while playing).
  EXPECT_EQ(host::input::MeaningOfKey(host::window::KeyFromSdl(SDLK_ESCAPE), true).buttons,
            static_cast<uint32_t>(WPAD_BUTTON_HOME));
}

// The same B button sits on the pad's right trigger, so shooting is the trigger finger's job on
// either device.
TEST(MouseMap, LeftIsTheTriggerRightIsA) {
  EXPECT_EQ(host::window::ButtonsForMouse(SDL_BUTTON_LEFT), static_cast<uint32_t>(WPAD_BUTTON_B));
  EXPECT_EQ(host::window::ButtonsForMouse(SDL_BUTTON_RIGHT), static_cast<uint32_t>(WPAD_BUTTON_A));
  EXPECT_EQ(host::window::ButtonsForMouse(SDL_BUTTON_MIDDLE), 0u);
}

// One pad button and the full masks expected for it, with a Nunchuk and with a Classic Controller
// as the attachment.
struct PadCase {
  SDL_GameControllerButton button;
  uint32_t withNunchuk;
  uint32_t withClassic;
};

class PadMapTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadMapTest, DefaultPadButton) {
  EXPECT_EQ(host::window::ButtonsForPad(GetParam().button, false), GetParam().withNunchuk);
  EXPECT_EQ(host::window::ButtonsForPad(GetParam().button, true), GetParam().withClassic);
}

// With the Classic Controller the cross moves over to that controller's bits alone, while Start,
// Guide and Back carry its bit next to the remote's. A, B, X and Y give the remote's buttons
// either way.
INSTANTIATE_TEST_SUITE_P(
    Defaults, PadMapTest,
    ::testing::Values(
        PadCase{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_NUNCHUK_BUTTON_C, WPAD_CLASSIC_BUTTON_FULL_L},
        PadCase{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WPAD_NUNCHUK_BUTTON_Z, WPAD_CLASSIC_BUTTON_FULL_R},
        // The remote's HOME and PLUS stay: the home menu and the target games read only them.
        PadCase{SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_HOME, WPAD_BUTTON_HOME | WPAD_CLASSIC_BUTTON_HOME},
        PadCase{SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME, WPAD_BUTTON_HOME | WPAD_CLASSIC_BUTTON_HOME},
        PadCase{SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_PLUS, WPAD_BUTTON_PLUS | WPAD_CLASSIC_BUTTON_PLUS},
        PadCase{SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B, WPAD_BUTTON_B},
        PadCase{SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1, WPAD_BUTTON_1},
        PadCase{SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2, WPAD_BUTTON_2},
        PadCase{SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT, WPAD_CLASSIC_BUTTON_LEFT},
        PadCase{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT, WPAD_CLASSIC_BUTTON_RIGHT},
        PadCase{SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP, WPAD_CLASSIC_BUTTON_UP},
        PadCase{SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN, WPAD_CLASSIC_BUTTON_DOWN},
        PadCase{SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A, WPAD_BUTTON_A},
        PadCase{SDL_CONTROLLER_BUTTON_LEFTSTICK, 0u, 0u}));

// Axes run from -1 to 1 with y growing downwards, as SDL reports them, so up is y = -1 and has
// angle 0.
struct StickCase {
  float x, y;
  float angle, magnitude;
};

class StickTest : public ::testing::TestWithParam<StickCase> {};

// The Nunchuk's angle runs clockwise from up; the ship steers on 45..135 (right)
// and 225..315 (left) at magnitude 0.9 or more.
TEST_P(StickTest, AxesBecomeNunchukStick) {
  // The tolerance takes up float rounding in the angle and the length. For x = 1, y = 0 the result
  // is 90 degrees at magnitude 1.
  const auto s = host::window::StickFromAxes(GetParam().x, GetParam().y);
  EXPECT_NEAR(s.angle, GetParam().angle, 1e-3);
  EXPECT_NEAR(s.magnitude, GetParam().magnitude, 1e-3);
}

// A push of 0.1 on both axes is about 0.14 long and gives magnitude 0, with the angle at 0 too.
// Beyond the dead zone the magnitude is rescaled, not passed on: 0.6 becomes 0.5, as a straight
// stretch from 0.2 to 1 gives with (0.6 - 0.2) / (1 - 0.2), and a full push stays 1.
INSTANTIATE_TEST_SUITE_P(Directions, StickTest,
                         ::testing::Values(StickCase{0.0f, -1.0f, 0.0f, 1.0f}, StickCase{1.0f, 0.0f, 90.0f, 1.0f},
                                           StickCase{0.0f, 1.0f, 180.0f, 1.0f}, StickCase{-1.0f, 0.0f, 270.0f, 1.0f},
                                           StickCase{0.1f, 0.1f, 0.0f, 0.0f}, // dead zone
                                           StickCase{0.6f, 0.0f, 90.0f, 0.5f}));

} // namespace
