// The shipped pictures: every PNG of the card's data folder and of the home menu
// loads through the sprite engine, has the size the game lays it out with, and
// keeps the promises the screens rely on (clear surroundings, opaque pages,
// frame grids, a formation that hovers on screen, backgrounds that repeat from
// bottom to top, menu text that stays readable). Reads the committed files from
// the source tree; depends on the sprite engine and GoogleTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "image.h"

namespace {

namespace fs = std::filesystem;

// Layout facts of the screens that the pictures must fit. Rows of the menu stand
// 60 apart from y 90; labels start 16 spaces (96 px) in from x 80 and the longest,
// "Horizontal Moving Targets", is 268 px wide in the menu font at size 18.
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kRowPitch = 60;
constexpr int kFirstRowY = 90;
constexpr int kLabelLeft = 80 + 96;
constexpr int kLongestLabel = 268;
constexpr int kTitleBottom = 22; // baseline 18 plus descenders
constexpr int kStartY = 35;
constexpr int kShipY = 402;

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// A loaded picture whose texels the test reads back out of the tile layout.
class Picture : public wsp::Image {
public:
  explicit Picture(const std::string& path) : result_(LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH)) {}

  wsp::IMG_LOAD_ERROR Result() const { return result_; }
  int Width() const { return static_cast<int>(GetWidth()); }
  int Height() const { return static_cast<int>(GetHeight()); }

  // The pixel at (x, y); callers stay inside the picture.
  Rgba At(int x, int y) const {
    const int tile = (y / 4) * (Width() / 4) + x / 4;
    const int i = 4 * (y % 4) + x % 4;
    const u8* base = _pixels + static_cast<size_t>(tile) * 64;
    return Rgba{base[2 * i + 1], base[32 + 2 * i], base[32 + 2 * i + 1], base[2 * i]};
  }

  // Whether every pixel of the rectangle is fully transparent.
  bool IsClear(int x0, int y0, int w, int h) const {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        if (At(x, y).a != 0) {
          return false;
        }
      }
    }
    return true;
  }

  // Whether every pixel of the picture is fully opaque.
  bool IsOpaque() const {
    for (int y = 0; y < Height(); ++y) {
      for (int x = 0; x < Width(); ++x) {
        if (At(x, y).a != 255) {
          return false;
        }
      }
    }
    return true;
  }

private:
  wsp::IMG_LOAD_ERROR result_;
};

std::string DataPath(const std::string& name) {
  return std::string(PLINKHAVEN_SOURCE_DIR) + "/data/" + name + ".png";
}
std::string HomePath(const std::string& name) {
  return std::string(PLINKHAVEN_SOURCE_DIR) + "/homemenu/" + name + ".png";
}

enum class Edge {
  Opaque,     // a page: every pixel covers what is behind it
  ClearFrame, // a sprite: its outermost ring of pixels is transparent
  Strip,      // a row of shot frames, each filled; checked by the space tests
};

struct Shipped {
  const char* folder; // "data" or "homemenu"
  const char* name;
  int width;  // 0: the picture's own choice, checked by the layout tests
  int height; // 0: likewise
  Edge edge;
};

