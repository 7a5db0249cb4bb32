// Input scripts: the parser, the player that turns events into remote input, and
// the recorder's description of an input change. One table of verbs and the
// name tables of input/names.h drive all three. Depends on host/remotes.h.
#include "input/script.h"

#include "host/real_stdio.h"
#include "host/remotes.h"
#include "input/names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>

namespace host {
namespace {

// What follows a verb: the parser of its arguments fills the event or says what is wrong.
using ArgumentParser = std::string (*)(const std::vector<std::string_view>& args, ScriptEvent& event);

struct VerbRule {
  std::string_view name;
  ScriptVerb verb;
  // ParseLine checks the argument count against these two bounds before it calls `parse`, so a
  // parser may index args[0] up to args[minArgs - 1] without looking at the size.
  size_t minArgs;
  size_t maxArgs; // SIZE_MAX: any number
  // When false, ParseLine refuses any @ on the line, even @1, and the event keeps remote 0.
  bool isPerRemote;
  ArgumentParser parse;
};

// The whole word must be one finite number: "1.5x" fails because parsing stops before its end, and
// "inf" or "nan" fail too. `value` is written only on success.
bool ParseFloat(std::string_view text, float& value) {
  float parsed = 0.0f;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  // This C++ library (the browser build's) reads no floating-point numbers with
  // from_chars; strtof reads the same decimal forms once the extras it would also
  // take (spaces, a plus sign, hexadecimal) are turned away.
  if (text.empty() || text.find_first_not_of("0123456789.eE-+") != std::string_view::npos || text[0] == '+') {
    return false;
  }
  // strtof needs a terminating NUL, which a view into the middle of a line does not have.
  const std::string copy(text);
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an older error would
  // otherwise be taken for this number's.
  errno = 0;
  parsed = std::strtof(copy.c_str(), &end);
  if (errno != 0 || end != copy.c_str() + copy.size() || !std::isfinite(parsed)) {
    return false;
  }
#else
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(parsed)) {
    return false;
  }
#endif
  value = parsed;
  return true;
}

std::string ParseNoArguments(const std::vector<std::string_view>&, ScriptEvent&) {
  return {};
}

std::string ParseTwoNumbers(const std::vector<std::string_view>& args, ScriptEvent& event) {
  if (!ParseFloat(args[0], event.first)) {
    return "expected a number, got " + input::QuoteWord(args[0]);
  }
  if (!ParseFloat(args[1], event.second)) {
    return "expected a number, got " + input::QuoteWord(args[1]);
  }
  return {};
}

std::string ParseRoll(const std::vector<std::string_view>& args, ScriptEvent& event) {
  return ParseFloat(args[0], event.first) ? std::string{} : "expected a number, got " + input::QuoteWord(args[0]);
}

// Only the magnitude has a range, with 0 and 1 both allowed; the angle may be any finite number. A
// NaN, which would slip through both comparisons, has already been refused by ParseFloat.
std::string ParseStick(const std::vector<std::string_view>& args, ScriptEvent& event) {
  std::string error = ParseTwoNumbers(args, event);
  if (error.empty() && (event.second < 0.0f || event.second > 1.0f)) {
    error = "stick magnitude must be 0 to 1, got " + input::QuoteWord(args[1]);
  }
  return error;
}

// The bits are ORed together, so a name given twice does no harm. The first unknown name ends the
// line with an error.
std::string ParseButtons(const std::vector<std::string_view>& args, ScriptEvent& event) {
  for (const std::string_view name : args) {
    const std::optional<uint32_t> bit = input::ButtonByName(name);
    if (!bit) {
      return "unknown button " + input::QuoteWord(name);
    }
    event.buttons |= *bit;
  }
  return {};
}

std::string ParseAttachment(const std::vector<std::string_view>& args, ScriptEvent& event) {
  const std::optional<int> attachment = input::AttachmentByName(args[0]);
  if (!attachment) {
    return "unknown attachment " + input::QuoteWord(args[0]) + " (" + input::AttachmentChoices(", ", " or ") + ")";
  }
  event.attachment = *attachment;
  return {};
}

std::string ParseBoard(const std::vector<std::string_view>& args, ScriptEvent& event) {
  if (args[0] != "on" && args[0] != "off") {
    return "board takes on or off, got " + input::QuoteWord(args[0]);
  }
  event.isOn = args[0] == "on";
  return {};
}

// The checks run in order, and the later ones rely on the length check: name.front() needs a name
// that is not empty. The ending matches in any letter case, so "a.PNG" passes, while ".png" alone
// has nothing before its ending and is refused.
std::string ParseShot(const std::vector<std::string_view>& args, ScriptEvent& event) {
  const std::string_view name = args[0];
  // A name under four characters gives an empty suffix; without the size test the subtraction
  // would wrap around.
  std::string suffix(name.size() >= 4 ? name.substr(name.size() - 4) : std::string_view{});
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.size() <= 4 || suffix != ".png") {
    return "a shot needs a file name ending in .png, got " + input::QuoteWord(name);
  }
  // A script may come from anyone (a recording sent with a report): its pictures
  // stay inside the screenshot folder.
  bool isClimbing = false;
  // Looks at each part between slashes. In "a/../b.png" the parts are "a" (0 to 1), ".." (2 to 4)
  // and "b.png", so it climbs; "a..b.png" is a single part and does not.
  for (size_t at = 0; at <= name.size();) {
    const size_t end = std::min(name.find('/', at), name.size());
    isClimbing = isClimbing || name.substr(at, end - at) == "..";
    at = end + 1;
  }
  // A control byte (a NUL above all, which would end the name the file system
  // sees before its checked ".png") names no picture.
  const bool hasControlByte =
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  if (hasControlByte) {
    return "a shot's name may hold no control characters, got " + input::QuoteWord(name);
  }
  if (name.front() == '/' || isClimbing) {
    return "a shot goes into the screenshot folder: no name starting with / and no .. in it, got " +
           input::QuoteWord(name);
  }
  event.file = std::string(name);
  return {};
}

