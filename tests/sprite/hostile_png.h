// PNG streams made to hurt a decoder, for the picture loader's tests and its
// benchmark: a tiny file whose ancillary chunk declares 2^31-1 bytes, and a real
// picture whose compressed stream goes on after the last row with data that
// inflates from almost nothing to any size. Depends on zlib only.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostile {

inline void Put32(std::vector<uint8_t>& bytes, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<uint8_t>(v >> shift));
  }
}

inline uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
         uint32_t{bytes[at + 3]};
}

inline void PutChunk(std::vector<uint8_t>& png, const char* type, const uint8_t* data, size_t size) {
  Put32(png, static_cast<uint32_t>(size));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + size);
  Put32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// 57 bytes: a 4 x 4 RGBA header, then a chunk of `type` that declares
// 2^31 - 1 bytes of which 16 follow. A decoder that believes the length
// allocates (and zeroes) 2 GiB before it finds the file ended.
inline std::vector<uint8_t> HugeChunkPng(const char* type) {
  std::vector<uint8_t> png(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  Put32(header, 4);
  Put32(header, 4);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header.data(), header.size());
  Put32(png, 0x7fffffffu);
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), 16, 'x');
  return png;
}

enum class Tail {
  Zeros, // about extraBytes / 1000 compressed bytes that inflate to extraBytes
  Noise, // as many compressed bytes as they inflate to, cheap to make in any length
};

// `png` (a whole stream from any encoder) with its image data replaced by the
// same rows followed by `extraBytes` more bytes, deflated in one stream: what a
// decoder finds past the last row. The IDAT chunks hold at most 64 KiB each.
inline std::vector<uint8_t> WithInflatingTail(const std::vector<uint8_t>& png, uint64_t extraBytes,
                                              Tail tail = Tail::Zeros) {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> before(png.begin(), png.begin() + 8); // signature and chunks before the data
  std::vector<uint8_t> after;                                // chunks after it (IEND)
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Get32(png, at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const auto chunkBegin = png.begin() + static_cast<std::ptrdiff_t>(at);
    const auto chunkEnd = chunkBegin + 12 + length;
    if (type == "IDAT") {
      packed.insert(packed.end(), chunkBegin + 8, chunkBegin + 8 + length);
    } else {
      (packed.empty() ? before : after).insert((packed.empty() ? before : after).end(), chunkBegin, chunkEnd);
    }
    at += 12 + length;
  }
  // The rows as the encoder compressed them.
  std::vector<uint8_t> rows;
  z_stream in{};
  inflateInit(&in);
  in.next_in = packed.data();
  in.avail_in = static_cast<uInt>(packed.size());
  uint8_t buffer[65536];
  int status = Z_OK;
  while (status == Z_OK) {
    in.next_out = buffer;
    in.avail_out = sizeof buffer;
    status = inflate(&in, Z_NO_FLUSH);
    rows.insert(rows.end(), buffer, buffer + (sizeof buffer - in.avail_out));
  }
  inflateEnd(&in);
  if (status != Z_STREAM_END) {
    throw std::runtime_error("not a PNG stream this helper can read");
  }
  // The same rows and then the tail, in one stream.
  std::vector<uint8_t> data;
  z_stream out{};
  deflateInit(&out, Z_BEST_COMPRESSION);
  auto pump = [&](const uint8_t* bytes, size_t size, int flush) {
    out.next_in = const_cast<uint8_t*>(bytes);
    out.avail_in = static_cast<uInt>(size);
    do {
      out.next_out = buffer;
      out.avail_out = sizeof buffer;
      deflate(&out, flush);
      data.insert(data.end(), buffer, buffer + (sizeof buffer - out.avail_out));
    } while (out.avail_out == 0 || (flush == Z_FINISH && out.avail_in > 0));
  };
  pump(rows.data(), rows.size(), Z_NO_FLUSH);
  std::vector<uint8_t> block(1 << 20, 0);
  uint32_t noise = 12345;
  for (uint64_t left = extraBytes; left > 0;) {
    const size_t step = left < block.size() ? static_cast<size_t>(left) : block.size();
    if (tail == Tail::Noise) {
      for (size_t i = 0; i < step; ++i) {
        noise = noise * 1664525u + 1013904223u;
        block[i] = static_cast<uint8_t>(noise >> 24);
      }
    }
    pump(block.data(), step, Z_NO_FLUSH);
    left -= step;
  }
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&out);

  std::vector<uint8_t> result = before;
  constexpr size_t kChunk = 65536;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    PutChunk(result, "IDAT", data.data() + at, std::min(kChunk, data.size() - at));
  }
  result.insert(result.end(), after.begin(), after.end());
  return result;
}

} // namespace hostile
