// Test support for the game shell and target modes; see game_fixture.h.
#include "game_fixture.h"
#include "host/backend.h"
#include "host/card.h"
#include "host/png.h"
#include "host/remotes.h"
#include "solid_picture.h"

#include <fat.h>
#include <wiiuse/wpad.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace gametest {
namespace {

// Narrows the int channels of Rgb to bytes. The call needs its leading ::, because this function
// hides the global one of the same name.
void WriteSolid(const std::string& path, int w, int h, Rgb c) {
  ::WriteSolid(path, w, h, static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
}

} // namespace

wsp::GameWindow* GameTest::gwd = nullptr;
std::string GameTest::card;

namespace {

// The temporary folder of this process's card, removed when the process ends;
// a death test's child that ends through exit() leaves it to its parent.
std::string cardRoot;
// A forked child inherits both this id and the exit handler, but its own getpid() differs, which
// is how RemoveCardRoot tells it from the parent.
pid_t cardOwner = 0;

void RemoveCardRoot() {
  if (getpid() != cardOwner) {
    return;
  }
  std::error_code error;
  std::filesystem::remove_all(cardRoot, error);
}

} // namespace

std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "plinkhaven-game-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards; the returned pointer serves only for the check.
  const char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return pattern;
}

void WriteFixturePictures(const std::string& cardFolder) {
  const std::string data = cardFolder + "/apps/Plinkhaven/data/";
  std::filesystem::create_directories(data);
  // The shades differ by 5 in green and blue, so a pixel's colour tells which crosshair was drawn.
  const Rgb crosshairs[5] = {{0, 255, 255}, {0, 250, 250}, {0, 245, 245}, {0, 240, 240}, {0, 235, 235}};
  for (int i = 0; i < 4; i++) {
    WriteSolid(data + "crosshair" + std::to_string(i + 1) + ".png", kCrosshairSize, kCrosshairSize, crosshairs[i]);
  }
  WriteSolid(data + "crosshair5.png", kLargeCrosshairSize, kLargeCrosshairSize, crosshairs[4]);
  // Two 80 x 80 frames of slightly different red.
  host::Picture t;
  t.width = 160;
  t.height = 80;
  // Filling with 255 also sets every alpha byte; the loop below writes only red, green and blue.
  t.rgba.assign(160 * 80 * 4, 255);
  for (int py = 0; py < 80; py++) {
    for (int px = 0; px < 160; px++) {
      uint8_t* q = &t.rgba[(py * 160 + px) * 4];
      q[0] = px < 80 ? 255 : 200;
      q[1] = 0;
      q[2] = 0;
    }
  }
  ASSERT_TRUE(host::WritePng(data + "target.png", t, true));
  WriteSolid(data + "target2.png", 80, 80, {150, 0, 0});
  WriteSolid(data + "bullet.png", 16, 16, kBullet);
  WriteSolid(data + "background1.png", 640, 480, kBackground1);
  WriteSolid(data + "background2.png", 640, 480, {0, 0, 200});
  WriteSolid(data + "background3.png", 640, 480, {200, 200, 0});
  WriteSolid(data + "button.png", kButtonWidth, kButtonHeight, {128, 128, 128});
  WriteSolid(data + "button2.png", kButtonWidth, kButtonHeight, {200, 128, 128});
  WriteSolid(data + "arrow.png", kArrowSize, kArrowSize, {255, 128, 0});
  WriteSolid(data + "mbackground.png", 640, 480, kMenuBackground);
  WriteSolid(data + "start.png", kStartWidth, kStartHeight, {255, 255, 255});
}

Rgb PixelAt(const host::Picture& picture, float x, float y) {
  // The visible picture spans drawing x 0 ... 639 and y -37 ... 510.
  const int col = static_cast<int>(x * picture.width / 639.0f);
  const int line = static_cast<int>((y + 37.0f) * picture.height / 547.0f);
  if (col < 0 || col >= picture.width || line < 0 || line >= picture.height) {
    // A miss fails the test without stopping it, and the caller gets black.
    ADD_FAILURE() << "pixel outside the picture: " << x << ", " << y;
    return {};
  }
  const uint8_t* q = &picture.rgba[(static_cast<size_t>(line) * picture.width + col) * 4];
  return {q[0], q[1], q[2]};
}

