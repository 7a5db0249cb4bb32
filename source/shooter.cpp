// The space mode: the game loop with the player's ship, ship shots and the
// crosshair, the scrolling background, and the enemy formation with its dives,
// fire and shots.
//
// Depends on the sprite engine, the first Wii Remote with its attachment,
// DrawHealth of the game shell and the home menu. Every duration is a count of
// frames. Random choices come from the C library's rand(), drawn in a fixed order
// so that a seed replays a game. Dive moves, formation rows and odds are data
// tables below; every dive's moves add up to zero, so a diving enemy always comes
// back to its place in the formation.
#include "shooterhead.h"

#include <algorithm>
#include <cstdlib>

#include <wiiuse/wpad.h>

#include "hbmenuhead.h"
#include "mainhead.h"
#include "sound.h"
#include "universalhead.h"

wsp::Image* ship = new wsp::Image();
wsp::Image* shot = new wsp::Image();
wsp::Image* eship = new wsp::Image();
wsp::Image* eshot = new wsp::Image();

wsp::Sprite* Ship = new wsp::Sprite();
wsp::Sprite* Shot[5] = {};
wsp::Sprite* EShot[10] = {};
wsp::Sprite* EShip[30] = {};

int bulletX[5] = {};
int bulletY[5] = {};
bool bulletalive[5] = {};
int ShipX = 320;
int ShipY = 402;
int GScore = 0;
int GHealth = 3;
int gametime2 = 0;
int backY1 = 0;
int backY2 = -480;
int srumble = 0;
int srumblecounter = 0;

bool Ealive[30] = {};
bool Esalive[10] = {};
int eX[30] = {};
int eY[30] = {};
int movement[30] = {};
int movementtime[30] = {};
int Edir[30] = {};
int speed[30] = {};
int ewait[30] = {};
int smarttrack[30] = {};
int bullettrack[30] = {};
int bulletfrom[30] = {};
int track = 0;
int rshot = 0;