// ScriptVerbs returns the names in this order. A new verb needs a row here, a larger array size, a
// value in ScriptVerb and a case in ApplyEvent.
constexpr std::array<VerbRule, 12> kVerbs{{
    {"point", ScriptVerb::Point, 2, 2, true, ParseTwoNumbers},
    {"roll", ScriptVerb::Roll, 1, 1, true, ParseRoll},
    {"press", ScriptVerb::Press, 1, SIZE_MAX, true, ParseButtons},
    {"release", ScriptVerb::Release, 1, SIZE_MAX, true, ParseButtons},
    {"tap", ScriptVerb::Tap, 1, SIZE_MAX, true, ParseButtons},
    {"attach", ScriptVerb::Attach, 1, 1, true, ParseAttachment},
    {"stick", ScriptVerb::Stick, 2, 2, true, ParseStick},
    {"connect", ScriptVerb::Connect, 0, 0, true, ParseNoArguments},
    {"disconnect", ScriptVerb::Disconnect, 0, 0, true, ParseNoArguments},
    {"board", ScriptVerb::Board, 1, 1, false, ParseBoard},
    {"power", ScriptVerb::Power, 0, 0, true, ParseNoArguments},
    {"shot", ScriptVerb::Shot, 1, 1, false, ParseShot},
}};

// Gives maxArgs as the exact count wanted, which holds while each row of kVerbs has either equal
// bounds or no upper one. A stick with one argument reads "takes 2 values, got 1".
std::string CountMessage(const VerbRule& rule, size_t given) {
  std::string wanted;
  if (rule.maxArgs == SIZE_MAX) {
    wanted = "at least " + std::to_string(rule.minArgs) + " name" + (rule.minArgs == 1 ? "" : "s");
  } else if (rule.maxArgs == 0) {
    wanted = "nothing";
  } else {
    wanted = std::to_string(rule.maxArgs) + " value" + (rule.maxArgs == 1 ? "" : "s");
  }
  return input::QuoteWord(rule.name) + " takes " + wanted + ", got " + std::to_string(given);
}

// The words are views into `line`, so they last only as long as the text behind it. A carriage
// return counts as a blank, which lets files with CRLF line ends parse like the others.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
      ++at;
    }
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
      ++at;
    }
    // Blanks at the end of the line leave `start` at its end; this keeps them from adding an empty
    // word.
    if (at > start) {
      words.push_back(line.substr(start, at - start));
    }
  }
  return words;
}