void Point(host::InputState& in, float px, float py) {
  in.remote[0].x = px;
  in.remote[0].y = py;
}

void GameTest::PrepareCard() {
  // The card folder is shared by the whole process: a path already set means the pictures and the
  // exit handler are in place.
  if (!card.empty()) {
    return;
  }
  const std::string root = MakeTempFolder();
  cardRoot = root;
  cardOwner = getpid();
  std::atexit(RemoveCardRoot);
  // The card and the empty shipped folder lie side by side under one root, so a single removal
  // clears both.
  card = root + "/card";
  WriteFixturePictures(card);
  // No shipped pictures: every picture comes from the fixture card.
  std::filesystem::create_directories(root + "/shipped");
  host::SetShippedDataFolder(root + "/shipped");
  host::SetCardFolder(card);
}

void GameTest::SetUpTestSuite() {
  // GoogleTest calls this for each suite built on the fixture; the window from the first call
  // marks the start-up as done.
  if (gwd != nullptr) {
    return;
  }
  PrepareCard();
  fatInitDefault();
  gwd = new wsp::GameWindow();
  gwd->InitVideo();
  WPAD_Init();
  LoadPictures();
  CreateSprites();
}

// The globals outlive a test, so everything listed here is set again, whatever the previous test
// left. Not all start values are zero: health is 3 and backgroundchoice 4, for example.
void GameTest::SetUp() {
  mode = 1;
  trans = 0;
  backgroundchoice = 4;
  anim = 1;
  rumble = 1;
  timechoice = 0;
  maxtime = 0;
  quit = 0;
  health = 3;
  score = 0;
  timeing = 0;
  rumblecounter = 0;
  for (int i = 0; i < 5; i++) {
    x[i] = y[i] = dir[i] = tspeed[i] = animdir[i] = counter[i] = 0;
    talive[i] = false;
  }
  for (int& h : hscores) {
    h = 0;
  }
  host::ResetInput();
  host::ResetRemotes();
  WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);
  // The next line destroys the backend of an earlier SetUp in the same test, so the host must let
  // go of it first.
  host::SetBackend(nullptr);
  ownBackend = std::make_unique<host::HeadlessBackend>();
  backendPtr = ownBackend.get();
  host::SetBackend(backendPtr);
  // The host's frame count runs on from test to test, so frames of this test are counted from
  // here.
  base = host::FramesPresented();
  // Scores saved by an earlier test would otherwise still be on the shared card.
  std::filesystem::remove(ScoresPath());
  std::filesystem::remove(ScoresPath() + ".tmp");
}

void GameTest::TearDown() {
  // The backend dies with the fixture object after this, so the host must not keep its pointer.
  host::SetBackend(nullptr);
  host::ClearWriteFailures();
}

void GameTest::Drive(std::function<void(int f, host::InputState& in)> input) {
  // The callback outlives this call, so it holds copies of start and input. With 120 frames
  // presented so far, frame 123 reaches input as f = 3.
  const uint64_t start = host::FramesPresented();
  Backend().OnFrame(
      [start, input](uint64_t frame, host::InputState& in) { input(static_cast<int>(frame - start), in); });
}

int GameTest::FramesSinceStart() const {
  return static_cast<int>(host::FramesPresented() - base);
}

void GameTest::ReadyForTargetGame() {
  Aim->SetImage(crosshair1, 0, 0);
  Aim->SetTransparency(255);
  Background->SetTransparency(0);
  for (int i = 0; i < 5; i++) {
    // 80 x 80 is one frame of the 160 x 80 target picture.
    Target[i]->SetImage(target, 80, 80);
  }
}

std::string GameTest::ScoresPath() const {
  return card + "/apps/Plinkhaven/data/scores.highscores";
}

} // namespace gametest
