// The window backend: shows the console's framebuffer in an SDL2 window, turns
// mouse, keyboard and gamepads into remote 1, rumbles gamepads, paces frames to
// the console's 59.94 Hz, pauses while the window has no focus, takes F12
// screenshots (into the player's pictures folder), shows the game's icon, plays
// the game's sounds (M mutes). Recording the input is the entry's, around any
// backend.
//
// Depends on SDL2, the host services and entry/entry.h. The game and the
// engine never see any of it.
#include "input/live_input.h"
#include "notice.h"
#include "sdl_audio.h"
#include "window_map.h"

#include "entry/entry.h"
#include "host/backend.h"
#include "host/png.h"
#include "host/session.h"
#include "host/user_folders.h"
#include "host/voice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <plinkhaven_icon.h>
#include <wiiuse/wpad.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

// The console's field rate: 60000 / 1001 frames a second.
constexpr double kFramePeriodSeconds = 1001.0 / 60000.0;
constexpr int kMaxAutoScale = 8; // the largest window chosen without --scale

// "Paused" in a 5 x 7 pixel font, one string a row, '#' lit.
constexpr const char* kPausedGlyphs[7] = {
    "####   ##  #  #  ###  #### ### ", //
    "#   # #  # #  # #     #    #  #", //
    "#   # #  # #  # #     #    #  #", //
    "####  #### #  #  ##   ###  #  #", //
    "#     #  # #  #    #  #    #  #", //
    "#     #  # #  #    #  #    #  #", //
    "#     #  #  ##  ###   #### ### ", //
};

class WindowBackend final : public Backend {
public:
  explicit WindowBackend(const HostOptions& options) : options_(options), attachment_(options.attachment) {}
  ~WindowBackend() override { Close(); }

  bool Open(std::string& error);
  void PollInput(uint64_t frame) override;
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override;
  void WaitRetrace() override;
  void Rumble(int chan, bool isOn) override;

private:
  void Close();
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  void ShowPicture(bool isPaused);
  SDL_Texture* SharpSource(const window::Rect& picture);
  void SaveScreenshot();
  void SetIcon();
  void ToggleFullscreen();
  void SetFullscreen(bool isOn);
  // Other systems (Wayland, off screen) always carry out a fullscreen request.
  bool HasWindowManager() const;
  enum class XManager { NotX, Absent, Present };
  XManager ManagerOfX() const;
  window::Borders WaitForBorders();
  void PlaceWindow();
  void UpdatePointerFromMouse(int x, int y);
  void FollowGeometry();
  // Where the mouse is on the screen and in the window (window units).
  struct MousePlace {
    SDL_Point screen{0, 0}, window{0, 0};
  };
  MousePlace QueryMouse() const;
  // Where the mouse is in the window, if it is over it.
  std::optional<SDL_Point> MouseInWindow() const;
  void OpenPad(int deviceIndex);
  void ReadSticks();
  int AttachmentNow() const;
  void OpenVoices();
  void ShowSoundState();

  HostOptions options_;
  std::optional<int> attachment_; // none: a Nunchuk while a gamepad is connected
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The picture at a whole multiple of its size, for windows between two multiples.
  SDL_Texture* upscaled_ = nullptr;
  int upscaledMultiple_ = 0;
  SDL_GameController* pad_ = nullptr;
  std::unique_ptr<SdlVoiceOutput> voices_; // none: no audio device, the game plays on silently
  std::unique_ptr<Notice> notice_;         // where F12 put the picture
  std::vector<uint8_t> picture_ = std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4, 0);
  bool hasPicture_ = false;
  bool hasFocus_ = true;
  bool isFullscreen_ = false;
  // Fullscreen without a window manager: a borderless window over the display,
  // and where the window stood before.
  bool isOwnFullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};
  // Where the window and its picture were at the last scan: when any of it
  // changes, the pointer is put afresh under the mouse, which has not moved.
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0, outputW = 0, outputH = 0;
    bool operator==(const Geometry&) const = default;
  };
  std::optional<Geometry> geometry_;
  std::optional<SDL_Point> lastMouse_;

  // The player's input, merged into remote 1 at each scan by the rules every backend shares.
  input::LiveInput input_;
  int powerPresses_ = 0; // closing the window, until the next scan

  double nextRetrace_ = 0.0;
  uint64_t counterFrequency_ = 1;
  uint64_t shownFrame_ = 0; // number of the picture on screen
};

