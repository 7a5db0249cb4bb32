// The host's command line: one table of options, each with its parser, and the
// --help text. No side effects: parsing only fills HostOptions.
#include "entry/entry.h"

#include "input/names.h"
#ifdef PLINKHAVEN_HAS_WINDOW
#include "input/input_map.h"
#endif

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace host {
namespace {

// Fills one option from its value (empty for switches); the message of what is wrong, or empty.
using OptionParser = std::string (*)(std::string_view value, HostOptions& options);

// One row serves both the parser and the help text. Whether valueName is empty decides if
// ParseHostOptions hands parse a value and if HostUsage prints a placeholder after the name.
struct OptionRule {
  std::string_view name;
  std::string_view valueName; // empty: a switch without value
  std::string help;
  OptionParser parse;
  std::string_view shortName = {}; // "-h" beside "--help"
};

// Refuses only an empty value, as from --sd= or an empty argument. Whether the folder exists is
// not looked at here.
std::string NeedsFolder(std::string_view value, std::string& into) {
  if (value.empty()) {
    return "needs a folder";
  }
  into = std::string(value);
  return {};
}

// Shared by the help row and the error message of --scale, so both follow kMaxScale.
std::string ScaleRange() {
  return "1 to " + std::to_string(kMaxScale);
}

std::string AttachmentChoices() {
  return input::AttachmentChoices(", ", " or ");
}

// Row order is the order in --help. The array size must match the rows: with too few, the leftover
// rows have an empty name, which an empty argument would match, and a null parse.
const std::array<OptionRule, 15> kOptions{{
    {"--sd", "DIR", "folder that stands in for the SD card (default: per-user folder)",
     [](std::string_view v, HostOptions& o) { return NeedsFolder(v, o.sdFolder); }},
    {"--headless", "", "run without a window: no pacing, input from --script",
     [](std::string_view, HostOptions& o) {
       o.isHeadless = true;
       return std::string{};
     }},
    {"--script", "FILE", "play the input script FILE",
     [](std::string_view v, HostOptions& o) {
       // A missing value is caught in ParseHostOptions before this runs; this catches the explicit
       // empty one, as in --script=.
       if (v.empty()) {
         return std::string("needs a file");
       }
       o.scriptFile = std::string(v);
       return std::string{};
     }},
    {"--frames", "N", "end (status 0) once N frames are presented",
     [](std::string_view v, HostOptions& o) {
       // ParseWhole stores the number before the range is tested, so a refused 0 still ends up in
       // o.frames. Options are meaningful only when the result is valid.
       return ParseWhole(v, o.frames) && o.frames > 0 ? std::string{}
                                                      : "needs a whole number above 0, got " + input::QuoteWord(v);
     }},
    {"--seed", "N", "seed the game's random numbers with N instead of the clock",
     [](std::string_view v, HostOptions& o) {
       // The type of this local sets the accepted range: from_chars takes no minus sign for an
       // unsigned type and reports overflow. o.seed is written only after success, so a bad value
       // leaves it as it was.
       unsigned seed = 0;
       if (!ParseWhole(v, seed)) {
         return "needs a whole number from 0 to " + std::to_string(std::numeric_limits<unsigned>::max()) + ", got " +
                input::QuoteWord(v);
       }
       o.seed = seed;
       return std::string{};
     }},
    {"--screenshot-dir", "DIR", "where screenshots go (default: Pictures for F12, here for script shots)",
     [](std::string_view v, HostOptions& o) { return NeedsFolder(v, o.screenshotDir); }},
    {"--record", "FILE", "write the input of this run to FILE as a script",
     [](std::string_view v, HostOptions& o) {
       if (v.empty()) {
         return std::string("needs a file");
       }
       o.recordFile = std::string(v);
       return std::string{};
     }},
    {"--scale", "N",
     "window size as N times 640 x 480 (" + ScaleRange() + "; default and at most: what fits the screen)",
     [](std::string_view v, HostOptions& o) {
       return ParseWhole(v, o.scale) && o.scale >= 1 && o.scale <= kMaxScale
                  ? std::string{}
                  : "needs a whole number from " + ScaleRange() + ", got " + input::QuoteWord(v);
     }},
    {"--fullscreen", "", "fill the screen at the desktop's resolution (F11 switches)",
     [](std::string_view, HostOptions& o) {
       o.isFullscreen = true;
       return std::string{};
     }},
    {"--attachment", "KIND", "remote 1's attachment at start: " + AttachmentChoices(),
     [](std::string_view v, HostOptions& o) {
       // The lookup result is stored first and then tested, so an unknown name overwrites an
       // attachment given earlier.
       o.attachment = input::AttachmentByName(v);
       return o.attachment ? std::string{} : "needs " + AttachmentChoices() + ", got " + input::QuoteWord(v);
     }},
    {"--mute", "", "start with the sound off (M toggles it in the window)",
     [](std::string_view, HostOptions& o) {
       o.isMuted = true;
       return std::string{};
     }},
    {"--volume", "N", "sound volume from 0 to 100 (default 80)",
     [](std::string_view v, HostOptions& o) {
       return ParseWhole(v, o.volume) && o.volume >= 0 && o.volume <= 100
                  ? std::string{}
                  : "needs a whole number from 0 to 100, got " + input::QuoteWord(v);
     }},
    {"--sound-log", "FILE", "write one line FRAME NAME per sound played to FILE (also headless)",
     [](std::string_view v, HostOptions& o) {
       if (v.empty()) {
         return std::string("needs a file");
       }
       o.soundLogFile = std::string(v);
       return std::string{};
     }},
    {"--help", "", "show this text",
     [](std::string_view, HostOptions& o) {
       // Only sets a flag; parsing goes on, so a bad option after --help still yields an error.
       o.wantsHelp = true;
       return std::string{};
     },
     "-h"},
    {"--version", "", "show the version",
     [](std::string_view, HostOptions& o) {
       o.wantsVersion = true;
       return std::string{};
     },
     "-V"},
}};

} // namespace

// Reads left to right and stops at the first error, keeping what was already filled in. A repeated
// option overwrites the earlier one: --seed 5 --seed=7 leaves 7.
ParsedOptions ParseHostOptions(int argc, const char* const* argv) {
  ParsedOptions result;
  for (int at = 1; at < argc; ++at) {
    // A null entry is read as an empty word, which matches no row and is reported as an unknown
    // option.
    std::string_view word = argv[at] != nullptr ? argv[at] : "";
    std::string_view value;
    bool hasInlineValue = false;
    // Splits at the first equals sign only, so --sd=a=b gives the value a=b. Short names are not
    // split: -h=1 stays one word and is unknown.
    if (const size_t equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
      value = word.substr(equals + 1);
      word = word.substr(0, equals);
      hasInlineValue = true;
    }
    const auto rule = std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionRule& r) {
      // Without the test for an empty shortName, an empty argument would match the first row that
      // has no short name.
      return r.name == word || (!r.shortName.empty() && r.shortName == word);
    });
    if (rule == kOptions.end()) {
      result.error = "unknown option " + input::QuoteWord(word) + " (see --help)";
      return result;
    }
    const bool takesValue = !rule->valueName.empty();
    // Tests the flag rather than the value, so --mute= is refused too.
    if (!takesValue && hasInlineValue) {
      result.error = std::string(word) + " takes no value";
      return result;
    }
    // The next argument is taken whatever it looks like: --script --mute plays a file named
    // --mute. As the last word, --volume gives "--volume needs N".
    if (takesValue && !hasInlineValue) {
      if (at + 1 >= argc || argv[at + 1] == nullptr) {
        result.error = std::string(word) + " needs " + std::string(rule->valueName);
        return result;
      }
      // Advancing at here keeps the loop from reading the value as an option.
      value = argv[++at];
    }
    if (std::string error = rule->parse(value, result.options); !error.empty()) {
      result.error = std::string(word) + " " + error;
      return result;
    }
  }
  return result;
}