namespace {

constexpr int kEnemies = 30;
constexpr int kEnemyShots = 10;
constexpr int kShipShots = 5;

constexpr int kHovering = 0;
constexpr int kLoopDive = 5;
constexpr int kSwoopDive = 6;

constexpr int kShipStep = 10;       // pixels a frame the ship moves
constexpr int kShipShotStep = 8;    // pixels a frame a ship shot rises
constexpr int kEnemyShotStep = 8;   // pixels a frame an enemy shot falls
constexpr int kFlyInStep = 8;       // pixels a frame a row flies in
constexpr int kBackgroundStep = 10; // pixels a frame the background scrolls
// The picture shows drawing rows from just below the first to the last (line centres -36.4 to 509.4).
constexpr int kFirstShownRow = -37;
constexpr int kLastShownRow = 510;
constexpr int kScreenHeight = 480;
constexpr int kScreenWidth = 640;
constexpr int kRumbleStopCount = 7; // a crosshair kill rumbles for six frames
constexpr int kRandomShotPeriod = 5;
constexpr int kAimedShotPause = 5; // smarttrack above this is ready again
constexpr int kStepEvery = 3;      // a dive steps in the frame whose ewait reads this
constexpr float kStickThreshold = 0.9f;

// One row of the formation: where it starts, how far it flies in and how it turns.
// Enemy i of the row starts at x = startX + spacingSign * w * (i - indexBase).
struct FormationRow {
  int heights[3]; // eY for the row heights drawn as 1, 2, 3
  int startX;
  int spacingSign;
  int indexBase;
  int movement;    // 1 flies in to the right, 2 to the left
  float rotation;  // heading while flying in
  int flyInFrames; // frames until it hovers
};

// Rows one to three: enemies 0-9, 10-19, 20-29.
constexpr FormationRow kFormation[3] = {
    {{120, 80, 40}, 15, -1, 0, 1, 135.0f, 60},
    {{190, 150, 110}, 655, +1, 9, 2, 45.0f, 70},
    {{260, 220, 180}, 15, -1, 19, 1, 135.0f, 65},
};

// A move of a dive step in quarters of the dive's size s, and the heading's rotation.
struct DiveStep {
  int dxQuarters;
  int dyQuarters;
  float rotation;
};

// Loop dive, one entry for each pair of steps (step t uses entry t / 2), per direction.
// Direction 2 runs the same octagon backwards: each step is the opposite move.
constexpr DiveStep kLoopSteps[2][8] = {
    {{+2, 0, 135.0f},
     {+1, +1, 159.5f},
     {0, +2, 0.0f},
     {-1, +1, 24.5f},
     {-2, 0, 45.0f},
     {-1, -1, 70.5f},
     {0, -2, 90.0f},
     {+1, -1, 114.5f}},
    {{-2, 0, 45.0f},
     {-1, -1, 70.5f},
     {0, -2, 90.0f},
     {+1, -1, 114.5f},
     {+2, 0, 135.0f},
     {+1, +1, 159.5f},
     {0, +2, 0.0f},
     {-1, +1, 24.5f}},
};

// Swoop dive, one entry for each pair of steps, per direction. The climb back
// (steps 10 and 11) turns to 70.5 in both directions.
constexpr DiveStep kSwoopSteps[2][6] = {
    {{+2, 0, 135.0f}, {+2, 0, 135.0f}, {-2, +2, 24.5f}, {-2, 0, 45.0f}, {-2, 0, 45.0f}, {+2, -2, 70.5f}},
    {{-2, 0, 45.0f}, {-2, 0, 45.0f}, {-2, +2, 24.5f}, {+2, 0, 135.0f}, {+2, 0, 135.0f}, {+2, -2, 70.5f}},
};

struct DiveKind {
  int movement;
  int lastStep; // direction 1 runs 0..lastStep, direction 2 lastStep..0
  const DiveStep* steps[2];
};

// Indexed by the drawn dive choice - 1.
constexpr DiveKind kDives[2] = {
    {kLoopDive, 15, {kLoopSteps[0], kLoopSteps[1]}},
    {kSwoopDive, 11, {kSwoopSteps[0], kSwoopSteps[1]}},
};

// Dive sizes for the drawn size choice - 1.
constexpr int kDiveSizes[3] = {40, 60, 80};

// An aimed-shot attempt fires on a draw of 2 from 1..n; n for difficulties 1 to 4.
constexpr int kAimedShotOdds[4] = {5, 4, 3, 2};
constexpr int kAimedShotHit = 2;

bool IsDiving(int enemy) {
  return movement[enemy] == kLoopDive || movement[enemy] == kSwoopDive;
}

const DiveKind* DiveOf(int enemy) {
  for (const DiveKind& kind : kDives) {
    if (kind.movement == movement[enemy]) {
      return &kind;
    }
  }
  return nullptr;
}

// The odds of an aimed shot; a difficulty outside 1..4 takes the nearest one's,
// so that no draw is ever taken modulo an unknown count.
int AimedShotOdds(int diff) {
  const int index = diff < 1 ? 0 : (diff > 4 ? 3 : diff - 1);
  return kAimedShotOdds[index];
}

// Replaces a slot's sprite by a new one showing `image`, releasing the old one.
void RemakeSprite(wsp::Sprite*& slot, wsp::Image* image, u32 frameWidth, u32 frameHeight) {
  delete slot;
  slot = new wsp::Sprite();
  slot->SetImage(image, frameWidth, frameHeight);
}

void EndDive(int enemy) {
  Edir[enemy] = 0;
  movementtime[enemy] = 0;
  movement[enemy] = kHovering;
  EShip[enemy]->SetRotation(0);
  track -= 1;
}

void TakeDiveStep(int enemy, const DiveKind& kind) {
  const int direction = Edir[enemy];
  const int step = movementtime[enemy];
  const DiveStep& move = kind.steps[direction - 1][step / 2];
  const int quarter = speed[enemy] / 4;
  eX[enemy] += move.dxQuarters * quarter;
  eY[enemy] += move.dyQuarters * quarter;
  EShip[enemy]->SetRotation(move.rotation);

  const int next = direction == 1 ? step + 1 : step - 1;
  movementtime[enemy] = next;
  if (next > kind.lastStep || next < 0) {
    EndDive(enemy);
  }
}

void SelectDives(int diff) {
  const int until = diff;
  const int trackmax = diff + 1;
  for (int assign = 0; assign < until; ++assign) {
    const int choice = rand() % kEnemies;
    const int lastchance = rand() % 3 + 1;
    if (!Ealive[choice] || movement[choice] != kHovering || track >= trackmax || lastchance == 3) {
      continue;
    }
    const int movementchoice = rand() % 2 + 1;
    const DiveKind& kind = kDives[movementchoice - 1];
    movement[choice] = kind.movement;
    Edir[choice] = rand() % 2 + 1;
    // Direction 2 starts at this dive's own last step (11 for a swoop, 15 for a
    // loop) and runs it backwards to step 0, back to the ship's place; a swoop
    // started at the loop's 15 would end at its first step without moving.
    movementtime[choice] = Edir[choice] == 1 ? 0 : kind.lastStep;
    const int speedchoice = rand() % 3 + 1;
    speed[choice] = kDiveSizes[speedchoice - 1];
    ewait[choice] = 0;
    track += 1;
  }
}

void TryRandomShot() {
  if (rshot == 0) {
    const int choice = rand() % kEnemies;
    if (movement[choice] == kHovering) {
      const int lastchance = rand() % 6 + 1;
      if (lastchance == 3) {
        ShootEBullet(choice);
      }
    }
  }
  rshot += 1;
  if (rshot >= kRandomShotPeriod) {
    rshot = 0;
  }
}

// Diving enemies passing strictly within the ship's width may fire at it; the
// positions are those last drawn.
void TryAimedShots(int diff) {
  const float shipLeft = Ship->GetX();
  const float shipRight = shipLeft + static_cast<float>(Ship->GetWidth());
  for (int i = 0; i < kEnemies; ++i) {
    if (!IsDiving(i)) {
      continue;
    }
    const float enemyX = EShip[i]->GetX();
    if (enemyX > shipLeft && enemyX < shipRight && smarttrack[i] == 0) {
      const int lastchance = rand() % AimedShotOdds(diff) + 1;
      if (lastchance == kAimedShotHit) {
        ShootEBullet(i);
        smarttrack[i] = 1;
      }
    }
  }
}

void CountAimedShotPauses() {
  for (int& pause : smarttrack) {
    if (pause > kAimedShotPause) {
      pause = 0;
    } else if (pause > 0) {
      pause += 1;
    }
  }
}

void MoveAndDrawEnemies() {
  for (int j = 0; j < kEnemies; ++j) {
    if (!Ealive[j]) {
      continue;
    }
    if (movement[j] == 1 || movement[j] == 2) {
      eX[j] += movement[j] == 1 ? kFlyInStep : -kFlyInStep;
      movementtime[j] += 1;
      if (movementtime[j] >= kFormation[j / 10].flyInFrames) {
        movement[j] = kHovering;
        EShip[j]->SetRotation(0);
      }
    }
    if (IsDiving(j) && ewait[j] == kStepEvery) {
      TakeDiveStep(j, *DiveOf(j));
    }
    EShip[j]->SetPosition(static_cast<float>(eX[j]), static_cast<float>(eY[j]));
    EShip[j]->Draw(0, 0);
    ewait[j] += 1;
    if (ewait[j] > kStepEvery) {
      ewait[j] = 0;
    }
  }
}

// Ends a game: no enemy shot stays in flight and every shooter may fire again.
int EndGame() {
  for (int i = 0; i < kEnemyShots; ++i) {
    if (Esalive[i]) {
      bullettrack[bulletfrom[i]] = 0;
    }
    Esalive[i] = false;
  }
  WPAD_Rumble(0, 0);
  return GScore;
}

void LoadSpacePictures() {
  ship->LoadImage("/apps/Plinkhaven/data/ship.png", wsp::IMG_LOAD_TYPE_PATH);
  shot->LoadImage("/apps/Plinkhaven/data/shot.png", wsp::IMG_LOAD_TYPE_PATH);
  eshot->LoadImage("/apps/Plinkhaven/data/eshot.png", wsp::IMG_LOAD_TYPE_PATH);
}

bool IsStickWithin(const expansion_t& exp, float fromDegrees, float toDegrees) {
  const joystick_t& stick = exp.nunchuk.js;
  return stick.ang >= fromDegrees && stick.ang <= toDegrees && stick.mag >= kStickThreshold;
}

} // namespace

