// The headless backend's pictures and shots, and the PNG files behind them.
#include "backends/headless/headless.h"
#include "host/backend.h"
#include "host/png.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A small picture whose every byte tells where it is.
host::Picture Pattern(int width, int height, uint8_t seed) {
  // The byte at index i is i * 7 + seed, cut to 8 bits. Since 7 is odd, 256 bytes in a row are all
  // different, so a shifted or swapped pixel shows up in a comparison. Pattern(4, 2, 1) starts 1,
  // 8, 15, 22, and its alpha bytes vary like the others.
  host::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < picture.rgba.size(); ++i) {
    picture.rgba[i] = static_cast<uint8_t>(i * 7 + seed);
  }
  return picture;
}

// The process id in the folder's name keeps test processes that run side by side apart, and the
// wipe on both ends gives each test an empty folder.
class Headless : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("headless_test_" + std::to_string(::getpid()));
    // Removing a folder that is not there is no error, so this also clears what a killed run with
    // the same process id left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Headless, KeepsTheLastPictureOrAllAndHandsEachToTheSink) {
  host::HeadlessBackend backend;
  EXPECT_EQ(backend.LastPicture().width, 0);
  std::vector<uint64_t> sunk;
  // The sink compares inside the call, with the frame number as the seed, so a picture handed over
  // with the wrong frame fails here.
  backend.OnPresent([&](uint64_t frame, const host::Picture& picture) {
    sunk.push_back(frame);
    EXPECT_EQ(picture.rgba, Pattern(4, 2, static_cast<uint8_t>(frame)).rgba);
  });
  // The temporary picture dies at the end of this statement, so the later checks of LastPicture
  // rely on the backend having its own copy of the pixels.
  backend.Present(Pattern(4, 2, 0).rgba.data(), 4, 2, 0);
  // Switched on only after frame 0, so that frame counts as presented but is not kept: three
  // presented, two kept, and the first of those has seed 1.
  backend.KeepAllPictures(true);
  backend.Present(Pattern(4, 2, 1).rgba.data(), 4, 2, 1);
  backend.Present(Pattern(4, 2, 2).rgba.data(), 4, 2, 2);
  EXPECT_EQ(backend.PicturesPresented(), 3u);
  EXPECT_EQ(backend.LastPicture().rgba, Pattern(4, 2, 2).rgba);
  ASSERT_EQ(backend.AllPictures().size(), 2u);
  EXPECT_EQ(backend.AllPictures()[0].rgba, Pattern(4, 2, 1).rgba);
  EXPECT_EQ(sunk, (std::vector<uint64_t>{0, 1, 2}));
}

TEST_F(Headless, ShotsSaveThePictureOfTheirFrameIntoTheScreenshotFolder) {
  host::HeadlessBackend backend;
  // Frame 1 has two shots, frame 2 none, and the shot of frame 3 names a folder that is made as a
  // plain file below.
  const auto parsed = host::ParseScript("1 shot one.png\n1 shot sub/also.png\n3 shot plain.txt/x.png\n");
  ASSERT_TRUE(parsed.IsValid()) << parsed.error;
  backend.SetScript(parsed.script);
  backend.SetScreenshotDir((dir / "shots").string());
  fs::create_directories(dir / "shots");
  std::FILE* plain =
      std::fopen((dir / "shots" / "plain.txt").string().c_str(), "wb"); // a file where a folder should be
  ASSERT_NE(plain, nullptr);
  std::fclose(plain);
  // Each frame's seed is its number, so the content of one.png proves which frame was saved.
  for (uint64_t frame = 0; frame < 4; ++frame) {
    backend.Present(Pattern(8, 4, static_cast<uint8_t>(frame)).rgba.data(), 8, 4, frame);
  }
  host::Picture one;
  ASSERT_TRUE(host::ReadPng((dir / "shots" / "one.png").string(), one));
  EXPECT_EQ(one.width, 8);
  EXPECT_EQ(one.height, 4);
  host::Picture expected = Pattern(8, 4, 1);
  // Alpha is every fourth byte from index 3. The first one is 3 * 7 + 1 = 22 in the pattern and
  // must read back as 255.
  for (size_t i = 3; i < expected.rgba.size(); i += 4) {
    expected.rgba[i] = 255; // screenshots are opaque RGB
  }
  EXPECT_EQ(one.rgba, expected.rgba);
  // The test made only "shots", so the folder "sub" has to come from the backend.
  EXPECT_TRUE(fs::exists(dir / "shots" / "sub" / "also.png"));
  EXPECT_EQ(backend.ShotsSaved().size(), 2u);
  // A shot that cannot be written is reported and the run goes on.
  EXPECT_EQ(backend.ShotsFailed(), std::vector<std::string>{(dir / "shots" / "plain.txt" / "x.png").string()});
}

