// The container, both passes, the chunk dispatch and TXTR, over hand-made
// files; and a table of damaged files, each refused with its message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "resources/chunk_hooks.h"
#include "resources/game_file.h"
#include "wad_test_util.h"

using qmtest::FindChunk;
using qmtest::GetU32;
using qmtest::PutU32;
using qmtest::SetU32;

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> data;
    for (uint32_t word : words) PutU32(data, word);
    return data;
}

// Byte offset of a chunk's data.
size_t DataOf(const std::vector<uint8_t>& file, const char* id) { return FindChunk(file, id) + 8; }

// A STRG with one string: count 1, one slot pointing at the length word 8 bytes into the data,
// length 5, then "hello" and a zero. It has to be chunk 0, because DataOffset(0) and kHelloText
// assume that.
void AddStrings(qmtest::WadBuilder& b) {
    uint32_t at = b.DataOffset(0);
    std::vector<uint8_t> data = Words({1, at + 8, 5});
    for (char c : std::string("hello")) data.push_back(static_cast<uint8_t>(c));
    data.push_back(0);
    b.Add("STRG", data);
}
constexpr uint32_t kHelloText = 16 + 12;  // STRG is chunk 0: data at 16, characters at +12

// One SCPT slot points at a record that holds the reference to "hello" followed by a zero word.
void AddScripts(qmtest::WadBuilder& b, size_t index) {
    uint32_t at = b.DataOffset(index);
    b.Add("SCPT", Words({1, at + 8, kHelloText, 0}));
}

// One texture-page entry that names TXTR entry `texture`.
void AddTexturePages(qmtest::WadBuilder& b, size_t index, int16_t texture) {
    // The list of one slot is followed by a 24-byte entry whose 16-bit field at entry offset 20
    // holds the TXTR index; after loading, that field holds the texture id instead.
    uint32_t at = b.DataOffset(index);
    std::vector<uint8_t> data = Words({1, at + 8});
    data.resize(data.size() + 24, 0);
    memcpy(&data[8 + 20], &texture, 2);
    b.Add("TPAG", data);
}

// Three TXTR slots: 0 empty, 1 and 2 entries whose images lie in the other
// order (2's image first, 7 bytes; then 1's, 5 bytes, up to the chunk's end).
void AddTextures(qmtest::WadBuilder& b, size_t index) {
    uint32_t at = b.DataOffset(index);
    // A list of 3 whose slot 0 is 0, so it is empty. Entries 1 (at +16) and 2 (at +24) are two
    // words each, the second being the image address: 2's image starts at +32 and 1's at +39. With
    // the data padded to 44 bytes, the image lengths are 7 and 5.
    std::vector<uint8_t> data = Words({3, 0, at + 16, at + 24, 1, at + 39, 0, at + 32});
    data.resize(44, 0xAB);
    b.Add("TXTR", data);
}

// Each helper gets its own chunk index so it can work out its absolute offsets; TPAG comes before
// TXTR.
std::vector<uint8_t> BaseFile() {
    qmtest::WadBuilder b;
    AddStrings(b);
    b.Add("GEN8", HeaderData(10));
    b.Add("OPTN", std::vector<uint8_t>(36 * 4, 0));
    AddScripts(b, 3);
    AddTexturePages(b, 4, 2);
    AddTextures(b, 5);
    return b.Bytes();
}

class GameFileTest : public WadFixture {};

TEST_F(GameFileTest, BaseFileLoadsAndDispatchesEveryChunk) {
    ASSERT_TRUE(BothPasses(BaseFile())) << Wad_LastError();
    EXPECT_STREQ(Wad_LastError(), "");
    EXPECT_EQ(Wad_StringCount(), 1u);
    EXPECT_STREQ(Wad_StringAt(0), "hello");
    EXPECT_EQ(Wad_StringAt(1), nullptr);
    const WadChunk* scripts = Wad_KeptChunk(Wad_ChunkId("SCPT"));
    ASSERT_NE(scripts, nullptr);
    // SCPT's first slot points at the record, and the record's first word references "hello".
    EXPECT_EQ(Text(Word(Word(scripts->offset + 4))), "hello");
    EXPECT_EQ(Wad_DataFormatVersion(), kWadFormatNew);
    EXPECT_FALSE(Wad_HasPrecompiledCode());
}

TEST_F(GameFileTest, ImagesRunToTheNextImageAndPagesGetTextureIds) {
    ASSERT_TRUE(BothPasses(BaseFile())) << Wad_LastError();
    // Slot 0 is empty; slot 1 became texture 0, slot 2 texture 1.
    EXPECT_EQ(Wad_TextureId(0), -1);
    EXPECT_EQ(Wad_TextureId(1), 0);
    EXPECT_EQ(Wad_TextureId(2), 1);
    EXPECT_EQ(ChunkHook_HeadlessImageLength(0), 5u);  // slot 1's image runs to the chunk's end
    EXPECT_EQ(ChunkHook_HeadlessImageLength(1), 7u);  // slot 2's image runs to slot 1's
    int16_t field;
    memcpy(&field, &m_bytes[DataOf(m_bytes, "TPAG") + 8 + 20], 2);
    EXPECT_EQ(field, 1);
}

