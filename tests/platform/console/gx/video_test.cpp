// The host video service: the output stays black until switched on, and every
// retrace then hands the flushed framebuffer with its frame number to the backend.
#include "host/backend.h"
#include "host/video.h"
#include <gccore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// One recorded Present call. The pixel pointer is kept as handed over, not copied, so a test can
// compare it with a framebuffer's address, and it may be read only while that framebuffer is still
// allocated.
struct Shown {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  uint64_t frame = 0;
};

class RecordingBackend final : public host::Backend {
public:
  std::vector<Shown> shown;
  int retraces = 0;
  void PollInput(uint64_t) override {}
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
    shown.push_back(Shown{rgba, width, height, frame});
  }
  void WaitRetrace() override { ++retraces; }
};

class Video : public ::testing::Test {
protected:
  // The backend is registered before the video service starts. The mode must be fetched here
  // because Allocate passes it on.
  void SetUp() override {
    host::SetBackend(&backend);
    VIDEO_Init();
    mode = VIDEO_GetPreferredMode(nullptr);
  }
  // The host was given the address of a fixture member, so it must let go of it before the fixture
  // is destroyed.
  void TearDown() override { host::SetBackend(nullptr); }

  using Framebuffer = std::unique_ptr<void, decltype(&std::free)>;
  Framebuffer Allocate() { return Framebuffer(SYS_AllocateFramebuffer(mode), &std::free); }

  RecordingBackend backend;
  GXRModeObj* mode = nullptr;
};

TEST_F(Video, PreferredModeIsProgressive640By480) {
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->fbWidth, 640);
  EXPECT_EQ(mode->efbHeight, 480);
  EXPECT_EQ(mode->xfbHeight, 480);
  EXPECT_EQ(mode->viHeight, 480);
  EXPECT_EQ(mode->viTVMode & VI_NON_INTERLACE, 1u);
  EXPECT_EQ(mode->aa, 0);
}

TEST_F(Video, FramebufferIsAlignedOpaqueBlack) {
  Framebuffer fb = Allocate();
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fb.get()) % 32, 0u);
  const uint8_t* p = host::FramebufferPixels(fb.get());
  // The first, a middle and the last four-byte pixel; byte i + 3 is the alpha.
  for (std::size_t i : {std::size_t{0}, host::kFramebufferBytes / 2, host::kFramebufferBytes - 4}) {
    EXPECT_EQ(p[i], 0);
    EXPECT_EQ(p[i + 3], 255);
  }
}

TEST_F(Video, BlackOutputOnlyPacesThenEachRetracePresentsTheFlushedFramebuffer) {
  Framebuffer fb0 = Allocate();
  Framebuffer fb1 = Allocate();
  // Frame numbers are compared relative to this count, so frames presented by earlier tests in the
  // same process do not matter.
  const uint64_t start = host::FramesPresented();

  VIDEO_SetNextFramebuffer(fb0.get());
  VIDEO_Flush();
  VIDEO_WaitVSync();
  VIDEO_WaitVSync();
  EXPECT_FALSE(host::IsVideoOn());
  EXPECT_TRUE(backend.shown.empty());
  EXPECT_EQ(backend.retraces, 2);
  EXPECT_EQ(host::FramesPresented(), start);

  VIDEO_SetBlack(false);
  EXPECT_TRUE(host::IsVideoOn());
  VIDEO_WaitVSync(); // framebuffer 0 is on screen
  VIDEO_SetNextFramebuffer(fb1.get());
  VIDEO_WaitVSync(); // not flushed yet: still framebuffer 0
  VIDEO_Flush();
  // The flush alone already changes which framebuffer comes next; the backend gets it at the
  // following retrace.
  EXPECT_EQ(host::NextShownFramebuffer(), fb1.get());
  VIDEO_WaitVSync(); // now framebuffer 1

  ASSERT_EQ(backend.shown.size(), 3u);
  const void* expected[3] = {fb0.get(), fb0.get(), fb1.get()};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(backend.shown[i].pixels, expected[i]) << i;
    // A frame carries the count from before it was presented: the three frames are start, start +
    // 1 and start + 2, and the count then stands at start + 3.
    EXPECT_EQ(backend.shown[i].frame, start + i) << i;
    EXPECT_EQ(backend.shown[i].width, 640);
    EXPECT_EQ(backend.shown[i].height, 480);
  }
  // Two black retraces plus three shown ones.
  EXPECT_EQ(backend.retraces, 5);
  EXPECT_EQ(host::FramesPresented(), start + 3);

  // Black again: pacing only.
  VIDEO_SetBlack(true);
  VIDEO_WaitVSync();
  EXPECT_EQ(backend.shown.size(), 3u);
  EXPECT_EQ(backend.retraces, 6);
}

TEST_F(Video, DisplayCopyFillsTheFramebufferThatIsShown) {
  // The engine's frame: draw, copy into the framebuffer, flip to it at the retrace.
  static void* fifo = std::aligned_alloc(32, 0x100000);
  // The buffer is static, so GX still has valid memory after this test returns.
  GX_Init(fifo, 0x100000);
  GX_SetCopyClear(GXColor{10, 20, 30, 0}, 0x00FFFFFF);
  Framebuffer fb = Allocate();
  GX_CopyDisp(fb.get(), GX_TRUE); // the clear colour, as the first copy of start-up
  // GX_TRUE clears the embedded framebuffer after the copy, so this second copy is the one sure to
  // carry 10, 20, 30, whatever the first one found there.
  GX_CopyDisp(fb.get(), GX_TRUE);
  VIDEO_SetNextFramebuffer(fb.get());
  VIDEO_SetBlack(false);
  VIDEO_Flush();
  VIDEO_WaitVSync();
  ASSERT_EQ(backend.shown.size(), 1u);
  const uint8_t* p = backend.shown[0].pixels;
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 30);
  // The clear colour has alpha 0, yet the displayed pixel must be opaque.
  EXPECT_EQ(p[3], 255);
}

} // namespace