// Parses one line's words into `event`; the message of what is wrong, or empty.
std::string ParseLine(const std::vector<std::string_view>& words, ScriptEvent& event) {
  // `words` must hold at least one word; ParseScript skips empty lines before it calls. `at` walks
  // along the words: in "12 @2 press A B" the frame is word 0, the remote 1, the verb 2, and the
  // arguments start at 3.
  size_t at = 0;
  const std::string_view frame = words[at++];
  // `event.frame` is unsigned, so from_chars refuses a minus sign; comparing `end` refuses digits
  // with something after them, such as "12x".
  const auto [end, error] = std::from_chars(frame.data(), frame.data() + frame.size(), event.frame);
  if (error != std::errc{} || end != frame.data() + frame.size()) {
    return "expected a frame number, got " + input::QuoteWord(frame);
  }
  bool hasRemote = false;
  if (at < words.size() && words[at].starts_with('@')) {
    const std::string_view remote = words[at++];
    int number = 0;
    // Skips the @. A lone "@" leaves an empty range, which from_chars reports as an error.
    const auto [remoteEnd, remoteError] = std::from_chars(remote.data() + 1, remote.data() + remote.size(), number);
    if (remoteError != std::errc{} || remoteEnd != remote.data() + remote.size() || number < 1 || number > kRemotes) {
      return "remote must be @1 to @4, got " + input::QuoteWord(remote);
    }
    // Scripts count remotes from 1, the input arrays from 0: @3 becomes index 2.
    event.remote = number - 1;
    hasRemote = true;
  }
  if (at == words.size()) {
    return "missing verb after the frame number";
  }
  const std::string_view verb = words[at++];
  const auto rule = std::find_if(kVerbs.begin(), kVerbs.end(), [&](const VerbRule& r) { return r.name == verb; });
  if (rule == kVerbs.end()) {
    return "unknown verb " + input::QuoteWord(verb);
  }
  if (hasRemote && !rule->isPerRemote) {
    return input::QuoteWord(verb) + " belongs to no remote; drop the @";
  }
  const std::vector<std::string_view> args(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
  if (args.size() < rule->minArgs || args.size() > rule->maxArgs) {
    return CountMessage(*rule, args.size());
  }
  event.verb = rule->verb;
  return rule->parse(args, event);
}

// Changes only what the event names; the rest of the state stays as live input or earlier events
// left it. Lifting a tap's buttons again is left to ScriptPlayer::Apply.
void ApplyEvent(const ScriptEvent& event, InputState& input) {
  RemoteInput& remote = input.remote[event.remote];
  switch (event.verb) {
  case ScriptVerb::Point:
    remote.x = event.first;
    remote.y = event.second;
    break;
  case ScriptVerb::Roll:
    remote.roll = event.first;
    break;
  case ScriptVerb::Press:
  case ScriptVerb::Tap:
    // Must come before `held` is updated, since `pressed` takes only buttons that were up. With A
    // already held, "press A B" adds B alone to `pressed`.
    remote.pressed |= event.buttons & ~remote.held;
    remote.held |= event.buttons;
    break;
  case ScriptVerb::Release:
    remote.held &= ~event.buttons;
    break;
  case ScriptVerb::Attach:
    remote.attachment = event.attachment;
    break;
  case ScriptVerb::Stick:
    remote.stickAngle = event.first;
    remote.stickMagnitude = event.second;
    break;
  case ScriptVerb::Connect:
    remote.connected = true;
    break;
  case ScriptVerb::Disconnect:
    // A remote that comes back has nothing held from before.
    remote.connected = false;
    remote.held = 0;
    remote.pressed = 0;
    break;
  case ScriptVerb::Board:
    input.boardConnected = event.isOn;
    break;
  case ScriptVerb::Power:
    // A count and not a flag, so that two power lines at one frame stay two presses.
    ++remote.powerPresses;
    break;
  // Shots change no input; TakeShots finds them with a cursor of its own.
  case ScriptVerb::Shot:
    break;
  }
}

// Nine significant digits bring every float back exactly, so a recording
// replays to the same pictures.
std::string FormatNumber(float value) {
  // Nine digits with sign, point and exponent, as in "-1.23456789e-38", take 15 characters, well
  // within the buffer.
  char text[32] = {};
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

} // namespace

std::vector<std::string_view> ScriptVerbs() {
  std::vector<std::string_view> verbs;
  for (const VerbRule& rule : kVerbs) {
    verbs.push_back(rule.name);
  }
  return verbs;
}

ParsedScript ParseScript(std::string_view text, std::string_view name) {
  ParsedScript result;
  result.script.name = std::string(name);
  // No line that makes an event is shorter than "0 tap A\n": room for the most
  // events the text can hold, so the list never moves while it grows (pages
  // that no event reaches are never touched).
  constexpr size_t kShortestEventLine = 8;
  result.script.events.reserve(text.size() / kShortestEventLine + 1);
  // Counts blank and comment lines too, so that messages give the line an editor shows.
  int lineNumber = 0;
  uint64_t lastFrame = 0;
  int lastFrameLine = 0;
  size_t shots = 0;
  // Some editors begin a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    ++lineNumber;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The last line may lack its newline; the text is then used up and the loop ends.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Cut before the words are split, so a # ends the line wherever it stands, even inside a
    // shot's file name.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) {
      continue;
    }
    ScriptEvent event;
    event.line = lineNumber;
    std::string error = ParseLine(words, event);
    // The count goes up only for shot lines that parsed: the 1000th shot passes and the 1001st is
    // refused.
    if (error.empty() && event.verb == ScriptVerb::Shot && ++shots > kMaxShots) {
      error = "more than " + std::to_string(kMaxShots) + " shots; a script may take at most " +
              std::to_string(kMaxShots) + " pictures";
    }
    // `lastFrameLine` is 0 until a first event is accepted, so that one may have any frame. Equal
    // frames are allowed and play in line order; Apply, SetUpTo and TakeShots all stop at the
    // first later frame and depend on this order.
    if (error.empty() && lastFrameLine != 0 && event.frame < lastFrame) {
      error = "frame " + std::to_string(event.frame) + " is earlier than frame " + std::to_string(lastFrame) +
              " of line " + std::to_string(lastFrameLine);
    }
    if (!error.empty()) {
      result.error = std::string(name) + ":" + std::to_string(lineNumber) + ": " + error;
      // A failed parse hands back no events, not the ones read before the bad line.
      result.script.events.clear();
      return result;
    }
    lastFrame = event.frame;
    lastFrameLine = lineNumber;
    result.script.events.push_back(std::move(event));
  }
  return result;
}

