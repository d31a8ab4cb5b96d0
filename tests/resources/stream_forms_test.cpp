// The older stream forms of the script, sprite and path tables, written here
// and read back: good streams of both table versions, and damaged ones, which
// must be refused with the table left empty and no memory kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "graphics/bitmap32.h"
#include "resources/path.h"
#include "resources/script.h"
#include "resources/sprite_table.h"
#include "script/error_report.h"

namespace {

using Writer = std::function<void(CStream*)>;

// What `write` writes, in a stream of exactly those bytes, at position 0.
std::unique_ptr<CStream> Written(const Writer& write) {
    // The bytes go to a scratch stream first because their count is only known after writing; the
    // copy is then built from exactly GetPosition() bytes, so a reader that checks lengths against
    // the stream sees nothing past what was written.
    CStream scratch;
    write(&scratch);
    auto exact = std::make_unique<CStream>(scratch.GetPosition());
    exact->Write(scratch.GetBuffer(), scratch.GetPosition());
    // Rewound so that the loader under test starts reading at the first written word.
    exact->SetPosition(0);
    return exact;
}

// Each value is written as one integer, in list order, so a list like {800, 1, 1, 2} lays out the
// words of a header exactly as given.
void Ints(CStream* s, std::initializer_list<int32_t> words) {
    for (int32_t w : words) s->WriteInteger(w);
}

// A compressed block of what `write` writes.
void Block(CStream* out, const Writer& write) { ZCompressStream(out, Written(write).get()); }

// A table: version, count, then each slot {exists; name and body} in line,
// or each inside a block of its own.
struct Slot {
    // When false, only this flag is written and the name and body are never touched, which is why
    // empty slots can pass an empty name and a null body.
    bool exists;
    std::string name;
    Writer body;
};

// The slots are captured by value, so the returned writer keeps working after the braced list
// passed in is gone. The version and slot count come first as two integers, then the records
// follow.
Writer Table(int32_t version, bool blocks, const std::vector<Slot>& slots) {
    return [=](CStream* s) {
        Ints(s, {version, int32_t(slots.size())});
        for (const Slot& slot : slots) {
            // Capturing the slot by reference is fine because `record` is only called inside this
            // loop, while the copied vector is alive.
            Writer record = [&slot](CStream* r) {
                r->WriteBoolean(slot.exists);
                if (!slot.exists) return;
                r->WriteString(slot.name.c_str());
                slot.body(r);
            };
            // In block form each record is compressed on its own; the tests pair this form with
            // table version 800 and the inline form with 400 or 420.
            if (blocks)
                Block(s, record);
            else
                record(s);
        }
    };
}

// Memory-manager blocks live now: a refused stream must leave none behind.
class StreamFormTest : public ::testing::Test {
protected:
    // All three tables are emptied and the error report is reset, so no test sees another test's
    // slots or last error.
    void TearDown() override {
        EmptyTables();
        Error_Report_Reset();
    }
    // Frees every table, whichever one the test used, so a leftover table cannot hide a load that
    // kept nothing.
    static void EmptyTables() {
        Script_Free();
        Sprite_DeleteAll();
        Path_Free();
    }
    // Loads a damaged table stream: false, the table empty, nothing kept.
    void ExpectRefused(const char* what, const Writer& write, bool (*load)(CStream*), int (*count)()) {
        // The table is emptied first so that a count of 0 after the load means the load itself
        // left nothing behind.
        EmptyTables();
        // The stream is built before the block count is taken, so whatever it allocates is already
        // part of the baseline and only the load's own blocks are compared.
        std::unique_ptr<CStream> stream = Written(write);
        const uint32_t blocks = MemoryManager::BlockCount();
        EXPECT_FALSE(load(stream.get())) << what;
        EXPECT_EQ(count(), 0) << what;
        // An equal count means every block the failed load took was given back.
        EXPECT_EQ(MemoryManager::BlockCount(), blocks) << what << ": blocks kept";
    }
};

// ---- Scripts ------------------------------------------------------------------------

Writer PlainScript(std::string text) {
    // The 800 body is the version word followed directly by the text as a string.
    return [=](CStream* s) {
        s->WriteInteger(800);
        s->WriteString(text.c_str());
    };
}

// The text as a length-prefixed string, every byte substituted by the
// scrambling that the reader undoes, in a compressed block.
Writer ScrambledScript(std::string text) {
    // The 400 body is the version word, then one compressed block. That block holds the text
    // written as a string, with every byte passed through table p built from kScriptStreamSeed.
    return [=](CStream* s) {
        s->WriteInteger(400);
        Block(s, [&text](CStream* b) {
            std::unique_ptr<CStream> plain = Written([&text](CStream* p) { p->WriteString(text.c_str()); });
            uint8_t p[256], q[256];
            Scramble_BuildTables(kScriptStreamSeed, p, q);
            // `plain` holds exactly the string's bytes, so its size is the number of bytes to map.
            for (int32_t i = 0; i < plain->GetSize(); ++i) {
                uint8_t byte = p[plain->GetBuffer()[i]];
                b->Write(&byte, 1);
            }
        });
    };
}

// Adapts the count to the int (*)() parameter that ExpectRefused takes.
int ScriptCount() { return Script_Count(); }

class ScriptStreamTest : public StreamFormTest {
protected:
    // The script table is set up before each test; the base TearDown frees it.
    void SetUp() override { Script_Init(); }
};

TEST_F(ScriptStreamTest, BothTableVersionsReadPlainAndScrambledScriptsThatCompileAndRun) {
    // The text contains multibyte UTF-8 bytes, so the byte substitution also covers values above
    // 0x7F.
    const std::string scrambled = "var t; t = \"\xC3\xA9t\xC3\xA9 \" + argument0; return t;";
    // Pass false writes table version 400 with inline records; pass true writes version 800 with a
    // compressed block per record.
    for (bool blocks : {false, true}) {
        std::unique_ptr<CStream> stream = Written(Table(blocks ? 800 : 400, blocks,
                                                        {{true, "scr_double", PlainScript("return argument0 * 2;")},
                                                         {false, "", nullptr},
                                                         {true, "scr_season", ScrambledScript(scrambled)}}));
        ASSERT_TRUE(Script_LoadFromStream(stream.get())) << blocks;
        // The empty middle slot still counts, so three slots give a count of 3.
        ASSERT_EQ(Script_Count(), 3);
        EXPECT_FALSE(Script_Exists(1));
        EXPECT_STREQ(Script_Name(1), "<undefined>");
        EXPECT_EQ(Script_Find("scr_season"), 2);
        EXPECT_STREQ(Script_Data(2)->GetText(), scrambled.c_str());
        // A second read must return the same text as the first.
        EXPECT_STREQ(Script_Data(2)->GetText(), scrambled.c_str()) << "the kept block stays scrambled";
        // Prepare compiles every script; Error_Last holds the compiler's message if it fails.
        ASSERT_TRUE(Script_Prepare()) << Error_Last();

        ScriptValue result = ScriptValue_Zero();
        ScriptValue arg = ScriptValue_Zero();
        ScriptValue_SetReal(&arg, 21);
        // Script 0 is called with the single argument 21 and must return 21 * 2 = 42.
        ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, 1, &result, &arg));
        EXPECT_EQ(result.real, 42);
        ScriptValue_SetString(&arg, "d'or");
        // Script 2 joins its fixed text with the string argument, which checks that the
        // unscrambled text really compiles.
        ASSERT_TRUE(Script_Perform(2, nullptr, nullptr, 1, &result, &arg));
        EXPECT_STREQ(ScriptValue_Text(&result), "\xC3\xA9t\xC3\xA9 d'or");
        // Both values are freed, because the string ones hold memory.
        ScriptValue_Free(&arg);
        ScriptValue_Free(&result);
    }
}

