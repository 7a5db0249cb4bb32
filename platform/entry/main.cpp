// The program's entry on the host: everything is RunHost's; the game's main is
// compiled as PlinkhavenMain and handed over from here, so the linker finds it
// from this object whatever order the libraries come in.
#include "entry/entry.h"

#include <cstdlib>

int PlinkhavenMain(int argc, char** argv);

int main(int argc, char** argv) {
  const int status = host::RunHost(argc, argv, PlinkhavenMain);
#ifdef __EMSCRIPTEN__
  // In the browser main is resumed from a pause between frames, and what it
  // returns then reaches nobody: only exit tells the page that the game ended.
  std::exit(status);
#else
  return status;
#endif
}
