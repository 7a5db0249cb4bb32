// The SD card: where the game's file calls land once the card is mounted, the
// fallback to shipped pictures for reads, writes kept inside the card folder,
// paths that try to climb out, and injected write failures.
#include "host/host.h"

#include <fat.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Makes C file calls on card paths, then looks at the real folders behind them to see where the
// bytes went. GameRead and GameWrite go through fopen, while ReadAll and WriteFile use streams on
// host paths to prepare and inspect the disk. The card folder, mount state and write-failure limit
// belong to the host layer and are shared between tests, so the fixture sets the folders before
// mounting and puts everything back afterwards.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An ofstream does not create folders, so the parents are made first. The temporary stream closes
// at the end of its statement, which puts the text on disk before the caller goes on.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A card folder and a shipped-pictures folder side by side, plus a place outside both.
class Card : public ::testing::Test {
protected:
  // The other three are siblings under root, so one step up from card and into "outside" reaches a
  // real folder that a leaked write would land in.
  fs::path root, card, shipped, outside;

  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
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
    // bullet.png exists in both folders with different text and target.png only in shipped, so the
    // text read back tells which folder answered.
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
    // Appending by count keeps zero bytes. For "card bullet" the first pass gets 11 bytes and the
    // second gets 0, which ends the loop.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, got);
    }
    std::fclose(file);
    return text;
  }
  bool GameWrite(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
      return false;
    }
    const size_t put = std::fwrite(text.data(), 1, text.size(), file);
    // fclose stands first so that the file is closed even after a short write; it can also report
    // a failure in flushing buffered bytes.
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
  EXPECT_EQ(ReadAll(card / "apps/Plinkhaven/data/scores.highscores"), "0123");
  // target.png is only in shipped at this point, so the write creates a card copy, and that copy
  // then wins over the shipped one on reads.
  ASSERT_TRUE(GameWrite("/apps/Plinkhaven/data/target.png", "card copy"));
  EXPECT_EQ(ReadAll(shipped / "target.png"), "shipped target") << "the shipped pictures are never written";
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
    // Cleared on each pass so that EACCES left by the previous path cannot satisfy this one.
    errno = 0;
    EXPECT_FALSE(GameWrite(path, "escaped")) << path;
    EXPECT_EQ(errno, EACCES) << path;
    EXPECT_EQ(host::ResolvePath(path, true), "") << path;
    // The source is a real card file, so the failure comes from the destination. The check after
    // the loop shows that the source was neither moved nor removed.
    EXPECT_EQ(std::rename("sd:/apps/Plinkhaven/data/bullet.png", path), -1) << path;
    EXPECT_EQ(std::remove(path), -1) << path;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ReadAll(card / "apps/Plinkhaven/data/bullet.png"), "card bullet");
  // Climbing that stays inside the card is fine.
  EXPECT_EQ(host::ResolvePath("sd:/apps/../apps/x", true), card.string() + "/apps/x");
}

TEST_F(Card, RenameAndRemoveWorkInsideTheCard) {
  ASSERT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/new.tmp", "fresh"));
  // One name has the device prefix and the other is absolute; both must resolve into the same card
  // folder.
  EXPECT_EQ(std::rename("sd:/apps/Plinkhaven/data/new.tmp", "/apps/Plinkhaven/data/scores.highscores"), 0);
  EXPECT_EQ(ReadAll(card / "apps/Plinkhaven/data/scores.highscores"), "fresh");
  EXPECT_EQ(std::remove("sd:/apps/Plinkhaven/data/scores.highscores"), 0);
  EXPECT_FALSE(fs::exists(card / "apps/Plinkhaven/data/scores.highscores"));
  EXPECT_EQ(std::remove("sd:/apps/Plinkhaven/data/target.png"), -1) << "shipped pictures cannot be removed";
  EXPECT_TRUE(fs::exists(shipped / "target.png"));
}

TEST_F(Card, RelativePathsAndOtherDevicesAreLeftAlone) {
  EXPECT_EQ(host::ResolvePath("data/x.png", false), "data/x.png");
  EXPECT_EQ(host::ResolvePath("usb:/x.png", false), "usb:/x.png");
}

TEST_F(Card, WithoutAMountedCardPathsAreLeftAloneAndTheDeviceIsAbsent) {
  host::UnmountCard();
  // With the card mounted, this absolute path would be taken as a path inside the card; unmounted,
  // it means the host's own file.
  const std::string hostFile = (outside / "host.txt").string();
  EXPECT_EQ(host::ResolvePath(hostFile.c_str(), true), hostFile);
  ASSERT_TRUE(GameWrite(hostFile.c_str(), "host"));
  EXPECT_EQ(ReadAll(hostFile), "host");
  errno = 0;
  EXPECT_EQ(std::fopen("sd:/apps/Plinkhaven/data/bullet.png", "rb"), nullptr);
  // The file is still in the card folder, so the error must name a missing device, not a missing
  // file.
  EXPECT_EQ(errno, ENODEV);
  // A card folder that is not there does not mount.
  host::SetCardFolder((root / "absent").string());
  EXPECT_FALSE(fatInitDefault());
  EXPECT_FALSE(host::IsCardMounted());
}

TEST_F(Card, InjectedWriteFailuresLeaveAShortFileAndShowInFwrite) {
  host::SetFailWritesAfter(20);
  FILE* file = std::fopen("sd:/apps/Plinkhaven/data/scores.highscores", "wb");
  ASSERT_NE(file, nullptr);
  const std::string table(56, 'x');
  // With an item size of 1 the result counts bytes: 20 of the 56 fit the limit, and fwrite itself
  // reports the shortfall instead of leaving it to fclose.
  EXPECT_EQ(std::fwrite(table.data(), 1, table.size(), file), 20u);
  EXPECT_NE(std::ferror(file), 0);
  std::fwrite(table.data(), 1, 4, file); // nothing more gets through
  std::fclose(file);
  EXPECT_EQ(ReadAll(card / "apps/Plinkhaven/data/scores.highscores"), std::string(20, 'x'));
  // Reads are not affected, and clearing brings whole writes back.
  EXPECT_EQ(GameRead("sd:/apps/Plinkhaven/data/bullet.png"), "card bullet");
  host::ClearWriteFailures();
  // Mode "wb" empties the 20-byte file first, so the result is exactly the 56 bytes of the table.
  EXPECT_TRUE(GameWrite("sd:/apps/Plinkhaven/data/scores.highscores", table));
  EXPECT_EQ(ReadAll(card / "apps/Plinkhaven/data/scores.highscores"), table);
}

TEST_F(Card, AFailingFileStillReadsAndSeeks) {
  // A limit of 0 fails the very first byte written, yet opening for update must still succeed.
  host::SetFailWritesAfter(0);
  FILE* file = std::fopen("sd:/apps/Plinkhaven/data/bullet.png", "r+");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fseek(file, 5, SEEK_SET), 0);
  char text[6] = {};
  // Offset 5 of "card bullet" is the "b", so five bytes give "bulle"; the sixth byte of the buffer
  // stays zero and ends the string.
  EXPECT_EQ(std::fread(text, 1, 5, file), 5u);
  EXPECT_STREQ(text, "bulle");
  EXPECT_EQ(std::fputc('!', file), EOF);
  std::fclose(file);
  EXPECT_EQ(ReadAll(card / "apps/Plinkhaven/data/bullet.png"), "card bullet");
}

} // namespace
