// The window's sound path in a real X server (Xvfb) with SDL's `disk` audio
// driver, which writes what would reach the speakers to a file: a scripted
// menu step is heard there, sample for sample, at the volume asked for; muted,
// the same run writes silence; without an audio device the game says so in one
// line and plays on. Without Xvfb (scripts/test installs it) the test fails and says so.
#include "files.h"
#include "solid_picture.h"
#include "sound.h"
#include "x_server.h"

#include "host/backend.h"
#include "host/png.h"
#include "host/voice.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PLINKHAVEN_BINARY_DIR "/plinkhaven";
// The SDL audio buffer the window asks for: voices start at its edges.
constexpr size_t kBufferSamples = 256;

std::vector<int16_t> ReadSamples(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// Where `sound` starts in `stream` at a buffer's edge, or -1.
long FindAtBufferEdge(const std::vector<int16_t>& stream, const std::vector<int16_t>& sound) {
  for (size_t at = 0; at + sound.size() <= stream.size(); at += kBufferSamples) {
    if (std::equal(sound.begin(), sound.end(), stream.begin() + static_cast<long>(at))) {
      return static_cast<long>(at);
    }
  }
  return -1;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WindowSoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
      GTEST_FAIL() << "Xvfb is not installed (scripts/test installs it)";
    }
    dir_ = fs::temp_directory_path() / ("plinkhaven-window-sound-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "sd");
    xserver_ = test_support::StartXServer(800, 600, (dir_ / "xvfb.log").string());
    ASSERT_TRUE(xserver_.IsRunning()) << "Xvfb did not start; it said:\n" << ReadText(dir_ / "xvfb.log");
    // Pictures of known sizes lay the menu out: row 0's right arrow is centred at (480, 110).
    const fs::path data = dir_ / "sd/apps/Plinkhaven/data";
    fs::create_directories(data);
    WriteSolid(data / "button.png", 200, 40, 200, 200, 200);
    WriteSolid(data / "arrow.png", 40, 40, 200, 200, 200);
    WriteSolid(data / "start.png", 120, 40, 200, 200, 200);
    WriteSolid(data / "crosshair1.png", 16, 16, 200, 200, 200);
    // Step row 0's setting at frame 30 (a menu-step); the window sets the pointer from the
    // mouse at every frame, so the script points in the very frame of the press.
    std::ofstream(dir_ / "input.script") << "30 point 480 110\n30 tap B\n";
  }
  void TearDown() override {
    test_support::StopXServer(xserver_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the windowed program on the script for 90 frames with `driver` and
  // `extra` options; returns its exit status. Audio goes to audio.raw.
  int Run(const std::string& driver, const std::string& extra) {
    fs::remove(dir_ / "audio.raw");
    fs::remove(dir_ / "sounds");
    const std::string command = "env DISPLAY=" + xserver_.display + " SDL_AUDIODRIVER=" + driver +
                                " SDL_DISKAUDIOFILE='" + (dir_ / "audio.raw").string() + "' timeout 120 '" + kProgram +
                                "' --sd '" + (dir_ / "sd").string() + "' --scale 1 --seed 3 --frames 90 --script '" +
                                (dir_ / "input.script").string() + "' --sound-log '" + (dir_ / "sounds").string() +
                                "' " + extra + " 2>'" + (dir_ / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What the program said on stderr, without SDL's own notes about the disk driver.
  std::vector<std::string> ProgramLines() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "stderr.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("plinkhaven:", 0) == 0) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  fs::path dir_;
  test_support::XServer xserver_;
};

std::vector<int16_t> Scaled(SoundId id, float level) {
  std::vector<int16_t> samples(SoundSamples(id), SoundSamples(id) + SoundLength(id));
  for (int16_t& s : samples) {
    s = static_cast<int16_t>(std::round(static_cast<float>(s) * level));
  }
  return samples;
}

TEST_F(WindowSoundTest, AMenuStepReachesTheAudioDeviceAtTheVolumeAsked) {
  struct Case {
    const char* extra;
    float level;
  } const cases[] = {{"--volume 100", 1.0f}, {"", 0.8f}, {"--volume 35", 0.35f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    ASSERT_EQ(Run("disk", c.extra), 0) << ReadFile(dir_ / "stderr.txt");
    EXPECT_EQ(ReadFile(dir_ / "sounds"), "30 menu-step\n");
    EXPECT_TRUE(ProgramLines().empty()) << ReadFile(dir_ / "stderr.txt");
    const std::vector<int16_t> heard = ReadSamples(dir_ / "audio.raw");
    // 90 frames are 1.5 s: the device ran the whole time.
    EXPECT_GT(heard.size(), static_cast<size_t>(host::kVoiceRate));
    const long at = FindAtBufferEdge(heard, Scaled(SoundMenuStep, c.level));
    ASSERT_GE(at, 0) << "the menu step's samples never reached the device";
    // Nothing else was played: silence around it.
    const auto end = heard.begin() + at + static_cast<long>(SoundLength(SoundMenuStep));
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + at, [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::all_of(end, heard.end(), [](int16_t s) { return s == 0; }));
  }
}

TEST_F(WindowSoundTest, MutedTheDeviceGetsSilenceButTheLogStillSaysWhatPlayed) {
  ASSERT_EQ(Run("disk", "--mute"), 0) << ReadFile(dir_ / "stderr.txt");
  EXPECT_EQ(ReadFile(dir_ / "sounds"), "30 menu-step\n");
  const std::vector<int16_t> heard = ReadSamples(dir_ / "audio.raw");
  EXPECT_GT(heard.size(), static_cast<size_t>(host::kVoiceRate));
  EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(WindowSoundTest, WithoutAnAudioDeviceTheGameSaysSoOnceAndPlaysOn) {
  ASSERT_EQ(Run("no-such-driver", ""), 0) << ReadFile(dir_ / "stderr.txt");
  const std::vector<std::string> said = ProgramLines();
  ASSERT_EQ(said.size(), 1u) << ReadFile(dir_ / "stderr.txt");
  const std::string all = ReadFile(dir_ / "stderr.txt");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << "one line and nothing else: " << all;
  EXPECT_NE(said[0].find("no sound"), std::string::npos) << said[0];
  EXPECT_EQ(ReadFile(dir_ / "sounds"), "30 menu-step\n");
  EXPECT_FALSE(fs::exists(dir_ / "audio.raw"));
}

} // namespace
