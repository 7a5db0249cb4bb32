// The game's sound effects: one call at each event the player should hear.
//
//   PlaySound(SoundHit);
//
// The sounds are ours, made by data/sound/generate.py and linked into the
// program. Playing one never draws random numbers, never waits and never
// changes what the game does or draws; headless nothing is heard, but every
// sound still goes to the sound log (--sound-log) with its frame.
//
// Each id names its sound: SoundEnemyShotDown is data/sound/enemy-shot-down.s16
// and "enemy-shot-down" in the sound log. The build reads this list
// (sound/CMakeLists.txt), so a new sound is a line here and its file there.
//
// Depends on the host's voices (host/voice.h) only.
#pragma once

#include <cstddef>
#include <cstdint>

enum SoundId {
  // Front menu.
  SoundMenuStep,  // a setting stepped by an arrow
  SoundMenuStart, // START pressed
  // Target games, also the alley's shot and every game's end.
  SoundShot,      // B pressed in a game: the crosshair fires
  SoundHit,       // a target hit, the score rises
  SoundMiss,      // a shot that hit nothing costs health
  SoundEndHealth, // the game ends: no health left
  SoundEndTime,   // the game ends: the time limit ran out
  SoundEndPlus,   // the game ends: the player pressed PLUS
  // The alley.
  SoundAlleyBadHit,  // a bad cut-out shot down, the score rises
  SoundAlleyGoodHit, // a good cut-out shot, health lost
  SoundAlleyEscape,  // bad cut-outs left standing at the wave's end, health lost
  // Space mode.
  SoundShipGun,       // the ship fires
  SoundEnemyDown,     // an enemy ship destroyed, by the ship's shot or the crosshair
  SoundEnemyShotDown, // an enemy shot destroyed by the crosshair
  SoundShipHit,       // an enemy shot hits the ship, health lost
  // Home menu.
  SoundHomeOpen,   // the overlay opens
  SoundHomeClose,  // the overlay closes, back to the game
  SoundHomeButton, // a hand comes onto a button (the moment its remote rumbles)
  SoundHomeLeave,  // an action that leaves the program
  SoundCount
};

// Starts sound `id` now; an id outside the table plays nothing.
void PlaySound(SoundId id);
// The sound's name as the sound log writes it ("hit", "ship-gun" ...); "" outside the table.
const char* SoundName(SoundId id);
// The samples (mono, the host's voice rate) and their count, for tests and
// measurements; null and 0 outside the table.
const int16_t* SoundSamples(SoundId id);
std::size_t SoundLength(SoundId id);
