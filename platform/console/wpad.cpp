// The remotes: four Wii Remotes (channels 0 to 3) and a balance board (channel 4)
// as the game sees them through wiiuse/wpad.h.
//
// Each WPAD_ScanPads asks the active backend to update host::Input(), then takes
// a snapshot of it. Between scans the snapshot does not change, so every read of
// a frame sees the same buttons and pointer. Depends on host/remotes.h and host/remotes.h only.
// Limits: no accelerometer data; the IR record is always "smoothed" (raw = smoothed).
#include "host/backend.h"
#include "host/remotes.h"

#include <wiiuse/wpad.h>

#include <array>

namespace {

// Bits that the remote itself reports, and those of each attachment.
constexpr u32 kRemoteButtons = 0x0000ffffu;
constexpr u32 kNunchukButtons = WPAD_NUNCHUK_BUTTON_Z | WPAD_NUNCHUK_BUTTON_C;
constexpr u32 kClassicButtons = 0xffff0000u;

// The drawing area that a pointer can be seen in (x 0 to 639, y -37 to 510).
constexpr float kVisibleTop = -37.0f;
constexpr float kVisibleBottom = 511.0f;

struct RemoteMemory {
  WPADData data{};
  u32 lastHeld = 0; // what the previous scan reported as held
  bool isRumbling = false;
  int format = WPAD_FMT_BTNS;
};

struct Remotes {
  std::array<RemoteMemory, WPAD_MAX_WIIMOTES> remote{};
  bool isBoardConnected = false;
  WPADShutdownCallback powerCallback = nullptr;
};

Remotes remotes;
WPADData noRemote{}; // what a channel outside 0 to 3 reads as

bool IsChannel(int chan) {
  return chan >= 0 && chan < WPAD_MAX_WIIMOTES;
}

u32 AttachmentButtons(int attachment) {
  switch (attachment) {
  case WPAD_EXP_NUNCHUK:
    return kNunchukButtons;
  case WPAD_EXP_CLASSIC:
    return kClassicButtons;
  default:
    return 0;
  }
}

// Fills the record of one remote from the backend's state of it.
void TakeSnapshot(RemoteMemory& memory, const host::RemoteInput& in) {
  WPADData& data = memory.data;
  if (!in.connected) {
    data.err = WPAD_ERR_NO_CONTROLLER;
    data.data_present = 0;
    data.btns_h = data.btns_d = data.btns_u = 0;
    data.ir.valid = 0; // the pointer keeps its last place
    data.exp = expansion_t{};
    memory.lastHeld = 0;
    return;
  }
  const u32 reported = kRemoteButtons | AttachmentButtons(in.attachment);
  const u32 pressed = in.pressed & reported;
  // A button pressed and let go between two scans shows as held for this one scan.
  const u32 held = (in.held | pressed) & reported;
  data.err = WPAD_ERR_NONE;
  data.data_present = 1;
  data.btns_h = held;
  data.btns_d = (held & ~memory.lastHeld) | pressed;
  data.btns_u = memory.lastHeld & ~held;
  memory.lastHeld = held;

  data.ir.sx = in.x + 200.0f;
  data.ir.sy = in.y + 250.0f;
  data.ir.x = data.ir.sx;
  data.ir.y = data.ir.sy;
  data.ir.angle = in.roll;
  const bool isOnScreen =
      in.x >= 0.0f && in.x < static_cast<float>(host::kScreenWidth) && in.y >= kVisibleTop && in.y < kVisibleBottom;
  data.ir.valid = isOnScreen ? 1 : 0;

  data.exp = expansion_t{};
  data.exp.type =
      in.attachment == WPAD_EXP_NUNCHUK || in.attachment == WPAD_EXP_CLASSIC ? in.attachment : WPAD_EXP_NONE;
  if (data.exp.type == WPAD_EXP_NUNCHUK) {
    data.exp.nunchuk.js.ang = in.stickAngle;
    data.exp.nunchuk.js.mag = in.stickMagnitude;
    data.exp.nunchuk.btns = held >> 16;
  } else if (data.exp.type == WPAD_EXP_CLASSIC) {
    data.exp.classic.ljs.ang = in.stickAngle;
    data.exp.classic.ljs.mag = in.stickMagnitude;
    data.exp.classic.btns = held >> 16;
  }
}

// A motor switches only on a connected remote; the backend hears of every change.
void SetMotor(int chan, bool isOn) {
  RemoteMemory& memory = remotes.remote[chan];
  if (memory.isRumbling == isOn) {
    return;
  }
  memory.isRumbling = isOn;
  host::ActiveBackend()->Rumble(chan, isOn);
}

} // namespace