TEST_F(Headless, StepsDownAsTheActiveBackendWhenItDies) {
  host::Backend* const before = host::ActiveBackend();
  {
    // The inner scope ends the backend's life before the check below, so its destructor is what
    // must take it out of the active place.
    host::HeadlessBackend backend;
    host::SetBackend(&backend);
    EXPECT_EQ(host::ActiveBackend(), &backend);
  }
  EXPECT_EQ(host::ActiveBackend(), before) << "back to the null backend";
  host::ActiveBackend()->Rumble(0, true); // safe to call
}

TEST_F(Headless, PngFilesKeepEveryPixelWithOrWithoutAlpha) {
  const host::Picture picture = Pattern(5, 3, 9);
  const std::string path = (dir / "p.png").string();
  // The third argument keeps the alpha channel, so the pattern's varying alpha must survive the
  // round trip.
  ASSERT_TRUE(host::WritePng(path, picture, true));
  host::Picture back;
  ASSERT_TRUE(host::ReadPng(path, back));
  EXPECT_EQ(back.rgba, picture.rgba);

  host::Picture malformed = picture;
  // A 5 x 3 picture needs 60 bytes. With 59 the size no longer matches width and height, and the
  // write must be refused.
  malformed.rgba.pop_back();
  EXPECT_FALSE(host::WritePng(path, malformed));
  // Unlike the backend's shots, WritePng itself does not make a missing folder.
  EXPECT_FALSE(host::WritePng((dir / "none" / "p.png").string(), picture));
  EXPECT_FALSE(host::ReadPng((dir / "missing.png").string(), back));
  std::FILE* junk = std::fopen((dir / "junk.png").string().c_str(), "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a picture", junk);
  std::fclose(junk);
  EXPECT_FALSE(host::ReadPng((dir / "junk.png").string(), back));
  // This still compares with the picture read from p.png, after both failed reads were given the
  // same object.
  EXPECT_EQ(back.rgba, picture.rgba) << "a failed read leaves the picture alone";
}

// A screenshot's name is the player's: whatever stands there that is not a file
// makes the shot fail at once, and never blocks the game (a FIFO with no reader
// would, were it opened for writing as a file is).
TEST_F(Headless, PngWritesRefuseWhatIsNotAFileWithoutWaiting) {
  const host::Picture picture = Pattern(4, 4, 1);
  const fs::path fifo = dir / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string why;
  EXPECT_FALSE(host::WritePng(fifo.string(), picture, false, &why)) << "a FIFO nobody reads";
  EXPECT_EQ(why, "a named pipe stands there");

  // Opening the read end with O_NONBLOCK returns at once without a writer. With a reader there,
  // opening for writing would succeed, so this refusal has to come from the kind of file found.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(host::WritePng(fifo.string(), picture, false, &why)) << "a FIFO with a reader";
  EXPECT_EQ(why, "something other than a file stands there");
  char byte = 0;
  // A read gives 0 when no writer has the FIFO open and -1 when one does but sent nothing. Only a
  // byte that arrived gives 1.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was sent down the FIFO";
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo)) << "what stood there is left alone";

  // Each failure says why, for the player's message.
  fs::create_directories(dir / "folder.png");
  // The temporary stream closes at the end of the statement, so the file is complete before a path
  // goes through it.
  std::ofstream(dir / "plain") << "a file";
  const struct {
    std::string path;
    std::string why;
  } refused[] = {
      {(dir / "folder.png").string(), "Is a directory"},
      {"/dev/null", "something other than a file stands there"},
      {(dir / "plain" / "x.png").string(), "Not a directory"},
      {(dir / "none" / "x.png").string(), "No such file or directory"},
  };
  for (const auto& r : refused) {
    // Cleared so that the reason of the case before cannot pass for this one.
    why.clear();
    EXPECT_FALSE(host::WritePng(r.path, picture, false, &why)) << r.path;
    EXPECT_EQ(why, r.why) << r.path;
  }
  EXPECT_FALSE(host::WritePng(dir / "empty.png", host::Picture{}, false, &why));
  EXPECT_EQ(why, "there is no picture");

  // A longer file at the name is replaced whole, not left with a tail.
  const fs::path file = dir / "file.png";
  // The old file is 100000 bytes and the 4 x 4 picture only 64 bytes of pixels. The size check
  // below matters because a PNG reader may stop at the end of the image and not notice a tail.
  std::ofstream(file) << std::string(100000, 'x');
  ASSERT_TRUE(host::WritePng(file.string(), picture));
  host::Picture back;
  ASSERT_TRUE(host::ReadPng(file.string(), back));
  EXPECT_EQ(back.rgba.size(), picture.rgba.size());
  EXPECT_LT(fs::file_size(file), 1000U);
}

} // namespace
