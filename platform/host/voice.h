// The host's side of the voices (the game's side is <audio/voice.h>): where
// they are heard, their level and the sound log.
//
// The sound subsystem owns the sounds (mono PCM at kVoiceRate, embedded in the
// program) and calls StartVoice at the game's events. The host logs each start
// (--sound-log), and hands it to the voice output of the running backend, if
// any: the window's SDL audio (backends/sdl/sdl_audio.cpp), the browser's audio
// (backends/web/), none headless. An output mixes its voices with VoiceMixer
// (host/mixer.h), so every backend sounds the same and none needs a mixer of its own.
//
// Contracts every output keeps:
//   - StartVoice never blocks, never touches the game's random numbers and
//     never changes what the game draws or decides.
//   - The level (--volume, --mute, the M key) applies at once, also to voices
//     already playing; a muted start still counts as played (logged).
//   - Calls come from the game's thread; an output's own audio thread (if it has
//     one) is its own business.
//
// Depends on nothing but the C++ library. Not thread-safe: one game thread.
#pragma once

#include <audio/voice.h>

#include <string>

namespace host {

// ---- The backend's side -----------------------------------------------------

// Where voices are heard. A backend that can make sound registers one for as
// long as it lives (SetVoiceOutput(this) ... SetVoiceOutput(nullptr)).
class VoiceOutput {
public:
  virtual ~VoiceOutput() = default;
  // Starts a voice with `sound`; an output with all voices busy drops its oldest.
  virtual void Start(const VoiceSound& sound) = 0;
  // The master level, 0 (silent) to 1 (full), for voices playing and to come.
  virtual void SetLevel(float level) = 0;
  // Blocks until every voice has been handed to the device, at most `maxMilliseconds`;
  // called just before the program leaves, so that a last sound is heard.
  virtual void Drain(int /*maxMilliseconds*/) {}
};

// Not owned; null: no output (nothing heard). The current level is applied to it.
void SetVoiceOutput(VoiceOutput* output);
VoiceOutput* ActiveVoiceOutput();

// Volume 0 to 100 (values outside are clamped); default kDefaultVolume.
constexpr int kDefaultVolume = 80;
void SetSoundVolume(int percent);
int SoundVolume();
// Muting keeps the volume; unmuting brings it back.
void SetMuted(bool isMuted);
bool IsMuted();
void ToggleMute();
// The master level that the volume and mute give (0 to 1).
float SoundLevel();

// The sound log: one line "FRAME NAME" per StartVoice, flushed line by line.
// Opens `path` for writing (created, or emptied unless `isContinued`: a program
// restarted by the home menu goes on with the log of the one before; a FIFO
// must have a reader, so opening never blocks). False with a message in
// `error` when it cannot.
bool OpenSoundLog(const std::string& path, std::string& error, bool isContinued = false);
void CloseSoundLog();

// Gives the output time to play out its last sounds before the program leaves
// (at most a few hundred milliseconds; nothing to wait for headless).
void DrainVoices();

} // namespace host
