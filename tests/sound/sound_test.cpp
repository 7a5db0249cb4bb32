// The sound effects as shipped, and the mixer that plays them: levels that add up
// without clipping, voices that start, end and give way as promised, and
// committed sound files that are exactly what the generator makes.
#include "host/mixer.h"
#include "sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int Peak(SoundId id) {
  const int16_t* samples = SoundSamples(id);
  int peak = 0;
  for (size_t i = 0; i < SoundLength(id); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  return peak;
}

std::vector<SoundId> AllIds() {
  std::vector<SoundId> ids;
  for (int i = 0; i < SoundCount; ++i) {
    ids.push_back(static_cast<SoundId>(i));
  }
  return ids;
}

// The .s16 files in a folder, by name.
std::set<std::string> SoundFileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".s16") {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

std::set<std::string> LinkedFileNames() {
  std::set<std::string> names;
  for (int id = 0; id < SoundCount; ++id) {
    names.insert(std::string(SoundName(static_cast<SoundId>(id))) + ".s16");
  }
  return names;
}

host::VoiceSound Voice(SoundId id) {
  return host::VoiceSound{SoundName(id), SoundSamples(id), SoundLength(id)};
}

TEST(SoundEffects, EveryOneIsShortAudibleWithinTheCeilingAndClickFree) {
  std::set<std::string> names;
  int longer = 0;
  for (const SoundId id : AllIds()) {
    SCOPED_TRACE(SoundName(id));
    const size_t length = SoundLength(id);
    ASSERT_GT(length, 0u);
    const double seconds = static_cast<double>(length) / host::kVoiceRate;
    EXPECT_LE(seconds, 1.0);
    longer += seconds > 0.3 ? 1 : 0;
    const int peak = Peak(id);
    EXPECT_LE(peak, host::VoiceMixer::kVoicePeak);
    // Not lost under the others: no quieter than a tenth of the ceiling (-20 dB).
    EXPECT_GE(peak, host::VoiceMixer::kVoicePeak / 10);
    // Starts and stops at rest, so no click at either end.
    const int16_t* samples = SoundSamples(id);
    EXPECT_LE(std::abs(samples[0]), 64);
    EXPECT_LE(std::abs(samples[length - 1]), 64);
    EXPECT_TRUE(names.insert(SoundName(id)).second) << "two sounds share a name";
    EXPECT_EQ(std::string(SoundName(id)).find(' '), std::string::npos);
  }
  // Most are short; only the ends of games and a few bigger events run longer.
  EXPECT_LE(longer, SoundCount / 2);
}

TEST(SoundEffects, IdsOutsideTheTableHaveNothing) {
  for (const int id : {-1, static_cast<int>(SoundCount), 1000}) {
    EXPECT_STREQ(SoundName(static_cast<SoundId>(id)), "");
    EXPECT_EQ(SoundSamples(static_cast<SoundId>(id)), nullptr);
    EXPECT_EQ(SoundLength(static_cast<SoundId>(id)), 0u);
  }
}

// The worst case: the loudest sounds, as many as the mixer has voices, all at
// once at full volume, with their peaks lined up.
TEST(SoundMixing, TheLoudestEffectsAtOnceDoNotClip) {
  std::vector<SoundId> ids = AllIds();
  std::sort(ids.begin(), ids.end(), [](SoundId a, SoundId b) { return Peak(a) > Peak(b); });
  ids.resize(host::VoiceMixer::kVoices);
  int peakSum = 0;
  for (const SoundId id : ids) {
    peakSum += Peak(id);
  }
  EXPECT_LE(peakSum, 32767) << "peaks that line up would clip";

  // As the game plays them: started together, mixed in device-sized buffers.
  host::VoiceMixer mixer;
  mixer.SetLevel(1.0f);
  size_t longest = 0;
  for (const SoundId id : ids) {
    mixer.Start(Voice(id));
    longest = std::max(longest, SoundLength(id));
  }
  std::vector<int16_t> out(longest + 256);
  for (size_t at = 0; at < out.size(); at += 256) {
    mixer.Mix(out.data() + at, std::min<size_t>(256, out.size() - at));
  }
  EXPECT_EQ(mixer.ClippedSamples(), 0u);
  const auto [low, high] = std::minmax_element(out.begin(), out.end());
  EXPECT_GT(*low, -32768);
  EXPECT_LT(*high, 32767);
  // It is the sum, not a squashed version of it: the loud start is really there.
  EXPECT_GT(std::max(-static_cast<int>(*low), static_cast<int>(*high)), Peak(ids[0]));
  EXPECT_FALSE(mixer.IsPlaying());
}

// A tiny fixture sound: `count` samples of `value`.
struct Fixture {
  std::vector<int16_t> samples;
  host::VoiceSound voice;
  Fixture(const char* name, size_t count, int16_t value) : samples(count, value) {
    voice = host::VoiceSound{name, samples.data(), samples.size()};
  }
};

TEST(SoundMixing, VoicesAddScaleEndAndGiveWay) {
  const Fixture a("a", 4, 1000), b("b", 2, 100), big("big", 3, 30000);
  struct Case {
    const char* what;
    std::vector<const Fixture*> starts;
    float level;
    std::vector<int16_t> expected;
  };
  const std::vector<Case> cases = {
      {"silence without voices", {}, 1.0f, {0, 0, 0}},
      {"two voices add, the shorter ends first", {&a, &b}, 1.0f, {1100, 1100, 1000, 1000, 0}},
      {"the level scales the sum", {&a, &b}, 0.5f, {550, 550, 500, 500, 0}},
      {"muted is silent", {&a, &big}, 0.0f, {0, 0, 0, 0}},
      {"a sum past full scale is held at it", {&big, &big}, 1.0f, {32767, 32767, 32767, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::VoiceMixer mixer;
    mixer.SetLevel(c.level);
    for (const Fixture* f : c.starts) {
      mixer.Start(f->voice);
    }
    std::vector<int16_t> out(c.expected.size(), -1);
    mixer.Mix(out.data(), out.size());
    EXPECT_EQ(out, c.expected);
    EXPECT_FALSE(mixer.IsPlaying());
  }
}

TEST(SoundMixing, AFifthVoiceReplacesTheOldestAndEmptySoundsStartNothing) {
  std::vector<Fixture> fixtures;
  fixtures.reserve(host::VoiceMixer::kVoices + 1);
  for (int i = 0; i <= host::VoiceMixer::kVoices; ++i) {
    fixtures.emplace_back("v", 10, static_cast<int16_t>(1 << i)); // 1, 2, 4, 8, 16
  }
  host::VoiceMixer mixer;
  for (const Fixture& f : fixtures) {
    mixer.Start(f.voice);
  }
  mixer.Start(host::VoiceSound{"empty", nullptr, 0});
  mixer.Start(host::VoiceSound{"none", fixtures[0].samples.data(), 0});
  EXPECT_EQ(mixer.ActiveVoices(), host::VoiceMixer::kVoices);
  int16_t out = 0;
  mixer.Mix(&out, 1);
  EXPECT_EQ(out, 2 + 4 + 8 + 16) << "the first voice started should have given way";
  EXPECT_EQ(mixer.VoicesStarted(), static_cast<uint64_t>(host::VoiceMixer::kVoices + 1));
}

TEST(SoundMixing, LevelsOutsideTheRangeAreHeldInIt) {
  host::VoiceMixer mixer;
  for (const auto& [given, held] :
       std::vector<std::pair<float, float>>{{-1.0f, 0.0f}, {2.0f, 1.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}}) {
    mixer.SetLevel(given);
    EXPECT_EQ(mixer.Level(), held) << given;
  }
}

// The committed files are what the generator makes now, so a change to one
// without the other cannot go unnoticed.
TEST(SoundFiles, AreExactlyWhatTheGeneratorMakes) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_FAIL() << "python3 is not installed";
  }
  const fs::path out = fs::temp_directory_path() / ("plinkhaven-sounds-" + std::to_string(getpid()));
  fs::create_directories(out);
  const std::string command =
      "python3 " PLINKHAVEN_SOURCE_DIR "/data/sound/generate.py --out " + out.string() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const SoundId id : AllIds()) {
    const std::string file = std::string(SoundName(id)) + ".s16";
    const std::string made = bytes(out / file);
    EXPECT_FALSE(made.empty()) << file;
    EXPECT_EQ(made, bytes(fs::path(PLINKHAVEN_SOURCE_DIR) / "data" / "sound" / file)) << file;
    // And the program links those very bytes.
    ASSERT_EQ(made.size(), SoundLength(id) * 2) << file;
    for (size_t i = 0; i < SoundLength(id); ++i) {
      const auto sample =
          static_cast<int16_t>(static_cast<uint8_t>(made[2 * i]) | static_cast<uint8_t>(made[2 * i + 1]) << 8);
      if (sample != SoundSamples(id)[i]) {
        ADD_FAILURE() << file << " differs from the linked sound at sample " << i;
        break;
      }
    }
  }
  // And it makes no sound that sound.h does not list (it would never be heard).
  EXPECT_EQ(SoundFileNames(out), LinkedFileNames());
  fs::remove_all(out);
}

// sound.h's list is the build's; the folder and its README keep no sound beside it.
TEST(SoundFiles, TheFolderAndItsReadmeHoldExactlyTheLinkedSounds) {
  const fs::path folder = fs::path(PLINKHAVEN_SOURCE_DIR) / "data" / "sound";
  EXPECT_EQ(SoundFileNames(folder), LinkedFileNames());
  std::ifstream readme(folder / "README.md");
  ASSERT_TRUE(readme) << "data/sound/README.md";
  std::vector<std::string> listed;
  for (std::string line; std::getline(readme, line);) {
    // A table row: | `NAME` | plays when | length | peak |
    if (line.starts_with("| `")) {
      listed.push_back(line.substr(3, line.find('`', 3) - 3));
    }
  }
  std::vector<std::string> names;
  for (const SoundId id : AllIds()) {
    names.push_back(SoundName(id));
  }
  EXPECT_EQ(listed, names) << "data/sound/README.md's table (generate.py --table writes it)";
}

} // namespace
