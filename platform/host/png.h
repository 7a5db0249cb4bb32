// PNG files of the host's pictures (screenshots, shot pictures, the card's
// pictures read back by tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/backend.h"

namespace host {

// PNG files of pictures, 8 bits a channel. WritePng writes RGB, or RGBA when
// `keepsAlpha`; ReadPng gives RGBA whatever the file holds. Both use the host's
// file system directly (never the card mapping) and report failure as false.
// A failed WritePng says why in `why` when it is given (for the player's message).
bool WritePng(const std::string& path, const Picture& picture, bool keepsAlpha = false, std::string* why = nullptr);
bool ReadPng(const std::string& path, Picture& picture);
// The same for a PNG file's bytes in memory.
bool DecodePng(const uint8_t* bytes, size_t size, Picture& picture);

} // namespace host
