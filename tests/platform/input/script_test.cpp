// The input-script parser and player: what good lines mean, how each kind of bad
// line is reported, and on which frame events reach the input state.
#include "host/remotes.h"
#include "input/names.h"
#include "input/script.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <wiiuse/wpad.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using host::ParseScript;
using host::ScriptVerb;

// Besides the verbs, the text mixes in what the parser must pass over: a comment line, an empty
// line, a comment after values, tabs between words and a line ending in CR LF.
TEST(ScriptParse, GoodLinesGiveTheirEvents) {
  const auto parsed = ParseScript("# a comment line\n"
                                  "\n"
                                  "0 point 320.5 -10   # the pointer\n"
                                  "0 @2 roll -45\n"
                                  "3 press A B CL_L\n"
                                  "3 @4 release HOME\n"
                                  "4\ttap\tCL_R\r\n"
                                  "5 attach classic\n"
                                  "6 stick 90 0.95\n"
                                  "7 @3 connect\n"
                                  "7 @3 disconnect\n"
                                  "8 board on\n"
                                  "9 power\n"
                                  "10 shot menu.PNG\n"
                                  "11 shot in/a/folder..png\n",
                                  "demo.txt");
  ASSERT_TRUE(parsed.IsValid()) << parsed.error;
  const auto& events = parsed.script.events;
  // Fifteen lines, of which the comment and the empty line give no event.
  ASSERT_EQ(events.size(), 13u);
  EXPECT_EQ(events[0].verb, ScriptVerb::Point);
  EXPECT_FLOAT_EQ(events[0].first, 320.5f);
  EXPECT_FLOAT_EQ(events[0].second, -10.0f);
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[0].remote, 0);
  // A script counts remotes from 1 and the event from 0: @2 becomes 1, and a line without @ means
  // 0.
  EXPECT_EQ(events[1].remote, 1);
  EXPECT_FLOAT_EQ(events[1].first, -45.0f);
  // The names on one line are joined into one mask, and buttons of the remote and of an attachment
  // may be mixed.
  EXPECT_EQ(events[2].buttons, WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_CLASSIC_BUTTON_FULL_L);
  EXPECT_EQ(events[3].remote, 3);
  EXPECT_EQ(events[3].verb, ScriptVerb::Release);
  EXPECT_EQ(events[4].verb, ScriptVerb::Tap);
  EXPECT_EQ(events[4].buttons, WPAD_CLASSIC_BUTTON_FULL_R);
  EXPECT_EQ(events[5].attachment, WPAD_EXP_CLASSIC);
  EXPECT_FLOAT_EQ(events[6].second, 0.95f);
  EXPECT_EQ(events[7].verb, ScriptVerb::Connect);
  EXPECT_EQ(events[8].verb, ScriptVerb::Disconnect);
  EXPECT_TRUE(events[9].isOn);
  EXPECT_EQ(events[10].verb, ScriptVerb::Power);
  // The ending .png is accepted in upper case too, and the name is kept as written.
  EXPECT_EQ(events[11].file, "menu.PNG");
  EXPECT_EQ(events[11].frame, 10u);
  // Two dots inside a longer name are allowed; what ScriptErrors sees refused is `..` standing as
  // a folder of its own.
  EXPECT_EQ(events[12].file, "in/a/folder..png");
}

