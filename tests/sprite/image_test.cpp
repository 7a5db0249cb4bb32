// Picture loading: the tile layout, every load result, interlaced and other PNG
// layouts, the length-taking memory load with damaged streams, the size limit,
// blank pictures, the quiet decoder on normal files, and hostile files that
// must cost neither memory nor time.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "fixtures.h"
#include "hostile_png.h"
#include "image.h"
#include "peak_memory.h"

namespace {

using fixtures::EncodePng;
using fixtures::PngRecipe;
using fixtures::Rgba;
using fixtures::TempDir;
using fixtures::TestImage;
using wsp::IMG_LOAD_ERROR;

// Lists the pattern row by row, so pixel (x, y) is at index y * width + x, the order the tests use
// to look up recipe pixels.
std::vector<Rgba> Pixels(uint32_t width, uint32_t height) {
  std::vector<Rgba> pixels;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      pixels.push_back(fixtures::Pattern(x, y));
    }
  }
  return pixels;
}

// Every texel of `image` equals `expected(x, y)`.
template <typename Fn> void ExpectTexels(const TestImage& image, Fn expected) {
  // Guards the texel reads below against an image without pixels. An ASSERT here leaves this
  // helper but not the calling test, which goes on with its next statement.
  ASSERT_TRUE(image.IsInitialized());
  for (uint32_t y = 0; y < image.GetHeight(); ++y) {
    for (uint32_t x = 0; x < image.GetWidth(); ++x) {
      const Rgba want = expected(x, y);
      const Rgba got = image.Texel(x, y);
      // Stops at the first wrong texel, so a bad picture gives one message instead of one per
      // pixel. The casts to int make the channels print as numbers rather than characters.
      ASSERT_EQ(got, want) << "at " << x << "," << y << ": got " << int(got.r) << " " << int(got.g) << " " << int(got.b)
                           << " " << int(got.a);
    }
  }
}

TEST(ImageTiles, ChannelsLandAtTheirTileBytes) {
  PngRecipe recipe{8, 4};
  recipe.pixels = Pixels(8, 4);
  // The two marked pixels have eight different channel values, so a swapped channel or a misplaced
  // texel cannot pass by chance.
  recipe.pixels[0] = Rgba{0x11, 0x22, 0x33, 0x44};
  recipe.pixels[1 * 8 + 5] = Rgba{0x55, 0x66, 0x77, 0x88};
  const std::vector<uint8_t> png = EncodePng(recipe);
  TestImage image;
  ASSERT_EQ(image.LoadImage(png.data(), static_cast<u32>(png.size())), wsp::IMG_LOAD_ERROR_NONE);
  // A tile is 4 x 4 texels in 64 bytes: 16 pairs of alpha and red, then 16 pairs of green and
  // blue. Texel (0, 0) therefore has its pairs at bytes 0 and 32. For (5, 1), 5 / 4 gives tile 1,
  // which starts at byte 64; inside it the texel is (1, 1), index 1 * 4 + 1 = 5, and two bytes per
  // entry make offset 10.
  const uint8_t* bytes = image.Pixels();
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[1], 0x11);
  EXPECT_EQ(bytes[32], 0x22);
  EXPECT_EQ(bytes[33], 0x33);
  // (5, 1): tile 1, index 5.
  EXPECT_EQ(bytes[64 + 10], 0x88);
  EXPECT_EQ(bytes[64 + 11], 0x55);
  // Green and blue use the same offset 10, moved 32 bytes on to the second half of the tile.
  EXPECT_EQ(bytes[64 + 32 + 10], 0x66);
  EXPECT_EQ(bytes[64 + 32 + 11], 0x77);
  ExpectTexels(image, [&](uint32_t x, uint32_t y) { return recipe.pixels[y * 8 + x]; });
}

// The file has no alpha channel, so the pattern's own alpha must not be expected; each texel gets
// 255. This load goes through the overload that is given no length.
TEST(ImageTiles, RgbPictureIsOpaque) {
  const std::vector<uint8_t> png = EncodePng(PngRecipe{12, 8, PNG_COLOR_TYPE_RGB});
  TestImage image;
  ASSERT_EQ(image.LoadImage(png.data(), wsp::IMG_LOAD_TYPE_BUFFER), wsp::IMG_LOAD_ERROR_NONE);
  ExpectTexels(image, [](uint32_t x, uint32_t y) {
    Rgba p = fixtures::Pattern(x, y);
    p.a = 255;
    return p;
  });
}

