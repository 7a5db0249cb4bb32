// The front menu: title, six rows of settings stepped by arrows, the start
// button, and the last score beside the high score of the chosen mode. The page
// is redrawn and its text printed afresh every frame; the settings it changes
// are the shell's globals, which main reads when the menu returns.
// Depends on the sprite engine, the text canvas, the embedded font and the home
// menu; input from the first remote only.
#include "mainhead.h"

#include "ftColor.h"
#include "hbmenuhead.h"
#include "sound.h"

#include "font_ttf.h"

#include <wiiuse/wpad.h>

namespace {

constexpr const char* kModeLabels[] = {"Still Targets",      "Horizontal Moving Targets", "Vertical Moving Targets",
                                       "Crazy Targets",      "Crisscross Targets",        "Teleporting Targets",
                                       "Mulvanes New Alley", "Plinkhaven In Space"};
constexpr const char* kCrosshairLabels[] = {"Crosshair 1", "Crosshair 2", "Crosshair 3",
                                            "Crosshair 4", "Crosshair 5", "Invisible Crosshair"};
constexpr const char* kBackgroundLabels[] = {"Background 1", "Background 2", "Background 3", "No Background"};
constexpr const char* kAnimationLabels[] = {"Animation On", "Animation Off"};
constexpr const char* kDifficultyLabels[] = {"Easy", "Medium", "Hard", "Very Hard"};
constexpr const char* kRumbleLabels[] = {"Rumble Off", "Rumble On"};
constexpr const char* kTimeLabels[] = {"Unlimited Time", "One minute",   "Two Minutes",
                                       "Three Minutes",  "Four Minutes", "Five Minutes"};

// The label of value v in a table whose first entry stands for value `first`; null outside it.
template <size_t N> const char* LabelOf(const char* const (&table)[N], int v, int first) {
  const int index = v - first;
  if (index < 0 || index >= static_cast<int>(N)) {
    return nullptr;
  }
  return table[index];
}

// The setting that each row's arrows step, in row order.
int* const kRowValues[6] = {&mode, &trans, &backgroundchoice, &anim, &rumble, &timechoice};

constexpr u32 kLeaveButtons = WPAD_BUTTON_PLUS | WPAD_CLASSIC_BUTTON_PLUS;
constexpr u32 kHomeButtons = WPAD_BUTTON_HOME | WPAD_CLASSIC_BUTTON_HOME;

// Whether the chosen mode is one of the six target modes (row 3 is then animation).
bool IsTargetMode() {
  return mode <= 6;
}

// Wraps v into lo ... hi: one step past either end continues at the other.
void Wrap(int& v, int lo, int hi) {
  if (v > hi) {
    v = lo;
  } else if (v < lo) {
    v = hi;
  }
}

// Puts plates, arrows, title target, start button, text sprite and background in
// their places; the arrows stand one arrow width away from their plate.
void PlaceElements() {
  const int buttonx = 320 - static_cast<int>(Button[0]->GetWidth()) / 2;
  for (int i = 0; i < 6; i++) {
    const int rowY = 90 + 60 * i;
    Button[i]->SetPosition(buttonx, rowY);
    Arrow[i]->SetPosition(buttonx - 2 * static_cast<int>(Arrow[i]->GetWidth()), Button[i]->GetY());
    Arrow[6 + i]->SetPosition(buttonx + static_cast<int>(Button[i]->GetWidth()) +
                                  static_cast<int>(Arrow[6 + i]->GetWidth()),
                              Button[i]->GetY());
  }
  Target[0]->SetImage(target, 80, 80);
  Target[0]->SetPosition(320 - static_cast<int>(Target[0]->GetWidth()) / 2, 5);
  Text.SetImage(&print, 0, 0);
  Text.SetPosition(80, 0);
  Background->SetPosition(0, 0);
  Start->SetPosition(320 - static_cast<int>(Start->GetWidth()) / 2, 35);
}

// Whether the crosshair, where it stands now, touches s (rectangle test).
bool IsAimOn(const wsp::Sprite* s) {
  return Aim->CollidesWith(s, false);
}

// Prints one row's label on its line; a missing label prints nothing, not even its line breaks.
void PrintRow(const char* label) {
  if (label != nullptr) {
    print.printf("                %s\n\n\n", label);
  }
}

// Puts the crosshair, background and time settings into effect; values outside
// their tables change nothing.
void ApplySettings() {
  wsp::Image* const crosshairs[] = {crosshair1, crosshair2, crosshair3, crosshair4, crosshair5};
  if (trans >= 0 && trans <= 4) {
    Aim->SetImage(crosshairs[trans], 0, 0);
    Aim->SetTransparency(255);
  } else if (trans == 5) {
    // Invisible, but it keeps its picture so that it still has a size to aim and hit with.
    Aim->SetTransparency(0);
  }
  wsp::Image* const backgrounds[] = {background1, background2, background3};
  if (backgroundchoice >= 1 && backgroundchoice <= 3) {
    Background->SetImage(backgrounds[backgroundchoice - 1], 0, 0);
    Background->SetTransparency(255);
  } else if (backgroundchoice == 4) {
    Background->SetTransparency(0);
  }
  if (timechoice >= 0 && timechoice <= 5) {
    maxtime = kTimeLimitFrames[timechoice];
  }
}

// Prints the last game's score and, on the same line, the high score of the chosen mode and difficulty.
void PrintScoreLine() {
  print.printf("Score: %d", score);
  const int slot = HighScoreSlot(mode, anim);
  if (slot < 0) {
    return;
  }
  if (IsTargetMode()) {
    print.printf("%25sHigh Score: %d", "", hscores[slot]);
  } else {
    print.printf("%24sHigh Score: %d", "", hscores[slot]);
  }
}

} // namespace