double NowSeconds(uint64_t frequency) {
  return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

bool WindowBackend::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  const bool isDriverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!isDriverChosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (!isDriverChosen) {
    // Only the display the environment names, so a dead one fails in one clear line.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") != nullptr ? "wayland,x11" : "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  // SDL falls back to drawing off screen when no display answers; nobody would see the game.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!isDriverChosen && (driver == "offscreen" || driver == "dummy")) {
    error = "no display (" + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") + " does not answer)";
    return false;
  }
  window_ = SDL_CreateWindow("Plinkhaven", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth,
                             kScreenHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    error = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  SetIcon();
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return false;
  }
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return false;
  }
  notice_ = std::make_unique<Notice>(renderer_);
  // Shown only now: making the renderer may make the window anew.
  PlaceWindow();
  SDL_ShowCursor(SDL_DISABLE);
  counterFrequency_ = SDL_GetPerformanceFrequency();
  nextRetrace_ = NowSeconds(counterFrequency_);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    OpenPad(i);
  }
  if (options_.isFullscreen) {
    SetFullscreen(true);
  }
  NoteFullscreen(isFullscreen_);
  OpenVoices();
  ShowPicture(false);
  return true;
}

// The display under the mouse, where the player is looking; else the first.
int DisplayUnderMouse() {
  SDL_Point mouse{0, 0};
  SDL_GetGlobalMouseState(&mouse.x, &mouse.y);
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&mouse, &bounds)) {
      return i;
    }
  }
  return 0;
}

void WindowBackend::PlaceWindow() {
  const int display = DisplayUnderMouse();
  SDL_Rect area{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) {
    SDL_GetDisplayBounds(display, &area);
  }
  const window::Rect usable{area.x, area.y, area.w, area.h};
  const int wanted = options_.scale > 0 ? options_.scale : kMaxAutoScale;
  // --scale asks for a whole multiple; otherwise the largest size that fits.
  auto fitting = [&](const window::Borders& borders) {
    if (options_.scale > 0) {
      const int scale = window::FittingScale(usable, borders, wanted);
      return window::Size{kScreenWidth * scale, kScreenHeight * scale};
    }
    return window::FittingSize(usable, borders, wanted);
  };
  // First as if without decorations; they are known once the window is shown.
  window::Size size = fitting({});
  window::Rect place = window::CentredWindow(usable, {}, size.w, size.h);
  SDL_SetWindowSize(window_, place.w, place.h);
  SDL_SetWindowPosition(window_, place.x, place.y);
  SDL_ShowWindow(window_);
  const window::Borders borders = WaitForBorders();
  size = fitting(borders);
  place = window::CentredWindow(usable, borders, size.w, size.h);
  SDL_SetWindowSize(window_, place.w, place.h);
  SDL_SetWindowPosition(window_, place.x, place.y);
  const int scale = size.w / kScreenWidth;
  if (options_.scale > scale) {
    std::fprintf(stderr, "plinkhaven: --scale %d does not fit the screen (%d x %d free); using --scale %d\n",
                 options_.scale, usable.w, usable.h, scale);
  }
}

bool WindowBackend::HasWindowManager() const {
  return ManagerOfX() != XManager::Absent;
}

WindowBackend::XManager WindowBackend::ManagerOfX() const {
#if defined(PLINKHAVEN_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return XManager::NotX;
  }
  // A window manager that follows the desktop conventions names itself on the root window.
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) {
    return XManager::Absent;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const bool isRead = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &count, &remaining, &data) == Success;
  const bool hasManager = isRead && type == XA_WINDOW && count == 1;
  if (data != nullptr) {
    XFree(data);
  }
  return hasManager ? XManager::Present : XManager::Absent;