// Layouts beyond 8-bit RGB and RGBA decode to the colours they describe.
struct LayoutCase {
  const char* name;
  int colorType;
};
// Lets a failing case be reported by its name rather than by the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LayoutCase& c) {
  return out << c.name;
}

class ImageLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ImageLayouts, DecodeToTheirColours) {
  const int type = GetParam().colorType;
  const std::vector<uint8_t> png = EncodePng(PngRecipe{4, 4, type});
  TestImage image;
  ASSERT_EQ(image.LoadImage(png.data(), static_cast<u32>(png.size())), wsp::IMG_LOAD_ERROR_NONE);
  ExpectTexels(image, [&](uint32_t x, uint32_t y) {
    Rgba p = fixtures::Pattern(x, y);
    // A grey file stores one value per pixel, so the expected colour repeats the pattern's red in
    // green and blue.
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
      p.g = p.b = p.r;
    }
    // The alpha bit is set for grey with alpha but not for a palette, whose transparency is kept
    // in a separate chunk. Without the second condition the palette case would wrongly be expected
    // to be opaque.
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && type != PNG_COLOR_TYPE_PALETTE) {
      p.a = 255;
    }
    return p;
  });
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageLayouts,
                         ::testing::Values(LayoutCase{"Grey", PNG_COLOR_TYPE_GRAY},
                                           LayoutCase{"GreyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA},
                                           LayoutCase{"PaletteWithTransparency", PNG_COLOR_TYPE_PALETTE}),
                         [](const ::testing::TestParamInfo<LayoutCase>& caseInfo) { return caseInfo.param.name; });

TEST(ImageTiles, InterlacedEqualsItsPlainTwin) {
  PngRecipe plain{16, 12};
  PngRecipe interlaced = plain;
  interlaced.isInterlaced = true;
  const std::vector<uint8_t> plainPng = EncodePng(plain);
  const std::vector<uint8_t> interlacedPng = EncodePng(interlaced);
  // If the encoder ignored the interlace flag, both streams would be equal and the comparison
  // below would prove nothing.
  ASSERT_NE(plainPng, interlacedPng);
  TestImage a;
  TestImage b;
  ASSERT_EQ(a.LoadImage(plainPng.data(), static_cast<u32>(plainPng.size())), wsp::IMG_LOAD_ERROR_NONE);
  ASSERT_EQ(b.LoadImage(interlacedPng.data(), static_cast<u32>(interlacedPng.size())), wsp::IMG_LOAD_ERROR_NONE);
  // Both pictures have the same size and so the same tile layout, which lets the raw 16 * 12 * 4 =
  // 768 bytes be compared without looking up texels.
  EXPECT_EQ(std::memcmp(a.Pixels(), b.Pixels(), 16 * 12 * 4), 0);
}

// Each load result from a file.
struct FileCase {
  const char* name;
  std::vector<uint8_t> contents; // empty name below means no file at all
  // Decides whether a file exists at all. Empty contents do not: the EmptyFile case writes a file
  // of 0 bytes, while Missing writes none and loads a path that is not there.
  bool isWritten;
  IMG_LOAD_ERROR expected;
};
std::ostream& operator<<(std::ostream& out, const FileCase& c) {
  return out << c.name;
}

// Works on its own copy, so the caller's bytes stay whole. A count above the size would append
// zeros instead of cutting.
std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

class ImageFileLoad : public ::testing::TestWithParam<FileCase> {};

TEST_P(ImageFileLoad, GivesItsResultAndStaysEmptyOnFailure) {
  const FileCase& c = GetParam();
  TempDir dir;
  const std::string path = c.isWritten ? dir.Write("picture.png", c.contents) : dir.Path() + "/missing.png";
  TestImage image;
  EXPECT_EQ(image.LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH), c.expected);
  // Success is the one result that may leave the image initialized; the other results must leave
  // it empty.
  EXPECT_EQ(image.IsInitialized(), c.expected == wsp::IMG_LOAD_ERROR_NONE);
}

