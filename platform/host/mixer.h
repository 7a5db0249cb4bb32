// The software mixer behind every voice output: a few voices of mono PCM summed
// into one stream at kVoiceRate, scaled by the master level.
//
//   host::VoiceMixer mixer;
//   mixer.Start(sound);            // game thread, under the output's lock
//   mixer.Mix(buffer, 256);        // audio thread, under the same lock
//
// Headroom instead of compression: the sounds are made quiet enough (peaks at
// most kVoicePeak) that kVoices of them at full level add up without clipping,
// so nothing is squashed and a loud sound never pumps a quiet one down. The
// clamp below is a last guard, counted in ClippedSamples().
//
// Depends on host/voice.h only. Not thread-safe: the caller holds a lock (or
// calls from one thread).
#pragma once

#include "host/voice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

class VoiceMixer {
public:
  static constexpr int kVoices = 4;
  // The loudest sample a sound may hold so that kVoices at once never clip.
  static constexpr int kVoicePeak = 32767 / kVoices;

  // Starts `sound` from its first sample in a free voice, or in place of the
  // voice started longest ago. An empty sound starts nothing.
  void Start(const VoiceSound& sound);
  // 0 to 1 (clamped); applies from the next Mix on.
  void SetLevel(float level);
  float Level() const { return level_; }
  // Writes `count` mixed samples to `out` (silence when no voice plays) and
  // moves every voice on; voices that reach their end fall free.
  void Mix(int16_t* out, std::size_t count);
  // Whether any voice still has samples to give.
  bool IsPlaying() const;
  // Voices playing now.
  int ActiveVoices() const;
  // Samples that the final clamp had to cut since the mixer was made.
  uint64_t ClippedSamples() const { return clipped_; }
  // Voices started since the mixer was made (for measuring the delay to the first Mix that plays them).
  uint64_t VoicesStarted() const { return started_; }

private:
  struct Voice {
    const int16_t* samples = nullptr;
    std::size_t count = 0;
    std::size_t at = 0;
    uint64_t serial = 0; // order of starting, for picking the voice to give up
  };
  std::array<Voice, kVoices> voices_{};
  float level_ = 1.0f;
  uint64_t started_ = 0;
  uint64_t clipped_ = 0;
};

} // namespace host
