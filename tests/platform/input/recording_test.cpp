// The recording around a backend (--record): it stops before it grows past what
// a script may hold, so that everything it wrote replays.
#include "host/backend.h"
#include "host/remotes.h"
#include "input/recording.h"
#include "input/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Moves the pointer at every scan: a line of recording a frame.
class MovingPointer final : public host::Backend {
public:
  void PollInput(uint64_t frame) override {
    host::Input().remote[0].x = static_cast<float>(frame % 600) + 0.25f;
    host::Input().remote[0].y = 7.5f;
  }
  void Present(const uint8_t*, int, int, uint64_t) override {}
};

class Recording : public ::testing::Test {
protected:
  void SetUp() override {
    host::ResetInput();
    file_ = fs::temp_directory_path() / ("plinkhaven-recording-" + std::to_string(getpid()) + ".script");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove(file_, ignored);
    host::ResetInput();
  }
  // Records `frames` frames (after `continued`, the file of a run before a restart) and returns what it said.
  std::string Record(uint64_t frames, size_t limit, bool isContinued = false) {
    std::FILE* out = std::fopen(file_.c_str(), isContinued ? "a" : "w");
    EXPECT_NE(out, nullptr);
    ::testing::internal::CaptureStderr();
    {
      host::RecordingBackend recording(std::make_unique<MovingPointer>(), out, file_.string(), 7, isContinued, limit);
      for (uint64_t frame = next_; frame < next_ + frames; ++frame) {
        recording.PollInput(frame);
      }
    }
    next_ += frames;
    return ::testing::internal::GetCapturedStderr();
  }
  std::string Text() const {
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path file_;
  uint64_t next_ = 0;
};

// Cut at a whole frame, said once, and what it holds parses and ends where it says.
TEST_F(Recording, StopsBeforeTheLimitAtAWholeFrameAndSaysSoOnce) {
  const std::string said = Record(500, 1000);
  const std::string text = Text();
  EXPECT_LE(text.size(), 1000u);
  EXPECT_GT(text.size(), 1000u - 40) << "stopped long before the limit";
  const host::ParsedScript parsed = host::ParseScript(text, "recording");
  ASSERT_TRUE(parsed.IsValid()) << parsed.error;
  ASSERT_FALSE(parsed.script.events.empty());
  const uint64_t last = parsed.script.events.back().frame;
  EXPECT_EQ(said, "plinkhaven: --record: '" + file_.string() + "' holds as much as a script may (1000 bytes); the " +
                      "recording stops at frame " + std::to_string(last + 1) + ", and replays to there\n");
}

// After a restart the file already holds the runs before: the limit counts them.
TEST_F(Recording, ARestartedRunCountsWhatTheFileHolds) {
  EXPECT_EQ(Record(10, 1000), "");
  const size_t before = Text().size();
  const std::string said = Record(500, 1000, true);
  EXPECT_NE(said.find("the recording stops at frame"), std::string::npos) << said;
  EXPECT_LE(Text().size(), 1000u);
  EXPECT_GT(Text().size(), before);
  EXPECT_TRUE(host::ParseScript(Text(), "recording").IsValid());
}

// The shipped limit is the script reader's: a recording the program writes, it
// reads, however long the session (about 200 000 frames of a moving mouse here).
TEST_F(Recording, TheShippedLimitKeepsTheRecordingReadable) {
  std::FILE* out = std::fopen(file_.c_str(), "w");
  ASSERT_NE(out, nullptr);
  ::testing::internal::CaptureStderr();
  {
    host::RecordingBackend recording(std::make_unique<MovingPointer>(), out, file_.string(), 7, false);
    for (uint64_t frame = 0; frame < 400000; ++frame) {
      recording.PollInput(frame);
    }
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("holds as much as a script may (4 MiB)"), std::string::npos) << said;
  const uintmax_t size = fs::file_size(file_);
  EXPECT_LE(size, host::kMaxScriptBytes);
  EXPECT_GT(size, host::kMaxScriptBytes - 64);
  const host::ParsedScript loaded = host::LoadScript(file_.string());
  EXPECT_TRUE(loaded.IsValid()) << loaded.error;
}

} // namespace