ParsedScript LoadScript(const std::string& path, std::string* keptText) {
  ParsedScript result;
  // The unwrapped fopen: the wrapped one would look for an absolute path inside the card folder
  // once the card is mounted.
  FILE* file = __real_fopen(path.c_str(), "rb");
  if (file == nullptr) {
    result.error = path + ": cannot read the script (" + std::strerror(errno) + ")";
    return result;
  }
  const std::string tooLarge =
      path + ": the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB, the most a script may be";
  // Zeroed, so that if fstat fails the file counts as not regular here and at the reserve below,
  // and is simply read up to the limit.
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) > kMaxScriptBytes) {
    std::fclose(file);
    result.error = tooLarge;
    return result;
  }
  // Pipes and devices tell no size: read one byte past the limit at most.
  std::string text;
  if (S_ISREG(info.st_mode)) {
    text.reserve(static_cast<size_t>(info.st_size) + 1);
  }
  char buffer[65536] = {};
  size_t got = 0;
  // The loop test keeps the size at or below the limit, so the subtraction cannot wrap. Reading
  // stops at 4194305 bytes at the latest, and that one extra byte tells a file that is too large
  // from one of exactly 4 MiB.
  while (text.size() <= kMaxScriptBytes &&
         (got = std::fread(buffer, 1, std::min(sizeof buffer, kMaxScriptBytes + 1 - text.size()), file)) > 0) {
    text.append(buffer, got);
  }
  const bool isBroken = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int readError = errno;
  std::fclose(file);
  if (isBroken) {
    // A folder opens, and fails at the first read.
    result.error = path + ": cannot read the script (" + std::strerror(readError) + ")";
    return result;
  }
  if (text.size() > kMaxScriptBytes) {
    result.error = tooLarge;
    return result;
  }
  result = ParseScript(text, path);
  // The text may be moved away now: the events hold their own strings and no views into it.
  if (keptText != nullptr && result.IsValid()) {
    *keptText = std::move(text);
  }
  return result;
}

ScriptPlayer::ScriptPlayer(Script script) : script_(std::move(script)) {}

// Call it with frames that do not go backwards. After tap A at frame 5, Apply(5) holds A and
// Apply(6) lifts it, then a tap at 6 can press it afresh. If frames were skipped and Apply(10) is
// the first to see that tap, A still stays held until the next call, because releases are handled
// before events.
void ScriptPlayer::Apply(uint64_t frame, InputState& input) {
  // Taps of earlier frames come up before this frame's events, which may press again.
  std::erase_if(releases_, [&](const PendingRelease& release) {
    if (release.frame > frame) {
      return false;
    }
    input.remote[release.remote].held &= ~release.buttons;
    return true;
  });
  for (; next_ < script_.events.size() && script_.events[next_].frame <= frame; ++next_) {
    const ScriptEvent& event = script_.events[next_];
    ApplyEvent(event, input);
    if (event.verb == ScriptVerb::Tap) {
      releases_.push_back({event.frame + 1, event.remote, event.buttons});
    }
  }
}

