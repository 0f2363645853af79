// Every committed corpus file, run through the fuzz entry points: the finds
// of past fuzzing stay fixed in every build, sanitizers or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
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

struct Corpus {
    const char* directory;
    void (*target)(const std::uint8_t*, std::size_t);
};

// The directory names the case in test listings.
void PrintTo(const Corpus& corpus, std::ostream* out) {
    *out << corpus.directory;
}

class FuzzCorpus : public testing::TestWithParam<Corpus> {};

TEST_P(FuzzCorpus, TargetTakesEveryFile) {
    EXPECT_GT(Replay(GetParam().directory, GetParam().target), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         testing::Values(Corpus{"bmp", velmora::fuzz::FuzzBmpReader},
                                         Corpus{"ini", velmora::fuzz::FuzzIniText},
                                         Corpus{"modbus-reply", velmora::fuzz::FuzzModbusReply},
                                         Corpus{"hart-receiver", velmora::fuzz::FuzzHartReceiver},
                                         Corpus{"hart-identity", velmora::fuzz::FuzzHartIdentity},
                                         Corpus{"hart-board", velmora::fuzz::FuzzHartBoard},
                                         Corpus{"modbus-board", velmora::fuzz::FuzzModbusBoard}),
                         [](const testing::TestParamInfo<Corpus>& info) {
                             std::string name = info.param.directory;
                             std::erase(name, '-');
                             return name;
                         });
