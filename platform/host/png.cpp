// PNG files of host pictures (screenshots, test fixtures): 8 bits a channel,
// written as RGB or RGBA, read as RGBA from a file or from memory (the window's
// icon). Uses libpng and the C library's own
// calls, so host paths are never mapped onto the card.
#include "host/png.h"
#include "host/backend.h"

#include "host/real_stdio.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Closes the file however the PNG code leaves.
struct FileCloser {
  FILE* file = nullptr;
  ~FileCloser() {
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

bool IsWellFormed(const host::Picture& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.rgba.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
}

// Opens a file for a new picture. A screenshot's name comes from the player (a
// script, --screenshot-dir), so something other than a file may stand there: a
// FIFO without a reader would block the game for ever, and a device is no place
// for a picture, and a link could lead anywhere. Only a regular file is truncated
// and written. Kept out of line: inlined into WritePng, its locals would live
// beside the PNG code's setjmp.
[[gnu::noinline]] FILE* OpenPictureFile(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    why = errno == ENXIO   ? "a named pipe stands there"
          : errno == ELOOP ? "a link: pictures are not written through links"
                           : std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = "something other than a file stands there";
    ::close(fd);
    return nullptr;
  }
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

// Encodes `picture` into `file`; false, with errno from a failed write where
// there was one, when the PNG code gave up. Out of line: WritePng's locals stay
// away from the setjmp.
[[gnu::noinline]] bool EncodePng(FILE* file, const host::Picture& picture, bool keepsAlpha) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    errno = ENOMEM;
    return false;
  }
  const int channels = keepsAlpha ? 4 : 3;
  std::vector<png_byte> row(static_cast<size_t>(picture.width) * channels);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               keepsAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* source = picture.rgba.data() + static_cast<size_t>(y) * picture.width * 4;
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        row[static_cast<size_t>(x) * channels + c] = source[x * 4 + c];
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

namespace host {

bool WritePng(const std::string& path, const Picture& picture, bool keepsAlpha, std::string* why) {
  std::string unused;
  std::string& reason = why != nullptr ? *why : unused;
  if (!IsWellFormed(picture)) {
    reason = "there is no picture";
    return false;
  }
  FileCloser out{OpenPictureFile(path, reason)};
  if (out.file == nullptr) {
    return false;
  }
  errno = 0;
  if (!EncodePng(out.file, picture, keepsAlpha)) {
    // The PNG code stops at a failed write (a full disk): errno still says why.
    reason = errno != 0 ? std::strerror(errno) : "the PNG encoder failed";
    return false;
  }
  const bool isFlushed = std::fflush(out.file) == 0;
  const int flushError = errno;
  const bool isClosed = std::fclose(out.file) == 0;
  out.file = nullptr;
  if (!isFlushed || !isClosed) {
    reason = std::strerror(!isFlushed ? flushError : errno);
    return false;
  }
  return true;
}

namespace {

struct MemorySource {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) {
    png_error(png, "the PNG data ends early");
  }
  std::memcpy(out, source->bytes + source->at, count);
  source->at += count;
}

// Decodes into `picture` from the file or the memory given (one of the two).
bool Decode(FILE* file, MemorySource* memory, Picture& picture) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Everything the error jump may skip past is made before it.
  Picture result;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (memory != nullptr) {
    png_set_read_fn(png, memory, ReadFromMemory);
  } else {
    png_init_io(png, file);
  }
  png_read_info(png, info);
  // Whatever the file holds becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != static_cast<size_t>(result.width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  result.rgba.resize(static_cast<size_t>(result.width) * result.height * 4);
  rows.resize(static_cast<size_t>(result.height));
  for (int y = 0; y < result.height; ++y) {
    rows[y] = result.rgba.data() + static_cast<size_t>(y) * result.width * 4;
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  picture = std::move(result);
  return true;
}

} // namespace

bool ReadPng(const std::string& path, Picture& picture) {
  FileCloser in{__real_fopen(path.c_str(), "rb")};
  return in.file != nullptr && Decode(in.file, nullptr, picture);
}

bool DecodePng(const uint8_t* bytes, size_t size, Picture& picture) {
  MemorySource source{bytes, size, 0};
  return bytes != nullptr && Decode(nullptr, &source, picture);
}

} // namespace host
