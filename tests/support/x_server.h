// An X server of a test's own: Xvfb on a display number it picks itself.
//
// Two things made such servers vanish under load, and both are closed here:
// - Xvfb writes its display number and then, in a second write, a newline. A
//   reader that closed the pipe after the first write made the second one fail,
//   and Xvfb then ended with "Cannot write display number to fd N".
// - An X server resets when its last client leaves; a client connecting during
//   the reset (the game just after xdotool) found no display. -noreset keeps it.
// POSIX only; header-only, for the window tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace test_support {

struct XServer {
  pid_t pid = -1;
  std::string display; // ":N"
  bool IsRunning() const { return pid > 0; }
};

// Ends the server (if any) and waits for it.
inline void StopXServer(XServer& server) {
  if (server.pid > 0) {
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
  }
  server.pid = -1;
  server.display.clear();
}

// Starts Xvfb with one screen of `width` x `height` x 24 and waits until it
// accepts clients. Its messages are appended to `logPath`. On failure the
// server is not running and the log says what Xvfb said.
inline XServer StartXServer(int width, int height, const std::string& logPath) {
  XServer server;
  int fds[2];
  // Neither end reaches Xvfb or any later child by accident; Xvfb gets its own copy of the write end.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return server;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* err = std::freopen(logPath.c_str(), "a", stderr);
    (void)err;
    const int out = dup(fds[1]); // a copy without close-on-exec
    const std::string fd = std::to_string(out);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return server;
  }
  // Everything up to the newline, however Xvfb splits its writes; EOF means it ended.
  std::string number;
  bool isComplete = false;
  while (!isComplete) {
    pollfd ready{fds[0], POLLIN, 0};
    if (poll(&ready, 1, 60 * 1000) <= 0) {
      break;
    }
    char chunk[16];
    const ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    for (ssize_t i = 0; i < got && !isComplete; ++i) {
      if (chunk[i] == '\n') {
        isComplete = true;
      } else {
        number.push_back(chunk[i]);
      }
    }
  }
  close(fds[0]);
  if (!isComplete || number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return server;
  }
  server.pid = pid;
  server.display = ":";
  server.display.append(number);
  return server;
}

} // namespace test_support
