// The program's entry on the host: everything is RunHost's; the game's main is
// compiled as PlinkhavenMain and handed over from here, so the linker finds it
// from this object whatever order the libraries come in.
#include "host/entry.h"

int PlinkhavenMain(int argc, char** argv);

int main(int argc, char** argv) {
  return host::RunHost(argc, argv, PlinkhavenMain);
}
