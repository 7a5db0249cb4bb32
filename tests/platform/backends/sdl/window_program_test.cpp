// The real program in a real X server: Xvfb, the mouse and keyboard moved by
// xdotool, and the game's reaction read back from its F12 screenshots, from a
// capture of the window itself (xwd) and from the card's high-score file.
// Fails, with the reason, when Xvfb, xdotool, xwd or another tool it drives is
// missing (scripts/test installs them).
#include "backends/sdl/window_map.h"
#include "child.h"
#include "files.h"
#include "host/backend.h"
#include "host/png.h"
#include "solid_picture.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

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

// A rectangle of framebuffer pixels and its centre.
struct Blob {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1; // inclusive
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
  double CentreX() const { return (x0 + x1) / 2.0; }
  double CentreY() const { return (y0 + y1) / 2.0; }
};

// The connected areas of pixels for which `isPart(r, g, b)` holds, largest area first.
template <typename IsPart> std::vector<Blob> FindBlobs(const host::Picture& picture, IsPart isPart) {
  const int w = picture.width, h = picture.height;
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return isPart(picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]);
  };
  std::vector<std::pair<Blob, int>> found;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (seen[static_cast<size_t>(y) * w + x] || !at(x, y)) {
        continue;
      }
      Blob blob{x, y, x, y};
      int count = 0;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[static_cast<size_t>(y) * w + x] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        ++count;
        blob.x0 = std::min(blob.x0, cx);
        blob.x1 = std::max(blob.x1, cx);
        blob.y0 = std::min(blob.y0, cy);
        blob.y1 = std::max(blob.y1, cy);
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[static_cast<size_t>(ny) * w + nx] && at(nx, ny)) {
            seen[static_cast<size_t>(ny) * w + nx] = 1;
            stack.push_back({nx, ny});
          }
        }
      }
      found.push_back({blob, count});
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<Blob> blobs;
  for (const auto& f : found) {
    blobs.push_back(f.first);
  }
  return blobs;
}

// The solid cyan crosshair of UseSolidPictures, if it is in the picture.
std::optional<Blob> FindCrosshair(const host::Picture& picture) {
  const auto blobs = FindBlobs(picture, [](uint8_t r, uint8_t g, uint8_t b) { return r < 40 && g > 215 && b > 215; });
  if (blobs.empty()) {
    return std::nullopt;
  }
  return blobs.front();
}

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
// A picture of the console's whole 640 x 480 area.
bool IsWhole(const host::Picture& picture) {
  return picture.width == 640 && picture.height == 480 && picture.rgba.size() == size_t{640} * 480 * 4;
}

