// The alley mode: the game loop, the hit test of a B press, and the wave reset
// with its charge for escaped bad cut-outs.
//
// Depends on the sprite engine, the first Wii Remote (pointer, buttons, rumble),
// DrawHealth of the game shell and the home menu. Every duration is a count of
// frames; random choices come from the C library's rand(), drawn in a fixed
// order so that a seed replays a game.
#include "mulvanehead.h"

#include <cstdlib>

#include <wiiuse/wpad.h>

#include "hbmenuhead.h"
#include "mainhead.h"
#include "sound.h"
#include "universalhead.h"

wsp::Image* good1 = new wsp::Image();
wsp::Image* good2 = new wsp::Image();
wsp::Image* good3 = new wsp::Image();
wsp::Image* bad1 = new wsp::Image();
wsp::Image* bad2 = new wsp::Image();
wsp::Image* bad3 = new wsp::Image();

wsp::Sprite* Alley1 = new wsp::Sprite();
wsp::Sprite* Alley2 = new wsp::Sprite();
wsp::Sprite* Alley3 = new wsp::Sprite();

bool alive[3] = {false, false, false};
bool checkbadguys = false;
bool grid = false;
int pos = 0;
int pos2 = 0;
int pos3 = 0;
int curalleytime = 0;
int resetalleytime = 200;

int Gscore = 0;
int Ghealth = 3;
int gametime = 0;
int Grumble = 0;
int hrumblecounter = 0;

namespace {

// Starting above every wave length makes the first frame of a game lay out a wave.
constexpr int kFirstWaveClock = 200;
// A hit rumbles until the frame in which the counter reads this: six frames.
constexpr int kRumbleStopCount = 7;

struct AlleyDifficulty {
  int waveFrames;
  bool isOnGrid;
};

// Indexed by difficulty - 1: Easy, Medium, Hard, Very Hard.
constexpr AlleyDifficulty kDifficulties[] = {{88, false}, {75, false}, {55, false}, {55, true}};

struct Cell {
  float x;
  float y;
};

// Cells 1 to 9 (index cell - 1), numbered down each column, columns 190 apart, rows 140.
constexpr Cell kCells[9] = {{80, 50},   {80, 190}, {80, 330},  {270, 50}, {270, 190},
                            {270, 330}, {460, 50}, {460, 190}, {460, 330}};

// The cells of the fixed row that the easier difficulties use, for Alley1..3.
constexpr int kRowCells[3] = {2, 5, 8};

// A picture draw of 1 to 6 picks index draw - 1: three good, then three bad.
wsp::Image* const* const kPictureChoices[6] = {&good1, &good2, &good3, &bad1, &bad2, &bad3};

wsp::Sprite* CutOut(int k) {
  wsp::Sprite* const cutOuts[3] = {Alley1, Alley2, Alley3};
  return cutOuts[k];
}

bool IsGood(const wsp::Sprite* cutOut) {
  const wsp::Image* shown = cutOut->GetImage();
  return shown != nullptr && (shown == good1 || shown == good2 || shown == good3);
}

bool IsBad(const wsp::Sprite* cutOut) {
  const wsp::Image* shown = cutOut->GetImage();
  return shown != nullptr && (shown == bad1 || shown == bad2 || shown == bad3);
}

void PlaceInCell(wsp::Sprite* cutOut, int cell) {
  cutOut->SetPosition(kCells[cell - 1].x, kCells[cell - 1].y);
}

void LoadCutOutPictures() {
  good1->LoadImage("/apps/Plinkhaven/data/good1.png", wsp::IMG_LOAD_TYPE_PATH);
  good2->LoadImage("/apps/Plinkhaven/data/good2.png", wsp::IMG_LOAD_TYPE_PATH);
  good3->LoadImage("/apps/Plinkhaven/data/good3.png", wsp::IMG_LOAD_TYPE_PATH);
  bad1->LoadImage("/apps/Plinkhaven/data/bad1.png", wsp::IMG_LOAD_TYPE_PATH);
  bad2->LoadImage("/apps/Plinkhaven/data/bad2.png", wsp::IMG_LOAD_TYPE_PATH);
  bad3->LoadImage("/apps/Plinkhaven/data/bad3.png", wsp::IMG_LOAD_TYPE_PATH);
}

} // namespace