#else
  return XManager::NotX;
#endif
}

window::Borders WindowBackend::WaitForBorders() {
  window::Borders borders;
  // Only an X window manager reports its frame, and only a while after showing it.
  if (ManagerOfX() != XManager::Present) {
    return borders;
  }
  // The window manager tells its frame's size a moment after the window shows.
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t deadline = SDL_GetPerformanceCounter() + frequency * 4;
  while (SDL_GetPerformanceCounter() < deadline) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom, &borders.right) == 0 &&
        (borders.top > 0 || borders.left > 0)) {
      return borders;
    }
    SDL_Delay(10);
  }
  return {};
}

void WindowBackend::OpenVoices() {
  std::string error;
  voices_ = SdlVoiceOutput::Open(error);
  if (voices_ == nullptr) {
    std::fprintf(stderr, "plinkhaven: no sound (%s); playing on without it\n", error.c_str());
  } else {
    SetVoiceOutput(voices_.get());
  }
  ShowSoundState();
}

// The title bar says when the game is muted; the picture itself stays the game's.
void WindowBackend::ShowSoundState() {
  SDL_SetWindowTitle(window_, IsMuted() ? "Plinkhaven (muted: M)" : "Plinkhaven");
}

void WindowBackend::Close() {
  if (voices_ != nullptr) {
    SetVoiceOutput(nullptr);
    voices_.reset();
  }
  if (pad_ != nullptr) {
    SDL_GameControllerClose(pad_);
    pad_ = nullptr;
  }
  notice_.reset();
  if (upscaled_ != nullptr) {
    SDL_DestroyTexture(upscaled_);
    upscaled_ = nullptr;
  }
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  SDL_Quit();
}

void WindowBackend::OpenPad(int deviceIndex) {
  if (pad_ != nullptr || !SDL_IsGameController(deviceIndex)) {
    return;
  }
  pad_ = SDL_GameControllerOpen(deviceIndex);
}

int WindowBackend::AttachmentNow() const {
  if (attachment_) {
    return *attachment_;
  }
  return pad_ != nullptr ? WPAD_EXP_NUNCHUK : WPAD_EXP_NONE;
}

void WindowBackend::UpdatePointerFromMouse(int x, int y) {
  int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  // Mouse positions come in window units; the picture is laid out in output pixels.
  const int px = windowW > 0 ? x * outputW / windowW : x;
  const int py = windowH > 0 ? y * outputH / windowH : y;
  // Outside the picture the pointer stays where it last was.
  if (const auto point = window::WindowToDrawing(px, py, window::Letterbox(outputW, outputH))) {
    input_.Pointer(*point);
  }
}

void WindowBackend::FollowGeometry() {
  Geometry now;
  SDL_GetWindowPosition(window_, &now.x, &now.y);
  SDL_GetWindowSize(window_, &now.w, &now.h);
  SDL_GetRendererOutputSize(renderer_, &now.outputW, &now.outputH);
  // The window system carries out a change of geometry a while after SDL reports
  // it, so the mouse's place in the window is asked afresh at every scan: when
  // the window moved or changed size under the still mouse, the pointer follows.
  const std::optional<SDL_Point> mouse = MouseInWindow();
  const bool hasMouseMoved = mouse.has_value() != lastMouse_.has_value() ||
                             (mouse && (mouse->x != lastMouse_->x || mouse->y != lastMouse_->y));
  if (geometry_ == now && !hasMouseMoved) {
    return;
  }
  geometry_ = now;
  lastMouse_ = mouse;
  if (mouse) {
    UpdatePointerFromMouse(mouse->x, mouse->y);
  }
}

