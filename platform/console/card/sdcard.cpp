// The SD card: a folder of the host stands in for it. After fatInitDefault the
// game's fopen, rename and remove (reached through the linker's --wrap) on
// "sd:/..." and on absolute paths without a device land inside that folder;
// reads of a missing file under the game's data folder fall back to the
// pictures shipped with the program (with no card at all, too); writes only ever
// touch the card folder.
//
// A path is resolved by its text: "." and ".." are folded, and a path whose ".."
// would climb above the card's root is refused (EACCES). Reads and writes alike
// reach a file's folder one name at a time from the card's root and never
// through a link: a folder that is a symbolic link (it may lead anywhere, and
// be changed to lead elsewhere at any moment) is neither read nor written, and
// one line on stderr says so. A file that is a link is read through, as the host
// does, and a save replaces the link itself, never what it leads to.
//
// What a PC needs that the console's card never did, because other programs and
// a second copy of the game share the folder:
// - Only regular files are opened, and opening never blocks: anything else at a
//   name (a FIFO, a device, a folder) reads as missing and cannot be written.
// - An open for writing from scratch ("w...") writes a fresh side file, created
//   exclusively beside the target; its fclose syncs it, renames it over the
//   target and syncs the folder. From that open to that fclose the card lock is
//   held (flock on the target's folder itself: no lock file that another user,
//   or root, could own, and nothing left behind), so a copy of the game that
//   opens for writing, reads the file back, merges and writes, never loses what
//   another copy filed. A failed write, a failed sync or a failed rename leaves
//   the old file as it was. Side files left by a crash are removed once old. The
//   new file keeps the old one's permissions (and owner, where that may be
//   given), and a file nobody may write (no write permission at all) is the
//   player's wish: it is not replaced, and one line says so.
// - A file that exists but cannot be read is never written over during the run;
//   one line on stderr says so. So does one line for each file a save failed.
// Relative paths and other devices' paths are left alone; "sd:" paths before the
// card is mounted fail (ENODEV) as they would with no card in the slot.
#include "host/card.h"

#include "host/real_stdio.h"

#include <fat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
FILE* __wrap_fopen(const char* path, const char* mode);
int __wrap_rename(const char* from, const char* to);
int __wrap_remove(const char* path);
}

namespace {

constexpr std::string_view kDevice = "sd:";
// Where the game keeps its pictures on the card, relative to the card's root.
constexpr std::string_view kDataFolder = "apps/Plinkhaven/data/";
// A side file is "<target>.save-" and six letters or digits.
constexpr std::string_view kSideTag = ".save-";
constexpr size_t kSideLetters = 6;
// A save takes milliseconds; a side file this old was left by a crash.
constexpr std::chrono::seconds kLeftoverAge{600};
// How long a save waits for other copies of the game to finish theirs. A save
// holds the lock across two fsyncs; where each fsync takes a second (a slow SD
// card, or one busy with other writes), a save holds it about two seconds, so
// this lets a dozen copies save at once before one gives up waiting.
constexpr std::chrono::milliseconds kLockWait{30000};
constexpr std::chrono::milliseconds kLockFirstPoll{2};
constexpr std::chrono::milliseconds kLockLongestPoll{100};

// A card lock this program holds: one flock on a folder, shared by its saves there.
struct HeldLock {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;
  int users = 0;
};

struct Card {
  std::string folder;
  std::string shipped;
  bool isMounted = false;
  std::optional<uint64_t> failWritesAfter;
  // Card files seen to exist but not to be readable: never written over.
  std::set<std::string> unreadable;
  // Card files whose save failed and was reported.
  std::set<std::string> failedSaves;
  uint64_t changes = 0;
  host::CardSharing sharing;
  std::vector<HeldLock> locks;
  // Card folders that are links, already reported.
  std::set<std::string> linkedFolders;
  bool isLockTroubleNoted = false;
  std::chrono::milliseconds lockWait = kLockWait;
  // A lock given up on once is likely still held (a copy stopped mid-save): later
  // saves of the run wait a tenth as long, so the game does not stall at each.
  bool hasGivenUpWaiting = false;
};

Card card;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path inside the card ("apps/x/y", no leading slash) or nothing when ".."
// would leave the card.
std::optional<std::string> FoldInsideCard(std::string_view path) {
  std::vector<std::string_view> folders;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") {
      continue;
    }
    if (name == "..") {
      if (folders.empty()) {
        return std::nullopt;
      }
      folders.pop_back();
      continue;
    }
    folders.push_back(name);
  }
  std::string folded;
  for (const std::string_view name : folders) {
    if (!folded.empty()) {
      folded += '/';
    }
    folded += name;
  }
  return folded;
}