void ResetCheck() {
  for (const bool isInPlay : Ealive) {
    if (isInPlay) {
      return;
    }
  }
  ResetEnemies();
}

void ResetEnemies() {
  const int yset = rand() % 3 + 1;
  for (int i = 0; i < kEnemies; ++i) {
    const FormationRow& row = kFormation[i / 10];
    const int w = static_cast<int>(EShip[i]->GetWidth());
    Ealive[i] = true;
    movementtime[i] = 0;
    eY[i] = row.heights[yset - 1];
    eX[i] = row.startX + row.spacingSign * w * (i - row.indexBase);
    movement[i] = row.movement;
    EShip[i]->SetRotation(row.rotation);
  }
}

void UpdateEnemies(int diff) {
  SelectDives(diff);
  TryRandomShot();
  TryAimedShots(diff);
  CountAimedShotPauses();
  MoveAndDrawEnemies();
}

void ShootEBullet(int choice) {
  if (!Ealive[choice]) {
    return;
  }
  wsp::Sprite* enemy = EShip[choice];
  const int X = static_cast<int>(enemy->GetX() + static_cast<float>(enemy->GetWidth() / 2));
  const int Y = static_cast<int>(enemy->GetY() + static_cast<float>(enemy->GetHeight()));
  if (bullettrack[choice] != 0) {
    return;
  }
  for (int i = 0; i < kEnemyShots; ++i) {
    if (!Esalive[i]) {
      EShot[i]->SetPosition(static_cast<float>(X), static_cast<float>(Y));
      Esalive[i] = true;
      bullettrack[choice] += 1;
      bulletfrom[i] = choice;
      return;
    }
  }
}

