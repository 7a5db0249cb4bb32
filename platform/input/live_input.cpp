// Live input as remote 1; see live_input.h.
#include "input/live_input.h"

#include "host/remotes.h"
#include "input/names.h"

#include <wiiuse/wpad.h>

#include <algorithm>
#include <cmath>

namespace host::input {
namespace {

constexpr float kRollStepWheel = 10.0f;
constexpr float kRollStepKey = 4.0f;
constexpr float kPadAimSpeed = 9.0f; // drawing units a frame at full deflection

} // namespace

KeyMeaning LiveInput::Key(input::Key key, bool isAltDown, bool isDown, bool isRepeat) {
  const KeyMeaning meaning = MeaningOfKey(key, isAltDown);
  if (meaning.action == HostAction::RollLeft || meaning.action == HostAction::RollRight) {
    // Held keys turn the remote a little every frame.
    rollPerFrame_ = !isDown ? 0.0f : meaning.action == HostAction::RollLeft ? -kRollStepKey : kRollStepKey;
  }
  if (meaning.buttons != 0) {
    // Press and release work on the key's own held set, so letting go of a key leaves a button
    // that the mouse or pad also holds down.
    if (!isDown) {
      Release(keysHeld_, meaning.buttons);
    } else if (!isRepeat) {
      // A repeat must not count as a press: after a scan has cleared pressed_ it would set the bit
      // again, and the release would then pass for a tap and hold the button one scan too long.
      Press(keysHeld_, meaning.buttons);
    }
  }
  return meaning;
}

void LiveInput::Pointer(Point point) {
  pointerX_ = point.x;
  pointerY_ = point.y;
  hasPointerMoved_ = true;
}

void LiveInput::Mouse(MouseButton button, bool isDown) {
  const uint32_t bits = ButtonsForMouse(button);
  if (isDown) {
    Press(mouseHeld_, bits);
  } else {
    Release(mouseHeld_, bits);
  }
}

void LiveInput::Wheel(int notches) {
  // Returning before hasRolled_ is set leaves a script's roll alone.
  if (notches == 0) {
    return;
  }
  // The roll stops at half a turn and does not wrap: from 175, one notch gives 180, not -175.
  roll_ = std::clamp(roll_ + kRollStepWheel * static_cast<float>(notches), -180.0f, 180.0f);
  hasRolled_ = true;
}

bool LiveInput::Control(std::string_view name, bool isDown) {
  const auto bits = ButtonByName(name);
  if (!bits) {
    return false;
  }
  if (isDown) {
    Press(controlsHeld_, *bits);
  } else {
    Release(controlsHeld_, *bits);
  }
  return true;
}

void LiveInput::Pad(PadButton button, bool isDown, bool isClassicAttached) {
  const uint32_t bits = ButtonsForPad(button, isClassicAttached);
  if (isDown) {
    Press(padHeld_, bits);
  } else {
    Release(padHeld_, bits);
  }
}

void LiveInput::Trigger(float value) {
  const bool isDown = value > kTriggerPressed;
  // Acts only when the trigger crosses the threshold, since it shares padHeld_ with the pad's B
  // button: releasing on every low reading would let go of a B held by that button.
  if (isDown && !isTriggerHeld_) {
    Press(padHeld_, WPAD_BUTTON_B);
  } else if (!isDown && isTriggerHeld_) {
    Release(padHeld_, WPAD_BUTTON_B);
  }
  isTriggerHeld_ = isDown;
}

void LiveInput::Sticks(float leftX, float leftY, float rightX, float rightY) {
  const Stick stick = StickFromAxes(leftX, leftY);
  // A stick resting where it was marks nothing as moved, so repeated reports do not overwrite a
  // script's stick.
  if (!(stick == stick_)) {
    stick_ = stick;
    hasStickMoved_ = true;
  }
  const Stick aim = StickFromAxes(rightX, rightY);
  // Turns angle and magnitude back into x and y, now with the dead zone taken out. The cosine is
  // negated because angle 0 is up while y grows downwards: angle 0 at magnitude 0.5 gives (0,
  // -0.5).
  const double radians = aim.angle * M_PI / 180.0;
  aimX_ = static_cast<float>(std::sin(radians) * aim.magnitude);
  aimY_ = static_cast<float>(-std::cos(radians) * aim.magnitude);
}

void LiveInput::LosePad() {
  // Cleared directly and not through Release, so a pad button still down that no scan has seen is
  // dropped, not turned into a tap.
  padHeld_ = 0;
  isTriggerHeld_ = false;
  if (!(stick_ == Stick{})) {
    stick_ = {};
    hasStickMoved_ = true;
  }
  aimX_ = aimY_ = 0.0f;
}

void LiveInput::LetGo() {
  // Release takes its bits by value, so passing the held set as both arguments still records the
  // taps before emptying it. The pad's buttons stay held.
  Release(keysHeld_, keysHeld_);
  Release(mouseHeld_, mouseHeld_);
  Release(controlsHeld_, controlsHeld_);
  rollPerFrame_ = 0.0f;
}

void LiveInput::Attachment(int attachment) {
  if (attachment != attachment_) {
    attachment_ = attachment;
    hasAttachmentChanged_ = true;
  }
}

void LiveInput::Apply(RemoteInput& remote, uint64_t frame) {
  // Connects once only; a later disconnection made elsewhere is not undone by the next scan.
  if (!isConnected_) {
    remote.connected = true;
    isConnected_ = true;
  }
  // Without hasStepped_, a first scan at frame 0 would equal the initial lastStepFrame_ and miss
  // its step.
  const bool isNewFrame = !hasStepped_ || frame != lastStepFrame_;
  hasStepped_ = true;
  lastStepFrame_ = frame;
  if (isNewFrame && rollPerFrame_ != 0.0f) {
    roll_ = std::clamp(roll_ + rollPerFrame_, -180.0f, 180.0f);
    hasRolled_ = true;
  }
  if (isNewFrame && (aimX_ != 0.0f || aimY_ != 0.0f)) {
    // Full deflection to the right takes x from 320 to 329 in one frame; the clamp keeps the
    // pointer inside the drawing.
    pointerX_ = std::clamp(pointerX_ + aimX_ * kPadAimSpeed, 0.0f, 639.0f);
    pointerY_ = std::clamp(pointerY_ + aimY_ * kPadAimSpeed, -37.0f, 510.0f);
    hasPointerMoved_ = true;
  }
  if (hasPointerMoved_) {
    remote.x = pointerX_;
    remote.y = pointerY_;
    hasPointerMoved_ = false;
  }
  if (hasRolled_) {
    remote.roll = roll_;
    hasRolled_ = false;
  }
  // Only the buttons this input holds or held are its own: a script's stay.
  const uint32_t live = keysHeld_ | mouseHeld_ | controlsHeld_ | padHeld_ | tapped_;
  // If a script holds A and the player has just let go of B, held is A|B and liveHeld_ is B, which
  // leaves A.
  remote.held = (remote.held & ~liveHeld_) | live;
  liveHeld_ = live;
  // Cleared only after live was built from tapped_. The tap is now in liveHeld_, so the next scan
  // takes it out of the remote again.
  pressed_ = 0;
  tapped_ = 0;
  if (hasStickMoved_) {
    remote.stickAngle = stick_.angle;
    remote.stickMagnitude = stick_.magnitude;
    hasStickMoved_ = false;
  }
  if (hasAttachmentChanged_) {
    remote.attachment = attachment_;
    hasAttachmentChanged_ = false;
  }
  // Added, not assigned, so presses already counted in the remote are kept.
  remote.powerPresses += powerPresses_;
  powerPresses_ = 0;
}

} // namespace host::input
