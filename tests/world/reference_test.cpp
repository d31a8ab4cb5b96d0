// The authors' reference (docs/reference/) stays true to the runtime's own
// tables: every built-in function has an entry "- `name(arguments)`" whose
// arguments agree with the count the function table checks calls against,
// every entry names a function the table has, and every built-in variable
// and constant is named somewhere in the reference.  A family that gains a
// function without its line (or a line that outlives its function) fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script/constants.h"
#include "script/function_table.h"
#include "script/builtin_vars.h"
#include "script/variables.h"
#include "support/test_support.h"
#include "world/startup.h"

namespace {

struct Entry {
    std::string page;
    int32_t argumentCount;  // kAnyArgumentCount when the list ends in "..."
};

// Every page of docs/reference, read whole and keyed by file name.
std::map<std::string, std::string> ReadPages() {
    std::map<std::string, std::string> pages;
    for (const auto& item : std::filesystem::directory_iterator(qmtest::SourcePath("docs/reference"))) {
        if (item.path().extension() != ".md") continue;
        std::ifstream file(item.path());
        std::stringstream text;
        text << file.rdbuf();
        pages[item.path().filename().string()] = text.str();
    }
    return pages;
}

// How many arguments "a, b, c" names: 0 for an empty list, kAnyArgumentCount
// when the list ends in "...".  An optional argument ("[name]") still counts,
// since the table checks a fixed count.
int32_t CountArguments(const std::string& list) {
    if (list.find("...") != std::string::npos) return kAnyArgumentCount;
    if (list.find_first_not_of(' ') == std::string::npos) return 0;
    int32_t count = 1;
    for (char c : list) count += c == ',';
    return count;
}

// The entries of the pages: list items that open with "`name(arguments)` →"
// (other list items may quote code, as "- `repeat (n)` rounds n").
// A name documented twice keeps its first entry and is reported.
std::map<std::string, Entry> ReadEntries(const std::map<std::string, std::string>& pages,
                                         std::vector<std::string>* twice) {
    std::map<std::string, Entry> entries;
    for (const auto& [page, text] : pages) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("- `", 0) != 0) continue;
            size_t open = line.find('(', 3);
            size_t close = line.find(")` \u2192", 3);
            size_t tick = line.find('`', 3);
            if (open == std::string::npos || close == std::string::npos || open > tick) continue;
            std::string name = line.substr(3, open - 3);
            Entry entry{page, CountArguments(line.substr(open + 1, close - open - 1))};
            if (!entries.emplace(name, entry).second) twice->push_back(name);
        }
    }
    return entries;
}

// Whether `name` stands in backticks somewhere in the pages, alone or with
// an index ("`alarm[0..11]`").
bool Named(const std::map<std::string, std::string>& pages, const std::string& name) {
    for (const auto& [page, text] : pages) {
        if (text.find("`" + name + "`") != std::string::npos) return true;
        if (text.find("`" + name + "[") != std::string::npos) return true;
    }
    return false;
}

class Reference : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // What the families enter now, whatever other tests of this program
        // have added to the table before.
        s_firstBuiltin = Function_Count();
        InitBuiltinFamilies();
        s_endBuiltin = Function_Count();
        EXPECT_GT(s_endBuiltin, s_firstBuiltin) << "the families entered nothing";
        Variable_BuiltIn_EnsureInit();
        Code_Constant_Init(false);  // the built-in and platform constants, nothing a test added
        s_pages = ReadPages();
        s_entries = ReadEntries(s_pages, &s_twice);
    }
    static std::map<std::string, std::string> s_pages;
    static std::map<std::string, Entry> s_entries;
    static std::vector<std::string> s_twice;
    static int32_t s_firstBuiltin, s_endBuiltin;
};
std::map<std::string, std::string> Reference::s_pages;
std::map<std::string, Entry> Reference::s_entries;
std::vector<std::string> Reference::s_twice;
int32_t Reference::s_firstBuiltin = 0;
int32_t Reference::s_endBuiltin = 0;

TEST_F(Reference, EveryBuiltInFunctionHasAnEntryWithItsArgumentCount) {
    ASSERT_GT(s_entries.size(), 1000u) << "the reference pages are missing";
    for (int32_t i = s_firstBuiltin; i < s_endBuiltin; ++i) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        Function_GetEntry(i, &name, &handler, &count);
        if (name == nullptr) continue;
        auto entry = s_entries.find(name);
        if (entry == s_entries.end()) {
            ADD_FAILURE() << name << " has no entry";
            continue;
        }
        EXPECT_EQ(entry->second.argumentCount, count) << name << " in " << entry->second.page;
    }
}

TEST_F(Reference, EveryEntryIsABuiltInFunctionDocumentedOnce) {
    for (const auto& [name, entry] : s_entries) {
        int32_t id = kUnknownFunctionId;
        EXPECT_TRUE(Function_Find(name.c_str(), &id)) << name << " in " << entry.page << " is no built-in";
    }
    EXPECT_TRUE(s_twice.empty()) << "documented twice: " << testing::PrintToString(s_twice);
}

TEST_F(Reference, EveryBuiltInVariableIsNamed) {
    ASSERT_GT(Variable_BuiltIn_Count(), 100);
    for (int32_t id = 0; id < Variable_BuiltIn_Count(); ++id) {
        const char* name = Variable_BuiltIn_Name(id);
        EXPECT_TRUE(Named(s_pages, name)) << name;
    }
}

TEST_F(Reference, EveryConstantIsNamed) {
    ASSERT_GE(Code_Constant_Count(), kBuiltInConstantCount);
    for (int32_t i = 0; i < Code_Constant_Count(); ++i) {
        const char* name = Code_Constant_Name(i);
        EXPECT_TRUE(Named(s_pages, name)) << name;
    }
}

}  // namespace
