/*
 * Turns UTF-8 text into a white SDL texture whose alpha is the glyphs' coverage, using FreeType on
 * a font held in memory. The pixel height is state kept in the FreeType face, so it has to be set
 * before measuring or rendering, and it holds until set again. Measuring and rendering decode the
 * text through the same glyph list and add up the same advances, so the measured width fits the
 * pen's whole path.
 */
#include "game_font.h"

#include <font_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host::window {

// Owns the FreeType handles. A null face means the font could not be opened, and rendering then
// yields an empty result.
struct GameFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  Face() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    // FreeType reads from these bytes without copying them, so they must outlive the face.
    if (FT_New_Memory_Face(library, font_ttf, static_cast<FT_Long>(font_ttf_size), 0, &face) != 0) {
      face = nullptr;
    }
  }
  ~Face() {
    // The face goes first, because closing the library also frees the faces still open in it.
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }

  // The characters of UTF-8 `text`; a broken sequence, or one the font has no
  // glyph for, shows as '?'.
  std::vector<FT_UInt> Glyphs(const std::string& text) const {
    std::vector<FT_UInt> glyphs;
    const FT_UInt unknown = FT_Get_Char_Index(face, '?');
    for (size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      const int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
      FT_ULong code = 0;
      bool isValid = length > 0 && i + length <= text.size();
      if (isValid) {
        // Keeps the lead byte's payload bits: for C3 A9 the length is 2, C3 & 1F gives 3, and the
        // next byte makes it (3 << 6) | 29 = E9 in hex.
        code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
          const auto next = static_cast<unsigned char>(text[i + k]);
          isValid = isValid && (next >> 6) == 2;
          code = (code << 6) | (next & 0x3F);
        }
      }
      // A broken sequence advances by one byte only, so decoding picks up again at the next valid
      // lead byte.
      i += isValid ? length : 1;
      const FT_UInt glyph = isValid ? FT_Get_Char_Index(face, code) : 0;
      glyphs.push_back(glyph != 0 ? glyph : unknown);
    }
    return glyphs;
  }
};

GameFont::GameFont() : face_(std::make_unique<Face>()) {}

GameFont::~GameFont() = default;

bool GameFont::SetPixelHeight(int pixelHeight) {
  return face_->face != nullptr && FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelHeight)) == 0;
}

int GameFont::Width(const std::string& text) const {
  int width = 0;
  for (FT_UInt glyph : face_->Glyphs(text)) {
    if (FT_Load_Glyph(face_->face, glyph, FT_LOAD_DEFAULT) == 0) {
      // Advances are in 1/64 pixel: 640 becomes 10.
      width += static_cast<int>(face_->face->glyph->advance.x >> 6);
    }
  }
  return width;
}

namespace {

// Lays the coverage of the glyph just rendered into the alpha of `rgba`, with
// its origin at `penX` on the baseline `ascender` pixels down.
void Lay(const FT_GlyphSlot glyph, int penX, int ascender, std::vector<uint8_t>& rgba, int width, int height) {
  const FT_Bitmap& bitmap = glyph->bitmap;
  const int left = penX + glyph->bitmap_left;
  const int top = ascender - glyph->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int x = left + static_cast<int>(column), y = top + static_cast<int>(row);
      if (x < 0 || y < 0 || x >= width || y >= height) {
        continue;
      }
      uint8_t& alpha = rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
      // Taking the maximum keeps a neighbour's pixels where glyph boxes overlap.
      alpha = std::max(alpha, bitmap.buffer[row * bitmap.pitch + column]);
    }
  }
}

} // namespace

TextTexture GameFont::Render(SDL_Renderer* renderer, const std::string& text) const {
  FT_Face face = face_->face;
  if (face == nullptr) {
    return {};
  }
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  // The descender is negative below the baseline: 20 - (-5) gives 25 rows.
  const int height = ascender - static_cast<int>(face->size->metrics.descender >> 6);
  // Empty text still gets one column, as SDL refuses a texture of zero width.
  const int width = std::max(1, Width(text));
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  }
  int penX = 0;
  for (FT_UInt glyph : face_->Glyphs(text)) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) {
      continue;
    }
    Lay(face->glyph, penX, ascender, rgba, width, height);
    penX += static_cast<int>(face->glyph->advance.x >> 6);
  }
  TextTexture made;
  // The caller owns the texture and must destroy it.
  made.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (made.texture == nullptr) {
    return {};
  }
  SDL_UpdateTexture(made.texture, nullptr, rgba.data(), width * 4);
  SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
  made.w = width;
  made.h = height;
  return made;
}

} // namespace host::window
