#include "host/screenshot.h"

#include "host/png.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {

bool ShotSaver::Save(const std::string& name, const Picture& picture, std::string& path, std::string& why) {
  std::filesystem::path place(name);
  if (place.is_relative() && !folder_.empty()) {
    place = std::filesystem::path(folder_) / place;
  }
  path = place.string();
  // A folder that cannot be made shows as the write's own failure just below.
  std::error_code ignored;
  if (place.has_parent_path()) {
    std::filesystem::create_directories(place.parent_path(), ignored);
  }
  why.clear();
  if (WritePng(path, picture, false, &why)) {
    saved_.push_back(path);
    return true;
  }
  failed_.push_back(path);
  return false;
}

void ShotSaver::SaveShots(const std::vector<std::string>& names, const Picture& picture) {
  for (const std::string& name : names) {
    std::string path, why;
    if (!Save(name, picture, path, why)) {
      // A lost screenshot must not stop the game; say so once and go on.
      std::fprintf(stderr, "plinkhaven: could not write the screenshot %s (%s)\n", path.c_str(), why.c_str());
    }
  }
}

} // namespace host
