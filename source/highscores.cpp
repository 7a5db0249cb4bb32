// The high-score table and its file on the SD card: fourteen signed 32-bit
// slots, most significant byte first, no header. The file is replaced whole:
// a save goes to a temporary file beside it that is renamed over the old one
// only once it is complete on the card, so an interrupted or failed save never
// leaves a short or empty table behind.
// Depends on the C library's file calls and the card mounted by fatInitDefault.
#include "mainhead.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kScoresPath = "sd:/apps/Plinkhaven/data/scores.highscores";
constexpr const char* kScoresTempPath = "sd:/apps/Plinkhaven/data/scores.highscores.tmp";
constexpr int kFileBytes = kHighScoreSlots * 4;

// First slot of the alley's and the space mode's four difficulties.
constexpr int kAlleyFirstSlot = 6;
constexpr int kSpaceFirstSlot = 10;

// Writes the whole table to f and makes sure it reached the card; false on any failure.
bool WriteTable(FILE* f) {
  unsigned char bytes[kFileBytes] = {};
  for (int i = 0; i < kHighScoreSlots; i++) {
    const uint32_t v = static_cast<uint32_t>(hscores[i]);
    bytes[4 * i] = static_cast<unsigned char>(v >> 24);
    bytes[4 * i + 1] = static_cast<unsigned char>(v >> 16);
    bytes[4 * i + 2] = static_cast<unsigned char>(v >> 8);
    bytes[4 * i + 3] = static_cast<unsigned char>(v);
  }
  if (fwrite(bytes, 1, kFileBytes, f) != static_cast<size_t>(kFileBytes)) {
    return false;
  }
  if (fflush(f) != 0) {
    return false;
  }
  return fsync(fileno(f)) == 0;
}

} // namespace

int HighScoreSlot(int mode, int anim) {
  if (mode >= 1 && mode <= 6) {
    // Animation on and off share the slot of their mode.
    return mode - 1;
  }
  if (anim < 1 || anim > 4) {
    return -1;
  }
  if (mode == 7) {
    return kAlleyFirstSlot + anim - 1;
  }
  if (mode == 8) {
    return kSpaceFirstSlot + anim - 1;
  }
  return -1;
}

void LoadHighscores() {
  fp = fopen(kScoresPath, "rb");
  if (fp == nullptr) {
    return;
  }
  unsigned char bytes[kFileBytes] = {};
  size_t got = 0;
  while (got < static_cast<size_t>(kFileBytes)) {
    const size_t n = fread(bytes + got, 1, kFileBytes - got, fp);
    if (n == 0) {
      break;
    }
    got += n;
  }
  fclose(fp);
  // Only slots whose four bytes are all in the file take a value.
  const int slots = static_cast<int>(got / 4);
  for (int i = 0; i < slots; i++) {
    const uint32_t v = (static_cast<uint32_t>(bytes[4 * i]) << 24) | (static_cast<uint32_t>(bytes[4 * i + 1]) << 16) |
                       (static_cast<uint32_t>(bytes[4 * i + 2]) << 8) | static_cast<uint32_t>(bytes[4 * i + 3]);
    hscores[i] = static_cast<int32_t>(v);
  }
}

void SetHighScores() {
  const int slot = HighScoreSlot(mode, anim);
  if (slot < 0) {
    return;
  }
  if (hscores[slot] < score) {
    hscores[slot] = score;
  }
}

void SaveHighscores() {
  fp = fopen(kScoresTempPath, "wb");
  if (fp == nullptr) {
    // No card or no folder: the old file, if any, stays as it was.
    return;
  }
  const bool isWritten = WriteTable(fp);
  const bool isClosed = fclose(fp) == 0;
  if (!isWritten || !isClosed || rename(kScoresTempPath, kScoresPath) != 0) {
    remove(kScoresTempPath);
  }
}
