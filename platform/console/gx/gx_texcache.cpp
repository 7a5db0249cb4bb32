// Texture cache of the software graphics processor: each RGBA8-tiled texture is
// untiled once into a linear, border-padded copy and drawn from that copy until
// GX_InvalidateTexAll drops it. A copy is only untiled again when both happened
// since it was made: its memory was written back with DCFlushRange and the cache
// was invalidated (in either order, as on the console, where an invalidated
// texture is read from memory at its next use). That lets a picture that never
// changes stay untiled across frames (the engine invalidates every frame), and a
// copy whose memory was written back with the same bytes stays as it is.
// Depends on gx_internal.h only. Limits: sizes 1..1024; the cache forgets
// textures unused for many frames.
#include "console/gx/gx_internal.h"

#include "ogc/gx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace host::gx {

// In 64-byte steps, stopping at the first step that differs.
bool SameBytes(const void* first, const void* second, std::size_t bytes) {
  const auto* a = static_cast<const uint8_t*>(first);
  const auto* b = static_cast<const uint8_t*>(second);
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 64 <= bytes; i += 64) {
    __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    for (std::size_t k = 16; k < 64; k += 16) {
      same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + k)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + k))));
    }
    if (_mm_movemask_epi8(same) != 0xFFFF) {
      return false;
    }
  }
#endif
  return i == bytes || std::memcmp(a + i, b + i, bytes - i) == 0; // no null pointers for memcmp
}

namespace {

constexpr int kMaxTextureSize = 1024;
// Textures not used for this many invalidations (frames) are forgotten.
constexpr uint64_t kForgetAfterInvalidations = 600;

struct Entry {
  const uint8_t* image = nullptr;
  int width = 0;
  int height = 0;
  std::size_t bytes = 0;      // tiled size in memory
  bool isFlushed = false;     // memory written back since untiling
  bool isInvalidated = false; // GX_InvalidateTexAll since untiling
  uint64_t lastUse = 0;
  std::vector<uint32_t> texels;
  std::vector<uint64_t> masks;
  std::vector<uint8_t> tiled; // the memory as it was untiled
  Texture texture;
};

struct Cache {
  std::vector<std::unique_ptr<Entry>> entries;
  uint64_t invalidations = 0;
};

Cache cache;

std::size_t TiledBytes(int width, int height) {
  return static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) * 64;
}

// One tile's 16 texels into rows of the linear copy (alpha-red pairs, then
// green-blue pairs, turned into r, g, b, a).
void UntileTile(const uint8_t* tile, uint32_t* out, int pitch) {
#ifdef __SSE2__
  const __m128i ar0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile));
  const __m128i ar1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + 16));
  const __m128i gb0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + 32));
  const __m128i gb1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + 48));
  const __m128i rows[4] = {_mm_unpacklo_epi16(ar0, gb0), _mm_unpackhi_epi16(ar0, gb0), _mm_unpacklo_epi16(ar1, gb1),
                           _mm_unpackhi_epi16(ar1, gb1)};
  for (int r = 0; r < 4; ++r) {
    // Each word holds a, r, g, b from its low byte up: rotate a to the top.
    const __m128i rgba = _mm_or_si128(_mm_srli_epi32(rows[r], 8), _mm_slli_epi32(rows[r], 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::ptrdiff_t>(r) * pitch), rgba);
  }
#else
  for (int i = 0; i < 16; ++i) {
    out[(i / 4) * pitch + i % 4] = Pack(tile[2 * i + 1], tile[32 + 2 * i], tile[32 + 2 * i + 1], tile[2 * i]);
  }
#endif
}

void Untile(Entry& entry) {
  entry.tiled.assign(entry.image, entry.image + entry.bytes);
  const int w = entry.width;
  const int h = entry.height;
  const int pitch = w + 2;
  // Slack after the last row: vector reads may run up to 8 texels past a row.
  entry.texels.resize(static_cast<std::size_t>(pitch) * (h + 2) + 8);
  uint32_t* origin = entry.texels.data() + pitch + 1;
  const int tilesPerRow = (w + 3) / 4;
  if (w % 4 == 0 && h % 4 == 0) {
    const uint8_t* tile = entry.image;
    for (int y = 0; y < h; y += 4) {
      for (int x = 0; x < w; x += 4, tile += 64) {
        UntileTile(tile, origin + static_cast<std::ptrdiff_t>(y) * pitch + x, pitch);
      }
    }
  } else {
    // Sizes off the tile grid: the last tiles are partly used.
    for (int y = 0; y < h; ++y) {
      uint32_t* row = origin + static_cast<std::ptrdiff_t>(y) * pitch;
      const uint8_t* tileRow = entry.image + static_cast<std::size_t>(y / 4) * tilesPerRow * 64;
      for (int x = 0; x < w; ++x) {
        const uint8_t* t = tileRow + static_cast<std::size_t>(x / 4) * 64;
        const int i = 4 * (y % 4) + x % 4;
        row[x] = Pack(t[2 * i + 1], t[32 + 2 * i], t[32 + 2 * i + 1], t[2 * i]);
      }
    }
  }
  bool isOpaque = true;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = origin + static_cast<std::ptrdiff_t>(y) * pitch;
    uint32_t all = 0xFFFFFFFFu;
    int x = 0;
#ifdef __SSE2__
    __m128i allVec = _mm_set1_epi32(-1);
    for (; x + 4 <= w; x += 4) {
      allVec = _mm_and_si128(allVec, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    }
    allVec = _mm_and_si128(allVec, _mm_srli_si128(allVec, 8));
    allVec = _mm_and_si128(allVec, _mm_srli_si128(allVec, 4));
    all = static_cast<uint32_t>(_mm_cvtsi128_si32(allVec));
#endif
    for (; x < w; ++x) {
      all &= row[x];
    }
    isOpaque = isOpaque && all >= 0xFF000000u;
    row[-1] = row[0];
    row[w] = row[w - 1];
  }
  // The border rows repeat the edge rows, corners included.
  std::memcpy(origin - pitch - 1, origin - 1, sizeof(uint32_t) * pitch);
  std::memcpy(origin + static_cast<std::ptrdiff_t>(h) * pitch - 1,
              origin + static_cast<std::ptrdiff_t>(h - 1) * pitch - 1, sizeof(uint32_t) * pitch);
  std::fill_n(entry.texels.end() - 8, 8, 0u);
  static uint64_t untilings = 0;
  entry.texture = Texture{origin, w, h, pitch, isOpaque, nullptr, ++untilings};
  if (!isOpaque) {
    ComputeRowMasks(entry.texture, entry.masks);
  }
  entry.isFlushed = false;
  entry.isInvalidated = false;
}

} // namespace

