// The space mode, "Plinkhaven In Space": the player's ship and shots over a
// scrolling background, a formation of thirty enemy ships in three rows that fly
// in, hover, dive (loops and swoops) and fire, and the crosshair that shoots
// enemies and enemy shots directly.
//
// Depends on the sprite engine, the first Wii Remote with its Nunchuk or Classic
// Controller, DrawHealth of the game shell and the home menu. All state is global
// and belongs to this mode; the game shell only calls shooter. Arrays of 30 are
// indexed by enemy, arrays of 10 by enemy-shot slot, arrays of 5 by ship-shot slot.
#pragma once

#include "gamewindow.h"
#include "image.h"
#include "sprite.h"

// Pictures, empty objects made before main and loaded by each game.
extern wsp::Image* ship;
extern wsp::Image* shot;
extern wsp::Image* eship;
extern wsp::Image* eshot;

// The player's ship (made before main) and the sprites each game makes anew,
// releasing those of the game before: 5 ship shots, 10 enemy shots, 30 enemies.
extern wsp::Sprite* Ship;
extern wsp::Sprite* Shot[5];
extern wsp::Sprite* EShot[10];
extern wsp::Sprite* EShip[30];

extern int bulletX[5], bulletY[5]; // ship shots' positions
extern bool bulletalive[5];        // ship-shot slot in flight; carried over into the next game
extern int ShipX;                  // 320 at program start, kept from game to game
extern int ShipY;                  // 402, never changed
extern int GScore;                 // score of this game
extern int GHealth;                // health of this game, 3 at its start
extern int gametime2;              // frames counted against the time limit
extern int backY1, backY2;         // y of the two copies of the background
extern int srumble;                // 1: a crosshair kill rumbles the remote
extern int srumblecounter;         // 0: not rumbling; else frames since the rumble started, plus 1

extern bool Ealive[30];      // enemy in play: drawn, moving, hittable, can fire
extern bool Esalive[10];     // enemy-shot slot in flight
extern int eX[30], eY[30];   // enemy positions, copied into the sprites every frame
extern int movement[30];     // 0 hovering, 1 flying in right, 2 flying in left, 5 loop dive, 6 swoop dive
extern int movementtime[30]; // frames flown in while flying in; step number while diving
extern int Edir[30];         // dive direction 1 or 2; 0 when not diving
extern int speed[30];        // size of the dive: 40, 60 or 80
// Named apart from the C library's wait(), which a global of that name would
// clash with in any file that sees <sys/wait.h> and would interpose at link time.
extern int ewait[30];       // 0, 1, 2, 3, 0... for every enemy in play; a dive steps at 3
extern int smarttrack[30];  // aimed-shot pause: 0 ready, 1 to 6 counting
extern int bullettrack[30]; // this enemy's shots in flight: 0 or 1
extern int bulletfrom[30];  // for enemy-shot slot i (0 to 9), the enemy that fired it
extern int track;           // enemies diving now; never above the difficulty + 1
extern int rshot;           // 0 to 4, paces the random shots

// Plays one space game at difficulty diff (1 to 4) and returns its score. Ends on
// PLUS, when health reaches 0, or after maxtime + 1 frames (maxtime 0: no limit).
// On return no enemy shot is in flight and the rumble motor is off.
int shooter(wsp::Sprite* Aim, wsp::Sprite* Health, wsp::Sprite* Background, int rumble, int maxtime, int diff,
            wsp::GameWindow* gwd);
// Scrolls the two copies of the background down by 10 and draws both.
void UpdateBackground(wsp::Sprite* Background);
// Fires a ship shot from the first free slot, from the middle of the ship; none when five fly.
void ShootFromShip();
// Moves, animates and draws the ship shots, then lets each destroy at most one enemy.
void MoveBullets();
// One press of B: destroys the first enemy under Aim (rumbling) and every enemy shot under it.
void CrossHairCheckForHit(wsp::Sprite* Aim);
// Brings a new formation when no enemy is in play.
void ResetCheck();
// Lays out a new formation of three rows flying in; draws the row heights from rand().
void ResetEnemies();
// One frame of the enemies: dive selection, random and aimed fire, motion and drawing.
void UpdateEnemies(int diff);
// Enemy `choice` fires from the middle of its lower edge, if it is in play, has
// no shot in flight and a slot is free.
void ShootEBullet(int choice);
// Moves and draws the enemy shots; a shot hitting the ship costs one health.
void UpdateEBullets();
