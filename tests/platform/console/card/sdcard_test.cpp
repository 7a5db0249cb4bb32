// The SD card: where the game's file calls land once the card is mounted, the
// fallback to shipped pictures for reads (with no card too), writes kept inside
// the card folder, paths that try to climb out, things other than files at a
// name, links, whole-file replacement under the card lock, leftovers of crashed
// saves, and injected write failures.
#include "files.h"
#include "host/card.h"

#include <fat.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Catches what is written to stderr meanwhile (GoogleTest's own catcher opens its
// file with fopen, which the card takes over once mounted).
class StderrCatcher {
public:
  StderrCatcher() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_ = static_cast<int>(::syscall(SYS_memfd_create, "stderr", 0));
    ::dup2(file_, 2);
  }
  ~StderrCatcher() { Take(); }
  std::string Take() {
    std::string text;
    if (saved_ < 0) {
      return text;
    }
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    char buffer[4096];
    ssize_t got = 0;
    off_t at = 0;
    while ((got = ::pread(file_, buffer, sizeof buffer, at)) > 0) {
      text.append(buffer, static_cast<size_t>(got));
      at += got;
    }
    ::close(file_);
    return text;
  }

private:
  int saved_ = -1;
  int file_ = -1;
};

// A card folder and a shipped-pictures folder side by side, plus a place outside both.
class Card : public ::testing::Test {
protected:
  fs::path root, card, shipped, outside;

  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("card_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    card = root / "card";
    shipped = root / "shipped";
    outside = root / "outside";
    fs::create_directories(card / "apps" / "Plinkhaven" / "data");
    fs::create_directories(shipped);
    fs::create_directories(outside);
    WriteFile(shipped / "target.png", "shipped target");
    WriteFile(shipped / "bullet.png", "shipped bullet");
    WriteFile(card / "apps" / "Plinkhaven" / "data" / "bullet.png", "card bullet");
    host::SetCardFolder(card.string());
    host::SetShippedDataFolder(shipped.string());
    ASSERT_TRUE(fatInitDefault());
  }
  void TearDown() override {
    host::UnmountCard();
    host::ClearWriteFailures();
    host::SetCardFolder("");
    host::SetShippedDataFolder("");
    fs::remove_all(root);
  }
  // What the game reads through fopen, or "<missing>".
  std::string GameRead(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
      return "<missing>";
    }
    std::string text;
    char buffer[256] = {};
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, got);
    }
    std::fclose(file);
    return text;
  }
  std::set<std::string> DataFolderNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(card / "apps/Plinkhaven/data")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  bool GameWrite(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
      return false;
    }
    const size_t put = std::fwrite(text.data(), 1, text.size(), file);
    return std::fclose(file) == 0 && put == text.size();
  }
};

TEST_F(Card, DevicePathsAndAbsolutePathsReadFromTheCardFirstThenTheShippedPictures) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"sd:/apps/Plinkhaven/data/bullet.png", "card bullet"},
      {"/apps/Plinkhaven/data/bullet.png", "card bullet"},
      {"sd:/apps/Plinkhaven/data/target.png", "shipped target"},
      {"/apps/Plinkhaven/data/target.png", "shipped target"},
      {"sd://apps/./Plinkhaven/data/../data/target.png", "shipped target"},
      {"sd:/apps/Plinkhaven/data/nothing.png", "<missing>"},
      {"sd:/target.png", "<missing>"}, // the fallback is for the data folder only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameRead(c.path), c.expected) << c.path;
  }
}

