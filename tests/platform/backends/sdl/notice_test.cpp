// How the window's notice shortens a path that does not fit: the start and the
// file name stay, the middle goes, and no character is cut in two.
#include "backends/sdl/notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Characters, not bytes: a multi-byte character counts once.
size_t Characters(const std::string& text) {
  // UTF-8 continuation bytes look like 10xxxxxx, so counting all other bytes counts characters:
  // "ä" is C3 A4 and adds one.
  size_t count = 0;
  for (unsigned char c : text) {
    count += (c & 0xC0) != 0x80;
  }
  return count;
}

// Walks from lead byte to lead byte. A cut at either end of a character is caught: a stray
// continuation byte has length 0, and a lead byte without its rest runs past the end or meets a
// wrong byte.
bool IsWholeUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

struct FitCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
  // must be unique in the suite.
  const char* name;
  std::string path;
  size_t limit; // characters that fit, the lead's included
  std::string expected;
};

class FitPathTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPathTest, KeepsTheStartAndTheFileName) {
  const FitCase& c = GetParam();
  const std::string lead = "Saved as ";
  // What fits is decided by the callback, here a plain character count in place of a font's width.
  const std::string shown =
      host::FitPath(lead, c.path, [&c](const std::string& text) { return Characters(text) <= c.limit; });
  EXPECT_EQ(shown, lead + c.expected);
  EXPECT_TRUE(IsWholeUtf8(shown)) << shown;
}

// The lead takes 9 characters and the long path 38, so 47 fits exactly. At 46, 37 are left for the
// path: "..." and "/plinkhaven-1.png" take 20, which leaves 17 for "/home/player/Pict".
INSTANTIATE_TEST_SUITE_P(
    Paths, FitPathTest,
    ::testing::Values(
        FitCase{"fits", "/home/player/Pictures/plinkhaven-1.png", 80, "/home/player/Pictures/plinkhaven-1.png"},
        FitCase{"exactly", "/home/player/Pictures/plinkhaven-1.png", 47, "/home/player/Pictures/plinkhaven-1.png"},
        FitCase{"middle_goes", "/home/player/Pictures/plinkhaven-1.png", 35, "/home/.../plinkhaven-1.png"},
        FitCase{"one_short", "/home/player/Pictures/plinkhaven-1.png", 46, "/home/player/Pict.../plinkhaven-1.png"},
        FitCase{"wide_characters", "/home/jürgen/Bilder/ä.png", 26, "/home/jü.../ä.png"},
        FitCase{"only_the_name_fits", "/home/player/Pictures/plinkhaven-1.png", 29, ".../plinkhaven-1.png"},
        FitCase{"not_even_the_name", "/home/player/Pictures/plinkhaven-1.png", 20, "...en-1.png"},
        FitCase{"no_folder", "plinkhaven-1.png", 20, "...en-1.png"}),
    [](const ::testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

} // namespace
