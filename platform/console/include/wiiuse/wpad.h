// The remotes of the host console: four remotes (channels 0 to 3) and a balance
// board (channel 4), fed by the active backend at every WPAD_ScanPads.
//
// Pointer: for a pointer at drawing coordinates (x, y) the record holds
// sx = x + 200 and sy = y + 250, and angle = the remote's roll in degrees. Buttons
// are bit masks; an attachment's buttons share the upper half of the word. A
// remote that is not connected reports no buttons and its last pointer.
#pragma once

#include "ogc/gctypes.h"

#define WPAD_CHAN_0 0
#define WPAD_CHAN_1 1
#define WPAD_CHAN_2 2
#define WPAD_CHAN_3 3
#define WPAD_BALANCE_BOARD 4
#define WPAD_MAX_WIIMOTES 4

#define WPAD_ERR_NONE 0
#define WPAD_ERR_NO_CONTROLLER -1
#define WPAD_ERR_NOT_READY -2

#define WPAD_FMT_BTNS 0
#define WPAD_FMT_BTNS_ACC 1
#define WPAD_FMT_BTNS_ACC_IR 2

#define WPAD_EXP_NONE 0
#define WPAD_EXP_NUNCHUK 1
#define WPAD_EXP_CLASSIC 2

#define WPAD_BUTTON_2 0x0001
#define WPAD_BUTTON_1 0x0002
#define WPAD_BUTTON_B 0x0004
#define WPAD_BUTTON_A 0x0008
#define WPAD_BUTTON_MINUS 0x0010
#define WPAD_BUTTON_HOME 0x0080
#define WPAD_BUTTON_LEFT 0x0100
#define WPAD_BUTTON_RIGHT 0x0200
#define WPAD_BUTTON_DOWN 0x0400
#define WPAD_BUTTON_UP 0x0800
#define WPAD_BUTTON_PLUS 0x1000

#define WPAD_NUNCHUK_BUTTON_Z (0x0001u << 16)
#define WPAD_NUNCHUK_BUTTON_C (0x0002u << 16)

#define WPAD_CLASSIC_BUTTON_UP (0x0001u << 16)
#define WPAD_CLASSIC_BUTTON_LEFT (0x0002u << 16)
#define WPAD_CLASSIC_BUTTON_ZR (0x0004u << 16)
#define WPAD_CLASSIC_BUTTON_X (0x0008u << 16)
#define WPAD_CLASSIC_BUTTON_A (0x0010u << 16)
#define WPAD_CLASSIC_BUTTON_Y (0x0020u << 16)
#define WPAD_CLASSIC_BUTTON_B (0x0040u << 16)
#define WPAD_CLASSIC_BUTTON_ZL (0x0080u << 16)
#define WPAD_CLASSIC_BUTTON_FULL_R (0x0200u << 16)
#define WPAD_CLASSIC_BUTTON_PLUS (0x0400u << 16)
#define WPAD_CLASSIC_BUTTON_HOME (0x0800u << 16)
#define WPAD_CLASSIC_BUTTON_MINUS (0x1000u << 16)
#define WPAD_CLASSIC_BUTTON_FULL_L (0x2000u << 16)
#define WPAD_CLASSIC_BUTTON_DOWN (0x4000u << 16)
#define WPAD_CLASSIC_BUTTON_RIGHT (0x8000u << 16)

// Infrared pointer record.
struct ir_t {
  int valid;  // 1 while the pointer is on the screen
  f32 x, y;   // raw pointer position
  f32 sx, sy; // smoothed pointer position: drawing coordinates + (200, 250)
  f32 angle;  // roll of the remote in degrees
};

struct joystick_t {
  f32 ang; // direction in degrees, 0 up, clockwise
  f32 mag; // 0 centre to 1 full
};

struct nunchuk_t {
  joystick_t js;
  u32 btns;
};

struct classic_ctrl_t {
  joystick_t ljs;
  joystick_t rjs;
  u32 btns;
};

struct expansion_t {
  int type; // WPAD_EXP_*
  nunchuk_t nunchuk;
  classic_ctrl_t classic;
};

struct WPADData {
  s32 err;
  u32 data_present;
  u32 btns_h; // held
  u32 btns_d; // newly pressed at the last scan
  u32 btns_u; // released at the last scan
  ir_t ir;
  expansion_t exp;
};

using WPADShutdownCallback = void (*)(s32 chan);

s32 WPAD_Init();
s32 WPAD_SetDataFormat(s32 chan, s32 fmt);
s32 WPAD_SetPowerButtonCallback(WPADShutdownCallback cb);
// Takes the backend's state of every remote; buttons newly pressed since the last
// scan become the "down" set. Power-button presses seen here call the callback.
s32 WPAD_ScanPads();
u32 WPAD_ButtonsDown(int chan);
u32 WPAD_ButtonsHeld(int chan);
u32 WPAD_ButtonsUp(int chan);
void WPAD_IR(int chan, ir_t* ir);
void WPAD_Expansion(int chan, expansion_t* exp);
WPADData* WPAD_Data(int chan);
// WPAD_ERR_NONE (0) when a controller is connected on chan (0 to 4); type, when
// not null, receives its attachment type.
s32 WPAD_Probe(s32 chan, u32* type);
s32 WPAD_Rumble(s32 chan, int status);
