// Without libFuzzer (the GCC build): runs the harness once on every file named on the command
// line or found directly in a folder named there, so ctest replays the corpus in every build.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const fs::path path (argv[i]);
        if (fs::is_directory (path))
        {
            for (const auto& entry : fs::directory_iterator (path))
                if (entry.is_regular_file())
                    inputs.push_back (entry.path());
        }
        else
            inputs.push_back (path);
    }

    std::sort (inputs.begin(), inputs.end());
    if (inputs.empty())
    {
        std::fprintf (stderr, "no inputs\n");
        return 1;
    }

    for (const auto& path : inputs)
    {
        std::ifstream file (path, std::ios::binary);
        if (!file)
        {
            std::fprintf (stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (file)),
                                          std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
    }

    std::printf ("replayed %zu inputs\n", inputs.size());
    return 0;
}