// The shipped copy of a data-folder file, if the program has one.
std::optional<std::string> ShippedCopy(const std::string& inside) {
  if (card.shipped.empty() || !inside.starts_with(kDataFolder)) {
    return std::nullopt;
  }
  std::string shipped = card.shipped + "/" + inside.substr(kDataFolder.size());
  return IsRegularFile(shipped) ? std::optional<std::string>(std::move(shipped)) : std::nullopt;
}

bool IsRegularOnCard(const std::string& inside);

enum class Where { AsGiven, OnCard, Shipped, NoCard, Refused };

struct Resolved {
  Where where = Where::AsGiven;
  std::string path;
  std::string inside; // on the card: the path below its root
};

// `path` is not null.
Resolved Resolve(const char* path, bool isForWriting) {
  std::string_view text = path;
  const bool hasDevice = text.substr(0, kDevice.size()) == kDevice;
  if (hasDevice) {
    text.remove_prefix(kDevice.size());
  } else if (text.empty() || text.front() != '/') {
    return {Where::AsGiven, path, {}}; // relative, or another device
  }
  const std::optional<std::string> inside = FoldInsideCard(text);
  if (!card.isMounted) {
    // No card folder: the shipped pictures still show, and nothing is kept.
    if (inside && !isForWriting) {
      if (std::optional<std::string> shipped = ShippedCopy(*inside)) {
        return {Where::Shipped, std::move(*shipped), {}};
      }
    }
    return hasDevice ? Resolved{Where::NoCard, {}, {}} : Resolved{Where::AsGiven, path, {}};
  }
  if (!inside) {
    return {Where::Refused, {}, {}};
  }
  std::string onCard = card.folder + "/" + *inside;
  if (!isForWriting && !IsRegularOnCard(*inside)) {
    if (std::optional<std::string> shipped = ShippedCopy(*inside)) {
      return {Where::Shipped, std::move(*shipped), {}};
    }
  }
  return {Where::OnCard, std::move(onCard), *inside};
}

// Sets errno for a path that may not be opened; true when it may.
bool IsUsable(const Resolved& resolved) {
  switch (resolved.where) {
  case Where::NoCard:
    errno = ENODEV;
    return false;
  case Where::Refused:
    errno = EACCES;
    return false;
  default:
    return true;
  }
}

