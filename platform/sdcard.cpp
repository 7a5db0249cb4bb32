// The SD card: a folder of the host stands in for it. After fatInitDefault the
// game's fopen, rename and remove (reached through the linker's --wrap) on
// "sd:/..." and on absolute paths without a device land inside that folder;
// reads of a missing file under the game's data folder fall back to the
// pictures shipped with the program (with no card at all, too); writes only ever
// touch the card folder.
//
// A path is resolved by its text: "." and ".." are folded, and a path whose ".."
// would climb above the card's root is refused (EACCES). Symbolic links inside
// the card folder are followed for reading as the host does; nothing is ever
// written through one: a write reaches its folder one name at a time from the
// card's root, never through a link, and works there by name.
//
// What a PC needs that the console's card never did, because other programs and
// a second copy of the game share the folder:
// - Only regular files are opened, and opening never blocks: anything else at a
//   name (a FIFO, a device, a folder) reads as missing and cannot be written.
// - An open for writing from scratch ("w...") writes a fresh side file, created
//   exclusively beside the target; its fclose syncs it, renames it over the
//   target and syncs the folder. From that open to that fclose the target's card
//   lock is held (flock on "<name>.lock" beside it), so a copy of the game that
//   opens for writing, reads the file back, merges and writes, never loses what
//   another copy filed. A failed write, a failed sync or a failed rename leaves
//   the old file as it was. Side files left by a crash are removed once old.
// - A file that exists but cannot be read is never written over during the run;
//   one line on stderr says so. So does one line for each file a save failed.
// Relative paths and other devices' paths are left alone; "sd:" paths before the
// card is mounted fail (ENODEV) as they would with no card in the slot.
#include "host/host.h"

#include "real_stdio.h"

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
constexpr std::string_view kLockSuffix = ".lock";
// A save takes milliseconds; a side file this old was left by a crash.
constexpr std::chrono::seconds kLeftoverAge{600};
// How long a save waits for another copy of the game to finish its own.
constexpr std::chrono::milliseconds kLockWait{3000};
constexpr std::chrono::milliseconds kLockPoll{5};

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
  if (!isForWriting && !IsRegularFile(onCard)) {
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
  if (!card.unreadable.contains(target) && card.failedSaves.insert(target).second) {
    std::fprintf(stderr, "plinkhaven: cannot save %s (%s); the card keeps the file it had\n", target.c_str(),
                 std::strerror(error));
  }
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of the card path `inside`, reached from the card's root one name at
// a time without following a link: a descriptor, or -1 with errno (ELOOP or
// ENOTDIR where a link or a file stands for a folder). The root itself is the
// player's choice and may be a link.
int OpenCardFolderOf(const std::string& inside) {
  int folder = open(card.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string_view rest = inside;
  for (size_t slash = rest.find('/'); folder >= 0 && slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
    const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    CloseKeepingErrno(folder);
    folder = next;
  }
  return folder;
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

// The card lock of `target` (in `folder`): a descriptor holding flock on "<target>.lock", or
// -1 when the lock cannot be had (no lock file possible, or another program
// holds it past the wait). A save goes on without it: the file is still
// replaced whole, only a merge with a copy saving at that very moment may miss.
int LockTarget(int folder, const std::string& target) {
  const std::string path = target + std::string(kLockSuffix);
  const int fd = OpenRegularAt(folder, NameOf(path), O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  if (fd < 0) {
    return -1;
  }
  const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= giveUp) {
      std::fprintf(stderr, "plinkhaven: %s is held by another program; saving without waiting for it\n", path.c_str());
      close(fd);
      return -1;
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  return fd;
}

// A card file open for writing. With a side file, the target is replaced at close.
struct CardFile {
  int fd = -1;
  int lockFd = -1;
  bool isClaimed = false; // the card is claimed from the other copies sharing it
  int folderFd = -1;      // the folder of a replaced target, reached without links
  std::string side;       // empty: written in place
  std::string target;     // what the side file replaces
  bool hasFailed = false;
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
  if (file->lockFd >= 0) {
    close(file->lockFd);
    file->lockFd = -1;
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
      file->hasFailed = true;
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
      file->hasFailed = true;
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
  int error = file->hasFailed ? EIO : 0;
  if (!file->side.empty() && error == 0 && card.unreadable.contains(file->target)) {
    // The target turned out unreadable during this save (a read open noted it): keep it.
    error = EACCES;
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
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) &&
      !S_ISLNK(info.st_mode)) {
    // A folder, a FIFO or a device is not ours to replace.
    close(folder);
    NoteFailedSave(target, S_ISDIR(info.st_mode) ? EISDIR : ENXIO);
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    return nullptr;
  }
  auto* file = new CardFile;
  file->folderFd = folder;
  file->target = target;
  file->writeLimit = card.failWritesAfter;
  file->lockFd = LockTarget(folder, target);
  if (card.sharing.claim) {
    // Before the game reads the table back, so that it merges what the others saved.
    card.sharing.claim();
    file->isClaimed = true;
  }
  RemoveOldSideFiles(folder, name);
  const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries && file->fd < 0; ++attempt) {
    file->side = target + std::string(kSideTag) + RandomLetters(kSideLetters);
    file->fd = openat(folder, NameOf(file->side).c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file->fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (file->fd < 0) {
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

// Reads: regular files only, never blocking.
FILE* OpenForReading(const Resolved& resolved, const char* mode) {
  const int fd = OpenRegularAt(AT_FDCWD, resolved.path, O_RDONLY);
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
}

void SetFailWritesAfter(uint64_t bytes) {
  card.failWritesAfter = bytes;
}

void ClearWriteFailures() {
  card.failWritesAfter.reset();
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
    ++card.changes;
    return mode[0] == 'w' ? OpenReplacing(resolved, mode) : OpenInPlace(resolved, mode);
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
