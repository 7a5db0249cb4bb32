// Card pictures for tests: one opaque colour, so a test can find
// what the program drew by its colour alone.
#pragma once

#include <cstdint>
#include <filesystem>

// Writes a w x h PNG of one opaque colour to `path`; a failure to write fails the test.
void WriteSolid(const std::filesystem::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b);