TEST_F(GameFileTest, ReversedMagicIsAcceptedAndReadingLogsIt) {
    std::vector<uint8_t> file = BaseFile();
    // The magic written byte-reversed is still accepted, and the log names the container.
    memcpy(file.data(), "MROF", 4);
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("game.win"), file);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Wad_ReadGameFile(dir.File("game.win").c_str()));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("IFF wad found\n"), std::string::npos) << log;
    EXPECT_EQ(Wad_Length(), file.size());
    // The length given for graphics is 128 bytes more than the file.
    EXPECT_EQ(Wad_LengthForGraphics(), file.size() + 128);
    EXPECT_TRUE(Code_LoadFromWad(Wad_Block(), Wad_Length())) << Wad_LastError();
    EXPECT_TRUE(LoadGameData()) << Wad_LastError();
}

TEST_F(GameFileTest, MissingFileIsReported) {
    EXPECT_FALSE(Wad_ReadGameFile("/nonexistent/game.win"));
    EXPECT_NE(std::string(Wad_LastError()).find("cannot be read"), std::string::npos);
    EXPECT_FALSE(LoadGameData());
}

TEST_F(GameFileTest, PassTwoLogsEveryChunkAndSkipsEmptyOnes) {
    qmtest::WadBuilder b;
    b.Add("GEN8", HeaderData(10));
    b.Add("SCPT", {});  // size 0: logged, not handed to the reader
    b.Add("ZZZZ", {});  // unknown but empty: not reported
    ASSERT_TRUE(Pass1(b.Bytes()));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Pass2()) << Wad_LastError();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("initialise everything!\n"), std::string::npos);
    // GEN8's logged size is its data length, 112 bytes for HeaderData(10).
    EXPECT_NE(log.find("Process Chunk: GEN8   112\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Process Chunk: SCPT   0\n"), std::string::npos);
    EXPECT_EQ(log.find("unknown Chunk"), std::string::npos);
    EXPECT_EQ(Wad_KeptChunk(Wad_ChunkId("SCPT")), nullptr);
}

