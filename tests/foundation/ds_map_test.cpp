#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>
#include <string>

#include "foundation/crc32.h"
#include "foundation/ds_map.h"
#include "foundation/memory_manager.h"
#include "support/ds_values.h"

namespace {

using qmtest::Val;
using qmtest::Written;

std::string KeyOf(const DsMapPair* pair) {
    if (pair == nullptr) return "none";
    if (pair->key.kind == VALUE_STRING) return ScriptValue_Text(&pair->key);
    return std::to_string(pair->key.real);
}

// Two different texts with the same CRC-32.
constexpr const char* kCollidingA = "amrzgcow";
constexpr const char* kCollidingB = "gcmhgnyf";

}  // namespace

TEST(DsMap, AddReplaceDeleteAndFind) {
    CDS_Map map;
    EXPECT_TRUE(map.Add(&Val("k"), &Val(1.0)));
    EXPECT_FALSE(map.Add(&Val("k"), &Val(2.0)));  // the first value stays
    EXPECT_EQ(map.Find(&Val("k"))->real, 1.0);
    EXPECT_TRUE(map.Replace(&Val("k"), &Val("v")));
    EXPECT_STREQ(map.Find(&Val("k"))->str, "v");
    EXPECT_FALSE(map.Replace(&Val(5.0), &Val("five")));  // missing: added
    EXPECT_TRUE(map.Exists(&Val(5.0)));
    EXPECT_FALSE(map.Exists(&Val("5")));  // kinds differ
    EXPECT_EQ(map.Size(), 2);
    EXPECT_TRUE(map.Delete(&Val("k")));
    EXPECT_FALSE(map.Delete(&Val("k")));
    EXPECT_EQ(map.Find(&Val("k")), nullptr);
    map.Clear();
    EXPECT_TRUE(map.Empty());
    map.Add(&Val("left"), &Val("behind"));
    map.Destroy();  // the object itself goes later (here: at the end of the scope)
    map.Destroy();
}

TEST(DsMap, KeysWithTheSameCrcAreStillDifferentKeys) {
    ASSERT_EQ(CRC32_String(kCollidingA), CRC32_String(kCollidingB));
    CDS_Map map;
    EXPECT_TRUE(map.Add(&Val(kCollidingA), &Val(1.0)));
    EXPECT_TRUE(map.Add(&Val(kCollidingB), &Val(2.0)));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find(&Val(kCollidingA))->real, 1.0);
    EXPECT_EQ(map.Find(&Val(kCollidingB))->real, 2.0);
    EXPECT_TRUE(map.Delete(&Val(kCollidingB)));
    EXPECT_EQ(map.Find(&Val(kCollidingB)), nullptr);
    EXPECT_EQ(map.Find(&Val(kCollidingA))->real, 1.0);
}

TEST(DsMap, IterationFollowsBucketsThenInsertionOrder) {
    CDS_Map map;
    EXPECT_EQ(map.FindFirst(), nullptr);
    EXPECT_EQ(map.FindLast(), nullptr);
    // Collect some keys and their buckets; the walk must be ordered by bucket.
    const char* keys[] = {"alpha", "beta", "gamma", "delta", kCollidingA, kCollidingB};
    for (const char* key : keys) map.Add(&Val(key), &Val(0.0));
    uint32_t previousBucket = 0;
    int visited = 0;
    std::string order;
    for (const DsMapPair* pair = map.FindFirst(); pair != nullptr; pair = map.FindNext(&pair->key)) {
        uint32_t bucket = pair->hash & (kDsMapBuckets - 1);
        EXPECT_GE(bucket, previousBucket);
        previousBucket = bucket;
        order += KeyOf(pair) + " ";
        ++visited;
    }
    EXPECT_EQ(visited, 6);
    // The colliding pair shares a bucket: insertion order within it.
    EXPECT_LT(order.find(kCollidingA), order.find(kCollidingB));
    EXPECT_EQ(map.FindNext(&map.FindLast()->key), nullptr);
    EXPECT_EQ(map.FindPrevious(&map.FindFirst()->key), nullptr);
    EXPECT_EQ(KeyOf(map.FindPrevious(&Val(kCollidingB))), kCollidingA);
    EXPECT_EQ(map.FindNext(&Val("missing")), nullptr);
}

