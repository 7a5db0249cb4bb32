// The software mixer of every voice output; see host/mixer.h.
#include "host/mixer.h"

#include <algorithm>
#include <cmath>

namespace host {

void VoiceMixer::Start(const VoiceSound& sound) {
  if (sound.samples == nullptr || sound.count == 0) {
    return;
  }
  Voice* chosen = &voices_[0];
  // A free voice ends the search at once; otherwise the lowest serial loses its place: with 5, 2,
  // 3, 4 the second voice.
  for (Voice& voice : voices_) {
    if (voice.samples == nullptr) {
      chosen = &voice;
      break;
    }
    if (voice.serial < chosen->serial) {
      chosen = &voice;
    }
  }
  *chosen = Voice{sound.samples, sound.count, 0, ++started_};
}

void VoiceMixer::SetLevel(float level) {
  // clamp would let NaN through, so a level that is not finite, infinity included, becomes
  // silence.
  level_ = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
}

void VoiceMixer::Mix(int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    int32_t sum = 0;
    for (Voice& voice : voices_) {
      if (voice.samples == nullptr) {
        continue;
      }
      sum += voice.samples[voice.at];
      // Clearing a finished voice keeps `at` below `count` for the next read, and its null samples
      // mark it free for Start.
      if (++voice.at >= voice.count) {
        voice = Voice{};
      }
    }
    const float scaled = std::round(static_cast<float>(sum) * level_);
    if (scaled > 32767.0f || scaled < -32768.0f) {
      ++clipped_;
    }
    // The clamp must precede the cast: converting an out-of-range float to int16_t is undefined.
    out[i] = static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
}

bool VoiceMixer::IsPlaying() const {
  return ActiveVoices() > 0;
}

int VoiceMixer::ActiveVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.samples; }));
}

} // namespace host
