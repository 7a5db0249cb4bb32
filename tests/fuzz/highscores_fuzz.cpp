// Fuzz target: the high-score file, any bytes and any length, read through the
// card as the game reads it at start-up. The slots that the file covers whole
// take its big-endian values; the rest keep their zeros.
#include "host/card.h"
#include "mainhead.h"

#include <fat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" FILE* __real_fopen(const char* path, const char* mode);

namespace {

std::filesystem::path& CardFolder() {
  static std::filesystem::path card;
  return card;
}

// Nothing of a run stays behind in the temporary folder.
void RemoveCard() {
  std::error_code error;
  std::filesystem::remove_all(CardFolder(), error);
}

std::string ScoresFile() {
  static const std::string path = [] {
    const auto card = std::filesystem::temp_directory_path() / ("plinkhaven-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(card / "apps" / "Plinkhaven" / "data");
    CardFolder() = card;
    std::atexit(RemoveCard);
    host::SetCardFolder(card.string());
    fatInitDefault();
    return (card / "apps" / "Plinkhaven" / "data" / "scores.highscores").string();
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScoresFile();
  // Written past the card mapping: only the game's own calls go through the card.
  FILE* f = __real_fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    std::abort();
  }
  std::fclose(f);
  for (int& slot : hscores) {
    slot = 0;
  }
  LoadHighscores();
  for (size_t i = 0; i < static_cast<size_t>(kHighScoreSlots); ++i) {
    int32_t expected = 0;
    if (4 * i + 4 <= size) {
      expected = static_cast<int32_t>((uint32_t{data[4 * i]} << 24) | (uint32_t{data[4 * i + 1]} << 16) |
                                      (uint32_t{data[4 * i + 2]} << 8) | uint32_t{data[4 * i + 3]});
    }
    if (hscores[i] != expected) {
      std::abort();
    }
  }
  return 0;
}
