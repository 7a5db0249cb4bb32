// The real program in a real X server: Xvfb, the mouse and keyboard moved by
// xdotool, and the game's reaction read back from its F12 screenshots, from a
// capture of the window itself (xwd) and from the card's high-score file.
// Skipped, with the reason, when Xvfb, xdotool or xwd is missing.
#include "host/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = PLINKHAVEN_BINARY_DIR "/plinkhaven";

// In the sanitizer build, the display libraries that SDL unloads at its end leave
// allocations that the leak checker can no longer tell apart from the program's,
// so the windowed programs started here run without it; memory errors are still
// caught, and the program's own leaks are checked headless and under valgrind.
void IgnoreDisplayLibraryLeaks() {
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

bool HasTool(const char* name) {
  return !Shell(std::string("command -v ") + name).empty();
}

// A child process; killed when the object goes, unless it has ended.
class Child {
public:
  Child(std::vector<std::string> args, const std::string& stderrFile = "/dev/null") {
    pid_ = fork();
    if (pid_ == 0) {
      std::FILE* err = std::freopen(stderrFile.c_str(), "w", stderr);
      (void)err;
      std::vector<char*> argv;
      for (auto& a : args) {
        argv.push_back(a.data());
      }
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !hasEnded_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 when it is still running after `timeout`.
  int Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        hasEnded_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

private:
  pid_t pid_ = -1;
  bool hasEnded_ = false;
};

// Drawing coordinates to window pixels at scale 1 (the window is the framebuffer).
int Column(float x) {
  return static_cast<int>(x * 640.0f / 639.0f);
}
int Line(float y) {
  return static_cast<int>((y + 37.0f) * 480.0f / 547.0f);
}

int PictureWidth(const std::string& name) {
  host::Picture p;
  return host::ReadPng(std::string(PLINKHAVEN_SOURCE_DIR "/data/") + name, p) ? p.width : 0;
}
int PictureHeight(const std::string& name) {
  host::Picture p;
  return host::ReadPng(std::string(PLINKHAVEN_SOURCE_DIR "/data/") + name, p) ? p.height : 0;
}

// How many pixels of a rectangle differ by more than `tolerance` in some channel.
int Differing(const host::Picture& a, const host::Picture& b, int x0, int y0, int x1, int y1, int tolerance = 8) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const size_t i = (static_cast<size_t>(y) * 640 + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

// Mean absolute difference of two pictures over a rectangle of pixels.
double Difference(const host::Picture& a, const host::Picture& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * 640 + x) * 4 + c;
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        ++count;
      }
    }
  }
  return count ? sum / count : 0.0;
}

// Reads an X window dump (xwd, ZPixmap, 32 bits a pixel) into a picture.
bool ReadXwd(const std::string& path, host::Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&bytes](size_t index) {
    const size_t o = index * 4;
    return (uint32_t(bytes[o]) << 24) | (uint32_t(bytes[o + 1]) << 16) | (uint32_t(bytes[o + 2]) << 8) | bytes[o + 3];
  };
  if (bytes.size() < 100) {
    return false;
  }
  const uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
  const uint32_t bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
  const size_t start = headerSize + colours * 12;
  if (bitsPerPixel != 32 || bytes.size() < start + size_t{bytesPerLine} * height) {
    return false;
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.rgba.assign(size_t{width} * height * 4, 255);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &bytes[start + size_t{y} * bytesPerLine + x * 4];
      const uint32_t v = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24))
                                        : ((uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
      unsigned char* q = &picture.rgba[(size_t{y} * width + x) * 4];
      q[0] = (v >> 16) & 255;
      q[1] = (v >> 8) & 255;
      q[2] = v & 255;
    }
  }
  return true;
}

class WindowProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    IgnoreDisplayLibraryLeaks();
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
      if (!HasTool(tool)) {
        GTEST_SKIP() << tool << " is not installed (scripts/test installs it)";
      }
    }
    dir_ = fs::temp_directory_path() / ("plinkhaven-window-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "sd" / "apps" / "Plinkhaven" / "data");
    fs::create_directories(dir_ / "shots");
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xserver_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                                "0", "1024x768x24", "-nolisten", "tcp"});
    close(fds[1]);
    char number[16] = {};
    const ssize_t got = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    ASSERT_GT(got, 0) << "Xvfb did not start";
    display_ = ":" + std::string(number, static_cast<size_t>(got));
    while (!display_.empty() && display_.back() == '\n') {
      display_.pop_back();
    }
    setenv("DISPLAY", display_.c_str(), 1);
  }

  void TearDown() override {
    program_.reset();
    xserver_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{kProgram,
                                  "--sd",
                                  (dir_ / "sd").string(),
                                  "--scale",
                                  "1",
                                  "--seed",
                                  "7",
                                  "--screenshot-dir",
                                  (dir_ / "shots").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    program_ = std::make_unique<Child>(args, (dir_ / "stderr.txt").string());
    // The window may take a while on a busy machine; the program may also fail.
    for (int i = 0; i < 150 && window_.empty(); ++i) {
      window_ = Shell("xdotool search --onlyvisible --name '^Plinkhaven$' 2>/dev/null | head -n 1");
      if (window_.empty()) {
        std::this_thread::sleep_for(200ms);
      }
    }
    ASSERT_FALSE(window_.empty()) << "no window appeared; the program said: "
                                  << Shell("cat " + (dir_ / "stderr.txt").string());
    Shell("xdotool windowfocus --sync " + window_);
    std::this_thread::sleep_for(500ms);
  }

  void MoveTo(float x, float y) {
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(Column(x)) + " " + std::to_string(Line(y)));
    // Generous waits: the game must have drawn a few frames since, even on a busy machine.
    std::this_thread::sleep_for(400ms);
  }
  void Click() {
    Shell("xdotool click 1");
    std::this_thread::sleep_for(800ms);
  }
  void Key(const std::string& key) {
    Shell("xdotool key " + key);
    std::this_thread::sleep_for(800ms);
  }

  // Presses F12 and reads the screenshot it saves.
  host::Picture Screenshot() {
    const size_t before = Count(dir_ / "shots");
    Key("F12");
    for (int i = 0; i < 50 && Count(dir_ / "shots") == before; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    host::Picture picture;
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(dir_ / "shots")) {
      if (newest.empty() || entry.path().filename() > newest.filename()) {
        newest = entry.path();
      }
    }
    EXPECT_TRUE(host::ReadPng(newest.string(), picture)) << newest;
    return picture;
  }

  static size_t Count(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
  }

  fs::path dir_;
  std::string display_;
  std::string window_;
  std::unique_ptr<Child> xserver_;
  std::unique_ptr<Child> program_;
};

TEST_F(WindowProgramTest, MouseStepsARowStartsAGameAndPlusLeavesIt) {
  const int bw = PictureWidth("button.png"), aw = PictureWidth("arrow.png"), ah = PictureHeight("arrow.png");
  const int sw = PictureWidth("start.png"), sh = PictureHeight("start.png");
  ASSERT_GT(bw, 0);
  ASSERT_GT(aw, 0);
  Start();
  const float buttonx = 320.0f - static_cast<float>(bw / 2);
  const float rightArrowX = buttonx + bw + aw + aw / 2.0f; // centre of row 1's right arrow
  const float rowY = 150.0f + ah / 2.0f;
  MoveTo(rightArrowX, rowY);
  const host::Picture before = Screenshot();
  ASSERT_EQ(before.width, 640);

  // The crosshair row's label changes ("Crosshair 1" to "Crosshair 2"): compare
  // the label's band, away from the pointer.
  Click();
  const host::Picture after = Screenshot();
  const int labelTop = Line(160.0f), labelBottom = Line(182.0f);
  EXPECT_GT(Differing(before, after, Column(buttonx + 10), labelTop, Column(buttonx + bw - 10), labelBottom), 20);
  // ...and nothing else of the menu moved: the mode row is the same.
  EXPECT_EQ(Differing(before, after, Column(buttonx + 10), Line(100.0f), Column(buttonx + bw - 10), Line(122.0f)), 0);

  // The picture on the screen is the game's: the window's own pixels match the
  // screenshot in the (still) plate area.
  const std::string dump = (dir_ / "window.xwd").string();
  Shell("xwd -silent -id " + window_ + " -out " + dump);
  host::Picture window;
  ASSERT_TRUE(ReadXwd(dump, window));
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 480);
  EXPECT_EQ(Differing(after, window, Column(buttonx), Line(90.0f), Column(buttonx + bw), Line(130.0f)), 0);

  // Start a game: the menu's plates are gone (no background: a dark picture).
  MoveTo(320.0f, 35.0f + sh / 2.0f);
  ASSERT_GT(sw, 0);
  Click();
  const host::Picture game = Screenshot();
  EXPECT_GT(Difference(after, game, Column(buttonx), Line(210.0f), Column(buttonx + bw), Line(250.0f)), 20.0);

  // PLUS (the + key) leaves it: the score is filed and the menu is back.
  Key("plus");
  const fs::path scores = dir_ / "sd" / "apps" / "Plinkhaven" / "data" / "scores.highscores";
  for (int i = 0; i < 30 && !fs::exists(scores); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(fs::exists(scores));
  EXPECT_EQ(fs::file_size(scores), 56u);
  const host::Picture menu = Screenshot();
  EXPECT_EQ(Differing(after, menu, Column(buttonx + 10), Line(100.0f), Column(buttonx + bw - 10), Line(122.0f)), 0);

  // PLUS in the menu quits the program normally.
  Key("plus");
  EXPECT_EQ(program_->Wait(10s), 0);
}

