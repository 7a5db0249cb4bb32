// The browser build hands its canvas only the lines that changed since the last
// picture; a line wrongly taken as unchanged would leave a stale stripe on screen.
#include "backends/web/picture_changes.h"
#include "host/backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<uint8_t> Picture(int width = kWidth, int height = kHeight, uint8_t level = 10) {
  return std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4, level);
}

void Touch(std::vector<uint8_t>& picture, int x, int y, int channel) {
  picture[(static_cast<std::size_t>(y) * kWidth + x) * 4 + channel] ^= 1;
}

TEST(PictureChanges, TheFirstPictureChangedEverywhere) {
  host::web::PictureChanges changes;
  const auto picture = Picture();
  const host::web::ChangedLines lines = changes.Next(picture.data(), kWidth, kHeight);
  EXPECT_EQ(lines.first, 0);
  EXPECT_EQ(lines.last, kHeight - 1);
}

TEST(PictureChanges, TheSamePictureAgainChangedNothing) {
  host::web::PictureChanges changes;
  const auto picture = Picture();
  changes.Next(picture.data(), kWidth, kHeight);
  EXPECT_TRUE(changes.Next(picture.data(), kWidth, kHeight).IsEmpty());
  // Another buffer with the same pixels (the game's second framebuffer) too.
  const auto copy = Picture();
  EXPECT_TRUE(changes.Next(copy.data(), kWidth, kHeight).IsEmpty());
}

// Single bytes anywhere on a line: the vector steps, the line's last bytes, every channel.
TEST(PictureChanges, OneChangedByteMarksItsLine) {
  struct Case {
    int x, y, channel;
  };
  const Case cases[] = {{0, 0, 0},     {639, 0, 3},   {3, 1, 2},   {4, 100, 1},
                        {320, 239, 0}, {637, 240, 3}, {0, 479, 1}, {639, 479, 3}};
  for (const Case& c : cases) {
    host::web::PictureChanges changes;
    auto picture = Picture();
    changes.Next(picture.data(), kWidth, kHeight);
    Touch(picture, c.x, c.y, c.channel);
    const host::web::ChangedLines lines = changes.Next(picture.data(), kWidth, kHeight);
    EXPECT_EQ(lines.first, c.y) << c.x << "," << c.y << " channel " << c.channel;
    EXPECT_EQ(lines.last, c.y) << c.x << "," << c.y << " channel " << c.channel;
  }
}

TEST(PictureChanges, TheRangeSpansTheFirstAndLastChangedLines) {
  host::web::PictureChanges changes;
  auto picture = Picture();
  changes.Next(picture.data(), kWidth, kHeight);
  Touch(picture, 10, 30, 0);
  Touch(picture, 600, 200, 2);
  Touch(picture, 5, 90, 1);
  const host::web::ChangedLines lines = changes.Next(picture.data(), kWidth, kHeight);
  EXPECT_EQ(lines.first, 30);
  EXPECT_EQ(lines.last, 200);
}

// What counts is the last picture passed, not the first: a change and its undoing
// are both changes, and an unchanged picture after them is none.
TEST(PictureChanges, ComparesWithTheLastPicture) {
  host::web::PictureChanges changes;
  auto picture = Picture();
  changes.Next(picture.data(), kWidth, kHeight);
  Touch(picture, 1, 7, 0);
  EXPECT_EQ(changes.Next(picture.data(), kWidth, kHeight).first, 7);
  EXPECT_TRUE(changes.Next(picture.data(), kWidth, kHeight).IsEmpty());
  Touch(picture, 1, 7, 0);
  const host::web::ChangedLines undone = changes.Next(picture.data(), kWidth, kHeight);
  EXPECT_EQ(undone.first, 7);
  EXPECT_EQ(undone.last, 7);
}

TEST(PictureChanges, AnotherSizeChangedEverywhere) {
  host::web::PictureChanges changes;
  const auto picture = Picture();
  changes.Next(picture.data(), kWidth, kHeight);
  const auto small = Picture(320, 240);
  const host::web::ChangedLines lines = changes.Next(small.data(), 320, 240);
  EXPECT_EQ(lines.first, 0);
  EXPECT_EQ(lines.last, 239);
}

TEST(PictureChanges, NoPictureChangedNothing) {
  host::web::PictureChanges changes;
  EXPECT_TRUE(changes.Next(nullptr, kWidth, kHeight).IsEmpty());
  const auto picture = Picture();
  EXPECT_TRUE(changes.Next(picture.data(), 0, kHeight).IsEmpty());
}

} // namespace
