/*
 * Binds the placeholders in a game file's precompiled VM code to this runtime's ids, rewriting the
 * code in place. Code_Load checks every CODE table entry and clears the link state. VARI_Load and
 * FUNC_Load walk 12-byte records through a LinkKind: each name is resolved to an id, then its
 * chain of occurrences is followed and every operand is overwritten. Code_RelocateChunk turns
 * string operands into VM string-constant indices. The flags in g_link stop function linking and
 * string patching from running twice on one block, which would read ids as distances.
 */
#include "resources/code_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/array.h"
#include "resources/debug_info.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/error_report.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_verify.h"
#include "script/vm_opcodes.h"

namespace {

// A VARI or FUNC record: name, occurrence count, first occurrence.
constexpr uint32_t kLinkRecordSize = 12;
// A code entry begins with its name and the length of its code.
constexpr uint32_t kCodeEntryHeader = 8;
// The part of a VARI operand that is the chain distance, then the id.
constexpr uint32_t kVariableChainBits = 0x1FFFFFFF;
// Bit 28 is the sign bit of the 29-bit chain distance.
constexpr uint32_t kVariableChainSign = 0x10000000;

struct LinkState {
    // Linking rewrites the block in place: each pass's linking runs once per block.
    bool functionsLinked = false;
    bool stringsPatched = false;
};
LinkState g_link;
// The ids of the variables that VARI declares global, until the globals exist.
cARRAY_STRUCTURE<int32_t> g_declaredGlobals;
LinkFailureEnd g_linkFailureEnd = nullptr;

// An unknown name: the fatal report, then the program ends.
void FailUnknown(const char* format, const char* name) {
    // The message is truncated to kLinkMessageSize bytes if the name is long.
    char message[kLinkMessageSize];
    snprintf(message, sizeof message, format, name);
    Error_Show(message, true);
    // An installed ending returns here, so the caller must still stop and report failure.
    if (g_linkFailureEnd != nullptr) {
        g_linkFailureEnd(message);
        return;
    }
    exit(kLinkFailureExitCode);
}

// The sign-extended 29-bit chain distance of a VARI operand.
int64_t VariableDistance(uint32_t operand) {
    uint32_t low = operand & kVariableChainBits;
    // Sign-extends the low 29 bits: low 0x1FFFFFF8 has bit 28 set and gives 0x1FFFFFF8 -
    // 0x20000000 = -8, while 0x10 gives 16.
    return (low & kVariableChainSign) ? static_cast<int64_t>(low) - (int64_t{1} << 29) : static_cast<int64_t>(low);
}

// The whole operand is a signed 32-bit distance, so 0xFFFFFFF0 gives -16.
int64_t FunctionDistance(uint32_t operand) { return static_cast<int32_t>(operand); }

// memcpy reads a word at any alignment, since occurrences are byte offsets.
uint32_t LoadWord(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, sizeof value);
    return value;
}

void StoreWord(uint8_t* p, uint32_t value) { memcpy(p, &value, sizeof value); }

// One linkable kind: how a record's name becomes an id, and how an operand
// is rewritten and followed.
struct LinkKind {
    const char* chunkName;
    const char* unknownFormat;
    // The id for a name; negative when there is none.
    int32_t (*resolve)(const char* name);
    uint32_t (*rewrite)(uint32_t operand, int32_t id);
    int64_t (*distance)(uint32_t operand);
    // Notes a record that declares its name (null: no kind of record does).
    void (*declare)(int32_t id);
};

int32_t ResolveVariable(const char* name) { return Code_Variable_Find(name); }

int32_t ResolveFunction(const char* name) {
    int32_t id = kUnknownFunctionId;
    return Function_Find(name, &id) ? id : kUnknownFunctionId;
}

uint32_t RewriteVariable(uint32_t operand, int32_t id) {
    // Keeps the top three bits of the instruction and writes the id's low 29 bits: operand
    // 0xA0000010 with id 5 becomes 0xA0000005.
    return (operand & ~kVariableChainBits) | (static_cast<uint32_t>(id) & kVariableChainBits);
}

// The old distance is discarded entirely; the caller has already read it.
uint32_t RewriteFunction(uint32_t, int32_t id) { return static_cast<uint32_t>(id); }

void NoteDeclaredGlobal(int32_t id) {
    // Grows the list by one and stores the id in the new last slot.
    g_declaredGlobals.setLength(g_declaredGlobals.length + 1);
    g_declaredGlobals[g_declaredGlobals.length - 1] = id;
}

