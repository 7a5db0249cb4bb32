#include "host/screenshot.h"

#include "host/png.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

// Whether a part of `name` below `folder` is a link: a picture written through it
// could land anywhere, over any file.
bool IsThroughALink(const std::filesystem::path& folder, const std::filesystem::path& name) {
  std::filesystem::path at = folder;
  for (const std::filesystem::path& part : name) {
    at /= part;
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
      return true;
    }
  }
  return false;
}

} // namespace

bool ShotSaver::Save(const std::string& name, const Picture& picture, std::string& path, std::string& why) {
  std::filesystem::path place(name);
  const bool isInFolder = place.is_relative();
  if (isInFolder && !folder_.empty()) {
    place = std::filesystem::path(folder_) / place;
  }
  path = place.string();
  why.clear();
  if (isInFolder && IsThroughALink(folder_, name)) {
    why = "a link: pictures are not written through links";
    failed_.push_back(path);
    return false;
  }
  // A folder that cannot be made says why (the write would only say it is not there).
  if (place.has_parent_path()) {
    std::error_code made;
    std::filesystem::create_directories(place.parent_path(), made);
    if (made) {
      why = "cannot make the folder " + place.parent_path().string() + ": " + made.message();
      failed_.push_back(path);
      return false;
    }
  }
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
