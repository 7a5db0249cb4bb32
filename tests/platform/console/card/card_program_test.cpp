// The whole program on a card that others share: things that are not files
// (a FIFO, a folder, links) at the names of the table, of a picture and of the
// side file an older save used; a file outside the card that must stay as it
// was; no card folder at all; two copies of the game saving at once; and saves
// killed with SIGKILL at any moment.
//
// Rounds are bounded in time so that the suite stays fast. For a long run set
// PLINKHAVEN_CARD_ROUNDS=N: the concurrency and kill tests then run N rounds
// each (and print how many ran).
#include "child.h"
#include "files.h"
#include "tour_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSlots = 14;
// However it goes wrong, no run may take longer than this.
constexpr std::chrono::seconds kRunLimit(60);

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Table(const std::vector<int32_t>& slots) {
  std::string bytes;
  for (int32_t v : slots) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes += static_cast<char>(u >> shift);
    }
  }
  return bytes;
}

std::vector<int32_t> Slots(const std::string& bytes) {
  std::vector<int32_t> slots;
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    slots.push_back(static_cast<int32_t>(
        (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
        (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(bytes[at + 3])}));
  }
  return slots;
}

// `wrapper` (a command that runs the rest, or nothing) and then the program with
// `arguments`.
std::vector<std::string> Command(const std::vector<std::string>& wrapper, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = wrapper;
  command.push_back(kPlinkhaven);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// Runs the program with `arguments` (after `wrapper`), its stderr to `errors`;
// its exit status, or -1 for a run that would hang and was killed at the limit.
int RunProgram(const std::vector<std::string>& arguments, const fs::path& errors,
               const std::vector<std::string>& wrapper = {}) {
  Child game(Command(wrapper, arguments), errors, "/dev/null");
  return game.Wait(kRunLimit);
}

// Words split at spaces (the wrappers below hold no quoted ones).
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// A script that plays target games of the given modes (1 to 6) one after the
// other, each ended at once with PLUS (score 0), then leaves from the menu.
std::string GamesScript(const std::vector<int>& modes) {
  int bw = 0, aw = 0, ah = 0, sh = 0, unused = 0;
  tour::PictureSize("button", bw, unused);
  tour::PictureSize("arrow", aw, ah);
  tour::PictureSize("start", unused, sh);
  const std::string rightArrow =
      "point " + std::to_string(320 - bw / 2 + bw + aw + aw / 2) + " " + std::to_string(90 + ah / 2);
  const std::string start = "point 320 " + std::to_string(35 + sh / 2);
  std::string script;
  int frame = 0;
  int mode = 1;
  auto at = [&](int f, const std::string& what) { script += std::to_string(f) + " " + what + "\n"; };
  for (const int wanted : modes) {
    for (; mode < wanted; ++mode) {
      at(frame, rightArrow);
      at(frame + 1, "tap B");
      frame += 4;
    }
    at(frame, start);
    at(frame + 1, "tap B");
    at(frame + 6, "tap PLUS");
    frame += 12;
  }
  at(frame, "tap PLUS");
  return script;
}

std::optional<long> RoundsFromEnvironment() {
  const char* text = std::getenv("PLINKHAVEN_CARD_ROUNDS");
  if (text == nullptr || *text == '\0') {
    return std::nullopt;
  }
  return std::atol(text);
}

class CardProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A parameterised test's name holds a '/': one folder, not a folder in a folder
    // that removing this one would leave behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = fs::temp_directory_path() / ("plinkhaven-card-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(Data());
    fs::create_directories(Outside());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path Card() const { return dir_ / "sd"; }
  fs::path Data() const { return dir_ / "sd" / "apps" / "Plinkhaven" / "data"; }
  fs::path Scores() const { return Data() / "scores.highscores"; }
  fs::path Outside() const { return dir_ / "outside"; }
  fs::path Errors() const { return dir_ / "errors.txt"; }
  // The program on this card with `script`; its status.
  int Play(const std::string& script, const std::string& name = "script.txt") {
    WriteAll(dir_ / name, script);
    return RunProgram(
        {"--headless", "--seed", "5", "--frames", "2000", "--sd", Card().string(), "--script", (dir_ / name).string()},
        Errors());
  }
  // Copies of the game on this card, one a script, started together (after
  // `wrapper`), copy N's stderr in errorsN.txt; their exit statuses, -1 for one
  // still running at the limit.
  std::vector<int> PlayAtOnce(const std::vector<std::string>& scripts, const std::vector<std::string>& wrapper = {}) {
    std::vector<std::unique_ptr<Child>> copies;
    for (std::size_t copy = 0; copy < scripts.size(); ++copy) {
      copies.push_back(std::make_unique<Child>(Command(wrapper, {"--headless", "--seed", "7", "--frames", "500", "--sd",
                                                                 Card().string(), "--script", scripts[copy]}),
                                               dir_ / ("errors" + std::to_string(copy) + ".txt"), "/dev/null"));
    }
    std::vector<int> statuses;
    for (const std::unique_ptr<Child>& copy : copies) {
      statuses.push_back(copy->Wait(kRunLimit));
    }
    return statuses;
  }
  // The side files and other names a save may leave beside the table.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Data())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("scores.highscores.save-")) {
        names.push_back(name);
      }
    }
    return names;
  }

  fs::path dir_;
};

