// A window that cannot open comes back as an error for the entry to report
// (it used to end the program from inside the backend): no backend, one line
// that names the cause, and the program's own state left as it was.
#include "backends/window.h"
#include "host/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(WindowOpen, WithoutADisplayReturnsTheReason) {
  const struct {
    const char* display; // null: none set
    std::string reason;
  } cases[] = {
      {nullptr, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
      // A display nobody serves: SDL's reason, in the same words around it.
      {":987", "no display ("},
  };
  host::Backend* const before = host::ActiveBackend();
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  for (const auto& c : cases) {
    if (c.display == nullptr) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", c.display, 1);
    }
    host::HostOptions options;
    options.scale = 1;
    host::OpenedWindow window = host::CreateWindowBackend(options);
    EXPECT_EQ(window.backend, nullptr) << c.reason;
    EXPECT_EQ(window.error.rfind(c.reason, 0), 0u) << window.error;
    EXPECT_EQ(window.error.find('\n'), std::string::npos) << window.error;
    EXPECT_EQ(window.error.back(), ')') << window.error;
    EXPECT_EQ(host::ActiveBackend(), before);
  }
}

} // namespace
