// The HOME-button overlay: a page of its own over the game, a pointing hand for
// every connected remote, a short rumble when a hand reaches something it can
// press, and four buttons that leave the program.
//
// Depends on the sprite engine (wsp) for pictures, drawing and the rectangle hit
// test, on the remote library for pointers, buttons and rumble, and on the system
// calls that leave the program. The fifteen pictures are PNG streams linked into
// the program. Everything here is private to this file and runs on the main
// thread; the overlay does not call itself.
#include "hbmenuhead.h"

#include "gamewindow.h"
#include "image.h"
#include "sound.h"
#include "sprite.h"

#include <cstdlib>
#include <gccore.h>
#include <wiiuse/wpad.h>

#include "background_png.h"
#include "irimage1_png.h"
#include "irimage2_png.h"
#include "irimage3_png.h"
#include "irimage4_png.h"
#include "logo_png.h"
#include "reset_png.h"
#include "returntoloader_png.h"
#include "returntowiimenu_png.h"
#include "shutdown_png.h"
#include "syncimage1_png.h"
#include "syncimage2_png.h"
#include "syncimage3_png.h"
#include "syncimage4_png.h"
#include "syncimageb_png.h"

namespace {

constexpr int kRemotes = 4;
// A pulse is switched off by the pass that finds its counter past this value:
// counted from 1 in the pass it starts, that is seven frames of rumble.
constexpr int kPulseLastCount = 7;

// Made before main runs and never freed: the overlay may be opened at any time
// until the program ends, and nothing of it depends on the order in which the
// program's statics are torn down.
wsp::Image* const background = new wsp::Image();
wsp::Image* const logo = new wsp::Image();
wsp::Image* const returntoloader = new wsp::Image();
wsp::Image* const returntowiimenu = new wsp::Image();
wsp::Image* const reset = new wsp::Image();
wsp::Image* const shutdown = new wsp::Image();
wsp::Image* const irimage1 = new wsp::Image();
wsp::Image* const irimage2 = new wsp::Image();
wsp::Image* const irimage3 = new wsp::Image();
wsp::Image* const irimage4 = new wsp::Image();
wsp::Image* const syncimage1 = new wsp::Image();
wsp::Image* const syncimage2 = new wsp::Image();
wsp::Image* const syncimage3 = new wsp::Image();
wsp::Image* const syncimage4 = new wsp::Image();
wsp::Image* const syncimageb = new wsp::Image();

wsp::Sprite* const Background = new wsp::Sprite();
wsp::Sprite* const Logo = new wsp::Sprite();
wsp::Sprite* const Returntoloader = new wsp::Sprite();
wsp::Sprite* const Returntowiimenu = new wsp::Sprite();
wsp::Sprite* const Reset = new wsp::Sprite();
wsp::Sprite* const Shutdown = new wsp::Sprite();
wsp::Sprite* const Ir1 = new wsp::Sprite();
wsp::Sprite* const Ir2 = new wsp::Sprite();
wsp::Sprite* const Ir3 = new wsp::Sprite();
wsp::Sprite* const Ir4 = new wsp::Sprite();
wsp::Sprite* const Sync1 = new wsp::Sprite();
wsp::Sprite* const Sync2 = new wsp::Sprite();
wsp::Sprite* const Sync3 = new wsp::Sprite();
wsp::Sprite* const Sync4 = new wsp::Sprite();
wsp::Sprite* const SyncB = new wsp::Sprite();

bool setupcheck = false;
int rumble[kRemotes] = {0, 0, 0, 0};
bool rumblecollide[kRemotes] = {false, false, false, false};

// One picture of the page: where its PNG stream is, which sprite shows it and
// where that sprite stands (the hands follow their pointers instead).
struct Picture {
  wsp::Image* image;
  const unsigned char* data;
  u32 size;
  wsp::Sprite* sprite;
  bool isPlaced;
  f32 x, y;
};

// In load order.
const Picture pictures[] = {
    {background, background_png, background_png_size, Background, false, 0, 0},
    {logo, logo_png, logo_png_size, Logo, true, 0, 0},
    {returntoloader, returntoloader_png, returntoloader_png_size, Returntoloader, true, 10, 200},
    {returntowiimenu, returntowiimenu_png, returntowiimenu_png_size, Returntowiimenu, true, 190, 200},
    {reset, reset_png, reset_png_size, Reset, true, 360, 200},
    {shutdown, shutdown_png, shutdown_png_size, Shutdown, true, 525, 200},
    {irimage1, irimage1_png, irimage1_png_size, Ir1, false, 0, 0},
    {irimage2, irimage2_png, irimage2_png_size, Ir2, false, 0, 0},
    {irimage3, irimage3_png, irimage3_png_size, Ir3, false, 0, 0},
    {irimage4, irimage4_png, irimage4_png_size, Ir4, false, 0, 0},
    {syncimage1, syncimage1_png, syncimage1_png_size, Sync1, true, 100, 400},
    {syncimage2, syncimage2_png, syncimage2_png_size, Sync2, true, 200, 400},
    {syncimage3, syncimage3_png, syncimage3_png_size, Sync3, true, 300, 400},
    {syncimage4, syncimage4_png, syncimage4_png_size, Sync4, true, 400, 400},
    {syncimageb, syncimageb_png, syncimageb_png_size, SyncB, true, 500, 400},
};

// Indexed by channel: remote 1 is channel 0.
wsp::Sprite* const pointers[kRemotes] = {Ir1, Ir2, Ir3, Ir4};
wsp::Sprite* const controllers[kRemotes] = {Sync1, Sync2, Sync3, Sync4};

// What a hand reacts to, in the order a hover is tested.
wsp::Sprite* const reactive[] = {Returntoloader, Returntowiimenu, Reset, Shutdown, Logo};

// The buttons remote 1 can press, in the order they are tried. A leave request
// that comes back lets the pass go on with the next one.
struct Action {
  wsp::Sprite* button;
  void (*carryOut)();
};
const Action actions[] = {
    {Returntoloader, [] { std::exit(0); }},
    {Returntowiimenu, [] { WII_ReturnToMenu(); }},
    {Reset, [] { SYS_ResetSystem(SYS_RESTART, 0, 0); }},
    {Shutdown, [] { SYS_ResetSystem(SYS_POWEROFF_STANDBY, 0, 0); }},
};

// Loads the pictures and lays out the page; the load results are not looked at,
// since a picture that fails to load simply shows nothing.
void setup() {
  for (const Picture& picture : pictures) {
    picture.image->LoadImage(picture.data, picture.size);
  }
  for (const Picture& picture : pictures) {
    picture.sprite->SetImage(picture.image, 0, 0);
  }
  for (const Picture& picture : pictures) {
    if (picture.isPlaced) {
      picture.sprite->SetPosition(picture.x, picture.y);
    }
  }
  for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
    WPAD_SetDataFormat(channel, WPAD_FMT_BTNS_ACC_IR);
  }
  setupcheck = true;
}

