// The host's start: reads the command line, sets up the card folder, the shipped
// pictures, the seed and the frame limit, picks the backend in this one place
// and runs the game's main. Depends on the platform library and, when it is
// built, the window backend (PLINKHAVEN_HAS_WINDOW).
#include "backends/headless/headless.h"
#include "entry/entry.h"
#include "host/voice.h"
#include "input/script.h"

#include <wiiuse/wpad.h>

#include <ctime>

#include "host/backend.h"
#include "host/card.h"
#include "host/png.h"
#include "host/real_stdio.h"
#include "host/seed.h"
#include "host/session.h"
#include "host/remotes.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "plinkhaven";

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
#ifndef __EMSCRIPTEN__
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

// Opens the recording's file: never blocking (a FIFO nobody reads is an error
// now, not a hang), only a regular file or a pipe or terminal already open for
// reading at the other end, and closed when a Reset starts the program anew (the
// new one opens it again). Null, with the message, when it cannot be used.
FILE* OpenRecording(const std::string& path, bool isContinued, std::string& error) {
  const int fd = ::open(
      path.c_str(), O_WRONLY | O_CREAT | (isContinued ? O_APPEND : O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error =
        "cannot write '" + path + "' (" + (errno == ENXIO ? "a pipe that nothing reads" : std::strerror(errno)) + ")";
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || ::isatty(fd) == 1)) {
    ::close(fd);
    error = "'" + path + "' is not a file, a pipe or a terminal";
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  FILE* out = ::fdopen(fd, isContinued ? "a" : "w");
  if (out == nullptr) {
    error = "cannot write '" + path + "' (" + std::strerror(errno) + ")";
    ::close(fd);
  }
  return out;
}

// Writes every input change that reaches the game as script lines, around another backend.
class RecordingBackend final : public Backend {
public:
  // `isContinued`: the file holds the recording of the run before a restart, and this one goes on after it.
  RecordingBackend(std::unique_ptr<Backend> inner, FILE* out, std::string path, unsigned seed, bool isContinued)
      : inner_(std::move(inner)), out_(out), path_(std::move(path)) {
    if (!isContinued) {
      // The game is only the same again with the same seed (and the same card).
      std::fprintf(out_, "# recorded by plinkhaven; replay with --headless --seed %u --script <this file>\n", seed);
      Flush();
    }
  }
  ~RecordingBackend() override { std::fclose(out_); }
  void PollInput(uint64_t frame) override {
    const InputState before = Input();
    inner_->PollInput(frame);
    if (hasFailed_) {
      return;
    }
    for (const std::string& line : DescribeInputChange(frame, before, Input())) {
      std::fprintf(out_, "%s\n", line.c_str());
    }
    Flush();
  }
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
    inner_->Present(rgba, width, height, frame);
  }
  void WaitRetrace() override { inner_->WaitRetrace(); }
  void Rumble(int chan, bool isOn) override { inner_->Rumble(chan, isOn); }

private:
  // A recording that cannot be written (a full disk, a pipe closed at the other end) is said once; the game goes on.
  void Flush() {
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
      hasFailed_ = true;
      std::fprintf(stderr, "%s: --record: cannot write '%s' (%s); the recording stops here\n", kProgram, path_.c_str(),
                   errno != 0 ? std::strerror(errno) : "write error");
    }
  }

  std::unique_ptr<Backend> inner_;
  FILE* out_ = nullptr;
  std::string path_;
  bool hasFailed_ = false;
};

// Hands a script that came from a pipe (or anything else that cannot be read
// again) to the program a Reset starts: its text is kept in a memory file left
// open across the restart, which the new program reads instead. It skips what
// was played, as it would in the script's own file.
constexpr const char* kRestartScriptVariable = "PLINKHAVEN_RESTART_SCRIPT";

// The handed-over script of a restarted program (as a path it can open), or empty.
std::string TakeHandedScript(bool isRestart) {
  const char* text = std::getenv(kRestartScriptVariable);
  if (text == nullptr) {
    return {};
  }
  const std::string number = text;
  if (!isRestart || number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
      number.size() > 9) {
    unsetenv(kRestartScriptVariable);
    return {};
  }
  // Stays set: the same memory file serves every later restart as well.
  return "/proc/self/fd/" + number;
}

void HandOverScript(const std::string& path, const std::string& text) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) {
    return;
  }
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Not closed on exec: the restarted program reads it.
  const int fd = memfd_create("plinkhaven-script", 0);
  size_t put = 0;
  while (fd >= 0 && put < text.size()) {
    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n <= 0) {
      break;
    }
    put += static_cast<size_t>(n);
  }
  if (fd >= 0 && put == text.size()) {
    setenv(kRestartScriptVariable, std::to_string(fd).c_str(), 1);
    return;
  }
  if (fd >= 0) {
    ::close(fd);
  }
#endif
  std::fprintf(stderr, "%s: %s cannot be read again, so a Reset in the home menu ends the script there\n", kProgram,
               path.c_str());
}

