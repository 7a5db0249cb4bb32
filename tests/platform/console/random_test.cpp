// The seed: with a host seed the game's srand(time(0)) gives exactly the C
// library's sequence of srand(seed); without one the game's own seed counts.
#include "host/seed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

extern "C" void __real_srand(unsigned seed);

namespace {

std::vector<int> Draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(std::rand());
  }
  return values;
}

// The C library's own sequence after seeding, past the host.
std::vector<int> LibrarySequence(unsigned seed, int count) {
  __real_srand(seed);
  return Draw(count);
}

class Seed : public ::testing::TestWithParam<unsigned> {
protected:
  void TearDown() override { host::SetSeed(std::nullopt); }
};

TEST_P(Seed, TheGamesClockSeedBecomesTheHostSeed) {
  host::SetSeed(GetParam());
  std::srand(static_cast<unsigned>(std::time(nullptr))); // what the game does
  const std::vector<int> game = Draw(20);
  EXPECT_EQ(game, LibrarySequence(GetParam(), 20));
  std::srand(12345u); // any other seed the game might pass changes nothing
  EXPECT_EQ(Draw(20), game);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Seed, ::testing::Values(0u, 1u, 42u, 4294967295u));

TEST(NoSeed, TheGamesOwnSeedIsUsed) {
  host::SetSeed(std::nullopt);
  std::srand(7u);
  const std::vector<int> game = Draw(20);
  EXPECT_EQ(game, LibrarySequence(7u, 20));
  EXPECT_NE(game, LibrarySequence(8u, 20));
}

} // namespace
