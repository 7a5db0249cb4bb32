// The whole program against broken cards: every picture missing, or every
// picture replaced by something that is not a usable picture (garbage, a cut-off
// PNG, a PNG of a side that is not a multiple of 4, a 16-bit PNG, a PNG whose
// header declares an enormous size). The program runs a private copy of itself
// with no shipped pictures beside it, so only the card's files count. It must
// play through the menu and a game of every mode without a crash, the sprites
// whose pictures failed showing nothing, and end normally.
#include "child.h"
#include "files.h"
#include "tour_script.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kPictures[] = {"crosshair1", "crosshair2", "crosshair3",  "crosshair4",  "crosshair5",  "target",
                                 "target2",    "bullet",     "background1", "background2", "background3", "button",
                                 "button2",    "arrow",      "mbackground", "start",       "good1",       "good2",
                                 "good3",      "bad1",       "bad2",        "bad3",        "ship",        "shot",
                                 "eship",      "eshot"};

// The pictures the front menu needs for the pointer to reach its arrows and start button.
const char* const kMenuPictures[] = {"crosshair1", "arrow", "start", "button"};

void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A well-formed PNG of any size and bit depth.
void WritePng(const fs::path& path, int width, int height, int bitDepth) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 4 * (bitDepth / 8), 0x80);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A PNG whose header declares 100000 x 100000 pixels, with a little pixel data.
std::vector<unsigned char> HugeDeclaredPng() {
  std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto put32 = [&bytes](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<unsigned char>(v >> shift));
    }
  };
  put32(13);
  const size_t chunk = bytes.size();
  for (char c : std::string("IHDR")) {
    bytes.push_back(static_cast<unsigned char>(c));
  }
  put32(100000);
  put32(100000);
  bytes.insert(bytes.end(), {8, 6, 0, 0, 0});
  put32(static_cast<uint32_t>(crc32(0, bytes.data() + chunk, static_cast<uInt>(bytes.size() - chunk))));
  // The start of the first rows, so that a decoder goes past the header.
  std::vector<unsigned char> raw(4096, 0);
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  put32(static_cast<uint32_t>(packedSize));
  const size_t data = bytes.size();
  for (char c : std::string("IDAT")) {
    bytes.push_back(static_cast<unsigned char>(c));
  }
  bytes.insert(bytes.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  put32(static_cast<uint32_t>(crc32(0, bytes.data() + data, static_cast<uInt>(bytes.size() - data))));
  put32(0);
  const size_t end = bytes.size();
  for (char c : std::string("IEND")) {
    bytes.push_back(static_cast<unsigned char>(c));
  }
  put32(static_cast<uint32_t>(crc32(0, bytes.data() + end, 4)));
  return bytes;
}

enum class Damage { Garbage, Truncated, WrongSize, SixteenBit, HugeSize };

void WriteBroken(const fs::path& path, Damage damage, const std::string& name) {
  switch (damage) {
  case Damage::Garbage: {
    std::mt19937 random(static_cast<unsigned>(name.size()));
    std::vector<unsigned char> bytes(1500);
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(random());
    }
    WriteBytes(path, bytes);
    break;
  }
  case Damage::Truncated: {
    std::vector<unsigned char> bytes = ReadBytes(fs::path(PLINKHAVEN_SOURCE_DIR "/data") / (name + ".png"));
    bytes.resize(std::min<size_t>(bytes.size(), 90));
    WriteBytes(path, bytes);
    break;
  }
  case Damage::WrongSize:
    WritePng(path, 42, 58, 8);
    break;
  case Damage::SixteenBit:
    WritePng(path, 16, 16, 16);
    break;
  case Damage::HugeSize:
    WriteBytes(path, HugeDeclaredPng());
    break;
  }
}

struct CardCase {
  const char* name;
  bool isGarbage;         // false: the pictures are missing
  bool keepsMenuPictures; // the pointer can reach the menu's arrows and start button
};

std::string CardName(const ::testing::TestParamInfo<CardCase>& card) {
  return card.param.name;
}

class BrokenCardTest : public ::testing::TestWithParam<CardCase> {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("plinkhaven-broken-" + std::to_string(getpid()) + "-" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    fs::create_directories(Data());
    // A copy of the program with nothing shipped beside it.
    fs::copy_file(PLINKHAVEN_BINARY_DIR "/plinkhaven", dir_ / "bin" / "plinkhaven");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path Data() const { return dir_ / "sd" / "apps" / "Plinkhaven" / "data"; }

  fs::path dir_;
};

TEST_P(BrokenCardTest, PlaysThroughWithoutACrash) {
  const CardCase& c = GetParam();
  int index = 0;
  for (const char* name : kPictures) {
    const fs::path path = Data() / (std::string(name) + ".png");
    bool isMenuPicture = false;
    for (const char* menu : kMenuPictures) {
      isMenuPicture = isMenuPicture || std::string(menu) == name;
    }
    if (c.keepsMenuPictures && isMenuPicture) {
      fs::copy_file(fs::path(PLINKHAVEN_SOURCE_DIR "/data") / (std::string(name) + ".png"), path);
    } else if (c.isGarbage) {
      WriteBroken(path, static_cast<Damage>(index++ % 5), name);
    }
  }
  const fs::path script = dir_ / "script.txt";
  {
    std::ofstream out(script);
    out << tour::Script(c.keepsMenuPictures, 200);
  }
  const int status = RunToEnd({(dir_ / "bin" / "plinkhaven").string(), "--headless", "--seed", "3", "--sd",
                               (dir_ / "sd").string(), "--script", script.string(), "--frames", "5000"},
                              dir_ / "output.txt", std::chrono::seconds(120));
  EXPECT_EQ(status, 0) << "(-1: still running after 120 s)\n" << ReadFile(dir_ / "output.txt");
  const fs::path scores = Data() / "scores.highscores";
  if (c.keepsMenuPictures) {
    // Eight games were played and filed.
    ASSERT_TRUE(fs::exists(scores));
    EXPECT_EQ(fs::file_size(scores), 56u);
  } else {
    // The start button could not be reached: no game, no file.
    EXPECT_FALSE(fs::exists(scores));
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, BrokenCardTest,
                         ::testing::Values(CardCase{"missing", false, false}, CardCase{"garbage", true, false},
                                           CardCase{"missing_but_menu", false, true},
                                           CardCase{"garbage_but_menu", true, true}),
                         CardName);

} // namespace