// The pairs are written out here instead of being read from the program's own table, so a name
// tied to the wrong bit there fails here.
TEST(ScriptParse, EveryButtonNameHasItsOwnBit) {
  const struct {
    const char* name;
    uint32_t bit;
  } names[] = {
      {"A", WPAD_BUTTON_A},
      {"B", WPAD_BUTTON_B},
      {"ONE", WPAD_BUTTON_1},
      {"TWO", WPAD_BUTTON_2},
      {"PLUS", WPAD_BUTTON_PLUS},
      {"MINUS", WPAD_BUTTON_MINUS},
      {"HOME", WPAD_BUTTON_HOME},
      {"UP", WPAD_BUTTON_UP},
      {"DOWN", WPAD_BUTTON_DOWN},
      {"LEFT", WPAD_BUTTON_LEFT},
      {"RIGHT", WPAD_BUTTON_RIGHT},
      {"Z", WPAD_NUNCHUK_BUTTON_Z},
      {"C", WPAD_NUNCHUK_BUTTON_C},
      {"CL_A", WPAD_CLASSIC_BUTTON_A},
      {"CL_B", WPAD_CLASSIC_BUTTON_B},
      {"CL_X", WPAD_CLASSIC_BUTTON_X},
      {"CL_Y", WPAD_CLASSIC_BUTTON_Y},
      {"CL_PLUS", WPAD_CLASSIC_BUTTON_PLUS},
      {"CL_MINUS", WPAD_CLASSIC_BUTTON_MINUS},
      {"CL_HOME", WPAD_CLASSIC_BUTTON_HOME},
      {"CL_UP", WPAD_CLASSIC_BUTTON_UP},
      {"CL_DOWN", WPAD_CLASSIC_BUTTON_DOWN},
      {"CL_LEFT", WPAD_CLASSIC_BUTTON_LEFT},
      {"CL_RIGHT", WPAD_CLASSIC_BUTTON_RIGHT},
      {"CL_ZL", WPAD_CLASSIC_BUTTON_ZL},
      {"CL_ZR", WPAD_CLASSIC_BUTTON_ZR},
      {"CL_L", WPAD_CLASSIC_BUTTON_FULL_L},
      {"CL_R", WPAD_CLASSIC_BUTTON_FULL_R},
  };
  for (const auto& name : names) {
    EXPECT_EQ(host::input::ButtonByName(name.name), name.bit) << name.name;
  }
  EXPECT_FALSE(host::input::ButtonByName("a")) << "names are upper case";
  EXPECT_FALSE(host::input::ButtonByName("Q"));
}

// One broken script and the whole error it must give. The text is a std::string because a C string
// would end at its first NUL.
struct BadLine {
  std::string text; // may hold a NUL
  const char* message;
};

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptErrors, NameTheLineAndWhatIsWrong) {
  const auto parsed = ParseScript(GetParam().text, "script.txt");
  EXPECT_FALSE(parsed.IsValid());
  EXPECT_EQ(parsed.error, GetParam().message);
  EXPECT_TRUE(parsed.script.events.empty()) << "a broken script plays nothing";
}