void ScriptPlayer::SkipTo(uint64_t frame, InputState& input) {
  Apply(frame, input);
  // A release left over would lift a button the player holds in the new run, and would keep
  // IsFinished false for a script that is over.
  releases_.clear();
  // Nothing is held in the new program, as in a window, where the player's held
  // buttons are let go of with the old one. A recording (which cannot tell a tap
  // from a press before it sees the release) then replays the same: either way
  // its press at the restart's frame is over.
  for (RemoteInput& remote : input.remote) {
    remote.held = 0;
    remote.pressed = 0;
    remote.powerPresses = 0;
  }
  // The shot of `frame` itself is still to be taken, as that frame is made again: a restart at 7
  // drops shots up to 6. At 0 the subtraction would wrap and drop every shot.
  if (frame > 0) {
    TakeShots(frame - 1);
  }
}

// Scans from the first event and moves no cursor, so it can be asked at any time, also after
// SkipTo.
ScriptPlayer::SetSettings ScriptPlayer::SetUpTo(uint64_t frame, int remote) const {
  SetSettings set;
  for (const ScriptEvent& event : script_.events) {
    if (event.frame > frame) {
      break;
    }
    if (event.remote != remote) {
      continue;
    }
    set.pointer = set.pointer || event.verb == ScriptVerb::Point;
    set.roll = set.roll || event.verb == ScriptVerb::Roll;
    set.stick = set.stick || event.verb == ScriptVerb::Stick;
    set.attachment = set.attachment || event.verb == ScriptVerb::Attach;
  }
  return set;
}

// `nextShot_` moves apart from `next_` because Apply passes a frame's events when input is polled,
// before the picture exists. Each shot is handed out once.
std::vector<std::string> ScriptPlayer::TakeShots(uint64_t frame) {
  std::vector<std::string> shots;
  for (; nextShot_ < script_.events.size() && script_.events[nextShot_].frame <= frame; ++nextShot_) {
    if (script_.events[nextShot_].verb == ScriptVerb::Shot) {
      shots.push_back(script_.events[nextShot_].file);
    }
  }
  return shots;
}

// A tap on the last line keeps the script running until a later Apply has lifted its buttons.
bool ScriptPlayer::IsFinished() const {
  return next_ >= script_.events.size() && releases_.empty();
}

std::vector<std::string> DescribeInputChange(uint64_t frame, const InputState& before, const InputState& after) {
  std::vector<std::string> lines;
  const std::string at = std::to_string(frame);
  for (int chan = 0; chan < kRemotes; ++chan) {
    const RemoteInput& was = before.remote[chan];
    const RemoteInput& is = after.remote[chan];
    // Remote 1 is the parser's default and gets no @: at frame 12 a line begins "12 " for index 0
    // and "12 @2 " for index 1.
    const std::string head = at + (chan == 0 ? std::string{} : " @" + std::to_string(chan + 1)) + " ";
    if (was.connected != is.connected) {
      lines.push_back(head + (is.connected ? "connect" : "disconnect"));
    }
    if (was.attachment != is.attachment) {
      if (const std::string_view name = input::AttachmentNameOf(is.attachment); !name.empty()) {
        lines.push_back(head + "attach " + std::string(name));
      }
    }
    if (was.x != is.x || was.y != is.y) {
      lines.push_back(head + "point " + FormatNumber(is.x) + " " + FormatNumber(is.y));
    }
    if (was.roll != is.roll) {
      lines.push_back(head + "roll " + FormatNumber(is.roll));
    }
    if (was.stickAngle != is.stickAngle || was.stickMagnitude != is.stickMagnitude) {
      lines.push_back(head + "stick " + FormatNumber(is.stickAngle) + " " + FormatNumber(is.stickMagnitude));
    }
    // A button pressed and let go again between two looks is a tap.
    const uint32_t tapped = is.pressed & ~is.held & ~was.held;
    // Going from A held to B held gives a release of A and a press of B; a button held in both
    // states gives neither.
    const uint32_t released = was.held & ~is.held;
    const uint32_t pressed = is.held & ~was.held;
    if (released != 0) {
      lines.push_back(head + "release" + input::ButtonNamesOf(released, is.attachment));
    }
    if (pressed != 0) {
      lines.push_back(head + "press" + input::ButtonNamesOf(pressed, is.attachment));
    }
    if (tapped != 0) {
      lines.push_back(head + "tap" + input::ButtonNamesOf(tapped, is.attachment));
    }
    // One line for each press since `before`: from 1 to 3 writes two. A count that went down, as
    // after a reset to 0, writes none.
    for (int press = was.powerPresses; press < is.powerPresses; ++press) {
      lines.push_back(head + "power");
    }
  }
  if (before.boardConnected != after.boardConnected) {
    lines.push_back(at + " board " + (after.boardConnected ? "on" : "off"));
  }
  return lines;
}

} // namespace host
