// Video interface of the host console: the one 640 x 480 progressive mode, plain
// memory framebuffers, and the retrace that hands the framebuffer on screen to
// the active backend. Depends on host.h (backend, frame count) and
// host_internal.h (NotePresented, which may end the program at the frame limit).
// Limits: one mode; the framebuffer named must stay allocated while it is shown.
#include "ogc/video.h"

#include "console/gx/gx_internal.h"
#include "host/backend.h"
#include "host/host_internal.h"
#include "host/video.h"

#include <cstdlib>
#include <cstring>

namespace {

struct VideoState {
  bool isBlack = true;
  void* pending = nullptr; // named by VIDEO_SetNextFramebuffer, not yet flushed
  void* next = nullptr;    // shown from the next retrace on
};

VideoState video;

GXRModeObj MakeMode() {
  GXRModeObj mode{};
  mode.viTVMode = VI_NON_INTERLACE;
  mode.fbWidth = host::kScreenWidth;
  mode.efbHeight = host::kScreenHeight;
  mode.xfbHeight = host::kScreenHeight;
  mode.viXOrigin = 0;
  mode.viYOrigin = 0;
  mode.viWidth = host::kScreenWidth;
  mode.viHeight = host::kScreenHeight;
  mode.xfbMode = 0;
  mode.field_rendering = 0;
  mode.aa = 0;
  for (auto& point : mode.sample_pattern) {
    point[0] = 6;
    point[1] = 6;
  }
  // The console's usual vertical filter, a three-tap blur over neighbouring lines
  // (21, 22, 21 of 64). It is recorded for the game to read; this host shows
  // the framebuffer as it is and never applies it.
  const u8 filter[7] = {0, 0, 21, 22, 21, 0, 0};
  std::memcpy(mode.vfilter, filter, sizeof filter);
  return mode;
}

GXRModeObj preferredMode = MakeMode();

// Every pixel opaque black, a whole pixel at a time: a byte at a time took
// milliseconds of the browser build's start.
void FillOpaqueBlack(uint8_t* pixels) {
  const uint32_t black = 0xFF000000u; // r, g, b 0 and alpha 255 in memory order on this little-endian host
  for (std::size_t i = 0; i < host::kFramebufferBytes; i += 4) {
    std::memcpy(pixels + i, &black, 4);
  }
}

// Shown while the output is on but no framebuffer has been named yet.
const uint8_t* BlackPicture() {
  static uint8_t* picture = [] {
    auto* pixels = static_cast<uint8_t*>(std::malloc(host::kFramebufferBytes));
    if (pixels) {
      FillOpaqueBlack(pixels);
    }
    return pixels;
  }();
  return picture;
}

} // namespace

void VIDEO_Init() {
  video = VideoState{};
}

GXRModeObj* VIDEO_GetPreferredMode(GXRModeObj*) {
  // Handed out mutable, as the console does; restore it on every request.
  preferredMode = MakeMode();
  return &preferredMode;
}

void VIDEO_Configure(GXRModeObj*) {}

void VIDEO_SetNextFramebuffer(void* fb) {
  video.pending = fb;
}

void VIDEO_SetBlack(bool black) {
  video.isBlack = black;
}

void VIDEO_Flush() {
  video.next = video.pending;
}

void VIDEO_WaitVSync() {
  host::Backend* backend = host::ActiveBackend();
  if (!video.isBlack) {
    const uint8_t* shown = video.next ? static_cast<const uint8_t*>(video.next) : BlackPicture();
    if (shown) {
      backend->Present(shown, host::kScreenWidth, host::kScreenHeight, host::FramesPresented());
      host::detail::NotePresented();
    }
  }
  backend->WaitRetrace();
}

void* SYS_AllocateFramebuffer(GXRModeObj*) {
  void* fb = std::aligned_alloc(32, host::kFramebufferBytes);
  if (fb) {
    // Memory of a framebuffer freed earlier may come back: its lines hold nothing copied.
    host::gx::ForgetFramebuffer(fb);
    // A new framebuffer shows opaque black.
    auto* pixels = static_cast<uint8_t*>(fb);
    FillOpaqueBlack(pixels);
  }
  return fb;
}

namespace host {

const uint8_t* FramebufferPixels(const void* fb) {
  return static_cast<const uint8_t*>(fb);
}

const uint8_t* NextShownFramebuffer() {
  return static_cast<const uint8_t*>(video.next);
}

bool IsVideoOn() {
  return !video.isBlack;
}

} // namespace host
