/*
 * Tests the handling of INI text held in strings, with no file involved. FindIniValue looks an
 * entry up, SetIniValue returns the text with one entry changed or added, and IsStorableIniEntry
 * tells beforehand whether an entry would survive. The three must agree: what SetIniValue writes
 * has to come back from FindIniValue unchanged, and entries that could not do so are refused.
 */
#include "settings/IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velmora;
using namespace std::string_literals;

TEST(IniText, FindsEntriesAsTheProfileReaderDoes) {
    const std::string text =
        "; saved by hand\n"
        "TOP=before any section\n"
        "[comm_param]\n"
        "  Protocol  =   1   \n"
        "COMSTR1=3\n"
        "COMSTR1=4\n"
        ";PATH=commented out\n"
        "a line without an equals sign\n"
        "[ BMP_FILE ]\n"
        "PATH=\"  /home/op/logo.bmp \"\n"
        "QUOTE='x'\n"
        "HALF=\"open\n"
        "EMPTY=\n"
        "[COMM_PARAM]\n"
        "LATER=in a second section of the same name\n";
    struct Case {
        const char* section;
        const char* key;
        // nullopt means that there is no such entry, "" that the entry is there without a value,
        // as EMPTY is.
        std::optional<std::string> expected;
    };
    // Blanks inside the quotes are not trimmed, so PATH keeps two in front and one behind. HALF
    // has no closing quote and keeps the one it has. The header "[ BMP_FILE ]" matches although it
    // has blanks inside the brackets.
    const Case cases[] = {
        {"COMM_PARAM", "PROTOCOL", "1"},  // names match in any case, blanks trimmed
        {"Comm_Param", "comstr1", "3"},   // the first of two keys counts
        {"COMM_PARAM", ";PATH", std::nullopt},
        {"COMM_PARAM", "a line without an equals sign", std::nullopt},
        {"COMM_PARAM", "PATH", std::nullopt},   // it is in the other section
        {"COMM_PARAM", "LATER", std::nullopt},  // only the first section of a name counts
        {"", "TOP", std::nullopt},
        {"BMP_FILE", "PATH", "  /home/op/logo.bmp "},  // one pair of quotes removed
        {"BMP_FILE", "QUOTE", "x"},
        {"BMP_FILE", "HALF", "\"open"},
        {"BMP_FILE", "EMPTY", ""},
        {"MISSING", "PATH", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindIniValue(text, c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST(IniText, ReadsCrLfByteOrderMarkMissingLastBreakAndNul) {
    EXPECT_EQ(FindIniValue("[S]\r\nK=v\r\n", "S", "K"), "v");
    // The UTF-8 byte order mark stands before the first "[" and must be skipped, or the first
    // section would not be recognised.
    EXPECT_EQ(FindIniValue("\xEF\xBB\xBF[S]\nK=v", "S", "K"), "v");
    // A value ends at its first NUL. The s suffix is needed to pass on the bytes behind it.
    EXPECT_EQ(FindIniValue("[S]\nK=ab\0cd\n"s, "S", "K"), "ab");
    // A NUL right after "=" leaves an empty value, not a missing entry; nullopt would not compare
    // equal to "".
    EXPECT_EQ(FindIniValue("[S]\nK=\0\x01\x02\n"s, "S", "K"), "");
}

TEST(IniText, ChangingAnEntryKeepsEveryOtherByte) {
    const std::string text =
        "; keep me\n"
        "[COMM_PARAM]\n"
        "PROTOCOL = 0\n"
        "junk without equals\n"
        "COMSTR1=3\n"
        "\n"
        "[OTHER]\n"
        "x=y\n";
    // The whole line is replaced, so the key takes the caller's spelling and the blanks around "="
    // go, while the section header stays as it was.
    EXPECT_EQ(SetIniValue(text, "comm_param", "protocol", "1"),
              "; keep me\n"
              "[COMM_PARAM]\n"
              "protocol=1\n"
              "junk without equals\n"
              "COMSTR1=3\n"
              "\n"
              "[OTHER]\n"
              "x=y\n");
    // A new key goes after the section's last line, before the blank line.
    EXPECT_EQ(SetIniValue(text, "COMM_PARAM", "NEW", "v"),
              "; keep me\n"
              "[COMM_PARAM]\n"
              "PROTOCOL = 0\n"
              "junk without equals\n"
              "COMSTR1=3\n"
              "NEW=v\n"
              "\n"
              "[OTHER]\n"
              "x=y\n");
    // An unknown section is added at the end of the text, header first.
    EXPECT_EQ(SetIniValue(text, "BMP_FILE", "PATH", "/a.bmp"), text + "[BMP_FILE]\nPATH=/a.bmp\n");
}

TEST(IniText, AddedLinesFollowTheFilesLineBreaks) {
    // Empty text has no line break to copy, so "\n" is used.
    EXPECT_EQ(SetIniValue("", "S", "K", "v"), "[S]\nK=v\n");
    EXPECT_EQ(SetIniValue("[S]\r\nA=1\r\n", "S", "K", "v"), "[S]\r\nA=1\r\nK=v\r\n");
    EXPECT_EQ(SetIniValue("[S]\r\nK=1\r\n", "S", "K", "2"), "[S]\r\nK=2\r\n");
    // The last line has no break. It must get one first, or the result would run together as
    // "A=1K=v".
    EXPECT_EQ(SetIniValue("[S]\nA=1", "S", "K", "v"), "[S]\nA=1\nK=v\n");
    // The break added after "A=1" and those of the new lines follow the "\r\n" seen earlier in the
    // text.
    EXPECT_EQ(SetIniValue("[T]\r\nA=1", "S", "K", "v"), "[T]\r\nA=1\r\n[S]\r\nK=v\r\n");
}

TEST(IniText, EveryStorableValueReadsBackExactly) {
    // Written bare, "  padded  " would lose its blanks and "'single'" its quotes on reading. Such
    // a value needs an extra pair of quotes around it, which the reader takes off again.
    for (const std::string value :
         {"", " ", "  padded  ", "\ttab", "\"quoted\"", "'single'", "\"", "'", "\"half",
          "C:\\new\\logo.bmp", "/home/操作员/新建文件夹/标志.bmp", "NULL", "a=b=c", "[x]", ";x"}) {
        const std::string text = SetIniValue("[S]\nK=old\n", "S", "K", value);
        EXPECT_EQ(FindIniValue(text, "S", "K"), value) << text;
    }
}

TEST(IniText, RefusesEntriesThatWouldNotReadBack) {
    EXPECT_TRUE(IsStorableIniEntry("BMP_FILE", "PATH", "/a b/c.bmp"));
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "PATH", "/a\n[COMM_PARAM]\nPROTOCOL=2"));
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "PATH", "a\rb"));
    // Reading stops at a NUL, so just "a" would come back.
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "PATH", "a\0b"s));
    EXPECT_FALSE(IsStorableIniEntry("", "PATH", "x"));
    // The "]" would end the header early, and the blank in the next case would be trimmed from the
    // name on reading.
    EXPECT_FALSE(IsStorableIniEntry("BMP]FILE", "PATH", "x"));
    EXPECT_FALSE(IsStorableIniEntry(" BMP_FILE", "PATH", "x"));
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "", "x"));
    // The first "=" splits the line, so "PA=TH=x" would read as key PA with the value "TH=x".
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "PA=TH", "x"));
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "PATH ", "x"));
    // A line starting with ";" is a comment, and one starting with "[" looks like a section
    // header.
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", ";PATH", "x"));
    EXPECT_FALSE(IsStorableIniEntry("BMP_FILE", "[PATH", "x"));
}
