// The host entry: the option table's parsing and errors, and whole runs of a
// stand-in game through the entry (headless, script, shots, card, seed, frame
// limit, recording) with the exit status and messages a user sees.
#include "entry/entry.h"
#include "host/backend.h"
#include "host/png.h"
#include "input/script.h"

#include <gtest/gtest.h>
#include <wiiuse/wpad.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" void __real_srand(unsigned seed);

namespace {

namespace fs = std::filesystem;

host::ParsedOptions Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "plinkhaven");
  return host::ParseHostOptions(static_cast<int>(words.size()), words.data());
}

TEST(Options, EveryOptionFillsItsField) {
  const auto parsed = Parse({"--sd", "/card", "--headless", "--script=s.txt", "--frames", "10", "--seed", "4294967295",
                             "--screenshot-dir", "shots", "--record", "r.txt", "--scale=3", "--fullscreen",
                             "--attachment", "classic", "--help", "--version"});
  ASSERT_TRUE(parsed.IsValid()) << parsed.error;
  const host::HostOptions& o = parsed.options;
  EXPECT_EQ(o.sdFolder, "/card");
  EXPECT_TRUE(o.isHeadless);
  EXPECT_EQ(o.scriptFile, "s.txt");
  EXPECT_EQ(o.frames, 10u);
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.screenshotDir, "shots");
  EXPECT_EQ(o.recordFile, "r.txt");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.isFullscreen);
  EXPECT_EQ(o.attachment, WPAD_EXP_CLASSIC);
  EXPECT_TRUE(o.wantsHelp);
  EXPECT_TRUE(o.wantsVersion);

  const auto none = Parse({});
  ASSERT_TRUE(none.IsValid());
  EXPECT_FALSE(none.options.isHeadless);
  EXPECT_FALSE(none.options.seed.has_value());
  EXPECT_EQ(none.options.frames, 0u);
  EXPECT_EQ(none.options.scale, 0) << "the window's size is chosen to fit the screen";
  EXPECT_FALSE(none.options.attachment.has_value());
}

struct BadOptions {
  std::vector<const char*> words;
  std::string message;
};

const std::string kHugeValue = std::string(100000, '9') + "x";

class OptionErrors : public ::testing::TestWithParam<BadOptions> {};

TEST_P(OptionErrors, SayWhatIsWrong) {
  const auto parsed = Parse(GetParam().words);
  EXPECT_FALSE(parsed.IsValid());
  EXPECT_EQ(parsed.error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, OptionErrors,
    ::testing::Values(
        BadOptions{{"--bogus"}, "unknown option '--bogus' (see --help)"},
        BadOptions{{"-v"}, "unknown option '-v' (see --help)"},
        BadOptions{{"-hV"}, "unknown option '-hV' (see --help)"},
        BadOptions{{"-h=1"}, "unknown option '-h=1' (see --help)"},
        BadOptions{{"game.txt"}, "unknown option 'game.txt' (see --help)"},
        BadOptions{{"--frames"}, "--frames needs N"},
        BadOptions{{"--frames", "ten"}, "--frames needs a whole number above 0, got 'ten'"},
        BadOptions{{"--frames", "0"}, "--frames needs a whole number above 0, got '0'"},
        BadOptions{{"--frames", "-5"}, "--frames needs a whole number above 0, got '-5'"},
        BadOptions{{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, got '4294967296'"},
        BadOptions{{"--scale", "9"}, "--scale needs a whole number from 1 to 8, got '9'"},
        BadOptions{{"--attachment", "wheel"}, "--attachment needs nunchuk, classic or none, got 'wheel'"},
        BadOptions{{"--headless=yes"}, "--headless takes no value"}, BadOptions{{"--sd="}, "--sd needs a folder"},
        BadOptions{{"--script", ""}, "--script needs a file"},
        // A huge or binary value is cut and escaped, as a script's words are.
        BadOptions{{"--frames", kHugeValue.c_str()},
                   "--frames needs a whole number above 0, got '" + std::string(80, '9') +
                       "' (100001 bytes, first 80 shown)"},
        BadOptions{{"--attachment", "\x1b[2J"},
                   "--attachment needs nunchuk, classic or none, got "
                   "'\\x1b[2J'"},
        BadOptions{{kHugeValue.c_str()},
                   "unknown option '" + std::string(80, '9') + "' (100001 bytes, first 80 shown) (see --help)"}));

// The lines of `out` that start with `head`.
std::vector<std::string> LinesStarting(const std::string& out, const std::string& head) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(head)) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The stand-in's output without its count of open descriptors.
std::string WithoutDescriptors(const std::string& out) {
  std::string kept;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("descriptors ")) {
      kept += line + "\n";
    }
  }
  return kept;
}