// Every picture the program ships. Sizes given here are fixed by the screens
// (home menu table, backgrounds, the 16-pixel health icon), the others are
// checked against the layout below.
const Shipped kShipped[] = {
    {"data", "crosshair1", 0, 0, Edge::ClearFrame},
    {"data", "crosshair2", 0, 0, Edge::ClearFrame},
    {"data", "crosshair3", 0, 0, Edge::ClearFrame},
    {"data", "crosshair4", 0, 0, Edge::ClearFrame},
    {"data", "crosshair5", 0, 0, Edge::ClearFrame},
    {"data", "target", 0, 0, Edge::ClearFrame},
    {"data", "target2", 80, 80, Edge::ClearFrame},
    {"data", "bullet", 16, 0, Edge::ClearFrame},
    {"data", "background1", kScreenW, kScreenH, Edge::Opaque},
    {"data", "background2", kScreenW, kScreenH, Edge::Opaque},
    {"data", "background3", kScreenW, kScreenH, Edge::Opaque},
    {"data", "mbackground", kScreenW, kScreenH, Edge::Opaque},
    {"data", "button", 0, 0, Edge::ClearFrame},
    {"data", "button2", 0, 0, Edge::ClearFrame},
    {"data", "arrow", 0, 0, Edge::ClearFrame},
    {"data", "start", 0, 0, Edge::ClearFrame},
    {"data", "good1", 0, 0, Edge::ClearFrame},
    {"data", "good2", 0, 0, Edge::ClearFrame},
    {"data", "good3", 0, 0, Edge::ClearFrame},
    {"data", "bad1", 0, 0, Edge::ClearFrame},
    {"data", "bad2", 0, 0, Edge::ClearFrame},
    {"data", "bad3", 0, 0, Edge::ClearFrame},
    {"data", "ship", 0, 0, Edge::ClearFrame},
    {"data", "shot", 0, 12, Edge::Strip},
    {"data", "eship", 0, 0, Edge::ClearFrame},
    {"data", "eshot", 0, 12, Edge::Strip},
    {"homemenu", "background", 640, 480, Edge::Opaque},
    {"homemenu", "logo", 640, 100, Edge::Opaque},
    {"homemenu", "returntoloader", 104, 104, Edge::ClearFrame},
    {"homemenu", "returntowiimenu", 104, 104, Edge::ClearFrame},
    {"homemenu", "reset", 104, 104, Edge::ClearFrame},
    {"homemenu", "shutdown", 104, 104, Edge::ClearFrame},
    {"homemenu", "irimage1", 40, 56, Edge::ClearFrame},
    {"homemenu", "irimage2", 40, 56, Edge::ClearFrame},
    {"homemenu", "irimage3", 40, 56, Edge::ClearFrame},
    {"homemenu", "irimage4", 40, 56, Edge::ClearFrame},
    {"homemenu", "syncimage1", 52, 88, Edge::ClearFrame},
    {"homemenu", "syncimage2", 52, 88, Edge::ClearFrame},
    {"homemenu", "syncimage3", 52, 88, Edge::ClearFrame},
    {"homemenu", "syncimage4", 52, 88, Edge::ClearFrame},
    {"homemenu", "syncimageb", 52, 88, Edge::ClearFrame},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Shipped& s, std::ostream* os) {
  *os << s.folder << "/" << s.name << ".png";
}

std::string PathOf(const Shipped& s) {
  return std::string(s.folder) == "data" ? DataPath(s.name) : HomePath(s.name);
}

class ShippedPicture : public testing::TestWithParam<Shipped> {};

TEST_P(ShippedPicture, LoadsAtItsSizeWithItsEdges) {
  const Shipped& s = GetParam();
  const Picture picture(PathOf(s));
  ASSERT_EQ(picture.Result(), wsp::IMG_LOAD_ERROR_NONE) << PathOf(s);
  ASSERT_TRUE(picture.IsInitialized());
  if (s.width != 0) {
    EXPECT_EQ(picture.Width(), s.width);
  }
  if (s.height != 0) {
    EXPECT_EQ(picture.Height(), s.height);
  }
  const int w = picture.Width();
  const int h = picture.Height();
  if (s.edge == Edge::Opaque) {
    EXPECT_TRUE(picture.IsOpaque()) << s.name << " lets the screen behind it show through";
  } else if (s.edge == Edge::ClearFrame) {
    const bool isClear = picture.IsClear(0, 0, w, 1) && picture.IsClear(0, h - 1, w, 1) &&
                         picture.IsClear(0, 0, 1, h) && picture.IsClear(w - 1, 0, 1, h);
    EXPECT_TRUE(isClear) << s.name << " has no transparent surroundings";
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ShippedPicture, testing::ValuesIn(kShipped),
                         [](const testing::TestParamInfo<Shipped>& param) {
                           return std::string(param.param.folder) + "_" + param.param.name;
                         });

// A picture added to either folder without a row above would go unchecked, and a
// row whose file was removed would leave the program showing nothing.
TEST(ShippedPictures, TableMatchesTheFolders) {
  std::set<std::string> listed;
  for (const Shipped& s : kShipped) {
    listed.insert(std::string(s.folder) + "/" + s.name);
  }
  std::set<std::string> found;
  for (const char* folder : {"data", "homemenu"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(PLINKHAVEN_SOURCE_DIR) / folder)) {
      if (entry.path().extension() == ".png") {
        found.insert(std::string(folder) + "/" + entry.path().stem().string());
      }
    }
  }
  EXPECT_EQ(found, listed);
}

