#include "foundation/ds_value.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/crc32.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"

// Cells keep one invariant beyond ScriptValue's: a real cell never carries a
// text pointer, so any non-null text of a cell is the cell's own block.

namespace {

double g_precision = kDsDefaultPrecision;

// The double halfway between FLT_MAX and 2^128: from here on a conversion to
// float rounds to infinity.  (Converting such a double with a cast would be
// undefined behaviour in C++; the hardware gives the infinity.)
constexpr double kFloatOverflow = 340282356779733661637539395458142568448.0;

float ToSingle(double value) {
    if (std::isnan(value)) return std::nanf("");
    if (value >= kFloatOverflow) return HUGE_VALF;
    if (value <= -kFloatOverflow) return -HUGE_VALF;
    return static_cast<float>(value);
}

int32_t CompareReals(double a, double b) {
    double difference = static_cast<double>(ToSingle(static_cast<double>(ToSingle(a)) - ToSingle(b)));
    if (g_precision > std::fabs(difference)) return 0;
    return difference < 0 ? -1 : 1;
}

// A real or a string; a real may carry the marks of a nested structure.
bool IsCellKind(int32_t kind) {
    return kind == VALUE_STRING || (static_cast<uint32_t>(kind) & ~kDsNestedMarks) == VALUE_REAL;
}

size_t TextLength(const char* text) { return text != nullptr ? strlen(text) : 0; }

// Both texts one after the other in a new block (null when both are empty).
char* Concatenate(const char* first, const char* second) {
    size_t a = TextLength(first);
    size_t b = TextLength(second);
    if (a + b == 0) return nullptr;
    auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(a + b + 1));
    if (a > 0) memcpy(text, first, a);
    if (b > 0) memcpy(text + a, second, b);
    text[a + b] = '\0';
    return text;
}

// Puts a copy of text into the cell's own block when it fits, else into a new one.
void StoreText(ScriptValue* cell, const char* text) {
    size_t length = TextLength(text);
    if (length == 0) {
        DsValue::FreeText(cell);
        return;
    }
    if (cell->str == text) return;
    if (cell->str != nullptr && MemoryManager::GetSize(cell->str) >= length + 1) {
        memmove(cell->str, text, length + 1);
        // The block may hold a text built by appending: its kept length follows.
        MemoryManager::SetTextLength(cell->str, length);
        return;
    }
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    memcpy(copy, text, length + 1);
    DsValue::FreeText(cell);
    cell->str = copy;
}

}  // namespace

void DS_SetPrecision(double precision) { g_precision = std::fabs(precision); }

double DS_GetPrecision() { return g_precision; }

// ---- cell rules ---------------------------------------------------------------------

