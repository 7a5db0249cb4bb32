#include "pause_overlay.h"

#include <algorithm>

namespace host::window {

PauseOverlay::~PauseOverlay() {
  Forget();
}

void PauseOverlay::Forget() {
  for (TextTexture* text : {&title_, &hint_}) {
    if (text->texture != nullptr) {
      SDL_DestroyTexture(text->texture);
    }
    *text = {};
  }
}

void PauseOverlay::Render(int pictureHeight) {
  Forget();
  renderedFor_ = pictureHeight;
  // Sized as the game sizes its titles and its small print on a 480-line picture.
  if (font_.SetPixelHeight(std::max(16, pictureHeight * 56 / 480))) {
    title_ = font_.Render(renderer_, "Paused");
  }
  if (font_.SetPixelHeight(std::max(9, pictureHeight * 18 / 480))) {
    hint_ = font_.Render(renderer_, "Click the window to play on");
  }
}

void PauseOverlay::Draw(const SDL_Rect& picture) {
  if (picture.h != renderedFor_) {
    Render(picture.h);
  }
  // The picture stays in sight, at two fifths of its brightness.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 153);
  SDL_RenderFillRect(renderer_, &picture);
  const int gap = picture.h / 40;
  const int blockH = title_.h + gap + hint_.h;
  int top = picture.y + (picture.h - blockH) / 2;
  // A band across the picture, in the colour of the notices' strip, so that the
  // words stand clear of whatever the game showed behind them.
  const SDL_Rect band{picture.x, top - 2 * gap, picture.w, blockH + 4 * gap};
  SDL_SetRenderDrawColor(renderer_, 20, 20, 28, 200);
  SDL_RenderFillRect(renderer_, &band);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // The warm white of the game's own lettering, its small print a little softer.
  const struct {
    const TextTexture& text;
    Uint8 r, g, b;
  } lines[] = {{title_, 255, 246, 224}, {hint_, 200, 196, 186}};
  for (const auto& line : lines) {
    if (line.text.texture != nullptr) {
      const SDL_Rect place{picture.x + (picture.w - line.text.w) / 2, top, line.text.w, line.text.h};
      SDL_SetTextureColorMod(line.text.texture, line.r, line.g, line.b);
      SDL_RenderCopy(renderer_, line.text.texture, nullptr, &place);
    }
    top += line.text.h + gap;
  }
}

} // namespace host::window