WindowBackend::MousePlace WindowBackend::QueryMouse() const {
  MousePlace place;
#if defined(PLINKHAVEN_HAS_X11) && defined(SDL_VIDEO_DRIVER_X11)
  // Asked of the X server itself: SDL's own idea of the mouse's place only
  // changes with the mouse's motion, not with the window's.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    ::Window root = 0, child = 0;
    unsigned int mask = 0;
    XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &place.screen.x, &place.screen.y,
                  &place.window.x, &place.window.y, &mask);
    return place;
  }
#endif
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&place.screen.x, &place.screen.y);
  SDL_GetWindowPosition(window_, &x, &y);
  place.window = {place.screen.x - x, place.screen.y - y};
  return place;
}

std::optional<SDL_Point> WindowBackend::MouseInWindow() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const SDL_Rect inside{0, 0, w, h};
  const MousePlace place = QueryMouse();
  if (SDL_PointInRect(&place.window, &inside)) {
    return place.window;
  }
  return std::nullopt;
}

void WindowBackend::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
  case SDL_QUIT:
    ++powerPresses_;
    break;
  case SDL_WINDOWEVENT:
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      hasFocus_ = false;
    } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
      hasFocus_ = true;
    } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
      SDL_ShowCursor(SDL_ENABLE);
    } else if (event.window.event == SDL_WINDOWEVENT_ENTER) {
      SDL_ShowCursor(SDL_DISABLE);
    }
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    const bool isDown = event.type == SDL_KEYDOWN;
    const bool isRepeat = event.key.repeat != 0;
    const input::KeyMeaning meaning =
        input_.Key(window::KeyFromSdl(event.key.keysym.sym), (event.key.keysym.mod & KMOD_ALT) != 0, isDown, isRepeat);
    if (!isDown || isRepeat) {
      break;
    }
    if (meaning.action == input::HostAction::Fullscreen) {
      ToggleFullscreen();
    } else if (meaning.action == input::HostAction::Screenshot) {
      SaveScreenshot();
    } else if (meaning.action == input::HostAction::Mute) {
      ToggleMute();
      ShowSoundState();
    }
    break;
  }
  case SDL_MOUSEMOTION:
    UpdatePointerFromMouse(event.motion.x, event.motion.y);
    break;
  case SDL_MOUSEBUTTONDOWN:
    UpdatePointerFromMouse(event.button.x, event.button.y);
    input_.Mouse(window::MouseFromSdl(event.button.button), true);
    break;
  case SDL_MOUSEBUTTONUP:
    input_.Mouse(window::MouseFromSdl(event.button.button), false);
    break;
  case SDL_MOUSEWHEEL:
    input_.Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
    break;
  case SDL_CONTROLLERDEVICEADDED:
    OpenPad(event.cdevice.which);
    break;
  case SDL_CONTROLLERDEVICEREMOVED:
    if (pad_ != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == event.cdevice.which) {
      SDL_GameControllerClose(pad_);
      pad_ = nullptr;
      input_.LosePad();
    }
    break;
  case SDL_CONTROLLERBUTTONDOWN:
  case SDL_CONTROLLERBUTTONUP:
    if (const auto button = window::PadFromSdl(static_cast<SDL_GameControllerButton>(event.cbutton.button))) {
      input_.Pad(*button, event.type == SDL_CONTROLLERBUTTONDOWN, AttachmentNow() == WPAD_EXP_CLASSIC);
    }
    break;
  case SDL_CONTROLLERAXISMOTION:
    ReadSticks();
    break;
  default:
    break;
  }
}

void WindowBackend::ReadSticks() {
  if (pad_ == nullptr) {
    return;
  }
  auto axis = [this](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad_, a) / 32767.0f; };
  input_.Sticks(axis(SDL_CONTROLLER_AXIS_LEFTX), axis(SDL_CONTROLLER_AXIS_LEFTY), axis(SDL_CONTROLLER_AXIS_RIGHTX),
                axis(SDL_CONTROLLER_AXIS_RIGHTY));
  input_.Trigger(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

void WindowBackend::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    HandleEvent(event);
  }
}

