// The player's own folders on the host, as the desktop names them: where a
// screenshot taken from the window goes. Reads only; creates nothing.
#include "host/user_folders.h"

#include "host/real_stdio.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

// The value of XDG_PICTURES_DIR in the desktop's user-dirs.dirs, with $HOME
// expanded, or empty. The file is a shell fragment of lines KEY="VALUE" where
// VALUE starts with $HOME/ or /; anything else is not read.
fs::path DesktopPicturesFolder(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path configHome = config != nullptr && config[0] == '/'
                                  ? fs::path(config)
                                  : (home.empty() ? fs::path() : fs::path(home) / ".config");
  std::error_code error;
  // Only a regular file: a FIFO there would block the start of every screenshot.
  if (configHome.empty() || !fs::is_regular_file(configHome / "user-dirs.dirs", error)) {
    return {};
  }
  FILE* in = __real_fopen((configHome / "user-dirs.dirs").c_str(), "r");
  if (in == nullptr) {
    return {};
  }
  fs::path found;
  char buffer[4096];
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.pop_back();
    }
    if (!line.starts_with(key) || !line.ends_with("\"") || line.size() < key.size() + 1) {
      continue;
    }
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      if (home.empty()) {
        continue;
      }
      value = home + value.substr(5);
    } else if (!value.starts_with("/")) {
      continue;
    }
    found = value; // the last line wins, as in the shell
  }
  std::fclose(in);
  return found;
}

} // namespace

std::string PicturesFolder() {
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable != nullptr && homeVariable[0] == '/' ? homeVariable : "";
  // As xdg-user-dir answers: the file's line where it has one, else the environment's.
  fs::path desktop = DesktopPicturesFolder(home);
  if (const char* variable = std::getenv("XDG_PICTURES_DIR");
      desktop.empty() && variable != nullptr && variable[0] == '/') {
    desktop = variable;
  }
  if (IsFolder(desktop)) {
    return desktop.string();
  }
  if (!home.empty() && IsFolder(fs::path(home) / "Pictures")) {
    return (fs::path(home) / "Pictures").string();
  }
  return {};
}

} // namespace host