// Some cases sit on an edge. The long frame number does not fit in 64 bits, `1e99` is beyond a
// float, and `nan` is refused although C's number readers accept it. The NUL case passes its
// length, 20, because the literal alone would be cut at the NUL: 7 for "1 shot ", 8 for
// ".profile", 1 for the NUL and 4 for ".png". Frames may repeat but not go back, and that error
// names both lines.
INSTANTIATE_TEST_SUITE_P(
    EachKind, ScriptErrors,
    ::testing::Values(BadLine{"0 point 1 2\n# fine\n\n7 press Q\n", "script.txt:4: unknown button 'Q'"},
                      BadLine{"x point 1 2", "script.txt:1: expected a frame number, got 'x'"},
                      BadLine{"-1 point 1 2", "script.txt:1: expected a frame number, got '-1'"},
                      BadLine{"99999999999999999999999 power",
                              "script.txt:1: expected a frame number, got '99999999999999999999999'"},
                      BadLine{"1 @5 power", "script.txt:1: remote must be @1 to @4, got '@5'"},
                      BadLine{"1 @0 power", "script.txt:1: remote must be @1 to @4, got '@0'"},
                      BadLine{"1 @ power", "script.txt:1: remote must be @1 to @4, got '@'"},
                      BadLine{"1", "script.txt:1: missing verb after the frame number"},
                      BadLine{"1 @2", "script.txt:1: missing verb after the frame number"},
                      BadLine{"1 jump", "script.txt:1: unknown verb 'jump'"},
                      BadLine{"1 point 1", "script.txt:1: 'point' takes 2 values, got 1"},
                      BadLine{"1 point 1 2 3", "script.txt:1: 'point' takes 2 values, got 3"},
                      BadLine{"1 point 1 y", "script.txt:1: expected a number, got 'y'"},
                      BadLine{"1 roll nan", "script.txt:1: expected a number, got 'nan'"},
                      BadLine{"1 roll 1e99", "script.txt:1: expected a number, got '1e99'"},
                      BadLine{"1 press", "script.txt:1: 'press' takes at least 1 name, got 0"},
                      BadLine{"1 tap A b", "script.txt:1: unknown button 'b'"},
                      BadLine{"1 connect now", "script.txt:1: 'connect' takes nothing, got 1"},
                      BadLine{"1 attach wheel", "script.txt:1: unknown attachment 'wheel' (nunchuk, classic or none)"},
                      BadLine{"1 stick 90 1.5", "script.txt:1: stick magnitude must be 0 to 1, got '1.5'"},
                      BadLine{"1 board maybe", "script.txt:1: board takes on or off, got 'maybe'"},
                      BadLine{"1 @2 board on", "script.txt:1: 'board' belongs to no remote; drop the @"},
                      BadLine{"1 shot picture.bmp",
                              "script.txt:1: a shot needs a file name ending in .png, got 'picture.bmp'"},
                      BadLine{"1 shot .png", "script.txt:1: a shot needs a file name ending in .png, got '.png'"},
                      // A script's pictures stay in the screenshot folder.
                      BadLine{"1 shot /home/someone/photo.png", "script.txt:1: a shot goes into the screenshot folder: "
                                                                "no name starting with / and no .. in it, got "
                                                                "'/home/someone/photo.png'"},
                      BadLine{"1 shot ../up.png", "script.txt:1: a shot goes into the screenshot folder: no name "
                                                  "starting with / and no .. in it, got '../up.png'"},
                      BadLine{std::string("1 shot .profile\0.png", 20), "script.txt:1: a shot's name may hold no "
                                                                        "control characters, got '.profile\\x00.png'"},
                      BadLine{"1 shot in/../../up.png", "script.txt:1: a shot goes into the screenshot folder: no name "
                                                        "starting with / and no .. in it, got 'in/../../up.png'"},
                      BadLine{"5 power\n6 power\n2 power", "script.txt:3: frame 2 is earlier than frame 6 of line 2"}));

// A byte-order mark at the start (as some editors save UTF-8) is no word of line 1;
// anywhere else it is.
TEST(ScriptParse, AByteOrderMarkAtTheStartIsSkipped) {
  // The literal is split after \xBF because a hex escape takes in every hex digit that follows;
  // unsplit, the 0 of "0 point" would become part of it.
  const auto parsed = ParseScript("\xEF\xBB\xBF"
                                  "0 point 1 2\n1 tap A\n",
                                  "bom.txt");
  ASSERT_TRUE(parsed.IsValid()) << parsed.error;
  ASSERT_EQ(parsed.script.events.size(), 2u);
  EXPECT_EQ(parsed.script.events[0].verb, ScriptVerb::Point);
  EXPECT_EQ(parsed.script.events[0].line, 1);
  const auto inside = ParseScript("0 point 1 2\n\xEF\xBB\xBF"
                                  "1 tap A\n",
                                  "bom.txt");
  EXPECT_FALSE(inside.IsValid());
  // rfind from position 0 tests for a prefix. Only the file and line are fixed here, not the
  // wording that follows.
  EXPECT_EQ(inside.error.rfind("bom.txt:2: ", 0), 0u) << inside.error;
}

