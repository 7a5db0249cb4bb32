// The game window: video output and the graphics processor's fixed drawing state.
//
// One window is made at start-up; InitVideo brings up video in the console's
// preferred mode with two framebuffers and sets the one 2D state all sprites
// assume (orthographic view x 0..639, y -37..510, one vertex format, modulate
// texture stage, alpha blending). Flush ends each frame. Depends on the console
// headers only. Main thread only; video state is class-wide, so every window
// shares it.
#pragma once

#include <gccore.h>

namespace wsp {

class Image;

class GameWindow {
public:
  // Video stays off until InitVideo.
  GameWindow();
  // Stops video if it is on.
  virtual ~GameWindow();

  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Brings up video and the graphics state once; later calls return at once.
  // Ends the program with status 0 when there is no video mode or framebuffer.
  void InitVideo();
  // Sets the colour the drawing buffer is cleared to after each frame's copy.
  void SetBackground(GXColor bgColor);
  // Aborts drawing and frees the framebuffers and command FIFO; nothing when off.
  void StopVideo();
  // Presents what was drawn since the last call and waits for the retrace; the
  // first call switches the video output on. Nothing when video is off.
  void Flush();

  // Whether some window has initialised video.
  static bool IsInitialized();
  // Size of the drawing surface in pixels (0 before InitVideo).
  static u32 GetWidth();
  static u32 GetHeight();

private:
  void* _frameBuffer[2];
  u32 _fb;
  bool _first;
  GXRModeObj* _rmode;
  void* _gp_fifo;

  static u32 _width;
  static u32 _height;
  static bool _initialized;
  // The texture-binding memory of Image::BindTexture.
  static Image* _lastimage;
  static bool _lastimagebilinear;

  friend class Image;
  // Lets the engine's own tests look at the double-buffer state.
  friend struct GameWindowInspector;
};

} // namespace wsp