void WindowBackend::PollInput(uint64_t frame) {
  PumpEvents();
  FollowGeometry();
  input_.Attachment(AttachmentNow());
  for (; powerPresses_ > 0; --powerPresses_) {
    input_.PowerPress();
  }
  input_.Apply(Input().remote[0], frame);
}

void WindowBackend::Present(const uint8_t* rgba, int width, int height, uint64_t frame) {
  if (width == kScreenWidth && height == kScreenHeight && rgba != nullptr) {
    std::copy(rgba, rgba + picture_.size(), picture_.begin());
    hasPicture_ = true;
    shownFrame_ = frame;
  }
  ShowPicture(false);
}

void WindowBackend::ShowPicture(bool isPaused) {
  std::vector<uint8_t> shown;
  const uint8_t* pixels = picture_.data();
  if (isPaused) {
    // Dimmed picture with the word in the middle.
    shown = picture_;
    for (size_t i = 0; i < shown.size(); i += 4) {
      for (int c = 0; c < 3; ++c) {
        shown[i + c] = static_cast<uint8_t>(shown[i + c] * 2 / 5);
      }
    }
    constexpr int kDot = 6;
    const int glyphWidth = static_cast<int>(std::char_traits<char>::length(kPausedGlyphs[0]));
    const int left = (kScreenWidth - glyphWidth * kDot) / 2;
    const int top = (kScreenHeight - 7 * kDot) / 2;
    for (int gy = 0; gy < 7; ++gy) {
      for (int gx = 0; gx < glyphWidth; ++gx) {
        if (kPausedGlyphs[gy][gx] != '#') {
          continue;
        }
        for (int y = 0; y < kDot; ++y) {
          for (int x = 0; x < kDot; ++x) {
            uint8_t* p = &shown[(static_cast<size_t>(top + gy * kDot + y) * kScreenWidth + left + gx * kDot + x) * 4];
            p[0] = p[1] = p[2] = 255;
          }
        }
      }
    }
    pixels = shown.data();
  }
  SDL_UpdateTexture(texture_, nullptr, pixels, kScreenWidth * 4);
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  const window::Rect r = window::Letterbox(outputW, outputH);
  SDL_Texture* source = SharpSource(r);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &dst);
  notice_->Draw(dst, SDL_GetTicks64());
  SDL_RenderPresent(renderer_);
}

// What to draw the picture from so that it stays sharp at any size: at a whole
// multiple, the picture itself with its pixels repeated; between two multiples,
// the picture repeated up to the lower multiple, then smoothed the rest of the
// way (so pixels stay square and edges soften by less than a pixel); below its
// own size, the picture smoothed down.
SDL_Texture* WindowBackend::SharpSource(const window::Rect& picture) {
  const int multiple = std::min(picture.w / kScreenWidth, picture.h / kScreenHeight);
  const bool isWhole = multiple >= 1 && picture.w == kScreenWidth * multiple && picture.h == kScreenHeight * multiple;
  if (isWhole || multiple < 1) {
    SDL_SetTextureScaleMode(texture_, isWhole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return texture_;
  }
  if (multiple != upscaledMultiple_) {
    if (upscaled_ != nullptr) {
      SDL_DestroyTexture(upscaled_);
    }
    upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                  kScreenWidth * multiple, kScreenHeight * multiple);
    upscaledMultiple_ = upscaled_ != nullptr ? multiple : 0;
  }
  // A renderer that cannot draw into a texture smooths the whole way.
  if (upscaled_ == nullptr || SDL_SetRenderTarget(renderer_, upscaled_) != 0) {
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    return texture_;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
  return upscaled_;
}

void WindowBackend::WaitRetrace() {
  PumpEvents();
  if (!hasFocus_) {
    // No frame counts while the player is away; the game resumes where it was.
    ShowPicture(true);
    while (!hasFocus_ && powerPresses_ == 0) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) {
        HandleEvent(event);
      }
    }
    ShowPicture(false);
    nextRetrace_ = NowSeconds(counterFrequency_);
  }
  nextRetrace_ += kFramePeriodSeconds;
  double now = NowSeconds(counterFrequency_);
  if (now > nextRetrace_ + 4 * kFramePeriodSeconds) {
    // Far behind (a stall, a debugger): start pacing afresh instead of racing.
    nextRetrace_ = now;
    return;
  }
  while (now < nextRetrace_) {
    const double remaining = nextRetrace_ - now;
    if (remaining > 0.002) {
      SDL_Delay(static_cast<Uint32>((remaining - 0.0015) * 1000.0));
    }
    now = NowSeconds(counterFrequency_);
  }
}

