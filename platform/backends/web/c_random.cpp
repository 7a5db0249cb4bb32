// The native C library's rand() sequence; see c_random.h. In the web build this
// file also provides rand() and srand() themselves.
#include "c_random.h"

#include <cstdlib>

namespace host::web {

void CRandom::Seed(unsigned seed) {
  // The state words follow the minimal standard generator from the seed (0 taken
  // as 1), computed without overflow as the C library does, on signed words.
  int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
  uint32_t state[31];
  state[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < 31; ++i) {
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) {
      word += 2147483647;
    }
    state[i] = static_cast<uint32_t>(word);
  }
  // r[0..30] is the state, r[31..33] repeat r[0..2]; from then on r[i] = r[i-31] + r[i-3].
  uint32_t history[kWords];
  for (int i = 0; i < 31; ++i) {
    history[i] = state[i];
  }
  for (int i = 31; i < kWords; ++i) {
    history[i] = state[i - 31];
  }
  for (int i = 0; i < kWords; ++i) {
    r_[i] = history[i];
  }
  i_ = 0; // r_[i_ % kWords] holds r[kWords + n - kWords] for the next n
  // The first 310 outputs are thrown away.
  for (int n = 0; n < 310; ++n) {
    Next();
  }
}

int CRandom::Next() {
  // r_ is a ring of the last 34 words; the slot of r[i-34] takes r[i].
  const int slot = i_;
  const uint32_t value = r_[(slot + kWords - 31) % kWords] + r_[(slot + kWords - 3) % kWords];
  r_[slot] = value;
  i_ = (slot + 1) % kWords;
  return static_cast<int>(value >> 1);
}

} // namespace host::web

#ifdef __EMSCRIPTEN__
namespace {
host::web::CRandom generator;
} // namespace

extern "C" void srand(unsigned seed) {
  generator.Seed(seed);
}

extern "C" int rand(void) {
  return generator.Next();
}
#endif
