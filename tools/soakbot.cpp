// Soak bot: writes an input script that plays Plinkhaven for a given number of
// frames through the real input path, the way a restless player would: steps
// settings and modes with the menu's arrows, starts games, shoots at random,
// steers and fires in space, rolls the remote, opens and closes the home menu in
// the middle of games, plugs attachments and a second remote in and out.
//
// It never looks at the game's state, only at the menu's layout (from the
// pictures' sizes), so it must stay safe whatever screen is up: it never presses
// PLUS (which quits from the menu), never presses A while the home menu may be
// open, and never touches the power button; games end by health or time.
// Deterministic for a seed.
//
// Usage: soakbot FRAMES SEED DATA_DIR > script.txt
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

// Width and height from a PNG header (IHDR follows the signature).
bool PngSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
    return false;
  }
  auto be32 = [&header](int o) {
    return (int(header[o]) << 24) | (int(header[o + 1]) << 16) | (int(header[o + 2]) << 8) | int(header[o + 3]);
  };
  width = be32(16);
  height = be32(20);
  return width > 0 && height > 0;
}

struct Layout {
  float arrowX[12] = {};
  float arrowY[12] = {};
  float startX = 320, startY = 57;
};

Layout MenuLayout(const std::string& data) {
  int bw = 336, bh = 40, aw = 32, ah = 36, sw = 128, sh = 44;
  PngSize(data + "/button.png", bw, bh);
  PngSize(data + "/arrow.png", aw, ah);
  PngSize(data + "/start.png", sw, sh);
  Layout l;
  const int buttonx = 320 - bw / 2;
  for (int row = 0; row < 6; ++row) {
    const float y = 90.0f + 60.0f * row + ah / 2.0f;
    l.arrowX[row] = buttonx - 2.0f * aw + aw / 2.0f;
    l.arrowX[6 + row] = buttonx + bw + aw + aw / 2.0f;
    l.arrowY[row] = l.arrowY[6 + row] = y;
  }
  l.startY = 35.0f + sh / 2.0f;
  (void)sw;
  return l;
}

class Bot {
public:
  Bot(uint64_t frames, unsigned seed, const Layout& layout) : frames_(frames), random_(seed), layout_(layout) {}

  void Run() {
    std::printf("# soak bot script: %llu frames\n", static_cast<unsigned long long>(frames_));
    Line("0 point 320 240");
    while (frame_ + 200 < frames_) {
      frame_ += Between(6, 30);
      const int pick = Between(0, 99);
      if (pick < 30) {
        ClickArrow();
      } else if (pick < 42) {
        StartGame();
      } else if (pick < 72) {
        Shoot();
      } else if (pick < 82) {
        Steer();
      } else if (pick < 87) {
        HomeMenu();
      } else if (pick < 93) {
        Attachments();
      } else {
        SecondRemote();
      }
    }
  }

private:
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  void Line(const std::string& text) { std::printf("%s\n", text.c_str()); }
  void At(uint64_t frame, const std::string& what) { Line(std::to_string(frame) + " " + what); }
  std::string Point(float x, float y) { return "point " + std::to_string(x) + " " + std::to_string(y); }

  void ClickArrow() {
    const int arrow = Between(0, 11);
    At(frame_, Point(layout_.arrowX[arrow], layout_.arrowY[arrow]));
    frame_ += 2;
    At(frame_, "tap B");
  }

  void StartGame() {
    At(frame_, Point(layout_.startX, layout_.startY));
    frame_ += 2;
    At(frame_, "tap B");
  }

  void Shoot() {
    At(frame_, Point(static_cast<float>(Between(-20, 660)), static_cast<float>(Between(-40, 520))));
    if (Between(0, 2) == 0) {
      At(frame_, "roll " + std::to_string(Between(-90, 90)));
    }
    frame_ += 1;
    At(frame_, "tap B");
  }

  void Steer() {
    static const char* const kMoves[] = {"LEFT", "RIGHT", "CL_LEFT", "CL_RIGHT"};
    const char* move = kMoves[Between(0, 3)];
    At(frame_, std::string("press ") + move);
    At(frame_, "stick " + std::to_string(Between(0, 359)) + " " + std::to_string(Between(0, 10) / 10.0));
    for (int i = Between(1, 4); i > 0; --i) {
      frame_ += static_cast<uint64_t>(Between(2, 8));
      static const char* const kFire[] = {"tap A", "tap Z", "tap C", "tap CL_B", "tap Z C", "tap CL_UP"};
      At(frame_, kFire[Between(0, 5)]);
    }
    frame_ += static_cast<uint64_t>(Between(2, 20));
    At(frame_, std::string("release ") + move);
  }

  // Open the home menu, hover over its buttons (no A: that would act), close it
  // with HOME or with A on the banner.
  void HomeMenu() {
    // The remote's HOME opens the overlay on every screen (the Classic
    // Controller's only on some), so the bot always knows it is open.
    At(frame_, Between(0, 1) == 0 ? "tap HOME" : "tap HOME CL_HOME");
    for (int i = Between(1, 4); i > 0; --i) {
      frame_ += static_cast<uint64_t>(Between(3, 15));
      static const float kHover[][2] = {{62, 252}, {242, 252}, {412, 252}, {577, 252}, {320, 300}, {100, 450}};
      const auto& p = kHover[Between(0, 5)];
      At(frame_, Point(p[0], p[1]));
      At(frame_, "roll " + std::to_string(Between(-60, 60)));
    }
    frame_ += static_cast<uint64_t>(Between(3, 10));
    if (Between(0, 1) == 0) {
      At(frame_, "tap HOME");
    } else {
      At(frame_, Point(320, 50));
      frame_ += 2;
      At(frame_, "tap A");
    }
    frame_ += 2;
  }

  void Attachments() {
    static const char* const kKinds[] = {"nunchuk", "classic", "none"};
    At(frame_, std::string("attach ") + kKinds[Between(0, 2)]);
    if (Between(0, 4) == 0) {
      At(frame_, Between(0, 1) == 0 ? "board on" : "board off");
    }
  }

  void SecondRemote() {
    const int remote = Between(2, 4);
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about "@" + std::string at -O3.
    std::string r = "@";
    r += std::to_string(remote);
    r += ' ';
    if (Between(0, 2) == 0) {
      At(frame_, r + "disconnect");
      return;
    }
    At(frame_, r + "connect");
    At(frame_, r + Point(static_cast<float>(Between(0, 639)), static_cast<float>(Between(0, 479))));
    At(frame_, r + "roll " + std::to_string(Between(-45, 45)));
    frame_ += 1;
    At(frame_, r + "tap B");
  }

  uint64_t frames_;
  uint64_t frame_ = 0;
  std::mt19937 random_;
  Layout layout_;
};

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: soakbot FRAMES SEED DATA_DIR\n");
    return 2;
  }
  const uint64_t frames = std::strtoull(argv[1], nullptr, 10);
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  Bot bot(frames, seed, MenuLayout(argv[3]));
  bot.Run();
  return 0;
}
