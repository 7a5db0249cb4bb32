// Host-side view of the video service and the graphics processor: what the
// backends (screenshots, the window) and the tests read. Nothing here is visible
// to the game or the engine.
//
// Pixels are kScreenWidth x kScreenHeight (640 x 480), bytes r, g, b, a, row-major,
// 4 bytes a pixel with no padding between rows. Framebuffers are always opaque:
// the display copy writes alpha 255, so a framebuffer can be saved or shown as is.
// The drawing buffer keeps the alpha that drawing produced (see ogc/gx.h).
// Single-threaded, like the console services.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Bytes of one framebuffer or of the drawing buffer.
constexpr std::size_t kFramebufferBytes = std::size_t{640} * 480 * 4;

// The pixels of a framebuffer returned by SYS_AllocateFramebuffer (the same
// memory, typed for reading). Null for a null framebuffer.
const uint8_t* FramebufferPixels(const void* fb);

// The graphics processor's drawing buffer as drawn so far in this frame (before
// the next display copy clears it). Valid after GX_Init; null before.
const uint8_t* DrawingBuffer();

// The framebuffer named by the last VIDEO_SetNextFramebuffer + VIDEO_Flush, that
// is the picture the next retrace shows; null before any.
const uint8_t* NextShownFramebuffer();

// Whether the video output is on (VIDEO_SetBlack(false) since VIDEO_Init).
bool IsVideoOn();

} // namespace host
