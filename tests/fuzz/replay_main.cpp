// Replays a fuzz target's committed inputs (every file of the folders given) in
// an ordinary build, so that each test run, the sanitizer one included, feeds
// the parsers every input that once found a fault or widened the fuzzers' reach.
// A folder that is missing or empty fails: a replay of nothing checks nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(argv[i], error)) {
      if (!entry.is_regular_file()) {
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", entry.path().c_str());
        return 1;
      }
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++replayed;
    }
    if (error || replayed == 0) {
      std::fprintf(stderr, "no inputs in %s\n", argv[i]);
      return 1;
    }
    std::printf("%zu inputs of %s replayed\n", replayed, argv[i]);
  }
  return argc > 1 ? 0 : 1;
}
