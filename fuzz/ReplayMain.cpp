#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs a fuzz target's entry point over files and folders of inputs, for builds without
// libFuzzer: the committed corpora become regression tests.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::string current;

// A broken invariant aborts; say which input it was.
extern "C" void reportInput(int)
{
    std::fprintf(stderr, "while replaying %s\n", current.c_str());
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

int replayFile(const std::filesystem::path& path)
{
    current = path.string();
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGABRT, reportInput);
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path))
        {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    count += replayFile(entry.path());
        }
        else if (std::filesystem::is_regular_file(path))
            count += replayFile(path);
        else
        {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %d inputs without a broken invariant\n", count);
    return count > 0 ? 0 : 1;
}
