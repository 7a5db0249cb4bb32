// The game's own font, built into the program, set with FreeType at the
// window's resolution for what the window itself says over the picture (where
// a screenshot went, that the game is paused). No font, no text: the game
// goes on.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace host::window {

// A line of text rendered once: white, the glyphs' coverage as alpha, so the
// colour and opacity are set when it is drawn.
struct TextTexture {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
};

class GameFont {
public:
  GameFont();
  ~GameFont();
  GameFont(const GameFont&) = delete;
  GameFont& operator=(const GameFont&) = delete;

  // Sets the height of what follows in pixels; false without a font.
  bool SetPixelHeight(int pixelHeight);
  // Width of UTF-8 `text` at the height set, in pixels.
  int Width(const std::string& text) const;
  // `text` as a texture of `renderer` (null texture when it cannot be made).
  TextTexture Render(SDL_Renderer* renderer, const std::string& text) const;

private:
  struct Face;
  std::unique_ptr<Face> face_;
};

} // namespace host::window
