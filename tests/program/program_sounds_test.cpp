// The built program, headless, with --sound-log: for a seeded script in each
// mode the log holds the expected sounds at the script's own frame numbers, and
// sound options never change a picture or a score.
#include "child.h"
#include "files.h"
#include "solid_picture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Menu layout that follows from the card's pictures below.
constexpr const char* kStart = "point 320 55";
constexpr const char* kModeLeftArrow = "point 160 110";
constexpr const char* kModeRightArrow = "point 480 110";
constexpr const char* kAway = "point 630 475";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

class ProgramSoundsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plinkhaven-sounds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    const fs::path data = Card() / "apps/Plinkhaven/data";
    fs::create_directories(data);
    WriteMenuPictures(data);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Card() const { return root_ / "card"; }

  // Runs the program headless with `script` on a fresh copy of the card; returns
  // its exit status. The copy, the shots and the sound log go under `name`.
  int Run(const std::string& name, const std::string& script, const std::vector<std::string>& extra) {
    return RunToEnd(Prepare(name, script, extra), root_ / name / "out.txt");
  }

  // The fresh copy of the card and the script under `name`, and the program's words.
  std::vector<std::string> Prepare(const std::string& name, const std::string& script,
                                   const std::vector<std::string>& extra) {
    const fs::path dir = root_ / name;
    fs::create_directories(dir / "shots");
    fs::copy(Card(), dir / "card", fs::copy_options::recursive);
    std::ofstream(dir / "input.script") << script;
    std::vector<std::string> args{kPlinkhaven,
                                  "--headless",
                                  "--seed",
                                  "4",
                                  "--sd",
                                  (dir / "card").string(),
                                  "--script",
                                  (dir / "input.script").string(),
                                  "--screenshot-dir",
                                  (dir / "shots").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // The sound log of a run with `script` (frames end it if given).
  std::vector<std::string> SoundLog(const std::string& name, const std::string& script, int frames = 0) {
    const fs::path log = root_ / (name + ".sounds");
    std::vector<std::string> extra{"--sound-log", log.string()};
    if (frames > 0) {
      extra.insert(extra.end(), {"--frames", std::to_string(frames)});
    }
    EXPECT_EQ(Run(name, script, extra), 0) << ReadFile(root_ / name / "out.txt");
    return Lines(ReadFile(log));
  }

  fs::path root_;
};

// Lines of the log that are one of `names`.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::set<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& line : log) {
    if (names.contains(line.substr(line.find(' ') + 1))) {
      kept.push_back(line);
    }
  }
  return kept;
}

// Every line is "FRAME NAME" with frames that never go back.
void ExpectWellFormed(const std::vector<std::string>& log) {
  unsigned long previous = 0;
  for (const std::string& line : log) {
    const size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    ASSERT_GT(space, 0u) << line;
    ASSERT_TRUE(std::all_of(line.begin(), line.begin() + static_cast<long>(space), ::isdigit)) << line;
    const unsigned long frame = std::stoul(line.substr(0, space));
    EXPECT_GE(frame, previous) << line;
    previous = frame;
    EXPECT_EQ(line.find(' ', space + 1), std::string::npos) << line;
  }
}

TEST_F(ProgramSoundsTest, MenuAndTargetGameAreLoggedAtTheScriptsFrames) {
  // Step the mode forward and back, start "Still Targets", miss three times.
  const std::string script = std::string("0 ") + kModeRightArrow + "\n1 tap B\n3 " + kModeLeftArrow + "\n4 tap B\n" +
                             "5 " + kStart + "\n6 tap B\n7 " + kAway + "\n10 tap B\n13 tap B\n16 tap B\n20 tap PLUS\n";
  const std::vector<std::string> log = SoundLog("target", script);
  ExpectWellFormed(log);
  EXPECT_EQ(log, (std::vector<std::string>{"1 menu-step", "4 menu-step", "6 menu-start", "10 shot", "10 miss",
                                           "13 shot", "13 miss", "16 shot", "16 miss", "16 end-health"}));
}

