// The host side of the console: what a backend (window or headless), the host's
// own entry and the tests use to drive the console services that the game calls.
//
// Nothing here is visible to the game or the engine; they see only the console
// headers (gccore.h, wiiuse/wpad.h, fat.h). Single-threaded, like the game.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kRemotes = 4;

// What one remote reports at the next WPAD_ScanPads. A backend writes it between
// scans; the scan turns changes of `held` into newly pressed buttons.
struct RemoteInput {
  bool connected = false;
  float x = 0.0f, y = 0.0f; // pointer in drawing coordinates
  float roll = 0.0f;        // degrees
  uint32_t held = 0;        // remote and attachment button bits held down
  int attachment = 0;       // WPAD_EXP_NONE, WPAD_EXP_NUNCHUK or WPAD_EXP_CLASSIC
  float stickAngle = 0.0f;  // Nunchuk stick, degrees
  float stickMagnitude = 0.0f;
  int powerPresses = 0; // power-button presses waiting for the next scan
  // Buttons that went down since the last scan, even if already up again: the
  // scan reports each as newly pressed once (so a quick tap is not lost) and clears it.
  uint32_t pressed = 0;
};

struct InputState {
  RemoteInput remote[kRemotes];
  bool boardConnected = false;
};

// The live input state. Remote 1 is connected at start, 2 to 4 are not.
InputState& Input();
// Back to the start state (remote 1 connected at the origin, nothing held).
void ResetInput();

// A picture as presented: kScreenWidth x kScreenHeight pixels, bytes r g b a.
struct Picture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

// A backend presents frames, feeds input and paces; one is active at a time.
class Backend {
public:
  virtual ~Backend() = default;
  // At the top of every WPAD_ScanPads; `frame` is the number of the frame being
  // made (frames presented so far). Update Input() here.
  virtual void PollInput(uint64_t frame) = 0;
  // At each retrace while the video output is on: `rgba` is the framebuffer on
  // screen, `frame` its number (0 for the first picture).
  virtual void Present(const uint8_t* rgba, int width, int height, uint64_t frame) = 0;
  // Pace to the display; the headless backend returns at once.
  virtual void WaitRetrace() {}
  // A remote's rumble motor was switched.
  virtual void Rumble(int /*chan*/, bool /*on*/) {}
};

void SetBackend(Backend* backend); // not owned; null means a null backend
Backend* ActiveBackend();

// Frames presented since start (video output on).
uint64_t FramesPresented();
// End the program with status 0 once this many frames are presented (0: never).
void SetFrameLimit(uint64_t frames);
// Frames presented start from `frames` instead of 0: a program that a restart
// started goes on counting where the one before it stopped.
void ContinueFrameCount(uint64_t frames);
// For a program started by a restart: the number of frames the program before it
// had presented (its restart came during the making of that frame); nothing on a
// fresh start. Answers once: the note that carries it is gone after the first call.
std::optional<uint64_t> TakeRestartFrame();
// What the player changed on the host's side while playing (M, F11), which a
// restart keeps as a console keeps its volume and its TV across a reset.
struct KeptSettings {
  bool isMuted = false;
  std::optional<bool> isFullscreen; // nothing when no window said
};
// The window's fullscreen state, for a restart to keep.
void NoteFullscreen(bool isFullscreen);
// For a program started by a restart: the settings the program before it had.
// Answers once, as TakeRestartFrame does.
std::optional<KeptSettings> TakeKeptSettings();

// Requests to leave the program. By default each one ends it (a restart runs it
// anew with the same arguments and the frame count, see TakeRestartFrame); a test may install a hook that records the
// request and returns, so that the call comes back to the game.
enum class Leave { Exit, ReturnToMenu, Restart, PowerOff, Standby };
using LeaveHook = std::function<void(Leave)>;
void SetLeaveHook(LeaveHook hook);
// Carries out a leave request: the hook if one is set, else the real thing.
void RequestLeave(Leave what);
// The command line the program was started with (for a restart).
void SetProgramArguments(int argc, char** argv);

// The SD card. `card` stands in for the card's root; `shipped` holds the
// pictures shipped with the program (fallback for reads of missing files).
void SetCardFolder(const std::string& card);
void SetShippedDataFolder(const std::string& shipped);
const std::string& CardFolder();
// Where a path that the game opens lands: "sd:/x" and "/x" map into the card
// once it is mounted; reads of a missing card file under the game's data folder
// fall back to the shipped copy; other paths are left alone.
std::string ResolvePath(const char* path, bool forWriting);
bool IsCardMounted();
// Back to no card: paths are left alone until the next fatInitDefault.
void UnmountCard();
// Injected write failures, for tests of what survives a full or broken card:
// every card file opened for writing after this call takes `bytes` bytes, then
// each write fails with ENOSPC (writes are unbuffered, so fwrite's count shows it).
void SetFailWritesAfter(uint64_t bytes);
void ClearWriteFailures();
// How long a save waits for the card lock that another program holds before it
// saves without it (and says so once); tests shorten it.
void SetCardLockWait(std::chrono::milliseconds wait);
// Grows at every change the game makes on the card (a file opened for writing,
// a rename, a removal), so a backend that keeps the card elsewhere as well (the
// browser's storage) knows when to copy it.
uint64_t CardChanges();
// Where other copies of the game share the card through something other than its
// folder (the browser's storage, one copy in each tab), a save claims the card
// from them before it reads the table back and releases it once the new table is
// in place: `claim` waits for the others to finish and brings their latest files
// into the folder, `release` sends this copy's out and lets the others go on.
// Both may wait. Unset (the default), only the folder's own lock is used.
struct CardSharing {
  std::function<void()> claim;
  std::function<void()> release;
};
void SetCardSharing(CardSharing sharing);

// The remotes' own memory (buttons of the last scan, motors, data formats, power
// callback) back to the start; the input state is ResetInput's.
void ResetRemotes();
// Whether the rumble motor of remote `chan` (0 to 3) runs.
bool IsRumbling(int chan);
// The data format last set for `chan` (WPAD_FMT_*); WPAD_FMT_BTNS until set.
int DataFormat(int chan);

// The seed that replaces the game's srand(time(0)) argument; none: the game's own.
void SetSeed(std::optional<unsigned> seed);

// PNG files of pictures, 8 bits a channel. WritePng writes RGB, or RGBA when
// `keepsAlpha`; ReadPng gives RGBA whatever the file holds. Both use the host's
// file system directly (never the card mapping) and report failure as false.
// A failed WritePng says why in `why` when it is given (for the player's message).
bool WritePng(const std::string& path, const Picture& picture, bool keepsAlpha = false, std::string* why = nullptr);
bool ReadPng(const std::string& path, Picture& picture);
// The same for a PNG file's bytes in memory.
bool DecodePng(const uint8_t* bytes, size_t size, Picture& picture);

// Where the player's pictures go: the desktop's pictures folder (XDG_PICTURES_DIR
// of user-dirs.dirs, else of the environment, as xdg-user-dir reads it), else
// ~/Pictures, else empty for the current folder. Only a folder that exists counts.
std::string PicturesFolder();

} // namespace host
