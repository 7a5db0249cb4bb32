// The browser backend: shows the console's framebuffer on the page's canvas,
// turns mouse, keyboard, touch and gamepads into remote 1 (through the input
// tables and the live input every backend shares), rumbles gamepads, paces frames to the console's 59.94 Hz while the
// game's loops run unchanged (Asyncify suspends them at each retrace), pauses
// while the tab is hidden, keeps the card in the browser's storage and ends in
// the page.
//
// The page's script (web/plinkhaven.js) owns the DOM: it calls the exported
// web_* functions below from its event handlers and provides Module.web, which
// the EM_JS functions use.
#include "picture_changes.h"
#include "web_input.h"

#include "backends/window.h"
#include "host/backend.h"
#include "host/card.h"
#include "host/mixer.h"
#include "host/pacing.h"
#include "host/session.h"
#include "host/voice.h"

#include <emscripten.h>
#include <wiiuse/wpad.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// clang-format off
// The page's canvas keeps the last picture: only lines first..last changed.
EM_JS(void, web_show_picture, (const uint8_t* rgba, int width, int height, int first, int last), {
  Module.web.showPicture(rgba, width, height, first, last);
});
// Resolves after `milliseconds`, or once the page is shown again if it is hidden:
// returns 1 when the game was paused meanwhile.
EM_ASYNC_JS(int, web_wait, (double milliseconds), {
  return await Module.web.wait(milliseconds);
});
EM_JS(int, web_read_pad, (float* axes, int* buttons), {
  return Module.web.readPad(axes >> 2, buttons >> 2);
});
EM_JS(void, web_rumble, (int isOn), {
  Module.web.rumble(!!isOn);
});
// When the game got its turn of the frame just made and when it handed in the
// picture (its own work: scan, drawing, text), for the benchmark.
EM_JS(void, web_note_frame, (double started, double presented), {
  Module.web.noteFrame(started, presented);
});
EM_JS(void, web_card_changed, (), {
  Module.web.cardChanged();
});
// Around each save: the other tabs of the site keep their copies of the card in
// the same storage, so a save waits its turn among them, takes in their latest
// table before the game merges it, and stores the result before the next goes.
EM_ASYNC_JS(void, web_card_claim, (), {
  await Module.web.cardClaim();
});
EM_ASYNC_JS(void, web_card_release, (), {
  await Module.web.cardRelease();
});
// The sound's state, shown on the page (and kept there across a Reset).
EM_JS(void, web_mute_shown, (int isMuted), {
  Module.web.muteShown(!!isMuted);
});
// A restart hands the page the frames shown so far: the program it loads anew goes
// on from there (its script, its frame count), as a restarted native program does.
EM_JS(void, web_leave, (int isRestart, double frame), {
  Module.web.leave(!!isRestart, frame);
});
// Samples the page's audio wants now to stay a little ahead of the speakers; -1
// while the browser lets no sound play (before the player's first touch or key).
EM_JS(int, web_audio_wanted, (int rate), {
  return Module.web.audioWanted(rate);
});
EM_JS(void, web_audio_play, (const int16_t* samples, int count, int rate), {
  Module.web.audioPlay(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});
// clang-format on

namespace host {
namespace {

class WebBackend;
WebBackend* theBackend = nullptr;

// The card's changes that the site's storage has. The tab's card is copied out
// whole, over whatever the other tabs stored meanwhile, so it is copied out only
// for a change the storage lacks: a save is stored as it is released (under the
// tabs' lock, after taking in their table), and a copy out after it, or at the
// end of a program whose card is unchanged, would put back a stale table. Other
// changes (a rename, a removal, a file written in place: the game makes none)
// are copied out at the next frame without the lock.
uint64_t cardChangesStored = 0;

void StoreCardChanges() {
  if (CardChanges() != cardChangesStored) {
    cardChangesStored = CardChanges();
    web_card_changed();
  }
}

// The browser's voices: the host's mixer, one frame's samples at a time, handed to
// the page, which queues them on its audio clock. Until the browser allows
// sound, time still passes for the voices (mixed and dropped), so that nothing
// bursts out at the first touch.
class WebVoiceOutput final : public VoiceOutput {
public:
  void Start(const VoiceSound& sound) override { mixer_.Start(sound); }
  void SetLevel(float level) override { mixer_.SetLevel(level); }
  // Called once a frame.
  void Feed() {
    due_ += kVoiceRate * kFramePeriodMs / 1000.0;
    const int wanted = web_audio_wanted(kVoiceRate);
    int count = static_cast<int>(due_);
    due_ -= count;
    if (wanted >= 0) {
      // The page may ask for more after a stall, never for a flood.
      count = std::clamp(wanted, 0, kVoiceRate / 4);
    }
    if (count <= 0) {
      return;
    }
    buffer_.resize(static_cast<size_t>(count));
    mixer_.Mix(buffer_.data(), buffer_.size());
    if (wanted >= 0) {
      web_audio_play(buffer_.data(), count, kVoiceRate);
    }
  }

private:
  VoiceMixer mixer_;
  std::vector<int16_t> buffer_;
  double due_ = 0.0;
};

class WebBackend final : public Backend {
public:
  explicit WebBackend(const HostOptions& options) : attachment_(options.attachment) {
    theBackend = this;
    SetVoiceOutput(&voices_);
  }
  ~WebBackend() override {
    SetVoiceOutput(nullptr);
    theBackend = nullptr;
  }

  void PollInput(uint64_t frame) override;
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override;
  void WaitRetrace() override;
  void Rumble(int chan, bool isOn) override;

  web::InputGatherer& Gatherer() { return input_; }

private:
  void ReadPad();
  int AttachmentNow() const {
    if (attachment_) {
      return *attachment_;
    }
    return hasPad_ ? WPAD_EXP_NUNCHUK : WPAD_EXP_NONE;
  }

  std::optional<int> attachment_; // none: a Nunchuk while a gamepad is connected
  web::InputGatherer input_;
  web::PictureChanges pictureChanges_;
  WebVoiceOutput voices_;
  bool hasPad_ = false;
  FramePacer pacer_;
  double frameStarted_ = 0.0;   // when the game got its turn back after the last retrace
  double presentStarted_ = 0.0; // when it handed in the frame's picture
  int mutedShown_ = -1;         // none shown yet
};

void WebBackend::ReadPad() {
  float axes[web::kPadAxes] = {};
  int buttons[web::kPadButtons] = {};
  const bool hadPad = hasPad_;
  hasPad_ = web_read_pad(axes, buttons) != 0;
  if (!hasPad_) {
    if (hadPad) {
      input_.LosePad();
    }
    return;
  }
  input_.SetPad(axes, buttons, AttachmentNow() == WPAD_EXP_CLASSIC);
}

void WebBackend::PollInput(uint64_t frame) {
  ReadPad();
  input_.Attachment(AttachmentNow());
  input_.Apply(Input().remote[0], frame);
}

void WebBackend::Present(const uint8_t* rgba, int width, int height, uint64_t /*frame*/) {
  presentStarted_ = emscripten_get_now();
  if (rgba != nullptr && width > 0 && height > 0) {
    const web::ChangedLines changed = pictureChanges_.Next(rgba, width, height);
    web_show_picture(rgba, width, height, changed.first, changed.last);
  }
}

void WebBackend::WaitRetrace() {
  if (frameStarted_ != 0.0 && presentStarted_ >= frameStarted_) {
    web_note_frame(frameStarted_, presentStarted_);
  }
  voices_.Feed();
  // A change to the card is complete by the time the game waits for the next frame.
  StoreCardChanges();
  // Looked at once a frame, whichever key or button muted it.
  if (const int muted = IsMuted() ? 1 : 0; muted != mutedShown_) {
    mutedShown_ = muted;
    web_mute_shown(muted);
  }
  // Always hand the browser a turn, so that the picture shows and events come in.
  if (web_wait(pacer_.NextWait(emscripten_get_now())) != 0) {
    // Paused while hidden: no frame counts while the player is away.
    pacer_.Restart(emscripten_get_now());
  }
  frameStarted_ = emscripten_get_now();
}

void WebBackend::Rumble(int chan, bool isOn) {
  if (chan == 0) {
    web_rumble(isOn ? 1 : 0);
  }
}

} // namespace

OpenedWindow CreateWindowBackend(const HostOptions& options) {
  OpenedWindow window{std::make_unique<WebBackend>(options), {}, {}, {}};
  // The card is shared with the site's other tabs.
  window.cardSharing = {[] { web_card_claim(); },
                        [] {
                          web_card_release();
                          cardChangesStored = CardChanges();
                        },
                        {}};
  // Whichever way the program ends, a change the storage lacks is stored.
  std::atexit(StoreCardChanges);
  // Leaving ends the game in the page; a restart loads the page anew.
  window.leave = [](Leave what) {
    std::fflush(nullptr);
    StoreCardChanges();
    web_leave(what == Leave::Restart ? 1 : 0, static_cast<double>(FramesPresented()));
    std::exit(0);
  };
  return window;
}

} // namespace host

// Called by the page's event handlers (between frames, never during one).
extern "C" {

EMSCRIPTEN_KEEPALIVE int web_key(const char* key, const char* code, int isDown, int isRepeat) {
  if (host::theBackend == nullptr || key == nullptr || code == nullptr) {
    return 0;
  }
  const host::input::KeyMeaning meaning = host::theBackend->Gatherer().Key(key, code, isDown != 0, isRepeat != 0);
  if (meaning.action == host::input::HostAction::Mute && isDown != 0 && isRepeat == 0) {
    host::ToggleMute();
  }
  // Answered at once from the key table: the page lets the browser have every other key.
  return host::web::IsTheGames(meaning) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_pointer(int x, int y, int width, int height) {
  if (host::theBackend != nullptr) {
    host::theBackend->Gatherer().Pointer(x, y, width, height);
  }
}

EMSCRIPTEN_KEEPALIVE void web_mouse_button(int domButton, int isDown) {
  if (host::theBackend != nullptr) {
    host::theBackend->Gatherer().MouseButton(domButton, isDown != 0);
  }
}

EMSCRIPTEN_KEEPALIVE void web_let_go() {
  if (host::theBackend != nullptr) {
    host::theBackend->Gatherer().LetGo();
  }
}

EMSCRIPTEN_KEEPALIVE void web_wheel(double deltaY) {
  if (host::theBackend != nullptr) {
    host::theBackend->Gatherer().Wheel(deltaY);
  }
}

EMSCRIPTEN_KEEPALIVE int web_control(const char* name, int isDown) {
  if (host::theBackend == nullptr || name == nullptr) {
    return 0;
  }
  return host::theBackend->Gatherer().Control(name, isDown != 0) ? 1 : 0;
}

// The page's sound button.
EMSCRIPTEN_KEEPALIVE void web_set_muted(int isMuted) {
  if (host::theBackend != nullptr) {
    host::SetMuted(isMuted != 0);
  }
}

EMSCRIPTEN_KEEPALIVE void web_power() {
  if (host::theBackend != nullptr) {
    host::theBackend->Gatherer().PowerPress();
  }
}

} // extern "C"
