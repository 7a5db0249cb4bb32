// A short line of text over the window's picture for a few seconds (where F12
// put the screenshot), set in the game's font at the window's own resolution.
// It is drawn over the picture on its way to the screen, never into it, so no
// screenshot holds it.
#pragma once

#include "game_font.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace host {

class Notice {
public:
  // How long a notice stays, the last part of it fading out.
  static constexpr uint64_t kShownMs = 4000;
  static constexpr uint64_t kFadeMs = 600;

  explicit Notice(SDL_Renderer* renderer);
  ~Notice();
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

  // Shows `lead` followed by `path`; a path too long for the picture loses its
  // middle, never its start or its file name.
  void Show(std::string lead, std::string path, uint64_t nowMs);
  // Draws the notice, while one shows, in the dark strip along the bottom of
  // `picture` (the letterboxed picture, in output pixels).
  void Draw(const SDL_Rect& picture, uint64_t nowMs);

private:
  void Render(int pixelHeight, int maxWidth);

  SDL_Renderer* renderer_;
  window::GameFont font_;
  std::string lead_, path_;
  uint64_t shownAt_ = 0;
  bool isShowing_ = false;
  // The rendered line, kept while its size and text stay the same.
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  int renderedHeight_ = 0, renderedMaxWidth_ = 0;
};

// `path` cut in the middle ("..." in place of what is left out) until `fits`
// accepts lead + path; the whole when it fits. Beside Notice for its test.
std::string FitPath(const std::string& lead, const std::string& path,
                    const std::function<bool(const std::string&)>& fits);

} // namespace host