// Several cases put the damage after one or more good records, so refusing the stream must also
// discard the records that were already read.
TEST_F(ScriptStreamTest, DamagedStreamsAreRefusedAndLeaveTheTableEmpty) {
    const Writer good = PlainScript("return 1;");
    const struct {
        const char* what;
        Writer write;
    } cases[] = {
        {"table version 500", Table(500, false, {{true, "a", good}})},
        {"negative count", [](CStream* s) { Ints(s, {400, -1}); }},
        {"count beyond the bytes", [](CStream* s) { Ints(s, {800, 1 << 30, 0}); }},
        {"script version 700", Table(400, false, {{true, "a", good}, {true, "b", [](CStream* s) { Ints(s, {700}); }}})},
        {"text longer than the stream", Table(400, false, {{true, "a", [](CStream* s) { Ints(s, {800, 99, 0}); }}})},
        {"scrambled block not deflated",
         Table(400, false, {{true, "a", [](CStream* s) { Ints(s, {400, 8, 0x12345678, 0x1ABCDEF0}); }}})},
        {"record block cut short", [](CStream* s) { Ints(s, {800, 1, 100, 7}); }},
        {"name length negative", [](CStream* s) { Ints(s, {400, 1, 1, -5, 0, 0}); }},
        {"good records then a damaged one",
         Table(800, true, {{true, "a", good}, {true, "b", good}, {true, "c", [](CStream* s) { Ints(s, {800, -2}); }}})},
    };
    // Each case gets a freshly emptied table and a fresh block baseline.
    for (const auto& c : cases) ExpectRefused(c.what, c.write, Script_LoadFromStream, ScriptCount);
}

