#pragma once
// Loading game data files in the test process: the bytes stay in the fixture
// for as long as the loader keeps addresses into them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/game_file.h"
#include "support/test_support.h"

class WadFixture : public ::testing::Test {
protected:
    void TearDown() override { Wad_Free(); }

    // Runs pass 1 over `bytes` (kept in the fixture).
    bool Pass1(std::vector<uint8_t> bytes) {
        m_bytes = std::move(bytes);
        return Code_LoadFromWad(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    }
    bool Pass2() { return Wad_ProcessChunks(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())); }
    bool BothPasses(std::vector<uint8_t> bytes) { return Pass1(std::move(bytes)) && Pass2(); }

    // Checked reads from the loaded block; a failed read fails the test.
    uint32_t Word(uint32_t offset) {
        uint32_t value = 0;
        EXPECT_TRUE(Wad_ReadU32(offset, &value)) << "offset " << offset;
        return value;
    }
    int32_t Int(uint32_t offset) { return static_cast<int32_t>(Word(offset)); }
    float Real(uint32_t offset) {
        float value = 0;
        EXPECT_TRUE(Wad_ReadF32(offset, &value)) << "offset " << offset;
        return value;
    }
    std::string Text(uint32_t offset) {
        const char* text = Wad_String(offset);
        EXPECT_NE(text, nullptr) << "offset " << offset;
        return text != nullptr ? text : "";
    }

    std::vector<uint8_t> m_bytes;
};

// A header chunk of the given version with every string field 0 and `words`
// words in all (the room-order count is 0 wherever it sits).
inline std::vector<uint8_t> HeaderData(int version, int words = 28) {
    std::vector<uint8_t> data;
    for (int i = 0; i < words; ++i) qmtest::PutU32(data, 0);
    data[0] = 1;
    data[1] = static_cast<uint8_t>(version);
    return data;
}
