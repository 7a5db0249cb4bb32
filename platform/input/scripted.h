// A script played over a window's live input (a demo in a window), and a
// script carried across a Reset when it cannot be read again.
#pragma once

#include "host/screenshot.h"
#include "input/decorator.h"
#include "input/script.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace host {

// The script's events come after the player's own, and its shots are saved
// as the headless backend saves them.
class ScriptedBackend final : public BackendDecorator {
public:
  ScriptedBackend(std::unique_ptr<Backend> inner, Script script, std::string screenshotDir,
                  std::optional<uint64_t> restartFrame);
  void PollInput(uint64_t frame) override;
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override;

  const ShotSaver& Shots() const { return shots_; }

private:
  ScriptPlayer player_;
  ShotSaver shots_;
  // After a restart into a script with events still to come: remote 1 as the
  // script left it, and which of its settings the script set. The live input's
  // first scan writes its own pointer, roll, stick and attachment over them (at
  // the start of a run the script's first events come after it); they are put
  // back once.
  struct Kept {
    RemoteInput remote;
    ScriptPlayer::SetSettings set;
  };
  std::optional<Kept> kept_;
};

// A script that came from a pipe (or anything else that cannot be read again)
// is handed to the program a Reset starts: its text is kept in a memory file
// left open across the restart, which the new program reads instead. It skips
// what was played, as it would in the script's own file.
void HandOverScript(const std::string& path, const std::string& text);
// The handed-over script of a restarted program (as a path it can open), or empty.
std::string TakeHandedScript(bool isRestart);

} // namespace host