// What the program said on stderr besides that the stand-in has no shipped pictures.
std::string Said(const std::string& err) {
  std::string kept;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.find(": no shipped pictures in ") == std::string::npos) {
      kept += line + "\n";
    }
  }
  return kept;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the stand-in game through the host entry with `arguments` (shell words).
class EntryRun : public ::testing::Test {
protected:
  fs::path root;

  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("entry_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "card" / "apps" / "Plinkhaven" / "data");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(root / name) << text;
    return (root / name).string();
  }
  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  Outcome Start(const std::string& arguments, const std::string& wrapper = "") {
    const std::string out = (root / "out.txt").string();
    const std::string err = (root / "err.txt").string();
    // A private XDG folder so the per-user card never touches the real one.
    const std::string command = "cd '" + root.string() + "' && XDG_DATA_HOME='" + (root / "xdg").string() + "' " +
                                wrapper + ENTRY_GAME + " " + arguments + " >'" + out + "' 2>'" + err + "'";
    Outcome run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
  }
  std::string Card() const { return "--sd '" + (root / "card").string() + "'"; }
};

TEST_F(EntryRun, BadCommandLinesAndScriptsEndWithStatusTwoAndOneLine) {
  const std::string badScript = Write("bad.txt", "0 point 1 2\n\n2 tap Q\n");
  std::string shots;
  for (size_t shot = 0; shot <= host::kMaxShots; ++shot) {
    shots += std::to_string(shot) + " shot s.png\n";
  }
  const std::string manyShots = Write("shots.txt", shots);
  const std::string goodScript = Write("good.txt", "0 point 1 2\n# the player's own words\n");
  const std::string linkToScript = (root / "link.txt").string();
  fs::create_symlink(goodScript, linkToScript);
  const std::string linkToNew = (root / "dangling.txt").string();
  fs::create_symlink("to-be-made.txt", linkToNew); // a link to a file not made yet
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--headless --frames x", "plinkhaven: --frames needs a whole number above 0, got 'x'\n"},
      {"--headless --script '" + badScript + "'", "plinkhaven: " + badScript + ":3: unknown button 'Q'\n"},
      {"--headless --script nothing.txt", "plinkhaven: nothing.txt: cannot read the script (No such file or directory)\n"},
      {"--headless --script '" + manyShots + "'", "plinkhaven: " + manyShots + ":" +
                                                      std::to_string(host::kMaxShots + 1) +
                                                      ": more than 1000 shots; a "
                                                      "script may take at most 1000 pictures\n"},
      {"--headless --sd '" + (root / "absent").string() + "'",
       "plinkhaven: --sd: no such folder '" + (root / "absent").string() + "'\n"},
      {"--headless --sd '" + badScript + "'", "plinkhaven: --sd: '" + badScript + "' is not a folder\n"},
      // Endless input: refused after the most a script may be, at once.
      {"--headless --script /dev/zero",
       "plinkhaven: /dev/zero: the script is larger than 4 MiB, the most a script may be\n"},
      // An output into the script (by another name, too) or into the other output.
      {"--headless " + Card() + " --script '" + goodScript + "' --sound-log '" + (root / "." / "good.txt").string() +
           "'",
       "plinkhaven: --sound-log names the same file as --script ('" + (root / "." / "good.txt").string() +
           "'): give each its own\n"},
      {"--headless " + Card() + " --script '" + goodScript + "' --record '" + linkToScript + "'",
       "plinkhaven: --record names the same file as --script ('" + linkToScript + "'): give each its own\n"},
      {"--headless " + Card() + " --screenshot-dir '" + goodScript + "'",
       "plinkhaven: --screenshot-dir: '" + goodScript + "' is not a folder\n"},
      {"--headless " + Card() + " --record to-be-made.txt --sound-log '" + linkToNew + "'",
       "plinkhaven: --sound-log names the same file as --record ('" + linkToNew + "'): give each its own\n"},
      {"--headless " + Card() + " --record new.txt --sound-log ./new.txt",
       "plinkhaven: --sound-log names the same file as --record ('./new.txt'): give each its own\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Start(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, c.message) << c.arguments;
    EXPECT_EQ(run.out, "") << "the game must not start: " << c.arguments;
  }
  std::ifstream script(goodScript);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "0 point 1 2\n# the player's own words\n");
  EXPECT_FALSE(fs::exists(root / "new.txt"));
  EXPECT_FALSE(fs::exists(root / "to-be-made.txt"));
}

