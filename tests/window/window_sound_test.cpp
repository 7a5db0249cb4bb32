// The window's sound path in a real X server (Xvfb) with SDL's `disk` audio
// driver, which writes what would reach the speakers to a file: a scripted
// menu step is heard there, sample for sample, at the volume asked for; muted,
// the same run writes silence; without an audio device the game says so in one
// line and plays on. Skipped, with the reason, when Xvfb is missing.
#include "sound.h"

#include "host/host.h"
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

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteSolid(const fs::path& path, int w, int h) {
  host::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
  ASSERT_TRUE(host::WritePng(path.string(), p, true)) << path;
}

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
      GTEST_SKIP() << "Xvfb is not installed (scripts/test installs it)";
    }
    dir_ = fs::temp_directory_path() / ("plinkhaven-window-sound-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "sd");
    if (!StartX()) {
      // The machine's X server, not the game: seen now and then on a busy machine
      // ("Cannot write display number"); the message says what Xvfb said.
      GTEST_SKIP() << "Xvfb did not start; it said:\n" << ReadText(dir_ / "xvfb.log");
    }
    // Pictures of known sizes lay the menu out: row 0's right arrow is centred at (480, 110).
    const fs::path data = dir_ / "sd/apps/Plinkhaven/data";
    fs::create_directories(data);
    WriteSolid(data / "button.png", 200, 40);
    WriteSolid(data / "arrow.png", 40, 40);
    WriteSolid(data / "start.png", 120, 40);
    WriteSolid(data / "crosshair1.png", 16, 16);
    // Step row 0's setting at frame 30 (a menu-step); the window sets the pointer from the
    // mouse at every frame, so the script points in the very frame of the press.
    std::ofstream(dir_ / "input.script") << "30 point 480 110\n30 tap B\n";
  }
  // Starts Xvfb on a free display; false when it does not come up. Two servers
  // starting at once may both name the same display, and one then ends: a
  // server still running a moment after naming its display keeps it.
  bool StartX() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (StartXOnce()) {
        usleep(300 * 1000);
        if (waitpid(xserver_, nullptr, WNOHANG) == 0) {
          return true;
        }
      }
      xserver_ = -1;
    }
    return false;
  }
  bool StartXOnce() {
    int fds[2];
    if (pipe(fds) != 0) {
      return false;
    }
    xserver_ = fork();
    if (xserver_ == 0) {
      close(fds[0]);
      // Kept for the failure's message.
      std::FILE* err = std::freopen((dir_ / "xvfb.log").c_str(), "a", stderr);
      (void)err;
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t got = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (got <= 0) {
      return false;
    }
    // Built in a fresh string: GCC 12 warns (-Wrestrict, wrongly) at -O3 about
    // ":" + std::string, and about ":" assigned to the member.
    std::string display = ":";
    display.append(number, static_cast<size_t>(got));
    display.erase(std::remove(display.begin(), display.end(), '\n'), display.end());
    display_ = std::move(display);
    return true;
  }

  void TearDown() override {
    if (xserver_ > 0) {
      kill(xserver_, SIGTERM);
      waitpid(xserver_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the windowed program on the script for 90 frames with `driver` and
  // `extra` options; returns its exit status. Audio goes to audio.raw.
  int Run(const std::string& driver, const std::string& extra) {
    // Other X servers come and go on a busy machine; a display that does not
    // answer at once is given two more chances.
    int status = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
      status = RunOnce(driver, extra);
      if (status != 2 || ReadFile(dir_ / "stderr.txt").find("no display") == std::string::npos) {
        break;
      }
      // On a machine shared with other X servers, ours may lose its display
      // just after naming it; then it is started again.
      if (waitpid(xserver_, nullptr, WNOHANG) == xserver_) {
        xserver_ = -1;
        if (!StartX()) {
          break;
        }
      }
      sleep(1);
    }
    return status;
  }
  int RunOnce(const std::string& driver, const std::string& extra) {
    fs::remove(dir_ / "audio.raw");
    fs::remove(dir_ / "sounds");
    const std::string command = "env DISPLAY=" + display_ + " SDL_AUDIODRIVER=" + driver + " SDL_DISKAUDIOFILE='" +
                                (dir_ / "audio.raw").string() + "' timeout 120 '" + kProgram + "' --sd '" +
                                (dir_ / "sd").string() + "' --scale 1 --seed 3 --frames 90 --script '" +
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
  std::string display_;
  pid_t xserver_ = -1;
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
