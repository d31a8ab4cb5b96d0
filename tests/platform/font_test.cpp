/*
 * Tests TFont's fields, the weight it derives from the style, Assign, and who owns the name.
 * NameOf treats the string from GetName as the caller's to free with MEM_FREE and turns a null
 * name into "<null>". The test sets the name to null on the original and checks that the copy
 * keeps its own name.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/memory_manager.h"
#include "platform/font.h"

namespace {
std::string NameOf(const IZZFont& font) {
    char* name = font.GetName();
    std::string copy = name != nullptr ? name : "<null>";
    if (name != nullptr) MEM_FREE(name);
    return copy;
}
}  // namespace

TEST(Font, FieldsNamesAndAssign) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(12);
    font.SetHeight(-16);
    font.SetStyle(kFontBold | kFontUnderline);
    EXPECT_EQ(NameOf(font), "Arial");
    EXPECT_EQ(font.GetSize(), 12);
    EXPECT_EQ(font.GetHeight(), -16);
    EXPECT_EQ(font.GetStyle(), kFontBold | kFontUnderline);
    // Bold gives a weight of 700, and a style without bold gives 400.
    EXPECT_EQ(font.Weight(), 700);
    EXPECT_EQ(font.GetHandle(), nullptr);  // no system font objects here

    TFont copy;
    copy.Assign(&font);
    EXPECT_EQ(NameOf(copy), "Arial");
    EXPECT_EQ(copy.GetHeight(), -16);
    EXPECT_EQ(copy.GetStyle(), kFontBold | kFontUnderline);

    font.SetName(nullptr);  // frees the name; the copy keeps its own
    EXPECT_EQ(NameOf(font), "<null>");
    EXPECT_EQ(NameOf(copy), "Arial");
    font.SetStyle(kFontItalic);
    EXPECT_EQ(font.Weight(), 400);
}
