// The window this build shows the game in: an SDL2 window on the desktop
// (backends/sdl) or the page's canvas in the browser (backends/web). Each of
// those folders implements it; the entry picks it.
#pragma once

#include "host/backend.h"
#include "host/card.h"
#include "host/options.h"
#include "host/session.h"

#include <memory>
#include <string>

namespace host {

// The opened window, or why there is none (one line, for the player), and the
// host's ways that this window changes, which the entry installs with it.
struct OpenedWindow {
  std::unique_ptr<Backend> backend;
  std::string error;
  CardSharing cardSharing; // unset: the card folder's own lock is enough
  LeaveHook leave;         // unset: the program ends or starts again itself
};

// The backend lives until the program ends.
OpenedWindow CreateWindowBackend(const HostOptions& options);

} // namespace host
