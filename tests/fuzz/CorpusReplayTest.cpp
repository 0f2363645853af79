// Every committed corpus file, run through the fuzz entry points: the finds
// of past fuzzing stay fixed in every build, sanitizers or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

int Replay(const char* corpus, void (*target)(const std::uint8_t*, std::size_t)) {
    int files = 0;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(VELMORA_FUZZ_CORPUS) / corpus)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        // Named first, so that an abort in the target says which file it was.
        std::fprintf(stderr, "replaying %s\n", entry.path().string().c_str());
        target(bytes.data(), bytes.size());
        ++files;
    }
    return files;
}

}  // namespace

TEST(FuzzCorpus, BmpReaderTakesEveryFile) {
    EXPECT_GT(Replay("bmp", velmora::fuzz::FuzzBmpReader), 0);
}

TEST(FuzzCorpus, IniTextTakesEveryFile) {
    EXPECT_GT(Replay("ini", velmora::fuzz::FuzzIniText), 0);
}