bool IsWriteMode(const char* mode) {
  return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr;
}

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// Opens `path` (relative to the descriptor `folder`, or AT_FDCWD) only if it is a regular file, without blocking on a
// FIFO or a device at that name; the descriptor is blocking again when returned. -1 with errno set otherwise (EISDIR
// for a folder, ENXIO for anything else).
int OpenRegularAt(int folder, const std::string& path, int flags, mode_t permissions = 0666) {
  const int fd = openat(folder, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, permissions);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool isFolder = S_ISDIR(info.st_mode);
    close(fd);
    errno = isFolder ? EISDIR : ENXIO;
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

// Remembers that a card file exists but cannot be read, and says so once.
void NoteUnreadable(const std::string& path, int error) {
  if (card.unreadable.insert(path).second) {
    std::fprintf(stderr, "plinkhaven: cannot read %s (%s); it is left as it is and nothing is saved over it\n",
                 path.c_str(), std::strerror(error));
  }
}

// Says once for each file that saving it failed; the old file stays as it was.
void NoteFailedSave(const std::string& target, int error) {
  if (card.unreadable.contains(target) || !card.failedSaves.insert(target).second) {
    return;
  }
  if (error == ENOENT) {
    // No folder, so no file to keep either: nothing of this run is kept.
    std::fprintf(stderr, "plinkhaven: cannot save %s (its folder does not exist); make the folder to keep it\n",
                 target.c_str());
    return;
  }
  // ELOOP here is always a folder that is a link, already named on its own line;
  // ENXIO a FIFO or a device where the file should be.
  const char* why = error == ELOOP   ? "a folder on its way is a symbolic link"
                    : error == ENXIO ? "it is not a regular file"
                                     : std::strerror(error);
  std::fprintf(stderr, "plinkhaven: cannot save %s (%s); the card keeps the file it had\n", target.c_str(), why);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Says once for each card folder that is a symbolic link that nothing is read or saved through it.
void NoteLinkedFolder(const std::string& path) {
  if (card.linkedFolders.insert(path).second) {
    std::fprintf(stderr,
                 "plinkhaven: %s is a symbolic link; the game reads and saves only through real folders on the card, "
                 "so nothing in it is used (make it a folder)\n",
                 path.c_str());
  }
}

// The folder of the card path `inside`, reached from the card's root one name at
// a time without following a link: a descriptor, or -1 with errno (ELOOP where a
// link stands for a folder, said once on stderr; ENOTDIR where a file does). The
// root itself is the player's choice and may be a link.
int OpenCardFolderOf(const std::string& inside) {
  int folder = open(card.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string_view rest = inside;
  std::string walked = card.folder;
  for (size_t slash = rest.find('/'); folder >= 0 && slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    walked += "/" + name;
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int error = errno;
      struct stat info {};
      if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        NoteLinkedFolder(walked);
        errno = ELOOP;
      } else {
        errno = error;
      }
    }
    CloseKeepingErrno(folder);
    folder = next;
  }
  return folder;
}

// Whether the card path `inside` is a regular file (or a link to one) in a folder reached without links.
bool IsRegularOnCard(const std::string& inside) {
  const int folder = OpenCardFolderOf(inside);
  if (folder < 0) {
    return false;
  }
  struct stat info {};
  const bool isRegular = fstatat(folder, NameOf(inside).c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
  close(folder);
  return isRegular;
}

std::string RandomLetters(size_t count) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> noise(count);
  if (getrandom(noise.data(), noise.size(), GRND_NONBLOCK) != static_cast<ssize_t>(noise.size())) {
    // Only uniqueness matters, and O_EXCL guarantees it: any varying source will do.
    static uint64_t counter = 0;
    uint64_t mix = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
                   static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ ++counter;
    for (unsigned char& byte : noise) {
      byte = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      mix ^= mix >> 29;
    }
  }
  std::string letters;
  for (const unsigned char byte : noise) {
    letters += kLetters[byte % kLetters.size()];
  }
  return letters;
}

bool IsSideFileName(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + kSideTag.size() + kSideLetters || !name.starts_with(target) ||
      name.substr(target.size(), kSideTag.size()) != kSideTag) {
    return false;
  }
  for (const char c : name.substr(target.size() + kSideTag.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// Removes side files of `target` that a crashed save of this user left long ago.
// Only plain files by that exact pattern go; anything else at such a name stays.
void RemoveOldSideFiles(int folder, const std::string& name) {
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (dir == nullptr) {
    if (listed >= 0) {
      close(listed);
    }
    return;
  }
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsSideFileName(entry->d_name, name)) {
      continue;
    }
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == geteuid() && now - info.st_mtime > kLeftoverAge.count()) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Says once a run that saves go on without the card lock, and why.
void NoteLockTrouble(const std::string& folder, const std::string& why) {
  if (!card.isLockTroubleNoted) {
    card.isLockTroubleNoted = true;
    std::fprintf(stderr,
                 "plinkhaven: %s; saving without the card lock, so a result that another copy of the game saves at "
                 "the same moment in %s may be lost\n",
                 why.c_str(), folder.c_str());
  }
}

// Takes the card lock of `folder` (the folder of `target`), waiting for other
// copies of the game. True when it is held; false, said once a run, when it
// cannot be had (the save goes on: the file is still replaced whole, only a
// merge with a copy saving at that very moment may miss).
bool LockFolder(int folder, const std::string& target, HeldLock& key) {
  const size_t slash = target.rfind('/');
  const std::string path = slash == std::string::npos ? target : target.substr(0, slash);
  struct stat info {};
  if (fstat(folder, &info) != 0) {
    NoteLockTrouble(path, std::string("cannot look at the folder (") + std::strerror(errno) + ")");
    return false;
  }
  for (HeldLock& held : card.locks) {
    if (held.device == info.st_dev && held.inode == info.st_ino) {
      // Another save of this program holds it already.
      ++held.users;
      key = held;
      return true;
    }
  }
  // A descriptor of its own, so the lock outlives the save's folder descriptor if it must.
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    NoteLockTrouble(path, std::string("cannot open the folder to lock it (") + std::strerror(errno) + ")");
    return false;
  }
  const std::chrono::milliseconds wait = card.hasGivenUpWaiting ? card.lockWait / 10 : card.lockWait;
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds poll = kLockFirstPoll;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      NoteLockTrouble(path, std::string("cannot lock the folder (") + std::strerror(errno) + ")");
      close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      char waited[32] = {};
      card.hasGivenUpWaiting = true;
      std::snprintf(waited, sizeof waited, "%g", std::chrono::duration<double>(wait).count());
      NoteLockTrouble(path, std::string("another program has held the card lock for over ") + waited + " s");
      close(fd);
      return false;
    }
    if (card.sharing.whileWaiting && !card.sharing.whileWaiting()) {
      NoteLockTrouble(path, "the player stopped waiting for another program's save");
      close(fd);
      return false;
    }
    std::this_thread::sleep_for(poll);
    poll = std::min(poll * 2, kLockLongestPoll);
  }
  key = {info.st_dev, info.st_ino, fd, 1};
  card.locks.push_back(key);
  return true;
}