// Whether the hand overlaps anything it can press or the banner.
bool IsInHover(const wsp::Sprite* pointer) {
  for (const wsp::Sprite* picture : reactive) {
    if (pointer->CollidesWith(picture, false)) {
      return true;
    }
  }
  return false;
}

bool IsPressed(int channel, u32 button) {
  return (WPAD_ButtonsDown(channel) & button) != 0;
}

// What presses the page's buttons and its banner: A, and B too, since on a PC
// the trigger is the left mouse button and that is what every player clicks.
constexpr u32 kPressButtons = WPAD_BUTTON_A | WPAD_BUTTON_B;

// Puts the hand's centre on the remote's pointer, turned by the remote's full
// roll (the engine shows twice the stored rotation), and draws it.
void DrawPointer(int channel) {
  ir_t ir{};
  WPAD_IR(channel, &ir);
  wsp::Sprite* pointer = pointers[channel];
  pointer->SetPosition(ir.sx - 200, ir.sy - 250);
  pointer->Move(-0.5f * static_cast<f32>(pointer->GetWidth()), -0.5f * static_cast<f32>(pointer->GetHeight()));
  pointer->SetRotation(ir.angle * 0.5f);
  pointer->Draw(0, 0);
}

// HOME on any remote, or A or B on the banner from any remote, closes the page.
bool IsClosing() {
  for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
    if (IsPressed(channel, WPAD_BUTTON_HOME)) {
      return true;
    }
  }
  for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
    if (pointers[channel]->CollidesWith(Logo, false) && IsPressed(channel, kPressButtons)) {
      return true;
    }
  }
  return false;
}

} // namespace