// 42 and 6 both leave 2 when divided by 4, hence the wrong size. Seven bytes are one short of the
// signature, so the file does not count as a PNG, whereas the file cut at 60 bytes passes the
// signature and fails later, in decoding.
INSTANTIATE_TEST_SUITE_P(
    Results, ImageFileLoad,
    ::testing::Values(FileCase{"Rgba40x56", EncodePng(PngRecipe{40, 56}), true, wsp::IMG_LOAD_ERROR_NONE},
                      FileCase{"Width42", EncodePng(PngRecipe{42, 56}), true, wsp::IMG_LOAD_ERROR_WRONG_SIZE},
                      FileCase{"Height6", EncodePng(PngRecipe{8, 6}), true, wsp::IMG_LOAD_ERROR_WRONG_SIZE},
                      FileCase{"SixteenBit", EncodePng(PngRecipe{8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 16}), true,
                               wsp::IMG_LOAD_ERROR_INV_PNG},
                      FileCase{"NotAPng", std::vector<uint8_t>(64, 'x'), true, wsp::IMG_LOAD_ERROR_INV_PNG},
                      FileCase{"SevenBytes", Prefix(EncodePng(PngRecipe{}), 7), true, wsp::IMG_LOAD_ERROR_INV_PNG},
                      FileCase{"EmptyFile", {}, true, wsp::IMG_LOAD_ERROR_INV_PNG},
                      FileCase{"Truncated", Prefix(EncodePng(PngRecipe{40, 56}), 60), true,
                               wsp::IMG_LOAD_ERROR_PNG_FAIL},
                      FileCase{"Missing", {}, false, wsp::IMG_LOAD_ERROR_NOT_FOUND}),
    [](const ::testing::TestParamInfo<FileCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The size is stored before the check that refuses it, so a non-zero width does not mean that
// there are pixels; IsInitialized or Pixels has to be asked.
TEST(ImageLoad, WrongSizeKeepsTheHeaderSize) {
  const std::vector<uint8_t> png = EncodePng(PngRecipe{42, 56});
  TestImage image;
  EXPECT_EQ(image.LoadImage(png.data(), static_cast<u32>(png.size())), wsp::IMG_LOAD_ERROR_WRONG_SIZE);
  EXPECT_EQ(image.GetWidth(), 42u);
  EXPECT_EQ(image.GetHeight(), 56u);
  EXPECT_EQ(image.Pixels(), nullptr);
}

TEST(ImageLoad, NullArgumentsAreNotFound) {
  TestImage image;
  // A bare nullptr would not say which overload is meant. The casts pick the path, the memory load
  // without a length and the memory load with one; a null pointer gives the same result even with
  // a length of 100.
  EXPECT_EQ(image.LoadImage(static_cast<const char*>(nullptr), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_NOT_FOUND);
  EXPECT_EQ(image.LoadImage(static_cast<const unsigned char*>(nullptr), wsp::IMG_LOAD_TYPE_BUFFER),
            wsp::IMG_LOAD_ERROR_NOT_FOUND);
  EXPECT_EQ(image.LoadImage(static_cast<const unsigned char*>(nullptr), u32{100}), wsp::IMG_LOAD_ERROR_NOT_FOUND);
  EXPECT_FALSE(image.IsInitialized());
}

TEST(ImageLoad, SecondLoadIsRefusedUntilDestroyed) {
  PngRecipe redSpec{4, 4};
  redSpec.pixels.assign(16, Rgba{200, 0, 0, 255});
  // Differs from the red picture in both size and colour, so a refused load that still changed
  // something would show in the width or in the texel.
  PngRecipe blueSpec{8, 8};
  blueSpec.pixels.assign(64, Rgba{0, 0, 200, 255});
  TempDir dir;
  const std::string red = dir.Write("red.png", EncodePng(redSpec));
  const std::string blue = dir.Write("blue.png", EncodePng(blueSpec));

  TestImage image;
  ASSERT_EQ(image.LoadImage(red.c_str(), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_NONE);
  EXPECT_EQ(image.LoadImage(blue.c_str(), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_ALREADY_INIT);
  const std::vector<uint8_t> bluePng = EncodePng(blueSpec);
  // The memory load must refuse a full image as the file load does.
  EXPECT_EQ(image.LoadImage(bluePng.data(), static_cast<u32>(bluePng.size())), wsp::IMG_LOAD_ERROR_ALREADY_INIT);
  EXPECT_EQ(image.GetWidth(), 4u);
  // The parentheses keep the commas inside the braces from being taken as separators of macro
  // arguments.
  EXPECT_EQ(image.Texel(3, 3), (Rgba{200, 0, 0, 255}));

  // Destroying the image releases the pixels but leaves the size behind, so the width still reads
  // 4 until the next load replaces it.
  image.DestroyImage();
  EXPECT_FALSE(image.IsInitialized());
  EXPECT_EQ(image.Pixels(), nullptr);
  EXPECT_EQ(image.GetWidth(), 4u); // the size is kept
  image.DestroyImage();            // an empty image is left alone
  ASSERT_EQ(image.LoadImage(blue.c_str(), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_NONE);
  EXPECT_EQ(image.GetWidth(), 8u);
  EXPECT_EQ(image.Texel(7, 7), (Rgba{0, 0, 200, 255}));
}

TEST(ImageLoad, LengthlessMemoryLoadStillWorks) {
  const std::vector<uint8_t> png = EncodePng(PngRecipe{8, 8});
  TestImage image;
  ASSERT_EQ(image.LoadImage(png.data(), wsp::IMG_LOAD_TYPE_BUFFER), wsp::IMG_LOAD_ERROR_NONE);
  // 33 bytes are the 8-byte signature and the 25-byte header chunk: length 4, type 4, data 13,
  // checksum 4. A position beyond them shows that chunks after the header were read, and the check
  // below that the reader did not run past the end.
  EXPECT_GT(wsp::__image_load_pos, 33u) << "the stream was read past its header";
  EXPECT_LE(wsp::__image_load_pos, png.size());
  ExpectTexels(image, fixtures::Pattern);
  // Each load starts again at the first byte of its own stream.
  TestImage again;
  ASSERT_EQ(again.LoadImage(png.data(), wsp::IMG_LOAD_TYPE_BUFFER), wsp::IMG_LOAD_ERROR_NONE);
  EXPECT_EQ(std::memcmp(again.Pixels(), image.Pixels(), 8 * 8 * 4), 0);
  // This overload is told no length, so the buffer must hold at least the 8 signature bytes; it
  // has 16, the text and the zeros that fill it up.
  const char notPng[16] = "definitely not";
  TestImage other;
  EXPECT_EQ(other.LoadImage(reinterpret_cast<const unsigned char*>(notPng), wsp::IMG_LOAD_TYPE_BUFFER),
            wsp::IMG_LOAD_ERROR_INV_PNG);
}

// A damaged stream of known length never reads past its end.
struct StreamCase {
  const char* name;
  // 0 stands for the whole stream, so that a case can damage one byte without knowing the encoded
  // length.
  size_t keep;        // bytes of the stream kept (a copy of exactly that many)
  // -1 marks an undamaged stream because 0 is itself a valid offset.
  int corruptAt = -1; // byte flipped, or -1
  IMG_LOAD_ERROR expected;
};
std::ostream& operator<<(std::ostream& out, const StreamCase& c) {
  return out << c.name;
}

class ImageStreamLoad : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ImageStreamLoad, FailsCleanly) {
  const StreamCase& c = GetParam();
  const std::vector<uint8_t> full = EncodePng(PngRecipe{32, 32});
  // The cases cut at up to 60 bytes and flip bytes up to offset 45; the check makes sure those
  // positions lie inside the encoded stream.
  ASSERT_GT(full.size(), 100u);
  // An exact-size heap copy, so that a read past the end is caught by the sanitizer build.
  const size_t keep = c.keep == 0 ? full.size() : c.keep;
  std::vector<uint8_t> stream(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
  if (c.corruptAt >= 0) {
    // Flipping all eight bits changes the byte whatever its value was.
    stream[static_cast<size_t>(c.corruptAt)] ^= 0xFF;
  }
  TestImage image;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(image.LoadImage(stream.data(), static_cast<u32>(stream.size())), c.expected);
  // The result says what went wrong; nothing is printed (libpng's own handlers would).
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(image.IsInitialized());
}

// A PNG's first 8 bytes are its signature and bytes 8 to 32 its header chunk. Too few bytes for a
// signature, or a wrong one, give INV_PNG; damage after an intact signature gives PNG_FAIL.
// Keeping 20 bytes ends the header between width and height, keeping 33 ends right after its
// checksum, and flipping byte 20 alters the height so that the checksum no longer fits.
INSTANTIATE_TEST_SUITE_P(Damage, ImageStreamLoad,
                         ::testing::Values(StreamCase{"OneByte", 1, -1, wsp::IMG_LOAD_ERROR_INV_PNG},
                                           StreamCase{"SignatureOnly", 8, -1, wsp::IMG_LOAD_ERROR_PNG_FAIL},
                                           StreamCase{"HalfHeader", 20, -1, wsp::IMG_LOAD_ERROR_PNG_FAIL},
                                           StreamCase{"NoImageData", 33, -1, wsp::IMG_LOAD_ERROR_PNG_FAIL},
                                           StreamCase{"CutInImageData", 60, -1, wsp::IMG_LOAD_ERROR_PNG_FAIL},
                                           StreamCase{"BadSignature", 0, 3, wsp::IMG_LOAD_ERROR_INV_PNG},
                                           StreamCase{"BadHeaderChecksum", 0, 20, wsp::IMG_LOAD_ERROR_PNG_FAIL},
                                           StreamCase{"BadImageData", 0, 45, wsp::IMG_LOAD_ERROR_PNG_FAIL}),
                         [](const ::testing::TestParamInfo<StreamCase>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

// One image serves for all three loads: a refusal must leave it empty, or the last load would
// return ALREADY_INIT.
TEST(ImageStreamLoad, ShorterThanASignatureIsInvalid) {
  const std::vector<uint8_t> full = EncodePng(PngRecipe{});
  TestImage image;
  EXPECT_EQ(image.LoadImage(full.data(), u32{0}), wsp::IMG_LOAD_ERROR_INV_PNG);
  EXPECT_EQ(image.LoadImage(full.data(), u32{7}), wsp::IMG_LOAD_ERROR_INV_PNG);
  EXPECT_EQ(image.LoadImage(full.data(), static_cast<u32>(full.size())), wsp::IMG_LOAD_ERROR_NONE);
}

// A PNG that declares `width` x `height` but carries one tiny, bogus image chunk.
std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG stores numbers with the highest byte first, so the shifts run from 24 down to 0.
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      png.push_back(static_cast<uint8_t>(v >> shift));
    }
  };
  // The checksum covers type and data but not the length, which is why the start is taken after
  // the length is written. Correct checksums matter here: with wrong ones the file would be
  // refused for them and the size would go untested.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    put32(static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      ihdr.push_back(static_cast<uint8_t>(v >> shift));
    }
  }
  // The last five header bytes: 8 bits per channel, RGBA, then compression, filter and interlace
  // methods, all 0.
  ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00});
  chunk("IEND", {});
  return png;
}

TEST(ImageSizeLimit, HugeDeclaredSizeFailsWithoutAllocating) {
  // 100000 is a multiple of 4, so the size rule does not refuse it as WRONG_SIZE. At four bytes
  // per texel the picture would need 40,000,000,000 bytes, which does not even fit in 32 bits.
  const std::vector<uint8_t> png = HeaderOnlyPng(100000, 100000);
  TestImage image;
  EXPECT_EQ(image.LoadImage(png.data(), static_cast<u32>(png.size())), wsp::IMG_LOAD_ERROR_PNG_FAIL);
  EXPECT_FALSE(image.IsInitialized());
}

TEST(ImageSizeLimit, SidesUpToTheTextureLimitLoad) {
  struct SizeCase {
    uint32_t width, height;
    IMG_LOAD_ERROR expected;
  };
  // Each side is tried alone at the limit and just above it, with the other side at 4. Adding 4
  // rather than 1 keeps the side a multiple of 4, so the refusal comes from the limit and not from
  // the size rule.
  const SizeCase cases[] = {{640, 480, wsp::IMG_LOAD_ERROR_NONE},
                            {wsp::Image::kMaxSide, 4, wsp::IMG_LOAD_ERROR_NONE},
                            {4, wsp::Image::kMaxSide, wsp::IMG_LOAD_ERROR_NONE},
                            {wsp::Image::kMaxSide + 4, 4, wsp::IMG_LOAD_ERROR_PNG_FAIL},
                            {4, wsp::Image::kMaxSide + 4, wsp::IMG_LOAD_ERROR_PNG_FAIL}};
  for (const SizeCase& c : cases) {
    const std::vector<uint8_t> png = EncodePng(PngRecipe{c.width, c.height, PNG_COLOR_TYPE_RGB});
    // A fresh image for each size, since one that had loaded would refuse the next with
    // ALREADY_INIT.
    TestImage image;
    EXPECT_EQ(image.LoadImage(png.data(), static_cast<u32>(png.size())), c.expected) << c.width << "x" << c.height;
  }
}

TEST(ImageBlank, InitializeRules) {
  struct BlankCase {
    uint32_t width, height;
    bool isAccepted;
  };
  // Zero divides by 4 without a remainder, so empty sides need refusing by a rule of their own.
  // The 6s break the multiple-of-4 rule on one side at a time, and kMaxSide + 4 breaks the limit.
  const BlankCase cases[] = {
      {0, 8, false}, {8, 0, false},   {6, 8, false}, {8, 6, false}, {wsp::Image::kMaxSide + 4, 8, false},
      {8, 8, true},  {640, 480, true}};
  for (const BlankCase& c : cases) {
    TestImage image;
    EXPECT_EQ(image._InitializeImage(c.width, c.height), c.isAccepted) << c.width << "x" << c.height;
    EXPECT_EQ(image.IsInitialized(), c.isAccepted);
  }
}

TEST(ImageBlank, IsZeroedAndRefusedWhenFull) {
  TestImage image;
  ASSERT_TRUE(image._InitializeImage(8, 8));
  EXPECT_EQ(image.GetWidth(), 8u);
  EXPECT_EQ(image.GetHeight(), 8u);
  // 8 * 8 texels at four bytes each make 256 bytes.
  const std::vector<uint8_t> zeros(256, 0);
  EXPECT_EQ(std::memcmp(image.Pixels(), zeros.data(), zeros.size()), 0);
  // Even the same size is refused while pixels exist, and a load is refused too; DestroyImage has
  // to come first, after which another size is accepted.
  EXPECT_FALSE(image._InitializeImage(8, 8));
  const std::vector<uint8_t> png = EncodePng(PngRecipe{});
  EXPECT_EQ(image.LoadImage(png.data(), static_cast<u32>(png.size())), wsp::IMG_LOAD_ERROR_ALREADY_INIT);
  image.DestroyImage();
  EXPECT_TRUE(image._InitializeImage(4, 12));
  EXPECT_EQ(image.GetHeight(), 12u);
}

TEST(ImageDecoder, NormalFilesLoadWithoutMessages) {
  const std::vector<PngRecipe> recipes = {PngRecipe{16, 8}, PngRecipe{16, 8, PNG_COLOR_TYPE_RGB},
                                          PngRecipe{8, 8, PNG_COLOR_TYPE_PALETTE}, PngRecipe{8, 8, PNG_COLOR_TYPE_GRAY},
                                          PngRecipe{16, 12, PNG_COLOR_TYPE_RGB_ALPHA, 8, true}};
  TempDir dir;
  ::testing::internal::CaptureStderr();
  // Successes are counted here and checked after the capture has ended, because an ASSERT that
  // returned early would leave stderr captured for later tests.
  int loaded = 0;
  for (size_t i = 0; i < recipes.size(); ++i) {
    const std::vector<uint8_t> png = EncodePng(recipes[i]);
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about "p" + std::string at -O3.
    std::string name = "p";
    name += std::to_string(i);
    name += ".png";
    const std::string path = dir.Write(name, png);
    TestImage fromFile;
    TestImage fromMemory;
    // The comparison adds 1 for a load that succeeds and 0 for one that fails.
    loaded += fromFile.LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH) == wsp::IMG_LOAD_ERROR_NONE;
    loaded += fromMemory.LoadImage(png.data(), static_cast<u32>(png.size())) == wsp::IMG_LOAD_ERROR_NONE;
  }
  const std::string messages = ::testing::internal::GetCapturedStderr();
  // Each recipe is loaded from a file and from memory, so five recipes must give 10. Without this
  // check, silence could also come from loads that failed quietly.
  EXPECT_EQ(loaded, static_cast<int>(2 * recipes.size()));
  EXPECT_EQ(messages, "");
}

