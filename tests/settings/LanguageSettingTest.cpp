// The language the tool starts in: --lang, else config.ini's [UI] LANGUAGE,
// else Chinese; auto follows the locale the environment names.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "ScopedEnv.h"
#include "settings/ConfigFile.h"
#include "settings/LanguageSetting.h"

using namespace velmora;
using namespace velmora::test;
using text::Language;
using text::LanguageChoice;

TEST(LanguageSetting, TheOptionWinsOverTheSettingWhichWinsOverChinese) {
    TempDir dir;
    const std::string config = dir / "config.ini";
    // An English locale throughout: the Chinese results below show that the locale is not
    // consulted until the choice is auto.
    ScopedEnv lcAll("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(ChosenLanguage(std::nullopt, config), Language::kChinese);  // no file
    std::ofstream(config) << "[UI]\nLANGUAGE=english\n";
    // An unknown word counts as no choice at all, so the default applies and no error is raised.
    EXPECT_EQ(SavedLanguageChoice(config), std::nullopt);  // a word it does not take
    EXPECT_EQ(ChosenLanguage(std::nullopt, config), Language::kChinese);

    ASSERT_TRUE(SaveLanguageChoice(LanguageChoice::kEnglish, config));
    EXPECT_EQ(ReadConfigValue("UI", "LANGUAGE", config), "en");
    EXPECT_EQ(ChosenLanguage(std::nullopt, config), Language::kEnglish);
    // The file still says "en" here, so this result comes from the option alone.
    EXPECT_EQ(ChosenLanguage(LanguageChoice::kChinese, config), Language::kChinese);
    ASSERT_TRUE(SaveLanguageChoice(LanguageChoice::kAuto, config));
    EXPECT_EQ(ChosenLanguage(std::nullopt, config), Language::kEnglish);  // LC_ALL
}

#ifndef _WIN32
// LANGUAGE=auto: the first of LC_ALL, LC_MESSAGES and LANG that is set.
TEST(LanguageSetting, AutoFollowsTheLocale) {
    // Each row sets all three variables, so the locale of the machine running the test cannot leak
    // in.
    TempDir dir;
    const std::string config = dir / "config.ini";
    std::ofstream(config) << "[UI]\nLANGUAGE=auto\n";
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    // An empty variable is passed over, but "C" counts as set: in the last row it hides the two
    // English names behind it and gives Chinese. The first row gives Chinese for "C" too.
    for (const Case& c : {Case{"", "", "C", Language::kChinese},
                          {"", "", "zh_CN.UTF-8", Language::kChinese},
                          {"", "", "en_US.UTF-8", Language::kEnglish},
                          {"", "", "", Language::kChinese},
                          {"", "en_GB.UTF-8", "zh_CN.UTF-8", Language::kEnglish},
                          {"C", "en_GB.UTF-8", "en_US.UTF-8", Language::kChinese}}) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
        ScopedEnv lcAll("LC_ALL", c.lcAll);
        ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(ChosenLanguage(std::nullopt, config), c.language);
        // Auto given as the option follows the same rule without a config file.
        EXPECT_EQ(ChosenLanguage(LanguageChoice::kAuto, ""), c.language);
    }
}
#endif