void WindowBackend::Rumble(int chan, bool isOn) {
  if (chan != 0 || pad_ == nullptr) {
    return;
  }
  // Long enough to bridge frames; switching off stops it at once.
  SDL_GameControllerRumble(pad_, isOn ? 0x6000 : 0, isOn ? 0xA000 : 0, isOn ? 1000 : 0);
}

void WindowBackend::ToggleFullscreen() {
  SetFullscreen(!isFullscreen_);
}

void WindowBackend::SetFullscreen(bool isOn) {
  if (isOn == isFullscreen_) {
    return;
  }
  if (isOn && !HasWindowManager()) {
    // Nobody would carry out a fullscreen request: the window covers the display
    // itself, so its real size is the one the picture is laid out in.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect bounds{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) {
      return;
    }
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    isOwnFullscreen_ = true;
  } else if (!isOn && isOwnFullscreen_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    isOwnFullscreen_ = false;
  } else {
    // SDL puts the mouse at the same place in the window of the new size, which
    // may be far from where the player left it, or off the window: it goes back.
    const MousePlace before = QueryMouse();
    SDL_SetWindowFullscreen(window_, isOn ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_WarpMouseGlobal(before.screen.x, before.screen.y);
  }
  isFullscreen_ = isOn;
  NoteFullscreen(isOn);
}

// The game's icon on the window (task bars and window switchers show it); a
// window without one still works.
void WindowBackend::SetIcon() {
  Picture icon;
  if (!DecodePng(plinkhaven_icon, plinkhaven_icon_size, icon)) {
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
}

void WindowBackend::SaveScreenshot() {
  if (!hasPicture_) {
    return;
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[64];
  std::strftime(name, sizeof name, "plinkhaven-%Y%m%d-%H%M%S", &local);
  // Started from a desktop's menu, the current folder is the home folder: the
  // pictures folder is where a player looks for a screenshot.
  const std::string folder = options_.screenshotDir.empty() ? PicturesFolder() : options_.screenshotDir;
  std::string path = folder.empty() ? std::string() : folder + "/";
  path += name;
  // Milliseconds in three digits, so that the names sort by time.
  char tail[16];
  std::snprintf(tail, sizeof tail, "-%03d.png", static_cast<int>(millis));
  path += tail;
  Picture picture;
  picture.rgba = picture_;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  // The whole path, so that a player who started the game from a menu can find it.
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  if (!error) {
    path = whole.lexically_normal().string();
  }
  if (std::string why; WritePng(path, picture, false, &why)) {
    // The frame number lets a recording of this session be replayed to the same picture.
    std::fprintf(stderr, "plinkhaven: screenshot of frame %llu saved as %s\n",
                 static_cast<unsigned long long>(shownFrame_), path.c_str());
    notice_->Show("Screenshot saved as ", path, SDL_GetTicks64());
  } else {
    std::fprintf(stderr, "plinkhaven: could not save the screenshot %s (%s)\n", path.c_str(), why.c_str());
    notice_->Show("Could not save the screenshot ", path, SDL_GetTicks64());
  }
}

} // namespace

std::unique_ptr<Backend> CreateWindowBackend(const HostOptions& options) {
  auto backend = std::make_unique<WindowBackend>(options);
  std::string error;
  if (!backend->Open(error)) {
    std::fprintf(stderr, "plinkhaven: %s; run with --headless to play without a window\n", error.c_str());
    std::exit(2);
  }
  return backend;
}

} // namespace host