// Runs `body` in a child process; its exit status (128 + signal when killed)
// and how far its peak memory rose during `body`, in KiB.
struct ChildResult {
  // Stays -1 if no pipe could be made, which no caller takes for success.
  int status = -1;
  // -1 means that the rise could not be measured, so callers that set an upper limit must also
  // check that it is not negative.
  long peakRiseKiB = 0;
};

// Forking confines a crash or a large allocation to the child, so the parent can report it and go
// on. The child works on a copy of the parent's memory: the body sees the captured variables, but
// its changes do not come back, so the rise is sent through the pipe and the verdict through the
// exit status.
ChildResult RunInChild(const std::function<int()>& body) {
  int pipeEnds[2] = {-1, -1};
  if (pipe(pipeEnds) != 0) {
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // Measured from what is resident now: earlier tests' peaks do not count.
    const long before = peak::Reset() ? peak::ResidentKiB() : -1;
    const int status = body();
    // The peak is read after the body has returned and is a high-water mark, so memory that the
    // body has already released still counts.
    const long rise = before < 0 ? -1 : peak::KiB() - before;
    if (write(pipeEnds[1], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) {
      // _exit skips the exit handlers and stream buffers inherited from the parent, which would
      // otherwise run or be written twice. 99 tells a failed write apart from the results of the
      // body.
      _exit(99);
    }
    _exit(status);
  }
  // Must come before the read: while the parent holds a write end itself, a child that dies
  // without writing would not bring end of file, and the read would wait for ever.
  close(pipeEnds[1]);
  ChildResult result;
  // A child killed inside the body has sent nothing, so the read comes back short and the rise is
  // marked as unknown.
  if (read(pipeEnds[0], &result.peakRiseKiB, sizeof result.peakRiseKiB) != sizeof result.peakRiseKiB) {
    result.peakRiseKiB = -1;
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A signal is shifted above 128 as shells do it, for example 128 + 11 = 139 for SIGSEGV on
  // Linux, which keeps it apart from the small results the bodies return.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TEST(ImageHostile, AChunkDeclaringTwoGigabytesCostsNoMemory) {
  // Known chunks the picture does not need, and one no decoder knows.
  const char* const types[] = {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "prVt"};
  TempDir dir;
  for (const char* type : types) {
    const std::vector<uint8_t> png = hostile::HugeChunkPng(type);
    // Signature 8, header chunk 25, length and type of the false chunk 8, and 16 bytes of data: 8
    // + 25 + 8 + 16 = 57. A different size would mean the helper built another file than the one
    // meant.
    ASSERT_EQ(png.size(), 57u);
    const std::string path = dir.Write(std::string(type) + ".png", png);
    const ChildResult run = RunInChild([&] {
      TestImage fromMemory;
      TestImage fromFile;
      // The file load runs only if the memory load was refused; the child returns 0 when both
      // were.
      const bool isRefused =
          fromMemory.LoadImage(png.data(), static_cast<u32>(png.size())) != wsp::IMG_LOAD_ERROR_NONE &&
          fromFile.LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH) != wsp::IMG_LOAD_ERROR_NONE;
      return isRefused ? 0 : 1;
    });
    EXPECT_EQ(run.status, 0) << type;
    // An unknown rise is -1 and would slip under the upper limit below, so it is ruled out first.
    EXPECT_GE(run.peakRiseKiB, 0) << type;
    // The limit is 16 MiB, far below the 2 GiB that believing the declared length would cost.
    EXPECT_LT(run.peakRiseKiB, 16 * 1024) << type << ": peak memory rose by " << run.peakRiseKiB << " KiB";
  }
}

TEST(ImageHostile, NothingPastTheLastRowIsRead) {
  // Interlaced pictures arrive in seven passes, so their last row in the stream is not the bottom
  // row. At 4 x 4 some passes hold no pixels at all, and the two oblong ones divide unevenly among
  // the passes. The widest picture gives the longest rows.
  const PngRecipe recipes[] = {PngRecipe{64, 64},
                               PngRecipe{64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                               PngRecipe{4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                               PngRecipe{12, 8, PNG_COLOR_TYPE_RGB, 8, true},
                               PngRecipe{8, 12, PNG_COLOR_TYPE_RGB, 8, true},
                               PngRecipe{wsp::Image::kMaxSide, 4, PNG_COLOR_TYPE_RGB}};
  constexpr size_t kTail = 1 << 20;
  // Past the rows the decoder may have taken one read ahead (8 KiB); anything
  // beyond this margin is out of reach, behind a page that cannot be read.
  constexpr size_t kMargin = 128 << 10;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  TempDir dir;
  for (const PngRecipe& recipe : recipes) {
    SCOPED_TRACE(std::to_string(recipe.width) + "x" + std::to_string(recipe.height) +
                 (recipe.isInterlaced ? " interlaced" : ""));
    const std::vector<uint8_t> plain = EncodePng(recipe);
    // Noise hardly compresses, so 1 MiB of tail also takes about 1 MiB in the file. A tail of
    // zeros would shrink to roughly a kilobyte and end inside the margin, where reading it would
    // go unnoticed.
    const std::vector<uint8_t> png = hostile::WithInflatingTail(plain, kTail, hostile::Tail::Noise);
    // Also keeps the subtraction below from wrapping round, as both values are unsigned.
    ASSERT_GT(png.size(), kTail);
    // Size less tail is roughly what the rows need. The margin is added and the sum rounded up to
    // a whole page, since protection works on pages: with pages of 4096 bytes, 135000 becomes 33 *
    // 4096 = 135168.
    const size_t guard = (png.size() - kTail + kMargin + page - 1) / page * page;
    const size_t mapped = (png.size() + page - 1) / page * page;
    const std::string path = dir.Write("tail.png", png);
    const ChildResult run = RunInChild([&] {
      void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) {
        return 2;
      }
      // The copy has to be made before the protection, which would stop the tail from being
      // written.
      std::memcpy(memory, png.data(), png.size());
      // From the guard to the end of the map a single read raises SIGSEGV, which kills the child
      // and shows up in its status.
      if (mprotect(static_cast<uint8_t*>(memory) + guard, mapped - guard, PROT_NONE) != 0) {
        return 2;
      }
      // Loaded from the stream without a tail, this is the reference for both others. The file
      // load has no guard page behind it, so for that one the test checks the result and the
      // pixels.
      TestImage expected;
      TestImage fromMemory;
      TestImage fromFile;
      if (expected.LoadImage(plain.data(), static_cast<u32>(plain.size())) != wsp::IMG_LOAD_ERROR_NONE ||
          fromMemory.LoadImage(static_cast<const unsigned char*>(memory), static_cast<u32>(png.size())) !=
              wsp::IMG_LOAD_ERROR_NONE ||
          fromFile.LoadImage(path.c_str(), wsp::IMG_LOAD_TYPE_PATH) != wsp::IMG_LOAD_ERROR_NONE) {
        return 3;
      }
      // Widening the first factor makes the whole product size_t instead of 32 bits.
      const size_t bytes = size_t{recipe.width} * recipe.height * 4;
      return std::memcmp(expected.Pixels(), fromMemory.Pixels(), bytes) == 0 &&
                     std::memcmp(expected.Pixels(), fromFile.Pixels(), bytes) == 0
                 ? 0
                 : 4;
    });
    EXPECT_EQ(run.status, 0) << "2: no memory map, 3: not loaded, 4: other pixels, " << 128 + SIGSEGV
                             << ": read past the last row";
  }
}

TEST(ImageHostile, FilesAndStreamsAboveTheBoundAreRefusedUnread) {
  // A good picture padded past the bound: the padding is never looked at.
  std::vector<uint8_t> png = EncodePng(PngRecipe{8, 8});
  TempDir dir;
  // The truncate calls lengthen the files with zero bytes, this one to the bound exactly and the
  // next to one byte more. The good picture at the front is the same in both, so their length
  // alone decides the result.
  const std::string atBound = dir.Write("at.png", png);
  ::truncate(atBound.c_str(), wsp::Image::kMaxFileBytes);
  const std::string pastBound = dir.Write("past.png", png);
  ::truncate(pastBound.c_str(), off_t{wsp::Image::kMaxFileBytes} + 1);
  TestImage atImage;
  TestImage pastImage;
  ::testing::internal::CaptureStderr();
  // The bound is inclusive: a file of exactly kMaxFileBytes still loads, and it must do so without
  // a message, as the captured text below holds just the refusal.
  EXPECT_EQ(atImage.LoadImage(atBound.c_str(), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_NONE);
  EXPECT_EQ(pastImage.LoadImage(pastBound.c_str(), wsp::IMG_LOAD_TYPE_PATH), wsp::IMG_LOAD_ERROR_PNG_FAIL);
  // The refusal is said, naming the file and the bound.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "plinkhaven: " + pastBound + " is " + std::to_string(wsp::Image::kMaxFileBytes + 1) +
                " bytes, more than the 8 MiB a picture may be; it is not shown\n");
  // The memory load has the same bound, tried here with the picture padded by zeros to one byte
  // more. The capture has already ended, so only the result is checked for this load.
  png.resize(size_t{wsp::Image::kMaxFileBytes} + 1);
  TestImage stream;
  EXPECT_EQ(stream.LoadImage(png.data(), static_cast<u32>(png.size())), wsp::IMG_LOAD_ERROR_PNG_FAIL);
  EXPECT_FALSE(pastImage.IsInitialized());
  EXPECT_FALSE(stream.IsInitialized());
}

} // namespace