// The overlay's pictures are embedded as they are; they must all be 8-bit RGBA
// (colour type 6) and not interlaced, whatever the decoder would accept.
TEST(ShippedPictures, HomeMenuPicturesAreEightBitRgbaNotInterlaced) {
  for (const Shipped& s : kShipped) {
    if (std::string(s.folder) != "homemenu") {
      continue;
    }
    std::ifstream in(PathOf(s), std::ios::binary);
    std::array<unsigned char, 29> head{};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), head.size())) << s.name;
    // Signature (8), IHDR length and type (8), width, height (8), then depth,
    // colour type, compression, filter, interlace.
    EXPECT_EQ(head[24], 8) << s.name << " bit depth";
    EXPECT_EQ(head[25], 6) << s.name << " colour type";
    EXPECT_EQ(head[28], 0) << s.name << " interlace";
  }
}

// Animated target: frames of 80 x 80 stepped once a video frame, forwards or
// backwards. Each frame keeps a clear border so filtering never pulls in its
// neighbour, every step changes the picture, and the wrap from the last frame to
// the first is no bigger a jump than the steps inside the loop.
TEST(TargetPictures, AnimatedTargetIsASmoothLoopOfEightyPixelFrames) {
  const Picture target(DataPath("target"));
  const Picture still(DataPath("target2"));
  ASSERT_EQ(target.Result(), wsp::IMG_LOAD_ERROR_NONE);
  ASSERT_EQ(still.Result(), wsp::IMG_LOAD_ERROR_NONE);
  ASSERT_EQ(target.Width() % 80, 0);
  ASSERT_EQ(target.Height() % 80, 0);
  const int cols = target.Width() / 80;
  const int frames = cols * (target.Height() / 80);
  ASSERT_GE(frames, 4);
  // A sprite that swaps to a picture of the same size keeps its frame grid, so
  // the still target must differ in size from the sheet.
  EXPECT_NE(still.Width() * 10000 + still.Height(), target.Width() * 10000 + target.Height());

  auto difference = [&](int f1, int f2) {
    long sum = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 80; ++x) {
        const Rgba a = target.At((f1 % cols) * 80 + x, (f1 / cols) * 80 + y);
        const Rgba b = target.At((f2 % cols) * 80 + x, (f2 / cols) * 80 + y);
        sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
      }
    }
    return sum;
  };
  long largestStep = 0;
  for (int f = 0; f < frames; ++f) {
    const int x0 = (f % cols) * 80;
    const int y0 = (f / cols) * 80;
    EXPECT_TRUE(target.IsClear(x0, y0, 80, 1) && target.IsClear(x0, y0 + 79, 80, 1) && target.IsClear(x0, y0, 1, 80) &&
                target.IsClear(x0 + 79, y0, 1, 80))
        << "frame " << f;
    if (f + 1 < frames) {
      const long step = difference(f, f + 1);
      EXPECT_GT(step, 0) << "frames " << f << " and " << f + 1 << " are the same";
      largestStep = std::max(largestStep, step);
    }
  }
  EXPECT_GT(difference(frames - 1, 0), 0);
  EXPECT_LE(difference(frames - 1, 0), largestStep * 3 / 2) << "the loop jumps where it wraps";
}

