/*
 * Runs ReadConfigValue and WriteConfigValue against real files in a temporary folder. Put lays
 * down exact bytes, the two functions read or change them, and Bytes and Names then inspect the
 * raw file and its folder without the functions under test, so spelling, line breaks and leftovers
 * are checked apart from parsed values. Besides plain round trips, the tests cover refused writes,
 * replacement by rename, two writers at once, a symbolic link and malformed content.
 */
#include "settings/ConfigFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "ScopedEnv.h"
#include "Utf8Path.h"
#include "settings/LeadingInt.h"

using namespace velmora;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

class ConfigFileTest : public testing::Test {
  protected:
    // The folder has to exist before Put runs, because an ofstream creates files but no
    // directories. config.ini itself is not created, so a test begins with no file unless it calls
    // Put.
    void SetUp() override {
        // A Chinese folder name, as an operator's desktop often has.
        fs::create_directory(test::Utf8Path(dir / "工具"));
        path = dir / "工具/config.ini";
    }

    // Replaces the whole file, as opening an ofstream truncates it. Binary mode keeps Windows from
    // turning "\n" into "\r\n". The temporary stream closes at the end of the statement, so the
    // bytes are on file before the next call reads them.
    void Put(const std::string& bytes) {
        std::ofstream(test::Utf8Path(path), std::ios::binary) << bytes;
    }

    // A missing file gives an empty string, the same as an empty file; a test that cares about the
    // difference asks fs::exists.
    std::string Bytes() const {
        std::ifstream in(test::Utf8Path(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Every name in the folder of config.ini: a write must leave no temporary file.
    std::vector<std::string> Names() const {
        // The iteration order of a directory is unspecified. The callers compare with a list of
        // one name, so no sorting is needed.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(test::Utf8Path(path).parent_path())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    test::TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(ConfigFileTest, NoFileReadsEmptyAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(ReadConfigValue("COMM_PARAM", "PROTOCOL", path), "");
    EXPECT_FALSE(fs::exists(test::Utf8Path(path)));

    ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", path, "/home/操作员/标志/新标志.bmp"));
    // With no earlier line break to follow, the new file gets plain "\n" and the section header
    // goes in ahead of its first key.
    EXPECT_EQ(Bytes(), "[BMP_FILE]\nPATH=/home/操作员/标志/新标志.bmp\n");
    ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "PROTOCOL", path, "1"));
    ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "COMSTR1", path, "12"));

    EXPECT_EQ(ReadConfigValue("bmp_file", "path", path), "/home/操作员/标志/新标志.bmp");
    EXPECT_EQ(ReadConfigValue("Comm_Param", "Protocol", path), "1");
    EXPECT_EQ(ReadConfigValue("COMM_PARAM", "COMSTR1", path), "12");
    // A missing key reads as "", just like the missing file above, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(ReadConfigValue("COMM_PARAM", "COMSTR2", path), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});
}

TEST_F(ConfigFileTest, ValuesComeBackAsWrittenButNullAndLengthRulesHold) {
    // Backslashes before an "n" stay as they are: Windows-style folders like
    // "\new" must not turn into line breaks.
    for (const std::string& value :
         {"C:\\new\\nlogo.bmp"s, "/home/op/a\\nb.bmp"s, "\\n"s, " padded "s, "\"quoted\""s}) {
        // Each pass overwrites the value of the pass before. The padded and the quoted value are
        // the hard ones, since reading trims bare blanks and removes one pair of quotes.
        ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", path, value));
        EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", path), value);
    }

    // The write succeeds, yet the value comes back empty. This rule belongs to the config
    // functions: FindIniValue hands back the word NULL unchanged.
    ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", path, "NULL"));
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", path), "");

    // The limit is 1023 bytes, cut from the end: of these 2000 characters the 1000 a's and the
    // first 23 b's come back. Two different letters show which part was kept.
    const std::string longValue = std::string(1000, 'a') + std::string(1000, 'b');
    ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", path, longValue));
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", path), longValue.substr(0, 1023));
}

TEST_F(ConfigFileTest, AWriteKeepsEveryOtherLineByteForByte) {
    Put("; Velmora settings\r\n"
        "[BMP_FILE]\r\n"
        "PATH=C:\\logos\\a.bmp\r\n"
        "\r\n"
        "[comm_param]\r\n"
        "protocol = 0 \r\n"
        "something odd\r\n"
        "COMSTR1=3\r\n"
        "[VENDOR]\r\n"
        "KEY=kept");
    // The section is found in spite of its lower case and keeps its own spelling, while the
    // entry's line is rewritten whole: "protocol = 0 " becomes "PROTOCOL=1" with the caller's
    // spelling and no blanks.
    ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "PROTOCOL", path, "1"));
    // BAUD is new, so it goes after the last line of its section, with the "\r\n" used by the rest
    // of the file. The last line, "KEY=kept", must still end without a break.
    ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "BAUD", path, "9600"));
    EXPECT_EQ(Bytes(),
              "; Velmora settings\r\n"
              "[BMP_FILE]\r\n"
              "PATH=C:\\logos\\a.bmp\r\n"
              "\r\n"
              "[comm_param]\r\n"
              "PROTOCOL=1\r\n"
              "something odd\r\n"
              "COMSTR1=3\r\n"
              "BAUD=9600\r\n"
              "[VENDOR]\r\n"
              "KEY=kept");
}