namespace host {

void ResetRemotes() {
  remotes = Remotes{};
}

bool IsRumbling(int chan) {
  return IsChannel(chan) && remotes.remote[chan].isRumbling;
}

int DataFormat(int chan) {
  return IsChannel(chan) ? remotes.remote[chan].format : WPAD_FMT_BTNS;
}

} // namespace host

s32 WPAD_Init() {
  return WPAD_ERR_NONE;
}

s32 WPAD_SetDataFormat(s32 chan, s32 fmt) {
  if (!IsChannel(chan) || fmt < WPAD_FMT_BTNS || fmt > WPAD_FMT_BTNS_ACC_IR) {
    return WPAD_ERR_NO_CONTROLLER;
  }
  remotes.remote[chan].format = fmt;
  return WPAD_ERR_NONE;
}

s32 WPAD_SetPowerButtonCallback(WPADShutdownCallback cb) {
  remotes.powerCallback = cb;
  return WPAD_ERR_NONE;
}

s32 WPAD_ScanPads() {
  host::ActiveBackend()->PollInput(host::FramesPresented());
  host::InputState& input = host::Input();
  std::array<int, WPAD_MAX_WIIMOTES> powerPresses{};
  for (int chan = 0; chan < WPAD_MAX_WIIMOTES; ++chan) {
    host::RemoteInput& in = input.remote[chan];
    TakeSnapshot(remotes.remote[chan], in);
    in.pressed = 0;
    // A remote that left takes its motor with it; a power press needs a remote.
    if (!in.connected) {
      SetMotor(chan, false);
    } else {
      powerPresses[chan] = in.powerPresses;
    }
    in.powerPresses = 0;
  }
  remotes.isBoardConnected = input.boardConnected;
  // Last, because the callback may leave the program; the snapshot is complete by then.
  if (remotes.powerCallback != nullptr) {
    for (int chan = 0; chan < WPAD_MAX_WIIMOTES; ++chan) {
      for (int press = 0; press < powerPresses[chan]; ++press) {
        remotes.powerCallback(chan);
      }
    }
  }
  return WPAD_ERR_NONE;
}

u32 WPAD_ButtonsDown(int chan) {
  return IsChannel(chan) ? remotes.remote[chan].data.btns_d : 0;
}

u32 WPAD_ButtonsHeld(int chan) {
  return IsChannel(chan) ? remotes.remote[chan].data.btns_h : 0;
}

u32 WPAD_ButtonsUp(int chan) {
  return IsChannel(chan) ? remotes.remote[chan].data.btns_u : 0;
}

void WPAD_IR(int chan, ir_t* ir) {
  if (ir == nullptr) {
    return;
  }
  *ir = IsChannel(chan) ? remotes.remote[chan].data.ir : ir_t{};
}

void WPAD_Expansion(int chan, expansion_t* exp) {
  if (exp == nullptr) {
    return;
  }
  *exp = IsChannel(chan) ? remotes.remote[chan].data.exp : expansion_t{};
}

WPADData* WPAD_Data(int chan) {
  if (!IsChannel(chan)) {
    noRemote = WPADData{};
    noRemote.err = WPAD_ERR_NO_CONTROLLER;
    return &noRemote;
  }
  return &remotes.remote[chan].data;
}

s32 WPAD_Probe(s32 chan, u32* type) {
  bool isConnected = false;
  u32 kind = WPAD_EXP_NONE;
  if (chan == WPAD_BALANCE_BOARD) {
    isConnected = remotes.isBoardConnected;
  } else if (IsChannel(chan)) {
    isConnected = remotes.remote[chan].data.err == WPAD_ERR_NONE && remotes.remote[chan].data.data_present != 0;
    kind = static_cast<u32>(remotes.remote[chan].data.exp.type);
  }
  if (!isConnected) {
    return WPAD_ERR_NO_CONTROLLER;
  }
  if (type != nullptr) {
    *type = kind;
  }
  return WPAD_ERR_NONE;
}

s32 WPAD_Rumble(s32 chan, int status) {
  if (!IsChannel(chan) || remotes.remote[chan].data.data_present == 0) {
    return WPAD_ERR_NO_CONTROLLER;
  }
  SetMotor(chan, status != 0);
  return WPAD_ERR_NONE;
}