TEST_F(GameFileTest, PassOneLogsItsChunks) {
    qmtest::WadBuilder b;
    AddStrings(b);
    b.Add("GEN8", HeaderData(10));
    b.Add("CODE", Words({0}));
    b.Add("VARI", {});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Pass1(b.Bytes())) << Wad_LastError();
    std::string log = testing::internal::GetCapturedStdout();
    // Pass 1 logs in this order: the strings, the header, then function setup and code loading for
    // CODE.
    EXPECT_NE(log.find("ID_STRG\nGet Header Information\nInitQSLFunctions\nCode_Load()\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("VARI_Load()"), std::string::npos);  // empty: no reader
    // A CODE chunk, even one with an empty list, marks the file as having precompiled code.
    EXPECT_TRUE(Wad_HasPrecompiledCode());
}

TEST_F(GameFileTest, UnknownChunkFailsTheLoadAfterReadingEveryOtherChunk) {
    qmtest::WadBuilder b;
    b.Add("GEN8", HeaderData(10));
    b.Add("SCPT", Words({0}));
    b.Add("ABCD", Words({7}));
    b.Add("OBJT", Words({0}));
    ASSERT_TRUE(Pass1(b.Bytes()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Pass2());
    std::string log = testing::internal::GetCapturedStdout();
    // The unknown id is logged with a number, and pass 2 still keeps the chunks on both sides of
    // it before it fails.
    EXPECT_NE(log.find("unknown Chunk ABCD:1145258561\n"), std::string::npos) << log;
    EXPECT_NE(Wad_KeptChunk(Wad_ChunkId("SCPT")), nullptr);
    EXPECT_NE(Wad_KeptChunk(Wad_ChunkId("OBJT")), nullptr);
}

TEST_F(GameFileTest, OldHeaderChunksChooseTheOldDataFormat) {
    // Each header id is loaded as its own file, and the fixture is reused between the loads.
    for (const char* id : {"GEN7", "GENL"}) {
        qmtest::WadBuilder b;
        b.Add(id, HeaderData(7));
        ASSERT_TRUE(Pass1(b.Bytes())) << id;
        EXPECT_EQ(Wad_DataFormatVersion(), kWadFormatNew) << "pass 1 reads any header as the new format";
        ASSERT_TRUE(Pass2()) << Wad_LastError();
        EXPECT_EQ(Wad_DataFormatVersion(), kWadFormatOld) << id;
    }
}

TEST_F(GameFileTest, CheckedAccessStaysInsideTheBlock) {
    ASSERT_TRUE(BothPasses(BaseFile()));
    uint32_t length = Wad_Length();
    uint32_t value;
    EXPECT_EQ(Wad_At(0, 4), nullptr);  // offset 0 means none
    EXPECT_NE(Wad_At(length - 4, 4), nullptr);
    // A 4-byte read starting 3 bytes before the end would overrun the end by one byte.
    EXPECT_EQ(Wad_At(length - 3, 4), nullptr);
    // An offset near 2^32 plus a size must not wrap around the bounds check.
    EXPECT_EQ(Wad_At(0xFFFFFFFFu, 8), nullptr);
    EXPECT_FALSE(Wad_ReadU32(length, &value));
    EXPECT_EQ(Wad_String(length - 1), nullptr);  // the last byte (0xAB) has no terminator
    // Slot 1 of a one-slot list is out of range and reads as 0.
    EXPECT_EQ(Wad_ListSlot(WadList{1, length - 4}, 1), 0u);
}

TEST_F(GameFileTest, CodeOperandsMustLieInsideTheCodeChunk) {
    qmtest::WadBuilder b;
    b.Add("GEN8", HeaderData(10));
    uint32_t code = b.DataOffset(1);
    // Wad_CodeOperand(p) gives the word 4 bytes after p. So code + 4 yields 0xBBBB at code + 8,
    // while code + 8 would need bytes past the chunk's 12.
    b.Add("CODE", Words({0, 0xAAAA, 0xBBBB}));  // an empty list, then two code words
    ASSERT_TRUE(Pass1(b.Bytes())) << Wad_LastError();
    uint8_t* operand = Wad_CodeOperand(code + 4);
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(GetU32(std::vector<uint8_t>(operand, operand + 4), 0), 0xBBBBu);
    EXPECT_EQ(Wad_CodeOperand(code + 8), nullptr);   // the operand would pass the chunk's end
    EXPECT_EQ(Wad_CodeOperand(code - 8), nullptr);   // inside GEN8, not CODE
    EXPECT_EQ(Wad_CodeOperand(0xFFFFFFF0u), nullptr);
    // Twelve bytes of CODE hold one occurrence at most.
    EXPECT_TRUE(Wad_OccurrenceCountFits(1));
    // A negative count is reported as fitting.
    EXPECT_TRUE(Wad_OccurrenceCountFits(-5));
    EXPECT_FALSE(Wad_OccurrenceCountFits(2));
    EXPECT_FALSE(Wad_OccurrenceCountFits(INT32_MAX));
}

// ---- Damaged files ----------------------------------------------------------------

struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* message;  // part of the error text
};

// Sets the length word at offset 4 to the byte count after the 8-byte file header; it is needed
// after any change of size.
void FixLength(std::vector<uint8_t>& f) { SetU32(f, 4, static_cast<uint32_t>(f.size() - 8)); }

// Replaces chunk `id` (header and data) by a chunk with new data.
void ReplaceChunk(std::vector<uint8_t>& f, const char* id, const std::vector<uint8_t>& data) {
    // Keeps the 4-byte id, writes a new size word, and splices the new chunk in place of the old
    // header and data, so the chunks keep their order.
    size_t at = FindChunk(f, id);
    size_t end = at + 8 + GetU32(f, at + 4);
    std::vector<uint8_t> chunk(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4);
    PutU32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    f.erase(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(end));
    f.insert(f.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
    FixLength(f);
}

// Each case changes the base file in one place, at offsets that follow the layouts above. SCPT + 4
// is its first slot, STRG + 17 the zero after "hello", STRG + 8 its length word, TXTR + 20 entry
// 1's image address, and TPAG + 28 the low byte of the page's texture field. A TXTR size of 45
// overruns the last chunk by one byte, and 4 trailing bytes are too few for a chunk header.
const Damage kDamages[] = {
    {"truncated", [](auto& f) { f.resize(f.size() - 10); }, "length word"},
    {"length word lies", [](auto& f) { SetU32(f, 4, GetU32(f, 4) + 4); }, "length word"},
    {"tiny file", [](auto& f) { f.resize(8); SetU32(f, 4, 0); }, "only 8 bytes"},
    {"chunk size runs past the end", [](auto& f) { SetU32(f, FindChunk(f, "TXTR") + 4, 45); }, "says it holds"},
    {"chunk header cut short", [](auto& f) { f.resize(f.size() + 4, 0); FixLength(f); }, "cut short"},
    {"list count beyond the chunk", [](auto& f) { SetU32(f, DataOf(f, "SCPT"), 1000); }, "does not fit"},
    {"list count wraps", [](auto& f) { SetU32(f, DataOf(f, "SCPT"), 0x40000001); }, "does not fit"},
    {"slot outside the chunk", [](auto& f) { SetU32(f, DataOf(f, "SCPT") + 4, 0xFFFFFF00); }, "points outside"},
    {"slot in another chunk", [](auto& f) { SetU32(f, DataOf(f, "SCPT") + 4, 20); }, "points outside"},
    {"string without terminator", [](auto& f) { f[DataOf(f, "STRG") + 17] = 'x'; }, "not terminated"},
    {"string length lies", [](auto& f) { SetU32(f, DataOf(f, "STRG") + 8, 1000); }, "not terminated"},
    {"header name outside the block", [](auto& f) { SetU32(f, DataOf(f, "GEN8") + 4, 0xFFFFFFF0); }, "not point at a string"},
    {"header too short", [](auto& f) { ReplaceChunk(f, "GEN8", HeaderData(10, 12)); }, "too short"},
    {"room order beyond the header", [](auto& f) { SetU32(f, DataOf(f, "GEN8") + 104, 1000); }, "room order"},
    {"room order count wraps", [](auto& f) { SetU32(f, DataOf(f, "GEN8") + 104, 0x40000001); }, "room order"},
    {"options too short", [](auto& f) { ReplaceChunk(f, "OPTN", std::vector<uint8_t>(40, 0)); }, "too short"},
    {"constant count beyond the chunk", [](auto& f) { SetU32(f, DataOf(f, "OPTN") + 140, 0x20000000); }, "do not fit"},
    {"constant name outside the block",
     [](auto& f) {
         // The new OPTN has a constant count of 1 at offset 140, followed at 144 by a name
         // reference past the file's end and then a zero word.
         std::vector<uint8_t> options(36 * 4, 0);
         SetU32(options, 140, 1);
         PutU32(options, 0x7FFFFFF0);
         PutU32(options, 0);
         ReplaceChunk(f, "OPTN", options);
     },
     "not point at a string"},
    {"unknown chunk", [](auto& f) { f.insert(f.end(), {'Q', 'Q', 'Q', 'Q', 0, 0, 0, 0, 0, 0, 0, 0}); f[f.size() - 8] = 4; FixLength(f); }, "chunk QQQQ, which this runtime does not know"},
    {"loading image outside the file", [](auto& f) { SetU32(f, DataOf(f, "OPTN") + 104, static_cast<uint32_t>(f.size() - 10)); }, "loading image"},
    {"variables not whole records", [](auto& f) { f.insert(f.end(), {'V', 'A', 'R', 'I', 1, 0, 0, 0, 0}); FixLength(f); }, "whole number"},
    {"texture image outside the chunk", [](auto& f) { SetU32(f, DataOf(f, "TXTR") + 20, 0xFFFF0000); }, "lies outside"},
    {"page names a missing texture", [](auto& f) { f[DataOf(f, "TPAG") + 28] = 9; }, "names texture 9"},
    {"page names an empty texture slot", [](auto& f) { f[DataOf(f, "TPAG") + 28] = 0; }, "names texture 0"},
    {"page entry runs past its chunk", [](auto& f) { SetU32(f, DataOf(f, "TPAG") + 4, static_cast<uint32_t>(DataOf(f, "TPAG") + 20)); }, "runs past"},
    {"textures before pages",
     [](auto& f) {
         // TPAG and TXTR are the last two chunks, so cutting the file at TPAG drops both.
         size_t pages = FindChunk(f, "TPAG");
         f.resize(pages);  // drop TPAG and TXTR, then put TXTR back alone
         qmtest::WadBuilder b;
         (void)b;
         // The new TXTR is 12 bytes: count 1, and a slot pointing at pages + 16, the zero word
         // right after the slot.
         std::vector<uint8_t> txtr = {'T', 'X', 'T', 'R'};
         PutU32(txtr, 12);
         PutU32(txtr, 1);
         PutU32(txtr, static_cast<uint32_t>(pages + 16));
         PutU32(txtr, 0);
         f.insert(f.end(), txtr.begin(), txtr.end());
         FixLength(f);
     },
     "before the TPAG"},
};

class DamagedFileTest : public WadFixture, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsRefusedWithItsMessage) {
    std::vector<uint8_t> file = BaseFile();
    GetParam().apply(file);
    testing::internal::CaptureStdout();
    // Pass 2 runs only if pass 1 succeeds; the damage may be found in either pass.
    bool loaded = Pass1(file) && Pass2();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    std::string error = Wad_LastError();
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_NE(log.find(error), std::string::npos) << "the reason goes to the console";
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFileTest, testing::ValuesIn(kDamages), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest names may hold only letters, digits and underscores, so every other character in
    // a case name becomes an underscore.
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
