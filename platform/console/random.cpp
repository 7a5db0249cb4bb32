// The game's random numbers: with a host seed (--seed N), the game's
// srand(time(0)) becomes srand(N), so a seed and an input script replay the same
// game. The host itself never calls rand(), which keeps the game's sequence the
// C library's own. Works through the linker's --wrap=srand (platform's CMake).
#include "host/seed.h"

#include <optional>

extern "C" void __real_srand(unsigned seed);
extern "C" void __wrap_srand(unsigned seed);

namespace {
std::optional<unsigned> hostSeed;
} // namespace

namespace host {
void SetSeed(std::optional<unsigned> seed) {
  hostSeed = seed;
}
} // namespace host

// Seeds the C library's generator with the host seed when one is set, else with `seed`.
extern "C" void __wrap_srand(unsigned seed) {
  __real_srand(hostSeed.value_or(seed));
}
