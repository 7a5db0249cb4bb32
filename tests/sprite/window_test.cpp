// The game window's double buffering and first-frame unblanking, its once-only
// set-up, and the texture-binding memory of images. The console calls of
// interest are observed through link-time wrappers that record and pass on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures.h"
#include "gamewindow.h"
#include "host/backend.h"
#include "sprite.h"

namespace {

// What the wrappers saw, in order.
struct Calls {
  // Kept in call order, so the vectors can be compared entry by entry with displayCopies: a flush
  // has to show the same buffer it has just copied into.
  std::vector<void*> nextFramebuffers;
  std::vector<void*> displayCopies;
  std::vector<bool> blackSwitches;
  int texObjInits = 0;
  int nearestFilterInits = 0;
  void Clear() { *this = Calls{}; }
};
// Global because the wrappers are free functions with no fixture to reach. It outlives a single
// test, so the fixtures clear it before the test body runs.
Calls calls;

} // namespace

// The console functions have C++ names; the wrappers bind to their link names.
#define LINK_NAME(name) __asm__(name)
// These names follow the linker's --wrap option: calls to a wrapped symbol go to __wrap_ plus its
// name, and __real_ plus its name reaches the original. The rest is the mangled C++ name, where 24
// is the length of the function name and Pv stands for a void* parameter. A changed signature
// therefore needs a changed string here and in the matching wrapper declaration.
void RealSetNextFramebuffer(void* fb) LINK_NAME("__real__Z24VIDEO_SetNextFramebufferPv");
void RealSetBlack(bool black) LINK_NAME("__real__Z14VIDEO_SetBlackb");
void RealCopyDisp(void* dest, u8 clear) LINK_NAME("__real__Z11GX_CopyDispPvh");
void RealInitTexObj(GXTexObj* obj, void* img_ptr, u16 wd, u16 ht, u8 fmt, u8 wrap_s, u8 wrap_t, u8 mipmap)
    LINK_NAME("__real__Z13GX_InitTexObjP8GXTexObjPvtthhhh");
void RealInitTexObjLOD(GXTexObj* obj, u8 minfilt, u8 magfilt, f32 minlod, f32 maxlod, f32 lodbias, u8 biasclamp,
                       u8 edgelod, u8 maxaniso) LINK_NAME("__real__Z16GX_InitTexObjLODP8GXTexObjhhfffhhh");

void WrapSetNextFramebuffer(void* fb) LINK_NAME("__wrap__Z24VIDEO_SetNextFramebufferPv");
void WrapSetBlack(bool black) LINK_NAME("__wrap__Z14VIDEO_SetBlackb");
void WrapCopyDisp(void* dest, u8 clear) LINK_NAME("__wrap__Z11GX_CopyDispPvh");
void WrapInitTexObj(GXTexObj* obj, void* img_ptr, u16 wd, u16 ht, u8 fmt, u8 wrap_s, u8 wrap_t, u8 mipmap)
    LINK_NAME("__wrap__Z13GX_InitTexObjP8GXTexObjPvtthhhh");
void WrapInitTexObjLOD(GXTexObj* obj, u8 minfilt, u8 magfilt, f32 minlod, f32 maxlod, f32 lodbias, u8 biasclamp,
                       u8 edgelod, u8 maxaniso) LINK_NAME("__wrap__Z16GX_InitTexObjLODP8GXTexObjhhfffhhh");

void WrapSetNextFramebuffer(void* fb) {
  calls.nextFramebuffers.push_back(fb);
  RealSetNextFramebuffer(fb);
}
void WrapSetBlack(bool black) {
  calls.blackSwitches.push_back(black);
  RealSetBlack(black);
}
void WrapCopyDisp(void* dest, u8 clear) {
  calls.displayCopies.push_back(dest);
  RealCopyDisp(dest, clear);
}
void WrapInitTexObj(GXTexObj* obj, void* img_ptr, u16 wd, u16 ht, u8 fmt, u8 wrap_s, u8 wrap_t, u8 mipmap) {
  ++calls.texObjInits;
  RealInitTexObj(obj, img_ptr, wd, ht, fmt, wrap_s, wrap_t, mipmap);
}
void WrapInitTexObjLOD(GXTexObj* obj, u8 minfilt, u8 magfilt, f32 minlod, f32 maxlod, f32 lodbias, u8 biasclamp,
                       u8 edgelod, u8 maxaniso) {
  // Both filters must be GX_NEAR to count, so a bilinear set-up passes through without changing
  // the total.
  if (minfilt == GX_NEAR && magfilt == GX_NEAR) {
    ++calls.nearestFilterInits;
  }
  RealInitTexObjLOD(obj, minfilt, magfilt, minlod, maxlod, lodbias, biasclamp, edgelod, maxaniso);
}