void ComputeRowMasks(Texture& tex, std::vector<uint64_t>& masks) {
  masks.assign(static_cast<std::size_t>(tex.height) + 2, 0);
  for (int y = -1; y <= tex.height; ++y) {
    const uint32_t* row = tex.origin + static_cast<std::ptrdiff_t>(y) * tex.pitch;
    uint64_t bits = 0;
    for (int block = 0; block * 16 < tex.width; ++block) {
      const int first = block * 16;
      const int end = std::min(tex.width, first + 16);
      int x = first;
      uint32_t any = 0;
#ifdef __SSE2__
      __m128i anyVec = _mm_setzero_si128();
      for (; x + 4 <= end; x += 4) {
        anyVec = _mm_or_si128(anyVec, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
      }
      anyVec = _mm_or_si128(anyVec, _mm_srli_si128(anyVec, 8));
      anyVec = _mm_or_si128(anyVec, _mm_srli_si128(anyVec, 4));
      any = static_cast<uint32_t>(_mm_cvtsi128_si32(anyVec));
#endif
      for (; x < end; ++x) {
        any |= row[x];
      }
      bits |= any >= 0x01000000u ? uint64_t{1} << block : 0;
    }
    masks[static_cast<std::size_t>(y + 1)] = bits;
  }
  tex.rowMask = masks.data() + 1;
}

const Texture* AcquireTexture(const void* image, int width, int height, int format) {
  if (!image || format != GX_TF_RGBA8 || width <= 0 || height <= 0 || width > kMaxTextureSize ||
      height > kMaxTextureSize) {
    return nullptr;
  }
  const auto* bytes = static_cast<const uint8_t*>(image);
  for (auto& entry : cache.entries) {
    if (entry->image == bytes && entry->width == width && entry->height == height) {
      entry->lastUse = cache.invalidations;
      if (entry->isFlushed && entry->isInvalidated) {
        if (SameBytes(entry->image, entry->tiled.data(), entry->bytes)) {
          // Written back unchanged (a text canvas flushed every frame): the copy still holds.
          entry->isFlushed = false;
          entry->isInvalidated = false;
        } else {
          // Into the same storage (a canvas re-painted every frame allocates nothing),
          // once what is still to be drawn from the old texels is drawn.
          SettleDrawingsFrom(&entry->texture);
          Untile(*entry);
        }
      }
      return &entry->texture;
    }
  }
  auto entry = std::make_unique<Entry>();
  entry->image = bytes;
  entry->width = width;
  entry->height = height;
  entry->bytes = TiledBytes(width, height);
  entry->lastUse = cache.invalidations;
  Untile(*entry);
  cache.entries.push_back(std::move(entry));
  return &cache.entries.back()->texture;
}

void NoteMemoryFlushed(const void* start, std::size_t len) {
  const auto* begin = static_cast<const uint8_t*>(start);
  const auto* end = begin + len;
  for (auto& entry : cache.entries) {
    const uint8_t* entryEnd = entry->image + entry->bytes;
    if (begin < entryEnd && entry->image < end) {
      entry->isFlushed = true;
    }
  }
}

void InvalidateTextures() {
  ++cache.invalidations;
  std::erase_if(cache.entries, [](const std::unique_ptr<Entry>& entry) {
    if (cache.invalidations - entry->lastUse <= kForgetAfterInvalidations) {
      return false;
    }
    SettleDrawingsFrom(&entry->texture);
    return true;
  });
  for (auto& entry : cache.entries) {
    entry->isInvalidated = true;
  }
}

void ResetTextureCache() {
  SettleDrawingsFrom(nullptr);
  cache = Cache{};
}

} // namespace host::gx
