// Peak resident memory of this process, for measuring what one piece of work
// costs: reset the peak to what is resident now, do the work, read the peak.
// Linux only (/proc/self/clear_refs and VmHWM); -1 where they cannot be used.
#pragma once

#include <fstream>
#include <string>

namespace peak {

// Makes the peak equal to the memory resident now; false if the system refuses.
inline bool Reset() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// The peak resident memory since the last Reset (or the start), in KiB.
inline long KiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// The memory resident now, in KiB.
inline long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

} // namespace peak
