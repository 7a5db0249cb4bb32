// The high-score table: slots, reading the file, entering a score, and a save
// that replaces the file whole or leaves the old one untouched.
#include "game_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace gametest {
namespace {

// A file that is missing or cannot be opened gives an empty vector, so a comparison with expected
// bytes fails instead of throwing.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening for output truncates, so bytes of a longer earlier file do not survive.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Slot n as the file stores it: most significant byte first.
std::vector<unsigned char> BigEndian(std::initializer_list<int32_t> values) {
  std::vector<unsigned char> bytes;
  for (int32_t v : values) {
    // Shifting the unsigned form keeps negative values well defined: -2 becomes 0xFFFFFFFE and is
    // stored as FF FF FF FE.
    const uint32_t u = static_cast<uint32_t>(v);
    bytes.insert(bytes.end(), {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                               static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)});
  }
  return bytes;
}

using HighScoreTest = GameTest;

TEST_F(HighScoreTest, SlotOfEveryModeAndDifficulty) {
  struct Case {
    // Modes 1 to 6 have one slot each, whatever the animation setting. Modes 7 and 8 have four
    // each, picked by anim 1 to 4: mode 7 with anim 4 gives 6 + 3 = 9, mode 8 with anim 4 gives 10
    // + 3 = 13. -1 means that the pair has no slot.
    int mode, anim, slot;
  } const cases[] = {{1, 1, 0},  {1, 2, 0},  {6, 1, 5},  {6, 2, 5},  {7, 1, 6},  {7, 4, 9},  {8, 1, 10},
                     {8, 4, 13}, {7, 0, -1}, {7, 5, -1}, {8, 5, -1}, {0, 1, -1}, {9, 1, -1}, {-1, 2, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(HighScoreSlot(c.mode, c.anim), c.slot) << "mode " << c.mode << " anim " << c.anim;
  }
}

TEST_F(HighScoreTest, MissingFileLeavesZeros) {
  hscores[3] = 0;
  LoadHighscores();
  for (int i = 0; i < kHighScoreSlots; i++) {
    EXPECT_EQ(hscores[i], 0) << i;
  }
}

TEST_F(HighScoreTest, ShortFilesFillOnlyTheSlotsTheyFullyCover) {
  struct Case {
    size_t bytes;
    // Whole groups of four bytes, at most 14: 10 bytes set two slots and leave two bytes unused,
    // while 55 bytes miss the last slot by one.
    int slotsSet;
  } const cases[] = {{0, 0}, {3, 0}, {8, 2}, {10, 2}, {55, 13}, {56, 14}, {60, 14}};
  std::vector<unsigned char> full = BigEndian({1, -2, 300, 70000, -5, 6, 7, 8, 9, 10, 11, 12, 13, 2147483647});
  full.insert(full.end(), {9, 9, 9, 9}); // bytes past the table are ignored
  const int expected[kHighScoreSlots] = {1, -2, 300, 70000, -5, 6, 7, 8, 9, 10, 11, 12, 13, 2147483647};
  for (const Case& c : cases) {
    // Without this, slots loaded by the 8-byte case would let the 10-byte case pass even if
    // nothing were read.
    for (int& h : hscores) {
      h = 0;
    }
    // The count of bytes may not exceed the 60 that the full vector holds.
    WriteFile(ScoresPath(), std::vector<unsigned char>(full.begin(), full.begin() + c.bytes));
    LoadHighscores();
    for (int i = 0; i < kHighScoreSlots; i++) {
      EXPECT_EQ(hscores[i], i < c.slotsSet ? expected[i] : 0) << c.bytes << " bytes, slot " << i;
    }
  }
}

TEST_F(HighScoreTest, EnteringAScore) {
  struct Case {
    const char* what;
    int mode, anim, stored, score, slot, after;
  } const cases[] = {
      {"higher score replaces", 3, 1, 4, 5, 2, 5},
      {"equal score keeps", 3, 1, 5, 5, 2, 5},
      {"lower score keeps", 3, 2, 5, 4, 2, 5},
      {"animation off shares the mode's slot", 1, 2, 1, 2, 0, 2},
      {"space at Very Hard", 8, 4, 0, 9, 13, 9},
      {"alley at Easy", 7, 1, 0, 3, 6, 3},
      {"zero never replaces zero", 2, 1, 0, 0, 1, 0},
      {"negative slot from the file is replaced by zero", 4, 1, -7, 0, 3, 0},
  };
  for (const Case& c : cases) {
    // With the rest at zero, a score written to a wrong slot shows up below.
    for (int& h : hscores) {
      h = 0;
    }
    hscores[c.slot] = c.stored;
    // SetHighScores takes no arguments: mode and anim choose the slot, and score is the candidate.
    mode = c.mode;
    anim = c.anim;
    score = c.score;
    SetHighScores();
    for (int i = 0; i < kHighScoreSlots; i++) {
      EXPECT_EQ(hscores[i], i == c.slot ? c.after : 0) << c.what << ", slot " << i;
    }
  }
}

TEST_F(HighScoreTest, PairWithoutSlotChangesNothing) {
  // A score of 100 beats -1, so a write to any slot would be visible.
  for (int i = 0; i < kHighScoreSlots; i++) {
    hscores[i] = -1;
  }
  // The first two pairs would land in a neighbour's slots if anim went unchecked: 7 with 5 in slot
  // 10, 8 with 0 in slot 9.
  const int pairs[][2] = {{7, 5}, {8, 0}, {9, 1}, {0, 1}};
  for (const auto& p : pairs) {
    mode = p[0];
    anim = p[1];
    score = 100;
    SetHighScores();
  }
  for (int i = 0; i < kHighScoreSlots; i++) {
    EXPECT_EQ(hscores[i], -1) << i;
  }
}

TEST_F(HighScoreTest, SaveWritesTheWholeTableBigEndianAndReadsBack) {
  for (int i = 0; i < kHighScoreSlots; i++) {
    // Every slot gets a different value and odd slots are negative, so swapped slots or a lost
    // sign are noticed. The largest, 13000040, fits an int.
    hscores[i] = (i % 2 == 0 ? 1 : -1) * (i * 1000003 + 1);
  }
  const std::vector<int> saved(hscores, hscores + kHighScoreSlots);
  SaveHighscores();
  const auto bytes = ReadFile(ScoresPath());
  // 14 slots of 4 bytes. A shorter file must stop the test here, because the next check reads up
  // to byte 8.
  ASSERT_EQ(bytes.size(), 56u);
  // Slot 1 is checked in the raw bytes, since a save and a load that shared a wrong byte order
  // would still agree with each other.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 8), BigEndian({saved[1]}));
  EXPECT_FALSE(std::filesystem::exists(ScoresPath() + ".tmp"));
  for (int& h : hscores) {
    h = 0;
  }
  LoadHighscores();
  EXPECT_EQ(std::vector<int>(hscores, hscores + kHighScoreSlots), saved);
}

TEST_F(HighScoreTest, SaveReplacesAnOlderFile) {
  // The older file is only 12 bytes long, and none of its fives may remain in the new 56-byte one.
  WriteFile(ScoresPath(), BigEndian({5, 5, 5}));
  hscores[13] = 42;
  SaveHighscores();
  std::vector<int32_t> expected(kHighScoreSlots, 0);
  expected[13] = 42;
  std::vector<unsigned char> want;
  // BigEndian takes a braced list, not a vector, so the bytes are joined value by value.
  for (int32_t v : expected) {
    const auto b = BigEndian({v});
    want.insert(want.end(), b.begin(), b.end());
  }
  EXPECT_EQ(ReadFile(ScoresPath()), want);
}

TEST_F(HighScoreTest, FailedSaveLeavesTheOldFileWhole) {
  const auto old = BigEndian({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  WriteFile(ScoresPath(), old);
  // No old slot holds 99, so even one slot of a partial save would change the file.
  for (int& h : hscores) {
    h = 99;
  }
  // The card fails in the middle of the table, and also before the first byte.
  for (uint64_t bytesBeforeFailure : {uint64_t{20}, uint64_t{0}, uint64_t{55}}) {
    // 20 bytes are five whole slots; 55 leave just the last byte of the table unwritten.
    host::SetFailWritesAfter(bytesBeforeFailure);
    SaveHighscores();
    // Cleared inside the loop, so that the last round's failure does not reach the good save
    // below.
    host::ClearWriteFailures();
    EXPECT_EQ(ReadFile(ScoresPath()), old) << bytesBeforeFailure;
    EXPECT_FALSE(std::filesystem::exists(ScoresPath() + ".tmp")) << bytesBeforeFailure;
  }
  // The table in memory is untouched and the next good save writes it.
  SaveHighscores();
  EXPECT_EQ(ReadFile(ScoresPath()), BigEndian({99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}));
}

TEST_F(HighScoreTest, SaveWithoutTheFolderDoesNothing) {
  const std::string data = card + "/apps/Plinkhaven/data";
  const std::string moved = card + "/apps/Plinkhaven/data-away";
  std::filesystem::rename(data, moved);
  hscores[0] = 3;
  SaveHighscores();
  // Looked up before the folder is moved back, when the answer would be true regardless. The
  // expectations wait until the folder is in place again.
  const bool isCreated = std::filesystem::exists(data);
  std::filesystem::rename(moved, data);
  EXPECT_FALSE(isCreated);
  EXPECT_EQ(hscores[0], 3);
}

} // namespace
} // namespace gametest
