// ScriptValue: the copy and release rules.
#include <gtest/gtest.h>

#include "foundation/memory_manager.h"
#include "script/script_value.h"

namespace {

TEST(ScriptValue, CopyDuplicatesTheText) {
    ScriptValue a = ScriptValue_Zero();
    ScriptValue_SetString(&a, "hello");
    ScriptValue b = ScriptValue_Zero();
    ScriptValue_Copy(&b, &a);
    EXPECT_EQ(b.kind, VALUE_STRING);
    EXPECT_STREQ(b.str, "hello");
    // Copy gives b its own buffer, so freeing a afterwards leaves b's text readable.
    EXPECT_NE(b.str, a.str);
    ScriptValue_Free(&a);
    EXPECT_EQ(a.str, nullptr);
    EXPECT_STREQ(ScriptValue_Text(&b), "hello");
    ScriptValue_Free(&b);
}

TEST(ScriptValue, EmptyTextBecomesNull) {
    // The fields go in the order kind, str, real; a one-character heap text is emptied in place,
    // so Copy sees a non-null pointer to an empty string.
    ScriptValue empty = {VALUE_STRING, ScriptValue_DupText("x"), 0};
    empty.str[0] = '\0';
    ScriptValue copy = ScriptValue_Zero();
    ScriptValue_Copy(&copy, &empty);
    EXPECT_EQ(copy.kind, VALUE_STRING);
    // Empty text is stored as a null pointer, yet Text still answers "" for it.
    EXPECT_EQ(copy.str, nullptr);
    EXPECT_STREQ(ScriptValue_Text(&copy), "");
    ScriptValue_SetString(&copy, "");
    EXPECT_EQ(copy.str, nullptr);
    ScriptValue_Free(&empty);
}

TEST(ScriptValue, OverwritingReleasesAndSelfCopyIsSafe) {
    uint32_t blocks = MemoryManager::BlockCount();
    ScriptValue v = ScriptValue_Zero();
    ScriptValue_SetString(&v, "one");
    // The source text is the value's own block. The final block count shows that this set, the
    // self-copy and the change of kind leave no block behind.
    ScriptValue_SetString(&v, v.str);  // from its own text
    EXPECT_STREQ(v.str, "one");
    ScriptValue_Copy(&v, &v);
    EXPECT_STREQ(v.str, "one");
    ScriptValue_SetReal(&v, 2.5);  // string to real frees the text
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.str, nullptr);
    EXPECT_EQ(v.real, 2.5);
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}

TEST(ScriptValue, RealOwnsNothing) {
    // A real may carry a stale pointer while an operation builds it; release
    // must not free it.
    char stale[] = "not a heap block";
    ScriptValue v = {VALUE_REAL, stale, 1.0};
    ScriptValue_Free(&v);
    EXPECT_EQ(v.str, nullptr);
    ScriptValue copy = ScriptValue_Zero();
    v.str = stale;
    // A real's pointer is never carried over by Copy.
    ScriptValue_Copy(&copy, &v);
    EXPECT_EQ(copy.str, nullptr);
    EXPECT_EQ(copy.real, 1.0);
}

}  // namespace
