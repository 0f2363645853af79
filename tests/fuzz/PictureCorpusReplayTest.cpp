// Every committed picture corpus file, run through the decode and convert
// fuzz entry (apart from the other corpora: this one needs Qt).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "PictureFuzzTarget.h"

namespace fs = std::filesystem;

TEST(PictureFuzzCorpus, TargetTakesEveryFile) {
    int files = 0;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(VELMORA_FUZZ_CORPUS) / "picture")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replaying %s\n", entry.path().string().c_str());
        velmora::fuzz::FuzzPictureDecode(bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}