// LoadScript puts the path it was given where ParseScript puts the name, so both report in the
// same form.
TEST(ScriptLoad, ReadsAFileAndNamesItInErrors) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "script_load";
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.txt").string();
  const std::string bad = (dir / "bad.txt").string();
  FILE* file = std::fopen(good.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("0 point 10 20\n2 tap B\n", file);
  std::fclose(file);
  file = std::fopen(bad.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("0 point 10 20\n\n2 tap Q\n", file);
  std::fclose(file);

  const auto loaded = host::LoadScript(good);
  ASSERT_TRUE(loaded.IsValid()) << loaded.error;
  EXPECT_EQ(loaded.script.events.size(), 2u);
  EXPECT_EQ(host::LoadScript(bad).error, bad + ":3: unknown button 'Q'");
  // The words in brackets are the system's own text for the error, so this check depends on how
  // the C library words it.
  EXPECT_EQ(host::LoadScript((dir / "missing.txt").string()).error,
            (dir / "missing.txt").string() + ": cannot read the script (No such file or directory)");
  // A folder opens, and says why at its first read.
  EXPECT_EQ(host::LoadScript(dir.string()).error, dir.string() + ": cannot read the script (Is a directory)");
}

TEST(ScriptLoad, EndlessOrHugeInputsEndWithAnErrorAndAHugeWordIsNotEchoed) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("script_limits_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string huge = (dir / "huge.txt").string();
  const std::string atLimit = (dir / "at_limit.txt").string();
  // Sparse: 50 MiB that are never read.
  FILE* file = std::fopen(huge.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  ASSERT_EQ(::truncate(huge.c_str(), off_t{50} << 20), 0);
  // Exactly the limit, all comments: a script with no events.
  file = std::fopen(atLimit.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // 1023 signs and the newline make 1024 bytes a line, so 4096 lines come to exactly 4 MiB. The
  // loop hits the limit exactly only while the limit is a multiple of 1024.
  const std::string line(1023, '#');
  for (size_t written = 0; written < host::kMaxScriptBytes; written += 1024) {
    std::fprintf(file, "%s\n", line.c_str());
  }
  std::fclose(file);
  const std::string tooLarge = ": the script is larger than 4 MiB, the most a script may be";
  // /dev/zero never ends and its file size says nothing of that, so the limit has to hold on the
  // bytes read; a check of the size alone would read on without end.
  EXPECT_EQ(host::LoadScript("/dev/zero").error, "/dev/zero" + tooLarge);
  EXPECT_EQ(host::LoadScript(huge).error, huge + tooLarge);
  const auto loaded = host::LoadScript(atLimit);
  EXPECT_TRUE(loaded.IsValid()) << loaded.error;
  EXPECT_TRUE(loaded.script.events.empty());

  // A bad word of 3 MiB, and one of unprintable bytes: the message shows 80 bytes at most.
  const std::string word(3 << 20, 'Q');
  // 3 << 20 is 3145728, the length the message gives. The word stays below the 4 MiB limit and is
  // refused as a button name, not for its size.
  const auto longWord = host::ParseScript("0 tap " + word, "s");
  EXPECT_EQ(longWord.error, "s:1: unknown button '" + word.substr(0, 80) + "' (3145728 bytes, first 80 shown)");
  // The 12 bytes are 6 for "0 tap ", then \x01, \xff and \x1b, then "[2J". The message spells the
  // unprintable ones as \xNN, so printing it cannot send a control sequence to the terminal.
  const auto binary = host::ParseScript(std::string("0 tap \x01\xff\x1b[2J", 12), "s");
  EXPECT_EQ(binary.error, "s:1: unknown button '\\x01\\xff\\x1b[2J'");
  std::filesystem::remove_all(dir);
}

// Plays a script frame by frame and returns what each frame's input held.
class ScriptPlay : public ::testing::Test {
protected:
  host::InputState input;
  // Googletest builds a new fixture for each test, so `input` starts fresh and only this
  // connection is set beforehand.
  void SetUp() override { input.remote[0].connected = true; }
};

TEST_F(ScriptPlay, EventsLandOnTheirFrameAndNotBefore) {
  host::ScriptPlayer player(ParseScript("2 point 100 50\n2 press B\n4 release B\n6 @2 connect\n").script);
  player.Apply(0, input);
  player.Apply(1, input);
  EXPECT_FLOAT_EQ(input.remote[0].x, 0.0f);
  EXPECT_EQ(input.remote[0].held, 0u);
  player.Apply(2, input);
  EXPECT_FLOAT_EQ(input.remote[0].x, 100.0f);
  EXPECT_FLOAT_EQ(input.remote[0].y, 50.0f);
  EXPECT_EQ(input.remote[0].held, WPAD_BUTTON_B);
  // A press sets the button in both fields: `held` stays until the release, while `pressed` marks
  // that it went down.
  EXPECT_EQ(input.remote[0].pressed, WPAD_BUTTON_B);
  player.Apply(3, input);
  EXPECT_EQ(input.remote[0].held, WPAD_BUTTON_B);
  player.Apply(4, input);
  EXPECT_EQ(input.remote[0].held, 0u);
  EXPECT_FALSE(input.remote[1].connected);
  // The connect of frame 6 is still to come.
  EXPECT_FALSE(player.IsFinished());
  // A frame that was never scanned is caught up at the next scan.
  player.Apply(9, input);
  // Frames 5 to 8 were never applied. Events are taken when their frame is at or before the one
  // given, so the connect of frame 6 arrives at 9.
  EXPECT_TRUE(input.remote[1].connected);
  EXPECT_TRUE(player.IsFinished());
}

TEST_F(ScriptPlay, TapIsDownForOneFrameAndAPressAfterItCountsAnew) {
  host::ScriptPlayer player(ParseScript("3 tap A\n4 press A\n").script);
  player.Apply(3, input);
  EXPECT_EQ(input.remote[0].held, WPAD_BUTTON_A);
  // Apply leaves `pressed` set for the scan to consume. Without this line the check after frame 4
  // would pass on the bit left from frame 3.
  input.remote[0].pressed = 0; // as the scan does
  // The tap's lift has to come before this frame's own events. The other way round it would take
  // away the A that `press` has just set.
  player.Apply(4, input);
  EXPECT_EQ(input.remote[0].held, WPAD_BUTTON_A);
  EXPECT_EQ(input.remote[0].pressed, WPAD_BUTTON_A) << "lifted by the tap, then pressed again";

  host::ScriptPlayer lone(ParseScript("3 @2 tap HOME\n").script);
  host::InputState other;
  lone.Apply(3, other);
  EXPECT_EQ(other.remote[1].held, WPAD_BUTTON_HOME);
  // The tap ends by frame number and not by number of calls. Lifting it at the next call would end
  // it within its own frame, and a second scan there would miss it.
  lone.Apply(3, other); // a second scan in the same frame
  EXPECT_EQ(other.remote[1].held, WPAD_BUTTON_HOME);
  lone.Apply(4, other);
  EXPECT_EQ(other.remote[1].held, 0u);
  EXPECT_TRUE(lone.IsFinished());
}

TEST_F(ScriptPlay, DisconnectDropsHeldButtonsAndPowerCounts) {
  host::ScriptPlayer player(ParseScript("0 @2 connect\n0 @2 press A\n1 @2 disconnect\n1 power\n1 power\n"
                                        "2 board on\n2 attach nunchuk\n2 stick 270 1\n2 roll 40\n")
                                .script);
  player.Apply(0, input);
  EXPECT_EQ(input.remote[1].held, WPAD_BUTTON_A);
  // Frame 1 is passed over, so this one call plays the lines of frames 1 and 2 in the order of the
  // file.
  player.Apply(2, input);
  EXPECT_FALSE(input.remote[1].connected);
  // No line releases A; the disconnect alone clears it.
  EXPECT_EQ(input.remote[1].held, 0u);
  // Presses add up instead of setting a flag: the two `power` lines of frame 1 make 2, and without
  // an @ they go to remote 1.
  EXPECT_EQ(input.remote[0].powerPresses, 2);
  EXPECT_TRUE(input.boardConnected);
  EXPECT_EQ(input.remote[0].attachment, WPAD_EXP_NUNCHUK);
  EXPECT_FLOAT_EQ(input.remote[0].stickAngle, 270.0f);
  EXPECT_FLOAT_EQ(input.remote[0].stickMagnitude, 1.0f);
  EXPECT_FLOAT_EQ(input.remote[0].roll, 40.0f);
}

// A restart at frame 10: the program before it saw every event up to frame 10.
// The restarted program finds the remotes where the script left them, but
// holding no button (as in a window: a button held across the restart, HOME
// held would restart it again and again, and a press whose release a recording
// never saw are over) and with no power press seen again; the script goes on
// after frame 10 and its shots from frame 10 on are still taken.
TEST_F(ScriptPlay, SkipToARestartKeepsStateButNoButtonsAndGoesOnAfterIt) {
  host::ScriptPlayer player(ParseScript("0 point 412 252\n2 press ONE\n3 @2 connect\n4 tap A\n9 shot old.png\n"
                                        "10 tap B\n10 press TWO\n10 power\n10 shot restart.png\n"
                                        "11 tap PLUS\n12 shot later.png\n")
                                .script);
  // Frame 10 is treated in two ways: its input lines count as already played, while its shots are
  // still owed.
  player.SkipTo(10, input);
  // A reference into `input`, so the checks after the later Apply calls see the new values.
  const host::RemoteInput& remote = input.remote[0];
  EXPECT_FLOAT_EQ(remote.x, 412.0f);
  EXPECT_FLOAT_EQ(remote.y, 252.0f);
  EXPECT_TRUE(input.remote[1].connected);
  // ONE from frame 2 and TWO from frame 10 have no release in the script, and the tap of B would
  // lift only at 11; the skip has to drop all three.
  EXPECT_EQ(remote.held, 0u) << "held across the restart";
  EXPECT_EQ(remote.pressed, 0u);
  EXPECT_EQ(remote.powerPresses, 0);
  // old.png belongs to frame 9, before the restart, and must not be taken now.
  EXPECT_EQ(player.TakeShots(10), std::vector<std::string>{"restart.png"});
  player.Apply(10, input); // the restarted program's first scan
  // Playing frame 10 a second time would press B and TWO again.
  EXPECT_EQ(remote.pressed, 0u);
  player.Apply(11, input);
  // Exactly PLUS: the buttons dropped by the skip do not come back on later frames.
  EXPECT_EQ(remote.held, static_cast<uint32_t>(WPAD_BUTTON_PLUS));
  EXPECT_EQ(remote.pressed, static_cast<uint32_t>(WPAD_BUTTON_PLUS));
  // Shots are handed out by TakeShots alone, so no Apply for frame 12 is needed first.
  EXPECT_EQ(player.TakeShots(12), std::vector<std::string>{"later.png"});

  // A restart before anything happened drops nothing.
  host::ScriptPlayer fresh(ParseScript("0 shot first.png\n1 tap A\n").script);
  host::InputState other;
  // Skipping to frame 0 keeps that frame's shot, by the same rule as at frame 10.
  fresh.SkipTo(0, other);
  EXPECT_EQ(fresh.TakeShots(0), std::vector<std::string>{"first.png"});
}

// Shots are bounded: the most a script may take parses, one more is refused at its line.
TEST(ScriptShots, AScriptTakesAtMostTheLimitOfPictures) {
  // Tries both sides of the limit, so a bound that is off by one either way fails.
  for (const size_t count : {host::kMaxShots, host::kMaxShots + 1}) {
    SCOPED_TRACE(count);
    std::string text = "0 point 1 2\n";
    for (size_t shot = 0; shot < count; ++shot) {
      // Four shots share a frame: 0 to 3 fall on frame 0, 4 to 7 on frame 1. The frames never go
      // back, so the order rule cannot be what refuses the script.
      text += std::to_string(shot / 4) + " shot s" + std::to_string(shot) + ".png\n";
    }
    const host::ParsedScript parsed = ParseScript(text, "many.txt");
    if (count <= host::kMaxShots) {
      EXPECT_TRUE(parsed.IsValid()) << parsed.error;
      EXPECT_EQ(parsed.script.events.size(), count + 1);
    } else {
      EXPECT_EQ(parsed.error, "many.txt:" + std::to_string(count + 1) + ": more than " +
                                  std::to_string(host::kMaxShots) + " shots; a script may take at most " +
                                  std::to_string(host::kMaxShots) + " pictures");
      EXPECT_TRUE(parsed.script.events.empty());
    }
  }
}

TEST(ScriptShots, AreTakenOnceAtTheirFrame) {
  host::ScriptPlayer player(ParseScript("1 shot a.png\n3 shot b.png\n3 shot c.png\n").script);
  EXPECT_TRUE(player.TakeShots(0).empty());
  EXPECT_EQ(player.TakeShots(1), std::vector<std::string>{"a.png"});
  EXPECT_TRUE(player.TakeShots(2).empty());
  EXPECT_EQ(player.TakeShots(3), (std::vector<std::string>{"b.png", "c.png"}));
  // Asking again for the same frame gives nothing, so a picture is not taken twice.
  EXPECT_TRUE(player.TakeShots(3).empty());
}

// What a recording writes replays into the same input.
TEST(ScriptRecord, ChangesReplayToTheSameInput) {
  host::InputState before;
  before.remote[0].connected = true;
  // B is held before and not after, so the recording has to contain its release as well as the new
  // presses.
  before.remote[0].held = WPAD_BUTTON_B;
  host::InputState after = before;
  after.remote[0].x = 12.5f;
  after.remote[0].y = -3.0f;
  after.remote[0].roll = 30.0f;
  after.remote[0].held = WPAD_BUTTON_A;
  // HOME is in `pressed` but not in `held`: it went down and up between the two states. Comparing
  // `held` alone would lose it.
  after.remote[0].pressed = WPAD_BUTTON_A | WPAD_BUTTON_HOME; // HOME pressed and let go: a tap
  after.remote[0].attachment = WPAD_EXP_CLASSIC;
  after.remote[0].held |= WPAD_CLASSIC_BUTTON_ZL;
  after.remote[2].connected = true;
  after.remote[2].powerPresses = 1;
  after.boardConnected = true;

  std::string text;
  // The lines come without line ends, and each needs one for ParseScript to see them apart.
  for (const std::string& line : host::DescribeInputChange(7, before, after)) {
    text += line + "\n";
  }
  const auto parsed = ParseScript(text, "recorded");
  ASSERT_TRUE(parsed.IsValid()) << parsed.error << "\n" << text;
  host::ScriptPlayer player(parsed.script);
  // The lines tell only what changed, so the replay must start from the same state as the
  // recording. From an empty state, remote 1 would never be connected.
  host::InputState replayed = before;
  player.Apply(7, replayed);
  EXPECT_FLOAT_EQ(replayed.remote[0].x, 12.5f);
  EXPECT_FLOAT_EQ(replayed.remote[0].y, -3.0f);
  EXPECT_FLOAT_EQ(replayed.remote[0].roll, 30.0f);
  EXPECT_EQ(replayed.remote[0].attachment, WPAD_EXP_CLASSIC);
  // A tap is lifted on the frame after its own, so at frame 7 the replay still holds HOME while
  // `after` does not. The mask leaves that one expected difference out.
  EXPECT_EQ(replayed.remote[0].held & ~WPAD_BUTTON_HOME, after.remote[0].held) << text;
  // This is where the tap must show: HOME counts as newly pressed, as it did when recorded.
  EXPECT_EQ(replayed.remote[0].pressed & WPAD_BUTTON_HOME, WPAD_BUTTON_HOME) << text;
  EXPECT_TRUE(replayed.remote[2].connected);
  EXPECT_EQ(replayed.remote[2].powerPresses, 1);
  EXPECT_TRUE(replayed.boardConnected);
}

} // namespace
