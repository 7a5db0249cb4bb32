// The player's pictures folder: the desktop's user-dirs.dirs first, ~/Pictures
// next, else none (the current folder), whatever the file holds.
#include "host/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row of the table below: what to put on disk and in the environment, and the folder that must
// come back. The last two fields have defaults, so a row that needs neither stops after
// `expected`.
struct FolderCase {
  const char* name;
  std::optional<std::string> userDirs; // the file's text; none: no file
  std::vector<std::string> folders;    // made under the home folder
  std::string expected;                // under the home folder; empty: none
  bool isConfigHomeSet = false;        // the file in $XDG_CONFIG_HOME instead of ~/.config
  const char* variable = nullptr;      // XDG_PICTURES_DIR in the environment, "$HOME/" expanded
};

// Gives each test an empty home folder and an environment without the two XDG variables, so the
// real desktop settings of whoever runs it can't change the answer. Plain TEST_F tests share this
// fixture and have no parameter, so SetUp and TearDown must not call GetParam().
class PicturesFolder : public ::testing::TestWithParam<FolderCase> {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plinkhaven-folders-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    home_ = root_ / "home";
    fs::create_directories(home_);
    // The old values are copied into strings because the pointer from getenv may not outlive the
    // setenv and unsetenv calls below.
    savedHome_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    savedConfig_ = config ? std::optional<std::string>(config) : std::nullopt;
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    savedPictures_ = pictures ? std::optional<std::string>(pictures) : std::nullopt;
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_PICTURES_DIR");
  }
  void TearDown() override {
    // An empty optional means the variable was not set before, so it is removed again rather than
    // left as an empty string.
    savedHome_ ? setenv("HOME", savedHome_->c_str(), 1) : unsetenv("HOME");
    savedPictures_ ? setenv("XDG_PICTURES_DIR", savedPictures_->c_str(), 1) : unsetenv("XDG_PICTURES_DIR");
    savedConfig_ ? setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(root_, ignored);
  }
  fs::path root_, home_;
  std::optional<std::string> savedHome_, savedConfig_, savedPictures_;
};

TEST_P(PicturesFolder, FollowsTheDesktopElsePicturesElseNone) {
  const FolderCase& c = GetParam();
  for (const std::string& folder : c.folders) {
    fs::create_directories(home_ / folder);
  }
  fs::path config = home_ / ".config";
  if (c.isConfigHomeSet) {
    config = root_ / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  // Made even when the row has no file, so those rows test a missing file in a folder that exists.
  fs::create_directories(config);
  if (c.userDirs) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // PicturesFolder() reads it.
    std::ofstream(config / "user-dirs.dirs") << *c.userDirs;
  }
  if (c.variable != nullptr) {
    std::string value = c.variable;
    if (value.starts_with("$HOME/")) {
      // Drops the five characters of "$HOME" and keeps the slash: "$HOME/Fotos" becomes the home
      // path plus "/Fotos". A value without the prefix, such as "Fotos", stays relative.
      value = home_.string() + value.substr(5);
    }
    setenv("XDG_PICTURES_DIR", value.c_str(), 1);
  }
  // The empty case is apart because joining an empty path to `home_` would give the home folder
  // with a trailing slash, not "".
  EXPECT_EQ(host::PicturesFolder(), c.expected.empty() ? std::string() : (home_ / c.expected).string());
}

// Rows that make two folders show which source wins, since either would be a valid answer. In
// FileOverEnvironment both Bilder and Fotos exist, and the file's Bilder must be returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicturesFolder,
    ::testing::Values(
        FolderCase{"DesktopFolder",
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   {"Bilder", "Pictures"},
                   "Bilder"},
        FolderCase{"ConfigHome", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", {"Fotos"}, "Fotos", true},
        FolderCase{"LastLineWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", {"A", "B"}, "B"},
        FolderCase{"DesktopFolderMissing", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"Pictures"}, "Pictures"},
        FolderCase{"NoFile", std::nullopt, {"Pictures"}, "Pictures"},
        FolderCase{"CommentedOut", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"Bilder", "Pictures"}, "Pictures"},
        FolderCase{"RelativeValueIgnored", "XDG_PICTURES_DIR=\"Bilder\"\n", {"Bilder"}, ""},
        FolderCase{"UnquotedIgnored", "XDG_PICTURES_DIR=$HOME/Bilder\n", {"Bilder"}, ""},
        FolderCase{"NothingAtAll", std::nullopt, {}, ""},
        // The environment counts where the file does not say (the file wins where it does, as in xdg-user-dir).
        FolderCase{"Environment", std::nullopt, {"Fotos", "Pictures"}, "Fotos", false, "$HOME/Fotos"},
        FolderCase{"EnvironmentBesideAFileWithoutIt",
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
                   {"Fotos", "Pictures"},
                   "Fotos",
                   false,
                   "$HOME/Fotos"},
        FolderCase{"FileOverEnvironment",
                   "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   {"Bilder", "Fotos"},
                   "Bilder",
                   false,
                   "$HOME/Fotos"},
        FolderCase{"EnvironmentFolderMissing", std::nullopt, {"Pictures"}, "Pictures", false, "$HOME/Fotos"},
        FolderCase{"RelativeEnvironmentIgnored", std::nullopt, {"Fotos", "Pictures"}, "Pictures", false, "Fotos"}),
    [](const ::testing::TestParamInfo<FolderCase>& c) { return std::string(c.param.name); });

// The configured folder lies outside home, and Pictures does not exist yet, so the first answer
// can come only from the file.
TEST_F(PicturesFolder, AnAbsoluteFolderAndAFifoInPlaceOfTheFile) {
  fs::create_directories(home_ / ".config");
  fs::create_directories(root_ / "elsewhere");
  std::ofstream(home_ / ".config" / "user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"" << (root_ / "elsewhere").string() << "\"\n";
  EXPECT_EQ(host::PicturesFolder(), (root_ / "elsewhere").string());
  // A FIFO is never opened (it would block): the fallback answers at once.
  fs::remove(home_ / ".config" / "user-dirs.dirs");
  // Must succeed for the test to mean anything: with no file at all the fallback would give the
  // same answer.
  ASSERT_EQ(mkfifo((home_ / ".config" / "user-dirs.dirs").c_str(), 0600), 0);
  fs::create_directories(home_ / "Pictures");
  EXPECT_EQ(host::PicturesFolder(), (home_ / "Pictures").string());
}

// SetUp has already cleared both XDG variables, so without HOME no source is left. TearDown puts
// HOME back.
TEST_F(PicturesFolder, NoHomeMeansTheCurrentFolder) {
  unsetenv("HOME");
  EXPECT_EQ(host::PicturesFolder(), "");
}

} // namespace