// Shots are cut into frames of 4 x 12; the player's shot steps through them.
TEST(SpacePictures, ShotsAreRowsOfFourByTwelveFramesWithSomethingInEach) {
  for (const char* name : {"shot", "eshot"}) {
    const Picture strip(DataPath(name));
    ASSERT_EQ(strip.Result(), wsp::IMG_LOAD_ERROR_NONE) << name;
    EXPECT_EQ(strip.Height(), 12) << name;
    ASSERT_EQ(strip.Width() % 4, 0) << name;
    EXPECT_GE(strip.Width() / 4, 2) << name << " has nothing to animate";
    for (int f = 0; f < strip.Width() / 4; ++f) {
      EXPECT_FALSE(strip.IsClear(f * 4, 0, 4, 12)) << name << " frame " << f << " is empty";
    }
  }
}

// Thirty enemies hover in three rows of ten touching side by side; every one of
// them must stand wholly on screen, and the rows (70 apart) must not overlap.
TEST(SpacePictures, FormationHoversOnScreenAndShipFitsItsRow) {
  const Picture eship(DataPath("eship"));
  const Picture ship(DataPath("ship"));
  ASSERT_EQ(eship.Result(), wsp::IMG_LOAD_ERROR_NONE);
  ASSERT_EQ(ship.Result(), wsp::IMG_LOAD_ERROR_NONE);
  const int w = eship.Width();
  for (int j = 0; j < 30; ++j) {
    int x = 0;
    if (j <= 9) {
      x = 495 - w * j;
    } else if (j <= 19) {
      x = 95 + w * (j - 9);
    } else {
      x = 535 - w * (j - 19);
    }
    EXPECT_GE(x, 0) << "enemy " << j;
    EXPECT_LE(x + w, kScreenW) << "enemy " << j;
  }
  EXPECT_LE(eship.Height(), 70);
  EXPECT_LE(kShipY + ship.Height(), kScreenH);
  EXPECT_LE(ship.Width(), kScreenW / 4);
}

// Three health icons stand 20 apart from x 500 along the top edge.
TEST(ShellPictures, HealthIconsStandApartOnScreen) {
  const Picture bullet(DataPath("bullet"));
  ASSERT_EQ(bullet.Result(), wsp::IMG_LOAD_ERROR_NONE);
  EXPECT_LE(bullet.Width(), 20);
  EXPECT_LE(540 + bullet.Width(), kScreenW);
  EXPECT_LE(bullet.Height(), 60);
}

// Cut-outs stand on a grid of cells 190 wide and 140 high from (80, 50); each
// must fit its cell and the last cell must end on screen.
TEST(AlleyPictures, CutOutsFitTheirGridCells) {
  for (const char* name : {"good1", "good2", "good3", "bad1", "bad2", "bad3"}) {
    const Picture cut(DataPath(name));
    ASSERT_EQ(cut.Result(), wsp::IMG_LOAD_ERROR_NONE) << name;
    EXPECT_LE(cut.Width(), 190) << name;
    EXPECT_LE(cut.Height(), 140) << name;
    EXPECT_LE(460 + cut.Width(), kScreenW) << name;
    EXPECT_LE(330 + cut.Height(), kScreenH) << name;
  }
}

