/*
 * Compares each RGBA picture with the copy kept from the call before and returns the first and
 * last differing line, refreshing the copy as it goes.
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
  // A whole 640-pixel line in 160 vector steps; a single differing byte shows in the OR.
  v128_t any = wasm_i32x4_splat(0);
  for (; i + 16 <= bytes; i += 16) {
    any = wasm_v128_or(any, wasm_v128_xor(wasm_v128_load(a + i), wasm_v128_load(b + i)));
  }
  if (wasm_v128_any_true(any)) {
    return true;
  }
#endif
  // With SIMD only the tail of up to 15 bytes is left here; without it i is still 0 and this
  // compares the whole line.
  return std::memcmp(a + i, b + i, bytes - i) != 0;
}

} // namespace

ChangedLines PictureChanges::Next(const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) {
    return {};
  }
  const std::size_t lineBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = lineBytes * static_cast<std::size_t>(height);
  // Without a kept picture of the same size there is nothing to compare, so every line counts as
  // changed.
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
