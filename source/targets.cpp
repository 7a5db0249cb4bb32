// The six target modes: one game loop, its shot test, and the placement and
// motion rules that make the modes differ. Works on the shell's five target
// slots; every random choice is a fresh rand() draw, made slot by slot in a
// fixed order so that a seed replays the same game.
// Depends on the sprite engine, the home menu and the first remote.
#include "mainhead.h"

#include "hbmenuhead.h"
#include "sound.h"

#include <wiiuse/wpad.h>

#include <cstdlib>

namespace {

constexpr int kStartSpeed = 6;
// Frames between two jumps of a teleporting target.
constexpr int kTeleportPeriod = 40;
// rumblecounter value at which a hit's rumble is stopped: six frames after the hit.
constexpr int kRumbleStop = 7;

// The motion of the mode: none for still targets, sliding for modes 2 to 5, jumps for mode 6.
void MoveTargets() {
  if (mode >= 2 && mode <= 5) {
    MoveTarget();
  } else if (mode == 6) {
    TeleportTarget();
  }
}

// Draws the live targets in slot order at their slot's place and steps their animation.
void DrawTargets() {
  for (int i = 0; i < 5; i++) {
    if (!talive[i]) {
      continue;
    }
    Target[i]->SetPosition(x[i], y[i]);
    Target[i]->Draw(0, 0);
    if (anim == 1) {
      if (animdir[i] == 2) {
        Target[i]->NextFrame();
      } else if (animdir[i] == 1) {
        Target[i]->PrevFrame();
      }
    }
  }
}

// Gives slot i a new random place anywhere in the frame.
void ScatterSlot(int i) {
  x[i] = rand() % 640 + 1;
  y[i] = rand() % 480 + 1;
}

} // namespace

void TargetGames(wsp::GameWindow* gwd) {
  for (int i = 0; i < 5; i++) {
    tspeed[i] = kStartSpeed;
  }
  for (;;) {
    WPAD_ScanPads();
    Background->Draw(0, 0);
    DrawHealth(Health, health);
    MoveTargets();
    SpawnTarget();
    DrawTargets();
    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_HOME) {
      // The game stands still while the overlay runs; its frames do not count as time.
      homemenu(gwd);
    }
    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_PLUS) {
      PlaySound(SoundEndPlus);
      break;
    }
    UpdateCrosshair(Aim);
    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_B) {
      PlaySound(SoundShot);
      if (!CheckForHit()) {
        health -= 1;
        PlaySound(SoundMiss);
      }
    }
    if (rumblecounter == kRumbleStop) {
      WPAD_Rumble(0, 0);
      rumblecounter = 0;
    } else if (rumblecounter != 0) {
      rumblecounter += 1;
    }
    if (maxtime > 0) {
      timeing += 1;
    }
    // Decided before the flush so that the end is heard in the frame that caused it.
    const bool isOver = health == 0 || timeing > maxtime;
    if (isOver) {
      PlaySound(health == 0 ? SoundEndHealth : SoundEndTime);
    }
    gwd->Flush();
    if (isOver) {
      break;
    }
  }
  // No rumble may outlast the game.
  WPAD_Rumble(0, 0);
}

bool CheckForHit() {
  for (int i = 0; i < 5; i++) {
    if (Aim->CollidesWith(Target[i], false) && talive[i]) {
      talive[i] = false;
      score += 1;
      PlaySound(SoundHit);
      if (rumble == 1) {
        WPAD_Rumble(0, 1);
        rumblecounter = 1;
      }
      return true;
    }
  }
  return false;
}