// ---- Sprites --------------------------------------------------------------------------

constexpr uint32_t kOn = 0xFF204080u;

// 3 x 2 frames.  A's opaque area is columns 1-2, B's the top-left pixel.
const std::vector<uint32_t> kFrameA = {0, kOn, 0, 0, kOn, kOn};
const std::vector<uint32_t> kFrameB = {kOn, 0, 0, 0, 0, 0};

// The 800 frame is the version, width, height and byte count, then the raw pixels: a 3 x 2 frame
// has 6 pixels, so 24 bytes.
void Bitmap800(CStream* s, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    Ints(s, {800, w, h, int32_t(pixels.size() * 4)});
    s->Write(pixels.data(), int32_t(pixels.size() * 4));
}

// The 540 frame writes 540 and 1 before the size, then the pixels as one compressed block.
void Bitmap540(CStream* s, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
    Ints(s, {540, 1, w, h});
    Block(s, [&pixels](CStream* b) { b->Write(pixels.data(), int32_t(pixels.size() * 4)); });
}

// Four filler words sit between the size and the pixels; the pixels are written one integer each.
void Mask(CStream* s, int32_t w, int32_t h, std::initializer_list<int32_t> pixels, int32_t version = 800) {
    Ints(s, {version, w, h, 9, 9, 9, 9});
    for (int32_t p : pixels) s->WriteInteger(p);
}

// The 800 form: origin (1, 1), frames A and B, one mask each (nonzero is
// solid), or one mask for both.
Writer NewSprite(bool separate) {
    // The header is the version, origin (1, 1) and a frame count of 2; the separate-masks flag
    // comes after the frames and decides whether one mask or two follow.
    return [=](CStream* s) {
        Ints(s, {800, 1, 1, 2});
        Bitmap800(s, 3, 2, kFrameA);
        Bitmap800(s, 3, 2, kFrameB);
        s->WriteBoolean(separate);
        Mask(s, 3, 2, {1, 0, 0, 0, 0, 7});
        if (separate) Mask(s, 3, 2, {0, 1, 0, 0, 1, 0});
    };
}

// The 542 form: a manual box, preload off, frame A compressed and B plain.
void OldSprite(CStream* s) {
    // After version 542 come the width 3 and height 2, then the stored box in the order left 1,
    // right 2, bottom 1, top 0, which the box test reads back as {1, 0, 2, 1}.
    Ints(s, {542, 3, 2, 1, 2, 1, 0});
    s->WriteBoolean(1);
    s->WriteBoolean(0);
    s->WriteBoolean(0);
    s->WriteInteger(kBBoxManual);
    s->WriteBoolean(1);
    Ints(s, {0, 0, 2});
    // Frame A uses the compressed 540 form and frame B the plain 800 form, so one sprite reads
    // both.
    Bitmap540(s, 3, 2, kFrameA);
    Bitmap800(s, 3, 2, kFrameB);
}

std::vector<uint8_t> MaskBytes(const CSprite& sprite, int frame) {
    const SpriteMask* mask = sprite.GetMask(frame);
    // A frame without a mask gives an empty vector instead of failing.
    return mask != nullptr ? std::vector<uint8_t>(mask->bytes, mask->bytes + mask->size) : std::vector<uint8_t>();
}

// Adapts the count to the int (*)() parameter that ExpectRefused takes.
int SpriteCount() { return Sprite_Number(); }

