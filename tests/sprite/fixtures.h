// Fixtures of the sprite engine's tests: PNG streams made in memory with libpng,
// written to a temporary folder when a file is needed, and blank pictures whose
// texels a test paints directly in the tile layout.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image.h"

namespace fixtures {

// One pixel of a picture to encode.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// What to encode: size, layout and per-pixel colours (row-major).
struct PngRecipe {
  explicit PngRecipe(uint32_t w = 4, uint32_t h = 4, int type = PNG_COLOR_TYPE_RGB_ALPHA, int depth = 8,
                     bool interlaced = false)
      : width(w), height(h), colorType(type), bitDepth(depth), isInterlaced(interlaced) {}
  uint32_t width;
  uint32_t height;
  int colorType;
  int bitDepth;
  bool isInterlaced;
  std::vector<Rgba> pixels; // empty: a pattern from Pattern()
};

// A deterministic pattern that differs in every channel from pixel to pixel.
inline Rgba Pattern(uint32_t x, uint32_t y) {
  return Rgba{static_cast<uint8_t>(x * 7 + y * 3 + 1), static_cast<uint8_t>(x * 5 + y * 11 + 2),
              static_cast<uint8_t>(x * 13 + y * 2 + 3), static_cast<uint8_t>(255 - (x + y) % 200)};
}

// Encodes `recipe` as a PNG stream. Grey layouts take the red channel; palette
// pictures get a palette entry (with transparency) per pixel, so keep them small.
inline std::vector<uint8_t> EncodePng(const PngRecipe& recipe) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        sink->insert(sink->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bitDepth, recipe.colorType,
               recipe.isInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  auto pixel = [&](uint32_t x, uint32_t y) {
    return recipe.pixels.empty() ? Pattern(x, y) : recipe.pixels[y * recipe.width + x];
  };
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (uint32_t y = 0; y < recipe.height; ++y) {
      for (uint32_t x = 0; x < recipe.width; ++x) {
        const Rgba p = pixel(x, y);
        palette.push_back(png_color{p.r, p.g, p.b});
        paletteAlpha.push_back(p.a);
      }
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  if (recipe.isInterlaced) {
    png_set_interlace_handling(png);
  }
  const int bytesPerSample = recipe.bitDepth / 8;
  std::vector<std::vector<png_byte>> rows(recipe.height);
  for (uint32_t y = 0; y < recipe.height; ++y) {
    for (uint32_t x = 0; x < recipe.width; ++x) {
      const Rgba p = pixel(x, y);
      std::vector<png_byte> samples;
      switch (recipe.colorType) {
      case PNG_COLOR_TYPE_RGB_ALPHA:
        samples = {p.r, p.g, p.b, p.a};
        break;
      case PNG_COLOR_TYPE_RGB:
        samples = {p.r, p.g, p.b};
        break;
      case PNG_COLOR_TYPE_GRAY:
        samples = {p.r};
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        samples = {p.r, p.a};
        break;
      default: // palette: one index a pixel
        samples = {static_cast<png_byte>(y * recipe.width + x)};
        break;
      }
      for (png_byte sample : samples) {
        for (int i = 0; i < bytesPerSample; ++i) {
          rows[y].push_back(sample);
        }
      }
    }
  }
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) {
    rowPointers.push_back(row.data());
  }
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A fresh folder for one test's files, removed with the object.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sprite_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes `bytes` to `name` in the folder and returns the file's path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string file = path_ + "/" + name;
    FILE* fp = std::fopen(file.c_str(), "wb");
    if (fp != nullptr) {
      if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
      }
      std::fclose(fp);
    }
    return file;
  }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Byte offsets of one pixel's channels in the RGBA8 tile layout.
struct TexelOffsets {
  size_t a, r, g, b;
};
inline TexelOffsets TexelAt(uint32_t imageWidth, uint32_t x, uint32_t y) {
  const size_t tile = static_cast<size_t>(y / 4) * (imageWidth / 4) + x / 4;
  const size_t i = 4 * (y % 4) + x % 4;
  return TexelOffsets{tile * 64 + 2 * i, tile * 64 + 2 * i + 1, tile * 64 + 32 + 2 * i, tile * 64 + 32 + 2 * i + 1};
}

// An image whose pixel store a test reads and paints, and which can be blank.
class TestImage : public wsp::Image {
public:
  using wsp::Image::_Flush;
  using wsp::Image::_InitializeImage;

  const uint8_t* Pixels() const { return _pixels; }
  Rgba Texel(uint32_t x, uint32_t y) const {
    const TexelOffsets o = TexelAt(GetWidth(), x, y);
    return Rgba{_pixels[o.r], _pixels[o.g], _pixels[o.b], _pixels[o.a]};
  }
  void Paint(uint32_t x, uint32_t y, Rgba colour) {
    const TexelOffsets o = TexelAt(GetWidth(), x, y);
    _pixels[o.a] = colour.a;
    _pixels[o.r] = colour.r;
    _pixels[o.g] = colour.g;
    _pixels[o.b] = colour.b;
  }
  // Paints every pixel with fn(x, y) and makes the change visible.
  template <typename Fn> void PaintAll(Fn fn) {
    for (uint32_t y = 0; y < GetHeight(); ++y) {
      for (uint32_t x = 0; x < GetWidth(); ++x) {
        Paint(x, y, fn(x, y));
      }
    }
    _Flush();
  }
};

} // namespace fixtures