TEST(DsMap, AssignCopiesEveryPairInOrder) {
    CDS_Map source, copy;
    source.Add(&Val("a"), &Val("text"));
    source.Add(&Val(2.0), &Val(3.0));
    copy.Add(&Val("old"), &Val(0.0));
    copy.Assign(&source);
    source.Clear();
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_FALSE(copy.Exists(&Val("old")));
    EXPECT_STREQ(copy.Find(&Val("a"))->str, "text");
    ScriptValue key = ScriptValue_Zero();
    DsValue::KeyToScriptValue(copy.FindFirst(), &key);
    EXPECT_TRUE(copy.Exists(&key));
    ScriptValue_Free(&key);
}

// ---- the map string form ----------------------------------------------------------------

TEST(DsMapText, HandComputedForms) {
    struct Case {
        const char* what;
        const char* key;  // null: the real keyReal
        double keyReal;
        const char* value;  // null: the real valueReal
        double valueReal;
        const char* text;
    } cases[] = {
        {"string key, real value", "a", 0, nullptr, 1.0, "1:61:3FF0"},
        {"real 0 key, empty string value", nullptr, 0.0, "", 0, "2::"},
        {"both strings, UTF-8", "\xC3\xA9t\xC3\xA9", 0, "\xE2\x9C\x93", 0, "3:C3A974C3A9:E29C93"},
        {"reals lose trailing zero bytes", nullptr, 0.5, nullptr, 256.0, "0:3FE0:4070"},
        {"inner zero bytes stay", nullptr, 1.0000000000000002, nullptr, -2.0, "0:3FF0000000000001:C0"},
        {"a real without zero bytes", nullptr, 0.1, nullptr, 0.0, "0:3FB999999999999A:"},
    };
    for (const Case& c : cases) {
        CDS_Map map;
        Val key = c.key != nullptr ? Val(c.key) : Val(c.keyReal);
        Val value = c.value != nullptr ? Val(c.value) : Val(c.valueReal);
        map.Add(&key, &value);
        EXPECT_EQ(Written(map), c.text) << c.what;
        CDS_Map read;
        ASSERT_TRUE(read.ReadFromString(c.text)) << c.what;
        ASSERT_EQ(read.Size(), 1) << c.what;
        const ScriptValue* found = read.Find(&key);
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(DsValue::Compare(found, &value), 0) << c.what;
        EXPECT_EQ(found->kind, value.operator&()->kind) << c.what;
    }
}

TEST(DsMapText, ManyPairsRoundTripInIterationOrder) {
    CDS_Map map;
    EXPECT_EQ(Written(map), "");
    for (int i = 0; i < 50; ++i) {
        std::string key = "key" + std::to_string(i) + "\xD0\x96";
        map.Add(&Val(key.c_str()), &Val(i * 1.25));
        map.Add(&Val(static_cast<double>(-i)), &Val(key.c_str()));
    }
    std::string text = Written(map);
    CDS_Map read;
    read.Add(&Val("stale"), &Val(1.0));
    ASSERT_TRUE(read.ReadFromString(text.c_str()));
    EXPECT_EQ(read.Size(), 100);
    EXPECT_FALSE(read.Exists(&Val("stale")));  // reading replaces the pairs
    EXPECT_EQ(Written(read), text);
    ASSERT_TRUE(read.ReadFromString(""));
    EXPECT_TRUE(read.Empty());
}

TEST(DsMapText, LowerCaseDigitsDecodeAndDuplicatesAreKept) {
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString("1:61:3ff8,1:61:4000"));
    EXPECT_EQ(map.Size(), 2);  // the text may repeat a key; both pairs go in
    EXPECT_EQ(map.Find(&Val("a"))->real, 1.5);  // the first is found
    EXPECT_EQ(Written(map), "1:61:3FF8,1:61:40");
}

