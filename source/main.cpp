// The game shell: the shared globals, start-up and the main loop that alternates
// between the front menu and one game, the health display and the crosshair
// update that every loop shares, and the power-button callback.
// Depends on the sprite engine, the text canvas, the home menu and the console's
// remote, system and SD-card services. Runs on one thread; nothing is locked.
#include "mainhead.h"
#include "mulvanehead.h"
#include "shooterhead.h"

#include <fat.h>
#include <gccore.h>
#include <wiiuse/wpad.h>

#include <cstdlib>
#include <ctime>

wsp::Image* crosshair1 = new wsp::Image();
wsp::Image* crosshair2 = new wsp::Image();
wsp::Image* crosshair3 = new wsp::Image();
wsp::Image* crosshair4 = new wsp::Image();
wsp::Image* crosshair5 = new wsp::Image();
wsp::Image* target = new wsp::Image();
wsp::Image* target2 = new wsp::Image();
wsp::Image* bullet = new wsp::Image();
wsp::Image* background1 = new wsp::Image();
wsp::Image* background2 = new wsp::Image();
wsp::Image* background3 = new wsp::Image();
wsp::Image* button = new wsp::Image();
wsp::Image* button2 = new wsp::Image();
wsp::Image* arrow = new wsp::Image();
wsp::Image* mbackground = new wsp::Image();
wsp::Image* start = new wsp::Image();

wsp::Sprite* Aim = new wsp::Sprite();
wsp::Sprite* Health = new wsp::Sprite();
wsp::Sprite* Background = new wsp::Sprite();
wsp::Sprite* MBackground = new wsp::Sprite();
wsp::Sprite* Start = new wsp::Sprite();
wsp::Sprite* Button[6] = {};
wsp::Sprite* Arrow[12] = {};
wsp::Sprite* Target[5] = {};
// Text is constructed before print so that print, which Text shows, is destroyed first.
wsp::Sprite Text;
ftImage print(640, 480);

int mode = 1;
int trans = 0;
int backgroundchoice = 4;
int anim = 1;
int rumble = 1;
int timechoice = 0;
int maxtime = 0;
int quit = 0;

int health = 3;
int score = 0;
int timeing = 0;
int rumblecounter = 0;

int x[5] = {0, 0, 0, 0, 0};
int y[5] = {0, 0, 0, 0, 0};
int dir[5] = {0, 0, 0, 0, 0};
int tspeed[5] = {0, 0, 0, 0, 0};
int animdir[5] = {0, 0, 0, 0, 0};
int counter[5] = {0, 0, 0, 0, 0};
bool talive[5] = {false, false, false, false, false};

int hscores[kHighScoreSlots] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
FILE* fp = nullptr;

void DrawHealth(wsp::Sprite* Health, int health) {
  // The first icon is drawn whatever the count: the last frame of a lost game still shows one.
  Health->SetPosition(500, 0);
  Health->Draw(0, 0);
  if (health >= 2) {
    Health->SetPosition(520, 0);
    Health->Draw(0, 0);
  }
  if (health >= 3) {
    Health->SetPosition(540, 0);
    Health->Draw(0, 0);
  }
}

void UpdateCrosshair(wsp::Sprite* crosshair) {
  // The record is used whether or not the pointer is on the screen; off screen
  // the crosshair stays where the last smoothed position put it.
  ir_t ir{};
  WPAD_IR(0, &ir);
  crosshair->SetPosition(ir.sx - 200, ir.sy - 250);
  crosshair->Move(-0.5f * crosshair->GetWidth(), -0.5f * crosshair->GetHeight());
  // The engine turns a sprite by twice its rotation value.
  crosshair->SetRotation(ir.angle * 0.5f);
  crosshair->Draw(0, 0);
}

