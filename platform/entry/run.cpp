// The host's start: reads the command line, sets up the card folder, the shipped
// pictures, the seed and the frame limit, picks and sets up the backend in this
// one place and runs the game's main. Depends on the platform library and, when
// it is built, the window backend (PLINKHAVEN_HAS_WINDOW).
#include "backends/headless/headless.h"
#include "entry/entry.h"
#include "host/backend.h"
#include "host/card.h"
#include "host/remotes.h"
#include "host/seed.h"
#include "host/session.h"
#include "host/voice.h"
#include "input/recording.h"
#include "input/script.h"
#include "input/scripted.h"
#ifdef PLINKHAVEN_HAS_WINDOW
#include "backends/window.h"
#endif

#include <wiiuse/wpad.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "plinkhaven";

// A standard stream the program was started without is opened on /dev/null:
// otherwise the next file opened (a recording, the sound log) takes its number,
// and the program's messages are written into that file.
void OpenMissingStandardStreams() {
#ifndef __EMSCRIPTEN__
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number, so fd itself (the ones below it are open by now).
      if (const int opened = open("/dev/null", O_RDWR); opened >= 0 && opened != fd) {
        close(opened);
      }
    }
  }
#endif
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 2;
}

// The per-user card: $XDG_DATA_HOME/plinkhaven/sd, else ~/.local/share/plinkhaven/sd.
fs::path DefaultCardFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    return fs::path(dataHome) / "plinkhaven" / "sd";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return fs::path(home) / ".local" / "share" / "plinkhaven" / "sd";
  }
  return {};
}

// Where the install put the shipped pictures, relative to the program's folder;
// the build records it from the layout it installs with.
#ifndef PLINKHAVEN_DATA_FROM_PROGRAM
#define PLINKHAVEN_DATA_FROM_PROGRAM "../share/plinkhaven/data"
#endif

// The folder of shipped pictures: where the install put them (found from the
// program, so a moved install works too), else data/ beside the program as in
// the build tree. Empty, with one line on stderr naming the places tried, if
// there is none: the game then shows only what the card holds.
#ifdef __EMSCRIPTEN__
// The page packs them at /shipped; there is no program file to look beside.
fs::path ShippedDataFolder() {
  return "/shipped";
}
#else
fs::path ShippedDataFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "%s: no shipped pictures (cannot tell where the program is: %s)\n", kProgram,
                 error.message().c_str());
    return {};
  }
  const fs::path dir = program.parent_path();
  std::string tried;
  for (const fs::path& candidate : {dir / PLINKHAVEN_DATA_FROM_PROGRAM, dir / "data"}) {
    const fs::path folder = candidate.lexically_normal();
    if (fs::is_directory(folder, error)) {
      return folder;
    }
    tried += (tried.empty() ? "" : " or ") + folder.string();
  }
  std::fprintf(stderr, "%s: no shipped pictures in %s; pictures missing from the card stay blank\n", kProgram,
               tried.c_str());
  return {};
}
#endif

// Sets up the card folder; the message of what is wrong, or empty.
std::string SetUpCard(const HostOptions& options) {
  if (!options.sdFolder.empty()) {
    const std::string& folder = options.sdFolder;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
      switch (errno) {
      case ENOENT:
        return "--sd: no such folder '" + folder + "'";
      case ELOOP:
        return "--sd: '" + folder + "' is a symbolic link that leads round in a loop";
      default:
        return "--sd: cannot reach '" + folder + "' (" + std::strerror(errno) + ")";
      }
    }
    if (!S_ISDIR(info.st_mode)) {
      return "--sd: '" + folder + "' is not a folder";
    }
    if (::access(folder.c_str(), X_OK) != 0) {
      return "--sd: cannot open the folder '" + folder + "' (" + std::strerror(errno) + ")";
    }
    std::error_code error;
    SetCardFolder(fs::absolute(folder, error).string());
    return {};
  }
  const fs::path card = DefaultCardFolder();
  std::error_code error;
  if (card.empty() || (fs::create_directories(card / "apps" / "Plinkhaven" / "data", error), error)) {
    // Like a console without a card: the game runs and keeps no scores.
    std::fprintf(stderr, "%s: no card folder (%s); playing with the shipped pictures, scores will not be kept\n",
                 kProgram, card.empty() ? "HOME is not set" : (card.string() + ": " + error.message()).c_str());
    return {};
  }
  SetCardFolder(card.string());
  return {};
}

// The command line's options with what a restart kept over them.
HostOptions WithKeptSettings(HostOptions options) {
  if (const std::optional<KeptSettings> kept = TakeKeptSettings()) {
    // M and F11 pressed before the restart count over the command line's --mute and --fullscreen.
    options.isMuted = kept->isMuted;
    options.isFullscreen = kept->isFullscreen.value_or(options.isFullscreen);
    options.isMaximised = kept->isMaximised;
  }
  return options;
}

