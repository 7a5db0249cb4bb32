// A stand-in game for testing the host entry: brought up the way the real game
// is (card, remotes, seed, video), it paints each frame a grey level equal to its
// frame number, reports B presses with their frame and the pointer, writes a file
// on the card at each B, restarts at HOME (as the home menu's Reset does) and ends
// at PLUS. At its start it says how many descriptors it has open, so that a
// restart that leaks one shows. Console headers only, as a game (and fcntl to count).
#include <fat.h>
#include <gccore.h>
#include <wiiuse/wpad.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>

int PlinkhavenMain(int argc, char** argv) {
  fatInitDefault();
  WPAD_Init();
  WPAD_SetDataFormat(0, WPAD_FMT_BTNS_ACC_IR);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  std::printf("args %d rand %d\n", argc, std::rand());
  int descriptors = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    descriptors += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  }
  std::printf("descriptors %d\n", descriptors);

  VIDEO_Init();
  GXRModeObj* mode = VIDEO_GetPreferredMode(nullptr);
  VIDEO_Configure(mode);
  auto* framebuffer = static_cast<u8*>(SYS_AllocateFramebuffer(mode));
  if (framebuffer == nullptr) {
    std::exit(0);
  }
  VIDEO_SetNextFramebuffer(framebuffer);
  VIDEO_SetBlack(false);
  VIDEO_Flush();
  for (int frame = 0;; ++frame) {
    WPAD_ScanPads();
    const u32 down = WPAD_ButtonsDown(0);
    if ((down & WPAD_BUTTON_B) != 0) {
      ir_t ir{};
      WPAD_IR(0, &ir);
      std::printf("B at frame %d pointer %g %g\n", frame, static_cast<double>(ir.sx - 200),
                  static_cast<double>(ir.sy - 250));
      if (FILE* file = std::fopen("sd:/apps/Plinkhaven/data/shots.txt", "ab")) {
        std::fprintf(file, "%d\n", frame);
        std::fclose(file);
      }
    }
    if ((down & WPAD_BUTTON_HOME) != 0) {
      std::printf("HOME at frame %d\n", frame);
      SYS_ResetSystem(SYS_RESTART, 0, 0);
    }
    if ((down & WPAD_BUTTON_PLUS) != 0) {
      std::printf("PLUS at frame %d\n", frame);
      return 0;
    }
    std::memset(framebuffer, frame & 0xff, static_cast<size_t>(mode->fbWidth) * mode->xfbHeight * 4);
    VIDEO_SetNextFramebuffer(framebuffer);
    VIDEO_Flush();
    VIDEO_WaitVSync();
  }
}
