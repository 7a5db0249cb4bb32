#include "notice.h"

#include <algorithm>

namespace host {

Notice::Notice(SDL_Renderer* renderer) : renderer_(renderer) {}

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

// No font, no notice (the screenshot's path is still on stderr).
void Notice::Render(int pixelHeight, int maxWidth) {
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  renderedHeight_ = pixelHeight;
  renderedMaxWidth_ = maxWidth;
  if (!font_.SetPixelHeight(pixelHeight)) {
    return;
  }
  const std::string text =
      FitPath(lead_, path_, [&](const std::string& candidate) { return font_.Width(candidate) <= maxWidth; });
  const window::TextTexture made = font_.Render(renderer_, text);
  texture_ = made.texture;
  textureW_ = made.w;
  textureH_ = made.h;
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
