// The README's lists of built-in functions stay true to the function table:
// every name or pattern it gives as present is entered by some family, and
// none that its list of what is missing gives is entered.  A family that
// lands without its README line (or leaves one behind) fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/function_table.h"
#include "support/test_support.h"
#include "world/startup.h"

namespace {

// The lines of README.md between a "## " heading and the next one.
std::vector<std::string> Section(const std::string& heading) {
    std::ifstream file(qmtest::SourcePath("README.md"));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = line == "## " + heading;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The names in backticks on the section's list items (a list item runs from
// its "- " line to the next item or a blank line) that look like built-in
// names: lower-case words with an underscore or a trailing "*".
std::vector<std::string> ListedNames(const std::vector<std::string>& lines) {
    std::string items;
    bool inItem = false;
    for (const std::string& line : lines) {
        if (line.rfind("- ", 0) == 0) inItem = true;
        if (line.empty()) inItem = false;
        if (inItem) items += line + "\n";
    }
    std::vector<std::string> names;
    for (size_t open = items.find('`'); open != std::string::npos; open = items.find('`', open + 1)) {
        size_t close = items.find('`', open + 1);
        if (close == std::string::npos) break;
        std::string name = items.substr(open + 1, close - open - 1);
        open = close;
        if (name.empty() || name[0] == '-') continue;
        bool plain = name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_*") == std::string::npos;
        if (plain) names.push_back(name);
    }
    return names;
}

bool Matches(const std::string& pattern, const std::string& name) {
    if (!pattern.empty() && pattern.back() == '*') return name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return name == pattern;
}

class ReadmeBuiltins : public testing::Test {
protected:
    static void SetUpTestSuite() {
        InitBuiltinFamilies();
        for (int32_t i = 0; i < Function_Count(); ++i) {
            const char* name = nullptr;
            BuiltinHandler handler = nullptr;
            int32_t count = 0;
            Function_GetEntry(i, &name, &handler, &count);
            if (name != nullptr) s_names.push_back(name);
        }
    }
    static bool Entered(const std::string& pattern) {
        for (const std::string& name : s_names) {
            if (Matches(pattern, name)) return true;
        }
        return false;
    }
    static std::vector<std::string> s_names;
};
std::vector<std::string> ReadmeBuiltins::s_names;

TEST_F(ReadmeBuiltins, WhatItListsAsPresentIsEntered) {
    std::vector<std::string> present = ListedNames(Section("Built-in functions"));
    ASSERT_GT(present.size(), 10u) << "the README's list of built-in functions is missing";
    for (const std::string& pattern : present) EXPECT_TRUE(Entered(pattern)) << pattern;
}

TEST_F(ReadmeBuiltins, WhatItListsAsMissingIsNotEntered) {
    std::vector<std::string> missing = ListedNames(Section("What it does not do yet"));
    for (const std::string& pattern : missing) {
        EXPECT_FALSE(Entered(pattern)) << pattern << " is entered: the README still lists it as missing";
    }
}

}  // namespace