// What sits at a name before the game starts, and what must hold after it.
struct Squat {
  const char* name;
  void (*make)(const fs::path& data, const fs::path& outside);
  bool isSaved;            // the game's table reaches the card
  const char* staysAs;     // the name that must keep what was made there
  fs::file_type staysType; // ... and its type afterwards
};

// A file of the player's outside the card (a table of 3s, so it may also serve as one).
const std::string kOutsideText = Table(std::vector<int32_t>(kSlots, 3));

const Squat kSquats[] = {
    {"fifo_at_table",
     [](const fs::path& d, const fs::path&) {
       fs::remove(d / "scores.highscores");
       ::mkfifo((d / "scores.highscores").c_str(), 0644);
     },
     false, "scores.highscores", fs::file_type::fifo},
    {"fifo_at_picture", [](const fs::path& d, const fs::path&) { ::mkfifo((d / "target.png").c_str(), 0644); }, true,
     "target.png", fs::file_type::fifo},
    {"fifo_at_old_side_name",
     [](const fs::path& d, const fs::path&) { ::mkfifo((d / "scores.highscores.tmp").c_str(), 0644); }, true,
     "scores.highscores.tmp", fs::file_type::fifo},
    {"folder_at_old_side_name",
     [](const fs::path& d, const fs::path&) { fs::create_directory(d / "scores.highscores.tmp"); }, true,
     "scores.highscores.tmp", fs::file_type::directory},
    {"foreign_file_at_old_side_name",
     [](const fs::path& d, const fs::path&) { WriteAll(d / "scores.highscores.tmp", "someone else's"); }, true,
     "scores.highscores.tmp", fs::file_type::regular},
    {"link_to_outside_at_old_side_name",
     [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "mine.txt", d / "scores.highscores.tmp"); },
     true, "scores.highscores.tmp", fs::file_type::symlink},
    {"link_to_table_at_old_side_name",
     [](const fs::path& d, const fs::path&) { fs::create_symlink("scores.highscores", d / "scores.highscores.tmp"); },
     true, "scores.highscores.tmp", fs::file_type::symlink},
    {"table_is_a_link_to_outside",
     [](const fs::path& d, const fs::path& o) {
       fs::remove(d / "scores.highscores");
       fs::create_symlink(o / "mine.txt", d / "scores.highscores");
     },
     true, "", fs::file_type::none},
};

class CardSquatTest : public CardProgramTest, public ::testing::WithParamInterface<Squat> {};