std::string HostUsage() {
  std::string text = "Usage: plinkhaven [OPTION]...\n"
                     "Plinkhaven, a target-shooting game for a pointer and buttons.\n\nOptions:\n";
  for (const OptionRule& rule : kOptions) {
    std::string left = "  ";
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about " " + std::string at -O3.
    if (!rule.shortName.empty()) {
      left += rule.shortName;
      left += ", ";
    }
    left += rule.name;
    if (!rule.valueName.empty()) {
      left += ' ';
      left += rule.valueName;
    }
    // Pads the left column to 24 characters but keeps at least two spaces before the help. "
    // --screenshot-dir DIR" is 22 long and just fits; a longer entry pushes its own help to the
    // right.
    left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
    text += left + rule.help + "\n";
  }
#ifdef PLINKHAVEN_HAS_WINDOW
  text += '\n';
  text += input::ControlsHelp();
#endif
  // The verbs and their arguments are spelled out by hand here, so a change to the script language
  // needs a change to this text; attachment and button names come from the input functions.
  text += "\nInput script (--script): one event a line, FRAME [@REMOTE] VERB ARGS..., # comments.\n"
          "Events of frame N are seen by the remote scan at the top of frame N; frames never go back.\n"
          "REMOTE is 1 to 4 (default 1). Verbs: point X Y, roll DEG, press NAME..., release NAME...,\n"
          "tap NAME..., attach ";
  text += input::AttachmentChoices("|", "|");
  text += ", stick ANG MAG, connect, disconnect,\n"
          "board on|off, power, shot FILE.png.\n";
  text += "Buttons: " + input::ButtonNamesOn(WPAD_EXP_NONE);
  text += ", Nunchuk " + input::ButtonNamesOn(WPAD_EXP_NUNCHUK);
  text += ", Classic Controller\n" + input::ButtonNamesOn(WPAD_EXP_CLASSIC) + ".\n";
  text += "Example:\n  0 point 320 240\n  10 tap B\n  20 shot menu.png\n";
  return text;
}

} // namespace host