// Plays a script over another backend's live input (a demo in a window): the
// script's events come after the player's own, and its shots are saved too.
class ScriptedBackend final : public Backend {
public:
  ScriptedBackend(std::unique_ptr<Backend> inner, Script script, std::string screenshotDir,
                  std::optional<uint64_t> restartFrame)
      : inner_(std::move(inner)), player_(std::move(script)), screenshotDir_(std::move(screenshotDir)) {
    if (restartFrame) {
      player_.SkipTo(*restartFrame, Input());
    }
  }
  void PollInput(uint64_t frame) override {
    inner_->PollInput(frame);
    player_.Apply(frame, Input());
  }
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
    inner_->Present(rgba, width, height, frame);
    for (const std::string& name : player_.TakeShots(frame)) {
      fs::path path(name);
      if (path.is_relative() && !screenshotDir_.empty()) {
        path = fs::path(screenshotDir_) / path;
      }
      Picture picture;
      picture.width = width;
      picture.height = height;
      picture.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
      if (std::string why; !WritePng(path.string(), picture, false, &why)) {
        std::fprintf(stderr, "%s: could not write the screenshot %s (%s)\n", kProgram, path.string().c_str(),
                     why.c_str());
      }
    }
  }
  void WaitRetrace() override { inner_->WaitRetrace(); }
  void Rumble(int chan, bool isOn) override { inner_->Rumble(chan, isOn); }

private:
  std::unique_ptr<Backend> inner_;
  ScriptPlayer player_;
  std::string screenshotDir_;
};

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

} // namespace

int RunHost(int argc, char** argv, GameMain game) {
  const ParsedOptions parsed = ParseHostOptions(argc, argv);
  if (!parsed.IsValid()) {
    return Fail(parsed.error);
  }
  HostOptions options = parsed.options;
  // Set when a restart started this program: it goes on where the last one stopped.
  const std::optional<uint64_t> restartFrame = TakeRestartFrame();
  if (const std::optional<KeptSettings> kept = TakeKeptSettings()) {
    // M and F11 pressed before the restart count over the command line's --mute and --fullscreen.
    options.isMuted = kept->isMuted;
    options.isFullscreen = kept->isFullscreen.value_or(options.isFullscreen);
  }
  if (options.wantsHelp) {
    std::fputs(HostUsage().c_str(), stdout);
    return 0;
  }
  if (options.wantsVersion) {
    std::puts("Plinkhaven 1.0.0");
    return 0;
  }
  Script script;
  if (!options.scriptFile.empty()) {
    const std::string handed = TakeHandedScript(restartFrame.has_value());
    std::string text;
    ParsedScript loaded = LoadScript(handed.empty() ? options.scriptFile : handed, &text);
    if (!loaded.IsValid()) {
      return Fail(loaded.error);
    }
    script = std::move(loaded.script);
    if (handed.empty()) {
      HandOverScript(options.scriptFile, text);
    }
  }
  if (std::string error = SetUpCard(options); !error.empty()) {
    return Fail(error);
  }
#ifndef __EMSCRIPTEN__
  // The browser has no program file to look beside; its backend names the folder
  // its page packed the pictures in.
  SetShippedDataFolder(ShippedDataFolder().string());
#endif
  if (!options.soundLogFile.empty()) {
    if (std::string error; !OpenSoundLog(options.soundLogFile, error, restartFrame.has_value())) {
      return Fail("--sound-log: " + error);
    }
  }
  FILE* recording = nullptr;
  if (!options.recordFile.empty()) {
    // After a restart the recording goes on in the same file.
    std::string error;
    recording = OpenRecording(options.recordFile, restartFrame.has_value(), error);
    if (recording == nullptr) {
      return Fail("--record: " + error);
    }
    // A pipe closed at the other end is a write error said once, not the end of the game.
    std::signal(SIGPIPE, SIG_IGN);
  }
  // Before the backend: a window's audio starts at this level.
  SetSoundVolume(options.volume);
  SetMuted(options.isMuted);

  std::unique_ptr<Backend> backend;
  if (options.isHeadless) {
    auto headless = std::make_unique<HeadlessBackend>();
    headless->SetScript(std::move(script));
    if (restartFrame) {
      headless->SkipScriptTo(*restartFrame);
    }
    headless->SetScreenshotDir(options.screenshotDir);
    backend = std::move(headless);
  } else {
#ifdef PLINKHAVEN_HAS_WINDOW
    backend = CreateWindowBackend(options);
    if (!backend) {
      return Fail("could not open the window; try --headless");
    }
    if (!script.events.empty()) {
      backend =
          std::make_unique<ScriptedBackend>(std::move(backend), std::move(script), options.screenshotDir, restartFrame);
    }
#else
    return Fail("the window backend is not built; run with --headless (see --help)");
#endif
  }
  std::vector<char*> arguments(argv, argv + argc);
  std::string seedArgument;
  if (recording != nullptr) {
    if (!options.seed) {
      // A recording must replay the same game, so the clock's seed is fixed here
      // and written down, and a restart keeps it as a replay's --seed does.
      options.seed = static_cast<unsigned>(std::time(nullptr));
      seedArgument = "--seed=" + std::to_string(*options.seed);
      arguments.push_back(seedArgument.data());
    }
    backend = std::make_unique<RecordingBackend>(std::move(backend), recording, options.recordFile, *options.seed,
                                                 restartFrame.has_value());
  }

  SetProgramArguments(static_cast<int>(arguments.size()), arguments.data());
  SetSeed(options.seed);
  SetFrameLimit(options.frames);
  if (restartFrame) {
    ContinueFrameCount(*restartFrame);
  }
  Input().remote[0].attachment = options.attachment.value_or(WPAD_EXP_NONE);
  SetBackend(backend.get());
  // The game's own arguments are not used; it sees the program name only.
  char* gameArgv[] = {argc > 0 ? argv[0] : const_cast<char*>(kProgram), nullptr};
  const int status = game(1, gameArgv);
  SetBackend(nullptr);
  CloseSoundLog();
  return status;
}

} // namespace host
