// The window backend: shows the console's framebuffer in an SDL2 window, paces
// frames to the console's 59.94 Hz, pauses while the window has no focus, shows
// the game's icon and plays the game's sounds (M mutes). Its parts: the events
// (window_events: mouse, keyboard and gamepads into remote 1, rumble), where the
// window stands and fullscreen (placement), the pause overlay, F12's screenshots
// (window_shots) and the notice that says where they went. Recording and
// scripts are the entry's, around any backend.
//
// Depends on SDL2 and the host services. The game and the engine never see any of it.
#include "backends/window.h"
#include "notice.h"
#include "pause_overlay.h"
#include "placement.h"
#include "sdl_audio.h"
#include "window_events.h"
#include "window_map.h"
#include "window_shots.h"

#include "host/card.h"
#include "host/pacing.h"
#include "host/png.h"
#include "host/remotes.h"
#include "host/session.h"
#include "host/voice.h"

#include <SDL2/SDL.h>
#include <plinkhaven_icon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace host {
namespace {

class WindowBackend final : public Backend {
public:
  explicit WindowBackend(const HostOptions& options) : options_(options), shots_(options.screenshotDir) {}
  ~WindowBackend() override {
    SetCardSharing({}); // no save waits through a window that is gone
    Close();
  }

  bool Open(std::string& error);
  void PollInput(uint64_t frame) override;
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override;
  void WaitRetrace() override;
  void Rumble(int chan, bool isOn) override;
  // While a save waits for another copy of the game to finish its own: the window
  // goes on answering and says why the game stands still; false once the player
  // closes it (the save then goes on without waiting, and the program ends).
  bool WhileSaveWaits();

private:
  bool OpenDisplay(std::string& error);
  bool OpenWindow(std::string& error);
  void Close();
  void PumpEvents();
  void Handle(const SDL_Event& event);
  void WaitForFocus();
  void ShowPicture(bool isPaused);
  SDL_Texture* SharpSource(const window::Rect& picture);
  void SetIcon();
  void SetFullscreen(bool isOn);
  void SaveWantedShot();
  void OpenVoices();
  void ShowSoundState();
  double NowMs() const { return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / counterFrequency_; }

  HostOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The picture at a whole multiple of its size, for windows between two multiples.
  SDL_Texture* upscaled_ = nullptr;
  int upscaledMultiple_ = 0;
  std::unique_ptr<window::WindowEvents> events_;
  std::unique_ptr<window::Placement> placement_;
  std::unique_ptr<SdlVoiceOutput> voices_; // none: no audio device, the game plays on silently
  std::unique_ptr<Notice> notice_;         // where F12 put the picture
  std::unique_ptr<window::PauseOverlay> pause_;
  window::WindowShots shots_;
  Picture picture_{std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4, 0), kScreenWidth,
                   kScreenHeight};
  bool hasPicture_ = false;
  bool isShotWanted_ = false; // F12 pressed before the game's first picture
  uint64_t shownFrame_ = 0;   // number of the picture on screen
  FramePacer pacer_;
  uint64_t counterFrequency_ = 1;
};

// SDL's display, only the one the environment names, so that a dead one fails
// in one clear line.
bool WindowBackend::OpenDisplay(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  const bool isDriverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!isDriverChosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (!isDriverChosen) {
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
  return true;
}

// The window, hidden until it is placed, its renderer and the picture's texture.
bool WindowBackend::OpenWindow(std::string& error) {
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
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight);
  }
  if (texture_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    return false;
  }
  return true;
}