TEST(DsMapText, DamagedTextsFailAndLeaveTheMapAlone) {
    const char* damaged[] = {
        "1:61:3FF0,",          // a separator promises another entry
        "1:6:3FF0",            // odd number of digits
        "4:61:3FF0",           // flag outside 0..3
        "/:61:3FF0",
        "161:3FF0",            // no ':' after the flag
        "1:61",                // no value
        "1:61,3FF0",           // ',' where ':' belongs
        "1:61:3FF0:12",        // ':' where ',' or the end belongs
        "0:3FF0000000000000000:", "0:3FF000000000000000:",  // a real of more than 8 bytes
        "1:6G:3FF0",           // not a hexadecimal digit
        "1:61:3F F0",
        "3:6100:62",           // a NUL byte inside a text
        "1",
        ",",
    };
    for (const char* text : damaged) {
        CDS_Map map;
        map.Add(&Val("keep"), &Val(1.0));
        EXPECT_FALSE(map.ReadFromString(text)) << text;
        EXPECT_EQ(Written(map), "1:6B656570:3FF0") << text;
    }
    CDS_Map map;
    EXPECT_FALSE(map.ReadFromString(nullptr));
}

TEST(DsMapText, EveryPrefixOfATextReadsCleanly) {
    CDS_Map map;
    map.Add(&Val("k\xC3\xA9y"), &Val(0.1));
    map.Add(&Val(3.0), &Val("v"));
    std::string text = Written(map);
    for (size_t n = 0; n < text.size(); ++n) {
        std::string prefix = text.substr(0, n);
        CDS_Map read;
        if (read.ReadFromString(prefix.c_str())) {
            std::string again = Written(read);
            EXPECT_LE(read.Size(), 2) << prefix;
        } else {
            EXPECT_TRUE(read.Empty()) << prefix;
        }
    }
}

TEST(DsMapText, ChangedCharactersReadCleanly) {
    CDS_Map map;
    map.Add(&Val("k\xC3\xA9y"), &Val(0.1));
    map.Add(&Val(3.0), &Val("v"));
    map.Add(&Val(""), &Val(0.0));
    std::string text = Written(map);
    std::mt19937 generator(99);
    const char kAlphabet[] = "0123456789ABCDEFabcdefg:,";
    for (int round = 0; round < 500; ++round) {
        std::string damaged = text;
        damaged[generator() % damaged.size()] = kAlphabet[generator() % (sizeof(kAlphabet) - 1)];
        CDS_Map read;
        read.Add(&Val("keep"), &Val(1.0));
        if (read.ReadFromString(damaged.c_str())) {
            // Whatever was read is a sound map: it writes and reads back the same.
            std::string again = Written(read);
            CDS_Map reread;
            ASSERT_TRUE(reread.ReadFromString(again.c_str())) << damaged;
            EXPECT_EQ(Written(reread), again) << damaged;
        } else {
            EXPECT_EQ(Written(read), "1:6B656570:3FF0") << damaged;
        }
    }
}

TEST(DsMapText, DeletingARepeatedKeyFindsTheNextPairOfIt) {
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString("1:61:3FF0,1:62:40,1:61:4008,1:61:4010"));
    EXPECT_EQ(map.Find(&Val("a"))->real, 1.0);
    EXPECT_TRUE(map.Delete(&Val("a")));
    EXPECT_EQ(map.Find(&Val("a"))->real, 3.0);
    EXPECT_TRUE(map.Delete(&Val("a")));
    EXPECT_EQ(map.Find(&Val("a"))->real, 4.0);
    EXPECT_TRUE(map.Delete(&Val("a")));
    EXPECT_FALSE(map.Exists(&Val("a")));
    EXPECT_EQ(map.Find(&Val("b"))->real, 2.0);
    EXPECT_EQ(map.Size(), 1);
}

