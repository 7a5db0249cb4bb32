// What the window shows while it has no focus and the game waits: the picture
// dimmed, "Paused" in the game's own font and how to go on. Drawn over the
// picture on its way to the screen, at the window's resolution, never into it.
#pragma once

#include "game_font.h"

#include <SDL2/SDL.h>

namespace host::window {

class PauseOverlay {
public:
  explicit PauseOverlay(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~PauseOverlay();
  PauseOverlay(const PauseOverlay&) = delete;
  PauseOverlay& operator=(const PauseOverlay&) = delete;

  // Over `picture` (the letterboxed picture, in output pixels).
  void Draw(const SDL_Rect& picture);

private:
  void Render(int pictureHeight);
  void Forget();

  SDL_Renderer* renderer_;
  GameFont font_;
  // The two lines, kept while the picture's height stays the same.
  TextTexture title_, hint_;
  int renderedFor_ = 0;
};

} // namespace host::window