void UpdateEBullets() {
  for (int i = 0; i < kEnemyShots; ++i) {
    if (!Esalive[i]) {
      continue;
    }
    const int X = static_cast<int>(EShot[i]->GetX());
    const int Y = static_cast<int>(EShot[i]->GetY()) + kEnemyShotStep;
    const bool hasLeftScreen = Y > kScreenHeight;
    if (hasLeftScreen) {
      Esalive[i] = false;
    }
    EShot[i]->SetPosition(static_cast<float>(X), static_cast<float>(Y));
    EShot[i]->Draw(0, 0);
    if (EShot[i]->CollidesWith(Ship, false)) {
      GHealth -= 1;
      PlaySound(SoundShipHit);
      Esalive[i] = false;
      bullettrack[bulletfrom[i]] = 0;
    } else if (hasLeftScreen) {
      bullettrack[bulletfrom[i]] = 0;
    }
  }
}

void UpdateBackground(wsp::Sprite* Background) {
  backY1 += kBackgroundStep;
  backY2 += kBackgroundStep;
  if (backY1 > kScreenHeight - 1) {
    backY1 = -kScreenHeight;
  }
  if (backY2 > kScreenHeight - 1) {
    backY2 = -kScreenHeight;
  }
  // The picture shows drawing rows -37 to 510, more than the two copies cover
  // in some steps: a further copy above or below, where one would show, closes
  // the band. It is drawn first, so the sprite is left where the copies put it.
  const int top = std::min(backY1, backY2);
  const int bottom = std::max(backY1, backY2);
  if (top > kFirstShownRow) {
    Background->SetPosition(0, static_cast<float>(top - kScreenHeight));
    Background->Draw(0, 0);
  }
  if (bottom + kScreenHeight < kLastShownRow) {
    Background->SetPosition(0, static_cast<float>(bottom + kScreenHeight));
    Background->Draw(0, 0);
  }
  Background->SetPosition(0, static_cast<float>(backY1));
  Background->Draw(0, 0);
  Background->SetPosition(0, static_cast<float>(backY2));
  Background->Draw(0, 0);
}

void ShootFromShip() {
  for (int k = 0; k < kShipShots; ++k) {
    if (!bulletalive[k]) {
      bulletX[k] = ShipX + static_cast<int>(Ship->GetWidth() / 2) - 3;
      bulletY[k] = ShipY;
      bulletalive[k] = true;
      PlaySound(SoundShipGun);
      return;
    }
  }
}

void MoveBullets() {
  for (int k = 0; k < kShipShots; ++k) {
    if (!bulletalive[k]) {
      continue;
    }
    bulletY[k] -= kShipShotStep;
    Shot[k]->NextFrame();
    Shot[k]->SetPosition(static_cast<float>(bulletX[k]), static_cast<float>(bulletY[k]));
    Shot[k]->Draw(0, 0);
    if (bulletY[k] <= 0) {
      bulletalive[k] = false;
    }
  }
  for (int k = 0; k < kShipShots; ++k) {
    if (!bulletalive[k]) {
      continue;
    }
    for (int i = 0; i < kEnemies; ++i) {
      if (Ealive[i] && Shot[k]->CollidesWith(EShip[i], false)) {
        Ealive[i] = false;
        GScore += 1;
        PlaySound(SoundEnemyDown);
        bulletalive[k] = false;
        if (IsDiving(i)) {
          track -= 1;
        }
        break;
      }
    }
  }
}

