// Runs a fuzz target without libFuzzer: every regular file under the directories given (and every
// file given by name) goes through LLVMFuzzerTestOneInput once, in name order. The normal build
// links each target with this, so that its seed corpus runs as a test: a crash or a broken
// invariant aborts here just as it would under the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

bool ReadFile(const fs::path& p, std::vector<char>& bytes) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY_OR_FILE...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path p = argv[i];
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::recursive_directory_iterator(p, ec))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    }
    if (ec) {
      std::fprintf(stderr, "%s: %s\n", argv[i], ec.message().c_str());
      return 2;
    }
  }
  // A corpus that has gone missing must not pass as one that never crashes.
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs found\n");
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& p : inputs) {
    std::vector<char> bytes;
    if (!ReadFile(p, bytes)) {
      std::fprintf(stderr, "%s: cannot read\n", p.c_str());
      return 2;
    }
    // An allocation of exactly the input's size, so that AddressSanitizer sees a read past its
    // end (a vector or a string may hold spare capacity there).
    std::unique_ptr<uint8_t[]> data(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    std::fprintf(stderr, "%s\n", p.c_str());
    // 0 and -1 (keep the input out of the corpus) are the results libFuzzer accepts.
    const int r = LLVMFuzzerTestOneInput(data.get(), bytes.size());
    if (r != 0 && r != -1) {
      std::fprintf(stderr, "%s: the target returned %d\n", p.c_str(), r);
      return 1;
    }
  }
  std::printf("%zu inputs ran\n", inputs.size());
  return 0;
}
