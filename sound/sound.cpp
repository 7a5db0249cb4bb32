// The game's sound effects: the table of embedded sounds and PlaySound.
// Depends on host/voice.h and the generated headers of data/sound/*.s16.
#include "sound.h"

#include <audio/voice.h>

#include "alley_bad_hit_s16.h"
#include "alley_escape_s16.h"
#include "alley_good_hit_s16.h"
#include "end_health_s16.h"
#include "end_plus_s16.h"
#include "end_time_s16.h"
#include "enemy_down_s16.h"
#include "enemy_shot_down_s16.h"
#include "hit_s16.h"
#include "home_button_s16.h"
#include "home_close_s16.h"
#include "home_leave_s16.h"
#include "home_open_s16.h"
#include "menu_start_s16.h"
#include "menu_step_s16.h"
#include "miss_s16.h"
#include "ship_gun_s16.h"
#include "ship_hit_s16.h"
#include "shot_s16.h"

#include <array>
#include <vector>

namespace {

struct SoundFile {
  SoundId id;
  const char* name;
  const unsigned char* bytes; // signed 16-bit little-endian samples
  unsigned int size;
};

// In SoundId order.
constexpr SoundFile kFiles[SoundCount] = {
    {SoundMenuStep, "menu-step", menu_step_s16, menu_step_s16_size},
    {SoundMenuStart, "menu-start", menu_start_s16, menu_start_s16_size},
    {SoundShot, "shot", shot_s16, shot_s16_size},
    {SoundHit, "hit", hit_s16, hit_s16_size},
    {SoundMiss, "miss", miss_s16, miss_s16_size},
    {SoundEndHealth, "end-health", end_health_s16, end_health_s16_size},
    {SoundEndTime, "end-time", end_time_s16, end_time_s16_size},
    {SoundEndPlus, "end-plus", end_plus_s16, end_plus_s16_size},
    {SoundAlleyBadHit, "alley-bad-hit", alley_bad_hit_s16, alley_bad_hit_s16_size},
    {SoundAlleyGoodHit, "alley-good-hit", alley_good_hit_s16, alley_good_hit_s16_size},
    {SoundAlleyEscape, "alley-escape", alley_escape_s16, alley_escape_s16_size},
    {SoundShipGun, "ship-gun", ship_gun_s16, ship_gun_s16_size},
    {SoundEnemyDown, "enemy-down", enemy_down_s16, enemy_down_s16_size},
    {SoundEnemyShotDown, "enemy-shot-down", enemy_shot_down_s16, enemy_shot_down_s16_size},
    {SoundShipHit, "ship-hit", ship_hit_s16, ship_hit_s16_size},
    {SoundHomeOpen, "home-open", home_open_s16, home_open_s16_size},
    {SoundHomeClose, "home-close", home_close_s16, home_close_s16_size},
    {SoundHomeButton, "home-button", home_button_s16, home_button_s16_size},
    {SoundHomeLeave, "home-leave", home_leave_s16, home_leave_s16_size},
};

static_assert([] {
  for (int i = 0; i < SoundCount; ++i) {
    if (kFiles[i].id != i) {
      return false;
    }
  }
  return true;
}());

struct Sounds {
  std::array<std::vector<int16_t>, SoundCount> samples;
  std::array<host::VoiceSound, SoundCount> voices;
};

// The samples in the machine's own order, made once and kept for the whole run
// (a voice keeps pointing at them while it plays).
const Sounds& AllSounds() {
  static const Sounds* sounds = [] {
    auto* made = new Sounds();
    for (const SoundFile& file : kFiles) {
      std::vector<int16_t>& samples = made->samples[file.id];
      samples.resize(file.size / 2);
      for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(file.bytes[2 * i] | (file.bytes[2 * i + 1] << 8)));
      }
      made->voices[file.id] = host::VoiceSound{file.name, samples.data(), samples.size()};
    }
    return made;
  }();
  return *sounds;
}

bool IsSound(SoundId id) {
  return id >= 0 && id < SoundCount;
}

} // namespace

void PlaySound(SoundId id) {
  if (IsSound(id)) {
    host::StartVoice(AllSounds().voices[id]);
  }
}

const char* SoundName(SoundId id) {
  return IsSound(id) ? kFiles[id].name : "";
}

const int16_t* SoundSamples(SoundId id) {
  return IsSound(id) ? AllSounds().samples[id].data() : nullptr;
}

std::size_t SoundLength(SoundId id) {
  return IsSound(id) ? AllSounds().samples[id].size() : 0;
}