// A card folder that cannot be used says why, run as an ordinary user (root may
// search any folder): unreachable, not searchable, a link that loops.
TEST_F(EntryRun, ACardFolderThatCannotBeUsedSaysWhy) {
  const fs::path locked = root / "locked";
  fs::create_directories(locked / "card");
  const fs::path closed = root / "closed";
  fs::create_directories(closed);
  fs::create_symlink("loop", root / "loop");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0600), 0);
  const std::string asPlayer = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const struct {
    fs::path folder;
    std::string message;
  } cases[] = {
      {locked / "card", "cannot reach '" + (locked / "card").string() + "' (Permission denied)"},
      {closed, "cannot open the folder '" + closed.string() + "' (Permission denied)"},
      {root / "loop", "'" + (root / "loop").string() + "' is a symbolic link that leads round in a loop"},
  };
  for (const auto& c : cases) {
    const Outcome run = Start("--headless --sd '" + c.folder.string() + "'", asPlayer);
    EXPECT_EQ(run.status, 2) << c.folder;
    EXPECT_EQ(run.err, "plinkhaven: --sd: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  ::chmod(locked.c_str(), 0755);
  ::chmod(closed.c_str(), 0755);
}

#ifndef PLINKHAVEN_HAS_WINDOW
TEST_F(EntryRun, WithoutTheWindowBackendItSaysHowToRunHeadless) {
  const Outcome run = Start(Card());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "plinkhaven: the window backend is not built; run with --headless (see --help)\n");
}
#else
TEST_F(EntryRun, AScriptAlsoPlaysInAWindow) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_FAIL() << "needs xvfb-run for a display";
  }
  const std::string script = Write("demo.txt", "0 point 70 80\n3 tap B\n5 shot window.png\n6 tap PLUS\n");
  // The display's system libraries (D-Bus under SDL) keep memory to the end: not
  // ours to free, so a sanitizer build does not count leaks in this run.
  const Outcome run =
      Start(Card() + " --script '" + script + "'", "XDG_RUNTIME_DIR=/tmp ASAN_OPTIONS=detect_leaks=0 xvfb-run -a ");
  EXPECT_EQ(run.status, 0) << run.err;
  // The live mouse owns the pointer in a window; the script's buttons still land on their frames.
  EXPECT_NE(run.out.find("B at frame 3 pointer"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("PLUS at frame 6\n"), std::string::npos) << run.out;
  host::Picture shot;
  ASSERT_TRUE(host::ReadPng((root / "window.png").string(), shot));
  EXPECT_EQ(shot.rgba[0], 5);
}
#endif

TEST_F(EntryRun, HelpAndVersion) {
  const Outcome help = Start("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"--sd DIR", "--headless", "--script FILE", "--frames N", "--seed N", "--screenshot-dir DIR",
                           "--record FILE", "--scale N", "--fullscreen", "--attachment KIND", "tap NAME", "CL_ZR"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const Outcome version = Start("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Plinkhaven 1.0.0\n");
  // The short forms do the same, and the help names them.
  const Outcome shortHelp = Start("-h");
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, help.out);
  EXPECT_NE(help.out.find("-h, --help"), std::string::npos);
  EXPECT_NE(help.out.find("-V, --version"), std::string::npos);
  const Outcome shortVersion = Start("-V");
  EXPECT_EQ(shortVersion.status, 0);
  EXPECT_EQ(shortVersion.out, version.out);
}

