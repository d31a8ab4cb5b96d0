// The desktop's answers: language codes, priorities, the clipboard without
// a running video subsystem, display density.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

TEST(Desktop, LocalesGiveTheLanguageCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"da_DK.UTF-8", "da"}, {"cs_CZ", "cs"},  {"pt_BR.UTF-8@x", "pt"}, {"nb_NO.UTF-8", "no"}, {"sr_RS", "hr"},
        {"hsb_DE", "dsb"},     {"C", "--"},      {"POSIX", "--"},         {"fa_IR", "--"},       {"EN_us", "en"},
        {"", "--"}};
    // Each locale gives a language code, or "--" when none applies; the cases cover case folding,
    // a suffix after the country, and codes remapped to a different one.
    for (const auto& [locale, code] : cases) EXPECT_EQ(Platform_LanguageOfLocale(locale), code) << locale;
    qmtest::EnvironmentGuard env;
    // With LC_ALL unset, LC_MESSAGES wins over LANG; once LC_MESSAGES is removed, LANG answers.
    env.Set("LC_ALL", nullptr);
    env.Set("LC_MESSAGES", "fr_FR.UTF-8");
    env.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Platform_GetLanguage(), "fr");
    env.Set("LC_MESSAGES", nullptr);
    EXPECT_EQ(Platform_GetLanguage(), "de");
}

TEST(Desktop, PrioritiesAndDensity) {
    // Priorities from -3 to 3 map to these nice values, and a priority outside that range gives 0.
    const std::pair<int, int> cases[] = {{-3, 19}, {-2, 2}, {-1, 1}, {0, 0}, {1, -1}, {2, -5}, {3, -15}, {7, 0}};
    for (const auto& [priority, nice] : cases) EXPECT_EQ(Platform_NiceForPriority(priority), nice) << priority;
    Platform_SetPriority(3);  // refused without privileges: nothing happens
    EXPECT_EQ(Platform_GetDpiX(), 96.0);
    EXPECT_EQ(Platform_GetDpiY(), 96.0);
}

TEST(Desktop, ClipboardKeepsAnEmptyTextAsText) {
    Clipboard_SetText("");
    EXPECT_TRUE(Clipboard_HasText());
    Clipboard_SetText("Grüße");
    EXPECT_TRUE(Clipboard_HasText());
    EXPECT_EQ(Clipboard_GetText(), "Grüße");
}

}  // namespace
