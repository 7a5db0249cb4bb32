/*
 * Finds the span of lines that differ from the picture of the previous call, using a private copy.
 * A first picture or a new size is copied whole; otherwise only differing lines are, so the copy
 * matches the latest picture after each call. A caller that skips a reported span will not be told
 * of it again.
 */
#include "picture_changes.h"

#include <algorithm>
#include <cstring>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace host::web {
namespace {

bool LineDiffers(const uint8_t* a, const uint8_t* b, std::size_t bytes) {
  std::size_t i = 0;
#ifdef __wasm_simd128__
  // 64 bytes a step, stopping at the first step that differs (most changed lines
  // differ early: the whole line moved).
  for (; i + 64 <= bytes; i += 64) {
    v128_t any = wasm_v128_xor(wasm_v128_load(a + i), wasm_v128_load(b + i));
    for (std::size_t k = 16; k < 64; k += 16) {
      any = wasm_v128_or(any, wasm_v128_xor(wasm_v128_load(a + i + k), wasm_v128_load(b + i + k)));
    }
    if (wasm_v128_any_true(any)) {
      return true;
    }
  }
#endif
  // Compares what the 64-byte steps left over, or the whole line without SIMD.
  return std::memcmp(a + i, b + i, bytes - i) != 0;
}

} // namespace

ChangedLines PictureChanges::Next(const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) {
    return {};
  }
  const std::size_t lineBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = lineBytes * static_cast<std::size_t>(height);
  if (width != width_ || height != height_ || shown_.size() != bytes) {
    shown_.assign(rgba, rgba + bytes);
    width_ = width;
    height_ = height;
    return {0, height - 1};
  }
  ChangedLines changed{height, -1};
  for (int y = 0; y < height; ++y) {
    const std::size_t at = lineBytes * static_cast<std::size_t>(y);
    if (LineDiffers(rgba + at, shown_.data() + at, lineBytes)) {
      std::memcpy(shown_.data() + at, rgba + at, lineBytes);
      changed.first = std::min(changed.first, y);
      changed.last = y;
    }
  }
  return changed;
}

} // namespace host::web
