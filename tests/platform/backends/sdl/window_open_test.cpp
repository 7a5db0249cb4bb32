// A window that cannot open comes back as an error for the entry to report
// (it used to end the program from inside the backend): no backend, one line
// that names the cause, and the active backend left as it was.
#include "backends/window.h"
#include "host/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What CreateWindowBackend answers with `display` (null: none set), asked in a
// child process: the display libraries SDL loads and unloads on the way leave
// allocations that a sanitizer build's leak check would lay at this test's door.
std::string OpenWith(const char* display) {
  int fds[2];
  if (pipe(fds) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    if (display == nullptr) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display, 1);
    }
    host::Backend* const before = host::ActiveBackend();
    host::HostOptions options;
    options.scale = 1;
    host::OpenedWindow window = host::CreateWindowBackend(options);
    std::string answer = window.backend != nullptr ? "opened" : window.error;
    if (host::ActiveBackend() != before) {
      answer += " (and the active backend changed)";
    }
    const ssize_t written = write(fds[1], answer.data(), answer.size());
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "the child failed: " + answer;
}

TEST(WindowOpen, WithoutADisplayReturnsTheReason) {
  const struct {
    const char* display;
    std::string reason;
  } cases[] = {
      {nullptr, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      // A display nobody serves: SDL's reason, in the same words around it.
      {":987", "no display ("},
  };
  for (const auto& c : cases) {
    const std::string error = OpenWith(c.display);
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.back(), ')') << error;
  }
}

} // namespace
