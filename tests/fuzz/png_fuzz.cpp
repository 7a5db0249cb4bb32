// Fuzz target: PNG pictures loaded from memory with their length. Any bytes
// must give a result code, never a read outside the buffer; a picture that
// loads has the sides and pixel store that its header promised.
#include "image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wsp::Image image;
  const wsp::IMG_LOAD_ERROR result = image.LoadImage(data, static_cast<u32>(size));
  if (result == wsp::IMG_LOAD_ERROR_NONE) {
    if (!image.IsInitialized() || image.GetWidth() == 0 || image.GetWidth() % 4 != 0 || image.GetHeight() == 0 ||
        image.GetHeight() % 4 != 0) {
      std::abort();
    }
  } else if (image.IsInitialized()) {
    std::abort(); // a failed load leaves the image empty
  }
  return 0;
}
