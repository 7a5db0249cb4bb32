// Card pictures for tests: one opaque colour, so a test can find
// what the program drew by its colour alone.
#pragma once

#include <cstdint>
#include <filesystem>

// Writes a w x h PNG of one opaque colour to `path`; a failure to write fails the test.
void WriteSolid(const std::filesystem::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b);

// The card pictures of the whole-program tests, one colour each, into the game's
// data folder `data`: crosshairs cyan (16 x 16), targets red, health icons magenta,
// the menu's buttons grey, its arrows orange, START white (so that START's centre
// is (320, 55) and the rows' arrows lie at x 160 and 480), its background blue.
// No game backgrounds: a test that needs them adds its own.
void WriteMenuPictures(const std::filesystem::path& data);