// The menu: plates centred at 320 frame every label with room on both sides,
// the arrows one arrow width off each end stay on screen, rows do not overlap,
// and the start button hangs between the title and the first row.
TEST(MenuPictures, PlatesArrowsAndStartFitTheMenuLayout) {
  const Picture plate(DataPath("button"));
  const Picture lit(DataPath("button2"));
  const Picture arrow(DataPath("arrow"));
  const Picture start(DataPath("start"));
  for (const Picture* p : {&plate, &lit, &arrow, &start}) {
    ASSERT_EQ(p->Result(), wsp::IMG_LOAD_ERROR_NONE);
  }
  EXPECT_EQ(lit.Width(), plate.Width());
  EXPECT_EQ(lit.Height(), plate.Height());
  const int buttonx = 320 - plate.Width() / 2;
  EXPECT_LE(buttonx + 8, kLabelLeft) << "labels start too close to the plate's left end";
  EXPECT_GE(buttonx + plate.Width(), kLabelLeft + kLongestLabel + 8) << "the longest label runs off the plate";
  EXPECT_LT(plate.Height(), kRowPitch);
  EXPECT_LT(arrow.Height(), kRowPitch);
  EXPECT_GE(buttonx - 2 * arrow.Width(), 0);
  EXPECT_LE(buttonx + plate.Width() + 2 * arrow.Width(), kScreenW);
  const int startx = 320 - start.Width() / 2;
  EXPECT_GE(startx, 0);
  EXPECT_GE(kStartY, kTitleBottom);
  EXPECT_LE(kStartY + start.Height(), kFirstRowY);
}

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double Luminance(double r, double g, double b) {
  auto channel = [](double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double Contrast(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// Mean luminance of a rectangle of an opaque picture.
double MeanLuminance(const Picture& p, int x0, int y0, int w, int h) {
  double sum = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const Rgba c = p.At(x, y);
      sum += Luminance(c.r, c.g, c.b);
    }
  }
  return sum / (w * h);
}

// The menu prints its title in blue at the top, its labels in black on the
// plates and the score line in green along the bottom; each must stand out
// (contrast of at least 4.5 : 1 against what is under it).
TEST(MenuPictures, MenuTextReadsOnItsBackgrounds) {
  const Picture page(DataPath("mbackground"));
  const Picture plate(DataPath("button"));
  const Picture lit(DataPath("button2"));
  ASSERT_EQ(page.Result(), wsp::IMG_LOAD_ERROR_NONE);
  ASSERT_EQ(plate.Result(), wsp::IMG_LOAD_ERROR_NONE);
  ASSERT_EQ(lit.Result(), wsp::IMG_LOAD_ERROR_NONE);
  const double blue = Luminance(0, 0, 255);
  const double black = Luminance(0, 0, 0);
  const double green = Luminance(0, 255, 0);
  EXPECT_GE(Contrast(MeanLuminance(page, 150, 0, 130, kTitleBottom), blue), 4.5) << "title";
  EXPECT_GE(Contrast(MeanLuminance(page, 80, 460, 480, 20), green), 4.5) << "score line";
  const int buttonx = 320 - plate.Width() / 2;
  const int labelX = kLabelLeft - buttonx;
  for (const Picture* p : {&plate, &lit}) {
    EXPECT_GE(Contrast(MeanLuminance(*p, labelX, 12, kLongestLabel, 18), black), 4.5) << "row label";
  }
}

// The space mode scrolls two stacked copies of a background, so its bottom row
// meets its own top row: that seam must be no harsher than the picture's own
// sharpest step from one row to the next.
TEST(BackgroundPictures, BackgroundsRepeatFromBottomToTop) {
  for (const char* name : {"background1", "background2", "background3"}) {
    const Picture bg(DataPath(name));
    ASSERT_EQ(bg.Result(), wsp::IMG_LOAD_ERROR_NONE) << name;
    auto rowDifference = [&](int y1, int y2) {
      long sum = 0;
      for (int x = 0; x < bg.Width(); ++x) {
        const Rgba a = bg.At(x, y1);
        const Rgba b = bg.At(x, y2);
        sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
      return sum;
    };
    long sharpest = 0;
    for (int y = 0; y + 1 < bg.Height(); ++y) {
      sharpest = std::max(sharpest, rowDifference(y, y + 1));
    }
    EXPECT_LE(rowDifference(bg.Height() - 1, 0), sharpest) << name;
  }
}

// The controller pictures stand at y 400 on a 480-high page; their last eight
// rows hang below it and are left clear so nothing shows under the page.
TEST(HomeMenuPictures, ControllerPicturesEndWithThePage) {
  for (const char* name : {"syncimage1", "syncimage2", "syncimage3", "syncimage4", "syncimageb"}) {
    const Picture sync(HomePath(name));
    ASSERT_EQ(sync.Result(), wsp::IMG_LOAD_ERROR_NONE) << name;
    EXPECT_TRUE(sync.IsClear(0, 80, sync.Width(), 8)) << name;
    EXPECT_FALSE(sync.IsClear(0, 0, sync.Width(), 80)) << name;
  }
}

} // namespace