TEST_F(Card, WritesLandInTheCardFolderOnlyEvenForShippedNames) {
  ASSERT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "0123"));
  EXPECT_EQ(ReadFile(card / "apps/Plinkhaven/data/scores.highscores"), "0123");
  ASSERT_TRUE(GameWrite("/apps/Plinkhaven/data/target.png", "card copy"));
  EXPECT_EQ(ReadFile(shipped / "target.png"), "shipped target") << "the shipped pictures are never written";
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/target.png"), "card copy");
  // Update-in-place modes count as writes too: no fallback, no shipped file touched.
  EXPECT_EQ(std::fopen("sd:/apps/Plinkhaven/data/missing.png", "r+"), nullptr);
  EXPECT_FALSE(fs::exists(shipped / "missing.png"));
  // A folder that is not on the card cannot be written, as on the console.
  EXPECT_FALSE(GameWrite("sd:/no/such/folder/file", "x"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Card, PathsThatClimbAboveTheCardAreRefused) {
  const char* escapes[] = {
      "sd:/../outside/escape.txt",
      "/../outside/escape.txt",
      "sd:/apps/../../outside/escape.txt",
      "sd:/apps/Plinkhaven/data/../../../../outside/escape.txt",
      "sd:..",
  };
  for (const char* path : escapes) {
    errno = 0;
    EXPECT_FALSE(GameWrite(path, "escaped")) << path;
    EXPECT_EQ(errno, EACCES) << path;
    EXPECT_EQ(host::ResolvePath(path, true), "") << path;
    EXPECT_EQ(std::rename("sd:/apps/Plinkhaven/data/bullet.png", path), -1) << path;
    EXPECT_EQ(std::remove(path), -1) << path;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ReadFile(card / "apps/Plinkhaven/data/bullet.png"), "card bullet");
  // Climbing that stays inside the card is fine.
  EXPECT_EQ(host::ResolvePath("sd:/apps/../apps/x", true), card.string() + "/apps/x");
}

TEST_F(Card, RenameAndRemoveWorkInsideTheCard) {
  ASSERT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/new.tmp", "fresh"));
  EXPECT_EQ(std::rename("sd:/apps/Plinkhaven/data/new.tmp", "/apps/Plinkhaven/data/scores.highscores"), 0);
  EXPECT_EQ(ReadFile(card / "apps/Plinkhaven/data/scores.highscores"), "fresh");
  EXPECT_EQ(std::remove("sd:/apps/Plinkhaven/data/scores.highscores"), 0);
  EXPECT_FALSE(fs::exists(card / "apps/Plinkhaven/data/scores.highscores"));
  EXPECT_EQ(std::remove("sd:/apps/Plinkhaven/data/target.png"), -1) << "shipped pictures cannot be removed";
  EXPECT_TRUE(fs::exists(shipped / "target.png"));
}

TEST_F(Card, RelativePathsAndOtherDevicesAreLeftAlone) {
  EXPECT_EQ(host::ResolvePath("data/x.png", false), "data/x.png");
  EXPECT_EQ(host::ResolvePath("usb:/x.png", false), "usb:/x.png");
}

TEST_F(Card, WithoutAMountedCardOnlyTheShippedPicturesAreThere) {
  host::UnmountCard();
  const std::string hostFile = (outside / "host.txt").string();
  EXPECT_EQ(host::ResolvePath(hostFile.c_str(), true), hostFile);
  ASSERT_TRUE(GameWrite(hostFile.c_str(), "host"));
  EXPECT_EQ(ReadFile(hostFile), "host");
  // The game still shows its pictures, from the shipped copies.
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/bullet.png"), "shipped bullet");
  EXPECT_EQ(GameRead("/apps/Plinkhaven/data/target.png"), "shipped target");
  // Everything else on the device is absent, and nothing can be written to it.
  const char* absent[] = {"sd:/apps/Plinkhaven/data/scores.highscores", "sd:/apps/Plinkhaven/data/nothing.png",
                          "sd:/target.png"};
  for (const char* path : absent) {
    errno = 0;
    EXPECT_EQ(std::fopen(path, "rb"), nullptr) << path;
    EXPECT_EQ(errno, ENODEV) << path;
  }
  errno = 0;
  EXPECT_FALSE(GameWrite("sd:/apps/Plinkhaven/data/bullet.png", "x"));
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(ReadFile(shipped / "bullet.png"), "shipped bullet");
  // A card folder that is not there does not mount.
  host::SetCardFolder((root / "absent").string());
  EXPECT_FALSE(fatInitDefault());
  EXPECT_FALSE(host::IsCardMounted());
}

TEST_F(Card, InjectedWriteFailuresShowInFwriteAndKeepTheOldFile) {
  const fs::path scores = card / "apps/Plinkhaven/data/scores.highscores";
  for (const bool hasOldFile : {false, true}) {
    if (hasOldFile) {
      WriteFile(scores, "old table");
    }
    host::SetFailWritesAfter(20);
    FILE* file = std::fopen("sd:/apps/Plinkhaven/data/scores.highscores", "wb");
    ASSERT_NE(file, nullptr);
    const std::string table(56, 'x');
    EXPECT_EQ(std::fwrite(table.data(), 1, table.size(), file), 20u);
    EXPECT_NE(std::ferror(file), 0);
    std::fwrite(table.data(), 1, 4, file); // nothing more gets through
    errno = 0;
    EXPECT_EQ(std::fclose(file), EOF);
    EXPECT_EQ(errno, ENOSPC) << "the failed save's message names a full card: " << std::strerror(errno);
    EXPECT_EQ(fs::exists(scores), hasOldFile);
    if (hasOldFile) {
      EXPECT_EQ(ReadFile(scores), "old table");
    }
    // Reads are not affected, and clearing brings whole writes back.
    EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/bullet.png"), "card bullet");
    host::ClearWriteFailures();
  }
  const std::string table(56, 'y');
  EXPECT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", table));
  EXPECT_EQ(ReadFile(scores), table);
  EXPECT_EQ(DataFolderNames(), (std::set<std::string>{"bullet.png", "scores.highscores"}));
}

TEST_F(Card, TheOldFileStaysWholeUntilTheNewOneIsClosedUnderTheCardLock) {
  const fs::path scores = card / "apps/Plinkhaven/data/scores.highscores";
  WriteFile(scores, "old table");
  FILE* file = std::fopen("sd:/apps/Plinkhaven/data/scores.highscores", "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fputs("new table", file), 1);
  ASSERT_EQ(std::fflush(file), 0);
  EXPECT_EQ(ReadFile(scores), "old table");
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/scores.highscores"), "old table");
  // Another copy of the game cannot take the card lock (the folder's own) meanwhile; read-only is enough to hold it.
  const int other = ::open(scores.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  // A second save in the same folder by this program shares the lock instead of waiting for itself.
  EXPECT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/other.txt", "other"));
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(ReadFile(scores), "new table");
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  // No lock file is left behind.
  EXPECT_EQ(DataFolderNames(), (std::set<std::string>{"bullet.png", "other.txt", "scores.highscores"}));
}

// Another program's hold on a folder's card lock, for as long as it lives.
struct LockHeldElsewhere {
  explicit LockHeldElsewhere(const fs::path& folder)
      : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        isHeld(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {}
  ~LockHeldElsewhere() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;
  int fd;
  bool isHeld;
};

// A lock that another program keeps is waited for, then the save goes on without
// it, and that is said once a run, not at every save.
TEST_F(Card, ALockHeldElsewhereIsWaitedForThenSaidOnce) {
  const fs::path data = card / "apps/Plinkhaven/data";
  const LockHeldElsewhere other(data);
  ASSERT_TRUE(other.isHeld);
  host::SetCardLockWait(std::chrono::milliseconds(1000));
  StderrCatcher catcher;
  // The first save waits the whole time; once given up on, the lock is waited for a tenth as long.
  const struct {
    const char* table;
    std::chrono::milliseconds wait;
  } saves[] = {{"first", std::chrono::milliseconds(1000)},
               {"second", std::chrono::milliseconds(100)},
               {"third", std::chrono::milliseconds(100)}};
  for (const auto& save : saves) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", save.table));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, save.wait) << save.table << ": it did not wait";
    if (save.wait < std::chrono::milliseconds(1000)) {
      EXPECT_LT(waited, std::chrono::milliseconds(900)) << save.table << ": it waited the whole time again";
    }
    EXPECT_EQ(ReadFile(data / "scores.highscores"), save.table);
  }
  EXPECT_EQ(catcher.Take(), "plinkhaven: another program has held the card lock for over 1 s; saving without the "
                            "card lock, so a result that another copy of the game saves at the same moment in " +
                                data.string() + " may be lost\n");
  host::SetCardLockWait(std::chrono::seconds(30));
}

// While a save waits for the lock, the window's hook runs (it keeps answering);
// when the player closes the window, the hook says stop and the save goes on at once.
TEST_F(Card, AWaitingSaveKeepsTheWindowAnsweringAndStopsWhenTold) {
  const fs::path data = card / "apps/Plinkhaven/data";
  const LockHeldElsewhere other(data);
  ASSERT_TRUE(other.isHeld);
  host::SetCardLockWait(std::chrono::seconds(30));
  int calls = 0;
  host::SetCardSharing({{}, {}, [&] { return ++calls < 8; }});
  StderrCatcher catcher;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "closed"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "it waited on";
  EXPECT_EQ(calls, 8);
  EXPECT_EQ(ReadFile(data / "scores.highscores"), "closed");
  EXPECT_NE(catcher.Take().find("the player stopped waiting for another program's save; saving without the card lock"),
            std::string::npos);
  host::SetCardSharing({});
}

// A save keeps the table's permissions; a table nobody may write is kept as it is.
TEST_F(Card, ASaveKeepsTheTablesPermissionsAndNeverReplacesAReadOnlyOne) {
  const fs::path scores = card / "apps/Plinkhaven/data/scores.highscores";
  const struct {
    mode_t mode;
    bool isReplaced;
  } cases[] = {{0600, true}, {0640, true}, {0666, true}, {0444, false}, {0400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteFile(scores, "old table");
    ASSERT_EQ(::chmod(scores.c_str(), c.mode), 0);
    StderrCatcher catcher;
    EXPECT_EQ(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "new table"), c.isReplaced);
    EXPECT_EQ(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "newer table"), c.isReplaced);
    const std::string said = catcher.Take();
    struct stat info {};
    ASSERT_EQ(::stat(scores.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadFile(scores), c.isReplaced ? "newer table" : "old table");
    // Said once, however many saves are refused.
    EXPECT_EQ(said, c.isReplaced ? ""
                                 : "plinkhaven: " + scores.string() +
                                       " is read-only; it is kept as it is and nothing is saved over it\n");
    EXPECT_EQ(DataFolderNames(), (std::set<std::string>{"bullet.png", "scores.highscores"}));
    // Each case is a new run.
    host::SetCardFolder(card.string());
    ASSERT_TRUE(fatInitDefault());
  }
}

// Copies of the game that share the card elsewhere (tabs of a browser) are asked
// for it around every save: the claim comes before the table is read back, so the
// others' latest table is what the game merges; the release comes once the new
// table is in place, or once the save has failed.
TEST_F(Card, ASaveClaimsTheSharedCardBeforeTheReadBackAndReleasesItAfterwards) {
  const fs::path scores = card / "apps/Plinkhaven/data/scores.highscores";
  std::vector<std::string> log;
  host::SetCardSharing({[&] {
                          log.push_back("claim");
                          // Another copy's newer table arrives with the claim.
                          WriteFile(scores, "their table");
                        },
                        [&] { log.push_back("release: " + ReadFile(scores)); },
                        {}});
  struct Case {
    const char* name;
    std::optional<uint64_t> failAfter;
    const char* tableAfter;
  };
  for (const Case& c : {Case{"a save", std::nullopt, "our table"}, Case{"a failed save", 3, "their table"}}) {
    SCOPED_TRACE(c.name);
    log.clear();
    WriteFile(scores, "old table");
    if (c.failAfter) {
      host::SetFailWritesAfter(*c.failAfter);
    }
    FILE* file = std::fopen("sd:/apps/Plinkhaven/data/scores.highscores", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"claim"}));
    EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/scores.highscores"), "their table") << "the read-back";
    std::fputs("our table", file);
    EXPECT_EQ(std::fclose(file) == 0, !c.failAfter);
    host::ClearWriteFailures();
    EXPECT_EQ(log, (std::vector<std::string>{"claim", std::string("release: ") + c.tableAfter}));
  }
  // Reads and in-place writes do not claim it.
  log.clear();
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/scores.highscores"), "their table");
  FILE* appended = std::fopen("sd:/apps/Plinkhaven/data/log.txt", "a");
  ASSERT_NE(appended, nullptr);
  std::fclose(appended);
  EXPECT_TRUE(log.empty());
  host::SetCardSharing({});
}

// What may sit at a card name instead of a file, made by `make` at the given path.
struct Squatter {
  const char* what;
  void (*make)(const fs::path& at, const fs::path& outside);
  bool isReplacedBySave; // a symbolic link is replaced, never written through
};

const Squatter kSquatters[] = {
    {"fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, false},
    {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false},
    {"link to a device", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }, true},
    {"link to a fifo outside",
     [](const fs::path& at, const fs::path& outside) {
       ASSERT_EQ(::mkfifo((outside / "fifo").c_str(), 0644), 0);
       fs::create_symlink(outside / "fifo", at);
     },
     true},
    {"link to nowhere", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "none", at); },
     true},
};

