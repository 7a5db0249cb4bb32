// The game shell's globals and entry points: shared pictures and sprites, the
// menu's settings, the state of the game in progress, the five target slots and
// the high-score table, with the menu, high-score and target-mode functions that
// work on them. Only the shell and the target modes touch these globals; the
// alley and space modes get what they need as arguments.
// Depends on the sprite engine and the text canvas.
#pragma once

#include "universalhead.h"

#include "ftImage.h"

#include <cstdio>

// Pictures, created empty before main and loaded once at start-up.
extern wsp::Image* crosshair1;
extern wsp::Image* crosshair2;
extern wsp::Image* crosshair3;
extern wsp::Image* crosshair4;
extern wsp::Image* crosshair5;
extern wsp::Image* target;
extern wsp::Image* target2;
extern wsp::Image* bullet;
extern wsp::Image* background1;
extern wsp::Image* background2;
extern wsp::Image* background3;
extern wsp::Image* button;
extern wsp::Image* button2;
extern wsp::Image* arrow;
extern wsp::Image* mbackground;
extern wsp::Image* start;

// Sprites shared by the menu and the game loops.
extern wsp::Sprite* Aim;
extern wsp::Sprite* Health;
extern wsp::Sprite* Background;
extern wsp::Sprite* MBackground;
extern wsp::Sprite* Start;
extern wsp::Sprite* Button[6];
extern wsp::Sprite* Arrow[12];
extern wsp::Sprite* Target[5];
extern wsp::Sprite Text;
extern ftImage print;

// Settings, stepped by the menu and wrapped into range there.
extern int mode;             // 1 ... 8
extern int trans;            // crosshair 0 ... 4, 5 invisible
extern int backgroundchoice; // 1 ... 3, 4 none
extern int anim;             // 1 on / 2 off for modes 1 ... 6; difficulty 1 ... 4 for modes 7, 8
extern int rumble;           // 0 off, 1 on
extern int timechoice;       // 0 none, 1 ... 5 minutes
extern int maxtime;          // time limit in frames, 0 for none
extern int quit;             // 1 once the player asked to leave

// The game in progress.
extern int health;
extern int score;
extern int timeing;
extern int rumblecounter;

// The five target slots, parallel arrays indexed by slot.
extern int x[5];
extern int y[5];
extern int dir[5];
extern int tspeed[5];
extern int animdir[5];
extern int counter[5];
extern bool talive[5];

// High scores: one slot per target mode and per difficulty of modes 7 and 8.
constexpr int kHighScoreSlots = 14;
extern int hscores[kHighScoreSlots];
extern FILE* fp;

// Frames of a time limit of n minutes, n = 0 ... 5.
constexpr int kTimeLimitFrames[6] = {0, 3529, 7059, 10588, 14118, 17647};

// --- shell (main.cpp) ---
// Draws Health as one to three icons from (500, 0) rightwards; always at least one.
void DrawHealth(wsp::Sprite* Health, int health);
// Puts the crosshair on the first remote's pointer, centred and turned with the remote,
// and draws it: the menu and every game loop place their crosshair this way.
void UpdateCrosshair(wsp::Sprite* crosshair);
// Start-up pieces that main runs in this order: the pictures, then the target,
// plate and arrow sprites. Exposed so that a caller may build the shell's state
// without running the main loop.
void LoadPictures();
void CreateSprites();
// The Wii Remote power-button callback: the first remote switches the console off.
void doPadPowerOff(s32 chan);

// --- front menu (menu.cpp) ---
// Runs the menu until the player starts a game or leaves (quit = 1); the
// settings then hold the choice and are in range.
void Menu(wsp::GameWindow* gwd);
// The label that the menu shows for row 0 ... 5 with the current settings, or
// null when the row's value lies outside its table.
const char* MenuRowLabel(int row);
// Brings every setting back into its range, wrapping past either end.
void WrapSettings();

// --- high scores (highscores.cpp) ---
// The high-score slot of a mode and difficulty, or -1 when the pair has none.
int HighScoreSlot(int mode, int anim);
// Reads the table from the card; slots the file does not fully cover keep their value.
void LoadHighscores();
// Enters score into the slot of mode and anim when it beats the stored value.
void SetHighScores();
// Writes the table to the card whole or not at all; failures are silent.
void SaveHighscores();

// --- target modes (targets.cpp) ---
// Plays one game of target mode 1 ... 6; the outcome is left in score.
void TargetGames(wsp::GameWindow* gwd);
// Tests a shot against the live targets in slot order; removes the first hit.
bool CheckForHit();
// Gives every empty slot a new target, placed by the rules of the mode.
void SpawnTarget();
// Moves the targets of modes 2 ... 5 and applies the edge rule.
void MoveTarget();
// Makes the targets of mode 6 jump every 40 frames.
void TeleportTarget();
// Moves the lower slot of any pair of targets standing on the same spot.
void CheckTarget();
