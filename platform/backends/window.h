// The window this build shows the game in: an SDL2 window on the desktop
// (backends/sdl) or the page's canvas in the browser (backends/web). Each of
// those folders implements it; the entry picks it.
#pragma once

#include "host/backend.h"
#include "host/options.h"

#include <memory>
#include <string>

namespace host {

// The opened window, or why there is none (one line, for the player).
struct OpenedWindow {
  std::unique_ptr<Backend> backend;
  std::string error;
};

// The backend lives until the program ends.
OpenedWindow CreateWindowBackend(const HostOptions& options);

} // namespace host