TEST_F(Card, OnlyRegularFilesAreOpenedAndNothingBlocks) {
  for (const Squatter& squatter : kSquatters) {
    for (const char* name : {"target.png", "scores.highscores"}) {
      SCOPED_TRACE(std::string(squatter.what) + " at " + name);
      const fs::path at = card / "apps/Plinkhaven/data" / name;
      squatter.make(at, outside);
      const std::string device = std::string("sd:/apps/Plinkhaven/data/") + name;
      // A read finds the shipped copy, if there is one, or nothing.
      EXPECT_EQ(GameRead(device.c_str()), std::string(name) == "target.png" ? "shipped target" : "<missing>");
      // Updating in place is refused as well.
      EXPECT_EQ(std::fopen(device.c_str(), "r+b"), nullptr);
      EXPECT_EQ(GameWrite(device.c_str(), "saved"), squatter.isReplacedBySave);
      if (squatter.isReplacedBySave) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
        EXPECT_EQ(ReadFile(at), "saved");
      } else {
        EXPECT_EQ(fs::symlink_status(at).type(),
                  squatter.what == std::string("fifo") ? fs::file_type::fifo : fs::file_type::directory);
      }
      std::error_code ignored;
      fs::remove_all(at, ignored);
      for (const auto& entry : fs::directory_iterator(outside)) {
        EXPECT_NE(entry.status().type(), fs::file_type::regular) << "written outside: " << entry.path();
        fs::remove_all(entry.path(), ignored);
      }
    }
  }
}

