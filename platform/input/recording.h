// Recording the player's input as a script (--record), around any backend: a
// session played in a window replays headless to the same pictures.
#pragma once

#include "input/decorator.h"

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
  // a restart, and this one goes on after it.
  RecordingBackend(std::unique_ptr<Backend> inner, FILE* out, std::string path, unsigned seed, bool isContinued);
  ~RecordingBackend() override;
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  void PollInput(uint64_t frame) override;

private:
  void Flush();

  FILE* out_ = nullptr;
  std::string path_;
  bool hasFailed_ = false;
};

} // namespace host