class SpriteStreamTest : public StreamFormTest {};

TEST_F(SpriteStreamTest, TheNewFormTakesItsSizeFromTheFramesAndReadsItsMasks) {
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromStream(Written(NewSprite(true)).get()));
    EXPECT_EQ(sprite.GetFrameCount(), 2);
    EXPECT_EQ(sprite.GetWidth(), 3);
    EXPECT_EQ(sprite.GetHeight(), 2);
    EXPECT_EQ(sprite.GetXOrigin(), 1);
    EXPECT_TRUE(sprite.GetSeparateMasks());
    ASSERT_EQ(sprite.GetMaskCount(), 2);
    // Mask pixel values are stored as 0 or 1, so the written 7 becomes 1.
    EXPECT_EQ(MaskBytes(sprite, 0), (std::vector<uint8_t>{1, 0, 0, 0, 0, 1}));
    // With two masks, frame 3 takes mask 3 mod 2 = 1.
    EXPECT_EQ(MaskBytes(sprite, 3), (std::vector<uint8_t>{0, 1, 0, 0, 1, 0})) << "frame 3 wraps to mask 1";
    const SpriteRect box = sprite.GetBoundingBox();
    // Frame A is opaque at (1, 0), (1, 1) and (2, 1), and B at (0, 0); together they span columns
    // 0 to 2 and rows 0 to 1.
    EXPECT_EQ(std::vector<int>({box.left, box.top, box.right, box.bottom}), std::vector<int>({0, 0, 2, 1}))
        << "the opaque areas of both frames";
    EXPECT_EQ(sprite.GetBoundingRadius(), 3) << "ceil(sqrt(2 * 2 + 1 * 1))";
    EXPECT_EQ(sprite.GetBitmap(1)->GetData().pixels[0], kOn);

    // Loading into the same object replaces the previous frames and masks.
    ASSERT_TRUE(sprite.LoadFromStream(Written(NewSprite(false)).get()));
    EXPECT_FALSE(sprite.GetSeparateMasks());
    EXPECT_EQ(sprite.GetMaskCount(), 1);
    // With one shared mask, frame 1 gets the same bytes as frame 0.
    EXPECT_EQ(MaskBytes(sprite, 1), (std::vector<uint8_t>{1, 0, 0, 0, 0, 1})) << "one mask for every frame";

    // A refused stream leaves the sprite empty, not half read.
    EXPECT_FALSE(sprite.LoadFromStream(Written([](CStream* s) { Ints(s, {800, 0, 0, 1, 800, 3, 2, 24}); }).get()));
    EXPECT_EQ(sprite.GetFrameCount(), 0);
    EXPECT_FALSE(sprite.HasMasks());
    // An emptied sprite reports width 1, not the 3 from the previous load.
    EXPECT_EQ(sprite.GetWidth(), 1);
}

TEST_F(SpriteStreamTest, TheOldFormKeepsItsStoredBoxAndBuildsMasksFromAlpha) {
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromStream(Written(OldSprite).get()));
    EXPECT_EQ(sprite.GetFrameCount(), 2);
    EXPECT_FALSE(sprite.GetPreload());
    EXPECT_EQ(sprite.GetBBoxMode(), kBBoxManual);
    const SpriteRect box = sprite.GetBoundingBox();
    EXPECT_EQ(std::vector<int>({box.left, box.top, box.right, box.bottom}), std::vector<int>({1, 0, 2, 1}))
        << "stored left, right, bottom, top";
    // Without stored masks, each mask is 1 wherever the frame's pixel is opaque, so frame A gives
    // 1s at indices 1, 4 and 5.
    EXPECT_EQ(MaskBytes(sprite, 0), (std::vector<uint8_t>{0, 1, 0, 0, 1, 1})) << "the compressed frame's alpha";
    EXPECT_EQ(MaskBytes(sprite, 1), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
    // The radius here follows the stored 3 x 2 size, giving sqrt(13), about 3.61, which rounds up
    // to 4.
    EXPECT_EQ(sprite.GetBoundingRadius(), 4) << "ceil(sqrt(3 * 3 + 2 * 2))";
}