TEST_F(ConfigFileTest, AFailedWriteChangesNothing) {
    Put("[BMP_FILE]\nPATH=/old.bmp\n");
    // A line break would smuggle a new line into the file.
    EXPECT_FALSE(WriteConfigValue("BMP_FILE", "PATH", path, "/x.bmp\n[COMM_PARAM]\nPROTOCOL=2"));
    EXPECT_FALSE(WriteConfigValue("BMP_FILE", "PATH", dir / "no such folder/config.ini", "/x"));
    // A folder standing where the file should be makes the write fail and lets the read return "",
    // as for a missing file.
    fs::create_directory(test::Utf8Path(dir / "folder.ini"));
    EXPECT_FALSE(WriteConfigValue("BMP_FILE", "PATH", dir / "folder.ini", "/x"));
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", dir / "folder.ini"), "");
    EXPECT_EQ(Bytes(), "[BMP_FILE]\nPATH=/old.bmp\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});
}

TEST_F(ConfigFileTest, TheNewFileReplacesTheOldInOneStep) {
#ifdef _WIN32
    GTEST_SKIP() << "inode numbers and mode bits are POSIX matters";
#endif
    Put("[BMP_FILE]\nPATH=/old.bmp\n");
    // A mode unlike the usual 0644 of a new file shows that the mode was carried over and not just
    // left to the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", path, "/new.bmp"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A new file renamed into place: a reader sees the old or the new file, never a mix.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mask drops the file type bits from st_mode and leaves the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", path), "/new.bmp");
}

TEST_F(ConfigFileTest, WritersOnTwoThreadsLoseNoValueAndReadersSeeWholeFiles) {
    // The window stores the logo path while a worker stores the port; a
    // reader meanwhile sees either file, never a mix or an empty one.
    Put("[COMM_PARAM]\nPROTOCOL=0\n");
    constexpr int kRounds = 40;
    // Set by the reader thread and checked here after the joins, so a failure is reported from the
    // main thread.
    std::atomic<bool> torn{false};
    // Each writer changes its own key, but a write stores the whole file. Two unguarded
    // read-change-replace sequences could therefore put back an old copy of the other's key.
    std::thread pathWriter([&] {
        for (int i = 1; i <= kRounds; ++i)
            WriteConfigValue("BMP_FILE", "PATH", path, "/logo" + std::to_string(i) + ".bmp");
    });
    std::thread portWriter([&] {
        for (int i = 1; i <= kRounds; ++i)
            WriteConfigValue("COMM_PARAM", "COMSTR1", path, std::to_string(i));
    });
    // Neither writer touches PROTOCOL, so anything but "0" means that the reader met a missing,
    // empty or partial file.
    std::thread reader([&] {
        for (int i = 0; i < 2 * kRounds; ++i)
            if (ReadConfigValue("COMM_PARAM", "PROTOCOL", path) != "0") torn = true;
    });
    // The threads hold references to locals, so they must end before those go out of scope, and
    // the final values count only once both writers are done.
    pathWriter.join();
    portWriter.join();
    reader.join();
    EXPECT_FALSE(torn);
    // Round 40 is the last for both writers. Both values must be there: a stale copy written last
    // would bring back an older number or drop the key.
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", path), "/logo40.bmp");
    EXPECT_EQ(ReadConfigValue("COMM_PARAM", "COMSTR1", path), "40");
}

TEST_F(ConfigFileTest, ALinkedFileStaysLinked) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    const std::string target = dir / "shared.ini";
    std::ofstream(target) << "[BMP_FILE]\nPATH=/old.bmp\n";
    fs::create_symlink(target, path);
    ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", path, "/new.bmp"));
    // Renaming a new file onto the link's own name would leave a plain file here and the target
    // unchanged. The write has to go to the file the link points at, which the read through target
    // confirms.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", target), "/new.bmp");
}

TEST_F(ConfigFileTest, GarbageReadsAsDefaultsAndTakesWrites) {
    // The fixed seed yields the same 4096 bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string binary(4096, '\0');
    for (char& c : binary)
        c = static_cast<char>(random());
    const std::string megabyte(1 << 20, '7');
    // The s suffix keeps the bytes after a NUL, which a plain literal would lose on conversion to
    // std::string. In "1\0002" the octal escape takes three digits, so the bytes are '1', NUL,
    // '2', and the value ends at the NUL as "1".
    const struct {
        const char* what;
        std::string bytes;
        std::string protocol;
    } cases[] = {
        {"binary", binary, ""},
        {"NUL bytes", "[COMM_PARAM]\nPROTOCOL=\0\0\0\n"s, ""},
        {"NUL inside a value", "[COMM_PARAM]\nPROTOCOL=1\0002\n"s, "1"},
        {"no equals signs", "[COMM_PARAM]\nPROTOCOL\n1\n", ""},
        {"unclosed section", "[COMM_PARAM\nPROTOCOL=1\n", ""},
        {"1 MB line before", "[COMM_PARAM]\n" + megabyte + "\nPROTOCOL=1\n", "1"},
        {"1 MB value", "[COMM_PARAM]\nPROTOCOL=" + megabyte, std::string(1023, '7')},
        {"no trailing line break", "[COMM_PARAM]\nPROTOCOL=1", "1"},
        {"CRLF", "[COMM_PARAM]\r\nPROTOCOL=1\r\n", "1"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.bytes);
        EXPECT_EQ(ReadConfigValue("COMM_PARAM", "PROTOCOL", path), c.protocol);
        EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", path), "");
        // Garbage must not block a write: the section is added where it is missing, and PROTOCOL
        // has to read the same afterwards as before.
        ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "COMSTR1", path, "5"));
        EXPECT_EQ(ReadConfigValue("COMM_PARAM", "COMSTR1", path), "5");
        EXPECT_EQ(ReadConfigValue("COMM_PARAM", "PROTOCOL", path), c.protocol);
    }
    // The longest value a read can return, all digits, still gives a number when parsed: it is
    // held at INT_MAX and does not overflow.
    EXPECT_EQ(LeadingInt(std::string(1023, '7')), INT_MAX);
}