TEST_F(Card, AFileOutsideTheCardIsNeverWrittenThroughALink) {
  const fs::path secret = outside / "secret.txt";
  WriteFile(secret, "secret");
  const fs::path data = card / "apps/Plinkhaven/data";
  fs::create_symlink(secret, data / "scores.highscores");
  // Links are followed for reading, as the player may keep a file elsewhere.
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/scores.highscores"), "secret");
  EXPECT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "table"));
  EXPECT_EQ(ReadFile(secret), "secret");
  EXPECT_EQ(ReadFile(data / "scores.highscores"), "table");
  // In-place modes do not follow a link at the name either.
  fs::create_symlink(secret, data / "log.txt");
  EXPECT_EQ(std::fopen("sd:/apps/Plinkhaven/data/log.txt", "ab"), nullptr);
  EXPECT_EQ(std::fopen("sd:/apps/Plinkhaven/data/log.txt", "r+b"), nullptr);
  EXPECT_EQ(ReadFile(secret), "secret");
}

// A link in place of one of the card's folders may lead anywhere: it is used
// neither for reading nor for writing (so a table is never read from where it
// cannot be saved), what stands behind it is left exactly as it was, and one
// line says which folder is a link.
TEST_F(Card, NothingIsReadOrWrittenThroughALinkedFolder) {
  const fs::path elsewhere = outside / "Plinkhaven";
  WriteFile(elsewhere / "data" / "scores.highscores", "theirs");
  WriteFile(elsewhere / "data" / "log.txt", "their log");
  WriteFile(elsewhere / "data" / "bullet.png", "their bullet");
  const fs::path apps = card / "apps";
  fs::remove_all(apps);
  fs::create_symlink(outside, apps); // sd:/apps/Plinkhaven/data is outside's folder
  StderrCatcher catcher;
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/scores.highscores"), "<missing>");
  // The shipped picture shows instead of the one behind the link.
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/bullet.png"), "shipped bullet");
  EXPECT_EQ(catcher.Take(),
            "plinkhaven: " + apps.string() +
                " is a symbolic link; the game reads and saves only through real folders on the card, so nothing in "
                "it is used (make it a folder)\n");

  struct Case {
    const char* what;
    std::function<bool()> write;
  };
  const std::vector<Case> cases = {
      {"a save", [&] { return GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "ours"); }},
      {"a new file", [&] { return GameWrite("sd:/apps/Plinkhaven/data/new.txt", "ours"); }},
      {"an append",
       [&] {
         FILE* file = std::fopen("/apps/Plinkhaven/data/log.txt", "a");
         return file != nullptr && std::fclose(file) == 0;
       }},
      {"a rename into it",
       [&] {
         WriteFile(card / "mine.txt", "mine");
         return std::rename("sd:/mine.txt", "sd:/apps/Plinkhaven/data/log.txt") == 0;
       }},
      {"a rename out of it", [&] { return std::rename("sd:/apps/Plinkhaven/data/log.txt", "sd:/taken.txt") == 0; }},
      {"a removal", [&] { return std::remove("sd:/apps/Plinkhaven/data/scores.highscores") == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.write());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(elsewhere / "data")) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"bullet.png", "log.txt", "scores.highscores"}));
    EXPECT_EQ(ReadFile(elsewhere / "data" / "scores.highscores"), "theirs");
    EXPECT_EQ(ReadFile(elsewhere / "data" / "log.txt"), "their log");
  }
  EXPECT_FALSE(fs::exists(card / "taken.txt"));
  // With a real folder in its place, the same writes work.
  fs::remove(apps);
  fs::create_directories(card / "apps/Plinkhaven/data");
  WriteFile(card / "apps/Plinkhaven/data/log.txt", "log");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("real folder: ") + c.what);
    WriteFile(card / "apps/Plinkhaven/data/scores.highscores", "table");
    WriteFile(card / "apps/Plinkhaven/data/log.txt", "log");
    EXPECT_TRUE(c.write());
  }
}