TEST_F(SpriteStreamTest, BothTableVersionsKeepSlotsAndNames) {
    for (bool blocks : {false, true}) {
        std::unique_ptr<CStream> stream =
            Written(Table(blocks ? 800 : 400, blocks,
                          {{true, "spr_new", NewSprite(true)}, {false, "", nullptr}, {true, "spr_old", OldSprite}}));
        ASSERT_TRUE(Sprite_LoadFromStream(stream.get())) << blocks;
        EXPECT_EQ(Sprite_Number(), 3);
        EXPECT_FALSE(Sprite_Exists(1));
        EXPECT_EQ(Sprite_Find("spr_old"), 2);
        EXPECT_STREQ(Sprite_GetName(0), "spr_new");
        // The old-form sprite keeps its manual box mode when it is loaded through a table.
        EXPECT_EQ(Sprite_Data(2)->GetBBoxMode(), kBBoxManual);
    }
}

// Each bad body follows a good sprite, so a refusal must also drop the sprite that was already
// read.
TEST_F(SpriteStreamTest, DamagedStreamsAreRefusedAndLeaveTheTableEmpty) {
    // Each sprite body goes into a table of one slot, after a good one.
    const auto sprite = [](Writer body) {
        // Table version 400 keeps the records inline, so each body's words are read as written.
        return Table(400, false, {{true, "good", NewSprite(true)}, {true, "bad", std::move(body)}});
    };
    const struct {
        const char* what;
        Writer write;
    } cases[] = {
        {"sprite version 541", sprite([](CStream* s) { Ints(s, {541, 0, 0, 0}); })},
        {"negative frame count", sprite([](CStream* s) { Ints(s, {800, 0, 0, -1, 0}); })},
        {"frame count beyond the bytes", sprite([](CStream* s) { Ints(s, {800, 0, 0, 1 << 28, 0, 0, 0, 0}); })},
        {"frame of an unknown version", sprite([](CStream* s) { Ints(s, {800, 0, 0, 1, 999, 3, 2, 24, 0}); })},
        {"frame pixels cut short", sprite([](CStream* s) { Ints(s, {800, 0, 0, 1, 800, 3, 2, 8, 1, 2, 0}); })},
        {"frame pixels not deflated", sprite([](CStream* s) { Ints(s, {800, 0, 0, 1, 540, 1, 3, 2, 8, 5, 6, 0}); })},
        {"frames of two sizes", sprite([](CStream* s) {
             // The second frame is 2 x 3 while the first is 3 x 2: the pixel counts match but the
             // sizes do not.
             Ints(s, {800, 0, 0, 2});
             Bitmap800(s, 3, 2, kFrameA);
             Bitmap800(s, 2, 3, kFrameB);
             Ints(s, {0});
             Mask(s, 2, 3, {0, 0, 0, 0, 0, 0});
         })},
        {"mask of another version", sprite([](CStream* s) {
             Ints(s, {800, 0, 0, 1});
             Bitmap800(s, 3, 2, kFrameA);
             Ints(s, {0});
             Mask(s, 3, 2, {1, 1, 1, 1, 1, 1}, 700);
         })},
        {"mask of another size", sprite([](CStream* s) {
             Ints(s, {800, 0, 0, 1});
             Bitmap800(s, 3, 2, kFrameA);
             Ints(s, {0});
             Mask(s, 2, 3, {1, 1, 1, 1, 1, 1});
         })},
        {"mask pixels cut short", sprite([](CStream* s) {
             Ints(s, {800, 0, 0, 1});
             Bitmap800(s, 3, 2, kFrameA);
             Ints(s, {0});
             Mask(s, 3, 2, {1, 1});
         })},
        {"second separate mask missing", sprite([](CStream* s) {
             Ints(s, {800, 0, 0, 2});
             Bitmap800(s, 3, 2, kFrameA);
             Bitmap800(s, 3, 2, kFrameB);
             // The flag asks for separate masks, but only one follows for two frames.
             Ints(s, {1});
             Mask(s, 3, 2, {1, 1, 1, 1, 1, 1});
         })},
        {"old form sized unlike its frames", sprite([](CStream* s) {
             // The stored width is 4 while the frame that follows is 3 wide.
             Ints(s, {542, 4, 2, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1});
             Bitmap800(s, 3, 2, kFrameA);
         })},
        {"old form of negative size",
         sprite([](CStream* s) { Ints(s, {542, -1, 2, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}); })},
        {"table version 300", Table(300, false, {{true, "a", NewSprite(true)}})},
        {"slot count beyond the bytes", [](CStream* s) { Ints(s, {400, 5000, 0}); }},
        {"slot block cut short", [](CStream* s) { Ints(s, {800, 1, 64, 0}); }},
        {"name longer than the stream", [](CStream* s) { Ints(s, {400, 1, 1, 1000, 0}); }},
    };
    // Each case gets a freshly emptied table and a fresh block baseline.
    for (const auto& c : cases) ExpectRefused(c.what, c.write, Sprite_LoadFromStream, SpriteCount);
}

