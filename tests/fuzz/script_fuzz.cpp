// Fuzz target: input scripts. Any text either parses into events that keep
// the format's promises or gives one short printable message naming a line;
// playing a parsed script into the remotes never goes out of range.
#include "host/remotes.h"
#include "input/script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::ParsedScript parsed = host::ParseScript(text, "fuzz");
  if (!parsed.IsValid()) {
    if (parsed.error.rfind("fuzz:", 0) != 0) {
      std::abort(); // every message names the script and its line
    }
    // However long or binary the input, the message is a short line of text:
    // a quoted word shows at most 80 bytes, each at most as \xNN.
    constexpr size_t kLongestMessage = 600;
    if (parsed.error.size() > kLongestMessage) {
      std::abort();
    }
    for (const char c : parsed.error) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        std::abort();
      }
    }
    return 0;
  }
  uint64_t lastFrame = 0;
  for (const host::ScriptEvent& e : parsed.script.events) {
    if (e.frame < lastFrame || e.remote < 0 || e.remote >= host::kRemotes || e.line < 1) {
      std::abort();
    }
    lastFrame = e.frame;
  }
  host::InputState input;
  host::ScriptPlayer player(parsed.script);
  for (uint64_t frame = 0; frame <= lastFrame + 1 && frame < 64; ++frame) {
    player.Apply(frame, input);
    (void)player.TakeShots(frame);
  }
  return 0;
}
