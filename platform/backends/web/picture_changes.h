// Which lines of the picture changed since the last one shown: the page then
// hands only those to its canvas, which keeps the rest. The game redraws every
// frame, but in the menu and the target modes most lines come out as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::web {

struct ChangedLines {
  int first = 0; // the first and last changed line; none when last < first
  int last = -1;
  bool IsEmpty() const { return last < first; }
};

class PictureChanges {
public:
  // Compares an RGBA picture with the last one passed and remembers it. The first
  // picture, and one of another size, changed everywhere.
  ChangedLines Next(const uint8_t* rgba, int width, int height);

private:
  std::vector<uint8_t> shown_;
  int width_ = 0;
  int height_ = 0;
};

} // namespace host::web
