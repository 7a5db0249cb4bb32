// The native C library's rand(): the additive feedback generator that glibc's
// random() uses by default (31 words, r[i] = r[i-3] + r[i-31], the first 310
// outputs dropped, results shifted down one bit). The browser's C library has
// another generator; the web build supplies this one so that a seed plays the
// same game everywhere.
#pragma once

#include <cstdint>

namespace host::web {

class CRandom {
public:
  explicit CRandom(unsigned seed = 1) { Seed(seed); }
  void Seed(unsigned seed);
  // 0 to 2^31 - 1, as rand() gives.
  int Next();

private:
  static constexpr int kWords = 34; // the 31 words of state and the 3 that lag behind
  uint32_t r_[kWords] = {};
  int i_ = 0; // where the next output goes, modulo kWords
};

} // namespace host::web