const LinkKind kVariables = {"VARI", "Error on load\nUnable to find variable %s\n", ResolveVariable, RewriteVariable,
                             VariableDistance, NoteDeclaredGlobal};
const LinkKind kFunctions = {"FUNC", "Error on load\nUnable to find function %s\n", ResolveFunction, RewriteFunction,
                             FunctionDistance, nullptr};

// Follows one record's chain, writing the id at every occurrence.
bool LinkOccurrences(const LinkKind& kind, uint32_t record, const char* name, int32_t id) {
    const int32_t count = Wad_I32At(record + 4);
    const uint32_t first = Wad_U32At(record + 8);
    if (!Wad_OccurrenceCountFits(count))
        return Wad_Fail("%s record %s claims %d occurrences, more than the code holds", kind.chunkName, name, count);
    // The walk runs in 64 bits so that adding a negative distance cannot wrap; offset 0 and
    // anything beyond 32 bits count as outside the code.
    int64_t at = first;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* operand = (at > 0 && at <= UINT32_MAX) ? Wad_CodeOperand(static_cast<uint32_t>(at)) : nullptr;
        if (operand == nullptr)
            return Wad_Fail("occurrence %d of %s %s lies outside the code", i, kind.chunkName, name);
        // The distance must come from the word before it is overwritten: first = 100 with a stored
        // distance of 24 rewrites offset 100, then moves to 124.
        uint32_t word = LoadWord(operand);
        StoreWord(operand, kind.rewrite(word, id));
        at += kind.distance(word);
    }
    return true;
}

bool LinkRecords(const LinkKind& kind, const WadChunk& chunk) {
    // Records are read while a whole 12 bytes remain, so trailing bytes shorter than a record are
    // ignored.
    for (uint32_t record = chunk.offset; record + kLinkRecordSize <= chunk.offset + chunk.size;
         record += kLinkRecordSize) {
        uint32_t nameOffset = 0;
        Wad_ReadU32(record, &nameOffset);
        const char* name = Wad_String(nameOffset);
        if (name == nullptr) return Wad_Fail("a %s record's name lies outside the file", kind.chunkName);
        int32_t id = kind.resolve(name);
        if (id < 0) {
            FailUnknown(kind.unknownFormat, name);
            // Reached only when a test ending returned instead of ending the program.
            return false;
        }
        // Only VARI has a declare hook, and only a record whose count is kGlobalVarRecordCount is
        // noted as a global.
        if (kind.declare != nullptr && Wad_I32At(record + 4) == kGlobalVarRecordCount) kind.declare(id);
        if (!LinkOccurrences(kind, record, name, id)) return false;
    }
    return true;
}

// The entry's code: its length word and where the code begins.
bool EntryCode(uint32_t entry, uint32_t* length) {
    // Reads the length word, then requires that all `length` code bytes lie inside the file.
    return Wad_ReadU32(entry + 4, length) && Wad_At(entry + kCodeEntryHeader, *length) != nullptr;
}

bool CheckEntry(const WadChunk& chunk, uint32_t index, uint32_t entry) {
    // The 8-byte header must fit before its two words are read.
    if (!chunk.Contains(entry, kCodeEntryHeader)) return Wad_Fail("code entry %u runs past the CODE chunk", index);
    const uint32_t nameOffset = Wad_U32At(entry);
    const uint32_t length = Wad_U32At(entry + 4);
    // A name offset of 0 means an unnamed entry and is allowed.
    if (nameOffset != 0 && Wad_String(nameOffset) == nullptr)
        return Wad_Fail("the name of code entry %u lies outside the file", index);
    if (!chunk.Contains(entry + kCodeEntryHeader, length))
        return Wad_Fail("the code of entry %u runs past the CODE chunk", index);
    return true;
}

}  // namespace

bool Code_Load(const WadChunk& chunk) {
    // A fresh block must be linked again, so the once-flags and the noted globals are cleared here
    // first.
    g_link = LinkState();
    g_declaredGlobals.setLength(0);
    const WadList& table = Wad_CodeTable();
    for (uint32_t i = 0; i < table.count; ++i) {
        uint32_t entry = Wad_ListSlot(table, i);
        // A zero slot is an empty entry and is skipped.
        if (entry != 0 && !CheckEntry(chunk, i, entry)) return false;
    }
    return true;
}

bool VARI_Load(const WadChunk& chunk) {
    // The built-in variables must exist before names can resolve to their ids.
    Variable_BuiltIn_EnsureInit();
    return LinkRecords(kVariables, chunk);
}

