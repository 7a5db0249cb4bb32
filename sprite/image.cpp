// PNG decoding into the graphics processor's RGBA8 tile layout, blank pictures
// for canvases, and texture binding with a memory of the last bind.
//
// Decoding uses libpng with quiet error and warning handlers (a broken picture
// only stays empty); a decoder error longjmps back into Image::_Decode, which therefore keeps its state in
// volatile locals and holds no objects with destructors. So does the quiet stop
// after the last row: whatever a file holds past it (the end of the compressed
// stream, or gigabytes that inflate from a few kilobytes) is never read.
// Main thread only.
#include "image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamewindow.h"

namespace wsp {

u32 __image_load_pos = 0;

void __image_load_buffer(png_structp png_ptr, png_bytep data, png_size_t length) {
  const auto* buffer = static_cast<const unsigned char*>(png_get_io_ptr(png_ptr));
  memcpy(data, buffer + __image_load_pos, length);
  __image_load_pos += static_cast<u32>(length);
}

namespace {

constexpr u32 kTile = 4;
constexpr u32 kTileBytes = 64;
constexpr u32 kSignatureBytes = 8;

bool IsMultipleOfTile(u32 side) {
  return side % kTile == 0;
}

// Side limit before any size product is formed: 1024 x 1024 x 4 fits 32 bits.
bool IsWithinLimit(u32 width, u32 height) {
  return width <= Image::kMaxSide && height <= Image::kMaxSide;
}

u8* AllocatePixelStore(u32 width, u32 height) {
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  // Both sides are multiples of 4, so the size is a multiple of the alignment.
  return static_cast<u8*>(aligned_alloc(32, bytes));
}

// Ancillary chunks the conversion has no use for; with unknown chunks they are
// skipped unread, so none can make the decoder allocate or inflate.
constexpr char kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
                                  "tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5; // each name is 4 letters and a zero
// What one chunk may make the decoder allocate (a palette needs 768 bytes).
constexpr png_alloc_size_t kMaxChunkBytes = 64 * 1024;
// Compressed image data read at a time (libpng's default is 8 KiB).
constexpr size_t kImageDataRead = 1024;

// Rows the decoder delivers for a picture: every row once, or for an interlaced
// one the rows of each of the seven passes that has pixels at all.
u32 DecodedRowCount(u32 width, u32 height, bool isInterlaced) {
  if (!isInterlaced) {
    return height;
  }
  u32 rows = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_COLS(width, pass) != 0) {
      rows += PNG_PASS_ROWS(height, pass);
    }
  }
  return rows;
}

void FreeRows(png_bytep* rows, u32 count) {
  if (rows == nullptr) {
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    free(rows[i]);
  }
  free(rows);
}

} // namespace

struct Image::DecodeSource {
  FILE* file;                // a file whose signature has been read, or null
  const unsigned char* data; // a stream in memory, or null
  bool isLengthKnown;        // whether `length` bounds the stream
  u32 length;
  u32 pos;
  u32 rowsLeft = 0;         // rows still to come from the decoder
  bool areRowsDone = false; // every row is decoded: nothing more is read
  bool hasAlpha = false;    // rows arrive as alpha-first RGBA, else RGB
};

namespace {

// Reads from a file or a stream of known length; once every row is decoded, a
// further read ends the decode at once, successfully.
void ReadSource(png_structp reader, png_bytep data, png_size_t length) {
  auto* source = static_cast<Image::DecodeSource*>(png_get_io_ptr(reader));
  if (source->areRowsDone) {
    png_longjmp(reader, 1);
  }
  if (source->file != nullptr) {
    if (fread(data, 1, length, source->file) != length) {
      png_error(reader, "Read Error");
    }
    return;
  }
  // A read past the end of a stream of known length is a decoder error.
  if (length > source->length - source->pos) {
    png_error(reader, "PNG stream ends early");
  }
  memcpy(data, source->data + source->pos, length);
  source->pos += static_cast<u32>(length);
}

// Sees every decoded row before it is stored; changes nothing.
void CountRow(png_structp reader, png_row_infop, png_bytep) {
  auto* source = static_cast<Image::DecodeSource*>(png_get_user_transform_ptr(reader));
  if (source->rowsLeft > 0 && --source->rowsLeft == 0) {
    source->areRowsDone = true;
  }
}

} // namespace