void UnlockFolder(const HeldLock& key) {
  for (auto held = card.locks.begin(); held != card.locks.end(); ++held) {
    if (held->device == key.device && held->inode == key.inode) {
      if (--held->users == 0) {
        close(held->fd);
        card.locks.erase(held);
      }
      return;
    }
  }
}

// A file nobody may write is the player's wish to keep it as it is (root may write any file, so no access() test).
bool IsReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A card file open for writing. With a side file, the target is replaced at close.
struct CardFile {
  int fd = -1;
  std::optional<HeldLock> lock;
  bool isClaimed = false;             // the card is claimed from the other copies sharing it
  int folderFd = -1;                  // the folder of a replaced target, reached without links
  std::string side;                   // empty: written in place
  std::string target;                 // what the side file replaces
  std::optional<struct stat> old;     // the target replaced, when it was a regular file
  int writeError = 0;                 // why a write failed (the save's message says it), 0 while none has
  std::optional<uint64_t> writeLimit; // injected failure: bytes allowed in all
  uint64_t written = 0;
};

// Lets the other copies of the game save again.
void Unlock(CardFile* file) {
  if (file->isClaimed) {
    file->isClaimed = false;
    if (card.sharing.release) {
      card.sharing.release();
    }
  }
  if (file->lock) {
    UnlockFolder(*file->lock);
    file->lock.reset();
  }
  if (file->folderFd >= 0) {
    close(file->folderFd);
    file->folderFd = -1;
  }
}

