// The high-score table: slots, reading the file, entering a score, a save that
// replaces the file whole or leaves the old one untouched, keeps what another
// copy of the game filed meanwhile, and never writes over a file it cannot read.
#include "game_fixture.h"
#include "host/card.h"

#include <fat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gametest {
namespace {

// A missing file reads as an empty vector, the same as an empty one, so a comparison with expected
// bytes fails in both cases without a separate check.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file directly, without the game's save. The stream closes on return, so the bytes
// are in place before the next call reads them.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Slot n as the file stores it: most significant byte first.
std::vector<unsigned char> BigEndian(std::initializer_list<int32_t> values) {
  std::vector<unsigned char> bytes;
  for (int32_t v : values) {
    // Shifting the unsigned value keeps the bit pattern of negative numbers: -2 is stored as ff ff
    // ff fe.
    const uint32_t u = static_cast<uint32_t>(v);
    bytes.insert(bytes.end(), {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                               static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)});
  }
  return bytes;
}

using HighScoreTest = GameTest;

TEST_F(HighScoreTest, SlotOfEveryModeAndDifficulty) {
  struct Case {
    // Modes 1 to 6 have one slot each, mode - 1, whatever anim is. Modes 7 and 8 have four each,
    // one per difficulty from 1 to 4: mode 7 with 4 is slot 9 and mode 8 with 1 is slot 10. Other
    // pairs give -1, which must not be used as an index.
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
    // The byte count divided by four and rounded down, at most 14: ten bytes give two slots and 55
    // give 13, because the last value lacks a byte.
    int slotsSet;
  } const cases[] = {{0, 0}, {3, 0}, {8, 2}, {10, 2}, {55, 13}, {56, 14}, {60, 14}};
  // The values include negatives, one that needs more than 16 bits and the largest int, so a wrong
  // byte order or a lost sign shows.
  std::vector<unsigned char> full = BigEndian({1, -2, 300, 70000, -5, 6, 7, 8, 9, 10, 11, 12, 13, 2147483647});
  full.insert(full.end(), {9, 9, 9, 9}); // bytes past the table are ignored
  const int expected[kHighScoreSlots] = {1, -2, 300, 70000, -5, 6, 7, 8, 9, 10, 11, 12, 13, 2147483647};
  for (const Case& c : cases) {
    // Cleared for each case, or slots filled by a longer file before would hide what this one
    // leaves alone.
    for (int& h : hscores) {
      h = 0;
    }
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
    // stored is what the slot holds before the game and after what it must hold then. The slot is
    // written out by hand so that the test does not lean on HighScoreSlot.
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
    for (int& h : hscores) {
      h = 0;
    }
    hscores[c.slot] = c.stored;
    mode = c.mode;
    anim = c.anim;
    score = c.score;
    SetHighScores();
    // The whole table is compared, so a score that also lands in a neighbouring slot is caught.
    for (int i = 0; i < kHighScoreSlots; i++) {
      EXPECT_EQ(hscores[i], i == c.slot ? c.after : 0) << c.what << ", slot " << i;
    }
  }
}

TEST_F(HighScoreTest, PairWithoutSlotChangesNothing) {
  // With -1 everywhere a score of 100 would beat any slot, so an unchanged table shows that the
  // pair was turned away and not that the score was too low.
  for (int i = 0; i < kHighScoreSlots; i++) {
    hscores[i] = -1;
  }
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
    // Signs alternate and the values need up to three bytes: slot 1 holds -1000004. Each slot
    // differs, so swapped slots show.
    hscores[i] = (i % 2 == 0 ? 1 : -1) * (i * 1000003 + 1);
  }
  // Copied before the save because saving may change the table in memory as well, by taking over
  // better scores from the file.
  const std::vector<int> saved(hscores, hscores + kHighScoreSlots);
  SaveHighscores();
  const auto bytes = ReadFile(ScoresPath());
  ASSERT_EQ(bytes.size(), 56u);
  // Slot 1 takes bytes 4 to 7, after the four of slot 0.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 8), BigEndian({saved[1]}));
  EXPECT_FALSE(std::filesystem::exists(ScoresPath() + ".tmp"));
  for (int& h : hscores) {
    h = 0;
  }
  LoadHighscores();
  EXPECT_EQ(std::vector<int>(hscores, hscores + kHighScoreSlots), saved);
}

