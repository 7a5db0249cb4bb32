// Saves the high-score table again and again through the game's own code and
// the host's card, as a game ending over and over would: for a kill -9 loop and
// for copies of the game saving at once.
//
//   card_saver CARD FIRST_SLOT LAST_SLOT FROM COUNT
//
// Save k (k = 0 ... COUNT-1) puts FROM + k into slots FIRST_SLOT ... LAST_SLOT
// and saves; COUNT 0 saves until killed. Each table written holds FROM + k in
// every one of those slots, so a file with different values there is mixed.
#include "host/card.h"
#include "mainhead.h"

#include <fat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: card_saver CARD FIRST_SLOT LAST_SLOT FROM COUNT\n");
    return 2;
  }
  host::SetCardFolder(argv[1]);
  if (!fatInitDefault()) {
    std::fprintf(stderr, "card_saver: no card folder %s\n", argv[1]);
    return 2;
  }
  const int first = std::atoi(argv[2]);
  const int last = std::atoi(argv[3]);
  const long from = std::atol(argv[4]);
  const long count = std::atol(argv[5]);
  if (first < 0 || last >= kHighScoreSlots || first > last) {
    std::fprintf(stderr, "card_saver: slots must lie within 0 to %d\n", kHighScoreSlots - 1);
    return 2;
  }
  LoadHighscores();
  for (long k = 0; count == 0 || k < count; ++k) {
    for (int slot = first; slot <= last; ++slot) {
      hscores[slot] = static_cast<int>(from + k);
    }
    SaveHighscores();
  }
  return 0;
}
