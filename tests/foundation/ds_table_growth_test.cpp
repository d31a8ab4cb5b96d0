// Maps made of bucket groups and tables that search for a free id from the
// lowest one that may be free: the same order and ids as one flat bucket
// array and a search from 0 would give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/ds_map.h"
#include "foundation/ds_table.h"

namespace {

ScriptValue Key(const std::string& text) { return ScriptValue{VALUE_STRING, const_cast<char*>(text.c_str()), 0.0}; }

TEST(DsMapGroups, WalksFollowTheBucketsInBothDirectionsAcrossGroups) {
    CDS_Map map;
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) keys.push_back("key" + std::to_string(i * 37));
    struct Entry {
        uint32_t bucket;
        int inserted;
        std::string key;
    };
    std::vector<Entry> expected;
    for (int round = 0; round < 2; ++round) {  // refilled after a Clear
        map.Clear();
        expected.clear();
        for (size_t i = 0; i < keys.size(); ++i) {
            ScriptValue key = Key(keys[i]);
            ScriptValue value{VALUE_REAL, nullptr, static_cast<double>(i)};
            ASSERT_TRUE(map.Add(&key, &value));
            expected.push_back({DsValue::KeyHash(&key) & (kDsMapBuckets - 1), static_cast<int>(i), keys[i]});
        }
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
    std::vector<std::string> forward, backward;
    for (const DsMapPair* p = map.FindFirst(); p != nullptr; p = map.FindNext(&p->key)) forward.push_back(p->key.str);
    for (const DsMapPair* p = map.FindLast(); p != nullptr; p = map.FindPrevious(&p->key)) backward.push_back(p->key.str);
    ASSERT_EQ(forward.size(), keys.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(forward[i], expected[i].key) << i;
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    // Emptying a group's only pairs leaves the walk passing over it.
    for (size_t i = 0; i < keys.size(); i += 2) {
        ScriptValue key = Key(keys[i]);
        EXPECT_TRUE(map.Delete(&key));
    }
    int left = 0;
    for (const DsMapPair* p = map.FindFirst(); p != nullptr; p = map.FindNext(&p->key)) ++left;
    EXPECT_EQ(left, 150);
}

TEST(DsTableIds, NewStructuresTakeTheLowestEmptySlot) {
    DsTable<CDS_Map> table;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(table.Add(new CDS_Map), i);
    EXPECT_TRUE(table.Destroy(30));
    EXPECT_TRUE(table.Destroy(7));
    EXPECT_EQ(table.NewId(), 7);
    EXPECT_EQ(table.NewId(), 7);  // reserved, still empty until Set
    table.Set(7, new CDS_Map);
    EXPECT_EQ(table.Add(new CDS_Map), 30);
    EXPECT_EQ(table.Add(new CDS_Map), 40);
    table.DestroyAll();
    EXPECT_EQ(table.Add(new CDS_Map), 0);
}

}  // namespace
