// The host's own entry: the command line of the desktop program, and the one
// place that picks and sets up a backend. The entry calls the game's main,
// compiled under the name PlinkhavenMain.
#pragma once

#include "host/options.h"

#include <charconv>
#include <string>
#include <string_view>

namespace host {

// The whole of `text` as a number (value is left alone when it is not one): the
// command line's numbers, and the benchmarks'.
template <typename Number> bool ParseWhole(std::string_view text, Number& value) {
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return false;
  }
  value = parsed;
  return true;
}

// Either options or one line saying what is wrong with the command line.
struct ParsedOptions {
  HostOptions options;
  std::string error;
  bool IsValid() const { return error.empty(); }
};

ParsedOptions ParseHostOptions(int argc, const char* const* argv);
// The text of --help.
std::string HostUsage();

using GameMain = int (*)(int argc, char** argv);
// Everything the host's main does: options, card, data, seed, backend, then
// `game` (the game's main, which sees only the program name). Returns the exit
// status: the game's, 0 for --help and --version, 2 for a bad command line or script.
int RunHost(int argc, char** argv, GameMain game);

} // namespace host