// A save takes the larger value of each slot and puts the result both in memory and in the file.
// File {5, -3, 7} with table {2, 4, 0} gives {5, 4, 7}, and the 42 in slot 13 stays because the
// file does not reach that far.
TEST_F(HighScoreTest, SaveKeepsTheBetterOfFileAndTableSlotBySlot) {
  struct Case {
    const char* what;
    std::vector<unsigned char> file;
    std::vector<int32_t> table, merged;
  };
  const std::vector<int32_t> empty(kHighScoreSlots, 0);
  std::vector<int32_t> table = empty;
  table[0] = 2;
  table[1] = 4;
  table[13] = 42;
  std::vector<int32_t> mixed = table;
  mixed[0] = 5;
  mixed[2] = 7;
  std::vector<int32_t> firstTwo = table;
  firstTwo[0] = 5;
  // Two negatives must also give the larger one, -1 over -9, with no rounding up to zero.
  std::vector<int32_t> negatives(kHighScoreSlots, -9);
  const Case cases[] = {
      {"whole file", BigEndian({5, -3, 7}), table, mixed},
      // Ten bytes cover two slots; the rest of the file is not a value.
      {"short file", std::vector<unsigned char>{0, 0, 0, 5, 0, 0, 0, 1, 0x7f, 0x7f}, table, firstTwo},
      {"empty file", {}, table, table},
      {"file of negatives", BigEndian({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}), negatives,
       std::vector<int32_t>(kHighScoreSlots, -1)},
  };
  for (const Case& c : cases) {
    WriteFile(ScoresPath(), c.file);
    std::copy(c.table.begin(), c.table.end(), hscores);
    SaveHighscores();
    EXPECT_EQ(std::vector<int32_t>(hscores, hscores + kHighScoreSlots), c.merged) << c.what << ": the table shown";
    // Built from all 14 slots, so a short or empty file must have grown to the full 56 bytes.
    std::vector<unsigned char> want;
    for (int32_t v : c.merged) {
      const auto b = BigEndian({v});
      want.insert(want.end(), b.begin(), b.end());
    }
    EXPECT_EQ(ReadFile(ScoresPath()), want) << c.what << ": the file";
  }
}

// Files in the data folder other than the pictures: the table only.
std::vector<std::string> CardLeftovers(const std::string& scores) {
  std::vector<std::string> names;
  // Listing the folder finds a leftover under whatever name a save gave it, which a check for one
  // fixed name would miss.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(scores).parent_path())) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".png") && name != "scores.highscores") {
      names.push_back(name);
    }
  }
  return names;
}