// Without a display the program says so in one line, names --headless, and
// ends with status 2 (it does not run the game where nobody can see it).
TEST(WindowWithoutDisplay, SaysSoInOneLineAndEndsWithStatus2) {
  IgnoreDisplayLibraryLeaks();
  for (const std::string display : {"", ":987"}) {
    const std::string err = (fs::temp_directory_path() / ("plinkhaven-nodisplay-" + std::to_string(getpid()))).string();
    const std::string command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                (display.empty() ? std::string("-u DISPLAY") : "DISPLAY=" + display) + " " + kProgram +
                                " --sd " + fs::temp_directory_path().string() + " 2>" + err;
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    std::string first, second;
    std::getline(in, first);
    const bool hasSecond = static_cast<bool>(std::getline(in, second));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << display;
    EXPECT_NE(first.find("no display"), std::string::npos) << first;
    EXPECT_NE(first.find("--headless"), std::string::npos) << first;
    EXPECT_FALSE(hasSecond) << second;
    fs::remove(err);
  }
}

// A session played in the window and recorded with --record replays headless,
// with the same seed and card, to the very picture that F12 saved in the window.
TEST_F(WindowProgramTest, RecordingReplaysHeadlessToTheSamePicture) {
  const int bw = PictureWidth("button.png"), aw = PictureWidth("arrow.png"), ah = PictureHeight("arrow.png");
  const int sh = PictureHeight("start.png");
  ASSERT_GT(bw, 0);
  fs::copy(dir_ / "sd", dir_ / "sd-at-start", fs::copy_options::recursive);
  const fs::path recording = dir_ / "session.txt";
  Start({"--record", recording.string()});
  const float buttonx = 320.0f - static_cast<float>(bw / 2);
  MoveTo(buttonx + bw + aw + aw / 2.0f, 150.0f + ah / 2.0f);
  Click();
  MoveTo(320.0f, 35.0f + sh / 2.0f);
  Click();
  MoveTo(150.0f, 300.0f);
  Shell("xdotool mousedown 1 mousemove --window " + window_ + " 420 200 mouseup 1");
  std::this_thread::sleep_for(200ms);
  MoveTo(500.0f, 100.0f);
  const host::Picture shown = Screenshot();
  Key("plus");
  Key("KP_Add");
  ASSERT_EQ(program_->Wait(10s), 0);

  // The frame of the screenshot, from the program's own message.
  std::ifstream errors(dir_ / "stderr.txt");
  const std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  const size_t at = text.find("screenshot of frame ");
  ASSERT_NE(at, std::string::npos) << text;
  const unsigned long frame = std::stoul(text.substr(at + 20));

  // The recording with a shot of that frame put in its place.
  std::ifstream in(recording);
  std::string script, line;
  bool isShotWritten = false;
  while (std::getline(in, line)) {
    if (!isShotWritten && !line.empty() && line[0] != '#' && std::stoul(line) > frame) {
      script += std::to_string(frame) + " shot replay.png\n";
      isShotWritten = true;
    }
    script += line + "\n";
  }
  if (!isShotWritten) {
    script += std::to_string(frame) + " shot replay.png\n";
  }
  std::ofstream(dir_ / "replay.txt") << script;
  const std::string command = kProgram + " --headless --seed 7 --sd " + (dir_ / "sd-at-start").string() + " --script " +
                              (dir_ / "replay.txt").string() + " --screenshot-dir " + (dir_ / "replayed").string() +
                              " --frames " + std::to_string(frame + 1);
  ASSERT_EQ(std::system(command.c_str()), 0);
  host::Picture replayed;
  ASSERT_TRUE(host::ReadPng((dir_ / "replayed" / "replay.png").string(), replayed));
  ASSERT_EQ(replayed.width, shown.width);
  EXPECT_EQ(Differing(shown, replayed, 0, 0, 640, 480, 0), 0);
}

} // namespace