// Pixels that differ between two pictures in a box; -1 (which no expectation
// accepts) when either picture is missing.
int Differing(const host::Picture& a, const host::Picture& b, int x0, int y0, int x1, int y1, int tolerance = 8) {
  if (!IsWhole(a) || !IsWhole(b)) {
    return -1;
  }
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
// Mean difference per channel in a box; NaN (which fails every comparison) when
// either picture is missing.
double Difference(const host::Picture& a, const host::Picture& b, int x0, int y0, int x1, int y1) {
  if (!IsWhole(a) || !IsWhole(b)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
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
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xprop", "xwininfo", "openbox"}) {
      if (!HasTool(tool)) {
        GTEST_FAIL() << tool << " is not installed (scripts/test installs it)";
      }
    }
    dir_ = fs::temp_directory_path() / ("plinkhaven-window-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "sd" / "apps" / "Plinkhaven" / "data");
    fs::create_directories(dir_ / "shots");
  }

  // An X server of the given size, with openbox as its window manager or none.
  void StartDisplay(int width = 1024, int height = 768, bool hasWindowManager = false) {
    xserver_ = test_support::StartXServer(width, height, (dir_ / "xvfb.log").string());
    ASSERT_TRUE(xserver_.IsRunning()) << "Xvfb did not start; it said:\n"
                                      << Shell("cat " + (dir_ / "xvfb.log").string());
    display_ = xserver_.display;
    setenv("DISPLAY", display_.c_str(), 1);
    screenWidth_ = width;
    screenHeight_ = height;
    if (hasWindowManager) {
      windowManager_ = std::make_unique<Child>(std::vector<std::string>{"openbox"});
      // Ready once it names itself on the root window.
      ASSERT_TRUE(WaitFor([] {
        return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
      })) << "openbox did not start";
    }
  }

  void TearDown() override {
    program_.reset();
    windowManager_.reset();
    test_support::StopXServer(xserver_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Starts the program (at scale 1 unless `isScaleChosen` is false) and waits for
  // its window; its F12 pictures go to shots/ unless `hasShotFolder` is false.
  void Start(std::vector<std::string> extra = {}, bool isScaleChosen = true, bool hasShotFolder = true) {
    if (!xserver_.IsRunning()) {
      StartDisplay();
    }
    std::vector<std::string> args{kPlinkhaven, "--sd", (dir_ / "sd").string(), "--seed", "7"};
    if (hasShotFolder) {
      args.insert(args.end(), {"--screenshot-dir", (dir_ / "shots").string()});
    }
    if (isScaleChosen) {
      args.insert(args.end(), {"--scale", "1"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    program_ = std::make_unique<Child>(args, (dir_ / "stderr.txt").string());
    window_.clear();
    WaitForWindow("");
  }

  // Waits until a Plinkhaven window other than `old` shows, then gives it the keyboard.
  void WaitForWindow(const std::string& old) {
    // The window may take a while on a busy machine (a sanitizer build starts
    // slowly); the program may also fail.
    const bool hasShown = WaitFor(
        [&] {
          const std::string found = Shell("xdotool search --onlyvisible --name '^Plinkhaven$' 2>/dev/null | head -n 1");
          if (found.empty() || found == old) {
            return false;
          }
          window_ = found;
          return true;
        },
        60s);
    ASSERT_TRUE(hasShown) << "no window appeared; the program said: " << Shell("cat " + (dir_ / "stderr.txt").string());
    Shell("xdotool windowfocus --sync " + window_);
    std::this_thread::sleep_for(500ms);
  }

  // Polls `condition` until it holds or `limit` passes; whether it held.
  template <typename Condition> static bool WaitFor(Condition condition, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return condition();
  }

  // Where the window's drawing area is on the screen (not its decorations).
  struct Box {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Box WindowBox() const {
    Box box;
    const std::string info = Shell("xwininfo -id " + window_);
    auto field = [&info](const std::string& name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
    };
    box.x = field("Absolute upper-left X:");
    box.y = field("Absolute upper-left Y:");
    box.w = field("Width:");
    box.h = field("Height:");
    return box;
  }
  // The decorations the window manager put around the window (left, right, top, bottom).
  std::vector<int> FrameExtents() const {
    const std::string text = Shell("xprop -id " + window_ + " _NET_FRAME_EXTENTS");
    std::vector<int> extents;
    const size_t at = text.find('=');
    if (at != std::string::npos) {
      std::string rest = text.substr(at + 1);
      for (char& c : rest) {
        c = c == ',' ? ' ' : c;
      }
      std::istringstream in(rest);
      for (int v = 0; in >> v;) {
        extents.push_back(v);
      }
    }
    return extents.size() == 4 ? extents : std::vector<int>{0, 0, 0, 0};
  }

  // Moves the mouse to the window pixel that shows framebuffer pixel (column, line) in any geometry.
  void MoveToPixel(int column, int line) {
    const Box box = WindowBox();
    const host::window::Rect r = host::window::Letterbox(box.w, box.h);
    const int px = r.x + static_cast<int>((column + 0.5) * r.w / 640.0);
    const int py = r.y + static_cast<int>((line + 0.5) * r.h / 480.0);
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py));
    std::this_thread::sleep_for(400ms);
  }

  // The card holds solid pictures (as the whole-program tests use) so that the
  // crosshair (cyan) and the targets (red) are found in a picture by colour.
  void UseSolidPictures() {
    const fs::path data = dir_ / "sd" / "apps" / "Plinkhaven" / "data";
    WriteMenuPictures(data);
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

  // Clicks the home menu's Reset under the mouse and waits for the program it
  // starts: X may give the new window the old one's number, so the new program
  // is told by its picture. Whether it came.
  bool ClickResetAndWaitForTheNewProgram() {
    const host::Picture resetButton = Screenshot();
    Click();
    return WaitFor([&] {
      window_ = Shell("xdotool search --onlyvisible --name '^Plinkhaven' 2>/dev/null | head -n 1");
      if (window_.empty()) {
        return false;
      }
      Shell("xdotool windowfocus --sync " + window_);
      const std::optional<host::Picture> shot = TryScreenshot({}, 30);
      return shot && Difference(resetButton, *shot, 0, 0, 640, 480) > 10.0;
    });
  }

  // Openbox's state for the window: maximised both ways.
  bool IsMaximised() const {
    const std::string state = Shell("xprop -id " + window_ + " _NET_WM_STATE");
    return state.find("MAXIMIZED_VERT") != std::string::npos && state.find("MAXIMIZED_HORZ") != std::string::npos;
  }
  // Maximises the window as a player does, with a double click on its title bar.
  void MaximiseByTitleBar() {
    const Box small = WindowBox();
    Shell("xdotool mousemove " + std::to_string(small.x + small.w / 2) + " " +
          std::to_string(small.y - FrameExtents()[2] / 2) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor([&] { return IsMaximised(); })) << "openbox did not maximise the window";
    ASSERT_TRUE(WaitFor([&] { return WindowBox().w == screenWidth_; }));
    Shell("xdotool windowfocus --sync " + window_);
  }

  // Presses F12 and reads the screenshot it saves in `folder` (default shots/);
  // nothing when no whole picture came within `tries` tenths of a second (the
  // program may be starting anew and have no window for the key yet).
  std::optional<host::Picture> TryScreenshot(fs::path folder = {}, int tries = 150) {
    if (folder.empty()) {
      folder = dir_ / "shots";
    }
    const size_t before = Count(folder);
    Key("F12");
    // The file appears before the program has finished writing it: read it
    // until it is whole (generous limits for a busy machine).
    host::Picture picture;
    for (int i = 0; i < tries; ++i) {
      if (Count(folder) != before) {
        fs::path newest;
        for (const auto& entry : fs::directory_iterator(folder)) {
          if (newest.empty() || entry.path().filename() > newest.filename()) {
            newest = entry.path();
          }
        }
        if (host::ReadPng(newest.string(), picture) && IsWhole(picture)) {
          // Named by the moment, milliseconds in three digits, so that the names sort by time.
          EXPECT_TRUE(
              std::regex_match(newest.filename().string(), std::regex("plinkhaven-[0-9]{8}-[0-9]{6}-[0-9]{3}\\.png")))
              << newest;
          return picture;
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // As TryScreenshot, and a failure of the test when none comes.
  host::Picture Screenshot(fs::path folder = {}) {
    const fs::path where = folder.empty() ? dir_ / "shots" : folder;
    std::optional<host::Picture> picture = TryScreenshot(folder);
    EXPECT_TRUE(picture.has_value()) << "no whole screenshot in " << where << "; the program said:\n"
                                     << Shell("cat " + (dir_ / "stderr.txt").string());
    return picture ? *picture : host::Picture{};
  }

  static size_t Count(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
  }

  fs::path dir_;
  std::string display_;
  std::string window_;
  int screenWidth_ = 0, screenHeight_ = 0;
  test_support::XServer xserver_;
  std::unique_ptr<Child> windowManager_;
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

// A desktop shows the game's icon for the window, and F12 without
// --screenshot-dir saves into the player's pictures folder, not the current one
// (from a desktop's menu, that is the home folder).
TEST_F(WindowProgramTest, TheWindowHasTheIconAndF12SavesInThePicturesFolder) {
  if (!HasTool("xprop")) {
    GTEST_FAIL() << "xprop is not installed (scripts/test installs it)";
  }
  // The desktop's folders come from XDG_CONFIG_HOME; HOME stays as it is for the
  // display's own programs.
  const fs::path config = dir_ / "config";
  const fs::path pictures = dir_ / "Bilder";
  fs::create_directories(config);
  fs::create_directories(pictures);
  std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                           << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  Start({}, true, false);
  const std::string icon = Shell("xprop -id " + window_ + " _NET_WM_ICON | head -c 300");
  EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon;
  const host::Picture shot = Screenshot(pictures);
  EXPECT_EQ(shot.width, 640);
  Key("plus");
  EXPECT_EQ(program_->Wait(10s), 0);
}

// F12 tells the player where the picture went: the whole path on stderr (even
// for a relative --screenshot-dir) and a line over the bottom strip of the
// window's picture, which the saved picture does not hold and which goes again.
TEST_F(WindowProgramTest, F12SaysWhereThePictureWentOnTheWindowOnly) {
  const fs::path shots = dir_ / "shots";
  Start({"--screenshot-dir", fs::relative(shots).string()}, true, false);
  const auto capture = [this](const std::string& name) {
    const std::string dump = (dir_ / name).string();
    Shell("xwd -silent -id " + window_ + " -out " + dump);
    host::Picture window;
    EXPECT_TRUE(ReadXwd(dump, window)) << name;
    return window;
  };
  const host::Picture saved = Screenshot();
  const host::Picture during = capture("during.xwd");
  ASSERT_TRUE(IsWhole(saved));
  ASSERT_TRUE(IsWhole(during));
  // The notice covers much of the strip in the window; the rest of the window
  // is the saved picture, whose strip is the game's own (the menu's dark band).
  constexpr int kStripTop = 460;
  EXPECT_GT(Differing(saved, during, 0, kStripTop, 640, 480), 640 * 4) << "no notice on the window";
  EXPECT_EQ(Differing(saved, during, 170, 165, 470, 195), 0) << "the window does not show the saved picture";
  int light = 0;
  for (int y = kStripTop; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = &saved.rgba[(static_cast<size_t>(y) * 640 + x) * 4];
      light += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  }
  EXPECT_EQ(light, 0) << "the saved picture has light pixels in the strip: the notice went into it";

  // The whole path, though the folder was given relative to the current one.
  std::string name;
  for (const auto& entry : fs::directory_iterator(shots)) {
    name = entry.path().filename().string();
  }
  ASSERT_FALSE(name.empty());
  const std::string said = Shell("cat " + (dir_ / "stderr.txt").string());
  EXPECT_NE(said.find("saved as " + (shots / name).string()), std::string::npos) << said;

  // A few seconds later it is gone.
  EXPECT_TRUE(WaitFor([&] { return Differing(saved, capture("after.xwd"), 0, kStripTop, 640, 480) == 0; }, 10s))
      << "the notice stays";
  Key("plus");
  EXPECT_EQ(program_->Wait(10s), 0);
}

// Docks tie a window to its launcher by the window's class: the desktop entry
// names the one the window really has.
TEST_F(WindowProgramTest, TheWindowHasTheDesktopEntrysClass) {
  std::ifstream entry(PLINKHAVEN_SOURCE_DIR "/data/io.github.plinkhaven.Plinkhaven.desktop");
  std::string line, wmClass;
  while (std::getline(entry, line)) {
    if (line.rfind("StartupWMClass=", 0) == 0) {
      wmClass = line.substr(15);
    }
  }
  ASSERT_FALSE(wmClass.empty()) << "the desktop entry has no StartupWMClass";
  Start();
  const std::string property = Shell("xprop -id " + window_ + " WM_CLASS");
  // WM_CLASS(STRING) = "instance", "class"
  EXPECT_NE(property.find(", \"" + wmClass + "\""), std::string::npos) << property;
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
                                (display.empty() ? std::string("-u DISPLAY") : "DISPLAY=" + display) + " " +
                                kPlinkhaven + " --sd " + fs::temp_directory_path().string() + " 2>" + err;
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
  ASSERT_EQ(RunToEnd({kPlinkhaven, "--headless", "--seed", "7", "--sd", (dir_ / "sd-at-start").string(), "--script",
                      (dir_ / "replay.txt").string(), "--screenshot-dir", (dir_ / "replayed").string(), "--frames",
                      std::to_string(frame + 1)},
                     dir_ / "replay-out.txt"),
            0)
      << ReadFile(dir_ / "replay-out.txt");
  host::Picture replayed;
  ASSERT_TRUE(host::ReadPng((dir_ / "replayed" / "replay.png").string(), replayed));
  ASSERT_EQ(replayed.width, shown.width);
  EXPECT_EQ(Differing(shown, replayed, 0, 0, 640, 480, 0), 0);
}

// ---------------------------------------------------------------------------
// A PC player's habits, under a window manager (openbox) and without one.

class WindowHabitTest : public WindowProgramTest, public ::testing::WithParamInterface<bool> {
protected:
  bool HasWindowManager() const { return GetParam(); }

  // The framebuffer pixel that the mouse stands over now, from where it is on
  // the screen and where the window's picture is.
  std::pair<double, double> MouseInPicture() const {
    const std::string where = Shell("xdotool getmouselocation");
    const int mx = std::atoi(where.c_str() + where.find("x:") + 2);
    const int my = std::atoi(where.c_str() + where.find("y:") + 2);
    const Box box = WindowBox();
    const host::window::Rect r = host::window::Letterbox(box.w, box.h);
    return {(mx - box.x - r.x + 0.5) * 640.0 / r.w, (my - box.y - r.y + 0.5) * 480.0 / r.h};
  }

  // Takes screenshots until the crosshair stands over the mouse (within two
  // pixels); the distance at the last look.
  double CrosshairOffMouse() {
    double distance = 1e9;
    WaitFor(
        [&] {
          const std::optional<host::Picture> shot = TryScreenshot({}, 30);
          const auto crosshair = shot ? FindCrosshair(*shot) : std::nullopt;
          if (!crosshair) {
            return false;
          }
          const auto [x, y] = MouseInPicture();
          distance = std::hypot(crosshair->CentreX() + 0.5 - x, crosshair->CentreY() + 0.5 - y);
          return distance <= 2.0;
        },
        20s);
    return distance;
  }

  // A lone target (a solid red 80 x 80 drawing units) in the picture.
  std::optional<Blob> FindTarget(const host::Picture& picture) {
    for (const Blob& blob :
         FindBlobs(picture, [](uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g < 60 && b < 60; })) {
      if (std::abs(blob.Width() - 80) <= 2 && std::abs(blob.Height() - 70) <= 2) {
        return blob;
      }
    }
    return std::nullopt;
  }

  // Clicks the centre of a target and checks it was hit: it is gone from there.
  void HitATarget(const char* when) {
    MoveToPixel(630, 470); // off every target, so none is hidden by the crosshair
    const auto target = FindTarget(Screenshot());
    ASSERT_TRUE(target.has_value()) << when << ": no target found";
    MoveToPixel(static_cast<int>(target->CentreX()), static_cast<int>(target->CentreY()));
    Click();
    const bool isGone = WaitFor([&] {
      const std::optional<host::Picture> shot = TryScreenshot({}, 30);
      if (!shot) {
        return false;
      }
      const host::Picture& after = *shot;
      const size_t i = (static_cast<size_t>(target->CentreY()) * 640 + static_cast<size_t>(target->CentreX())) * 4;
      // The crosshair covers the very centre: look beside it.
      const size_t beside = i + 20 * 4;
      return !(after.rgba[beside] > 200 && after.rgba[beside + 1] < 60);
    });
    EXPECT_TRUE(isGone) << when << ": the target at " << target->CentreX() << ", " << target->CentreY()
                        << " was not hit";
  }
};

INSTANTIATE_TEST_SUITE_P(Desktops, WindowHabitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Openbox") : std::string("NoWindowManager");
                         });

// Drawing coordinates of the home menu's buttons and banner.
constexpr float kHomeLoader[2] = {62, 252};
constexpr float kHomeWiiMenu[2] = {242, 252};
constexpr float kHomeReset[2] = {412, 252};
constexpr float kHomeOff[2] = {577, 252};
constexpr float kHomeBanner[2] = {320, 50};

// The left mouse button presses every home-menu button; Reset starts the program
// anew, with the crosshair at once where the mouse is.
TEST_P(WindowHabitTest, LeftClickPressesEachHomeMenuButton) {
  StartDisplay(1024, 768, HasWindowManager());
  UseSolidPictures();
  Start();
  MoveTo(400, 300);
  const host::Picture menu = Screenshot();

  // The banner goes back to the menu.
  Key("Escape");
  MoveTo(kHomeBanner[0], kHomeBanner[1]);
  const host::Picture overlay = Screenshot();
  EXPECT_GT(Difference(menu, overlay, 0, 0, 640, 480), 10.0) << "Escape did not open the home menu";
  Click();
  MoveTo(400, 300);
  EXPECT_LT(Difference(menu, Screenshot(), 0, 0, 640, 480), 1.0) << "a click on the banner did not close it";

  // Reset: the same program anew, with a new window where the old one was (X
  // may give it the old one's number), showing the menu again.
  Key("Escape");
  MoveTo(kHomeReset[0], kHomeReset[1]);
  ASSERT_TRUE(ClickResetAndWaitForTheNewProgram()) << "the program did not start anew";
  EXPECT_EQ(program_->Wait(0ms), -1) << "the program ended instead of starting anew";
  EXPECT_LE(CrosshairOffMouse(), 2.0) << "after the restart the crosshair is not where the mouse is";
  const host::Picture restarted = Screenshot();
  EXPECT_LT(Difference(menu, restarted, 0, 90, 640, 480), 3.0) << "the menu is not back";

  // The system menu button leaves.
  Key("Escape");
  MoveTo(kHomeWiiMenu[0], kHomeWiiMenu[1]);
  Click();
  EXPECT_EQ(program_->Wait(20s), 0);

  // So do the loader's and the off button.
  for (const float* button : {kHomeLoader, kHomeOff}) {
    Start();
    Key("Escape");
    MoveTo(button[0], button[1]);
    Click();
    EXPECT_EQ(program_->Wait(20s), 0) << "button at " << button[0];
  }
}

// Reset keeps what the player set on the PC's side: muted stays muted and
// fullscreen stays fullscreen in the program that starts anew, and F11 still
// brings the window back afterwards.
TEST_P(WindowHabitTest, ResetKeepsMuteAndFullscreen) {
  StartDisplay(1366, 768, HasWindowManager());
  UseSolidPictures();
  Start();
  const Box windowed = WindowBox();
  MoveTo(400, 300);
  Key("m");
  EXPECT_TRUE(WaitFor([&] { return Shell("xdotool getwindowname " + window_) == "Plinkhaven (muted: M)"; }))
      << "M did not mute";
  const auto isFullscreen = [&] {
    const Box box = WindowBox();
    return box.x == 0 && box.y == 0 && box.w == 1366 && box.h == 768;
  };
  Key("F11");
  ASSERT_TRUE(WaitFor(isFullscreen)) << "not fullscreen";

  Key("Escape");
  // Fullscreen: the button's place through the letterbox.
  MoveToPixel(Column(kHomeReset[0]), Line(kHomeReset[1]));
  ASSERT_TRUE(ClickResetAndWaitForTheNewProgram()) << "the program did not start anew";
  EXPECT_EQ(program_->Wait(0ms), -1) << "the program ended instead of starting anew";
  EXPECT_EQ(Shell("xdotool getwindowname " + window_), "Plinkhaven (muted: M)") << "the restart is not muted";
  EXPECT_TRUE(WaitFor(isFullscreen)) << "the restart is not fullscreen";

  Shell("xdotool windowfocus --sync " + window_);
  Key("F11");
  EXPECT_TRUE(WaitFor([&] {
    const Box box = WindowBox();
    return box.w == windowed.w && box.h == windowed.h;
  })) << "F11 did not bring the window back after the restart";
}

// A demo script that is over no longer drives the remote: after a Reset the
// crosshair is under the still mouse, not where the script last pointed.
TEST_P(WindowHabitTest, AResetAfterADemoScriptFollowsTheMouse) {
  StartDisplay(1366, 768, HasWindowManager());
  UseSolidPictures();
  const fs::path script = dir_ / "demo.script";
  std::ofstream(script) << "0 point 100 400\n";
  Start({"--script", script.string()});
  Key("Escape");
  MoveTo(kHomeReset[0], kHomeReset[1]);
  ASSERT_TRUE(ClickResetAndWaitForTheNewProgram()) << "the program did not start anew";
  EXPECT_LE(CrosshairOffMouse(), 2.0) << "after the restart the crosshair is not where the mouse is";
}

// Enter, keypad Enter and Space in the menu and in a game: the program keeps
// running and the game goes on; + ends the game, and + in the menu the program.
TEST_P(WindowHabitTest, EnterAndSpaceNeverEndAnything) {
  StartDisplay(1024, 768, HasWindowManager());
  UseSolidPictures();
  Start();
  MoveTo(400, 300);
  const host::Picture menu = Screenshot();
  for (const char* key : {"Return", "KP_Enter", "space"}) {
    Key(key);
    EXPECT_EQ(program_->Wait(1s), -1) << key << " in the menu ended the program";
  }
  EXPECT_LT(Difference(menu, Screenshot(), 0, 0, 640, 480), 1.0);

  MoveTo(320.0f, 55.0f); // START
  Click();
  MoveTo(630.0f, 500.0f);
  const host::Picture game = Screenshot();
  EXPECT_GT(Difference(menu, game, 0, 90, 640, 480), 10.0) << "no game started";
  for (const char* key : {"Return", "KP_Enter", "space", "Escape", "Escape"}) {
    Key(key);
  }
  const fs::path scores = dir_ / "sd" / "apps" / "Plinkhaven" / "data" / "scores.highscores";
  EXPECT_FALSE(fs::exists(scores)) << "a habit key ended the game";
  EXPECT_EQ(program_->Wait(0ms), -1);

  Key("plus");
  EXPECT_TRUE(WaitFor([&] { return fs::exists(scores); })) << "+ did not end the game";
  Key("KP_Add");
  EXPECT_EQ(program_->Wait(20s), 0) << "keypad + did not leave from the menu";
}

// Without --scale the window is the largest 4:3 size (from 640 x 480 up, whole
// multiple or not) that fits the screen with its decorations, centred; --scale
// keeps whole multiples, and one too large is brought down.
TEST_P(WindowHabitTest, TheWindowFitsTheScreen) {
  struct Case {
    int screenWidth, screenHeight;
    std::vector<std::string> options;
    int width, height; // 0: the largest 4:3 size that fits with the decorations
    bool isScaleReduced;
  } const cases[] = {
      {1366, 768, {}, 0, 0, false},
      {1366, 768, {"--scale", "1"}, 640, 480, false},
      {1920, 1080, {}, 0, 0, false},
      {1920, 1080, {"--scale", "3"}, 1280, 960, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight) +
                             (c.options.empty() ? "" : " " + c.options[0] + " " + c.options[1]);
    program_.reset();
    windowManager_.reset();
    test_support::StopXServer(xserver_);
    StartDisplay(c.screenWidth, c.screenHeight, HasWindowManager());
    Start(c.options, false);
    const auto extents = FrameExtents(); // left, right, top, bottom
    if (HasWindowManager()) {
      EXPECT_GT(extents[2], 0) << what << ": openbox gave the window no title bar";
    }
    // Steps of 4 x 3 pixels keep the picture's shape exact.
    const int steps =
        std::min((c.screenWidth - extents[0] - extents[1]) / 4, (c.screenHeight - extents[2] - extents[3]) / 3);
    const int width = c.width != 0 ? c.width : 4 * steps;
    const int height = c.height != 0 ? c.height : 3 * steps;
    if (c.width == 0 && c.screenHeight == 768) {
      // A laptop's screen: far more than 640 x 480, which is all a whole multiple allows.
      EXPECT_GE(height, 720) << what;
    }
    const bool isPlaced = WaitFor([&] {
      const Box box = WindowBox();
      const int outerW = box.w + extents[0] + extents[1], outerH = box.h + extents[2] + extents[3];
      return box.w == width && box.h == height && std::abs(box.x - extents[0] - (c.screenWidth - outerW) / 2) <= 1 &&
             std::abs(box.y - extents[2] - (c.screenHeight - outerH) / 2) <= 1;
    });
    const Box box = WindowBox();
    EXPECT_TRUE(isPlaced) << what << ": the window is " << box.w << "x" << box.h << " at " << box.x << ", " << box.y;
    EXPECT_GE(box.y - extents[2], 0) << what << ": the title bar is off the screen";
    EXPECT_LE(box.y + box.h + extents[3], c.screenHeight) << what;
    const std::string said = Shell("cat " + (dir_ / "stderr.txt").string());
    EXPECT_EQ(said.find("does not fit") != std::string::npos, c.isScaleReduced) << what << ": " << said;
    if (c.isScaleReduced) {
      // One line says so, and names the scale used.
      std::istringstream lines(said);
      int count = 0;
      for (std::string line; std::getline(lines, line);) {
        count += line.find("--scale") != std::string::npos ? 1 : 0;
      }
      EXPECT_EQ(count, 1) << said;
      EXPECT_NE(said.find("using --scale 2"), std::string::npos) << said;
    }
  }
}

// F11 fills the screen at the desktop's resolution and back, with and without a
// window manager: the crosshair follows the still mouse at each change, and a
// click on a target's centre hits it in every state.
TEST_P(WindowHabitTest, FullscreenOnAndOffAimsRight) {
  StartDisplay(1366, 768, HasWindowManager());
  UseSolidPictures();
  Start();
  const Box windowed = WindowBox();
  MoveTo(320.0f, 55.0f); // START
  Click();
  HitATarget("windowed");

  MoveToPixel(200, 300);
  const std::string mouse = Shell("xdotool getmouselocation | cut -d' ' -f1,2");
  Key("F11");
  EXPECT_TRUE(WaitFor([&] {
    const Box box = WindowBox();
    return box.x == 0 && box.y == 0 && box.w == 1366 && box.h == 768;
  })) << "not fullscreen";
  EXPECT_EQ(Shell("xdotool getmouselocation | cut -d' ' -f1,2"), mouse) << "the mouse was moved";
  EXPECT_LE(CrosshairOffMouse(), 2.0) << "fullscreen: the crosshair did not follow the still mouse";
  // The picture fills the letterbox: the window's own pixels show the game's
  // picture, black bars beside it.
  {
    const host::Picture shot = Screenshot();
    const std::string dump = (dir_ / "full.xwd").string();
    Shell("xwd -silent -id " + window_ + " -out " + dump);
    host::Picture shown;
    ASSERT_TRUE(ReadXwd(dump, shown));
    ASSERT_EQ(shown.width, 1366);
    const host::window::Rect r = host::window::Letterbox(1366, 768);
    int mismatches = 0;
    // Above the bottom strip, where F12 has just said where the picture went.
    for (int line = 20; line < 450; line += 40) {
      for (int column = 20; column < 640; column += 40) {
        const size_t a = (static_cast<size_t>(line) * 640 + column) * 4;
        const int x = r.x + static_cast<int>((column + 0.5) * r.w / 640.0);
        const int y = r.y + static_cast<int>((line + 0.5) * r.h / 480.0);
        const size_t b = (static_cast<size_t>(y) * 1366 + x) * 4;
        for (int ch = 0; ch < 3; ++ch) {
          if (std::abs(int(shot.rgba[a + ch]) - int(shown.rgba[b + ch])) > 60) {
            ++mismatches;
            break;
          }
        }
      }
    }
    EXPECT_LE(mismatches, 4) << "the window does not show the picture where it should";
    const size_t bar = (static_cast<size_t>(384) * 1366 + 10) * 4;
    EXPECT_LT(shown.rgba[bar] + shown.rgba[bar + 1] + shown.rgba[bar + 2], 30) << "no black bar at the side";
  }
  HitATarget("fullscreen");

  MoveToPixel(400, 200);
  const std::string mouseBefore = Shell("xdotool getmouselocation | cut -d' ' -f1,2");
  Key("F11");
  EXPECT_TRUE(WaitFor([&] {
    const Box box = WindowBox();
    return box.x == windowed.x && box.y == windowed.y && box.w == windowed.w && box.h == windowed.h;
  })) << "not back to the window it was";
  EXPECT_EQ(Shell("xdotool getmouselocation | cut -d' ' -f1,2"), mouseBefore) << "the mouse was moved";
  EXPECT_LE(CrosshairOffMouse(), 2.0) << "windowed again: the crosshair did not follow the still mouse";
  HitATarget("windowed again");
}

// A window the player maximised (a double click on openbox's title bar) comes
// back maximised from fullscreen, not at the size it had before it was maximised.
TEST_F(WindowProgramTest, FullscreenGivesBackAMaximisedWindow) {
  StartDisplay(1366, 768, true);
  Start();
  MaximiseByTitleBar();
  const Box maximised = WindowBox();
  MoveToPixel(320, 240);
  Key("F11");
  ASSERT_TRUE(WaitFor([&] {
    const Box box = WindowBox();
    return box.w == 1366 && box.h == 768;
  })) << "not fullscreen";
  Key("F11");
  EXPECT_TRUE(WaitFor([&] {
    const Box box = WindowBox();
    return IsMaximised() && box.x == maximised.x && box.y == maximised.y && box.w == maximised.w &&
           box.h == maximised.h;
  })) << "left fullscreen as a "
      << WindowBox().w << "x" << WindowBox().h << " window, not maximised";
}

// A Reset keeps a maximised window maximised, as it keeps fullscreen.
TEST_F(WindowProgramTest, AResetKeepsAMaximisedWindow) {
  StartDisplay(1366, 768, true);
  Start();
  MaximiseByTitleBar();
  Key("Escape");
  MoveToPixel(Column(kHomeReset[0]), Line(kHomeReset[1]));
  ASSERT_TRUE(ClickResetAndWaitForTheNewProgram()) << "the program did not start anew";
  EXPECT_EQ(program_->Wait(0ms), -1) << "the program ended instead of starting anew";
  EXPECT_TRUE(WaitFor([&] { return IsMaximised() && WindowBox().w == 1366; }))
      << "the restart is a " << WindowBox().w << "x" << WindowBox().h << " window, not maximised";
}

// A save that waits for another copy of the game (here a program holding the
// card's lock) keeps the window answering: closing it ends the program at once,
// not when the wait runs out half a minute later.
TEST_F(WindowProgramTest, AWindowWhoseSaveWaitsStillCloses) {
  StartDisplay(1024, 768, true);
  const fs::path data = dir_ / "sd" / "apps" / "Plinkhaven" / "data";
  Child holder({"flock", data.string(), "sleep", "60"});
  ASSERT_TRUE(WaitFor([&] { return Shell("flock -n " + data.string() + " true && echo free").empty(); }))
      << "the lock was not taken";
  Start();
  MoveTo(320.0f, 55.0f); // START
  Click();
  Key("KP_Add"); // the game ends: its save waits for the lock
  std::this_thread::sleep_for(1500ms);
  const auto closed = std::chrono::steady_clock::now();
  Key("alt+F4");
  EXPECT_EQ(program_->Wait(10s), 0) << "the window did not close while the save waited";
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s);
  EXPECT_NE(Shell("cat " + (dir_ / "stderr.txt").string()).find("the player stopped waiting"), std::string::npos)
      << Shell("cat " + (dir_ / "stderr.txt").string());
}

// A resize with the mouse still: the crosshair moves to where the mouse now is
// in the picture without the mouse moving.
TEST_P(WindowHabitTest, TheCrosshairFollowsAResizeWithTheMouseStill) {
  StartDisplay(1366, 768, HasWindowManager());
  UseSolidPictures();
  Start();
  MoveTo(500.0f, 400.0f);
  ASSERT_LE(CrosshairOffMouse(), 2.0);
  for (const auto& [w, h] : {std::pair{900, 500}, std::pair{700, 760}}) {
    Shell("xdotool windowsize " + window_ + " " + std::to_string(w) + " " + std::to_string(h));
    // Copied in: Clang 14 cannot capture a structured binding.
    ASSERT_TRUE(WaitFor([&, w = w, h = h] {
      const Box box = WindowBox();
      return box.w == w && (box.h == h || HasWindowManager());
    })) << "the window was not resized to "
        << w << "x" << h;
    EXPECT_LE(CrosshairOffMouse(), 2.0) << "after the resize to " << w << "x" << h;
  }
}

} // namespace
