#include "notice.h"

#include <font_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <vector>

namespace host {

// The font, loaded from the copy built into the program; no font, no notice
// (the screenshot's path is still on stderr).
struct Notice::Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  Font() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return;
    }
    if (FT_New_Memory_Face(library, font_ttf, static_cast<FT_Long>(font_ttf_size), 0, &face) != 0) {
      face = nullptr;
    }
  }
  ~Font() {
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
        code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
          const auto next = static_cast<unsigned char>(text[i + k]);
          isValid = isValid && (next >> 6) == 2;
          code = (code << 6) | (next & 0x3F);
        }
      }
      i += isValid ? length : 1;
      const FT_UInt glyph = isValid ? FT_Get_Char_Index(face, code) : 0;
      glyphs.push_back(glyph != 0 ? glyph : unknown);
    }
    return glyphs;
  }

  int Width(const std::string& text) const {
    int width = 0;
    for (FT_UInt glyph : Glyphs(text)) {
      if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
        width += static_cast<int>(face->glyph->advance.x >> 6);
      }
    }
    return width;
  }
};

Notice::Notice(SDL_Renderer* renderer) : renderer_(renderer), font_(std::make_unique<Font>()) {}

Notice::~Notice() {
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
}

void Notice::Show(std::string lead, std::string path, uint64_t nowMs) {
  lead_ = std::move(lead);
  path_ = std::move(path);
  shownAt_ = nowMs;
  isShowing_ = true;
  renderedHeight_ = 0; // a new text: render it afresh
}

std::string FitPath(const std::string& lead, const std::string& path,
                    const std::function<bool(const std::string&)>& fits) {
  if (fits(lead + path)) {
    return lead + path;
  }
  // Keep the file name whole and as much of the start as fits; drop from the
  // middle, on character boundaries.
  const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/');
  auto isStartOfCharacter = [&path](size_t at) { return (static_cast<unsigned char>(path[at]) & 0xC0) != 0x80; };
  for (size_t keep = nameStart; keep-- > 1;) {
    if (!isStartOfCharacter(keep)) {
      continue;
    }
    const std::string shorter = lead + path.substr(0, keep) + "..." + path.substr(nameStart);
    if (fits(shorter)) {
      return shorter;
    }
  }
  // Not even the file name fits: its end, which tells one screenshot from another.
  std::string name = path.substr(nameStart);
  while (!name.empty() && !fits(lead + "..." + name)) {
    size_t cut = 1;
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
      ++cut;
    }
    name.erase(0, cut);
  }
  return lead + "..." + name;
}

void Notice::Render(int pixelHeight, int maxWidth) {
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  renderedHeight_ = pixelHeight;
  renderedMaxWidth_ = maxWidth;
  FT_Face face = font_->face;
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    return;
  }
  const std::string text =
      FitPath(lead_, path_, [&](const std::string& candidate) { return font_->Width(candidate) <= maxWidth; });
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int height = ascender - static_cast<int>(face->size->metrics.descender >> 6);
  const int width = std::max(1, font_->Width(text));
  // White with the glyphs' coverage as alpha; the colour is set when drawing.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  }
  int penX = 0;
  for (FT_UInt glyph : font_->Glyphs(text)) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = penX + face->glyph->bitmap_left;
    const int top = ascender - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = left + static_cast<int>(column), y = top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= width || y >= height) {
          continue;
        }
        uint8_t& alpha = rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
        alpha = std::max(alpha, bitmap.buffer[row * bitmap.pitch + column]);
      }
    }
    penX += static_cast<int>(face->glyph->advance.x >> 6);
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture_ == nullptr) {
    return;
  }
  SDL_UpdateTexture(texture_, nullptr, rgba.data(), width * 4);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  textureW_ = width;
  textureH_ = height;
}

void Notice::Draw(const SDL_Rect& picture, uint64_t nowMs) {
  if (!isShowing_) {
    return;
  }
  const uint64_t age = nowMs - shownAt_;
  if (age >= kShownMs) {
    isShowing_ = false;
    return;
  }
  // The strip below the game's picture proper (the last 22 of its 480 lines,
  // which a television's frame would hide), and the text in it.
  const int stripH = std::max(12, picture.h * 22 / 480);
  const int pixelHeight = std::max(9, stripH * 13 / 20);
  const int margin = std::max(4, picture.w / 64);
  const int maxWidth = picture.w - 4 * margin;
  if (pixelHeight != renderedHeight_ || maxWidth != renderedMaxWidth_) {
    Render(pixelHeight, maxWidth);
  }
  if (texture_ == nullptr) {
    return;
  }
  const double fade = age + kFadeMs > kShownMs ? static_cast<double>(kShownMs - age) / kFadeMs : 1.0;
  const auto opacity = [fade](int alpha) { return static_cast<uint8_t>(alpha * fade); };
  const SDL_Rect box{picture.x + (picture.w - textureW_) / 2 - margin, picture.y + picture.h - stripH,
                     textureW_ + 2 * margin, stripH};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 20, 20, 28, opacity(200));
  SDL_RenderFillRect(renderer_, &box);
  const SDL_Rect text{box.x + margin, box.y + (stripH - textureH_) / 2, textureW_, textureH_};
  // The warm white of the game's own lettering.
  SDL_SetTextureColorMod(texture_, 255, 246, 224);
  SDL_SetTextureAlphaMod(texture_, opacity(255));
  SDL_RenderCopy(renderer_, texture_, nullptr, &text);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

} // namespace host
