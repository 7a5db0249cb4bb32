// Every screenshot goes through one saver: a script's shots headless and over
// a window (the scripted backend the entry puts around it) make the folders
// they need, are never written through a link, and record a picture that cannot
// be written while the game goes on.
#include "backends/headless/headless.h"
#include "host/backend.h"
#include "host/png.h"
#include "host/screenshot.h"
#include "input/script.h"
#include "input/scripted.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stands for a window: shows nothing, reads no input.
class QuietBackend final : public host::Backend {
public:
  void PollInput(uint64_t) override {}
  void Present(const uint8_t*, int, int, uint64_t) override {}
};

// A backend that plays `script` and saves its shots into `folder`, and its
// record of the shots saved and of those that could not be written.
struct ShotTaker {
  std::unique_ptr<host::Backend> backend;
  std::function<std::vector<std::string>()> saved, failed;
};

ShotTaker Headless(host::Script script, const std::string& folder) {
  auto headless = std::make_unique<host::HeadlessBackend>();
  headless->SetScript(std::move(script));
  headless->SetScreenshotDir(folder);
  host::HeadlessBackend* raw = headless.get();
  return {std::move(headless), [raw] { return raw->ShotsSaved(); }, [raw] { return raw->ShotsFailed(); }};
}

ShotTaker OverAWindow(host::Script script, const std::string& folder) {
  auto scripted = std::make_unique<host::ScriptedBackend>(std::make_unique<QuietBackend>(), std::move(script), folder,
                                                          std::nullopt);
  host::ScriptedBackend* raw = scripted.get();
  return {std::move(scripted), [raw] { return raw->Shots().Saved(); }, [raw] { return raw->Shots().Failed(); }};
}

struct Kind {
  const char* name;
  ShotTaker (*make)(host::Script, const std::string&);
};

class ScriptShots : public ::testing::TestWithParam<Kind> {
protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("screenshot_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "plain.txt") << "a file where a folder should be";
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_P(ScriptShots, MakeTheirFoldersAndRecordWhatCannotBeWritten) {
  // In the screenshot folder: a file where a folder should be, a link to a folder
  // outside it and a link to a player's picture outside it.
  const fs::path shots = dir / "shots";
  const fs::path outside = dir / "outside";
  fs::create_directories(shots);
  fs::create_directories(outside);
  std::ofstream(shots / "plain.txt") << "a file where a folder should be";
  std::ofstream(outside / "photo.png") << "the player's own picture";
  fs::create_directory_symlink(outside, shots / "elsewhere");
  fs::create_symlink(outside / "photo.png", shots / "photo.png");
  const host::ParsedScript parsed = host::ParseScript(
      "1 shot deep/er/one.png\n2 shot elsewhere/new.png\n2 shot photo.png\n3 shot plain.txt/x.png\n4 shot after.png\n");
  ASSERT_TRUE(parsed.IsValid()) << parsed.error;
  ShotTaker taker = GetParam().make(parsed.script, shots.string());
  std::vector<uint8_t> rgba(8 * 4 * 4);
  for (uint64_t frame = 0; frame < 5; ++frame) {
    std::fill(rgba.begin(), rgba.end(), static_cast<uint8_t>(10 + frame));
    taker.backend->PollInput(frame);
    taker.backend->Present(rgba.data(), 8, 4, frame);
  }
  const struct {
    fs::path path;
    uint8_t red; // the frame's own picture
  } saved[] = {{shots / "deep" / "er" / "one.png", 11}, {shots / "after.png", 14}};
  for (const auto& shot : saved) {
    host::Picture picture;
    ASSERT_TRUE(host::ReadPng(shot.path.string(), picture)) << shot.path;
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.rgba[0], shot.red) << shot.path;
  }
  EXPECT_EQ(taker.saved(), (std::vector<std::string>{saved[0].path.string(), saved[1].path.string()}));
  EXPECT_EQ(taker.failed(),
            (std::vector<std::string>{(shots / "elsewhere" / "new.png").string(), (shots / "photo.png").string(),
                                      (shots / "plain.txt" / "x.png").string()}));
  // Nothing was written through the links.
  EXPECT_FALSE(fs::exists(outside / "new.png"));
  std::ifstream photo(outside / "photo.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(photo), {}), "the player's own picture");
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptShots,
                         ::testing::Values(Kind{"Headless", Headless}, Kind{"OverAWindow", OverAWindow}),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

// The saver alone: why a write failed comes back for the player's message.
TEST(ShotSaver, SaysWhyAPictureCannotBeWritten) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("shot_saver_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "a-folder.png");
  host::Picture picture;
  picture.width = 2;
  picture.height = 2;
  picture.rgba.assign(16, 200);
  host::ShotSaver saver(dir.string());
  std::string path, why;
  EXPECT_FALSE(saver.Save("a-folder.png", picture, path, why));
  EXPECT_EQ(path, (dir / "a-folder.png").string());
  EXPECT_FALSE(why.empty());
  // A folder on the way that cannot be made is named, with the reason.
  std::ofstream(dir / "a-file").put('x');
  EXPECT_FALSE(saver.Save("a-file/in/the/way.png", picture, path, why));
  EXPECT_EQ(why.rfind("cannot make the folder " + (dir / "a-file" / "in" / "the").string() + ": ", 0), 0u) << why;
  EXPECT_TRUE(saver.Save("made/on/the/way.png", picture, path, why)) << why;
  EXPECT_EQ(path, (dir / "made" / "on" / "the" / "way.png").string());
  EXPECT_TRUE(fs::is_regular_file(path));
  fs::remove_all(dir);
}

} // namespace
