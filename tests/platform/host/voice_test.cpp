// The host's voices: what the sound log says and when, the level that volume
// and mute give an output, and sound logs that cannot be written.
#include "host/backend.h"
#include "host/voice.h"
#include "sound.h"

#include <gccore.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keeps each call in the order it came, so a test can compare whole sequences. Levels are
// appended, not overwritten, which lets a test count how often the host sent one.
class RecordingOutput final : public host::VoiceOutput {
public:
  void Start(const host::VoiceSound& sound) override { started.push_back(sound.name); }
  void SetLevel(float level) override { levels.push_back(level); }
  std::vector<std::string> started;
  std::vector<float> levels;
};

class VoiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the folder's name keeps test programs that run at the same time out of
    // each other's files.
    dir_ = fs::temp_directory_path() / ("plinkhaven-voice-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Volume and mute are the host's state, not the fixture's, so they are set here too and a test
    // does not depend on what ran before it in the process.
    host::SetSoundVolume(host::kDefaultVolume);
    host::SetMuted(false);
  }
  void TearDown() override {
    host::SetVoiceOutput(nullptr);
    // The log is closed before remove_all deletes the folder that holds it.
    host::CloseSoundLog();
    host::SetSoundVolume(host::kDefaultVolume);
    host::SetMuted(false);
    fs::remove_all(dir_);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Presents one frame, as the game's flush does.
  static void PresentFrame() { VIDEO_WaitVSync(); }
  fs::path dir_;
};

TEST_F(VoiceTest, TheLogNamesEachSoundWithTheFrameBeingMade) {
  VIDEO_Init();
  VIDEO_SetBlack(false);
  // The fixture does not reset the frame count, so the expected lines are built from the count
  // found here, not from 0.
  const uint64_t first = host::FramesPresented();
  std::string error;
  ASSERT_TRUE(host::OpenSoundLog((dir_ / "log").string(), error)) << error;
  RecordingOutput output;
  host::SetVoiceOutput(&output);
  PlaySound(SoundShot);
  PlaySound(SoundHit);
  PresentFrame();
  PresentFrame();
  // Heard or not, a sound played is logged.
  host::SetMuted(true);
  PlaySound(SoundMiss);
  // Lines are on disk at once, before the log is closed (the program may leave with exit()).
  const std::string expected =
      std::to_string(first) + " shot\n" + std::to_string(first) + " hit\n" + std::to_string(first + 2) + " miss\n";
  // If `first` were 5, the file would read "5 shot", "5 hit", "7 miss": two frames are presented
  // before the last sound.
  EXPECT_EQ(Read(dir_ / "log"), expected);
  EXPECT_EQ(output.started, (std::vector<std::string>{"shot", "hit", "miss"}));
  host::CloseSoundLog();
  PlaySound(SoundHit);
  EXPECT_EQ(Read(dir_ / "log"), expected);
}

TEST_F(VoiceTest, VolumeAndMuteGiveTheOutputItsLevel) {
  RecordingOutput output;
  host::SetVoiceOutput(&output);
  // Attaching an output sends it the current level at once, before any change of volume.
  ASSERT_EQ(output.levels.size(), 1u);
  EXPECT_FLOAT_EQ(output.levels.back(), 0.8f) << "the default volume is 80";
  struct Step {
    const char* what;
    void (*act)();
    float level;
  };
  // The order matters, as each step starts from the state the last one left: 30 set while muted
  // still gives 0, and only the next toggle brings out 0.3.
  const Step steps[] = {
      {"volume 50", [] { host::SetSoundVolume(50); }, 0.5f},
      {"muted", [] { host::ToggleMute(); }, 0.0f},
      {"volume changed while muted", [] { host::SetSoundVolume(30); }, 0.0f},
      {"unmuted: the new volume", [] { host::ToggleMute(); }, 0.3f},
      {"above 100 is 100", [] { host::SetSoundVolume(250); }, 1.0f},
      {"below 0 is 0", [] { host::SetSoundVolume(-5); }, 0.0f},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_FLOAT_EQ(output.levels.back(), step.level) << step.what;
    EXPECT_FLOAT_EQ(host::SoundLevel(), step.level) << step.what;
  }
  // The -5 was stored as 0; the limit applies to the volume itself and not only to the level
  // derived from it.
  EXPECT_EQ(host::SoundVolume(), 0);
}

TEST_F(VoiceTest, ALogThatCannotBeOpenedIsAnErrorAndNeverBlocks) {
  // Nothing reads this FIFO, and a plain blocking open for writing would wait for a reader and
  // hang the test.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fifo, dir_, dir_ / "missing" / "log"}) {
    std::string error;
    EXPECT_FALSE(host::OpenSoundLog(path.string(), error)) << path;
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
  // Nothing half-open is left behind: sounds still play.
  RecordingOutput output;
  host::SetVoiceOutput(&output);
  PlaySound(SoundHit);
  EXPECT_EQ(output.started.size(), 1u);
}

TEST_F(VoiceTest, ALogThatFailsToWriteIsReportedOnceAndTheSoundsPlayOn) {
  // /dev/full opens normally and fails each write with "no space left", so the open succeeds and
  // the error first shows when a sound is logged.
  if (!fs::exists("/dev/full")) {
    GTEST_FAIL() << "no /dev/full";
  }
  std::string error;
  ASSERT_TRUE(host::OpenSoundLog("/dev/full", error)) << error;
  RecordingOutput output;
  host::SetVoiceOutput(&output);
  testing::internal::CaptureStderr();
  PlaySound(SoundHit);
  PlaySound(SoundMiss);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("/dev/full"), std::string::npos) << said;
  // The first newline must be the last character, so two failed writes give one line. On empty
  // text both sides would be npos; the check before this one rules that out.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_EQ(output.started, (std::vector<std::string>{"hit", "miss"}));
}

} // namespace