// A log read through a pipe whose reader goes away after the first line: the
// failed write is said once and the game plays on to its end. The test is the
// reader, and the pipe holds one page: the game's 400 lines cannot all be in it
// before the reader goes, however late that is.
TEST_F(ProgramSoundsTest, ALogWhoseReaderLeavesEndsTheLogNotTheGame) {
  const fs::path fifo = root_ / "log.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // For reading and writing, which never waits for a writer on Linux.
  const int reader = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  const fs::path dir = root_ / "reader-leaves";
  std::string script = std::string("0 ") + kModeRightArrow + "\n";
  for (int tap = 0; tap < 400; ++tap) {
    script += std::to_string(1 + 2 * tap) + " tap B\n"; // a mode step, and its sound, each
  }
  script += "802 tap PLUS\n";
  Child game(Prepare("reader-leaves", script, {"--sound-log", fifo.string()}), dir / "out.txt");
  std::string first;
  for (char c = 0; first.size() < 80 && c != '\n';) {
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 60000), 1) << "no line in the log: " << ReadFile(dir / "out.txt");
    ASSERT_EQ(read(reader, &c, 1), 1);
    first += c;
  }
  close(reader);
  EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 0) << ReadFile(dir / "out.txt");
  EXPECT_EQ(first, "1 menu-step\n");
  EXPECT_EQ(Lines(ReadFile(dir / "out.txt")),
            (std::vector<std::string>{"plinkhaven: cannot write the sound log " + fifo.string() +
                                      " (Broken pipe); no more lines go to it"}));
}

TEST_F(ProgramSoundsTest, AlleyAndSpaceGamesAreLoggedAtTheScriptsFrames) {
  struct Case {
    const char* mode;
    int stepsLeft;                     // mode 1 stepped back: 8 is space, 7 the alley
    std::string game;                  // script lines from frame 20 on
    std::vector<std::string> expected; // the lines of `names`, in order
    std::set<std::string> names;
    std::set<std::string> allowed; // every name the mode may play
  } const cases[] = {
      {"alley",
       2,
       std::string("20 ") + kAway + "\n24 tap B\n30 tap B\n40 tap PLUS\n",
       {"24 shot", "30 shot", "40 end-plus"},
       {"shot", "end-plus", "end-health", "end-time"},
       {"menu-step", "menu-start", "shot", "end-plus", "alley-bad-hit", "alley-good-hit", "alley-escape"}},
      {"space",
       1,
       std::string("20 ") + kAway + "\n22 tap A\n26 tap A\n28 tap B\n50 tap PLUS\n",
       {"22 ship-gun", "26 ship-gun", "28 shot", "50 end-plus"},
       {"ship-gun", "shot", "end-plus", "end-health", "end-time"},
       {"menu-step", "menu-start", "ship-gun", "shot", "end-plus", "enemy-down", "enemy-shot-down", "ship-hit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string script = std::string("0 ") + kModeLeftArrow + "\n";
    for (int i = 0; i < c.stepsLeft; ++i) {
      script += std::to_string(1 + 2 * i) + " tap B\n";
    }
    script += std::string("10 ") + kStart + "\n12 tap B\n" + c.game + "60 tap PLUS\n";
    const std::vector<std::string> log = SoundLog(c.mode, script);
    ExpectWellFormed(log);
    ASSERT_GE(log.size(), static_cast<size_t>(c.stepsLeft + 1));
    for (int i = 0; i < c.stepsLeft; ++i) {
      EXPECT_EQ(log[i], std::to_string(1 + 2 * i) + " menu-step");
    }
    EXPECT_EQ(log[c.stepsLeft], "12 menu-start");
    EXPECT_EQ(Only(log, c.names), c.expected);
    for (const std::string& line : log) {
      EXPECT_TRUE(c.allowed.contains(line.substr(line.find(' ') + 1))) << line;
    }
  }
}

TEST_F(ProgramSoundsTest, HomeMenuIsLoggedUpToTheActionThatLeaves) {
  // Open and close over the menu, open again, hover Reset, then leave to the loader.
  const std::string script = "0 point 320 150\n2 tap HOME\n4 point 412 252\n6 point 320 150\n8 tap HOME\n12 tap HOME\n"
                             "14 point 62 252\n16 tap A\n40 tap PLUS\n";
  const std::vector<std::string> log = SoundLog("home", script);
  EXPECT_EQ(log, (std::vector<std::string>{"2 home-open", "4 home-button", "8 home-close", "12 home-open",
                                           "14 home-button", "16 home-leave"}));
}

// Reset in the home menu starts the program anew; its sounds go on in the same log.
TEST_F(ProgramSoundsTest, ARestartedProgramGoesOnWithTheSameLog) {
  const std::string script = "0 point 320 150\n2 tap HOME\n4 point 412 252\n6 tap A\n8 point 320 150\n"
                             "12 tap HOME\n16 tap HOME\n20 tap PLUS\n";
  const std::vector<std::string> log = SoundLog("restart", script);
  EXPECT_EQ(
      log, (std::vector<std::string>{"2 home-open", "4 home-button", "6 home-leave", "12 home-open", "16 home-close"}));
}

// Sound is never part of the game: muted, silent, logged or not, the same
// seed and script give the same pictures byte for byte and the same scores.
TEST_F(ProgramSoundsTest, SoundOptionsNeverChangeAPictureOrAScore) {
  std::string script = std::string("0 ") + kStart + "\n1 tap B\n";
  // Shots at the targets' likely places and at nothing, with a picture after each.
  for (int f = 4; f < 120; f += 6) {
    script += std::to_string(f) + " point " + std::to_string(40 + (f * 37) % 560) + " " +
              std::to_string(40 + (f * 53) % 400) + "\n" + std::to_string(f + 1) + " tap B\n" + std::to_string(f + 2) +
              " shot f" + std::to_string(f + 2) + ".png\n";
  }
  script += "130 tap PLUS\n132 shot menu.png\n140 tap PLUS\n";
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"plain", {}},
      {"muted", {"--mute"}},
      {"silent", {"--volume", "0"}},
      {"logged", {"--volume", "100", "--sound-log", (root_ / "logged.sounds").string()}},
  };
  for (const auto& [name, extra] : runs) {
    ASSERT_EQ(Run(name, script, extra), 0) << name << ": " << ReadFile(root_ / name / "out.txt");
  }
  // The run made sounds worth hearing, so there was something to leave the pictures alone.
  EXPECT_GE(Lines(ReadFile(root_ / "logged.sounds")).size(), 10u);
  const fs::path plain = root_ / "plain";
  size_t shots = 0;
  for (const auto& entry : fs::directory_iterator(plain / "shots")) {
    ++shots;
    const std::string picture = ReadFile(entry.path());
    ASSERT_FALSE(picture.empty());
    for (const auto& [name, extra] : runs) {
      EXPECT_EQ(ReadFile(root_ / name / "shots" / entry.path().filename()), picture)
          << name << " " << entry.path().filename();
    }
  }
  EXPECT_EQ(shots, 20u);
  const std::string scores = ReadFile(plain / "card/apps/Plinkhaven/data/scores.highscores");
  EXPECT_EQ(scores.size(), 56u);
  for (const auto& [name, extra] : runs) {
    EXPECT_EQ(ReadFile(root_ / name / "card/apps/Plinkhaven/data/scores.highscores"), scores) << name;
  }
}

