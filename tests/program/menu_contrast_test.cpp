// The front menu's text stays readable whichever background it previews: the
// built program runs headless with the shipped pictures, its menu is shot while
// the pointer rests on the background row, and each text item's colour is
// measured against the pixels around it (WCAG contrast ratio of relative
// luminances, the mean luminance of the surround standing for the surround).
#include "child.h"
#include "files.h"
#include "host/backend.h"
#include "host/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(Rgb c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}
double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgb At(const host::Picture& p, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

// Glyph cores: pixels at (or within rounding of) the colour the menu prints in.
bool IsCore(Rgb c, Rgb ink) {
  return std::abs(c.r - ink.r) + std::abs(c.g - ink.g) + std::abs(c.b - ink.b) <= 24;
}

struct Box {
  int x0, y0, x1, y1; // inclusive
};

// One measured text item: its colour's contrast with the surround's mean luminance.
struct Reading {
  int corePixels = 0;
  int surroundPixels = 0;
  double contrast = 0;
};

// Finds the glyph cores of `ink` inside `area`, takes their bounding box grown by
// a few pixels as the item's box, and measures against the pixels in that box
// more than two pixels from any core (the glyphs' anti-aliased edges are neither
// text colour nor background).
Reading Measure(const host::Picture& p, Box area, Rgb ink) {
  Reading out;
  std::vector<char> core(static_cast<size_t>(p.width) * p.height, 0);
  Box found{p.width, p.height, -1, -1};
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      if (IsCore(At(p, x, y), ink)) {
        core[static_cast<size_t>(y) * p.width + x] = 1;
        found = {std::min(found.x0, x), std::min(found.y0, y), std::max(found.x1, x), std::max(found.y1, y)};
        out.corePixels++;
      }
    }
  }
  if (out.corePixels == 0) {
    return out;
  }
  constexpr int kGrow = 4, kEdge = 2;
  const Box box{std::max(0, found.x0 - kGrow), std::max(0, found.y0 - kGrow), std::min(p.width - 1, found.x1 + kGrow),
                std::min(p.height - 1, found.y1 + kGrow)};
  double sum = 0;
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      bool nearCore = false;
      for (int dy = -kEdge; dy <= kEdge && !nearCore; ++dy) {
        for (int dx = -kEdge; dx <= kEdge && !nearCore; ++dx) {
          const int cx = x + dx, cy = y + dy;
          nearCore =
              cx >= 0 && cy >= 0 && cx < p.width && cy < p.height && core[static_cast<size_t>(cy) * p.width + cx] != 0;
        }
      }
      if (!nearCore) {
        sum += Luminance(At(p, x, y));
        out.surroundPixels++;
      }
    }
  }
  out.contrast = Contrast(Luminance(ink), sum / out.surroundPixels);
  return out;
}

class MenuContrastTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plinkhaven-contrast-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "card");
    fs::create_directories(root / "shots");
  }
  void TearDown() override { fs::remove_all(root); }

  // Steps the background row right from No Background to each background and
  // shoots the menu once the preview has stood unchanged for a few frames; an
  // empty card makes the program use the shipped pictures.
  void ShootEachPreview() {
    std::ofstream script(root / "menu.script");
    int frame = 0;
    for (int choice = 1; choice <= 3; ++choice) {
      script << frame << " point 536 230\n" << frame + 2 << " tap B\n";
      script << frame + 4 << " point 360 230\n";
      script << frame + 10 << " shot background" << choice << ".png\n";
      frame += 12;
    }
    script.close();
    const int status = RunToEnd({kPlinkhaven, "--headless", "--sd", (root / "card").string(), "--seed", "7", "--frames",
                                 std::to_string(frame + 2), "--script", (root / "menu.script").string(),
                                 "--screenshot-dir", (root / "shots").string()},
                                root / "output.txt", std::chrono::seconds(60));
    ASSERT_EQ(status, 0) << "(-1: still running after 60 s)\n" << ReadFile(root / "output.txt");
  }

  fs::path root;
};

// Where each item is printed on the shot (the picture is shown between rows 32
// and 452 of the 640 x 480 output) and in which colour the menu prints it.
struct TextItem {
  const char* name;
  Box area;
  Rgb ink;
};

std::vector<TextItem> MenuTextItems() {
  std::vector<TextItem> items = {{"title", {120, 32, 300, 60}, {0, 0, 255}},
                                 {"score line", {60, 425, 600, 451}, {0, 255, 0}}};
  // One label on each of the six plates, whose rows stand 60 picture rows apart.
  static const char* const kLabels[] = {"mode label",      "crosshair label", "background label",
                                        "animation label", "rumble label",    "time label"};
  for (int row = 0; row < 6; ++row) {
    const int top = 32 + (90 + 60 * row) * 7 / 8;
    items.push_back({kLabels[row], {165, top + 4, 470, top + 30}, {0, 0, 0}});
  }
  return items;
}

TEST_F(MenuContrastTest, TitleScoreAndLabelsReadOnEveryBackgroundPreview) {
  ShootEachPreview();
  for (int choice = 1; choice <= 3; ++choice) {
    host::Picture shot;
    const std::string name = "background" + std::to_string(choice) + ".png";
    ASSERT_TRUE(host::ReadPng((root / "shots" / name).string(), shot)) << name;
    for (const TextItem& item : MenuTextItems()) {
      const Reading r = Measure(shot, item.area, item.ink);
      SCOPED_TRACE(std::string(item.name) + " over " + name);
      ASSERT_GT(r.corePixels, 0) << "text not found where the menu prints it";
      ASSERT_GT(r.surroundPixels, 0);
      EXPECT_GE(r.contrast, 3.0);
      std::printf("%s %-17s %.2f : 1\n", name.c_str(), item.name, r.contrast);
    }
  }
}

} // namespace