void Code_DeclareLinkedGlobals() {
    for (int32_t i = 0; i < g_declaredGlobals.length; ++i) Variable_DeclareGlobal(g_declaredGlobals[i]);
}

bool FUNC_Load(const WadChunk& chunk) {
    // A second FUNC chunk in the same block succeeds without touching the already rewritten code.
    if (g_link.functionsLinked) return true;
    g_link.functionsLinked = true;
    return LinkRecords(kFunctions, chunk);
}

bool Code_PatchStringOperands(uint32_t entry) {
    uint32_t length = 0;
    if (!EntryCode(entry, &length)) return Wad_Fail("a code entry lies outside the file");
    uint8_t* code = Wad_At(entry + kCodeEntryHeader, length);
    uint32_t pc = 0;
    // Stops once fewer than 4 bytes remain for an instruction word.
    while (pc + 4 <= length) {
        uint32_t word = LoadWord(code + pc);
        uint32_t next = static_cast<uint32_t>(VM_NextInstruction(code, static_cast<int32_t>(pc)));
        // Catches an instruction whose operands would run past the entry's code.
        if (next > length) return Wad_Fail("the last instruction of a code entry is cut short");
        // Only opcodes that carry an operand and whose first type is string have a STRG index in
        // the following word.
        bool isString = (VM_Opcode(word) & kOpHasOperand) && VM_T1(word) == VT_STRING;
        if (isString) {
            const char* text = Wad_StringAt(LoadWord(code + pc + 4));
            if (text == nullptr)
                return Wad_Fail("a code entry names string %u, which STRG does not hold", LoadWord(code + pc + 4));
            // The STRG index is replaced by the index of the VM's string constant for the same
            // text.
            StoreWord(code + pc + 4, VM_StringConstant_Add(text));
        }
        pc = next;
    }
    return true;
}

bool Code_RelocateChunk(const WadChunk&) {
    // Guarded like FUNC_Load, because patched operands are no longer STRG indices.
    if (g_link.stringsPatched) return true;
    g_link.stringsPatched = true;
    const WadList& table = Wad_CodeTable();
    for (uint32_t i = 0; i < table.count; ++i) {
        uint32_t entry = Wad_ListSlot(table, i);
        if (entry != 0 && !Code_PatchStringOperands(entry)) return false;
    }
    return true;
}

int32_t Code_EntryCount() { return static_cast<int32_t>(Wad_CodeTable().count); }

CCode* Code_FromIndex(int32_t index, bool expression) {
    if (index < 0 || index >= Code_EntryCount()) return nullptr;
    uint32_t entry = Wad_ListSlot(Wad_CodeTable(), static_cast<uint32_t>(index));
    uint32_t nameOffset = 0, length = 0;
    // Null for an empty slot or an entry whose words or code lie outside the file.
    if (entry == 0 || !Wad_ReadU32(entry, &nameOffset) || !EntryCode(entry, &length)) return nullptr;
    const char* name = nameOffset != 0 ? Wad_String(nameOffset) : nullptr;
    // A zero-length entry gets a null code pointer rather than a zero-length region.
    uint8_t* code = length > 0 ? Wad_At(entry + kCodeEntryHeader, length) : nullptr;
    int32_t debugBytes = 0;
    uint8_t* pairs = Debug_Pairs(index, &debugBytes);
    return CCode::FromPrecompiled(code, static_cast<int32_t>(length), name, expression, pairs, debugBytes,
                                  Debug_SourceText(index));
}

bool Code_VerifyEntries() {
    const WadList& table = Wad_CodeTable();
    for (uint32_t i = 0; i < table.count; ++i) {
        uint32_t entry = Wad_ListSlot(table, i);
        uint32_t nameOffset = 0, length = 0;
        // Empty, unreadable and zero-length entries are not verified.
        if (entry == 0 || !Wad_ReadU32(entry, &nameOffset) || !EntryCode(entry, &length) || length == 0) continue;
        char error[256];
        const uint8_t* code = Wad_At(entry + kCodeEntryHeader, length);
        // The length is rounded down to whole words, so 10 bytes are verified as 8.
        if (!VM_Verify(code, static_cast<int32_t>(length & ~3u), error, sizeof error)) {
            const char* name = nameOffset != 0 ? Wad_String(nameOffset) : nullptr;
            return Wad_Fail("code entry %s: %s", name != nullptr ? name : "<unnamed>", error);
        }
    }
    return true;
}

// Passing null makes FailUnknown exit with kLinkFailureExitCode again.
void Code_SetLinkFailureEnd(LinkFailureEnd end) { g_linkFailureEnd = end; }
