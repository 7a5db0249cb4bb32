// The high-score table and its file on the SD card: fourteen signed 32-bit
// slots, most significant byte first, no header. A save opens the file for
// writing first and only then reads back what the file holds, keeping the
// better value of each slot: where the card replaces a file only when the new
// one is closed and holds it for the save meanwhile (the PC's shared card
// folder), a second copy of the game that saved in between loses nothing; where
// opening empties the file, nothing is read back and the table goes out as it is.
// Depends on the C library's file calls and the card mounted by fatInitDefault.
#include "mainhead.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* kScoresPath = "sd:/apps/Plinkhaven/data/scores.highscores";
constexpr int kFileBytes = kHighScoreSlots * 4;

// First slot of the alley's and the space mode's four difficulties.
constexpr int kAlleyFirstSlot = 6;
constexpr int kSpaceFirstSlot = 10;

// Reads the file into `values`; the number of slots whose four bytes are all
// there (0 when the file cannot be opened).
int ReadTable(int32_t (&values)[kHighScoreSlots]) {
  fp = fopen(kScoresPath, "rb");
  if (fp == nullptr) {
    return 0;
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
  const int slots = static_cast<int>(got / 4);
  for (int i = 0; i < slots; i++) {
    const uint32_t v = (static_cast<uint32_t>(bytes[4 * i]) << 24) | (static_cast<uint32_t>(bytes[4 * i + 1]) << 16) |
                       (static_cast<uint32_t>(bytes[4 * i + 2]) << 8) | static_cast<uint32_t>(bytes[4 * i + 3]);
    values[i] = static_cast<int32_t>(v);
  }
  return slots;
}

// Writes the whole table to f; false on any failure.
bool WriteTable(FILE* f) {
  unsigned char bytes[kFileBytes] = {};
  for (int i = 0; i < kHighScoreSlots; i++) {
    const uint32_t v = static_cast<uint32_t>(hscores[i]);
    bytes[4 * i] = static_cast<unsigned char>(v >> 24);
    bytes[4 * i + 1] = static_cast<unsigned char>(v >> 16);
    bytes[4 * i + 2] = static_cast<unsigned char>(v >> 8);
    bytes[4 * i + 3] = static_cast<unsigned char>(v);
  }
  return fwrite(bytes, 1, kFileBytes, f) == static_cast<size_t>(kFileBytes);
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
  int32_t values[kHighScoreSlots] = {};
  // Only slots whose four bytes are all in the file take a value.
  const int slots = ReadTable(values);
  for (int i = 0; i < slots; i++) {
    hscores[i] = values[i];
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
  FILE* const out = fopen(kScoresPath, "wb");
  if (out == nullptr) {
    // No card or no folder: the old file, if any, stays as it was.
    return;
  }
  // What another copy of the game filed since this one read the table is kept,
  // and shown from now on.
  int32_t filed[kHighScoreSlots] = {};
  const int slots = ReadTable(filed);
  for (int i = 0; i < slots; i++) {
    if (hscores[i] < filed[i]) {
      hscores[i] = filed[i];
    }
  }
  fp = out;
  WriteTable(fp);
  // A failed write or close leaves the card's old file whole.
  fclose(fp);
}