void CrossHairCheckForHit(wsp::Sprite* Aim) {
  for (int i = 0; i < kEnemies; ++i) {
    if (Ealive[i] && Aim->CollidesWith(EShip[i], false)) {
      GScore += 1;
      PlaySound(SoundEnemyDown);
      Ealive[i] = false;
      if (IsDiving(i)) {
        track -= 1;
      }
      if (srumble == 1) {
        WPAD_Rumble(0, 1);
        srumblecounter = 1;
      }
      break;
    }
  }
  bool hasShotDown = false;
  for (int i = 0; i < kEnemyShots; ++i) {
    if (Esalive[i] && Aim->CollidesWith(EShot[i], false)) {
      GScore += 2;
      Esalive[i] = false;
      bullettrack[bulletfrom[i]] = 0;
      hasShotDown = true;
    }
  }
  if (hasShotDown) {
    PlaySound(SoundEnemyShotDown);
  }
}

int shooter(wsp::Sprite* Aim, wsp::Sprite* Health, wsp::Sprite* Background, int rumble, int maxtime, int diff,
            wsp::GameWindow* gwd) {
  GHealth = 3;
  GScore = 0;
  backY1 = 0;
  backY2 = -kScreenHeight;
  srumble = rumble;
  gametime2 = 0;
  track = 0;
  rshot = 1;

  LoadSpacePictures();
  Ship->SetImage(ship, 0, 0);
  for (wsp::Sprite*& slot : Shot) {
    RemakeSprite(slot, shot, 4, 12);
  }
  for (int i = 0; i < kEnemyShots; ++i) {
    RemakeSprite(EShot[i], eshot, 4, 12);
    Esalive[i] = false;
  }
  eship->LoadImage("/apps/Plinkhaven/data/eship.png", wsp::IMG_LOAD_TYPE_PATH);
  for (int i = 0; i < kEnemies; ++i) {
    RemakeSprite(EShip[i], eship, 0, 0);
    Ealive[i] = false;
  }

  for (;;) {
    WPAD_ScanPads();
    UpdateBackground(Background);
    DrawHealth(Health, GHealth);
    Ship->SetPosition(static_cast<float>(ShipX), static_cast<float>(ShipY));
    Ship->Draw(0, 0);
    ResetCheck();
    UpdateEnemies(diff);
    MoveBullets();
    UpdateEBullets();
    UpdateCrosshair(Aim);

    expansion_t exp{};
    WPAD_Expansion(0, &exp);
    const WPADData* data = WPAD_Data(0);
    const u32 pressed = WPAD_ButtonsDown(0);
    const u32 held = WPAD_ButtonsHeld(0);

    // One bit stands for the Nunchuk's C and the Classic Controller's left.
    if (data->exp.type == WPAD_EXP_NUNCHUK && (pressed & WPAD_NUNCHUK_BUTTON_C)) {
      ShootFromShip();
    } else if (data->exp.type == WPAD_EXP_CLASSIC && (held & WPAD_CLASSIC_BUTTON_LEFT)) {
      ShipX -= kShipStep;
    }
    // Right and left are tested apart, so opposite inputs held together cancel.
    if (IsStickWithin(exp, 45.0f, 135.0f) || (held & WPAD_BUTTON_RIGHT) || (held & WPAD_CLASSIC_BUTTON_RIGHT)) {
      ShipX += kShipStep;
    }
    if (IsStickWithin(exp, 225.0f, 315.0f) || (held & WPAD_BUTTON_LEFT)) {
      ShipX -= kShipStep;
    }
    if (pressed & (WPAD_NUNCHUK_BUTTON_Z | WPAD_BUTTON_A | WPAD_CLASSIC_BUTTON_B)) {
      ShootFromShip();
    }
    if (pressed & WPAD_BUTTON_B) {
      PlaySound(SoundShot);
      CrossHairCheckForHit(Aim);
    }
    if (pressed & (WPAD_BUTTON_PLUS | WPAD_CLASSIC_BUTTON_PLUS)) {
      PlaySound(SoundEndPlus);
      return EndGame();
    }
    if (pressed & (WPAD_BUTTON_HOME | WPAD_CLASSIC_BUTTON_HOME)) {
      homemenu(gwd);
    }
    if (GHealth <= 0) {
      PlaySound(SoundEndHealth);
      return EndGame();
    }

    if (ShipX < 0) {
      ShipX = 0;
    }
    const int shipWidth = static_cast<int>(Ship->GetWidth());
    if (ShipX + shipWidth > kScreenWidth) {
      ShipX = kScreenWidth - shipWidth;
    }

    if (gametime2 > maxtime) {
      PlaySound(SoundEndTime);
      return EndGame();
    }
    if (maxtime > 0) {
      gametime2 += 1;
    }

    if (srumblecounter == kRumbleStopCount) {
      WPAD_Rumble(0, 0);
      srumblecounter = 0;
    } else if (srumblecounter != 0) {
      srumblecounter += 1;
    }
    gwd->Flush();
  }
}
