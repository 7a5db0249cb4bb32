// Test support: a voice output that writes down every sound with the frame it
// was started in, and the frames in which a game counter rose or fell.
#pragma once

#include "host/backend.h"
#include "host/voice.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace soundtest {

struct Heard {
  int frame = 0;
  std::string name;
  bool operator==(const Heard&) const = default;
};

inline void PrintTo(const Heard& heard, std::ostream* out) {
  *out << heard.frame << " " << heard.name;
}

// Installed for its lifetime; frames counted from `base` (FramesPresented at the start).
class SoundRecorder final : public host::VoiceOutput {
public:
  explicit SoundRecorder(uint64_t base) : base_(base) { host::SetVoiceOutput(this); }
  ~SoundRecorder() override { host::SetVoiceOutput(nullptr); }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  void Start(const host::VoiceSound& sound) override {
    heard.push_back({static_cast<int>(host::FramesPresented() - base_), sound.name});
  }
  void SetLevel(float) override {}

  // Frames in which any of `names` started.
  std::set<int> FramesOf(std::initializer_list<const char*> names) const {
    std::set<int> frames;
    for (const Heard& h : heard) {
      for (const char* name : names) {
        if (h.name == name) {
          frames.insert(h.frame);
        }
      }
    }
    return frames;
  }

  std::vector<Heard> heard;

private:
  uint64_t base_ = 0;
};

// A counter's value as each frame left it: Note(f, v) is called at the scan of
// frame f with the value frame f-1 left (at frame 0: the start value), Finish(last, v) with the value of the
// frame in which the game ended.
class CounterTrace {
public:
  void Note(int frame, int value) { after_[frame - 1] = value; }
  void Finish(int lastFrame, int value) { after_[lastFrame] = value; }
  // Frames whose own events moved the counter up (rises) or down (falls).
  std::set<int> Rises() const { return Changes(+1); }
  std::set<int> Falls() const { return Changes(-1); }

private:
  std::set<int> Changes(int sign) const {
    std::set<int> frames;
    bool hasPrevious = false;
    int previous = 0;
    for (const auto& [frame, value] : after_) {
      if (hasPrevious && (value - previous) * sign > 0) {
        frames.insert(frame);
      }
      previous = value;
      hasPrevious = true;
    }
    return frames;
  }
  std::map<int, int> after_;
};

} // namespace soundtest