namespace DsValue {

int32_t Compare(const ScriptValue* a, const ScriptValue* b) {
    if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) return CompareReals(a->real, b->real);
    // A null text stands for the empty string, so kinds, not null pointers,
    // tell a real from a string here: "" equals "".  Anything else (a real
    // and a string, or a cell marked as a nested structure) is unequal.
    if (a->kind != VALUE_STRING || b->kind != VALUE_STRING) return 1;
    int order = strcmp(ScriptValue_Text(a), ScriptValue_Text(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void FreeText(ScriptValue* cell) {
    if (cell->str != nullptr) MEM_FREE(cell->str);
    cell->str = nullptr;
}

void Set(ScriptValue* cell, const ScriptValue* value) {
    if (cell == value) return;
    if (value->kind == VALUE_STRING) {
        StoreText(cell, value->str);
    } else {
        FreeText(cell);
    }
    cell->kind = value->kind;
    cell->real = value->real;
}

bool Apply(int32_t operation, ScriptValue* cell, const ScriptValue* value) {
    bool reals = cell->kind == VALUE_REAL && value->kind == VALUE_REAL;
    bool strings = cell->kind == VALUE_STRING && value->kind == VALUE_STRING;
    switch (operation) {
        case kDsSet:
            Set(cell, value);
            break;
        case kDsAdd:
            if (reals) {
                cell->real += value->real;
            } else if (strings) {
                // Measured before it is built: a cell added to itself (or a
                // grid region to itself) doubles with every call.
                if (TextLength(cell->str) + TextLength(value->str) > kMaxStringLength) return false;
                char* sum = Concatenate(cell->str, value->str);
                FreeText(cell);
                cell->str = sum;
            } else {
                Set(cell, value);
            }
            break;
        case kDsMultiply:
            if (reals) cell->real *= value->real;
            break;
        default:
            break;
    }
    return true;
}

void ToScriptValue(const ScriptValue* cell, ScriptValue* out) { ScriptValue_Copy(out, cell); }

void Write(CStream* stream, const ScriptValue* cell) {
    stream->WriteInteger(cell->kind);
    stream->WriteReal(cell->real);
    stream->WriteString(cell->kind == VALUE_STRING ? cell->str : nullptr);
}

bool Read(CStream* stream, ScriptValue* cell) {
    FreeText(cell);
    int32_t kind = stream->ReadInteger();
    double real = stream->ReadReal();
    char* text = stream->ReadStringCopy();
    if (stream->Failed() || !IsCellKind(kind)) {
        if (text != nullptr) MEM_FREE(text);
        *cell = ScriptValue_Zero();
        return false;
    }
    if (kind != VALUE_STRING && text != nullptr) {
        MEM_FREE(text);
        text = nullptr;
    }
    cell->kind = kind;
    cell->real = real;
    cell->str = text;
    return true;
}

uint32_t KeyHash(const ScriptValue* key) {
    if (key->kind == VALUE_STRING) return CRC32_String(key->str);
    return CRC32_Buffer(&key->real, sizeof(key->real));
}

bool KeysEqual(const ScriptValue* a, const ScriptValue* b) {
    if (a->kind != b->kind) return false;
    if (a->kind == VALUE_STRING) return strcmp(ScriptValue_Text(a), ScriptValue_Text(b)) == 0;
    // The bytes, as the hash sees them: -0 and 0 are different keys, NaN is found.
    return memcmp(&a->real, &b->real, sizeof(a->real)) == 0;
}

}  // namespace DsValue

// ---- cell arrays ---------------------------------------------------------------------

int32_t DsCellArray::BlockCells() const {
    return static_cast<int32_t>(MemoryManager::GetSize(cells) / sizeof(ScriptValue));
}

void DsCellArray::Resize(int32_t n) {
    if (n < 0) n = 0;
    int32_t blockCells = BlockCells();
    for (int32_t i = n; i < blockCells; ++i) DsValue::FreeText(&cells[i]);
    if (n != blockCells) {
        void* block = cells;
        MemoryManager::ReAllocInPlace(&block, static_cast<size_t>(n) * sizeof(ScriptValue), __FILE__, __LINE__);
        cells = static_cast<ScriptValue*>(block);
    }
    capacity = n;
}

void DsCellArray::EnsureRoom(int32_t used) {
    if (used >= capacity) Resize(used + kDsGrowCells);
}

void DsCellArray::EnsureRoomGrowing(int32_t used) {
    if (used >= capacity) Resize(used + (used / 2 > kDsGrowCells ? used / 2 : kDsGrowCells));
}

void DsCellArray::FreeTexts() {
    int32_t blockCells = BlockCells();
    for (int32_t i = 0; i < blockCells; ++i) DsValue::FreeText(&cells[i]);
}

void DsCellArray::Free() {
    FreeTexts();
    if (cells != nullptr) MEM_FREE(cells);
    cells = nullptr;
    capacity = 0;
}

void DsCellArray::CopyFrom(const DsCellArray& other) {
    if (&other == this) return;
    Resize(other.capacity);
    for (int32_t i = 0; i < other.capacity; ++i) DsValue::Set(&cells[i], &other.cells[i]);
}

void DsCellArray::Swap(DsCellArray& other) {
    std::swap(capacity, other.capacity);
    std::swap(cells, other.cells);
}

bool DsCellArray::ReadCells(CStream* stream, int32_t n) {
    if (n < 0 || !DsStreamCanHold(stream, n, DsValue::kMinStreamSize)) return false;
    DsCellArray fresh;
    fresh.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        if (!DsValue::Read(stream, &fresh.cells[i])) return false;
    }
    Swap(fresh);
    return true;
}

void DsCellArray::WriteCells(CStream* stream, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) DsValue::Write(stream, &cells[i]);
}

void DsSwapCells(ScriptValue* a, ScriptValue* b) {
    ScriptValue held = *a;
    *a = *b;
    *b = held;
}

// ---- string forms --------------------------------------------------------------------

bool DsOpenStringForm(const char* text, int32_t typeId, CStream* stream) {
    if (text == nullptr || text[0] == '\0') return false;
    if (!stream->FromHex(text)) return false;
    int32_t id = stream->ReadInteger();
    return !stream->Failed() && id == typeId;
}

bool DsStringFormComplete(const CStream* stream) { return !stream->Failed() && stream->Remaining() == 0; }

void DsCloseStringForm(const CStream* stream, char** out) { stream->ToHex(out); }

bool DsStreamCanHold(const CStream* stream, int64_t count, int64_t itemBytes) {
    return count >= 0 && count <= stream->Remaining() / itemBytes;
}

// ---- the shared body of stacks and lists ---------------------------------------------------

void DsCountedCells::ClearCells() {
    m_count = 0;
    m_storage.FreeTexts();
}

void DsCountedCells::AssignCells(const DsCountedCells* other) {
    if (other == this) return;
    if (other == nullptr) {
        ClearCells();
        return;
    }
    m_count = other->m_count;
    m_storage.CopyFrom(other->m_storage);
}

void DsCountedCells::WriteCells(int32_t typeId, char** out) const {
    CStream stream;
    stream.WriteInteger(typeId);
    stream.WriteInteger(m_count);
    m_storage.WriteCells(&stream, m_count);
    DsCloseStringForm(&stream, out);
}

bool DsCountedCells::ReadCells(int32_t typeId, const char* text) {
    CStream stream;
    if (!DsOpenStringForm(text, typeId, &stream)) return false;
    int32_t count = stream.ReadInteger();
    DsCellArray read;
    if (!read.ReadCells(&stream, count) || !DsStringFormComplete(&stream)) return false;
    m_storage.Swap(read);
    m_count = count;
    return true;
}
