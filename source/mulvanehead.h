// The alley mode, "Mulvanes New Alley": waves of three cut-outs, good ones to
// spare and bad ones to shoot, on a fixed row or on a three-by-three grid.
//
// Depends on the sprite engine (images, sprites, the game window), the first
// Wii Remote, the shared health display and the home menu. All state is global
// and belongs to this mode; the game shell only calls mulvanesnewalley.
// Whether a cut-out is good or bad is told by the picture object its sprite
// shows, never by picture content: a cut-out whose picture failed to load is
// neither and can neither score nor cost.
#pragma once

#include "gamewindow.h"
#include "image.h"
#include "sprite.h"

// The cut-out pictures; empty objects made before main, loaded by each game.
extern wsp::Image* good1;
extern wsp::Image* good2;
extern wsp::Image* good3;
extern wsp::Image* bad1;
extern wsp::Image* bad2;
extern wsp::Image* bad3;

// The three cut-outs, made before main.
extern wsp::Sprite* Alley1;
extern wsp::Sprite* Alley2;
extern wsp::Sprite* Alley3;

extern bool alive[3];       // cut-out k+1 is standing: drawn, hittable, can escape
extern bool checkbadguys;   // resets charge escaped bad cut-outs (false until a game's first reset)
extern bool grid;           // resets scatter the cut-outs over the grid
extern int pos, pos2, pos3; // grid cells (1 to 9) last drawn for Alley1, Alley2, Alley3
extern int curalleytime;    // frames since the last reset
extern int resetalleytime;  // frames a wave stands

extern int Gscore;         // bad cut-outs shot in this game
extern int Ghealth;        // health of this game, 3 at its start; may end below 0
extern int gametime;       // frames counted against the time limit
extern int Grumble;        // 1: a hit rumbles the remote
extern int hrumblecounter; // 0: not rumbling; else frames since the rumble started, plus 1

// Plays one alley game at difficulty diff (1 to 4) and returns its score. Ends on
// PLUS, when health drops below 1, or after maxtime + 1 frames (maxtime 0: no
// limit). The rumble motor is off when it returns.
int mulvanesnewalley(wsp::Sprite* Aim, wsp::Sprite* Health, wsp::Sprite* Background, int rumble, int maxtime, int diff,
                     wsp::GameWindow* gwd);
// One press of B: knocks down every standing cut-out under Aim; a bad one scores
// 1, a good one costs 1 health; any hit starts a six-frame rumble (rumble on).
void HCheckForHit(wsp::Sprite* Aim);
// Lays out the next wave: charges escaped bad cut-outs (not on a game's first
// reset), draws three pictures and, on the grid, three distinct cells, stands
// all three up and restarts the wave clock. Draws rand() in exactly that order.
void resetalley();
// Lowers Ghealth by one for every standing bad cut-out (no lower bound).
void CheckForRemainingBadGuys();
