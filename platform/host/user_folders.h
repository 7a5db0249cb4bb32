// The desktop's folders that the host writes the player's own files to.
#pragma once

#include <string>

namespace host {

// Where the player's pictures go: the desktop's pictures folder (XDG_PICTURES_DIR
// of user-dirs.dirs, else of the environment, as xdg-user-dir reads it), else
// ~/Pictures, else empty for the current folder. Only a folder that exists counts.
std::string PicturesFolder();

} // namespace host