void LoadPictures() {
  crosshair1->LoadImage("/apps/Plinkhaven/data/crosshair1.png", wsp::IMG_LOAD_TYPE_PATH);
  crosshair2->LoadImage("/apps/Plinkhaven/data/crosshair2.png", wsp::IMG_LOAD_TYPE_PATH);
  crosshair3->LoadImage("/apps/Plinkhaven/data/crosshair3.png", wsp::IMG_LOAD_TYPE_PATH);
  crosshair4->LoadImage("/apps/Plinkhaven/data/crosshair4.png", wsp::IMG_LOAD_TYPE_PATH);
  crosshair5->LoadImage("/apps/Plinkhaven/data/crosshair5.png", wsp::IMG_LOAD_TYPE_PATH);
  target->LoadImage("/apps/Plinkhaven/data/target.png", wsp::IMG_LOAD_TYPE_PATH);
  target2->LoadImage("/apps/Plinkhaven/data/target2.png", wsp::IMG_LOAD_TYPE_PATH);
  bullet->LoadImage("/apps/Plinkhaven/data/bullet.png", wsp::IMG_LOAD_TYPE_PATH);
  background1->LoadImage("/apps/Plinkhaven/data/background1.png", wsp::IMG_LOAD_TYPE_PATH);
  background2->LoadImage("/apps/Plinkhaven/data/background2.png", wsp::IMG_LOAD_TYPE_PATH);
  background3->LoadImage("/apps/Plinkhaven/data/background3.png", wsp::IMG_LOAD_TYPE_PATH);
  button->LoadImage("/apps/Plinkhaven/data/button.png", wsp::IMG_LOAD_TYPE_PATH);
  button2->LoadImage("/apps/Plinkhaven/data/button2.png", wsp::IMG_LOAD_TYPE_PATH);
  arrow->LoadImage("/apps/Plinkhaven/data/arrow.png", wsp::IMG_LOAD_TYPE_PATH);
  mbackground->LoadImage("/apps/Plinkhaven/data/mbackground.png", wsp::IMG_LOAD_TYPE_PATH);
  MBackground->SetImage(mbackground, 0, 0);
  start->LoadImage("/apps/Plinkhaven/data/start.png", wsp::IMG_LOAD_TYPE_PATH);
  Start->SetImage(start, 0, 0);
  Health->SetImage(bullet, 0, 0);
}

void CreateSprites() {
  for (int i = 0; i < 5; i++) {
    Target[i] = new wsp::Sprite();
    x[i] = 0;
    y[i] = 0;
    talive[i] = false;
  }
  for (int i = 0; i < 6; i++) {
    Button[i] = new wsp::Sprite();
    Button[i]->SetImage(button, 0, 0);
  }
  for (int i = 0; i < 12; i++) {
    Arrow[i] = new wsp::Sprite();
    Arrow[i]->SetImage(arrow, 0, 0);
    if (i >= 6) {
      // The right-hand arrows point the other way.
      Arrow[i]->SetTransform(wsp::TRANS_MIRROR);
    }
  }
}

void doPadPowerOff(s32 chan) {
  if (chan == 0) {
    SYS_ResetSystem(SYS_POWEROFF, 0, 0);
  }
}

namespace {

// Gives the target sprites the picture of the animation setting; the
// difficulties of modes 7 and 8 leave them as they were.
void SetTargetPictures() {
  for (int i = 0; i < 5; i++) {
    if (anim == 1) {
      Target[i]->SetImage(target, 80, 80);
    } else if (anim == 2) {
      Target[i]->SetImage(target2, 0, 0);
    }
  }
}

// Leaves every slot empty at the origin for the next game; speeds are set when a game starts.
void EmptyTargetSlots() {
  for (int i = 0; i < 5; i++) {
    talive[i] = false;
    x[i] = 0;
    y[i] = 0;
    dir[i] = 0;
    counter[i] = 0;
    animdir[i] = 0;
  }
}

} // namespace

int main(int argc, char** argv) {
  fatInitDefault();

  // The window lives until the program ends, also after main returns.
  static wsp::GameWindow* gwd = new wsp::GameWindow();
  gwd->InitVideo();

  WPAD_Init();
  WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);
  WPAD_SetPowerButtonCallback(doPadPowerOff);

  LoadPictures();
  srand(static_cast<unsigned>(time(nullptr)));
  CreateSprites();
  LoadHighscores();

  for (;;) {
    health = 3;
    timeing = 0;
    Menu(gwd);
    Background->SetPosition(0, 0);
    SetTargetPictures();
    score = 0;
    if (quit == 1) {
      return 0;
    }
    if (mode <= 6) {
      TargetGames(gwd);
    } else if (mode == 7) {
      score = mulvanesnewalley(Aim, Health, Background, rumble, maxtime, anim, gwd);
    } else if (mode == 8) {
      score = shooter(Aim, Health, Background, rumble, maxtime, anim, gwd);
    }
    if (mode <= 6) {
      EmptyTargetSlots();
    }
    // Written after every game, however it ended, so that switching off later loses nothing.
    SetHighScores();
    SaveHighscores();
  }
}