bool wiimoteisconnected(int channel) {
  u32 type = 0;
  return WPAD_Probe(channel, &type) == WPAD_ERR_NONE;
}

void homemenu(wsp::GameWindow* gwd) {
  if (!setupcheck) {
    setup();
  }
  for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
    rumble[channel] = 0;
    rumblecollide[channel] = false;
  }
  PlaySound(SoundHomeOpen);

  for (;;) {
    // A fresh scan: the HOME press that opened the overlay is not new any more.
    WPAD_ScanPads();
    // One answer per channel for the whole pass, so a pass never draws a hand
    // for a remote that it then treats as absent.
    bool isConnected[kRemotes] = {false, false, false, false};
    for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
      isConnected[channel] = wiimoteisconnected(channel);
    }

    Background->Draw(0, 0);
    Logo->Draw(0, 0);
    Returntoloader->Draw(0, 0);
    Returntowiimenu->Draw(0, 0);
    Reset->Draw(0, 0);
    Shutdown->Draw(0, 0);
    for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
      if (isConnected[channel]) {
        controllers[channel]->Draw(0, 0);
      }
    }
    if (wiimoteisconnected(WPAD_BALANCE_BOARD)) {
      SyncB->Draw(0, 0);
    }
    for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
      if (isConnected[channel]) {
        DrawPointer(channel);
      }
    }

    // Only a pass with the hand off everything re-arms the pulse, so resting on
    // a button rumbles once however long the hand stays.
    for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
      if (isConnected[channel] && !rumblecollide[channel] && IsInHover(pointers[channel])) {
        PlaySound(SoundHomeButton);
        WPAD_Rumble(channel, 1);
        rumble[channel] = 1;
        rumblecollide[channel] = true;
      }
    }
    for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
      if (isConnected[channel] && rumblecollide[channel] && !IsInHover(pointers[channel])) {
        rumblecollide[channel] = false;
      }
    }

    // Remote 1 alone may act. Its hand is tested where it last stood even when it
    // is absent; an absent remote presses nothing, so nothing happens then.
    for (const Action& action : actions) {
      if (Ir1->CollidesWith(action.button, false) && IsPressed(WPAD_CHAN_0, kPressButtons)) {
        PlaySound(SoundHomeLeave);
        action.carryOut();
      }
    }

    if (IsClosing()) {
      PlaySound(SoundHomeClose);
      break;
    }

    for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
      if (rumble[channel] > kPulseLastCount) {
        WPAD_Rumble(channel, 0);
        rumble[channel] = 0;
      } else if (rumble[channel] > 0) {
        ++rumble[channel];
      }
    }

    gwd->Flush();
  }

  // The caller's own rumble logic does not know about our pulses.
  for (int channel = WPAD_CHAN_0; channel < kRemotes; ++channel) {
    WPAD_Rumble(channel, 0);
  }
  // The caller reads the buttons of the scan it made before opening the page, or
  // of ours if it reads again: the press that closed the page (A or B on the
  // banner, HOME) would count once more there, as a shot or a fresh HOME. One
  // more scan makes it an old press, so the game sees that button again only
  // once it is released and pressed anew. The scan belongs to the same frame
  // (a script or a test adds nothing new there); only a live press made in the
  // instant between the two scans would go unseen.
  WPAD_ScanPads();
}
