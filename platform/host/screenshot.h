// Saving the player's pictures as PNG files: a script's `shot` lines (headless
// or over a window) and the window's F12. Missing parent folders are made; a
// picture that cannot be written is recorded and said on stderr, and the game
// goes on. Uses the host's file system, never the card.
#pragma once

#include "host/backend.h"

#include <string>
#include <vector>

namespace host {

class ShotSaver {
public:
  // Relative names go into `folder` (empty: the current folder).
  explicit ShotSaver(std::string folder = {}) : folder_(std::move(folder)) {}
  void SetFolder(std::string folder) { folder_ = std::move(folder); }

  // Saves `picture` as `name`; the path it went to (or should have) in `path`,
  // and why it failed in `why`. False when it could not be written.
  bool Save(const std::string& name, const Picture& picture, std::string& path, std::string& why);
  // Saves a script's shots of one picture, saying on stderr which could not be written.
  void SaveShots(const std::vector<std::string>& names, const Picture& picture);

  // Paths of the pictures saved so far, and of those that could not be written.
  const std::vector<std::string>& Saved() const { return saved_; }
  const std::vector<std::string>& Failed() const { return failed_; }

private:
  std::string folder_;
  std::vector<std::string> saved_;
  std::vector<std::string> failed_;
};

} // namespace host
