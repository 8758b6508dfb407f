// Runs the fuzzer's target on each file named, with any compiler and without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int count, char** names) {
  for (int k = 1; k < count; ++k) {
    std::fprintf(stderr, "replaying %s\n", names[k]);
    std::ifstream file(names[k], std::ios::binary);
    if (!file) return 1;
    const std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(file), {});
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("replayed %d inputs\n", count - 1);
}
