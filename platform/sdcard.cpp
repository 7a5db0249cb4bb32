// The SD card: a folder of the host stands in for it. After fatInitDefault the
// game's fopen, rename and remove (reached through the linker's --wrap) on
// "sd:/..." and on absolute paths without a device land inside that folder;
// reads of a missing file under the game's data folder fall back to the
// pictures shipped with the program; writes only ever touch the card folder.
//
// A path is resolved by its text: "." and ".." are folded, and a path whose ".."
// would climb above the card's root is refused (EACCES). Symbolic links inside
// the card folder are followed as the host does; the card folder is the user's.
// Relative paths and other devices' paths are left alone; "sd:" paths before the
// card is mounted fail (ENODEV) as they would with no card in the slot.
#include "host/host.h"

#include "real_stdio.h"

#include <fat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

struct Card {
  std::string folder;
  std::string shipped;
  bool isMounted = false;
  std::optional<uint64_t> failWritesAfter;
  uint64_t changes = 0;
};

Card card;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The path inside the card ("apps/x/y", no leading slash) or nothing when ".."
// would leave the card.
std::optional<std::string> FoldInsideCard(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (parts.empty()) {
        return std::nullopt;
      }
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string folded;
  for (const std::string_view part : parts) {
    if (!folded.empty()) {
      folded += '/';
    }
    folded += part;
  }
  return folded;
}

enum class Where { AsGiven, OnCard, NoCard, Refused };

struct Resolved {
  Where where = Where::AsGiven;
  std::string path;
};

// `path` is not null.
Resolved Resolve(const char* path, bool isForWriting) {
  std::string_view text = path;
  const bool hasDevice = text.substr(0, kDevice.size()) == kDevice;
  if (hasDevice) {
    text.remove_prefix(kDevice.size());
  } else if (text.empty() || text.front() != '/') {
    return {Where::AsGiven, path}; // relative, or another device
  }
  if (!card.isMounted) {
    return hasDevice ? Resolved{Where::NoCard, {}} : Resolved{Where::AsGiven, path};
  }
  const std::optional<std::string> inside = FoldInsideCard(text);
  if (!inside) {
    return {Where::Refused, {}};
  }
  std::string onCard = card.folder + "/" + *inside;
  if (!isForWriting && !card.shipped.empty() && inside->starts_with(kDataFolder) && !IsFile(onCard)) {
    std::string shipped = card.shipped + "/" + inside->substr(kDataFolder.size());
    if (IsFile(shipped)) {
      return {Where::AsGiven, std::move(shipped)};
    }
  }
  return {Where::OnCard, std::move(onCard)};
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
  return mode != nullptr &&
         (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr);
}

// A card file whose writes fail after a set number of bytes.
struct FailingFile {
  FILE* real = nullptr;
  uint64_t written = 0;
  uint64_t limit = 0;
};

ssize_t FailingRead(void* cookie, char* buffer, size_t size) {
  auto* file = static_cast<FailingFile*>(cookie);
  const size_t got = std::fread(buffer, 1, size, file->real);
  return got == 0 && std::ferror(file->real) ? -1 : static_cast<ssize_t>(got);
}

ssize_t FailingWrite(void* cookie, const char* buffer, size_t size) {
  auto* file = static_cast<FailingFile*>(cookie);
  const uint64_t room = file->limit > file->written ? file->limit - file->written : 0;
  const size_t allowed = room < size ? static_cast<size_t>(room) : size;
  if (allowed == 0 && size > 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t put = std::fwrite(buffer, 1, allowed, file->real);
  std::fflush(file->real);
  file->written += put;
  return static_cast<ssize_t>(put);
}

int FailingSeek(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<FailingFile*>(cookie);
  if (fseeko(file->real, *offset, whence) != 0) {
    return -1;
  }
  *offset = ftello(file->real);
  return 0;
}

int FailingClose(void* cookie) {
  auto* file = static_cast<FailingFile*>(cookie);
  const int result = std::fclose(file->real);
  delete file;
  return result;
}

FILE* OpenFailing(FILE* real, const char* mode, uint64_t limit) {
  auto* file = new FailingFile{real, 0, limit};
  FILE* wrapped = fopencookie(file, mode, {FailingRead, FailingWrite, FailingSeek, FailingClose});
  if (wrapped == nullptr) {
    std::fclose(real);
    delete file;
    return nullptr;
  }
  std::setvbuf(wrapped, nullptr, _IONBF, 0);
  return wrapped;
}

} // namespace

namespace host {

void SetCardFolder(const std::string& folder) {
  card.folder = folder;
  while (card.folder.size() > 1 && card.folder.back() == '/') {
    card.folder.pop_back();
  }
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
  FILE* file = __real_fopen(resolved.path.c_str(), mode);
  if (file != nullptr && isForWriting && resolved.where == Where::OnCard) {
    ++card.changes;
  }
  if (file != nullptr && isForWriting && resolved.where == Where::OnCard && card.failWritesAfter) {
    return OpenFailing(file, mode, *card.failWritesAfter);
  }
  return file;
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
  const int result = __real_rename(source.path.c_str(), target.path.c_str());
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
  const int result = __real_remove(resolved.path.c_str());
  if (result == 0 && resolved.where == Where::OnCard) {
    ++card.changes;
  }
  return result;
}