// Whether two of the files named on the command line are one file on disk: a file
// there (or to be made there) that is not a device or a pipe, reached both ways.
bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::filesystem::file_status first = std::filesystem::status(a, error);
  const std::filesystem::file_status second = std::filesystem::status(b, error);
  const auto isPlain = [](const std::filesystem::file_status& s) {
    return s.type() == std::filesystem::file_type::not_found || std::filesystem::is_regular_file(s);
  };
  if (!isPlain(first) || !isPlain(second)) {
    return false; // the terminal, a pipe: each write goes where the player sent it
  }
  if (std::filesystem::exists(first) && std::filesystem::exists(second)) {
    return std::filesystem::equivalent(a, b, error);
  }
  // One not there yet: where each is, or would be made (through a link to a file
  // still to be made, too).
  bool isClear = true;
  const auto whole = [&isClear](const std::string& name) {
    std::error_code unclear;
    std::filesystem::path place = std::filesystem::absolute(name, unclear);
    constexpr int kMostLinks = 40; // as the kernel follows at most
    for (int links = 0;
         links < kMostLinks && std::filesystem::is_symlink(std::filesystem::symlink_status(place, unclear)); ++links) {
      const std::filesystem::path target = std::filesystem::read_symlink(place, unclear);
      place = target.is_absolute() ? target : place.parent_path() / target;
    }
    place = std::filesystem::weakly_canonical(place, unclear);
    isClear = isClear && !unclear;
    return place;
  };
  const std::filesystem::path left = whole(a);
  const std::filesystem::path right = whole(b);
  return isClear && left == right;
}

// The files the program reads and writes are apart (a sound log or a recording
// into the script would destroy it, and the two outputs would overwrite each
// other), and the screenshot folder is one. The message of what is wrong, or empty.
std::string CheckFilesApart(const HostOptions& options) {
  const struct {
    const char* name;
    const std::string& file;
  } files[] = {
      {"--script", options.scriptFile}, {"--record", options.recordFile}, {"--sound-log", options.soundLogFile}};
  for (size_t i = 0; i < std::size(files); ++i) {
    for (size_t j = i + 1; j < std::size(files); ++j) {
      if (!files[i].file.empty() && !files[j].file.empty() && IsSameFile(files[i].file, files[j].file)) {
        return std::string(files[j].name) + " names the same file as " + files[i].name + " ('" + files[j].file +
               "'): give each its own";
      }
    }
  }
  // Made when the first picture is saved; a file in its place would fail every one.
  std::error_code error;
  if (!options.screenshotDir.empty() && std::filesystem::exists(options.screenshotDir, error) &&
      !std::filesystem::is_directory(options.screenshotDir, error)) {
    return "--screenshot-dir: '" + options.screenshotDir + "' is not a folder";
  }
  return {};
}

// Reads --script (or the copy a restart handed over); the message of what is wrong, or empty.
std::string ReadScriptOption(const HostOptions& options, bool isRestart, Script& script) {
  if (options.scriptFile.empty()) {
    return {};
  }
  const std::string handed = TakeHandedScript(isRestart);
  std::string text;
  ParsedScript loaded = LoadScript(handed.empty() ? options.scriptFile : handed, &text);
  if (!loaded.IsValid()) {
    return loaded.error;
  }
  script = std::move(loaded.script);
  if (handed.empty()) {
    HandOverScript(options.scriptFile, text);
  }
  return {};
}

// The card, the shipped pictures and the sound; the message of what is wrong, or empty.
std::string SetUpHost(const HostOptions& options, bool isRestart) {
  if (std::string error = SetUpCard(options); !error.empty()) {
    return error;
  }
  SetShippedDataFolder(ShippedDataFolder().string());
  if (!options.soundLogFile.empty()) {
    if (std::string error; !OpenSoundLog(options.soundLogFile, error, isRestart)) {
      return "--sound-log: " + error;
    }
  }
  // Before the backend: a window's audio starts at this level.
  SetSoundVolume(options.volume);
  SetMuted(options.isMuted);
  return {};
}

// Opens --record's file; the message of what is wrong, or empty.
std::string OpenRecordingOption(const HostOptions& options, bool isRestart, FILE*& recording) {
  if (options.recordFile.empty()) {
    return {};
  }
  // After a restart the recording goes on in the same file.
  std::string error;
  recording = OpenRecording(options.recordFile, isRestart, error);
  if (recording == nullptr) {
    return "--record: " + error;
  }
  return {};
}