// ---- Paths ---------------------------------------------------------------------------------

Writer PathBody(int32_t kind, bool closed, std::initializer_list<double> list) {
    const std::vector<double> points(list);  // the list's array dies with this call
    // Each point takes three reals, so the point count is the number of values divided by 3; the
    // constant 4 sits between the closed flag and that count.
    return [=](CStream* s) {
        Ints(s, {kPathStreamVersion, kind});
        s->WriteBoolean(closed);
        Ints(s, {4, int32_t(points.size() / 3)});
        for (double v : points) s->WriteReal(v);
    };
}

// Adapts the count to the int (*)() parameter that ExpectRefused takes.
int PathCount() { return Path_Number(); }

class PathStreamTest : public StreamFormTest {};

// Pass false uses table version 420 with inline records; pass true uses 800 with compressed
// blocks.
TEST_F(PathStreamTest, BothTableVersionsKeepSlotsNamesAndPoints) {
    for (bool blocks : {false, true}) {
        std::unique_ptr<CStream> stream =
            Written(Table(blocks ? 800 : 420, blocks,
                          {{true, "pth_line", PathBody(kPathKindStraight, false, {0, 0, 100, 30, 40, 50})},
                           {false, "", nullptr},
                           {true, "pth_square",
                            PathBody(kPathKindStraight, true, {0, 0, 100, 10, 0, 100, 10, 10, 100, 0, 10, 100})}}));
        ASSERT_TRUE(Path_LoadFromStream(stream.get())) << blocks;
        EXPECT_EQ(Path_Number(), 3);
        EXPECT_FALSE(Path_Exists(1));
        EXPECT_EQ(Path_Find("pth_square"), 2);
        EXPECT_STREQ(Path_Name(0), "pth_line");
        // The line runs from (0, 0) to (30, 40), so its length is 50; the third value of each
        // point is read back as its speed.
        EXPECT_FLOAT_EQ(Path_Data(0)->GetLength(), 50);
        EXPECT_FLOAT_EQ(Path_Data(0)->GetPosition(1).speed, 50);
        // The closed 10 x 10 square counts its edge back to the start: 4 x 10 = 40.
        EXPECT_FLOAT_EQ(Path_Data(2)->GetLength(), 40);
    }
}

// Version 421 sits right next to the accepted 420, so only exact versions get through.
TEST_F(PathStreamTest, DamagedStreamsAreRefusedAndLeaveTheTableEmpty) {
    const Writer good = PathBody(kPathKindSmooth, false, {0, 0, 100, 10, 0, 100});
    const struct {
        const char* what;
        Writer write;
    } cases[] = {
        {"table version 421", Table(421, false, {{true, "a", good}})},
        {"negative count", [](CStream* s) { Ints(s, {420, -3}); }},
        {"count beyond the bytes", [](CStream* s) { Ints(s, {800, 1 << 29, 0}); }},
        {"path version 529",
         Table(420, false, {{true, "a", good}, {true, "b", [](CStream* s) { Ints(s, {529, 0, 0, 4, 0}); }}})},
        {"more points than the bytes",
         Table(800, true, {{true, "a", good}, {true, "b", [](CStream* s) { Ints(s, {530, 0, 0, 4, 1 << 30}); }}})},
        {"slot block not deflated", [](CStream* s) { Ints(s, {800, 1, 8, 1, 2}); }},
        {"name length negative", [](CStream* s) { Ints(s, {420, 1, 1, -1, 0}); }},
    };
    // Each case gets a freshly emptied table and a fresh block baseline.
    for (const auto& c : cases) ExpectRefused(c.what, c.write, Path_LoadFromStream, PathCount);
}

}  // namespace