void SpawnTarget() {
  for (int i = 0; i < 5; i++) {
    if (talive[i]) {
      continue;
    }
    talive[i] = true;
    if (mode == 1 || mode == 4 || mode == 6) {
      x[i] = rand() % 560 + 1;
      y[i] = rand() % 380 + 1;
    }
    dir[i] = rand() % 2 + 1;
    if (mode == 2) {
      // Enters at the left edge moving right or at the right edge moving left, in one of five lanes.
      if (dir[i] == 1) {
        x[i] = 0;
      } else if (dir[i] == 2) {
        x[i] = 640;
      }
      const int placement = rand() % 5 + 1;
      y[i] = 100 * placement;
    }
    if (mode == 3) {
      if (dir[i] == 1) {
        y[i] = 0;
      } else if (dir[i] == 2) {
        y[i] = 480;
      }
      const int placement = rand() % 5 + 1;
      x[i] = 100 * placement;
    }
    if (mode == 5) {
      // Any of the four edges; the two-way draw above is replaced.
      dir[i] = rand() % 4 + 1;
      if (dir[i] == 1) {
        y[i] = 0;
      } else if (dir[i] == 2) {
        y[i] = 480;
      } else if (dir[i] == 3) {
        x[i] = 0;
      } else if (dir[i] == 4) {
        x[i] = 640;
      }
      const int placement = rand() % 5 + 1;
      if (dir[i] == 1 || dir[i] == 2) {
        x[i] = 100 * placement;
      } else {
        y[i] = 100 * placement;
      }
    }
    if (mode == 6) {
      counter[i] = rand() % 6 + 1;
    }
    animdir[i] = rand() % 2 + 1;
    CheckTarget();
    Target[i]->SetPosition(x[i], y[i]);
  }
}

void MoveTarget() {
  for (int i = 0; i < 5; i++) {
    const int s = tspeed[i];
    if (mode == 2) {
      if (dir[i] == 1) {
        x[i] += s;
      } else if (dir[i] == 2) {
        x[i] -= s;
      }
    } else if (mode == 3) {
      // Down is one pixel faster and up one pixel slower than the speed.
      if (dir[i] == 1) {
        y[i] += s + 1;
      } else if (dir[i] == 2) {
        y[i] -= s - 1;
      }
    } else if (mode == 4) {
      const int lastchancetomove = rand() % 30;
      if (lastchancetomove == 2) {
        dir[i] = rand() % 8 + 1;
      }
      const int h = s / 2;
      switch (dir[i]) {
      case 1:
        y[i] -= s;
        break;
      case 2:
        y[i] += s;
        break;
      case 3:
        x[i] -= s;
        break;
      case 4:
        x[i] += s;
        break;
      case 5:
        y[i] -= h;
        x[i] -= h;
        break;
      case 6:
        y[i] -= h;
        x[i] += h;
        break;
      case 7:
        y[i] += h;
        x[i] -= h;
        break;
      case 8:
        y[i] += h;
        x[i] += h;
        break;
      default:
        break;
      }
    } else if (mode == 5) {
      if (dir[i] == 1) {
        y[i] += s;
      } else if (dir[i] == 2) {
        y[i] -= s;
      } else if (dir[i] == 3) {
        x[i] += s;
      } else if (dir[i] == 4) {
        x[i] -= s;
      }
    }
  }
  for (int i = 0; i < 5; i++) {
    if (x[i] < 0) {
      x[i] = 640;
    } else if (x[i] > 640) {
      x[i] = 0;
    }
    // A target arriving at the top from below is caught here, not by a test of y against 0.
    bool check1 = false;
    if (y[i] < 0) {
      y[i] = 480;
    } else if (y[i] > 480) {
      y[i] = 0;
      check1 = true;
    }
    if (mode != 4 && (x[i] == 0 || x[i] == 640 || check1 || y[i] == 480)) {
      // At a wrap a target may speed up or be replaced by a new one.
      const int newspeed = rand();
      if (newspeed % 2 == 0) {
        tspeed[i] = rand() % 10 + 6;
      }
      const int newpos = rand() % 10;
      if (newpos == 2) {
        talive[i] = false;
      }
    }
  }
}

void TeleportTarget() {
  for (int i = 0; i < 5; i++) {
    if (counter[i] == kTeleportPeriod) {
      ScatterSlot(i);
      CheckTarget();
      Target[i]->SetPosition(x[i], y[i]);
      counter[i] = 0;
    }
    counter[i] += 1;
  }
}

void CheckTarget() {
  // One pass over the ten pairs; a moved slot is not tested again against pairs already passed.
  for (int i = 0; i < 5; i++) {
    for (int j = i + 1; j < 5; j++) {
      if (x[i] == x[j] && y[i] == y[j]) {
        ScatterSlot(i);
      }
    }
  }
}