TEST_F(ProgramSoundsTest, BadSoundOptionsAreReportedBeforeTheGameStarts) {
  const fs::path fifo = root_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> extra;
    std::string said;
  } const cases[] = {
      {{"--volume", "101"}, "--volume needs a whole number from 0 to 100, got '101'"},
      {{"--volume", "-1"}, "--volume needs a whole number from 0 to 100, got '-1'"},
      {{"--volume", "loud"}, "--volume needs a whole number from 0 to 100, got 'loud'"},
      {{"--sound-log"}, "--sound-log needs FILE"},
      {{"--sound-log", ""}, "--sound-log needs a file"},
      {{"--sound-log", (root_ / "no/such/folder/log").string()}, "--sound-log: cannot write"},
      {{"--sound-log", fifo.string()}, "--sound-log: cannot write"}, // no reader: no hang
      {{"--mute=yes"}, "--mute takes no value"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "bad" + std::to_string(i++);
    std::string options;
    for (const std::string& word : c.extra) {
      options += " '" + word + "'";
    }
    EXPECT_EQ(Run(name, "1 tap PLUS\n", c.extra), 2) << options;
    const std::string out = ReadFile(root_ / name / "out.txt");
    EXPECT_NE(out.find(c.said), std::string::npos) << options << ": " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

} // namespace
