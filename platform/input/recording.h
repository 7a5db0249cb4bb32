// Recording the player's input as a script (--record), around any backend: a
// session played in a window replays headless to the same pictures.
#pragma once

#include "input/decorator.h"
#include "input/script.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace host {

// Opens the recording's file: never blocking (a FIFO nobody reads is an error
// now, not a hang), only a regular file or a pipe or terminal already open for
// reading at the other end, and closed when a Reset starts the program anew (the
// new one opens it again). Null, with the message, when it cannot be used.
FILE* OpenRecording(const std::string& path, bool isContinued, std::string& error);

// Writes every input change that reaches the game as script lines, around another backend.
class RecordingBackend final : public BackendDecorator {
public:
  // Takes `out`. `isContinued`: the file holds the recording of the run before
  // a restart, and this one goes on after it. The recording stops (said once)
  // before it grows past `limit` bytes, by default the most a script may hold,
  // so that whatever it holds replays.
  RecordingBackend(std::unique_ptr<Backend> inner, FILE* out, std::string path, unsigned seed, bool isContinued,
                   size_t limit = kMaxScriptBytes);
  ~RecordingBackend() override;
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  void PollInput(uint64_t frame) override;

private:
  void Flush();

  FILE* out_ = nullptr;
  std::string path_;
  size_t limit_ = 0;
  size_t written_ = 0; // what the file holds, with the runs before a restart
  bool hasFailed_ = false;
};

} // namespace host
