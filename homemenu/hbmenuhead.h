// The HOME-button overlay that the front menu and every game loop call.
//
// Depends on the sprite engine (a window to present with) and the remote library.
// The overlay's pictures are linked into the program, so it needs nothing from
// the SD card. Main thread only; it is not re-entrant.
#pragma once

namespace wsp {
class GameWindow;
}

// Shows the overlay, one pass per video frame presented on `gwd`, until a player
// closes it with HOME on any remote or A on the banner. On return the rumble
// motors of remotes 1 to 4 are off and their data format is buttons, accelerometer
// and pointer; nothing else of the caller's changes, and the last pass's picture
// is not presented. Does not return when remote 1 picks an action button whose
// leave request goes through.
void homemenu(wsp::GameWindow* gwd);

// Whether a controller answers on `channel` (0 to 3: remotes 1 to 4, 4: the
// balance board), whatever its kind.
bool wiimoteisconnected(int channel);
