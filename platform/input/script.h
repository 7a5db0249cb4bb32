// Input scripts: remote input written down as one event a line, played back by
// the headless backend (and recorded by the window backend).
//
//   FRAME [@REMOTE] VERB ARGS...      # a comment runs to the end of the line
//
// FRAME is the number of the frame whose remote scan first sees the event (0 is
// the first frame the game draws); frames never go backwards from one line to the
// next. REMOTE is 1 to 4 (default 1). Verbs: point X Y, roll DEG, press NAME...,
// release NAME..., tap NAME... (down at FRAME, up at FRAME+1), attach
// nunchuk|classic|none, stick ANG MAG (MAG 0 to 1), connect, disconnect,
// board on|off, power, shot FILE.png. `board` and `shot` belong to no remote.
// Button and attachment names are those of input/names.h ("A", "CL_ZL",
// "nunchuk" ...); an attachment's buttons count only while that attachment is on
// the remote.
//
// Depends on host/remotes.h for the input state it changes. No I/O besides LoadScript.
#pragma once

#include "host/remotes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class ScriptVerb { Point, Roll, Press, Release, Tap, Attach, Stick, Connect, Disconnect, Board, Power, Shot };

struct ScriptEvent {
  uint64_t frame = 0;
  int remote = 0; // 0 to 3 (remote 1 is 0)
  ScriptVerb verb = ScriptVerb::Point;
  float first = 0.0f, second = 0.0f; // point X Y, roll DEG, stick ANG MAG
  uint32_t buttons = 0;              // press, release, tap
  int attachment = 0;                // attach: WPAD_EXP_*
  bool isOn = false;                 // board
  std::string file;                  // shot
  int line = 0;                      // where it was written
};

struct Script {
  std::string name;                // for messages: the file name or what the caller gave
  std::vector<ScriptEvent> events; // in line order, frames non-decreasing
};

// A parse either gives a script or one message "NAME:LINE: what is wrong".
struct ParsedScript {
  Script script;
  std::string error;
  bool IsValid() const { return error.empty(); }
};

// Parses the whole text; stops at the first malformed line.
ParsedScript ParseScript(std::string_view text, std::string_view name = "script");
// The most a script file may hold. Parsed, it takes about ten times that in
// memory at worst, so an endless input (a device, a pipe) ends with an error
// after reading this much, and a larger file is refused before any of it is read.
constexpr size_t kMaxScriptBytes = size_t{4} << 20;

// The most `shot` lines a script may hold: each is a picture encoded and written
// (about a few hundredths of a second and up to a few hundred KB each), so a
// script of nothing but shots would otherwise cost an hour of work and gigabytes.
// A script with more is refused, naming the first line past the limit.
constexpr size_t kMaxShots = 1000;

// The verbs a script line may use, in the order the help lists them.
std::vector<std::string_view> ScriptVerbs();

// Reads and parses a file; an unreadable or too large file is an error naming it.
// With `keptText`, a valid script's text is kept there too (a pipe cannot be read twice).
ParsedScript LoadScript(const std::string& path, std::string* keptText = nullptr);

// Plays a script into an input state. Apply(frame) carries out, in line order,
// every event whose frame is at most `frame` and not yet applied, after first
// lifting the buttons of taps made in earlier frames. Shots are not input: the
// caller collects them with TakeShots.
class ScriptPlayer {
public:
  ScriptPlayer() = default;
  explicit ScriptPlayer(Script script);
  void Apply(uint64_t frame, InputState& input);
  // Catches up with a run that a restart broke off while it made frame `frame`:
  // the events of frames up to `frame` (the program before the restart saw them)
  // leave the remotes where they put them (pointer, roll, stick, attachment,
  // connection), with no button held and no power press left over; shots of frames
  // before `frame` are dropped. Playing goes on with the events after `frame`.
  void SkipTo(uint64_t frame, InputState& input);
  // Which settings of remote `remote` the events of frames up to `frame` set.
  struct SetSettings {
    bool pointer = false, roll = false, stick = false, attachment = false;
  };
  SetSettings SetUpTo(uint64_t frame, int remote) const;
  // File names of the shots of frames up to `frame` not yet taken.
  std::vector<std::string> TakeShots(uint64_t frame);
  bool IsFinished() const;

private:
  Script script_;
  size_t next_ = 0;     // first event not applied
  size_t nextShot_ = 0; // first shot event not taken
  struct PendingRelease {
    uint64_t frame = 0;
    int remote = 0;
    uint32_t buttons = 0;
  };
  std::vector<PendingRelease> releases_;
};

// Writes the script lines that turn `before` into `after` at `frame` (pointer,
// roll, buttons, attachment, stick, connection, board, power presses), for
// recording live input as a script that replays it.
std::vector<std::string> DescribeInputChange(uint64_t frame, const InputState& before, const InputState& after);

} // namespace host