namespace {

using fixtures::Rgba;
using fixtures::TestImage;

// Keeps the first pixel of every presented picture.
class RecordingBackend : public host::Backend {
public:
  void PollInput(uint64_t) override {}
  void Present(const uint8_t* rgba, int width, int height, uint64_t frame) override {
    // The pointer is kept for comparing addresses. The pixel is copied on the next line because
    // the two framebuffers are used in turn and later frames overwrite it.
    shown.push_back(rgba);
    firstPixels.push_back(Rgba{rgba[0], rgba[1], rgba[2], rgba[3]});
    frames.push_back(frame);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
  }
  std::vector<const uint8_t*> shown;
  std::vector<Rgba> firstPixels;
  std::vector<uint64_t> frames;
};

class GameWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    host::SetBackend(&backend);
    calls.Clear();
  }
  void TearDown() override {
    // Stopping is also fine for tests that never started video or have already stopped it.
    // IsInitialized is asked of the class, not of this object, so video left running could show up
    // in the next test.
    window.StopVideo();
    // The backend is a member of the fixture and dies with it, so the host must not keep its
    // address.
    host::SetBackend(nullptr);
  }
  RecordingBackend backend;
  wsp::GameWindow window;
};

TEST_F(GameWindowTest, StopBeforeInitDoesNothing) {
  window.StopVideo();
  window.Flush();
  EXPECT_FALSE(wsp::GameWindow::IsInitialized());
  EXPECT_TRUE(calls.displayCopies.empty());
  EXPECT_TRUE(backend.shown.empty());
}

TEST_F(GameWindowTest, InitShowsFramebufferZeroAndOnlyOnce) {
  window.InitVideo();
  ASSERT_TRUE(wsp::GameWindow::IsInitialized());
  EXPECT_EQ(wsp::GameWindow::GetWidth(), 640u);
  EXPECT_EQ(wsp::GameWindow::GetHeight(), 480u);
  ASSERT_EQ(calls.nextFramebuffers.size(), 1u);
  ASSERT_EQ(calls.displayCopies.size(), 1u);
  // Without this check, two null pointers would satisfy the comparison below.
  EXPECT_NE(calls.nextFramebuffers[0], nullptr);
  EXPECT_EQ(calls.displayCopies[0], calls.nextFramebuffers[0]);
  EXPECT_TRUE(calls.blackSwitches.empty());
  EXPECT_TRUE(backend.shown.empty()) << "the output stays black until the first finished picture";

  calls.Clear();
  window.InitVideo();
  EXPECT_TRUE(calls.nextFramebuffers.empty());
  EXPECT_TRUE(calls.displayCopies.empty());
}

TEST_F(GameWindowTest, FlushesAlternateFramebuffersAndUnblankOnce) {
  window.InitVideo();
  void* const first = calls.nextFramebuffers[0];
  // Drops the copy made by InitVideo, so that index 0 below is the first flush.
  calls.Clear();
  for (int i = 0; i < 3; ++i) {
    window.Flush();
  }
  ASSERT_EQ(calls.displayCopies.size(), 3u);
  ASSERT_EQ(calls.nextFramebuffers.size(), 3u);
  // InitVideo used the first buffer, so the three flushes must go second, first, second.
  void* const second = calls.displayCopies[0];
  EXPECT_NE(second, first) << "the first frame goes into framebuffer 1";
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(calls.displayCopies[1], first);
  EXPECT_EQ(calls.displayCopies[2], second);
  EXPECT_EQ(calls.nextFramebuffers, calls.displayCopies);
  // One entry over three flushes: the first turns black off and the later ones leave it alone.
  EXPECT_EQ(calls.blackSwitches, std::vector<bool>{false});
  ASSERT_EQ(backend.shown.size(), 3u);
  EXPECT_EQ(backend.shown[0], static_cast<const uint8_t*>(second));
  EXPECT_EQ(backend.shown[1], static_cast<const uint8_t*>(first));
  // Frame numbers are compared with the first one seen, so the test does not depend on where the
  // count starts.
  EXPECT_EQ(backend.frames[1], backend.frames[0] + 1);
  EXPECT_EQ(backend.frames[2], backend.frames[0] + 2);
}

