// The game's random numbers: a fixed seed makes a run repeatable.
#pragma once

#include <optional>

namespace host {

// The seed that replaces the game's srand(time(0)) argument; none: the game's own.
void SetSeed(std::optional<unsigned> seed);

} // namespace host