bool WindowBackend::Open(std::string& error) {
  if (!OpenDisplay(error) || !OpenWindow(error)) {
    return false;
  }
  notice_ = std::make_unique<Notice>(renderer_);
  pause_ = std::make_unique<window::PauseOverlay>(renderer_);
  events_ = std::make_unique<window::WindowEvents>(window_, renderer_, options_.attachment);
  placement_ = std::make_unique<window::Placement>(window_);
  // Shown only now: making the renderer may make the window anew.
  placement_->Place(options_.scale);
  SDL_ShowCursor(SDL_DISABLE);
  counterFrequency_ = SDL_GetPerformanceFrequency();
  pacer_.Restart(NowMs());
  events_->OpenPads();
  if (options_.isFullscreen) {
    placement_->SetFullscreen(true);
  }
  if (options_.isMaximised) {
    placement_->Maximise();
  }
  NoteFullscreen(placement_->IsFullscreen());
  NoteMaximised(options_.isMaximised);
  OpenVoices();
  ShowPicture(false);
  return true;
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
  events_.reset();
  placement_.reset();
  notice_.reset();
  pause_.reset();
  for (SDL_Texture** texture : {&upscaled_, &texture_}) {
    if (*texture != nullptr) {
      SDL_DestroyTexture(*texture);
      *texture = nullptr;
    }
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

void WindowBackend::Handle(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT &&
      (event.window.event == SDL_WINDOWEVENT_MAXIMIZED || event.window.event == SDL_WINDOWEVENT_RESTORED)) {
    NoteMaximised(placement_->IsMaximised());
  }
  switch (events_->Handle(event)) {
  case window::Request::Fullscreen:
    SetFullscreen(!placement_->IsFullscreen());
    break;
  case window::Request::Screenshot:
    // The window shows while the game still loads its pictures: a press then
    // waits for the game's first picture rather than being lost.
    isShotWanted_ = true;
    SaveWantedShot();
    break;
  case window::Request::Mute:
    ToggleMute();
    ShowSoundState();
    break;
  case window::Request::None:
    break;
  }
}

void WindowBackend::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    Handle(event);
  }
}

void WindowBackend::PollInput(uint64_t frame) {
  PumpEvents();
  events_->Apply(Input().remote[0], frame);
}

void WindowBackend::Present(const uint8_t* rgba, int width, int height, uint64_t frame) {
  if (width == kScreenWidth && height == kScreenHeight && rgba != nullptr) {
    std::copy(rgba, rgba + picture_.rgba.size(), picture_.rgba.begin());
    hasPicture_ = true;
    shownFrame_ = frame;
    SaveWantedShot();
  }
  ShowPicture(false);
}

void WindowBackend::SaveWantedShot() {
  if (isShotWanted_ && hasPicture_) {
    isShotWanted_ = false;
    shots_.Save(picture_, shownFrame_, *notice_);
  }
}

void WindowBackend::ShowPicture(bool isPaused) {
  SDL_UpdateTexture(texture_, nullptr, picture_.rgba.data(), kScreenWidth * 4);
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  const window::Rect r = window::Letterbox(outputW, outputH);
  SDL_Texture* source = SharpSource(r);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &dst);
  if (isPaused) {
    pause_->Draw(dst);
  }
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

bool WindowBackend::WhileSaveWaits() {
  PumpEvents();
  notice_->Show("Saving: waiting for another copy of Plinkhaven to finish its save", "", SDL_GetTicks64());
  ShowPicture(false);
  return !events_->IsClosing();
}

// No frame counts while the player is away; the game resumes where it was.
void WindowBackend::WaitForFocus() {
  ShowPicture(true);
  while (!events_->HasFocus() && !events_->IsClosing()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) != 0) {
      Handle(event);
    }
  }
  ShowPicture(false);
  pacer_.Restart(NowMs());
}

void WindowBackend::WaitRetrace() {
  PumpEvents();
  if (!events_->HasFocus()) {
    WaitForFocus();
  }
  const double start = NowMs();
  SleepUntil(
      start + pacer_.NextWait(start), [this] { return NowMs(); }, [](uint32_t ms) { SDL_Delay(ms); });
}

void WindowBackend::Rumble(int chan, bool isOn) {
  if (chan == 0) {
    events_->Rumble(isOn);
  }
}

void WindowBackend::SetFullscreen(bool isOn) {
  placement_->SetFullscreen(isOn);
  NoteFullscreen(placement_->IsFullscreen());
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

} // namespace

OpenedWindow CreateWindowBackend(const HostOptions& options) {
  OpenedWindow opened;
  auto backend = std::make_unique<WindowBackend>(options);
  if (backend->Open(opened.error)) {
    WindowBackend* window = backend.get();
    opened.cardSharing.whileWaiting = [window] { return window->WhileSaveWaits(); };
    opened.backend = std::move(backend);
  }
  return opened;
}

} // namespace host