ssize_t CardRead(void* cookie, char* buffer, size_t size) {
  auto* file = static_cast<CardFile*>(cookie);
  ssize_t got = 0;
  do {
    got = read(file->fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

ssize_t CardWrite(void* cookie, const char* buffer, size_t size) {
  auto* file = static_cast<CardFile*>(cookie);
  size_t allowed = size;
  if (file->writeLimit) {
    const uint64_t room = *file->writeLimit > file->written ? *file->writeLimit - file->written : 0;
    allowed = room < size ? static_cast<size_t>(room) : size;
    if (allowed < size) {
      // The card is full from here on: this file is not the one the game meant.
      file->writeError = ENOSPC;
    }
    if (allowed == 0 && size > 0) {
      errno = ENOSPC;
      return -1;
    }
  }
  size_t put = 0;
  while (put < allowed) {
    const ssize_t n = write(file->fd, buffer + put, allowed - put);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A write that puts nothing without an error has found the disk full.
      file->writeError = n < 0 ? errno : ENOSPC;
      return put > 0 ? static_cast<ssize_t>(put) : -1;
    }
    put += static_cast<size_t>(n);
  }
  file->written += put;
  return static_cast<ssize_t>(put);
}

int CardSeek(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<CardFile*>(cookie);
  const off64_t at = lseek64(file->fd, *offset, whence);
  if (at < 0) {
    return -1;
  }
  *offset = at;
  return 0;
}

// Commits a side file over its target: synced, renamed, folder synced. 0, or -1 with errno.
int CardClose(void* cookie) {
  auto* file = static_cast<CardFile*>(cookie);
  int error = file->writeError;
  if (!file->side.empty() && error == 0 && card.unreadable.contains(file->target)) {
    // The target turned out unreadable during this save (a read open noted it): keep it.
    error = EACCES;
  }
  if (!file->side.empty() && error == 0 && file->old) {
    // The table stays the player's: same owner (where this user may give it) and permissions.
    if (fchown(file->fd, file->old->st_uid, file->old->st_gid) != 0) {
      // Only root may give a file away; the file is this user's then, as any new one.
    }
    if (fchmod(file->fd, file->old->st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) != 0) {
      error = errno;
    }
  }
  if (!file->side.empty() && error == 0 && fsync(file->fd) != 0) {
    error = errno;
  }
  if (close(file->fd) != 0 && error == 0) {
    error = errno;
  }
  if (!file->side.empty()) {
    const std::string side = NameOf(file->side);
    if (error == 0 && renameat(file->folderFd, side.c_str(), file->folderFd, NameOf(file->target).c_str()) != 0) {
      error = errno;
    }
    if (error == 0) {
      // The rename survives a power cut only once its folder is on disk.
      fsync(file->folderFd);
    } else {
      unlinkat(file->folderFd, side.c_str(), 0);
      NoteFailedSave(file->target, error);
    }
  }
  Unlock(file);
  delete file;
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

FILE* WrapCardFile(CardFile* file, const char* mode) {
  FILE* stream = fopencookie(file, mode, {CardRead, CardWrite, CardSeek, CardClose});
  if (stream == nullptr) {
    const int error = errno;
    close(file->fd);
    if (!file->side.empty()) {
      unlinkat(file->folderFd, NameOf(file->side).c_str(), 0);
    }
    Unlock(file);
    delete file;
    errno = error;
    return nullptr;
  }
  if (file->writeLimit) {
    // Unbuffered, so that fwrite's own count shows where the card failed.
    std::setvbuf(stream, nullptr, _IONBF, 0);
  }
  return stream;
}

// Whether the existing file at `target` (if any) is ours to replace; when it is
// not, errno says why and a read-only table is said once.
bool MayReplace(const std::string& target, bool exists, const struct stat& info) {
  if (exists && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    // A folder, a FIFO or a device is not ours to replace.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    NoteFailedSave(target, error);
    errno = error;
    return false;
  }
  if (exists && IsReadOnly(info)) {
    if (card.failedSaves.insert(target).second) {
      std::fprintf(stderr, "plinkhaven: %s is read-only; it is kept as it is and nothing is saved over it\n",
                   target.c_str());
    }
    errno = EACCES;
    return false;
  }
  return true;
}

// The side file beside the target, created under a fresh random name so that
// no other program's file (or link) is ever opened in its place.
bool CreateSideFile(CardFile& file, int folder, const char* mode) {
  const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries && file.fd < 0; ++attempt) {
    file.side = file.target + std::string(kSideTag) + RandomLetters(kSideLetters);
    file.fd = openat(folder, NameOf(file.side).c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd < 0 && errno != EEXIST) {
      break;
    }
  }
  return file.fd >= 0;
}

// "w" modes: a fresh side file that replaces the target at fclose, under its lock.
FILE* OpenReplacing(const Resolved& resolved, const char* mode) {
  const std::string& target = resolved.path;
  if (card.unreadable.contains(target)) {
    errno = EACCES;
    return nullptr;
  }
  const int folder = OpenCardFolderOf(resolved.inside);
  if (folder < 0) {
    const int error = errno;
    NoteFailedSave(target, error);
    errno = error;
    return nullptr;
  }
  const std::string name = NameOf(target);
  struct stat info {};
  const bool exists = fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!MayReplace(target, exists, info)) {
    const int error = errno;
    close(folder);
    errno = error;
    return nullptr;
  }
  auto* file = new CardFile;
  file->folderFd = folder;
  file->target = target;
  if (exists && S_ISREG(info.st_mode)) {
    file->old = info;
  }
  file->writeLimit = card.failWritesAfter;
  if (HeldLock key; LockFolder(folder, target, key)) {
    file->lock = key;
  }
  if (card.sharing.claim) {
    // Before the game reads the table back, so that it merges what the others saved.
    card.sharing.claim();
    file->isClaimed = true;
  }
  RemoveOldSideFiles(folder, name);
  if (!CreateSideFile(*file, folder, mode)) {
    const int error = errno;
    Unlock(file);
    delete file;
    NoteFailedSave(target, error);
    errno = error;
    return nullptr;
  }
  return WrapCardFile(file, mode);
}

// "r+" and "a" modes: written in place, never through a symbolic link.
FILE* OpenInPlace(const Resolved& resolved, const char* mode) {
  const bool isAppend = std::strchr(mode, 'a') != nullptr;
  const bool isReadToo = std::strchr(mode, '+') != nullptr;
  int flags = O_NOFOLLOW | (isReadToo ? O_RDWR : O_WRONLY);
  if (isAppend) {
    flags |= O_APPEND | O_CREAT;
  }
  const int folder = OpenCardFolderOf(resolved.inside);
  if (folder < 0) {
    return nullptr;
  }
  auto* file = new CardFile;
  file->writeLimit = card.failWritesAfter;
  file->fd = OpenRegularAt(folder, NameOf(resolved.path), flags);
  CloseKeepingErrno(folder);
  if (file->fd < 0) {
    delete file;
    return nullptr;
  }
  return WrapCardFile(file, mode);
}

// Reads: regular files only, never blocking; on the card, never through a folder that is a link.
FILE* OpenForReading(const Resolved& resolved, const char* mode) {
  int fd = -1;
  if (resolved.where == Where::OnCard) {
    const int folder = OpenCardFolderOf(resolved.inside);
    if (folder < 0) {
      return nullptr; // a missing folder, or a link said already: the file is not there to read
    }
    fd = OpenRegularAt(folder, NameOf(resolved.inside), O_RDONLY);
    CloseKeepingErrno(folder);
  } else {
    fd = OpenRegularAt(AT_FDCWD, resolved.path, O_RDONLY);
  }
  if (fd < 0) {
    if (resolved.where == Where::OnCard && errno != ENOENT && errno != ENOTDIR && errno != EISDIR && errno != ENXIO) {
      NoteUnreadable(resolved.path, errno);
    }
    return nullptr;
  }
  FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    CloseKeepingErrno(fd);
  }
  return file;
}

} // namespace

