// The texts in two languages: the compiled-in catalogue, the lookup and its
// fallbacks, and the system's words as the catalogue's keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BannerTexts.h"
#include "text/EnglishCatalogue.h"
#include "text/Language.h"
#include "text/MoCatalogue.h"
#include "text/Tr.h"
#include "write/BoardOutcome.h"
#include "write/StatusPanel.h"

using namespace velmora;
using namespace velmora::text;

namespace {

class InLanguage {
  public:
    explicit InLanguage(Language language) : old_(CurrentLanguage()) { SetLanguage(language); }
    ~InLanguage() { SetLanguage(old_); }

  private:
    Language old_;
};

// Overwrites four bytes that must already exist. The value 28 becomes 1c 00 00 00 in little-endian
// order and 00 00 00 1c in big-endian.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        bytes[at + (bigEndian ? 3 - i : i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A .mo of two pairs, the header's and one text's, in either byte order.
std::string TwoPairMo(bool bigEndian) {
    // Seven header words take 28 bytes, and two tables of two 8-byte entries take 32, so the texts
    // start at offset 60.
    std::string bytes(28 + 2 * 16, '\0');
    // The length is given because the literal holds NUL bytes, at which the plain constructor
    // would stop. "a" lands at offset 61 and "b" at 63, each ended by a NUL.
    const std::string texts = std::string("\0a\0b\0", 5);
    const std::uint32_t at = static_cast<std::uint32_t>(bytes.size());
    bytes += texts;
    // The table offsets follow from the layout: originals at 28, right after the header, and
    // translations at 28 + 2 * 8 = 44.
    const std::uint32_t words[] = {0x950412de, 0, 2, 28, 44, 0, 0};
    for (int i = 0; i < 7; ++i)
        PutWord(bytes, 4 * i, words[i], bigEndian);
    // originals "" and "a", translations "" and "b"
    const std::uint32_t table[] = {0, at, 1, at + 1, 0, at, 1, at + 3};
    // Fills bytes 28 to 59. An entry is a length and then an offset, so 1 and 61 describe "a".
    for (int i = 0; i < 8; ++i)
        PutWord(bytes, 28 + 4 * i, table[i], bigEndian);
    return bytes;
}

}  // namespace

TEST(MoCatalogue, ReadsEitherByteOrderAndRefusesWhatIsNoCatalogue) {
    for (const bool bigEndian : {false, true}) {
        const std::string bytes = TwoPairMo(bigEndian);
        const auto catalogue = MoCatalogue::Parse(bytes);
        ASSERT_TRUE(catalogue.has_value()) << bigEndian;
        EXPECT_EQ(catalogue->Size(), 1u);  // the header is left out
        EXPECT_EQ(catalogue->Find("a").value_or("?"), "b");
        // Lookup goes by the original, so a translation is not found as a key.
        EXPECT_FALSE(catalogue->Find("b").has_value());
        EXPECT_FALSE(catalogue->Find("").has_value());
    }
    // Clearing the first byte leaves a magic number that matches in neither byte order.
    std::string wrongMagic = TwoPairMo(false);
    wrongMagic[0] = 0;
    std::string textOutside = TwoPairMo(false);
    // The second original's entry starts at 36 with its length, so its offset word is at 40. The
    // file has 65 bytes, far short of 1000.
    PutWord(textOutside, 28 + 12, 1000, false);  // "a" beyond the end
    // The 40-byte piece keeps the header whole but ends inside the originals table, which runs to
    // byte 43.
    for (const std::string& bytes :
         {std::string(), wrongMagic, textOutside, TwoPairMo(false).substr(0, 40)})
        EXPECT_FALSE(MoCatalogue::Parse(bytes).has_value()) << bytes.size();
}

TEST(MoCatalogue, TheBuiltInCatalogueIsPoEnPo) {
    const auto catalogue = MoCatalogue::Parse(EnglishMoBytes());
    ASSERT_TRUE(catalogue.has_value());
    // A lower bound, not an exact count, so texts can be added without touching this test.
    EXPECT_GT(catalogue->Size(), 50u);
    EXPECT_EQ(catalogue->Find(kTextInsertBoard).value_or(""), "Insert a new board... ...");
}

// The system's own words are the keys: each banner and message text the
// tests spell out, and each of the outcome table, has its English.
TEST(Catalogue, EveryTextOfTheSystemHasItsEnglish) {
    std::vector<std::string> texts = {
        test::kTextPreparing,      test::kTextWriting,
        test::kTextInsertBoard,    test::kTextSucceeded,
        test::kTextFailed,         test::kTextNotSupported,
        test::kTextWriteProtected, kTextMakerBanner,
        kTextRunStopped,           kTextBoardLost,
    };
    // The outcomes are listed by hand; a new one is covered only once it is added here.
    for (const BoardOutcome outcome :
         {BoardOutcome::kWritten, BoardOutcome::kNoAnswer, BoardOutcome::kRequestFailed,
          BoardOutcome::kCommOverflow, BoardOutcome::kNotSupported, BoardOutcome::kWriteProtected,
          BoardOutcome::kNoIdentification, BoardOutcome::kStationLost})
        texts.push_back(FactsOf(outcome).bannerText);
    for (const std::string& chinese : texts) {
        SCOPED_TRACE(chinese);
        const std::string_view english = EnglishOf(chinese);
        EXPECT_FALSE(english.empty()) << "no English in po/en.po";
        // find_first_of looks for single bytes. In UTF-8 these values occur only as lead bytes, so
        // a hit means a character from those ranges and not the middle of another one.
        EXPECT_EQ(english.find_first_of("\xe4\xe5\xe6\xe7\xe8\xe9\xef"), std::string_view::npos)
            << english;  // no CJK lead byte, no full-width sign
    }
}

