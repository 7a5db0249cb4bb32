#include "input/recording.h"

#include "host/remotes.h"
#include "input/script.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

FILE* OpenRecording(const std::string& path, bool isContinued, std::string& error) {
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
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  FILE* out = ::fdopen(fd, isContinued ? "a" : "w");
  if (out == nullptr) {
    error = "cannot write '" + path + "' (" + std::strerror(errno) + ")";
    ::close(fd);
  }
  return out;
}

RecordingBackend::RecordingBackend(std::unique_ptr<Backend> inner, FILE* out, std::string path, unsigned seed,
                                   bool isContinued)
    : BackendDecorator(std::move(inner)), out_(out), path_(std::move(path)) {
  if (!isContinued) {
    // The game is only the same again with the same seed (and the same card).
    std::fprintf(out_, "# recorded by plinkhaven; replay with --headless --seed %u --script <this file>\n", seed);
    Flush();
  }
}

RecordingBackend::~RecordingBackend() {
  std::fclose(out_);
}

void RecordingBackend::PollInput(uint64_t frame) {
  const InputState before = Input();
  BackendDecorator::PollInput(frame);
  if (hasFailed_) {
    return;
  }
  for (const std::string& line : DescribeInputChange(frame, before, Input())) {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  Flush();
}

// A recording that cannot be written (a full disk, a pipe closed at the other end) is said once; the game goes on.
void RecordingBackend::Flush() {
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
    hasFailed_ = true;
    std::fprintf(stderr, "plinkhaven: --record: cannot write '%s' (%s); the recording stops here\n", path_.c_str(),
                 errno != 0 ? std::strerror(errno) : "write error");
  }
}

} // namespace host