namespace host {

void SetCardFolder(const std::string& folder) {
  card.folder = folder;
  while (card.folder.size() > 1 && card.folder.back() == '/') {
    card.folder.pop_back();
  }
  card.unreadable.clear();
  card.failedSaves.clear();
  card.linkedFolders.clear();
  card.isLockTroubleNoted = false;
  card.hasGivenUpWaiting = false;
}

void SetShippedDataFolder(const std::string& shipped) {
  card.shipped = shipped;
}

const std::string& CardFolder() {
  return card.folder;
}

bool IsCardMounted() {
  return card.isMounted;
}

void UnmountCard() {
  card.isMounted = false;
  card.unreadable.clear();
  card.failedSaves.clear();
  card.linkedFolders.clear();
  card.isLockTroubleNoted = false;
  card.hasGivenUpWaiting = false;
}

void SetFailWritesAfter(uint64_t bytes) {
  card.failWritesAfter = bytes;
}

void ClearWriteFailures() {
  card.failWritesAfter.reset();
}

void SetCardLockWait(std::chrono::milliseconds wait) {
  card.lockWait = wait;
}

uint64_t CardChanges() {
  return card.changes;
}

void SetCardSharing(CardSharing sharing) {
  card.sharing = std::move(sharing);
}

// Empty when the path may not be used at all (no card, or it would leave the card).
std::string ResolvePath(const char* path, bool forWriting) {
  if (path == nullptr) {
    return {};
  }
  Resolved resolved = Resolve(path, forWriting);
  return resolved.where == Where::NoCard || resolved.where == Where::Refused ? std::string{} : resolved.path;
}

} // namespace host

