/*
 * Checks the hexadecimal string form that the stack, queue, list, priority queue and grid write
 * and read. Helpers build expected streams by hand from little-endian 32-bit words and cells, each
 * a kind word, eight real bytes and a byte length followed by the bytes. Kind puts each container
 * behind two calls: sample writes a filled instance, and read loads text into an identically
 * filled one and reports its text afterwards, so a failed read can be compared with sample() to
 * show it changed nothing. The tests fix the exact layouts, round trips in either digit case,
 * refusal of another container's text, and rejection of truncated, damaged or inconsistent texts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/ds_grid.h"
#include "foundation/ds_list.h"
#include "foundation/ds_priority.h"
#include "foundation/ds_queue.h"
#include "foundation/ds_stack.h"
#include "foundation/memory_manager.h"
#include "support/ds_values.h"

namespace {

using qmtest::Val;
using qmtest::Written;

// ---- hexadecimal stream pieces, built by hand --------------------------------------------

std::string HexBytes(const void* bytes, size_t count) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        // Upper-case digits, as the writers produce; pair has room for two digits and the NUL.
        snprintf(pair, sizeof(pair), "%02X", static_cast<const uint8_t*>(bytes)[i]);
        text += pair;
    }
    return text;
}

std::string I32(int32_t v) {
    uint8_t bytes[4];
    // Lowest byte first through an unsigned copy: I32(101) gives "65000000" and I32(-1) gives
    // "FFFFFFFF".
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    return HexBytes(bytes, 4);
}

// Kind word 0, the eight real bytes given in memory order, and text length 0.
std::string RealCell(const char* realLE) { return I32(0) + realLE + I32(0); }
// Kind word 1, a zero real, the byte count (half the hex digits) and the bytes: TextCell("C3A9")
// is "01000000", sixteen zeros, "02000000", "C3A9".
std::string TextCell(const char* bytesHex) { return I32(1) + "0000000000000000" + I32(static_cast<int32_t>(strlen(bytesHex) / 2)) + bytesHex; }
// The cell of a real 0, as written for unset grid cells and unused queue storage.
const std::string kZeroCell = RealCell("0000000000000000");

std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Sample contents: multi-byte UTF-8, reals whose low bytes are zero, -0,
// extremes, and an empty text.
const char* const kTexts[] = {"plain", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", ""};
// -0.0 differs from 0.0 only in its sign bit, and 4.9e-324 is the smallest subnormal double.
const double kReals[] = {1.0, 0.5, 256.0, -0.0, 1e308, 4.9e-324, -123.456};

template <typename Add>
void AddSamples(Add add) {
    // Seven reals, then three texts: ten values in this order for every filler.
    for (double real : kReals) add(Val(real));
    for (const char* text : kTexts) add(Val(text));
}

void FillStack(CDS_Stack* s) { AddSamples([&](const Val& v) { s->Push(&v); }); }
void FillQueue(CDS_Queue* q) {
    AddSamples([&](const Val& v) { q->Enqueue(&v); });
    // Dropping the first sample leaves head index 1 with the real 0.5 at the head, which
    // ReadValuesKeepTheirKindsAndBytes checks after a round trip.
    q->Dequeue();
}
void FillList(CDS_List* l) { AddSamples([&](const Val& v) { l->Add(&v); }); }
void FillPriority(CDS_Priority* p) {
    int i = 0;
    AddSamples([&](const Val& v) {
        // Even positions get real priority i, odd ones a text from kTexts: i = 1, 3 and 5 take
        // kTexts[1], [0] and [2].
        p->Add(&v, (i % 2 == 0) ? &Val(static_cast<double>(i)) : &Val(kTexts[i % 3]));
        ++i;
    });
}
void FillGrid(CDS_Grid* g) {
    int i = 0;
    AddSamples([&](const Val& v) {
        // Value i goes to x = i % width, y = i / width; on the 4x3 grid the tenth value lands at
        // (1, 2), leaving two zero cells.
        g->SetCell(0, kDsSet, i % g->Width(), i / g->Width(), &v);
        ++i;
    });
}

// One structure kind behind a uniform face: a filled sample's text, and a
// read into a filled structure that reports its text afterwards.
struct Kind {
    const char* name;
    std::function<std::string()> sample;
    std::function<bool(const char* text, std::string* after)> read;
};

// The lambdas capture make and fill by value, so a Kind stays usable after MakeKind returns.
template <typename T, typename Make, typename Fill>
Kind MakeKind(const char* name, Make make, Fill fill) {
    return Kind{name,
                [=] {
                    T structure = make();
                    fill(&structure);
                    return Written(structure);
                },
                [=](const char* text, std::string* after) {
                    T structure = make();
                    // The read starts from the same filled sample, so after equals sample()
                    // exactly when a failed read left the structure untouched.
                    fill(&structure);
                    bool ok = structure.ReadFromString(text);
                    *after = Written(structure);
                    return ok;
                }};
}

std::vector<Kind> Kinds() {
    // The order fixes the indices used by CountsAndSizesAreCheckedAgainstTheText: 0 stack, 1
    // queue, 2 list, 3 priority, 4 grid.
    return {MakeKind<CDS_Stack>("stack", [] { return CDS_Stack(); }, FillStack),
            MakeKind<CDS_Queue>("queue", [] { return CDS_Queue(); }, FillQueue),
            MakeKind<CDS_List>("list", [] { return CDS_List(); }, FillList),
            MakeKind<CDS_Priority>("priority", [] { return CDS_Priority(); }, FillPriority),
            MakeKind<CDS_Grid>("grid", [] { return CDS_Grid(4, 3); }, FillGrid)};
}

}  // namespace

// ---- byte layouts -----------------------------------------------------------------------

TEST(DsStringForm, HandComputedLayouts) {
    CDS_Stack stack;
    stack.Push(&Val(1.0));
    stack.Push(&Val("a"));
    // Type word 101, count 2, then the cells in push order: real 1.0, whose little-endian bytes
    // end in F03F, and the one-byte text "a".
    EXPECT_EQ(Written(stack), "65000000" "02000000"
                              "00000000" "000000000000F03F" "00000000"
                              "01000000" "0000000000000000" "01000000" "61");

    CDS_Queue queue;
    queue.Enqueue(&Val(2.0));
    queue.Enqueue(&Val("\xC3\xA9"));
    queue.Enqueue(&Val(3.0));
    queue.Dequeue();
    // tail 3, head 1, capacity 16, then all 16 cells of the storage.
    EXPECT_EQ(Written(queue), "C9000000" "03000000" "01000000" "10000000" + RealCell("0000000000000040") +
                                  TextCell("C3A9") + RealCell("0000000000000840") + Repeat(kZeroCell, 13));

    CDS_List list;
    list.Add(&Val(""));
    list.Add(&Val(-1.5));
    // Type word 301; the empty text is kind 1 with length 0 and no bytes, and -1.5 ends in F8BF.
    EXPECT_EQ(Written(list), "2D010000" "02000000"
                             "01000000" "0000000000000000" "00000000"
                             "00000000" "000000000000F8BF" "00000000");

    CDS_Priority priority;
    priority.Add(&Val("v"), &Val(2.0));
    priority.Add(&Val(4.0), &Val("p"));
    // count, then the priorities, then the values.
    EXPECT_EQ(Written(priority), "F5010000" "02000000" + RealCell("0000000000000040") + TextCell("70") +
                                     TextCell("76") + RealCell("0000000000001040"));

    CDS_Grid grid(2, 1);
    grid.SetCell(0, kDsSet, 0, 0, &Val(1.0));
    grid.SetCell(0, kDsSet, 1, 0, &Val("a"));
    // Type word 601, width 2, height 1, then the cells.
    EXPECT_EQ(Written(grid), "59020000" "02000000" "01000000" + RealCell("000000000000F03F") + TextCell("61"));

    CDS_Grid tall(1, 2);  // column by column: (0, 0) then (0, 1)
    tall.SetCell(0, kDsSet, 0, 1, &Val("b"));
    EXPECT_EQ(Written(tall), "59020000" "01000000" "02000000" + kZeroCell + TextCell("62"));
}

TEST(DsStringForm, EmptyStructures) {
    EXPECT_EQ(Written(CDS_Stack()), "65000000" "00000000");
    // With nothing stored, the queue still writes three words after its type: tail, head and
    // capacity, all 0.
    EXPECT_EQ(Written(CDS_Queue()), "C9000000" "00000000" "00000000" "00000000");
    EXPECT_EQ(Written(CDS_Priority()), "F5010000" "00000000");
    EXPECT_EQ(Written(CDS_Grid(0, 0)), "59020000" "00000000" "00000000");
    CDS_Grid flat(3, 0);  // a side without cells survives the round trip
    CDS_Grid read(1, 1);
    // Reading replaces the 1x1 grid's size with 3x0.
    ASSERT_TRUE(read.ReadFromString(Written(flat).c_str()));
    EXPECT_EQ(read.Width(), 3);
    EXPECT_EQ(read.Height(), 0);
}

// ---- round trips ------------------------------------------------------------------------

TEST(DsStringForm, EveryKindReadsBackWhatItWrote) {
    for (const Kind& kind : Kinds()) {
        std::string text = kind.sample();
        std::string after;
        ASSERT_TRUE(kind.read(text.c_str(), &after)) << kind.name;
        EXPECT_EQ(after, text) << kind.name;
        // The hexadecimal digits may come in lower case too.
        ASSERT_TRUE(kind.read(Lower(text).c_str(), &after)) << kind.name;
        EXPECT_EQ(after, text) << kind.name;
    }
}

TEST(DsStringForm, ReadValuesKeepTheirKindsAndBytes) {
    CDS_List list;
    FillList(&list);
    CDS_List read;
    ASSERT_TRUE(read.ReadFromString(Written(list).c_str()));
    ASSERT_EQ(read.Size(), list.Size());
    // memcmp compares the stored bits, because == would treat -0.0 and 0.0 as equal.
    for (int32_t i = 0; i < list.Size(); ++i) {
        const ScriptValue* a = list.GetValue(i);
        const ScriptValue* b = read.GetValue(i);
        EXPECT_EQ(a->kind, b->kind) << i;
        EXPECT_EQ(memcmp(&a->real, &b->real, sizeof(double)), 0) << i;  // -0 stays -0
        if (a->kind == VALUE_STRING) {
            EXPECT_STREQ(ScriptValue_Text(a), ScriptValue_Text(b)) << i;
        }
    }
    CDS_Queue queue;
    FillQueue(&queue);
    CDS_Queue readQueue;
    ASSERT_TRUE(readQueue.ReadFromString(Written(queue).c_str()));
    EXPECT_EQ(readQueue.HeadIndex(), 1);
    EXPECT_EQ(readQueue.TailIndex(), queue.TailIndex());
    EXPECT_EQ(readQueue.Capacity(), 16);
    // 1.0 was dequeued before writing, so the head is the second sample, 0.5.
    EXPECT_EQ(readQueue.Head()->real, 0.5);
}

TEST(DsStringForm, ATextOfAnotherKindIsRefused) {
    std::vector<Kind> kinds = Kinds();
    for (const Kind& writer : kinds) {
        std::string text = writer.sample();
        for (const Kind& reader : kinds) {
            // A writer is never fed to its own reader; every other pairing must fail and leave the
            // reader as sampled.
            if (&reader == &writer) continue;
            std::string after;
            EXPECT_FALSE(reader.read(text.c_str(), &after)) << writer.name << " into " << reader.name;
            EXPECT_EQ(after, reader.sample()) << writer.name << " into " << reader.name;
        }
    }
}

// ---- damaged texts --------------------------------------------------------------------------

TEST(DsStringForm, TruncatedTextsFailAndChangeNothing) {
    for (const Kind& kind : Kinds()) {
        std::string text = kind.sample();
        std::string unchanged = text;
        // Every proper prefix, including the empty text, must fail without touching the filled
        // structure.
        for (size_t n = 0; n < text.size(); ++n) {
            std::string prefix = text.substr(0, n);
            std::string after;
            EXPECT_FALSE(kind.read(prefix.c_str(), &after)) << kind.name << " cut at " << n;
            EXPECT_EQ(after, unchanged) << kind.name << " cut at " << n;
        }
        std::string after;
        // Two extra digits after a complete text are refused as well.
        EXPECT_FALSE(kind.read((text + "00").c_str(), &after)) << kind.name << ": a byte too many";
        // A non-hexadecimal character at position 20 must also fail.
        EXPECT_FALSE(kind.read((text.substr(0, 20) + "G" + text.substr(21)).c_str(), &after)) << kind.name;
    }
}

TEST(DsStringForm, DigitsChangedAnywhereNeverReadOutsideTheText) {
    // Whatever a changed digit does (a count, a length, a kind), the read
    // either succeeds with a sound structure or fails and changes nothing.
    std::mt19937 generator(1234);
    const char kDigits[] = "0123456789ABCDEF";
    for (const Kind& kind : Kinds()) {
        std::string text = kind.sample();
        for (int round = 0; round < 300; ++round) {
            std::string damaged = text;
            // A seeded generator picks the position and the new digit, so every run repeats the
            // same 300 damages per kind.
            size_t at = generator() % damaged.size();
            damaged[at] = kDigits[generator() % 16];
            std::string after;
            // A successful read of damaged text is accepted as it is; only a failed read is
            // checked for leaving the structure unchanged.
            if (!kind.read(damaged.c_str(), &after)) {
                EXPECT_EQ(after, text) << kind.name << " at " << at;
            }
        }
    }
}

TEST(DsStringForm, CountsAndSizesAreCheckedAgainstTheText) {
    const std::string cell = RealCell("000000000000F03F");
    struct Case {
        size_t kind;  // index into Kinds()
        const char* what;
        std::string text;
    } cases[] = {
        {0, "count beyond the cells", I32(101) + I32(2) + cell},
        {0, "huge count", I32(101) + I32(0x7FFFFFFF) + cell},
        {0, "negative count", I32(101) + I32(-1)},
        {0, "cell of unknown kind", I32(101) + I32(1) + I32(2) + "0000000000000000" + I32(0)},
        {0, "string length beyond the text", I32(101) + I32(1) + I32(1) + "0000000000000000" + I32(5) + "6162"},
        {0, "negative string length", I32(101) + I32(1) + I32(1) + "0000000000000000" + I32(-3)},
        {1, "head after tail", I32(201) + I32(1) + I32(2) + I32(2) + cell + cell},
        {1, "tail beyond capacity", I32(201) + I32(3) + I32(0) + I32(2) + cell + cell},
        {1, "negative head", I32(201) + I32(1) + I32(-1) + I32(1) + cell},
        {1, "capacity beyond the cells", I32(201) + I32(1) + I32(0) + I32(100000) + cell},
        {2, "count beyond the cells", I32(301) + I32(3) + cell + cell},
        {3, "values missing", I32(501) + I32(1) + cell},
        {3, "negative count", I32(501) + I32(-2)},
        {3, "huge count", I32(501) + I32(0x40000000) + cell + cell},
        {4, "width x height beyond the cells", I32(601) + I32(2) + I32(2) + cell + cell + cell},
        {4, "width x height overflows 32 bits", I32(601) + I32(0x10000) + I32(0x10000) + cell},
        {4, "negative width", I32(601) + I32(-1) + I32(-1) + cell},
        {4, "no cells but a huge width", I32(601) + I32(0x7FFFFFFF) + I32(0)},
        {4, "no cells but a huge height", I32(601) + I32(0) + I32(0x7FFFFFFF)},
    };
    std::vector<Kind> kinds = Kinds();
    // Each case must fail and leave the filled sample as it was; in the overflow case 0x10000 *
    // 0x10000 is 2^32, which is 0 when kept in 32 bits, yet the text carries one cell.
    for (const Case& c : cases) {
        const Kind& kind = kinds[c.kind];
        std::string after;
        EXPECT_FALSE(kind.read(c.text.c_str(), &after)) << kind.name << ": " << c.what;
        EXPECT_EQ(after, kind.sample()) << kind.name << ": " << c.what;
    }
}

TEST(DsStringForm, CellsMarkedAsNestedStructuresSurviveTheRoundTrip) {
    // JSON decoding marks a real holding a nested map id with bit 31.
    ScriptValue nested = ScriptValue_Zero();
    // Only bit 31 is set; the cast goes through unsigned because 0x80000000 does not fit int32_t.
    nested.kind = static_cast<int32_t>(0x80000000u);
    nested.real = 3.0;
    CDS_List list;
    list.Add(&nested);
    std::string text = Written(list);
    // The marked kind is written as "00000080", bit 31 in the top byte, followed by the
    // little-endian bytes of 3.0.
    EXPECT_EQ(text, "2D010000" "01000000" "00000080" "0000000000000840" "00000000");
    CDS_List read;
    ASSERT_TRUE(read.ReadFromString(text.c_str()));
    EXPECT_EQ(read.GetValue(0)->kind, nested.kind);
    EXPECT_EQ(DsValue::Compare(read.GetValue(0), &nested), 1);  // never equal to anything
    // Not even the plain real 3.0 compares equal to it.
    EXPECT_EQ(DsValue::Compare(read.GetValue(0), &Val(3.0)), 1);
    // A string kind with a mark, or any other kind word, is damage.
    EXPECT_FALSE(read.ReadFromString("2D010000" "01000000" "01000080" "0000000000000000" "00000000"));
    // Kind word 0x100, that is 256, is neither 0, 1 nor a marked real.
    EXPECT_FALSE(read.ReadFromString("2D010000" "01000000" "00010000" "0000000000000000" "00000000"));
}

TEST(DsStringForm, StrangeButSoundTextsAreRead) {
    // A real cell that carries text in the stream drops the text.
    CDS_Stack stack;
    // Kind 0 with length 1 and the byte 61 after the real.
    std::string text = I32(101) + I32(1) + I32(0) + "000000000000F03F" + I32(1) + "61";
    ASSERT_TRUE(stack.ReadFromString(text.c_str()));
    EXPECT_EQ(stack.Top()->kind, VALUE_REAL);
    EXPECT_EQ(stack.Top()->str, nullptr);
    // Rewritten, the cell has length 0 and no text byte.
    EXPECT_EQ(Written(stack), I32(101) + I32(1) + RealCell("000000000000F03F"));
    // The text begins with 101 as a little-endian i32.
    EXPECT_EQ(Written(stack).substr(0, 8), "65000000");
    // A null or empty text is no string form at all.
    EXPECT_FALSE(stack.ReadFromString(nullptr));
    EXPECT_FALSE(stack.ReadFromString(""));
    // The failed reads leave the one value read before.
    EXPECT_EQ(stack.Size(), 1);
}
