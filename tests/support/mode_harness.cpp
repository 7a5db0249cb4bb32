// Test support for the alley and space modes; see mode_harness.h.
#include "mode_harness.h"
#include "host/backend.h"
#include "host/card.h"
#include "host/png.h"
#include "host/remotes.h"
#include "solid_picture.h"

#include <fat.h>
#include <wiiuse/wpad.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace modestest {
namespace {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

void WriteSolid(const std::string& path, int w, int h, Rgb c) {
  ::WriteSolid(path, w, h, c.r, c.g, c.b);
}

// A failed load is reported but the image is still returned, so the set-up goes on. The path is
// relative to the card, so the card folder must be set and fatInitDefault called first.
wsp::Image* LoadFromCard(const std::string& name) {
  auto* image = new wsp::Image();
  const std::string path = "/apps/Plinkhaven/data/" + name;
  EXPECT_EQ(image->LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_NONE) << name;
  return image;
}

// The stage's temporary folder, removed when the test program ends; a death
// test's child that ends through exit() leaves it to its parent.
std::string stageFolder;
// The process that made the folder. A forked child inherits the exit handler but has another id,
// so it removes nothing.
pid_t stageOwner = 0;

void RemoveStageFolder() {
  if (getpid() == stageOwner && !stageFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(stageFolder, ignored);
  }
}

// The order matters: the pictures are written first, then the host is pointed at the folders, then
// the video and remotes start, and only then are images loaded and given to sprites.
Stage MakeStage() {
  Stage stage;
  std::string pattern = (std::filesystem::temp_directory_path() / "plinkhaven-modes-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temporary folder";
  } else {
    stageFolder = pattern;
    stageOwner = getpid();
    std::atexit(RemoveStageFolder);
  }
  stage.card = pattern + "/card";
  const std::string data = stage.card + "/apps/Plinkhaven/data/";
  std::filesystem::create_directories(data);
  // No shipped pictures: every picture comes from this card.
  std::filesystem::create_directories(pattern + "/shipped");

  // Each kind has three shades of its colour, so a pixel tells both good from bad and which of the
  // three pictures was drawn.
  const Rgb goods[3] = {{0, 255, 0}, {0, 220, 0}, {0, 190, 0}};
  const Rgb bads[3] = {{255, 0, 0}, {220, 0, 0}, {190, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    WriteSolid(data + "good" + std::to_string(i + 1) + ".png", kCutOutWidth, kCutOutHeight, goods[i]);
    WriteSolid(data + "bad" + std::to_string(i + 1) + ".png", kCutOutWidth, kCutOutHeight, bads[i]);
  }
  WriteSolid(data + "ship.png", kShipWidth, kShipHeight, {200, 200, 255});
  WriteSolid(data + "shot.png", 16, 12, {255, 255, 0}); // four 4 x 12 frames
  WriteSolid(data + "eship.png", kEShipSize, kEShipSize, {255, 0, 255});
  WriteSolid(data + "eshot.png", 4, 12, {255, 128, 0});
  WriteSolid(data + "test_aim.png", kAimSize, kAimSize, {255, 255, 255});
  WriteSolid(data + "test_wideaim.png", kWideAimWidth, kWideAimHeight, {250, 250, 250});
  WriteSolid(data + "test_icon.png", 16, 16, {255, 0, 255});

  host::SetShippedDataFolder(pattern + "/shipped");
  host::SetCardFolder(stage.card);
  fatInitDefault();
  stage.gwd = new wsp::GameWindow();
  stage.gwd->InitVideo();
  WPAD_Init();

  stage.aimImage = LoadFromCard("test_aim.png");
  stage.wideAimImage = LoadFromCard("test_wideaim.png");
  stage.iconImage = LoadFromCard("test_icon.png");
  stage.aim = new wsp::Sprite();
  stage.aim->SetImage(stage.aimImage, 0, 0);
  stage.health = new wsp::Sprite();
  stage.health->SetImage(stage.iconImage, 0, 0);
  stage.background = new wsp::Sprite();
  return stage;
}

} // namespace

Stage& TheStage() {
  // A local static is built on the first call only, so the window and pictures are made once
  // however many games are run.
  static Stage stage = MakeStage();
  return stage;
}

void Point(host::InputState& in, float x, float y) {
  in.remote[0].x = x;
  in.remote[0].y = y;
}

void Tap(host::InputState& in, uint32_t buttons) {
  // Adds to the buttons already set, so several taps in one frame combine.
  in.remote[0].pressed |= buttons;
}

// Each run resets the remotes, attaches its own backend, plays to the end and then collects the
// result. play blocks until the game returns, so input can act only through the backend's
// callback.
GameRun RunGame(const std::function<int()>& play, const FrameInput& input, int frameBudget) {
  TheStage();
  host::ResetInput();
  host::ResetRemotes();
  WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);

  GameRun run;
  // The backend and the callback's captured references are local to this run, so the host must be
  // detached before the function returns.
  host::HeadlessBackend backend;
  // The host's frame count spans all runs; subtracting this makes the game's first frame 0.
  const uint64_t base = host::FramesPresented();
  backend.OnFrame([&](uint64_t frame, host::InputState& in) {
    const int gameFrame = static_cast<int>(frame - base);
    // With a budget of 5000, frames 0 to 5000 still reach input. From 5001 on input is no longer
    // asked and PLUS is pressed in every frame until the game ends.
    if (gameFrame > frameBudget) {
      run.wasForcedToEnd = true;
      Tap(in, WPAD_BUTTON_PLUS);
      return;
    }
    input(gameFrame, in);
  });
  host::SetBackend(&backend);
  run.result = play();
  run.framesPresented = static_cast<int>(host::FramesPresented() - base);
  for (host::RumbleChange change : backend.RumbleLog()) {
    // change is a copy, so the backend's log stays as it was. With base 300, a rumble logged at
    // frame 342 is stored as 42.
    change.frame -= base;
    run.rumbles.push_back(change);
  }
  host::SetBackend(nullptr);
  EXPECT_FALSE(run.wasForcedToEnd) << "the game did not end within " << frameBudget << " frames";
  return run;
}

} // namespace modestest