TEST_F(HighScoreTest, ASaveWaitsForAnotherCopysSaveAndKeepsItsScores) {
  WriteFile(ScoresPath(), BigEndian({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  std::fill(hscores, hscores + kHighScoreSlots, 1);
  // This copy has a better score in slot 3, while the other will bring one in slot 13. Both
  // survive only if the save reads the file after it has got the lock.
  hscores[3] = 30;
  // The other copy holds the card lock (on the table's folder) while it writes its table.
  const int lock =
      ::open(std::filesystem::path(ScoresPath()).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // A flock lock belongs to the opened descriptor and not to the process, so a save on another
  // thread that opens the folder anew waits here as a second program would.
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::thread save([] { SaveHighscores(); });
  // Gives a save that ignores the lock time to write. A thread that starts late does no harm: it
  // just saves after the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto seenWhileLocked = ReadFile(ScoresPath());
  WriteFile(ScoresPath() + ".other", BigEndian({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 60}));
  // The rename swaps in the other copy's table in one step, still under the lock, so a waiting
  // save finds either the old file or the complete new one.
  std::filesystem::rename(ScoresPath() + ".other", ScoresPath());
  ::close(lock);
  save.join();
  EXPECT_EQ(seenWhileLocked, BigEndian({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})) << "no write under another's lock";
  EXPECT_EQ(ReadFile(ScoresPath()), BigEndian({1, 1, 1, 30, 1, 1, 1, 1, 1, 1, 1, 1, 1, 60}));
  EXPECT_EQ(hscores[13], 60) << "the other copy's score shows in this one's menu";
  EXPECT_EQ(CardLeftovers(ScoresPath()), std::vector<std::string>{});
}

TEST_F(HighScoreTest, FailedSaveLeavesTheOldFileWhole) {
  const auto old = BigEndian({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  WriteFile(ScoresPath(), old);
  for (int& h : hscores) {
    h = 99;
  }
  // The card fails in the middle of the table, and also before the first byte.
  for (uint64_t bytesBeforeFailure : {uint64_t{20}, uint64_t{0}, uint64_t{55}}) {
    host::SetFailWritesAfter(bytesBeforeFailure);
    SaveHighscores();
    host::ClearWriteFailures();
    EXPECT_EQ(ReadFile(ScoresPath()), old) << bytesBeforeFailure;
    EXPECT_EQ(CardLeftovers(ScoresPath()), std::vector<std::string>{}) << bytesBeforeFailure;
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
  // Noted before the folder is moved back, after which it would exist in any case. The checks wait
  // until the card is whole again.
  const bool isCreated = std::filesystem::exists(data);
  std::filesystem::rename(moved, data);
  EXPECT_FALSE(isCreated);
  EXPECT_EQ(hscores[0], 3);
}

// Runs `body` in a child process as the unprivileged user 65534 (permissions
// do not bind root); its stderr goes to `errors`. The child's exit status, or
// -1 when privileges cannot be dropped.
int RunAsNobody(const std::string& errors, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The order matters: the error file is opened while still root, and the group changes before
    // the user, since after setuid the process may no longer change its group.
    if (out < 0 || dup2(out, STDERR_FILENO) < 0 || setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(100);
    }
    // _exit skips the exit handlers and the buffered output inherited from the parent, which would
    // otherwise run or be printed twice.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 100 ? WEXITSTATUS(status) : -1;
}

TEST_F(HighScoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to run the game as another user who cannot read the file";
  }
  namespace fs = std::filesystem;
  const fs::path data = fs::path(ScoresPath()).parent_path();
  const auto old = BigEndian({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
  WriteFile(ScoresPath(), old);
  // The card belongs to the player, who may not read this one file.
  const fs::path root = fs::path(card).parent_path();
  const fs::perms rootPerms = fs::status(root).permissions();
  // The other user needs the right to pass through this folder to reach the card below it.
  fs::permissions(root, rootPerms | fs::perms::others_exec);
  for (const fs::path& folder : {fs::path(card), fs::path(card) / "apps", fs::path(card) / "apps/Plinkhaven", data}) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chown(ScoresPath().c_str(), 65534, 65534), 0);
  // The user owns the folder and could still replace the file by a rename, although reading it is
  // denied. So the file system does not protect the old scores here; the save itself has to hold
  // back.
  fs::permissions(ScoresPath(), fs::perms::none);
  const std::string errors = (root / "errors.txt").string();

  const int status = RunAsNobody(errors, [] {
    host::SetCardFolder(card); // a fresh mount, as at start-up
    fatInitDefault();
    std::fill(hscores, hscores + kHighScoreSlots, 0);
    LoadHighscores();
    int result = std::count(hscores, hscores + kHighScoreSlots, 0) == kHighScoreSlots ? 0 : 1;
    // Three saves in one run, so that a message repeated at each of them would show in the line
    // count below.
    for (int game = 0; game < 3; ++game) {
      hscores[game] = 50 + game;
      SaveHighscores();
    }
    // The run still shows its own scores.
    return result != 0 ? result : hscores[2] == 52 ? 0 : 2;
  });

  // Permissions and owners are put back before the first assertion, because a failing ASSERT
  // leaves the test at once and the card would stay with the other user.
  fs::permissions(ScoresPath(), fs::perms::owner_read | fs::perms::owner_write);
  for (const fs::path& folder : {fs::path(card), fs::path(card) / "apps", fs::path(card) / "apps/Plinkhaven", data}) {
    ::chown(folder.c_str(), 0, 0);
  }
  ::chown(ScoresPath().c_str(), 0, 0);
  fs::permissions(root, rootPerms);
  // Root can always become another user: a refusal is a fault of the machine to look into, not a pass.
  ASSERT_NE(status, -1) << "root could not become the unprivileged user 65534";
  EXPECT_EQ(status, 0) << "1: the table was not zeros, 2: the run lost its own scores";
  EXPECT_EQ(ReadFile(ScoresPath()), old);
  EXPECT_EQ(CardLeftovers(ScoresPath()), std::vector<std::string>{});
  std::ifstream in(errors);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  // One load and three failed saves together may print a single line. The check also has to stop
  // the test when there is none, as lines[0] is read next.
  ASSERT_EQ(lines.size(), 1u) << "said once, not at every save";
  EXPECT_NE(lines[0].find("scores.highscores"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Permission denied"), std::string::npos) << lines[0];
}

} // namespace
} // namespace gametest
