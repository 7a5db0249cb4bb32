// The host's start: reads the command line, sets up the card folder, the shipped
// pictures, the seed and the frame limit, picks the backend in this one place
// and runs the game's main. Depends on the platform library and, when it is
// built, the window backend (PLINKHAVEN_HAS_WINDOW).
#include "host/entry.h"
#include "host/headless.h"
#include "host/script.h"
#include "host/voice.h"

#include <wiiuse/wpad.h>

#include <ctime>

#include "../real_stdio.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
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

// Writes every input change that reaches the game as script lines, around another backend.
class RecordingBackend final : public Backend {
public:
  // `isContinued`: the file holds the recording of the run before a restart, and this one goes on after it.
  RecordingBackend(std::unique_ptr<Backend> inner, FILE* out, unsigned seed, bool isContinued)
      : inner_(std::move(inner)), out_(out) {
    if (!isContinued) {
      // The game is only the same again with the same seed (and the same card).
      std::fprintf(out_, "# recorded by plinkhaven; replay with --headless --seed %u --script <this file>\n", seed);
    }
  }
  ~RecordingBackend() override { std::fclose(out_); }
  void PollInput(uint64_t frame) override {
    const InputState before = Input();
    inner_->PollInput(frame);
    for (const std::string& line : DescribeInputChange(frame, before, Input())) {
      std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
  }
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
    inner_->Present(rgba, width, height, frame);
  }
  void WaitRetrace() override { inner_->WaitRetrace(); }
  void Rumble(int chan, bool isOn) override { inner_->Rumble(chan, isOn); }

private:
  std::unique_ptr<Backend> inner_;
  FILE* out_ = nullptr;
};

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
      if (!WritePng(path.string(), picture)) {
        std::fprintf(stderr, "%s: could not write the screenshot %s\n", kProgram, path.string().c_str());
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
    std::error_code error;
    const fs::file_status status = fs::status(options.sdFolder, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
      return "--sd: '" + options.sdFolder + "' is not a folder";
    }
    if (!fs::is_directory(status)) {
      return "--sd: no such folder '" + options.sdFolder + "'";
    }
    SetCardFolder(fs::absolute(options.sdFolder, error).string());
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
    ParsedScript loaded = LoadScript(options.scriptFile);
    if (!loaded.IsValid()) {
      return Fail(loaded.error);
    }
    script = std::move(loaded.script);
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
  if (!options.recordFile.empty()) {
    // After a restart the recording goes on in the same file.
    FILE* out = __real_fopen(options.recordFile.c_str(), restartFrame ? "a" : "w");
    if (out == nullptr) {
      return Fail("--record: cannot write '" + options.recordFile + "'");
    }
    if (!options.seed) {
      // A recording must replay the same game, so the clock's seed is fixed here
      // and written down, and a restart keeps it as a replay's --seed does.
      options.seed = static_cast<unsigned>(std::time(nullptr));
      seedArgument = "--seed=" + std::to_string(*options.seed);
      arguments.push_back(seedArgument.data());
    }
    backend = std::make_unique<RecordingBackend>(std::move(backend), out, *options.seed, restartFrame.has_value());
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
