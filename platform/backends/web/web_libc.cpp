// What the browser's C library declares but does not provide.
#include <cstddef> // before sys/random.h, which uses size_t without saying where it comes from

#include <sys/random.h>
#include <unistd.h>

// Random bytes from the browser's own source (getentropy, 256 bytes at a time).
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned /*flags*/) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    const size_t chunk = length - done < 256 ? length - done : 256;
    if (getentropy(bytes + done, chunk) != 0) {
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += chunk;
  }
  return static_cast<ssize_t>(done);
}