TEST_F(GameWindowTest, EachFramePresentsWhatWasDrawnForIt) {
  window.InitVideo();
  TestImage red;
  TestImage blue;
  ASSERT_TRUE(red._InitializeImage(640, 480));
  ASSERT_TRUE(blue._InitializeImage(640, 480));
  red.PaintAll([](uint32_t, uint32_t) { return Rgba{255, 0, 0, 255}; });
  blue.PaintAll([](uint32_t, uint32_t) { return Rgba{0, 0, 255, 255}; });
  wsp::Sprite sprite;
  sprite.SetImage(&red, 0, 0);
  // The drawing area starts at y = -37, so this puts the sprite on row 0, where the backend
  // samples its pixel. The 480 units of height cover about 480 * 480 / 547 = 421 of the 480 rows,
  // which is enough here.
  sprite.SetPosition(0.0f, -37.0f); // covers the top rows
  sprite.Draw(0.0f, 0.0f);
  window.Flush();
  sprite.SetImage(&blue, 0, 0);
  sprite.Draw(0.0f, 0.0f);
  window.Flush();
  window.Flush(); // nothing drawn: the clear colour
  ASSERT_EQ(backend.firstPixels.size(), 3u);
  EXPECT_EQ(backend.firstPixels[0], (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(backend.firstPixels[1], (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(backend.firstPixels[2], (Rgba{0, 0, 0, 255}));
}

TEST_F(GameWindowTest, StopFreesAndFlushAfterwardsDoesNothing) {
  window.InitVideo();
  window.StopVideo();
  EXPECT_FALSE(wsp::GameWindow::IsInitialized());
  // InitVideo has recorded a display copy of its own, which would hide whether the flush below
  // makes one.
  calls.Clear();
  window.Flush();
  EXPECT_TRUE(calls.displayCopies.empty());
  window.InitVideo(); // video can come up again
  EXPECT_TRUE(wsp::GameWindow::IsInitialized());
}

class TextureBindingTest : public GameWindowTest {
protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    window.InitVideo();
    ASSERT_TRUE(first._InitializeImage(8, 8));
    ASSERT_TRUE(second._InitializeImage(8, 8));
    // Cleared after video and images are set up, so the tests count from zero whatever the set-up
    // called.
    calls.Clear();
  }
  TestImage first;
  TestImage second;
};

TEST_F(TextureBindingTest, RebindsOnlyWhenImageOrFilterChanges) {
  struct Step {
    TestImage* image;
    bool isBilinear;
    int texObjInits;    // total after the step
    int nearestFilters; // total after the step
  };
  // The totals run on from row to row, so the order matters. Going back to the first image costs a
  // fourth set-up although it was bound before: just the latest image and filter are remembered,
  // not one binding per image. The last row changes the filter alone, which raises the set-ups to
  // 5 and leaves the nearest count at 3.
  const Step steps[] = {{&first, true, 1, 0},   {&first, true, 1, 0},  {&first, false, 2, 1}, {&first, false, 2, 1},
                        {&second, false, 3, 2}, {&first, false, 4, 3}, {&first, true, 5, 3}};
  for (const Step& step : steps) {
    step.image->BindTexture(step.isBilinear);
    EXPECT_EQ(calls.texObjInits, step.texObjInits);
    EXPECT_EQ(calls.nearestFilterInits, step.nearestFilters);
  }
}

TEST_F(TextureBindingTest, EmptyImageBindsNothing) {
  TestImage empty;
  empty.BindTexture(true);
  EXPECT_EQ(calls.texObjInits, 0);
}

TEST_F(TextureBindingTest, ReplacedPictureIsBoundAgain) {
  first.BindTexture(true);
  // The object and the filter are the same before and after, so destroying or initializing must
  // forget the binding; otherwise the second bind would be skipped.
  first.DestroyImage();
  ASSERT_TRUE(first._InitializeImage(16, 16));
  first.BindTexture(true);
  EXPECT_EQ(calls.texObjInits, 2) << "a stale memory would leave the texture pointing at freed pixels";
}

TEST_F(TextureBindingTest, SpritesSharingAnImageBindOnce) {
  wsp::Sprite a;
  wsp::Sprite b;
  a.SetImage(&first, 0, 0);
  b.SetImage(&first, 0, 0);
  a.Draw(0.0f, 0.0f);
  b.Draw(10.0f, 0.0f);
  // The memory goes by image, not by sprite, so the second sprite reuses the binding of the first.
  EXPECT_EQ(calls.texObjInits, 1);
  // Same image, but the nearest filter is now wanted, which forces one more set-up.
  b.SetTransform(wsp::TRANS_BILINEAR_OFF);
  b.Draw(0.0f, 0.0f);
  EXPECT_EQ(calls.texObjInits, 2);
  EXPECT_EQ(calls.nearestFilterInits, 1);
}

} // namespace
