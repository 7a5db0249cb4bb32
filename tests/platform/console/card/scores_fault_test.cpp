// The whole program with a card that cannot keep the high-score file: the data
// folder missing, a plain file where the folder should be, or a read-only
// folder holding an older table. Games still play and end normally; nothing is
// reported as saved, no short or empty file appears, an older file stays whole,
// and one line on stderr says that the scores could not be saved.
#include "child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int PictureHeight(const char* name) {
  std::ifstream in(std::string(PLINKHAVEN_SOURCE_DIR "/data/") + name, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  return (header[22] << 8) | header[23];
}

enum class Card { NoDataFolder, FileInsteadOfFolder, ReadOnlyFolder };

struct FaultCase {
  const char* name;
  Card card;
};

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& c) {
  return c.param.name;
}

class ScoresFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("plinkhaven-scores-" + std::to_string(getpid()) + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sd" / "apps" / "Plinkhaven");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(data(), fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  fs::path data() const { return dir_ / "sd" / "apps" / "Plinkhaven" / "data"; }

  fs::path dir_;
};

TEST_P(ScoresFaultTest, GamesGoOnAndNoFileIsLeftShort) {
  const std::string old(56, '\x05');
  // Permissions do not bind the superuser: as root, the game runs as the
  // unprivileged user 65534, to whom the card (root's) is read-only.
  std::vector<std::string> args;
  switch (GetParam().card) {
  case Card::NoDataFolder:
    break;
  case Card::FileInsteadOfFolder:
    std::ofstream(data()) << "not a folder";
    break;
  case Card::ReadOnlyFolder:
    if (geteuid() == 0) {
      if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_FAIL() << "needs setpriv to run the game as an unprivileged user";
      }
      args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    fs::create_directories(data());
    std::ofstream(data() / "scores.highscores", std::ios::binary) << old;
    fs::permissions(data(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    break;
  }
  // Two target games ended with PLUS, then PLUS in the menu quits.
  const std::string start = "point 320 " + std::to_string(35 + PictureHeight("start.png") / 2);
  const std::string script = "0 " + start + "\n2 tap B\n30 point 100 100\n31 tap B\n60 tap PLUS\n70 " + start +
                             "\n72 tap B\n100 tap PLUS\n110 tap PLUS\n";
  const fs::path scriptFile = dir_ / "script.txt";
  std::ofstream(scriptFile) << script;
  args.insert(args.end(), {kPlinkhaven, "--headless", "--seed", "2", "--sd", (dir_ / "sd").string(), "--script",
                           scriptFile.string(), "--frames", "400"});
  Child game(args, dir_ / "stderr.txt", "/dev/null");
  EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 0) << "(-1: still running after 120 s)";
  {
    // Two games, two failed saves: said once.
    std::ifstream errors(dir_ / "stderr.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);) {
      lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot save"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("scores.highscores"), std::string::npos) << lines[0];
  }
  switch (GetParam().card) {
  case Card::NoDataFolder:
    EXPECT_FALSE(fs::exists(data()));
    break;
  case Card::FileInsteadOfFolder:
    EXPECT_TRUE(fs::is_regular_file(data()));
    break;
  case Card::ReadOnlyFolder: {
    std::ifstream in(data() / "scores.highscores", std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old);
    EXPECT_FALSE(fs::exists(data() / "scores.highscores.tmp"));
    break;
  }
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, ScoresFaultTest,
                         ::testing::Values(FaultCase{"no_data_folder", Card::NoDataFolder},
                                           FaultCase{"file_instead_of_folder", Card::FileInsteadOfFolder},
                                           FaultCase{"read_only_folder", Card::ReadOnlyFolder}),
                         FaultName);

} // namespace