TEST_F(EntryRun, AScriptDrivesTheGameTakesShotsAndWritesOnTheCard) {
  const std::string script = Write("play.txt", "0 point 100 120\n3 tap B\n4 shot four.png\n"
                                               "5 point 10 20\n5 tap B\n7 tap PLUS\n");
  const Outcome run = Start("--headless " + Card() + " --seed 5 --screenshot-dir shots --script '" + script + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  __real_srand(5);
  const int expectedRand = std::rand();
  EXPECT_EQ(WithoutDescriptors(run.out),
            "args 1 rand " + std::to_string(expectedRand) +
                "\nB at frame 3 pointer 100 120\nB at frame 5 pointer 10 20\nPLUS at frame 7\n");
  EXPECT_EQ(ReadAll(root / "card/apps/Plinkhaven/data/shots.txt"), "3\n5\n");
  host::Picture shot;
  ASSERT_TRUE(host::ReadPng((root / "shots" / "four.png").string(), shot));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(shot.rgba[0], 4) << "the picture that frame 4 presents";
  EXPECT_EQ(shot.rgba[3], 255);
}

TEST_F(EntryRun, TheFrameLimitEndsTheRunWithStatusZero) {
  const std::string script = Write("late.txt", "10 tap B\n");
  const Outcome run = Start("--headless " + Card() + " --frames 6 --script '" + script + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("B at"), std::string::npos) << run.out;
}

TEST_F(EntryRun, ARecordingReplaysTheSameGame) {
  const std::string script = Write("play.txt", "0 point 30 40\n2 press B\n3 release B\n3 @2 connect\n"
                                               "4 point 50 60\n4 tap B\n6 tap PLUS\n");
  const Outcome first = Start("--headless " + Card() + " --script '" + script + "' --record rec.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome replay = Start("--headless " + Card() + " --script rec.txt");
  EXPECT_EQ(replay.status, 0) << replay.err << ReadAll(root / "rec.txt");
  EXPECT_EQ(WithoutDescriptors(replay.out.substr(replay.out.find('\n'))),
            WithoutDescriptors(first.out.substr(first.out.find('\n'))))
      << ReadAll(root / "rec.txt");
  EXPECT_NE(first.out.find("B at frame 4 pointer 50 60"), std::string::npos) << first.out;
}

// A button pressed in the frame that restarts the program (HOME restarts the
// stand-in) is recorded as a press whose release the recording never sees; the
// replay's new program must not hold it, or the next press is no new press.
TEST_F(EntryRun, ARecordingAcrossAResetReplaysTheSameGame) {
  const std::string script = Write("play.txt", "0 point 30 40\n2 tap B HOME\n6 tap B\n8 press A\n9 tap HOME\n"
                                               "12 tap B\n14 tap PLUS\n");
  const Outcome first =
      Start("--headless " + Card() + " --seed 3 --script '" + script + "' --record rec.txt", "timeout -s KILL 30 ");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(LinesStarting(first.out, "B at").size(), 3u) << first.out;
  // A replay that holds the button never sees PLUS as a new press and never ends.
  // Seeded as the recording says: each program started prints its first random number.
  const Outcome replay = Start("--headless " + Card() + " --seed 3 --script rec.txt", "timeout -s KILL 30 ");
  EXPECT_EQ(replay.status, 0) << replay.err << ReadAll(root / "rec.txt");
  EXPECT_EQ(WithoutDescriptors(replay.out.substr(replay.out.find('\n'))),
            WithoutDescriptors(first.out.substr(first.out.find('\n'))))
      << ReadAll(root / "rec.txt");
}

// The recording's file is opened as the sound log's is: what cannot take it is
// said at once (nothing blocks), a pipe that a program reads gets the recording.
TEST_F(EntryRun, ARecordingGoesOnlyToAFileAPipeOrATerminalAndSaysWhyNot) {
  // The pointer moves at every frame: some kilobytes of recording.
  std::string text = "0 point 30 40\n2 tap B\n";
  for (int frame = 3; frame < 60; ++frame) {
    text += std::to_string(frame) + " point " + std::to_string(frame * 7) + ".125 " + std::to_string(frame * 5) + "\n";
  }
  text += "60 tap PLUS\n";
  const std::string script = Write("play.txt", text);
  ASSERT_EQ(::mkfifo((root / "rec.fifo").c_str(), 0644), 0);
  fs::create_directory(root / "folder");
  const struct {
    const char* what;
    std::string record;
    std::string wrapper;
    int status;
    std::string err;
  } cases[] = {
      {"a pipe nothing reads", "rec.fifo", "", 2,
       "plinkhaven: --record: cannot write 'rec.fifo' (a pipe that nothing reads)\n"},
      {"a device", "/dev/full", "", 2, "plinkhaven: --record: '/dev/full' is not a file, a pipe or a terminal\n"},
      {"a folder", "folder", "", 2, "plinkhaven: --record: cannot write 'folder' (Is a directory)\n"},
      {"a pipe a program reads", "rec.fifo", "sh -c 'cat rec.fifo >piped.txt & sleep 0.3; exec \"$0\" \"$@\"' ", 0, ""},
      // Writes fail past the first kilobyte or so: said once, and the game plays to its end.
      {"a file that cannot grow", "rec.txt", "sh -c 'ulimit -f 1; trap \"\" XFSZ; exec \"$0\" \"$@\"' ", 0,
       "plinkhaven: --record: cannot write 'rec.txt' (File too large); the recording stops here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = std::chrono::steady_clock::now();
    const Outcome run =
        Start("--headless " + Card() + " --seed 3 --script '" + script + "' --record '" + c.record + "'",
              "timeout -s KILL 30 " + c.wrapper);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "it waited for the pipe";
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Said(run.err), c.err);
    EXPECT_EQ(run.out.find("PLUS at frame 60") != std::string::npos, c.status == 0) << run.out;
  }
  // What went through the pipe replays.
  ::usleep(100000);
  const std::string piped = ReadAll(root / "piped.txt");
  EXPECT_TRUE(piped.starts_with("# recorded by plinkhaven; replay with --headless --seed 3 --script <this file>\n0 "
                                "point 30 40\n2 press B\n"))
      << piped;
  EXPECT_TRUE(piped.ends_with("59 point 413.125 295\n60 press PLUS\n")) << piped;
}

// Each Reset starts the program anew with the recording going on in the same
// file; no descriptor is left behind by the one before.
TEST_F(EntryRun, TenResetsKeepOneRecordingAndLeakNoDescriptor) {
  std::string text;
  for (int reset = 0; reset < 10; ++reset) {
    text += std::to_string(reset * 3) + " tap HOME\n";
  }
  text += "31 point 5 6\n32 tap B\n34 tap PLUS\n";
  const std::string script = Write("resets.txt", text);
  const Outcome run = Start("--headless " + Card() + " --seed 3 --script '" + script + "' --record rec.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Said(run.err), "");
  EXPECT_EQ(LinesStarting(run.out, "HOME at").size(), 10u) << run.out;
  const std::vector<std::string> counts = LinesStarting(run.out, "descriptors ");
  ASSERT_EQ(counts.size(), 11u) << run.out;
  for (const std::string& count : counts) {
    EXPECT_EQ(count, counts.front()) << run.out;
  }
  EXPECT_EQ(LinesStarting(ReadAll(root / "rec.txt"), "# recorded").size(), 1u);
  EXPECT_EQ(LinesStarting(ReadAll(root / "rec.txt"), "32 press B").size(), 1u) << ReadAll(root / "rec.txt");
}

// A script read from a pipe cannot be read again by the program a Reset starts:
// it is handed over, and the game goes on with the rest of it, Reset after Reset.
TEST_F(EntryRun, AScriptFromAPipeGoesOnAfterAReset) {
  const std::string text = "0 point 10 20\n1 tap B\n3 tap HOME\n6 tap B\n8 tap HOME\n11 tap B\n13 tap PLUS\n";
  const Outcome run = Start("--headless " + Card() + " --frames 200 --script /dev/stdin",
                            "printf '" + text + "' | timeout -s KILL 30 ");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Said(run.err), "");
  EXPECT_EQ(LinesStarting(run.out, "B at").size(), 3u) << run.out;
  EXPECT_EQ(LinesStarting(run.out, "HOME at").size(), 2u) << run.out;
  EXPECT_EQ(LinesStarting(run.out, "PLUS at").size(), 1u) << "the script was lost at the Reset: " << run.out;
  const std::vector<std::string> counts = LinesStarting(run.out, "descriptors ");
  ASSERT_EQ(counts.size(), 3u) << run.out;
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
}

TEST_F(EntryRun, TheDefaultCardIsMadeUnderTheUsersDataFolder) {
  const std::string script = Write("one.txt", "0 tap B\n1 tap PLUS\n");
  const Outcome run = Start("--headless --script '" + script + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(root / "xdg/plinkhaven/sd/apps/Plinkhaven/data/shots.txt"), "0\n");
}

} // namespace