TEST_F(Card, OnlyOldSideFilesOfThisUserAreSweptAway) {
  const fs::path data = card / "apps/Plinkhaven/data";
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  struct Leftover {
    const char* name;
    bool isOld;
    bool isSwept;
  };
  const Leftover leftovers[] = {
      {"scores.highscores.save-Ab3xY9", true, true},
      {"scores.highscores.save-Cd4zW8", false, false}, // a save in progress
      {"scores.highscores.save-Ab3xY", true, false},   // not a name a save makes
      {"scores.highscores.save-Ab3x-9", true, false},
      {"scores.highscores.tmp", true, false},
      {"other.save-Ab3xY9", true, false},
  };
  for (const Leftover& leftover : leftovers) {
    WriteFile(data / leftover.name, "left");
    if (leftover.isOld) {
      fs::last_write_time(data / leftover.name, longAgo);
    }
  }
  fs::create_symlink(outside, data / "scores.highscores.save-Lnk123");
  fs::create_directory(data / "scores.highscores.save-Dir123");
  ASSERT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", "table"));
  for (const Leftover& leftover : leftovers) {
    EXPECT_EQ(fs::exists(data / leftover.name), !leftover.isSwept) << leftover.name;
  }
  EXPECT_TRUE(fs::is_symlink(data / "scores.highscores.save-Lnk123"));
  EXPECT_TRUE(fs::is_directory(data / "scores.highscores.save-Dir123"));
  EXPECT_EQ(ReadFile(data / "scores.highscores"), "table");
}

TEST_F(Card, AFailingFileStillReadsAndSeeks) {
  host::SetFailWritesAfter(0);
  FILE* file = std::fopen("sd:/apps/Plinkhaven/data/bullet.png", "r+");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fseek(file, 5, SEEK_SET), 0);
  char text[6] = {};
  EXPECT_EQ(std::fread(text, 1, 5, file), 5u);
  EXPECT_STREQ(text, "bulle");
  EXPECT_EQ(std::fputc('!', file), EOF);
  std::fclose(file);
  EXPECT_EQ(ReadFile(card / "apps/Plinkhaven/data/bullet.png"), "card bullet");
}

} // namespace
