// The game's sound effects: the embedded sounds and PlaySound.
// Depends on host/voice.h and the table the build writes from sound.h (sound_files.h).
#include "sound.h"

#include <audio/voice.h>

#include "sound_files.h"

#include <array>
#include <iterator>
#include <vector>

namespace {

static_assert(std::size(kSoundFiles) == SoundCount);
static_assert([] {
  for (int i = 0; i < SoundCount; ++i) {
    if (kSoundFiles[i].id != i) {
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
    for (const SoundFile& file : kSoundFiles) {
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
  return IsSound(id) ? kSoundFiles[id].name : "";
}

const int16_t* SoundSamples(SoundId id) {
  return IsSound(id) ? AllSounds().samples[id].data() : nullptr;
}

std::size_t SoundLength(SoundId id) {
  return IsSound(id) ? AllSounds().samples[id].size() : 0;
}
