// Replays every kept input of one fuzz target through it: the corpus the fuzzer grew and every
// input that once broke it. A fault the fuzzer found stays fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> kept_inputs()
{
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"corpus", "crashes"}) {
        const auto dir = std::filesystem::path(QUILLOW_SOURCE_DIR) / "fuzz" / kind / QUILLOW_FUZZ_TARGET;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::ranges::sort(files);
    return files;
}

}  // namespace

TEST(QUILLOW_FUZZ_SUITE, ReplaysCorpusAndPastCrashes)
{
    if (LLVMFuzzerInitialize != nullptr) {
        int argc = 0;
        char** argv = nullptr;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const auto files = kept_inputs();
    ASSERT_FALSE(files.empty()) << "no corpus for " << QUILLOW_FUZZ_TARGET;
    for (const auto& file : files) {
        // A crash ends the process; the last name printed is the input that caused it.
        std::cout << "replaying " << file.string() << std::endl;
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
}