TEST_P(CardSquatTest, GamesEndAndNothingOutsideTheCardIsWritten) {
  const Squat& squat = GetParam();
  const std::vector<int32_t> before(kSlots, -5);
  WriteAll(Scores(), Table(before));
  WriteAll(Outside() / "mine.txt", kOutsideText);
  squat.make(Data(), Outside());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Play(GamesScript({1, 2})), 0) << ReadFile(Errors());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, static_cast<double>(kRunLimit.count())) << "the run hung until it was killed";

  EXPECT_EQ(ReadFile(Outside() / "mine.txt"), kOutsideText);
  EXPECT_EQ(std::distance(fs::directory_iterator(Outside()), fs::directory_iterator()), 1);
  if (squat.staysAs[0] != '\0') {
    EXPECT_EQ(fs::symlink_status(Data() / squat.staysAs).type(), squat.staysType);
  }
  if (squat.staysType == fs::file_type::regular) {
    EXPECT_EQ(ReadFile(Data() / squat.staysAs), "someone else's");
  }
  if (squat.isSaved) {
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Scores())));
    std::vector<int32_t> after = before;
    after[0] = after[1] = 0; // the two games' score of 0 beats -5
    if (std::string(squat.name) == "table_is_a_link_to_outside") {
      after = std::vector<int32_t>(kSlots, 3); // read through the link, kept, and saved on the card
    }
    EXPECT_EQ(Slots(ReadFile(Scores())), after);
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Squats, CardSquatTest, ::testing::ValuesIn(kSquats),
                         [](const ::testing::TestParamInfo<Squat>& squat) { return std::string(squat.param.name); });

