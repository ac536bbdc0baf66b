// Feeds files to a fuzz target's entry point, for builds without libFuzzer: the target's seeds
// then run as an ordinary test under the sanitizers. Arguments are files or folders (every
// regular file below a folder); a missing argument is reported and skipped. Exits 77 (skipped)
// when there was nothing to replay.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path argument(argv[i]);
        std::error_code error;
        if (fs::is_directory(argument, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(argument))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (fs::is_regular_file(argument, error)) {
            inputs.push_back(argument);
        } else {
            std::printf("skipping %s: not present\n", argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());

    for (const fs::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof()) {
            std::printf("cannot read %s\n", input.c_str());
            return 1;
        }
        // An exact-size copy, so the sanitizers see any read past the end.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        std::printf("%s\n", input.c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    if (inputs.empty()) {
        std::printf("no seed inputs found: nothing replayed\n");
        return 77;
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
