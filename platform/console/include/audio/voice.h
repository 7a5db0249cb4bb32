// The console's voices: how a sound effect gets from the sound subsystem (sound/)
// to the player's ears. The sound subsystem owns the sounds (mono PCM at
// kVoiceRate, embedded in the program) and calls StartVoice at the game's events;
// the host logs each start (--sound-log) and hands it to the running backend's
// voice output (host/voice.h), if any.
//
// StartVoice never blocks, never touches the game's random numbers and never
// changes what the game draws or decides. Not thread-safe: one game thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Samples a second of every sound, of the mixer and of the audio device we ask for.
constexpr int kVoiceRate = 24000;

// One sound as the host plays it. The samples outlive the program's run
// (embedded data): an output keeps the pointer, never a copy.
struct VoiceSound {
  const char* name = "";            // for the sound log: lower case, no spaces
  const int16_t* samples = nullptr; // mono, kVoiceRate samples a second
  std::size_t count = 0;            // samples
};

// Plays `sound` from its start, now. Writes "FRAME NAME" to the sound log when
// one is open (FRAME: the frame being made, numbered as in input scripts), then
// starts a voice on the output unless there is none. An empty sound is logged only.
void StartVoice(const VoiceSound& sound);

} // namespace host