void CheckForRemainingBadGuys() {
  bool hasEscaped = false;
  for (int k = 0; k < 3; ++k) {
    if (alive[k] && IsBad(CutOut(k))) {
      Ghealth -= 1;
      hasEscaped = true;
    }
  }
  if (hasEscaped) {
    PlaySound(SoundAlleyEscape);
  }
}

void resetalley() {
  if (checkbadguys) {
    CheckForRemainingBadGuys();
  }
  checkbadguys = true;

  for (int k = 0; k < 3; ++k) {
    const int spritechoice = rand() % 6 + 1;
    CutOut(k)->SetImage(*kPictureChoices[spritechoice - 1], 0, 0);
  }

  if (grid) {
    do {
      pos = rand() % 9 + 1;
      PlaceInCell(Alley1, pos);
      pos2 = rand() % 9 + 1;
      PlaceInCell(Alley2, pos2);
      pos3 = rand() % 9 + 1;
      PlaceInCell(Alley3, pos3);
    } while (pos == pos2 || pos == pos3 || pos2 == pos3);
  }

  for (bool& isStanding : alive) {
    isStanding = true;
  }
  curalleytime = 0;
}

void HCheckForHit(wsp::Sprite* Aim) {
  bool isHit = false;
  for (int k = 0; k < 3; ++k) {
    wsp::Sprite* cutOut = CutOut(k);
    if (Aim->CollidesWith(cutOut, false) && alive[k]) {
      alive[k] = false;
      if (IsGood(cutOut)) {
        Ghealth -= 1;
        PlaySound(SoundAlleyGoodHit);
      }
      if (IsBad(cutOut)) {
        Gscore += 1;
        PlaySound(SoundAlleyBadHit);
      }
      isHit = true;
    }
  }
  if (isHit && Grumble == 1) {
    WPAD_Rumble(0, 1);
    hrumblecounter = 1;
  }
}

int mulvanesnewalley(wsp::Sprite* Aim, wsp::Sprite* Health, wsp::Sprite* Background, int rumble, int maxtime, int diff,
                     wsp::GameWindow* gwd) {
  checkbadguys = false;
  gametime = 0;
  curalleytime = kFirstWaveClock;
  Ghealth = 3;
  Grumble = rumble;
  Gscore = 0;

  // An unknown difficulty keeps the wave length, grid and places of before.
  if (diff >= 1 && diff <= 4) {
    const AlleyDifficulty& difficulty = kDifficulties[diff - 1];
    resetalleytime = difficulty.waveFrames;
    grid = difficulty.isOnGrid;
    if (!grid) {
      for (int k = 0; k < 3; ++k) {
        PlaceInCell(CutOut(k), kRowCells[k]);
      }
    }
  }

  for (bool& isStanding : alive) {
    isStanding = false;
  }
  LoadCutOutPictures();

  for (;;) {
    WPAD_ScanPads();
    if (curalleytime >= resetalleytime) {
      resetalley();
    }

    Background->Draw(0, 0);
    for (int k = 0; k < 3; ++k) {
      if (alive[k]) {
        CutOut(k)->Draw(0, 0);
      }
    }
    UpdateCrosshair(Aim);
    DrawHealth(Health, Ghealth);

    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_PLUS) {
      PlaySound(SoundEndPlus);
      break;
    }
    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_HOME) {
      homemenu(gwd);
    }
    // Read again: after the home menu this is the state of its last scan.
    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_B) {
      PlaySound(SoundShot);
      HCheckForHit(Aim);
    }

    if (hrumblecounter == kRumbleStopCount) {
      WPAD_Rumble(0, 0);
      hrumblecounter = 0;
    } else if (hrumblecounter != 0) {
      hrumblecounter += 1;
    }

    if (gametime > maxtime) {
      PlaySound(SoundEndTime);
      break;
    }
    if (maxtime > 0) {
      gametime += 1;
    }
    curalleytime += 1;
    if (Ghealth < 1) {
      PlaySound(SoundEndHealth);
      break;
    }
    gwd->Flush();
  }

  WPAD_Rumble(0, 0);
  return Gscore;
}