Image::Image() : _pixels(nullptr), _width(0), _height(0), _initialized(false), _texObj{} {}

Image::~Image() {
  DestroyImage();
  // A stale memory of this image would let a later image at the same address skip its bind.
  if (GameWindow::_lastimage == this) {
    GameWindow::_lastimage = nullptr;
  }
}

IMG_LOAD_ERROR Image::LoadImage(const char* path, IMG_LOAD_TYPE loadtype) {
  return LoadImage(reinterpret_cast<const unsigned char*>(path), loadtype);
}

IMG_LOAD_ERROR Image::LoadImage(const unsigned char* path, IMG_LOAD_TYPE loadtype) {
  if (path == nullptr) {
    return IMG_LOAD_ERROR_NOT_FOUND;
  }
  if (_initialized) {
    return IMG_LOAD_ERROR_ALREADY_INIT;
  }
  if (loadtype == IMG_LOAD_TYPE_BUFFER) {
    if (png_sig_cmp(path, 0, kSignatureBytes) != 0) {
      return IMG_LOAD_ERROR_INV_PNG;
    }
    DecodeSource source{nullptr, path, false, 0, 0};
    return _DecodeWithNewDecoder(source);
  }
  if (loadtype != IMG_LOAD_TYPE_PATH) {
    return IMG_LOAD_ERROR_NOT_FOUND;
  }

  FILE* fp = fopen(reinterpret_cast<const char*>(path), "rb");
  if (fp == nullptr) {
    return IMG_LOAD_ERROR_NOT_FOUND;
  }
  // Too large to be a picture, or of no size that can be told: refused unread.
  const bool isSizeKnown = fseek(fp, 0, SEEK_END) == 0;
  const long fileBytes = isSizeKnown ? ftell(fp) : -1;
  if (fileBytes < 0 || static_cast<unsigned long>(fileBytes) > kMaxFileBytes || fseek(fp, 0, SEEK_SET) != 0) {
    fclose(fp);
    if (fileBytes >= 0 && static_cast<unsigned long>(fileBytes) > kMaxFileBytes) {
      // Unlike a broken picture, a huge one may well be the player's own: say why it stays blank.
      fprintf(stderr, "plinkhaven: %s is %ld bytes, more than the %u MiB a picture may be; it is not shown\n",
              reinterpret_cast<const char*>(path), fileBytes, kMaxFileBytes >> 20);
    }
    return IMG_LOAD_ERROR_PNG_FAIL;
  }
  png_byte header[kSignatureBytes] = {};
  if (fread(header, 1, kSignatureBytes, fp) < kSignatureBytes || png_sig_cmp(header, 0, kSignatureBytes) != 0) {
    fclose(fp);
    return IMG_LOAD_ERROR_INV_PNG;
  }
  DecodeSource source{fp, nullptr, false, 0, 0};
  const IMG_LOAD_ERROR result = _DecodeWithNewDecoder(source);
  fclose(fp);
  return result;
}

IMG_LOAD_ERROR Image::LoadImage(const unsigned char* buffer, u32 length) {
  if (buffer == nullptr) {
    return IMG_LOAD_ERROR_NOT_FOUND;
  }
  if (_initialized) {
    return IMG_LOAD_ERROR_ALREADY_INIT;
  }
  if (length < kSignatureBytes || png_sig_cmp(buffer, 0, kSignatureBytes) != 0) {
    return IMG_LOAD_ERROR_INV_PNG;
  }
  if (length > kMaxFileBytes) {
    return IMG_LOAD_ERROR_PNG_FAIL;
  }
  DecodeSource source{nullptr, buffer, true, length, 0};
  return _DecodeWithNewDecoder(source);
}