const char* MenuRowLabel(int row) {
  switch (row) {
  case 0:
    return LabelOf(kModeLabels, mode, 1);
  case 1:
    return LabelOf(kCrosshairLabels, trans, 0);
  case 2:
    return LabelOf(kBackgroundLabels, backgroundchoice, 1);
  case 3:
    // While an alley or space game is chosen the same setting is its difficulty.
    if (mode >= 7 && mode <= 8) {
      return LabelOf(kDifficultyLabels, anim, 1);
    }
    if (mode <= 6) {
      return LabelOf(kAnimationLabels, anim, 1);
    }
    return nullptr;
  case 4:
    return LabelOf(kRumbleLabels, rumble, 0);
  case 5:
    return LabelOf(kTimeLabels, timechoice, 0);
  default:
    return nullptr;
  }
}

void WrapSettings() {
  if (mode < 1) {
    mode = 8;
  } else if (mode > 8) {
    mode = 1;
  }
  Wrap(trans, 0, 5);
  Wrap(backgroundchoice, 1, 4);
  Wrap(timechoice, 0, 5);
  // The range of anim follows the mode chosen now, so leaving an alley or space
  // mode at a difficulty of 3 or 4 turns it into animation on.
  if (IsTargetMode()) {
    Wrap(anim, 1, 2);
  } else {
    Wrap(anim, 1, 4);
  }
  Wrap(rumble, 0, 1);
}

void Menu(wsp::GameWindow* gwd) {
  PlaceElements();
  print.setFont(font_ttf, font_ttf_size);

  for (;;) {
    WPAD_ScanPads();
    MBackground->Draw(0, 0);

    // Pointing at the background row previews the chosen game background,
    // tested where the previous frame left the crosshair.
    if (IsAimOn(Button[2]) || IsAimOn(Arrow[2]) || IsAimOn(Arrow[8])) {
      Background->Draw(0, 0);
    }

    print.setColor(Color(0, 0, 255));
    print.setSize(18);
    print.printf("             Plinkhaven\n\n\n\n\n");

    Target[0]->Draw(0, 0);
    Start->Draw(0, 0);

    print.setColor(Color(0, 0, 0));

    for (int i = 0; i < 6; i++) {
      Button[i]->SetImage(button, 0, 0);
    }
    for (int i = 0; i < 6; i++) {
      if (IsAimOn(Arrow[i]) || IsAimOn(Arrow[6 + i])) {
        Button[i]->SetImage(button2, 0, 0);
      }
    }
    for (int i = 0; i < 6; i++) {
      Button[i]->Draw(0, 0);
    }
    for (int i = 0; i < 12; i++) {
      Arrow[i]->Draw(0, 0);
    }

    for (int row = 0; row < 6; row++) {
      PrintRow(MenuRowLabel(row));
    }
    ApplySettings();

    print.setColor(Color(0, 255, 0));
    PrintScoreLine();

    UpdateCrosshair(Aim);

    print.flush();
    Text.Draw(0, 0);
    print.clear();
    print.reset();

    WrapSettings();

    if (WPAD_ButtonsDown(0) & WPAD_BUTTON_B) {
      // Every arrow under the crosshair counts, each independently.
      bool hasStepped = false;
      for (int i = 0; i < 12; i++) {
        if (IsAimOn(Arrow[i])) {
          *kRowValues[i % 6] += i < 6 ? -1 : 1;
          hasStepped = true;
        }
      }
      if (hasStepped) {
        PlaySound(SoundMenuStep);
      }
    }
    if ((WPAD_ButtonsDown(0) & WPAD_BUTTON_B) && IsAimOn(Start)) {
      PlaySound(SoundMenuStart);
      // A press that also stepped a setting must not hand main a value out of range.
      WrapSettings();
      return;
    }
    if (WPAD_ButtonsDown(0) & kLeaveButtons) {
      quit = 1;
      return;
    }
    if (WPAD_ButtonsDown(0) & kHomeButtons) {
      homemenu(gwd);
    }
    Target[0]->NextFrame();
    gwd->Flush();
  }
}