TEST(Tr, ChineseIsTheSystemsTextAndEnglishComesFromTheCatalogue) {
    // Two catalogue texts run together, to check that ShownText translates the parts and does not
    // need the whole as a key.
    std::string composed = kTextFailed;
    composed += kTextRunStopped;
    const std::string unknown = "COM3 (/dev/ttyUSB0): no such device";
    {
        // This guard ends with the block, so the English one below saves the language that was set
        // before the test.
        InLanguage chinese(Language::kChinese);
        EXPECT_STREQ(Tr(kTextWriting), kTextWriting);
        EXPECT_EQ(ShownText(composed), composed);
        EXPECT_EQ(TrArgs("%1 串口已重新连接", {"COM3"}), "COM3 串口已重新连接");
    }
    InLanguage english(Language::kEnglish);
    EXPECT_STREQ(Tr(kTextWriting), "Writing, please wait... ...");
    // A text without a translation comes back as it is, so a missing entry still shows something
    // readable.
    EXPECT_STREQ(Tr("no such text"), "no such text");
    // A banner with its note: each part in English.
    EXPECT_EQ(ShownText(composed),
              "Write failed, insert a new board... ... (automatic writing stopped)");
    std::string portGone = kTextInsertBoard;
    portGone += "（串口已断开）";
    EXPECT_EQ(ShownText(portGone), "Insert a new board... ... (port disconnected)");
    EXPECT_EQ(ShownText(unknown), unknown);
    // An unknown text with a note in brackets stays whole, with no part of it changed.
    EXPECT_EQ(ShownText("请插入新板卡（未知）"), "请插入新板卡（未知）");
    EXPECT_EQ(TrArgs("%1 串口已重新连接", {"COM3"}), "COM3 reconnected");
    // The pattern is translated first and filled in afterwards, so the key holds %1 and %2, not
    // the port's name.
    EXPECT_EQ(TrArgs("无法打开 COM%1（%2）：", {"3", "/dev/ttyUSB0"}),
              "Cannot open COM3 (/dev/ttyUSB0): ");
    EXPECT_EQ(TrArgs("100%1%", {"x"}), "100x%");  // a % without a number stays
}

TEST(Language, ChoicesAndLocales) {
    EXPECT_EQ(ParseLanguageChoice("zh_CN"), LanguageChoice::kChinese);
    EXPECT_EQ(ParseLanguageChoice("en"), LanguageChoice::kEnglish);
    EXPECT_EQ(ParseLanguageChoice("auto"), LanguageChoice::kAuto);
    // The words must match exactly: case counts, and "zh" is refused although "zh_CN" is accepted.
    for (const char* word : {"", "EN", "english", "zh", "de"})
        EXPECT_FALSE(ParseLanguageChoice(word).has_value()) << word;
    // Writing a choice as its word and parsing it again must give the same choice.
    for (const LanguageChoice choice :
         {LanguageChoice::kChinese, LanguageChoice::kEnglish, LanguageChoice::kAuto})
        EXPECT_EQ(ParseLanguageChoice(LanguageChoiceWord(choice)), choice);

    struct Case {
        const char* locale;
        Language language;
    };
    // The first element names Case so that the list's type can be deduced; the bare braces after
    // it could not supply it. English needs "en" alone or followed by a separator such as _, - or
    // @, so "eng" falls back to Chinese, as do "C", the empty locale and German.
    for (const Case& c : {Case{"en_US.UTF-8", Language::kEnglish},
                          {"en", Language::kEnglish},
                          {"en-GB", Language::kEnglish},
                          {"en@euro", Language::kEnglish},
                          {"zh_CN.UTF-8", Language::kChinese},
                          {"C", Language::kChinese},
                          {"C.UTF-8", Language::kChinese},
                          {"POSIX", Language::kChinese},
                          {"", Language::kChinese},
                          {"eng", Language::kChinese},
                          {"de_DE.UTF-8", Language::kChinese}}) {
        EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
        // Only the automatic choice looks at the locale; the two explicit choices below win over
        // any locale in the table.
        EXPECT_EQ(Resolve(LanguageChoice::kAuto, c.locale), c.language) << c.locale;
        EXPECT_EQ(Resolve(LanguageChoice::kChinese, c.locale), Language::kChinese);
        EXPECT_EQ(Resolve(LanguageChoice::kEnglish, c.locale), Language::kEnglish);
    }
}