// A table that cannot be saved is said once a run, in words that fit what is
// there: no folder means no file to keep.
TEST_F(CardProgramTest, ASaveThatCannotBeMadeSaysWhyOnce) {
  const struct {
    const char* what;
    void (*make)(const fs::path& data);
    const char* says;
  } cases[] = {
      {"no data folder", [](const fs::path& d) { fs::remove_all(d); },
       " (its folder does not exist); make the folder to keep it\n"},
      {"a FIFO at the table", [](const fs::path& d) { ::mkfifo((d / "scores.highscores").c_str(), 0644); },
       " (it is not a regular file); the card keeps the file it had\n"},
      {"a folder at the table", [](const fs::path& d) { fs::create_directory(d / "scores.highscores"); },
       " (Is a directory); the card keeps the file it had\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Data());
    fs::create_directories(Data());
    c.make(Data());
    EXPECT_EQ(Play(GamesScript({1, 2})), 0);
    EXPECT_EQ(ReadFile(Errors()), "plinkhaven: cannot save " + Scores().string() + c.says);
  }
}

TEST_F(CardProgramTest, WithoutACardFolderTheShippedPicturesShowAndNothingIsKept) {
  const std::string script = "0 point 320 240\n5 shot menu.png\n6 tap PLUS\n";
  WriteAll(dir_ / "script.txt", script);
  const std::vector<std::string> common = {
      "--headless", "--seed", "5", "--frames", "50", "--script", (dir_ / "script.txt").string()};
  const auto withShotsIn = [&](const fs::path& shots) {
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--screenshot-dir", shots.string()});
    return arguments;
  };
  // The same menu on an empty card, for comparison.
  fs::create_directories(dir_ / "with_card");
  std::vector<std::string> withCard = withShotsIn(dir_ / "with_card");
  withCard.insert(withCard.end(), {"--sd", Card().string()});
  ASSERT_EQ(RunProgram(withCard, Errors()), 0);
  const std::string expected = ReadFile(dir_ / "with_card" / "menu.png");
  ASSERT_GT(expected.size(), 1000u) << "the menu shows pictures";
  const struct {
    const char* what;
    std::vector<std::string> environment;
    const char* reason;
  } cases[] = {
      {"no HOME", {"env", "-u", "HOME", "-u", "XDG_DATA_HOME"}, "HOME is not set"},
      {"a folder that cannot be made", {"env", "XDG_DATA_HOME=/proc/plinkhaven-cannot"}, "/proc/plinkhaven-cannot"},
  };
  for (const auto& c : cases) {
    const fs::path shots = dir_ / "shots";
    fs::remove_all(shots);
    fs::create_directories(shots);
    EXPECT_EQ(RunProgram(withShotsIn(shots), Errors(), c.environment), 0) << c.what;
    EXPECT_EQ(ReadFile(shots / "menu.png"), expected) << c.what << ": the menu as with a card";
    const std::string errors = ReadFile(Errors());
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << ": " << errors;
    EXPECT_NE(errors.find("scores will not be kept"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
  }
}

// A data folder that is a link (here to a folder outside the card holding a
// table) is used neither for reading nor for saving: the games end, the player
// is told once which folder is a link, and nothing outside the card changes.
TEST_F(CardProgramTest, ALinkedDataFolderIsNotUsedAndSaysSo) {
  WriteAll(Outside() / "scores.highscores", kOutsideText);
  fs::remove_all(Data());
  fs::create_symlink(Outside(), Data());
  EXPECT_EQ(Play(GamesScript({1, 2})), 0) << ReadFile(Errors());
  EXPECT_EQ(ReadFile(Outside() / "scores.highscores"), kOutsideText);
  EXPECT_EQ(std::distance(fs::directory_iterator(Outside()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_symlink(Data()));
  const std::string errors = ReadFile(Errors());
  EXPECT_EQ(errors.find(Data().string() + " is a symbolic link; the game reads and saves only through real folders"),
            errors.find("plinkhaven: ") + 12)
      << errors;
  // One line names the link; one says the table is not saved, once for the two games.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
  EXPECT_NE(errors.find("cannot save " + Scores().string() + " (a folder on its way is a symbolic link)"),
            std::string::npos)
      << errors;
}

// Two copies of the game on one card, each playing three modes and saving after
// every game, started together so that their saves meet: every round, both
// copies' results are in the table afterwards.
TEST_F(CardProgramTest, TwoCopiesSavingAtOnceKeepBothResults) {
  const std::vector<std::string> scripts = {(dir_ / "first.txt").string(), (dir_ / "second.txt").string()};
  WriteAll(scripts[0], GamesScript({1, 3, 5}));
  WriteAll(scripts[1], GamesScript({2, 4, 6}));
  const std::optional<long> wanted = RoundsFromEnvironment();
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  long rounds = 0;
  for (; wanted ? rounds < *wanted : (rounds < 3 || std::chrono::steady_clock::now() < stop); ++rounds) {
    WriteAll(Scores(), Table(std::vector<int32_t>(kSlots, -5)));
    ASSERT_EQ(PlayAtOnce(scripts), std::vector<int>(2, 0));
    std::vector<int32_t> expected(kSlots, -5);
    std::fill(expected.begin(), expected.begin() + 6, 0);
    ASSERT_EQ(Slots(ReadFile(Scores())), expected) << "round " << rounds << ": a copy's results were lost";
    ASSERT_EQ(ReadFile(dir_ / "errors0.txt") + ReadFile(dir_ / "errors1.txt"), "");
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  std::printf("%ld rounds of two copies saving at once, nothing lost\n", rounds);
}

// Copies of the game saving at once while the card lock is in trouble: a lock
// file nobody else may open read-write (root's, as one `sudo plinkhaven` leaves
// it) or a folder at its name, copies run as an ordinary user; a slow card
// (every fsync delayed by a second); and a lock that cannot be had at all. Every
// copy's results are kept in every round, and only the last case says anything.
struct LockCase {
  const char* name;
  int copies;
  void (*make)(const fs::path& data);
  const char* wrapper; // around each copy, before the program
  const char* says;    // the one line on stderr of each copy, or empty
};

constexpr uid_t kNobody = 65534;

// Runs a copy as an ordinary user: as root, as nobody; otherwise as this user.
std::vector<std::string> AsPlayer() {
  if (geteuid() != 0) {
    return {};
  }
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// A lock file at the old name that the player cannot open read-write.
void MakeForeignLockFile(const fs::path& data) {
  WriteAll(data / "scores.highscores.lock", "");
  // Root's and 0644 when the test is root (copies run as nobody), the player's and 0444 otherwise.
  ::chmod((data / "scores.highscores.lock").c_str(), geteuid() == 0 ? 0644 : 0444);
}

const LockCase kLockCases[] = {
    {"root_lock_file_two_copies", 2, MakeForeignLockFile, "", ""},
    {"root_lock_file_four_copies", 4, MakeForeignLockFile, "", ""},
    {"folder_at_lock_name_two_copies", 2,
     [](const fs::path& data) { fs::create_directory(data / "scores.highscores.lock"); }, "", ""},
    {"folder_at_lock_name_four_copies", 4,
     [](const fs::path& data) { fs::create_directory(data / "scores.highscores.lock"); }, "", ""},
    // Under strace the sanitizer build's leak check cannot run (it needs ptrace itself): it is left to the other runs.
    {"slow_card_four_copies", 4, [](const fs::path&) {},
     "env ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=1000000 ", ""},
    // Without any lock, copies saving at once may lose results: one copy, six saves, one line.
    {"no_lock_at_all", 1, [](const fs::path&) {},
     "env ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -e trace=flock -e inject=flock:error=ENOLCK ",
     "cannot lock the folder (No locks available); saving without the card lock"},
};

void PrintTo(const LockCase& lock, std::ostream* out) {
  *out << lock.name;
}

class CardLockTest : public CardProgramTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(CardLockTest, EveryCopysResultsAreKept) {
  const LockCase& lock = GetParam();
  // Modes 1 to 6 dealt out to the copies; a copy saves after each of its games.
  std::vector<std::vector<int>> modes(lock.copies);
  for (int mode = 1; mode <= 6; ++mode) {
    modes[(mode - 1) % lock.copies].push_back(mode);
  }
  if (std::string(lock.name).starts_with("slow_card")) {
    // A save there takes seconds: one game each keeps the round short.
    for (std::vector<int>& own : modes) {
      own.resize(1);
    }
  }
  std::vector<std::string> scripts;
  for (int copy = 0; copy < lock.copies; ++copy) {
    scripts.push_back((dir_ / ("copy" + std::to_string(copy) + ".txt")).string());
    WriteAll(scripts.back(), GamesScript(modes[copy]));
  }
  lock.make(Data());
  const std::optional<long> wanted = RoundsFromEnvironment();
  const long rounds = wanted.value_or(std::string(lock.name).starts_with("slow_card") ? 1 : 2);
  for (long round = 0; round < rounds; ++round) {
    WriteAll(Scores(), Table(std::vector<int32_t>(kSlots, -5)));
    if (geteuid() == 0) {
      // The card is the player's; the lock file (or folder) at the old name stays root's.
      for (const fs::path& path : {Card(), Card() / "apps", Card() / "apps" / "Plinkhaven", Data(), Scores()}) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
      }
    }
    std::vector<std::string> wrapper = AsPlayer();
    for (const std::string& word : Words(lock.wrapper)) {
      wrapper.push_back(word);
    }
    ASSERT_EQ(PlayAtOnce(scripts, wrapper), std::vector<int>(lock.copies, 0));
    std::vector<int32_t> expected(kSlots, -5);
    for (const std::vector<int>& own : modes) {
      for (const int mode : own) {
        expected[mode - 1] = 0;
      }
    }
    ASSERT_EQ(Slots(ReadFile(Scores())), expected) << "round " << round << ": a copy's results were lost";
    for (int copy = 0; copy < lock.copies; ++copy) {
      const std::string errors = ReadFile(dir_ / ("errors" + std::to_string(copy) + ".txt"));
      if (lock.says[0] == '\0') {
        EXPECT_EQ(errors, "") << "copy " << copy;
      } else {
        // Once a run, however many games it saved.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(lock.says), std::string::npos) << errors;
      }
    }
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  std::printf("%s: %ld rounds of %d %s saving at once, nothing lost\n", lock.name, rounds, lock.copies,
              lock.copies == 1 ? "copy" : "copies");
}

INSTANTIATE_TEST_SUITE_P(LockTrouble, CardLockTest, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& lock) { return std::string(lock.param.name); });

// The saver stand-in on `card`, saving slots first .. last with values from
// `from` on, `count` times (0: until it is killed); its errors to `errors`.
std::unique_ptr<Child> StartSaver(const fs::path& card, int first, int last, long from, long count,
                                  const fs::path& errors) {
  return std::make_unique<Child>(std::vector<std::string>{CARD_SAVER, card.string(), std::to_string(first),
                                                          std::to_string(last), std::to_string(from),
                                                          std::to_string(count)},
                                 errors);
}

// Savers of disjoint slots save thousands of times at once: at the end each
// one's last value is in its slots.
TEST_F(CardProgramTest, ManySavesAtOnceLoseNothing) {
  const long saves = RoundsFromEnvironment().value_or(150);
  const std::unique_ptr<Child> low = StartSaver(Card(), 0, 6, 1, saves, dir_ / "low.txt");
  const std::unique_ptr<Child> high = StartSaver(Card(), 7, 13, 1000001, saves, dir_ / "high.txt");
  // A save takes well under a millisecond, even under a sanitizer.
  const auto limit = kRunLimit + std::chrono::milliseconds(2 * saves);
  ASSERT_EQ(low->Wait(limit), 0) << ReadFile(dir_ / "low.txt");
  ASSERT_EQ(high->Wait(limit), 0) << ReadFile(dir_ / "high.txt");
  std::vector<int32_t> expected(kSlots, static_cast<int32_t>(saves));
  std::fill(expected.begin() + 7, expected.end(), static_cast<int32_t>(1000000 + saves));
  EXPECT_EQ(Slots(ReadFile(Scores())), expected);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  std::printf("2 x %ld saves at once, nothing lost\n", saves);
}

// A save killed at any moment leaves the old table or the new one, whole: 56
// bytes, every slot the same value, never less than before.
TEST_F(CardProgramTest, SavesKilledAtAnyMomentNeverLeaveAShortOrMixedTable) {
  const std::optional<long> wanted = RoundsFromEnvironment();
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  std::mt19937 random(11);
  int32_t last = 0;
  long rounds = 0;
  for (; wanted ? rounds < *wanted : (rounds < 10 || std::chrono::steady_clock::now() < stop); ++rounds) {
    const int32_t from = static_cast<int32_t>((rounds + 1) * 1000000L);
    const std::unique_ptr<Child> saver = StartSaver(Card(), 0, kSlots - 1, from, 0, Errors());
    // Once the saver has saved (its start takes long under a sanitizer), kill
    // it at a random moment of its following saves.
    const auto giveUp = std::chrono::steady_clock::now() + kRunLimit;
    while (std::chrono::steady_clock::now() < giveUp) {
      const std::vector<int32_t> now = Slots(ReadFile(Scores()));
      if (!now.empty() && now[0] >= from) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    saver->Kill();
    ASSERT_EQ(saver->Wait(std::chrono::milliseconds(0)), 128 + SIGKILL) << "the saver ended by itself";
    if (!fs::exists(Scores())) {
      ASSERT_EQ(last, 0) << "round " << rounds << ": the table vanished";
      continue;
    }
    const std::string bytes = ReadFile(Scores());
    ASSERT_EQ(bytes.size(), 56u) << "round " << rounds;
    const std::vector<int32_t> slots = Slots(bytes);
    ASSERT_EQ(std::count(slots.begin(), slots.end(), slots[0]), kSlots) << "round " << rounds << ": a mixed table";
    ASSERT_GE(slots[0], last) << "round " << rounds << ": an older table came back";
    last = slots[0];
  }
  EXPECT_GT(last, 0) << "no save was ever complete";
  std::printf("%ld saves killed, no short or mixed table (%zu side files left, swept once old)\n", rounds,
              Leftovers().size());
}

} // namespace
