// The SD card as the host keeps it: a folder standing in for the card's root,
// the shipped pictures behind it, the lock that keeps saves of several copies
// apart, and failures injected by tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace host {

// The SD card. `card` stands in for the card's root; `shipped` holds the
// pictures shipped with the program (fallback for reads of missing files).
void SetCardFolder(const std::string& card);
void SetShippedDataFolder(const std::string& shipped);
const std::string& CardFolder();
// Where a path that the game opens lands: "sd:/x" and "/x" map into the card
// once it is mounted; reads of a missing card file under the game's data folder
// fall back to the shipped copy; other paths are left alone.
std::string ResolvePath(const char* path, bool forWriting);
bool IsCardMounted();
// Back to no card: paths are left alone until the next fatInitDefault.
void UnmountCard();
// Injected write failures, for tests of what survives a full or broken card:
// every card file opened for writing after this call takes `bytes` bytes, then
// each write fails with ENOSPC (writes are unbuffered, so fwrite's count shows it).
void SetFailWritesAfter(uint64_t bytes);
void ClearWriteFailures();
// How long a save waits for the card lock that another program holds before it
// saves without it (and says so once); tests shorten it.
void SetCardLockWait(std::chrono::milliseconds wait);
// Grows at every change the game makes on the card (a file opened for writing,
// a rename, a removal), so a backend that keeps the card elsewhere as well (the
// browser's storage) knows when to copy it.
uint64_t CardChanges();
// Where other copies of the game share the card through something other than its
// folder (the browser's storage, one copy in each tab), a save claims the card
// from them before it reads the table back and releases it once the new table is
// in place: `claim` waits for the others to finish and brings their latest files
// into the folder, `release` sends this copy's out and lets the others go on.
// Both may wait. Unset (the default), only the folder's own lock is used.
//
// `whileWaiting`, where set, runs about every tenth of a second while a save waits
// for the folder's lock (another copy of the game is saving), so that a window
// keeps answering; false gives up waiting, as when the wait runs out.
struct CardSharing {
  std::function<void()> claim;
  std::function<void()> release;
  std::function<bool()> whileWaiting;
};
void SetCardSharing(CardSharing sharing);

} // namespace host