// The one place that picks the backend: headless, or the window this build
// has, with the script played over it. Null with the message when there is none.
std::unique_ptr<Backend> PickBackend(const HostOptions& options, Script script, std::optional<uint64_t> restartFrame,
                                     std::string& error) {
  if (options.isHeadless) {
    auto headless = std::make_unique<HeadlessBackend>();
    headless->SetScript(std::move(script));
    if (restartFrame) {
      headless->SkipScriptTo(*restartFrame);
    }
    headless->SetScreenshotDir(options.screenshotDir);
    return headless;
  }
#ifdef PLINKHAVEN_HAS_WINDOW
  OpenedWindow window = CreateWindowBackend(options);
  if (window.backend == nullptr) {
    error = window.error + "; run with --headless to play without a window";
    return nullptr;
  }
  if (window.cardSharing.claim || window.cardSharing.release || window.cardSharing.whileWaiting) {
    SetCardSharing(std::move(window.cardSharing));
  }
  if (window.leave) {
    SetLeaveHook(std::move(window.leave));
  }
  if (script.events.empty()) {
    return std::move(window.backend);
  }
  return std::make_unique<ScriptedBackend>(std::move(window.backend), std::move(script), options.screenshotDir,
                                           restartFrame);
#else
  (void)script;
  (void)restartFrame;
  error = "the window backend is not built; run with --headless (see --help)";
  return nullptr;
#endif
}

// Around the backend, --record's recording. A recording must replay the same
// game, so without --seed the clock's seed is fixed here and written down, and
// a restart keeps it as a replay's --seed does.
std::unique_ptr<Backend> Recorded(std::unique_ptr<Backend> backend, FILE* recording, HostOptions& options,
                                  std::vector<std::string>& arguments, bool isRestart) {
  if (recording == nullptr) {
    return backend;
  }
  if (!options.seed) {
    options.seed = static_cast<unsigned>(std::time(nullptr));
    arguments.push_back("--seed=" + std::to_string(*options.seed));
  }
  return std::make_unique<RecordingBackend>(std::move(backend), recording, options.recordFile, *options.seed,
                                            isRestart);
}

// The seed, the frame count, remote 1 and the arguments a restart needs.
void SetUpRun(const HostOptions& options, std::vector<std::string>& arguments, std::optional<uint64_t> restartFrame) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  SetProgramArguments(static_cast<int>(pointers.size()), pointers.data());
  SetSeed(options.seed);
  SetFrameLimit(options.frames);
  if (restartFrame) {
    ContinueFrameCount(*restartFrame);
  }
  Input().remote[0].attachment = options.attachment.value_or(WPAD_EXP_NONE);
}

} // namespace

int RunHost(int argc, char** argv, GameMain game) {
  OpenMissingStandardStreams();
  // A pipe closed at the other end (--record, --sound-log, standard output) is a
  // failed write (said once for the first two), not the end of the game.
  std::signal(SIGPIPE, SIG_IGN);
  const ParsedOptions parsed = ParseHostOptions(argc, argv);
  if (!parsed.IsValid()) {
    return Fail(parsed.error);
  }
  // Set when a restart started this program: it goes on where the last one stopped.
  const std::optional<uint64_t> restartFrame = TakeRestartFrame();
  HostOptions options = WithKeptSettings(parsed.options);
  if (options.wantsHelp) {
    std::fputs(HostUsage().c_str(), stdout);
    return 0;
  }
  if (options.wantsVersion) {
    std::puts("Plinkhaven 1.0.0");
    return 0;
  }
  Script script;
  FILE* recording = nullptr;
  std::string error = CheckFilesApart(options);
  if (error.empty()) {
    error = ReadScriptOption(options, restartFrame.has_value(), script);
  }
  if (error.empty()) {
    error = SetUpHost(options, restartFrame.has_value());
  }
  if (error.empty()) {
    error = OpenRecordingOption(options, restartFrame.has_value(), recording);
  }
  std::unique_ptr<Backend> backend;
  if (error.empty()) {
    backend = PickBackend(options, std::move(script), restartFrame, error);
  }
  if (backend == nullptr) {
    if (recording != nullptr) {
      std::fclose(recording);
    }
    CloseSoundLog();
    return Fail(error);
  }
  std::vector<std::string> arguments(argv, argv + argc);
  backend = Recorded(std::move(backend), recording, options, arguments, restartFrame.has_value());
  SetUpRun(options, arguments, restartFrame);
  SetBackend(backend.get());
  // The game's own arguments are not used; it sees the program name only.
  char* gameArgv[] = {argc > 0 ? argv[0] : const_cast<char*>(kProgram), nullptr};
  const int status = game(1, gameArgv);
  SetBackend(nullptr);
  CloseSoundLog();
  return status;
}

} // namespace host