namespace {

// A broken picture only stays empty (LoadImage's result says why): libpng's own
// handlers would print its complaint, without the picture's name, to stderr.
[[noreturn]] void QuietError(png_structp png_ptr, png_const_charp) {
  png_longjmp(png_ptr, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

} // namespace

IMG_LOAD_ERROR Image::_DecodeWithNewDecoder(DecodeSource& source) {
  png_structp png_ptr = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  png_infop info_ptr = png_ptr != nullptr ? png_create_info_struct(png_ptr) : nullptr;
  if (info_ptr == nullptr) {
    png_destroy_read_struct(&png_ptr, nullptr, nullptr);
    return IMG_LOAD_ERROR_PNG_FAIL;
  }
  png_set_user_limits(png_ptr, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png_ptr, kMaxChunkBytes);
  // Small reads of image data: what the last one brings in past the last row
  // is all that is ever inflated for nothing.
  png_set_compression_buffer_size(png_ptr, kImageDataRead);
  png_set_keep_unknown_chunks(png_ptr, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png_ptr, PNG_HANDLE_CHUNK_NEVER, reinterpret_cast<png_const_bytep>(kSkippedChunks),
                              kSkippedChunkCount);
  const IMG_LOAD_ERROR result = _Decode(png_ptr, info_ptr, source);
  png_destroy_read_struct(&png_ptr, &info_ptr, nullptr);
  return result;
}

IMG_LOAD_ERROR Image::_Decode(png_structp png_ptr, png_infop info_ptr, DecodeSource& source) {
  // Locals that change after setjmp and are read after a longjmp must be volatile.
  png_bytep* volatile rows = nullptr;
  volatile u32 rowCount = 0;

  if (setjmp(png_jmpbuf(png_ptr))) {
    if (source.areRowsDone) {
      // Stopped on purpose: every row is in.
      return _TakeRows(rows, rowCount, source.hasAlpha);
    }
    FreeRows(rows, rowCount);
    return IMG_LOAD_ERROR_PNG_FAIL;
  }

  if (source.file != nullptr || source.isLengthKnown) {
    png_set_read_fn(png_ptr, &source, ReadSource);
    if (source.file != nullptr) {
      png_set_sig_bytes(png_ptr, kSignatureBytes);
    }
  } else {
    __image_load_pos = 0;
    png_set_read_fn(png_ptr, const_cast<unsigned char*>(source.data), __image_load_buffer);
  }

  png_read_info(png_ptr, info_ptr);
  _width = png_get_image_width(png_ptr, info_ptr);
  _height = png_get_image_height(png_ptr, info_ptr);
  const png_byte colorType = png_get_color_type(png_ptr, info_ptr);
  if (!IsMultipleOfTile(_width) || !IsMultipleOfTile(_height)) {
    return IMG_LOAD_ERROR_WRONG_SIZE;
  }
  if (png_get_bit_depth(png_ptr, info_ptr) != 8) {
    return IMG_LOAD_ERROR_INV_PNG;
  }
  // A header may declare any size; refuse what no texture can hold before allocating.
  if (!IsWithinLimit(_width, _height)) {
    return IMG_LOAD_ERROR_PNG_FAIL;
  }

  // Every layout is decoded to RGB or alpha-first RGBA rows, the two the tile
  // conversion knows, so grey, palette and transparency-keyed pictures show too.
  png_set_interlace_handling(png_ptr);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png_ptr);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png_ptr);
  }
  const bool hasTransparencyData = png_get_valid(png_ptr, info_ptr, PNG_INFO_tRNS) != 0;
  if (hasTransparencyData) {
    png_set_tRNS_to_alpha(png_ptr);
  }
  const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparencyData;
  source.hasAlpha = hasAlpha;
  if (hasAlpha) {
    png_set_swap_alpha(png_ptr);
  }
  if (source.file != nullptr || source.isLengthKnown) {
    source.rowsLeft = DecodedRowCount(_width, _height, png_get_interlace_type(png_ptr, info_ptr) != PNG_INTERLACE_NONE);
    png_set_read_user_transform_fn(png_ptr, CountRow);
    png_set_user_transform_info(png_ptr, &source, 0, 0);
  }
  png_read_update_info(png_ptr, info_ptr);

  const png_size_t rowBytes = png_get_rowbytes(png_ptr, info_ptr);
  const png_size_t neededRowBytes = static_cast<png_size_t>(_width) * (hasAlpha ? 4 : 3);
  if (rowBytes < neededRowBytes) {
    return IMG_LOAD_ERROR_PNG_FAIL;
  }
  rows = static_cast<png_bytep*>(calloc(_height, sizeof(png_bytep)));
  if (rows == nullptr) {
    return IMG_LOAD_ERROR_PNG_FAIL;
  }
  for (u32 y = 0; y < _height; ++y) {
    rows[y] = static_cast<png_bytep>(malloc(rowBytes));
    rowCount = y + 1;
    if (rows[y] == nullptr) {
      FreeRows(rows, rowCount);
      return IMG_LOAD_ERROR_PNG_FAIL;
    }
  }

  png_read_image(png_ptr, rows);
  return _TakeRows(rows, rowCount, hasAlpha);
}

