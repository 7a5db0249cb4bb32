/*
 * Writes the player's input as script lines, frame by frame, while the game runs. OpenRecording
 * opens and checks the target, and the backend then owns the stream and closes it when destroyed.
 * Each poll compares the input before and after the inner backend's poll, and only a difference is
 * written, flushed at once so that little is lost if the program dies. After hasFailed_ is set, by
 * the size limit or a write error, polling goes on but adds nothing to the recording.
 */
#include "input/recording.h"

#include "host/remotes.h"
#include "input/script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

FILE* OpenRecording(const std::string& path, bool isContinued, std::string& error) {
  // O_NONBLOCK makes a pipe without a reader fail with ENXIO; otherwise the open would wait until
  // one came.
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | (isContinued ? O_APPEND : O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error =
        "cannot write '" + path + "' (" + (errno == ENXIO ? "a pipe that nothing reads" : std::strerror(errno)) + ")";
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || ::isatty(fd) == 1)) {
    ::close(fd);
    error = "'" + path + "' is not a file, a pipe or a terminal";
    return nullptr;
  }
  // Non-blocking mode was for the open alone: left on, a write to a full pipe would fail instead
  // of waiting for the reader.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  FILE* out = ::fdopen(fd, isContinued ? "a" : "w");
  if (out == nullptr) {
    // The message is built before the close, which may change errno. On success the stream owns
    // the descriptor.
    error = "cannot write '" + path + "' (" + std::strerror(errno) + ")";
    ::close(fd);
  }
  return out;
}

RecordingBackend::RecordingBackend(std::unique_ptr<Backend> inner, FILE* out, std::string path, unsigned seed,
                                   bool isContinued, size_t limit)
    : BackendDecorator(std::move(inner)), out_(out), path_(std::move(path)), limit_(limit) {
  struct stat info {};
  // What a continued file already holds counts towards the limit; the size of a pipe or terminal
  // says nothing.
  if (isContinued && ::fstat(::fileno(out_), &info) == 0 && S_ISREG(info.st_mode)) {
    written_ = static_cast<size_t>(info.st_size);
  }
  if (!isContinued) {
    // The game is only the same again with the same seed (and the same card).
    const int length =
        std::fprintf(out_, "# recorded by plinkhaven; replay with --headless --seed %u --script <this file>\n", seed);
    written_ = length > 0 ? static_cast<size_t>(length) : 0;
    Flush();
  }
}

RecordingBackend::~RecordingBackend() {
  std::fclose(out_);
}

void RecordingBackend::PollInput(uint64_t frame) {
  const InputState before = Input();
  BackendDecorator::PollInput(frame);
  // Tested after the inner poll, so the game still gets its input once recording has stopped.
  if (hasFailed_) {
    return;
  }
  std::string lines;
  for (const std::string& line : DescribeInputChange(frame, before, Input())) {
    lines += line;
    lines += '\n';
  }
  if (lines.empty()) {
    return;
  }
  // A frame's lines go in whole or not at all.
  if (lines.size() > limit_ - std::min(written_, limit_)) {
    // The min in the test keeps the unsigned subtraction from wrapping when a continued file is
    // already over the limit. With a limit of 1000 and 950 written, 50 bytes still fit and 51 do
    // not.
    hasFailed_ = true;
    const bool isMiB = limit_ % (size_t{1} << 20) == 0;
    std::fprintf(stderr,
                 "plinkhaven: --record: '%s' holds as much as a script may (%zu %s); the recording stops at frame "
                 "%llu, and replays to there\n",
                 path_.c_str(), isMiB ? limit_ >> 20 : limit_, isMiB ? "MiB" : "bytes",
                 static_cast<unsigned long long>(frame));
    return;
  }
  std::fwrite(lines.data(), 1, lines.size(), out_);
  written_ += lines.size();
  Flush();
}

// A recording that cannot be written (a full disk, a pipe closed at the other end) is said once; the game goes on.
void RecordingBackend::Flush() {
  // ferror also reports a failure of the earlier fwrite, when fflush itself may succeed; clearing
  // errno first keeps an unrelated old error out of the message.
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
    hasFailed_ = true;
    std::fprintf(stderr, "plinkhaven: --record: cannot write '%s' (%s); the recording stops here\n", path_.c_str(),
                 errno != 0 ? std::strerror(errno) : "write error");
  }
}

} // namespace host