TEST(DsMap, ManyKeysAddedAndDeletedAreFoundExactly) {
    // Enough keys to grow the lookup index many times and to make long
    // probe runs, then deletions in a scattered order: every key must be
    // found exactly while present, with its own value.
    CDS_Map map;
    constexpr int kKeys = 20000;
    for (int i = 0; i < kKeys; ++i) {
        ASSERT_TRUE(map.Add(&Val(("key" + std::to_string(i)).c_str()), &Val(double(i))));
        ASSERT_TRUE(map.Add(&Val(double(i)), &Val(-double(i))));
    }
    std::mt19937 random(7);
    std::vector<int> order(kKeys);
    for (int i = 0; i < kKeys; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (int n = 0; n < kKeys / 2; ++n) ASSERT_TRUE(map.Delete(&Val(("key" + std::to_string(order[n])).c_str())));
    EXPECT_EQ(map.Size(), kKeys + kKeys / 2);
    int found = 0;
    for (int i = 0; i < kKeys; ++i) {
        const ScriptValue* value = map.Find(&Val(("key" + std::to_string(i)).c_str()));
        if (value != nullptr) {
            ++found;
            EXPECT_EQ(value->real, i);
        }
        ASSERT_NE(map.Find(&Val(double(i))), nullptr);
        EXPECT_EQ(map.Find(&Val(double(i)))->real, -i);
    }
    EXPECT_EQ(found, kKeys / 2);
    for (int n = 0; n < kKeys / 2; ++n) EXPECT_FALSE(map.Exists(&Val(("key" + std::to_string(order[n])).c_str())));
    // Cleared and refilled, the index starts again.
    map.Clear();
    EXPECT_FALSE(map.Exists(&Val(1.0)));
    EXPECT_TRUE(map.Add(&Val(1.0), &Val(2.0)));
    EXPECT_EQ(map.Find(&Val(1.0))->real, 2.0);
}

// Small maps keep their pairs in one chain and move them into buckets when
// they grow past kDsMapSmallPairs: at every size on both sides of that, with
// deletions and a pair of keys sharing a bucket, the walks in both
// directions give what buckets ordered by insertion give.
TEST(DsMap, SmallMapsWalkAsBucketedOnesOnBothSidesOfTheLimit) {
    struct Entry {
        uint32_t bucket;
        std::string key;
    };
    for (int size = 1; size <= kDsMapSmallPairs + 4; ++size) {
        CDS_Map map;
        std::vector<Entry> expected;
        for (int i = 0; i < size; ++i) {
            std::string key = "k" + std::to_string(i * 7);
            if (i == 1) key = kCollidingA;
            if (i == size - 1 && size > 2) key = kCollidingB;
            ASSERT_TRUE(map.Add(&Val(key.c_str()), &Val(static_cast<double>(i))));
            expected.push_back({CRC32_String(key.c_str()) & (kDsMapBuckets - 1), key});
            if (i == 3) {  // a deletion on the way, and a key added again
                ASSERT_TRUE(map.Delete(&Val("k0")));
                expected.erase(expected.begin());
                ASSERT_TRUE(map.Add(&Val("k0"), &Val(-1.0)));
                expected.push_back({CRC32_String("k0") & (kDsMapBuckets - 1), "k0"});
            }
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
        std::vector<std::string> want, forward, backward;
        for (const Entry& e : expected) want.push_back(e.key);
        for (const DsMapPair* p = map.FindFirst(); p != nullptr; p = map.FindNext(&p->key)) forward.push_back(KeyOf(p));
        for (const DsMapPair* p = map.FindLast(); p != nullptr; p = map.FindPrevious(&p->key))
            backward.insert(backward.begin(), KeyOf(p));
        EXPECT_EQ(forward, want) << size;
        EXPECT_EQ(backward, want) << size;
        EXPECT_EQ(map.Size(), static_cast<int32_t>(want.size()));
        for (const std::string& key : want) EXPECT_TRUE(map.Exists(&Val(key.c_str()))) << key;
        // Emptied by deletions, then cleared and used again.
        for (const std::string& key : want) EXPECT_TRUE(map.Delete(&Val(key.c_str())));
        EXPECT_EQ(map.FindFirst(), nullptr);
        EXPECT_EQ(map.FindLast(), nullptr);
        map.Clear();
        map.Add(&Val("again"), &Val(1.0));
        EXPECT_EQ(KeyOf(map.FindFirst()), "again");
    }
}
