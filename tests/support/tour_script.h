// A script that tours the whole program through remote 1: random pointing and
// pressing in the menu, the home menu, then (optionally) one game of every mode
// chosen with the mode row's right arrow and started with the start button,
// each with shots, steering, firing and the home menu, ended with PLUS; and a
// last PLUS that leaves the program from the menu. Positions come from the
// shipped pictures' sizes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tour {

inline void PictureSize(const char* name, int& width, int& height) {
  std::ifstream in(std::string(PLINKHAVEN_SOURCE_DIR "/data/") + name + ".png", std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  width = (header[18] << 8) | header[19];
  height = (header[22] << 8) | header[23];
}

inline std::string Script(bool playsEveryMode, int framesPerGame) {
  std::string s = "0 point 320 240\n";
  uint64_t f = 10;
  auto at = [&s](uint64_t frame, const std::string& what) { s += std::to_string(frame) + " " + what + "\n"; };
  for (int i = 0; i < 12; ++i) {
    at(f, "point " + std::to_string(40 + 50 * i) + " " + std::to_string(30 + 35 * i));
    at(f + 1, "tap B");
    f += 6;
  }
  at(f, "tap HOME");
  at(f + 10, "point 240 260");
  at(f + 20, "tap HOME");
  f += 30;
  if (playsEveryMode) {
    int bw = 0, aw = 0, ah = 0, sh = 0, unused = 0;
    PictureSize("button", bw, unused);
    PictureSize("arrow", aw, ah);
    PictureSize("start", unused, sh);
    const int buttonx = 320 - bw / 2;
    const std::string rightArrowRow0 =
        "point " + std::to_string(buttonx + bw + aw + aw / 2) + " " + std::to_string(90 + ah / 2);
    const std::string start = "point 320 " + std::to_string(35 + sh / 2);
    for (int mode = 1; mode <= 8; ++mode) {
      if (mode > 1) {
        at(f, rightArrowRow0);
        at(f + 2, "tap B");
        f += 10;
      }
      at(f, start);
      at(f + 2, "tap B");
      f += 10;
      at(f, "attach nunchuk");
      at(f, "stick 90 1");
      at(f + 5, "point 100 100");
      at(f + 6, "tap B");
      at(f + 20, "press RIGHT");
      at(f + 30, "tap A");
      at(f + 31, "tap Z C");
      at(f + 40, "release RIGHT");
      at(f + 45, "tap HOME");
      at(f + 55, "tap HOME");
      at(f + static_cast<uint64_t>(framesPerGame), "tap PLUS");
      f += static_cast<uint64_t>(framesPerGame) + 20;
    }
  }
  at(f, "tap PLUS");
  return s;
}

} // namespace tour