IMG_LOAD_ERROR Image::_TakeRows(png_bytep* rows, u32 rowCount, bool hasAlpha) {
  free(_pixels);
  _pixels = AllocatePixelStore(_width, _height);
  if (_pixels == nullptr) {
    FreeRows(rows, rowCount);
    return IMG_LOAD_ERROR_PNG_FAIL;
  }
  _ConvertTexture(hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, rows);
  FreeRows(rows, rowCount);
  _initialized = true;
  return IMG_LOAD_ERROR_NONE;
}

void Image::_ConvertTexture(png_byte color_type, png_bytep* row_pointers) {
  const bool isRgba = color_type == PNG_COLOR_TYPE_RGB_ALPHA;
  if (!isRgba && color_type != PNG_COLOR_TYPE_RGB) {
    // Other layouts leave the picture fully transparent rather than undefined.
    memset(_pixels, 0, static_cast<size_t>(_width) * _height * 4);
    _Flush();
    return;
  }
  // Row by row of the picture: each fills one 8-byte line of both halves of every
  // tile in its tile row (pixel i of a tile has its (alpha, red) pair at 2 i and
  // its (green, blue) pair at 32 + 2 i). Sides are whole tiles, so every byte is written.
  const size_t tileRowBytes = static_cast<size_t>(_width / kTile) * kTileBytes;
  for (u32 y = 0; y < _height; ++y) {
    const u8* src = row_pointers[y];
    u8* line = _pixels + (y / kTile) * tileRowBytes + (y % kTile) * 8;
    if (isRgba) {
      // Alpha-first pixels: (alpha, red) and (green, blue) are already byte pairs.
      for (u32 x = 0; x < _width; x += kTile, src += kTile * 4, line += kTileBytes) {
        for (u32 c = 0; c < kTile; ++c) {
          memcpy(line + 2 * c, src + 4 * c, 2);
          memcpy(line + 32 + 2 * c, src + 4 * c + 2, 2);
        }
      }
    } else {
      for (u32 x = 0; x < _width; x += kTile, src += kTile * 3, line += kTileBytes) {
        for (u32 c = 0; c < kTile; ++c) {
          line[2 * c] = 255;
          line[2 * c + 1] = src[3 * c];
          line[32 + 2 * c] = src[3 * c + 1];
          line[32 + 2 * c + 1] = src[3 * c + 2];
        }
      }
    }
  }
  _Flush();
}

void Image::DestroyImage() {
  if (!_initialized) {
    return;
  }
  _initialized = false;
  free(_pixels);
  _pixels = nullptr;
  // The bound texture object points into the store just freed: force a rebind.
  if (GameWindow::_lastimage == this) {
    GameWindow::_lastimage = nullptr;
  }
}

void Image::BindTexture(bool bilinear) {
  if (!_initialized) {
    return;
  }
  if (GameWindow::_lastimage == this && GameWindow::_lastimagebilinear == bilinear) {
    return;
  }
  GX_InitTexObj(&_texObj, _pixels, static_cast<u16>(_width), static_cast<u16>(_height), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP,
                GX_FALSE);
  if (!bilinear) {
    GX_InitTexObjLOD(&_texObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_DISABLE, GX_DISABLE, GX_ANISO_1);
  }
  GX_LoadTexObj(&_texObj, GX_TEXMAP0);
  GameWindow::_lastimage = this;
  GameWindow::_lastimagebilinear = bilinear;
}

bool Image::_InitializeImage(u32 width, u32 height) {
  if (width == 0 || height == 0 || !IsMultipleOfTile(width) || !IsMultipleOfTile(height) ||
      !IsWithinLimit(width, height)) {
    return false;
  }
  if (_initialized) {
    return false;
  }
  free(_pixels);
  _pixels = nullptr;
  _width = width;
  _height = height;
  _pixels = AllocatePixelStore(width, height);
  if (_pixels == nullptr) {
    return false;
  }
  memset(_pixels, 0, static_cast<size_t>(width) * height * 4);
  _Flush();
  _initialized = true;
  return true;
}

void Image::_Flush() {
  if (_pixels == nullptr) {
    return;
  }
  DCFlushRange(_pixels, _width * _height * 4);
}

} // namespace wsp
