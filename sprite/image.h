// A picture in the graphics processor's 32-bit tiled texture layout.
//
// Pictures come from PNG files, from PNG streams in memory or are painted into a
// blank store by a derived canvas. The pixel store holds width x height x 4 bytes
// in 4x4 tiles of 64 bytes: per tile 16 (alpha, red) pairs, then 16 (green, blue)
// pairs, pixels row by row. Sides are multiples of 4 and at most kMaxSide (the
// console's texture limit), which also keeps every size product in 32 bits.
// A hostile file costs little: files and streams are bounded (kMaxFileBytes),
// the decoder skips the chunks a picture does not need and caps what one chunk
// may allocate, and it stops reading once the last row is decoded.
// Depends on libpng and the console headers. Main thread only: the read position
// of the length-less memory load and the binding memory are process-wide.
#pragma once

#include <gccore.h>
#include <png.h>

namespace wsp {

enum IMG_LOAD_TYPE {
  IMG_LOAD_TYPE_PATH = 0,  // the argument is a file path
  IMG_LOAD_TYPE_BUFFER = 1 // the argument points to a complete PNG stream
};

enum IMG_LOAD_ERROR {
  IMG_LOAD_ERROR_NONE = 0,
  IMG_LOAD_ERROR_NOT_FOUND = 1,    // null path or buffer, or the file cannot be opened
  IMG_LOAD_ERROR_INV_PNG = 2,      // short file, no PNG signature, or not 8 bits a channel
  IMG_LOAD_ERROR_PNG_FAIL = 3,     // decoder failure, damaged stream, too large, or out of memory
  IMG_LOAD_ERROR_WRONG_SIZE = 4,   // width or height not a multiple of 4
  IMG_LOAD_ERROR_ALREADY_INIT = 5, // the image already holds a picture
};

// Read position of the length-less memory load; shared by all such loads.
extern u32 __image_load_pos;
// libpng read callback of the length-less memory load: copies from the stream at
// __image_load_pos and advances it. It cannot know where the stream ends.
void __image_load_buffer(png_structp png_ptr, png_bytep data, png_size_t length);

class Image {
public:
  // The largest width or height a picture may have, in pixels.
  static constexpr u32 kMaxSide = 1024;
  // The largest PNG file or length-given stream that is decoded at all: twice
  // the largest picture stored without compression. A larger one is refused
  // (IMG_LOAD_ERROR_PNG_FAIL) before any of it is read.
  static constexpr u32 kMaxFileBytes = 8u << 20;

  // An empty image.
  Image();
  // Frees the pixel store.
  virtual ~Image();

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Same as the unsigned form, with the path's bytes.
  IMG_LOAD_ERROR LoadImage(const char* path, IMG_LOAD_TYPE loadtype);
  // Decodes a PNG from a file path or, with IMG_LOAD_TYPE_BUFFER, from a complete
  // stream in memory whose length is not known (prefer the length-taking form).
  // On any failure the image stays empty.
  IMG_LOAD_ERROR LoadImage(const unsigned char* path, IMG_LOAD_TYPE loadtype);
  // Decodes the PNG stream of `length` bytes at `buffer`; never reads past its
  // end: a truncated or damaged stream gives IMG_LOAD_ERROR_INV_PNG (fewer than 8
  // bytes or no signature) or IMG_LOAD_ERROR_PNG_FAIL.
  IMG_LOAD_ERROR LoadImage(const unsigned char* buffer, u32 length);
  // Empties the image and frees its store; width and height are kept.
  void DestroyImage();

  // Size of the picture; after a refused load, the size its header declared.
  u32 GetWidth() const { return _width; }
  u32 GetHeight() const { return _height; }
  // Whether the image holds a picture.
  bool IsInitialized() const { return _initialized; }
  // Makes the picture texture map 0 for the next quads; rebuilds the texture
  // object only when the image or the filter differs from the previous bind.
  void BindTexture(bool bilinear);

protected:
  // Gives an empty image a zeroed store of the given size; false when a side is
  // 0, not a multiple of 4 or above kMaxSide, the image is full, or memory is out.
  bool _InitializeImage(u32 width, u32 height);
  // Makes changes written into _pixels visible to the graphics processor.
  void _Flush();

  u8* _pixels;

public:
  // Where the decoder takes its bytes from (a file, or a stream with or without
  // length), and how far it got; known to the loader's callbacks only.
  struct DecodeSource;

private:
  // Fills _pixels from decoded rows (RGB or alpha-first RGBA), then _Flush().
  void _ConvertTexture(png_byte color_type, png_bytep* row_pointers);
  // The decoding steps shared by every source, from attaching the input to the
  // filled pixel store; releases nothing it did not allocate itself.
  // Creates a decoder for one load, decodes `source` with it and releases it.
  IMG_LOAD_ERROR _DecodeWithNewDecoder(DecodeSource& source);
  IMG_LOAD_ERROR _Decode(png_structp png_ptr, png_infop info_ptr, DecodeSource& source);
  // Turns the decoded rows into the picture and frees them.
  IMG_LOAD_ERROR _TakeRows(png_bytep* rows, u32 rowCount, bool hasAlpha);

  u32 _width;
  u32 _height;
  bool _initialized;
  GXTexObj _texObj;
};

} // namespace wsp
