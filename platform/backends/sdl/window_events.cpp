/*
 * Turns SDL's events into the state of one remote and into the few requests the window itself must
 * carry out. Handle sorts each event: mouse, keys and pad feed input_, window events change focus
 * and cursor, and only a key can return something other than Request::None. Apply then runs once
 * per input poll, after the waiting events are handled, and writes what input_ gathered into the
 * remote. One gamepad at most is held at a time, and pad_ is null whenever there is none.
 */
#include "window_events.h"

#include "placement.h"
#include "window_map.h"

#include <wiiuse/wpad.h>

namespace host::window {

// The backend destroys this object before SDL_Quit, so the pad is closed while SDL is still
// running.
WindowEvents::~WindowEvents() {
  if (pad_ != nullptr) {
    SDL_GameControllerClose(pad_);
  }
}

void WindowEvents::OpenPads() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    OpenPad(i);
  }
}

Request WindowEvents::Handle(const SDL_Event& event) {
  switch (event.type) {
  case SDL_QUIT:
    // Only counted here; the next Apply passes the presses on.
    ++powerPresses_;
    break;
  case SDL_WINDOWEVENT:
    HandleWindow(event.window);
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    return HandleKey(event.key);
  case SDL_MOUSEMOTION:
    UpdatePointerFromMouse(event.motion.x, event.motion.y);
    break;
  case SDL_MOUSEBUTTONDOWN:
    // The pointer moves first, so the press lands where the click was made.
    UpdatePointerFromMouse(event.button.x, event.button.y);
    input_.Mouse(MouseFromSdl(event.button.button), true);
    break;
  case SDL_MOUSEBUTTONUP:
    input_.Mouse(MouseFromSdl(event.button.button), false);
    break;
  case SDL_MOUSEWHEEL:
    input_.Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
    break;
  default:
    HandlePad(event);
    break;
  }
  return Request::None;
}

void WindowEvents::HandleWindow(const SDL_WindowEvent& event) {
  switch (event.event) {
  case SDL_WINDOWEVENT_FOCUS_LOST:
    hasFocus_ = false;
    break;
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    hasFocus_ = true;
    break;
  case SDL_WINDOWEVENT_LEAVE:
    SDL_ShowCursor(SDL_ENABLE);
    break;
  case SDL_WINDOWEVENT_ENTER:
    SDL_ShowCursor(SDL_DISABLE);
    break;
  default:
    break;
  }
}

Request WindowEvents::HandleKey(const SDL_KeyboardEvent& event) {
  const bool isDown = event.type == SDL_KEYDOWN;
  const bool isRepeat = event.repeat != 0;
  // Releases and repeats reach input_ too; the test below only keeps them from making a request,
  // so holding the fullscreen key switches once.
  const input::KeyMeaning meaning =
      input_.Key(KeyFromSdl(event.keysym.sym), (event.keysym.mod & KMOD_ALT) != 0, isDown, isRepeat);
  if (!isDown || isRepeat) {
    return Request::None;
  }
  switch (meaning.action) {
  case input::HostAction::Fullscreen:
    return Request::Fullscreen;
  case input::HostAction::Screenshot:
    return Request::Screenshot;
  case input::HostAction::Mute:
    return Request::Mute;
  default:
    return Request::None;
  }
}

void WindowEvents::HandlePad(const SDL_Event& event) {
  switch (event.type) {
  case SDL_CONTROLLERDEVICEADDED:
    OpenPad(event.cdevice.which);
    break;
  case SDL_CONTROLLERDEVICEREMOVED:
    // On removal `which` is an instance ID, while on addition it is a device index, hence the
    // lookup through the joystick. Other devices leaving don't disturb the held pad.
    if (pad_ != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == event.cdevice.which) {
      SDL_GameControllerClose(pad_);
      pad_ = nullptr;
      input_.LosePad();
    }
    break;
  case SDL_CONTROLLERBUTTONDOWN:
  case SDL_CONTROLLERBUTTONUP:
    if (const auto button = PadFromSdl(static_cast<SDL_GameControllerButton>(event.cbutton.button))) {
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

void WindowEvents::OpenPad(int deviceIndex) {
  // The first pad opened stays; the same device announced again changes nothing.
  if (pad_ != nullptr || !SDL_IsGameController(deviceIndex)) {
    return;
  }
  pad_ = SDL_GameControllerOpen(deviceIndex);
}

void WindowEvents::ReadSticks() {
  if (pad_ == nullptr) {
    return;
  }
  // Scales to about -1 to 1: 32767 gives 1.0, 16384 about 0.5.
  auto axis = [this](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad_, a) / 32767.0f; };
  input_.Sticks(axis(SDL_CONTROLLER_AXIS_LEFTX), axis(SDL_CONTROLLER_AXIS_LEFTY), axis(SDL_CONTROLLER_AXIS_RIGHTX),
                axis(SDL_CONTROLLER_AXIS_RIGHTY));
  input_.Trigger(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

// A fixed attachment wins; otherwise it follows the pad as it comes and goes.
int WindowEvents::AttachmentNow() const {
  if (attachment_) {
    return *attachment_;
  }
  return pad_ != nullptr ? WPAD_EXP_NUNCHUK : WPAD_EXP_NONE;
}

void WindowEvents::Rumble(bool isOn) {
  if (pad_ == nullptr) {
    return;
  }
  // Long enough to bridge frames; switching off stops it at once.
  SDL_GameControllerRumble(pad_, isOn ? 0x6000 : 0, isOn ? 0xA000 : 0, isOn ? 1000 : 0);
}

void WindowEvents::UpdatePointerFromMouse(int x, int y) {
  int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  // Mouse positions come in window units; the picture is laid out in output pixels.
  const int px = windowW > 0 ? x * outputW / windowW : x;
  // With a window 600 high and an output of 1200, y = 300 becomes 600. A height of zero skips the
  // division.
  const int py = windowH > 0 ? y * outputH / windowH : y;
  // Outside the picture the pointer stays where it last was.
  if (const auto point = WindowToDrawing(px, py, Letterbox(outputW, outputH))) {
    input_.Pointer(*point);
  }
}

void WindowEvents::FollowGeometry() {
  Geometry now;
  SDL_GetWindowPosition(window_, &now.x, &now.y);
  SDL_GetWindowSize(window_, &now.w, &now.h);
  SDL_GetRendererOutputSize(renderer_, &now.outputW, &now.outputH);
  // The window system carries out a change of geometry a while after SDL reports
  // it, so the mouse's place in the window is asked afresh at every scan: when
  // the window moved or changed size under the still mouse, the pointer follows.
  const std::optional<SDL_Point> mouse = MouseInWindow(window_);
  // Entering or leaving the window counts as a move. The coordinates are compared only when both
  // places exist, since the first test has already caught the other cases.
  const bool hasMouseMoved = mouse.has_value() != lastMouse_.has_value() ||
                             (mouse && (mouse->x != lastMouse_->x || mouse->y != lastMouse_->y));
  if (geometry_ == now && !hasMouseMoved) {
    return;
  }
  // Stored even with the mouse outside, so its return is noticed.
  geometry_ = now;
  lastMouse_ = mouse;
  if (mouse) {
    UpdatePointerFromMouse(mouse->x, mouse->y);
  }
}

void WindowEvents::Apply(RemoteInput& remote, uint64_t frame) {
  // Pointer, attachment and power presses must be up to date before input_ fills the remote below.
  FollowGeometry();
  input_.Attachment(AttachmentNow());
  for (; powerPresses_ > 0; --powerPresses_) {
    input_.PowerPress();
  }
  input_.Apply(remote, frame);
}

} // namespace host::window
