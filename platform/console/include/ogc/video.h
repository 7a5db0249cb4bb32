// Video interface and framebuffers of the host console.
//
// One preferred mode: a 640 x 480 drawing buffer shown as a 4:3 picture. A
// framebuffer is plain memory of 640 x 480 RGBA8 pixels (r, g, b, a bytes,
// row-major) that the graphics processor's display copy fills. The video output
// starts black; the first VIDEO_SetBlack(FALSE) switches it on, and from then on
// every VIDEO_WaitVSync presents the framebuffer named by the last
// VIDEO_SetNextFramebuffer + VIDEO_Flush to the active backend and counts one
// frame. Depends on the host backend (host/backend.h) for presenting and pacing.
#pragma once

#include "ogc/gctypes.h"

// Bit 0 of viTVMode: the mode is progressive (one field per frame).
#define VI_NON_INTERLACE 1

struct GXRModeObj {
  u32 viTVMode;
  u16 fbWidth;
  u16 efbHeight;
  u16 xfbHeight;
  u16 viXOrigin;
  u16 viYOrigin;
  u16 viWidth;
  u16 viHeight;
  u32 xfbMode;
  u8 field_rendering;
  u8 aa;
  u8 sample_pattern[12][2];
  u8 vfilter[7];
};

// The uncached and cached views of one allocation are the same memory on the host.
#define MEM_K0_TO_K1(x) (reinterpret_cast<void*>(x))
#define MEM_K1_TO_K0(x) (reinterpret_cast<void*>(x))

void VIDEO_Init();
// The one mode the host offers; the argument is ignored. Never null.
GXRModeObj* VIDEO_GetPreferredMode(GXRModeObj* mode);
void VIDEO_Configure(GXRModeObj* rmode);
void VIDEO_SetNextFramebuffer(void* fb);
void VIDEO_SetBlack(bool black);
void VIDEO_Flush();
// Blocks until the next retrace (paced in a window, immediate headless).
void VIDEO_WaitVSync();
// Allocates one framebuffer for the mode (32-byte aligned, freed with free()).
// Null when memory runs out.
void* SYS_AllocateFramebuffer(GXRModeObj* rmode);
