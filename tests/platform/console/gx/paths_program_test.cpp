// The graphics processor's vector path against its reference path over the
// whole program: the soak bot plays menus, modes and the home menu headless, the
// run is made twice (once with PLINKHAVEN_GX_SCALAR set) and every screenshot
// must be the same file, byte for byte.
#include "files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 2000;
constexpr int kShotEvery = 125;

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The bot's script with a shot every kShotEvery frames, in frame order.
void WriteScript(const fs::path& botScript, const fs::path& script) {
  std::vector<std::pair<long, std::string>> events;
  std::ifstream in(botScript);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') {
      events.emplace_back(std::stol(line), line);
    }
  }
  for (int frame = kShotEvery; frame < kFrames; frame += kShotEvery) {
    events.emplace_back(frame, std::to_string(frame) + " shot f" + std::to_string(frame) + ".png");
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::ofstream out(script);
  for (const auto& event : events) {
    out << event.second << '\n';
  }
}

TEST(GxPaths, WholeGameLooksTheSameThroughVectorAndReferencePaths) {
  const fs::path dir = fs::temp_directory_path() / ("plinkhaven-gx-paths-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(RunCommand(std::string(SOAKBOT_BINARY " ") + std::to_string(kFrames) +
                       " 23 " PLINKHAVEN_SOURCE_DIR "/data > " + (dir / "bot.txt").string()),
            0);
  WriteScript(dir / "bot.txt", dir / "script.txt");
  const char* paths[2] = {"vector", "reference"};
  for (int i = 0; i < 2; ++i) {
    const fs::path run = dir / paths[i];
    fs::create_directories(run / "sd");
    const std::string environment = i == 1 ? "PLINKHAVEN_GX_SCALAR=1 " : "";
    const std::string command = environment + GAME_BINARY " --headless --sd " + (run / "sd").string() + " --script " +
                                (dir / "script.txt").string() + " --frames " + std::to_string(kFrames) +
                                " --seed 3 --screenshot-dir " + run.string();
    ASSERT_EQ(RunCommand(command), 0) << paths[i];
  }
  int compared = 0;
  for (int frame = kShotEvery; frame < kFrames; frame += kShotEvery) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about "f" + std::string at -O3.
    std::string name = "f";
    name += std::to_string(frame);
    name += ".png";
    const std::string vector = ReadFile(dir / "vector" / name);
    ASSERT_FALSE(vector.empty()) << name;
    EXPECT_TRUE(vector == ReadFile(dir / "reference" / name)) << name << " differs between the paths";
    ++compared;
  }
  EXPECT_EQ(compared, kFrames / kShotEvery - 1);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

} // namespace