// Mounts the card folder; false (and nothing mounted) when it is not a folder.
bool fatInitDefault() {
  card.isMounted = IsFolder(card.folder);
  return card.isMounted;
}

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const bool isForWriting = IsWriteMode(mode);
  const Resolved resolved = Resolve(path, isForWriting);
  if (!IsUsable(resolved)) {
    return nullptr;
  }
  switch (resolved.where) {
  case Where::OnCard:
    if (!isForWriting) {
      return OpenForReading(resolved, mode);
    }
    // Counted once the file is open: a refused open changed nothing.
    if (FILE* file = mode[0] == 'w' ? OpenReplacing(resolved, mode) : OpenInPlace(resolved, mode)) {
      ++card.changes;
      return file;
    }
    return nullptr;
  case Where::Shipped:
    return OpenForReading(resolved, mode);
  default:
    return __real_fopen(resolved.path.c_str(), mode);
  }
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const Resolved source = Resolve(from, true);
  const Resolved target = Resolve(to, true);
  if (!IsUsable(source) || !IsUsable(target)) {
    return -1;
  }
  // On the card both ends are reached without links, as every write is.
  const int sourceFolder = source.where == Where::OnCard ? OpenCardFolderOf(source.inside) : AT_FDCWD;
  const int targetFolder = target.where == Where::OnCard ? OpenCardFolderOf(target.inside) : AT_FDCWD;
  int result = -1;
  if (sourceFolder != -1 && targetFolder != -1) {
    result = renameat(sourceFolder, source.where == Where::OnCard ? NameOf(source.path).c_str() : source.path.c_str(),
                      targetFolder, target.where == Where::OnCard ? NameOf(target.path).c_str() : target.path.c_str());
  }
  for (const int folder : {sourceFolder, targetFolder}) {
    if (folder >= 0) {
      CloseKeepingErrno(folder);
    }
  }
  if (result == 0 && target.where == Where::OnCard) {
    ++card.changes;
  }
  return result;
}

extern "C" int __wrap_remove(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const Resolved resolved = Resolve(path, true);
  if (!IsUsable(resolved)) {
    return -1;
  }
  int result = -1;
  if (resolved.where != Where::OnCard) {
    result = __real_remove(resolved.path.c_str());
  } else if (const int folder = OpenCardFolderOf(resolved.inside); folder >= 0) {
    // As remove does: a file, or else an empty folder.
    const std::string name = NameOf(resolved.path);
    result = unlinkat(folder, name.c_str(), 0);
    if (result != 0 && (errno == EISDIR || errno == EPERM)) {
      result = unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    CloseKeepingErrno(folder);
  }
  if (result == 0 && resolved.where == Where::OnCard) {
    ++card.changes;
  }
  return result;
}
