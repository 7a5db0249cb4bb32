// Texture cache of the software graphics processor: each RGBA8-tiled texture is
// untiled once into a linear, border-padded copy and drawn from that copy until
// GX_InvalidateTexAll drops it. Only textures whose memory was written back with
// DCFlushRange since they were untiled are dropped, which is what lets a picture
// that never changes stay untiled across frames (the engine invalidates every
// frame). Depends on gx_internal.h only. Limits: sizes 1..1024; the cache keeps
// at most a bounded amount of memory and forgets long-unused textures.
#include "gx_internal.h"

#include "ogc/gx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace host::gx {
namespace {

constexpr int kMaxTextureSize = 1024;
// Textures not used for this many invalidations (frames) are forgotten.
constexpr uint64_t kForgetAfterInvalidations = 600;

struct Entry {
  const uint8_t* image = nullptr;
  int width = 0;
  int height = 0;
  std::size_t bytes = 0; // tiled size in memory
  bool isFlushed = false;
  uint64_t lastUse = 0;
  std::vector<uint32_t> texels;
  std::vector<uint64_t> masks;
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

void Untile(Entry& entry) {
  const int w = entry.width;
  const int h = entry.height;
  const int pitch = w + 2;
  // Slack after the last row: vector reads may run up to 8 texels past a row.
  entry.texels.assign(static_cast<std::size_t>(pitch) * (h + 2) + 8, 0);
  uint32_t* origin = entry.texels.data() + pitch + 1;
  const int tilesPerRow = (w + 3) / 4;
  bool isOpaque = true;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = origin + static_cast<std::ptrdiff_t>(y) * pitch;
    const uint8_t* tileRow = entry.image + static_cast<std::size_t>(y / 4) * tilesPerRow * 64;
    const int inTileRow = 4 * (y % 4);
    for (int x = 0; x < w; ++x) {
      const uint8_t* tile = tileRow + static_cast<std::size_t>(x / 4) * 64;
      const int i = inTileRow + x % 4;
      const uint32_t a = tile[2 * i];
      const uint32_t r = tile[2 * i + 1];
      const uint32_t g = tile[32 + 2 * i];
      const uint32_t b = tile[32 + 2 * i + 1];
      row[x] = Pack(r, g, b, a);
      isOpaque = isOpaque && a == 255;
    }
    row[-1] = row[0];
    row[w] = row[w - 1];
  }
  // The border rows repeat the edge rows, corners included.
  std::memcpy(origin - pitch - 1, origin - 1, sizeof(uint32_t) * pitch);
  std::memcpy(origin + static_cast<std::ptrdiff_t>(h) * pitch - 1,
              origin + static_cast<std::ptrdiff_t>(h - 1) * pitch - 1, sizeof(uint32_t) * pitch);
  entry.texture = Texture{origin, w, h, pitch, isOpaque, nullptr};
  if (!isOpaque) {
    ComputeRowMasks(entry.texture, entry.masks);
  }
  entry.isFlushed = false;
}

} // namespace

void ComputeRowMasks(Texture& tex, std::vector<uint64_t>& masks) {
  masks.assign(static_cast<std::size_t>(tex.height) + 2, 0);
  for (int y = -1; y <= tex.height; ++y) {
    const uint32_t* row = tex.origin + static_cast<std::ptrdiff_t>(y) * tex.pitch;
    uint64_t bits = 0;
    for (int x = 0; x < tex.width; ++x) {
      if (row[x] >= 0x01000000u) {
        bits |= uint64_t{1} << (x / 16);
      }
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
    return entry->isFlushed || cache.invalidations - entry->lastUse > kForgetAfterInvalidations;
  });
}

void ResetTextureCache() {
  cache = Cache{};
}

} // namespace host::gx
